// Passes and the pass link on the scripted platform, under a fixed clock and a seeded generator;
// OpenSSL recomputes every digest. The peer's own check of a link is in
// tests/online/client_calls_wire_test.cpp.

#include "online/client/pass_link.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/crypto/random.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/user/user.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::PassLinkSystem;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Bytes = std::vector<uint8_t>;

void Quiet(const char*) {}

constexpr int64_t c_now = 1'700'000'123;
const std::string c_privateKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string c_encryptedKey = "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
const std::string c_publicId = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF";

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

uint32_t Word(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

void PutWord(Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

Bytes Sha256(const std::vector<std::pair<const uint8_t*, size_t>>& parts)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (const auto& [bytes, length] : parts)
        EVP_DigestUpdate(context, bytes, length);
    Bytes digest(32);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    return digest;
}

// What the service does with a record: the digest over key, bytes 40..139, metadata, 0..3, 4..7.
Bytes RecordDigest(const uint8_t* record, uint32_t metaLength)
{
    const Bytes key = FromHex(c_privateKey);
    return Sha256({{key.data(), 32}, {record + 40, 100}, {record + 140, metaLength}, {record, 4}, {record + 4, 4}});
}

// URL-safe base64 with "." as its pad, through OpenSSL's standard decoder.
Bytes FromBase64Url(std::string text)
{
    for (char& c : text)
        c = c == '-' ? '+' : c == '_' ? '/' : c == '.' ? '=' : c;
    Bytes out(text.size());
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return {};
    size_t pads = 0;
    while (pads < text.size() && text[text.size() - 1 - pads] == '=')
        ++pads;
    out.resize(static_cast<size_t>(length) - pads);
    return out;
}

std::string Query(const std::string& url, const std::string& name)
{
    const size_t at = url.find(name + "=");
    if (at == std::string::npos)
        return {};
    const size_t start = at + name.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

class PassLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        Aerie::SetDeviceClock([](void*) { return c_now; }, nullptr);
        Aerie::SeedRandomForTests(11, 22, 33, 44, 1);
        m_platform = new ScriptedPlatform();
        Start("build-5");
        StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
        Aerie::JsonValue profile;
        profile["userPublicAerieId"] = c_publicId.c_str();
        profile["userPrivateKey"] = c_privateKey.c_str();
        profile["userPrivateKeyEncrypted"] = c_encryptedKey.c_str();
        user->StoreProfile(profile);
        // As a synchronisation would, so that a restarted client finds the public id.
        user->GetProfileFile()->Save();
        m_client->SetActiveUser(user.Get());
        m_userId = user->GetId();
    }
    void TearDown() override
    {
        m_client = nullptr;
        Aerie::ResetRandomForTests();
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    void Start(const char* buildId, const char* universe = "https://service.example/aerie/")
    {
        m_client = nullptr;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = universe;
        settings.m_buildId = buildId;
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        if (!m_userId.empty())
            m_client->SetActiveUser(m_client->GetUser(m_userId.c_str()).Get());
    }
    PassLinkSystem& Passes() { return *m_client->GetPassLinkSystem(); }
    size_t Links() const
    {
        size_t count = 0;
        for (Aerie::Testing::ScriptedRequest* request : m_platform->Requests())
            count += request->GetUrl().find("aeriepass/pass") != std::string::npos ? 1 : 0;
        return count;
    }

    Bytes Build(uint32_t capacity = 2048)
    {
        Bytes pass(capacity);
        const uint32_t written = Passes().BuildPass(pass.data(), capacity);
        pass.resize(written);
        return pass;
    }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::string m_userId;
};

TEST_F(PassLinkTest, APassHoldsEveryFieldAtItsOffsetUnderTheServicesDigest)
{
    const Bytes pass = Build();
    ASSERT_EQ(pass.size(), 144u);
    EXPECT_EQ(Word(&pass[0]), 1u);
    const uint8_t* record = pass.data() + 4;
    EXPECT_EQ(Word(record), 0u);
    EXPECT_EQ(Word(record + 4), 140u);
    EXPECT_EQ(Bytes(record + 52, record + 84), FromHex(c_publicId));
    EXPECT_EQ(Bytes(record + 84, record + 116), FromHex(c_encryptedKey));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 116)), "build-5");
    EXPECT_EQ(Bytes(record + 116 + 7, record + 132), Bytes(9, 0));
    EXPECT_EQ(Word(record + 132), static_cast<uint32_t>(c_now));
    EXPECT_EQ(Word(record + 136), 0u);
    EXPECT_NE(Bytes(record + 40, record + 52), Bytes(12, 0));
    EXPECT_EQ(Bytes(record + 8, record + 40), RecordDigest(record, 0));

    // Within the same second the nonce and so the digest differ.
    const Bytes second = Build();
    ASSERT_EQ(second.size(), 144u);
    EXPECT_NE(Bytes(pass.begin() + 44, pass.begin() + 56), Bytes(second.begin() + 44, second.begin() + 56));
    EXPECT_NE(Bytes(pass.begin() + 12, pass.begin() + 44), Bytes(second.begin() + 12, second.begin() + 44));
    EXPECT_EQ(Bytes(second.begin() + 12, second.begin() + 44), RecordDigest(second.data() + 4, 0));

    EXPECT_EQ(Build(143).size(), 0u);
    EXPECT_EQ(Build(144).size(), 144u);
    EXPECT_EQ(Passes().BuildPass(nullptr, 200), 0u);
}

