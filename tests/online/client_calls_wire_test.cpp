// The client's own calls over the Linux platform against the loopback service: the game update
// check, the device-id calls, the legacy upload, the support upload and the pass link, each as the
// service sees it.

#include "online/client/client.h"
#include "online/client/json/json_value.h"
#include "online/client/legacy_data_importer.h"
#include "online/client/net/request_queue.h"
#include "online/client/pass_link.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"
#include "tests/peers/online/online_peer.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::User;
using wire::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Hex32(char first)
{
    std::string hex;
    for (int i = 0; i < 32; ++i)
    {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", (static_cast<unsigned char>(first) + i) & 0xFF);
        hex += byte;
    }
    return hex;
}

class Provider : public Aerie::IAerieProviderListener
{
public:
    void OnGameUpdate(Aerie::Client*, int32_t status, const char* message) override
    {
        m_updates.emplace_back(status, message ? message : "<null>");
    }
    void OnLinkDeviceId(Aerie::Client*, int32_t number, int32_t status, const char*,
                        const Aerie::IAerieProvider::TokenResult* results, int32_t count) override
    {
        Record(number, status, results, count);
    }
    void OnRegenerateDeviceId(Aerie::Client*, int32_t number, int32_t status, const char*,
                              const Aerie::IAerieProvider::TokenResult* results, int32_t count) override
    {
        Record(number, status, results, count);
    }
    void Record(int32_t number, int32_t status, const Aerie::IAerieProvider::TokenResult* results, int32_t count)
    {
        m_number = number;
        m_status = status;
        m_results.clear();
        for (int32_t i = 0; results && i < count; ++i)
            m_results.push_back({results[i].m_aerieId, results[i].m_authToken ? results[i].m_authToken : "<null>",
                                 results[i].m_newAerieId ? results[i].m_newAerieId : "<null>",
                                 results[i].m_invalid ? "invalid" : "valid"});
        ++m_deviceReplies;
    }
    std::vector<std::pair<int32_t, std::string>> m_updates;
    int m_deviceReplies = 0;
    int32_t m_number = -1;
    int32_t m_status = -1;
    std::vector<std::vector<std::string>> m_results;
};

class LegacyListener : public Aerie::ILegacyDataImporterListener
{
public:
    void OnLegacyUpload(Aerie::LegacyDataImporter*, int32_t number, int32_t status, const char*) override
    {
        m_number = number;
        m_status = status;
    }
    int32_t m_number = -1;
    int32_t m_status = -1;
};

class ClientCallsWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-calls-wire", false));
        StartClient("wire-device", "wire-build", "wire-sku");
        m_provider = new Provider();
        m_client->AddListener(m_provider.Get());
    }
    void TearDown() override
    {
        Aerie::ConfigureSupportUpload("", "");
        ClientOverLinux::TearDown();
    }

    StrongPtr<User> GuestUser()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest = m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        guest->Start();
        EXPECT_TRUE(PumpUntil([&] { return guest->GetState() == Aerie::AuthenticationState_Succeeded; }));
        return user;
    }

    std::vector<Json::Value> Requests(const std::string& kind, const std::string& service = {}) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["kind"].asString() == kind && (service.empty() || entry["service"].asString() == service))
                found.push_back(entry);
        }
        return found;
    }

    StrongPtr<Provider> m_provider;
};

TEST_F(ClientCallsWire, TheGameUpdateCheckIsAskedOnceAndOnlyANumberSetsTheStatus)
{
    m_client->RequestGameUpdate();
    ASSERT_TRUE(PumpUntil([&] { return m_provider->m_updates.size() == 1; }));
    EXPECT_EQ(m_provider->m_updates[0], (std::pair<int32_t, std::string>{0, "<null>"}));
    EXPECT_EQ(m_client->GetVersionUpdateStatus(), 2);
    const std::vector<Json::Value> calls = Requests("call", "game");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["params"][0].asString(), "wire-device");
    EXPECT_EQ(calls[0]["params"][1].asString(), "wire-build");

    m_peer->SetGameUpdateResult(Json::Value("3"));
    m_client->RequestGameUpdate();
    ASSERT_TRUE(PumpUntil([&] { return m_provider->m_updates.size() == 2; }));
    EXPECT_EQ(m_provider->m_updates[1], (std::pair<int32_t, std::string>{4, "error"}));
    EXPECT_EQ(m_client->GetVersionUpdateStatus(), 2);

    Peers::OnlineFaultPlan fault;
    fault.m_fault = Peers::OnlineFault::ServiceError;
    fault.m_service = "game";
    fault.m_method = "update";
    fault.m_word = "no updates today";
    fault.m_count = 1;
    m_peer->AddFault(fault);
    m_client->RequestGameUpdate();
    ASSERT_TRUE(PumpUntil([&] { return m_provider->m_updates.size() == 3; }));
    EXPECT_EQ(m_provider->m_updates[2], (std::pair<int32_t, std::string>{4, "no updates today"}));
    for (int i = 0; i < 50; ++i)
        m_client->Update();
    EXPECT_EQ(Requests("call", "game").size(), 3u);
}

