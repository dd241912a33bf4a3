// The probe's game update check, support upload and pass against the loopback service: what it
// prints and how it exits.

#include "tests/online/probe_fixture.h"
#include "tests/peers/online/online_peer.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using ProbeResult = probe::ProbeRun;

std::string Bytes(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class ClientCallsProbe : public probe::ProbeWire
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPeer("online-calls-probe")); }
};

TEST_F(ClientCallsProbe, GameUpdatePrintsTheStatusAndFailsOnAnythingButANumber)
{
    m_peer->SetGameUpdateResult(Json::Value(5));
    const ProbeResult good = probe::RunProbe(With({"game-update"}));
    EXPECT_EQ(good.m_status, 0);
    EXPECT_EQ(good.m_output, "5\n");
    m_peer->SetGameUpdateResult(Json::Value("5"));
    const ProbeResult bad = probe::RunProbe(With({"game-update"}));
    EXPECT_EQ(bad.m_status, 1);
    EXPECT_EQ(bad.m_output, "");
}

TEST_F(ClientCallsProbe, SupportUploadPrintsTheHashTheServiceKeptAndFailsWhenNothingWasSent)
{
    const std::string salt(64, 'a');
    m_peer->SetSupportSalt(Bytes(salt));
    const ProbeResult sent = probe::RunProbe(With({"--support-url", m_peer->SupportUploadUrl(), "--support-salt", salt, "support-upload"}));
    ASSERT_EQ(sent.m_status, 0) << sent.m_output;
    ASSERT_EQ(sent.m_output.size(), 41u);
    ASSERT_EQ(m_peer->SupportUploads().size(), 1u);
    bool seen = false;
    for (const Json::Value& entry : m_peer->Log())
        seen = seen || (entry["kind"].asString() == "upload" && entry["hash"].asString() + "\n" == sent.m_output);
    EXPECT_TRUE(seen);

    const ProbeResult unset = probe::RunProbe(With({"support-upload"}));
    EXPECT_EQ(unset.m_status, 1);
    EXPECT_EQ(unset.m_output, "");
    EXPECT_EQ(probe::RunProbe(With({"--support-url", "http://support.example/upload", "--support-salt", salt, "support-upload"}))
                  .m_status,
              2);
    EXPECT_EQ(m_peer->SupportUploads().size(), 1u);
}

TEST_F(ClientCallsProbe, PassPrintsTheUsersPassInHexOrFailsWithoutKeys)
{
    const ProbeResult none = probe::RunProbe(With({"pass"}));
    EXPECT_EQ(none.m_status, 1);
    EXPECT_EQ(none.m_output, "");

    const std::string key(64, 'c');
    const std::string profile = R"({"userPublicAerieId":")" + std::string(64, 'b') + R"(","userPrivateKey":")" + key +
                                R"(","userPrivateKeyEncrypted":")" + std::string(64, 'd') + R"("})";
    const ProbeResult run = probe::RunProbe(With({"--profile", profile, "pass"}));
    ASSERT_EQ(run.m_status, 0);
    ASSERT_EQ(run.m_output.size(), 2 * 144u + 1);
    const std::string pass = Bytes(run.m_output.substr(0, 288));
    EXPECT_EQ(run.m_output.substr(0, 24), "000000010000000000000" "08c");
    EXPECT_EQ(pass.substr(4 + 52, 32), Bytes(std::string(64, 'b')));
    EXPECT_EQ(pass.substr(4 + 116, 6), std::string("probe\0", 6));
    // The digest the service checks.
    const std::string record = pass.substr(4);
    const std::string k = Bytes(key);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    EVP_DigestUpdate(context, k.data(), 32);
    EVP_DigestUpdate(context, record.data() + 40, 100);
    EVP_DigestUpdate(context, record.data(), 4);
    EVP_DigestUpdate(context, record.data() + 4, 4);
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    EXPECT_EQ(record.substr(8, 32), std::string(reinterpret_cast<char*>(digest), 32));
}

} // namespace