TEST_F(PassLinkTest, MetadataSetBeforeTheClientsSavesReachesThePasses)
{
    const std::string meta = "level=7;hat";
    ASSERT_TRUE(Passes().SetPassMetaData(reinterpret_cast<const uint8_t*>(meta.data()), static_cast<uint32_t>(meta.size())));
    // Both of the client's own saves of the state file, then a restart that reads it back.
    Aerie::ClientSettings settings;
    settings.m_universe = "https://service.example/aerie/";
    settings.m_buildId = "build-6";
    ASSERT_TRUE(m_client->ApplySettings(settings));
    m_client->SaveActiveUserKeys(m_client->GetActiveUser().Get());
    Start("build-6");
    const Bytes pass = Build();
    ASSERT_EQ(pass.size(), 144u + meta.size());
    const uint8_t* record = pass.data() + 4;
    EXPECT_EQ(Word(record + 4), 140u + meta.size());
    EXPECT_EQ(Word(record + 136), meta.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 140), meta.size()), meta);
    EXPECT_EQ(Bytes(record + 8, record + 40), RecordDigest(record, static_cast<uint32_t>(meta.size())));
    EXPECT_EQ(Build(static_cast<uint32_t>(143 + meta.size())).size(), 0u);

    // Metadata beyond 1024 bytes is not used; none clears it.
    const std::string big(1025, 'm');
    ASSERT_TRUE(Passes().SetPassMetaData(reinterpret_cast<const uint8_t*>(big.data()), 1025));
    EXPECT_EQ(Build().size(), 144u);
    ASSERT_TRUE(Passes().SetPassMetaData(nullptr, 0));
    EXPECT_EQ(Build().size(), 144u);
}

TEST_F(PassLinkTest, MissingKeysAndAnOverlongBuildIdFailBothOperations)
{
    const Bytes remote = Build();
    Start("build-id-is-17-ch");
    EXPECT_EQ(Build().size(), 0u);
    EXPECT_FALSE(Passes().OpenPassLink(remote.data(), static_cast<uint32_t>(remote.size())));
    Start("sixteen-chars-ok");
    EXPECT_EQ(Build().size(), 144u);

    // No active user: no keys.
    m_client->SetActiveUser(nullptr);
    EXPECT_EQ(Build().size(), 0u);
    EXPECT_FALSE(Passes().OpenPassLink(remote.data(), static_cast<uint32_t>(remote.size())));
    // A key that is not 64 hex digits.
    m_client->SetActiveUser(m_client->GetUser(m_userId.c_str()).Get());
    m_platform->SetKeyStoreValue(Aerie::UserKeyStoreName(m_userId.c_str(), "userPrivateKey").c_str(), "00zz");
    EXPECT_EQ(Build().size(), 0u);
    EXPECT_EQ(Links(), 0u);
}