TEST_F(ClientCallsWire, DeviceIdCallsMoveTheKnownAccountsAndListTheOthersAsInvalid)
{
    StrongPtr<User> first = GuestUser();
    StrongPtr<User> second = GuestUser();
    const std::string a = first->GetAerieId();
    const std::string b = second->GetAerieId();
    const std::string tokenA = first->GetAuthToken();
    const Aerie::IAerieProvider::Token tokens[] = {
        {"stale", a.c_str()}, {first->GetAuthToken(), a.c_str()}, {"nobody-knows-this", b.c_str()}};
    int32_t number = -1;
    m_client->LinkDeviceId("wire-device", "device-2", tokens, 3, &number);
    ASSERT_TRUE(PumpUntil([&] { return m_provider->m_deviceReplies == 1; }));
    EXPECT_EQ(m_provider->m_number, number);
    EXPECT_EQ(m_provider->m_status, 0);
    ASSERT_EQ(m_provider->m_results.size(), 2u);
    EXPECT_EQ(m_provider->m_results[0], (std::vector<std::string>{a, tokenA, a, "valid"}));
    EXPECT_EQ(m_provider->m_results[1], (std::vector<std::string>{b, "<null>", b, "invalid"}));
    const Json::Value devices = m_peer->Account(a)["deviceIds"];
    ASSERT_TRUE(devices.isArray());
    EXPECT_EQ(devices[devices.size() - 1].asString(), "device-2");
    // One member for the account: the later token.
    const std::vector<Json::Value> calls = Requests("call", "device");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["params"][2].getMemberNames().size(), 2u);
    EXPECT_EQ(calls[0]["params"][2][a].asString(), tokenA);

    const Aerie::IAerieProvider::Token renew[] = {{second->GetAuthToken(), b.c_str()}};
    m_client->RegenerateDeviceId("device-2", "device-3", renew, 1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_provider->m_deviceReplies == 2; }));
    ASSERT_EQ(m_provider->m_results.size(), 1u);
    EXPECT_EQ(m_provider->m_results[0][0], b);
    EXPECT_EQ(m_provider->m_results[0][2], b);
    EXPECT_NE(m_provider->m_results[0][1], second->GetAuthToken());
    EXPECT_EQ(m_provider->m_results[0][1].size(), 32u);
}