TEST_F(PassLinkTest, RemoteContainersAreWalkedWithinTheirBytes)
{
    const Bytes pass = Build();
    const Bytes record(pass.begin() + 4, pass.end());
    const auto container = [](uint32_t count, const std::vector<Bytes>& records) {
        Bytes bytes(4);
        PutWord(bytes, 0, count);
        for (const Bytes& r : records)
            bytes.insert(bytes.end(), r.begin(), r.end());
        return bytes;
    };
    Bytes typeOne(24, 0x11);
    PutWord(typeOne, 0, 1);
    PutWord(typeOne, 4, 24);
    Bytes wrongLength = record;
    PutWord(wrongLength, 136, 3);
    Bytes tooShort(pass.begin() + 4, pass.begin() + 4 + 139);
    PutWord(tooShort, 4, 139);
    Bytes pastEnd = record;
    PutWord(pastEnd, 4, 141);
    Bytes zeroLength(8, 0);
    PutWord(zeroLength, 0, 1);
    const Bytes whole = container(1, {record});
    const Bytes headerCut(whole.begin(), whole.begin() + 9);

    struct Case
    {
        const char* m_name;
        Bytes m_bytes;
        bool m_found;
        uint32_t m_offset;
    };
    const Case cases[] = {
        {"one record", container(1, {record}), true, 4},
        {"type 1 then type 0", container(2, {typeOne, record}), true, 28},
        {"count 255", container(255, {typeOne, record}), true, 28},
        {"count 256", container(256, {record}), false, 0},
        {"record past the end", container(1, {pastEnd}), false, 0},
        {"length not 140 + M", container(1, {wrongLength}), false, 0},
        {"shorter than 140", container(1, {tooShort}), false, 0},
        {"header cut", headerCut, false, 0},
        {"a record of length 0", container(3, {zeroLength, zeroLength, record}), false, 0},
        {"only other types", container(1, {typeOne}), false, 0},
        {"no count", Bytes(3, 0), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        uint32_t offset = 0;
        uint32_t length = 0;
        EXPECT_EQ(PassLinkSystem::FindRemoteRecord(c.m_bytes.data(), static_cast<uint32_t>(c.m_bytes.size()), offset, length),
                  c.m_found);
        const size_t links = Links();
        EXPECT_EQ(Passes().OpenPassLink(c.m_bytes.data(), static_cast<uint32_t>(c.m_bytes.size())), c.m_found);
        EXPECT_EQ(Links(), links + (c.m_found ? 1 : 0));
        if (c.m_found)
        {
            EXPECT_EQ(offset, c.m_offset);
            EXPECT_EQ(length, 140u);
            // The remote record goes as received.
            EXPECT_EQ(FromBase64Url(Query(m_platform->LastRequest()->GetUrl(), "remote")), record);
        }
    }
}

TEST_F(PassLinkTest, TheLinkSignsBothDigestsAndGoesOnlyOverASecureLine)
{
    const Bytes remote = Build();
    ASSERT_TRUE(Passes().OpenPassLink(remote.data(), static_cast<uint32_t>(remote.size())));
    Aerie::Testing::ScriptedRequest* request = m_platform->LastRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetMode(), Aerie::WEBREQUESTMODE_GET);
    const std::string url = request->GetUrl();
    EXPECT_EQ(url.rfind("https://service.example/aerie/aeriepass/pass?sig=", 0), 0u) << url;
    const std::string sig = Query(url, "sig");
    ASSERT_EQ(sig.size(), 44u);
    EXPECT_EQ(sig.back(), '.');
    EXPECT_EQ(sig.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), 43u);

    const Bytes local = FromBase64Url(Query(url, "local"));
    ASSERT_EQ(local.size(), 140u);
    EXPECT_EQ(Bytes(local.begin() + 40, local.begin() + 52), Bytes(12, 0));
    EXPECT_EQ(Word(&local[132]), static_cast<uint32_t>(c_now));
    EXPECT_EQ(Bytes(local.begin() + 8, local.begin() + 40), RecordDigest(local.data(), 0));
    const Bytes key = FromHex(c_privateKey);
    EXPECT_EQ(FromBase64Url(sig), Sha256({{key.data(), 32}, {local.data() + 8, 32}, {remote.data() + 12, 32}}));

    // A plain-http universe away from the loopback never carries the records.
    Start("build-5", "http://service.example/aerie/");
    const size_t links = Links();
    EXPECT_FALSE(Passes().OpenPassLink(remote.data(), static_cast<uint32_t>(remote.size())));
    EXPECT_EQ(Links(), links);
}

} // namespace