TEST_F(ClientCallsWire, ALegacyUploadSendsTheGuestsFilesAndKeepsWhatTheReplyLeavesOut)
{
    const fs::path folder = m_dir / "client" / "legacy";
    const char* const files[][2] = {{"User.json", R"({"name":"old guest"})"},
                                    {"AchievementsUp.json", R"({"items":{}})"},
                                    {"Inventory.json", R"({"items":{"axe":{"count":2}}})"},
                                    {"MetaData.json", R"({"k":"v"})"},
                                    {"Bank.json", R"({"currencies":{"gems":{"amount":9}}})"}};
    for (const auto& file : files)
    {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(OnlineData::Seal(file[1], OnlineData::DefaultFileKeys(), true, bytes, error)) << error;
        WriteFile(folder / file[0], bytes);
    }
    std::string device;
    std::string error;
    ASSERT_TRUE(OnlineData::Seal(R"({"udid":"u"})", OnlineData::DefaultFileKeys(), true, device, error));
    WriteFile(m_dir / "client" / "device" / "Device.json", device);
    const std::string bank = ReadFile(folder / "Bank.json");

    Json::Value sections(Json::objectValue);
    sections["user"]["name"] = "restored";
    sections["inventory"]["items"] = Json::Value(Json::objectValue);
    sections["achievementProgress"]["items"]["run"] = 1;
    sections["metaData"]["k"] = "w";
    m_peer->SetLegacySections(sections);
    StrongPtr<LegacyListener> listener(new LegacyListener());
    m_client->GetLegacyDataImporter()->AddListener(listener.Get());
    int32_t number = -1;
    m_client->GetLegacyDataImporter()->Upload("legacy/", "device/", &number);
    ASSERT_TRUE(PumpUntil([&] { return listener->m_status >= 0; }));
    EXPECT_EQ(listener->m_status, 0);
    EXPECT_EQ(listener->m_number, number);
    const std::vector<Json::Value> uploads = m_peer->LegacyUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["device"]["udid"].asString(), "u");
    EXPECT_EQ(uploads[0]["bank"]["currencies"]["gems"]["amount"].asInt(), 9);

    std::string text;
    ASSERT_TRUE(OnlineData::Unseal(ReadFile(folder / "User.json"), OnlineData::DefaultFileKeys(), true, text, error));
    EXPECT_EQ(text, R"({"name":"restored"})");
    ASSERT_TRUE(OnlineData::Unseal(ReadFile(folder / "MetaData.json"), OnlineData::DefaultFileKeys(), true, text, error));
    EXPECT_EQ(text, R"({"k":"w"})");
    EXPECT_EQ(ReadFile(folder / "Bank.json"), bank);
    EXPECT_EQ(ReadFile(m_dir / "client" / "device" / "Device.json"), device);
}

TEST_F(ClientCallsWire, TheSupportUploadPassesTheServicesHashCheckAndHoldsNoSecret)
{
    const std::string saltHex = Hex32('\x40');
    std::string salt;
    for (size_t i = 0; i < saltHex.size(); i += 2)
        salt += static_cast<char>(std::stoi(saltHex.substr(i, 2), nullptr, 16));
    m_peer->SetSupportSalt(salt);
    ASSERT_TRUE(Aerie::ConfigureSupportUpload(m_peer->SupportUploadUrl().c_str(), saltHex.c_str()));
    StrongPtr<User> user = GuestUser();
    m_client->SetActiveUser(user.Get());
    StrongPtr<Aerie::EncryptedJsonFile> third = m_client->CreateJsonFile("save/third-party.json");
    third->GetData().Parse(R"({"service":{"token":"tp-secret","name":"kept"}})");

    StrongPtr<Aerie::String> hash = StrongPtr<Aerie::String>::Adopt(m_client->UploadSupportData());
    ASSERT_TRUE(hash);
    ASSERT_TRUE(PumpUntil([&] { return !m_peer->SupportUploads().empty(); }));
    const std::vector<Json::Value> uploads = Requests("upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["hash"].asString(), hash->GetString());
    const Json::Value document = m_peer->SupportUploads()[0];
    EXPECT_EQ(document["info"]["deviceId"].asString(), "wire-device");
    EXPECT_EQ(document["info"]["buildId"].asString(), "wire-build");
    EXPECT_EQ(document["info"]["universe"].asString(), m_peer->UniverseUrl());
    EXPECT_EQ(document["info"]["universe"].asString().back(), '/');
    EXPECT_EQ(document["info"]["skuId"].asString(), "wire-sku");
    EXPECT_TRUE(document["info"]["deviceInfo"].isObject());
    EXPECT_EQ(document["info"]["APIVersion"].asUInt(), 3411u);
    EXPECT_EQ(document["files"]["save/third-party.json"]["service"]["name"].asString(), "kept");
    Json::StreamWriterBuilder builder;
    const std::string whole = Json::writeString(builder, document);
    EXPECT_EQ(whole.find("tp-secret"), std::string::npos);
    EXPECT_EQ(whole.find(user->GetAuthToken()), std::string::npos);
    for (const char* member : {"\"authToken\"", "\"token\"", "\"password\"", "\"userPrivateKey\""})
        EXPECT_EQ(whole.find(member), std::string::npos) << member;

    // A salt the service does not share: the POST is refused and the error log says so.
    m_peer->SetSupportSalt(std::string(32, 'x'));
    StrongPtr<Aerie::String> lost = StrongPtr<Aerie::String>::Adopt(m_client->UploadSupportData());
    ASSERT_TRUE(lost);
    ASSERT_TRUE(PumpUntil([&] { return Requests("upload").size() == 2; }));
    for (int i = 0; i < 200 && m_client->GetRequestQueue()->GetPendingCount() != 0; ++i)
    {
        m_client->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(m_peer->SupportUploads().size(), 1u);
    std::string log;
    std::string error;
    ASSERT_TRUE(OnlineData::Unseal(ReadFile(m_dir / "client" / "save" / "ErrorLog.json"), OnlineData::DefaultFileKeys(),
                                   false, log, error))
        << error;
    EXPECT_NE(log.find(lost->GetString()), std::string::npos) << log;
    EXPECT_EQ(log.find(hash->GetString()), std::string::npos);
}

// A record as another installation of account `publicHex` would make it.
std::string RemoteRecord(const std::string& publicHex, const std::string& keyHex)
{
    const auto bytes = [](const std::string& hex) {
        std::string out;
        for (size_t i = 0; i < hex.size(); i += 2)
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    };
    std::string record(140, '\0');
    const auto put = [&](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            record[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put(4, 140);
    record.replace(40, 12, std::string(12, '\x5a'));
    record.replace(52, 32, bytes(publicHex));
    record.replace(84, 32, std::string(32, '\x33'));
    record.replace(116, 5, "other");
    put(132, 1'700'000'000u);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    const std::string key = bytes(keyHex);
    EVP_DigestUpdate(context, key.data(), 32);
    EVP_DigestUpdate(context, record.data() + 40, 100);
    EVP_DigestUpdate(context, record.data(), 4);
    EVP_DigestUpdate(context, record.data() + 4, 4);
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    record.replace(8, 32, std::string(reinterpret_cast<char*>(digest), 32));
    return std::string("\0\0\0\1", 4) + record;
}

TEST_F(ClientCallsWire, TheServiceVerifiesAPassLinkWithBothAccountsKeys)
{
    StrongPtr<User> user = GuestUser();
    Json::Value profile(Json::objectValue);
    profile["userPublicAerieId"] = Hex32('\x10');
    profile["userPrivateKey"] = Hex32('\x70');
    profile["userPrivateKeyEncrypted"] = Hex32('\x90');
    m_peer->SetProfile(user->GetAerieId(), profile);
    Aerie::JsonValue stored;
    stored["userPublicAerieId"] = profile["userPublicAerieId"].asCString();
    stored["userPrivateKey"] = profile["userPrivateKey"].asCString();
    stored["userPrivateKeyEncrypted"] = profile["userPrivateKeyEncrypted"].asCString();
    user->StoreProfile(stored);
    m_client->SetActiveUser(user.Get());

    const std::string other = m_peer->CreateAccount();
    Json::Value otherProfile(Json::objectValue);
    otherProfile["userPublicAerieId"] = Hex32('\xa0');
    otherProfile["userPrivateKey"] = Hex32('\xc0');
    otherProfile["userPrivateKeyEncrypted"] = Hex32('\x33');
    m_peer->SetProfile(other, otherProfile);
    const std::string remote = RemoteRecord(Hex32('\xa0'), Hex32('\xc0'));

    ASSERT_TRUE(m_client->GetPassLinkSystem()->OpenPassLink(reinterpret_cast<const uint8_t*>(remote.data()),
                                                            static_cast<uint32_t>(remote.size())));
    ASSERT_TRUE(PumpUntil([&] { return !m_peer->PassLinks().empty(); }));
    const Json::Value link = m_peer->PassLinks()[0];
    EXPECT_TRUE(link["verified"].asBool()) << link["reason"].asString();
    EXPECT_EQ(link["local"].asString(), user->GetAerieId());
    EXPECT_EQ(link["remote"].asString(), other);
    EXPECT_EQ(link["localNonce"].asString(), std::string(24, '0'));
    const std::string sig = link["sig"].asString();
    ASSERT_EQ(sig.size(), 44u);
    EXPECT_EQ(sig.back(), '.');
    EXPECT_EQ(sig.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), 43u);

    // The same pass claimed with a digest the account's key does not give.
    std::string forged = remote;
    forged[4 + 60] ^= 1;
    ASSERT_TRUE(m_client->GetPassLinkSystem()->OpenPassLink(reinterpret_cast<const uint8_t*>(forged.data()),
                                                            static_cast<uint32_t>(forged.size())));
    ASSERT_TRUE(PumpUntil([&] { return m_peer->PassLinks().size() == 2; }));
    EXPECT_FALSE(m_peer->PassLinks()[1]["verified"].asBool());
}

} // namespace
