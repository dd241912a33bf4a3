// The client's own calls on the scripted platform: the game update check, the two device-id calls
// and the support upload, read back with the independent data tool and zlib. The same calls against
// the loopback service are in tests/online/client_calls_wire_test.cpp.

#include "online/client/client.h"

#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/user/user.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

void Quiet(const char*) {}

constexpr const char* c_salt = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

std::string Json(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

struct Heard
{
    int32_t m_number = -1;
    int32_t m_status = -1;
    std::optional<std::string> m_message;
    bool m_nullList = false;
    // (service id, token or "<null>", new service id, invalid)
    std::vector<std::tuple<std::string, std::string, std::string, bool>> m_results;
};

class ProviderListener : public Aerie::IAerieProviderListener
{
public:
    void OnGameUpdate(Aerie::Client*, int32_t status, const char* message) override
    {
        Heard heard;
        heard.m_status = status;
        if (message)
            heard.m_message = message;
        m_updates.push_back(heard);
    }
    void OnLinkDeviceId(Aerie::Client*, int32_t number, int32_t status, const char* message,
                        const Aerie::IAerieProvider::TokenResult* results, int32_t count) override
    {
        Record(m_links, number, status, message, results, count);
    }
    void OnRegenerateDeviceId(Aerie::Client*, int32_t number, int32_t status, const char* message,
                              const Aerie::IAerieProvider::TokenResult* results, int32_t count) override
    {
        Record(m_regenerates, number, status, message, results, count);
    }
    static void Record(std::vector<Heard>& into, int32_t number, int32_t status, const char* message,
                       const Aerie::IAerieProvider::TokenResult* results, int32_t count)
    {
        Heard heard;
        heard.m_number = number;
        heard.m_status = status;
        if (message)
            heard.m_message = message;
        heard.m_nullList = results == nullptr;
        for (int32_t i = 0; results && i < count; ++i)
            heard.m_results.emplace_back(results[i].m_aerieId, results[i].m_authToken ? results[i].m_authToken : "<null>",
                                         results[i].m_newAerieId ? results[i].m_newAerieId : "<null>",
                                         results[i].m_invalid);
        into.push_back(heard);
    }
    std::vector<Heard> m_updates;
    std::vector<Heard> m_links;
    std::vector<Heard> m_regenerates;
};

class ClientCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new ScriptedPlatform();
        m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_DEVICE_ID, "device-1");
        m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_MODEL, "model-x");
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie";
        settings.m_buildId = "build-7";
        settings.m_skuId = "sku-3";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            m_events.emplace_back(name, Json(meta));
        });
        m_client->Initialise();
        // The start-up's own events (no offline static data) are not the tests'.
        m_events.clear();
        m_listener = new ProviderListener();
        m_client->AddListener(m_listener.Get());
    }
    void TearDown() override
    {
        Aerie::ConfigureSupportUpload("", "");
        m_client = nullptr;
        Aerie::SetLogHook(nullptr);
    }

    // The call's decoded envelope.
    JsonValue Sent(ScriptedRequest* request)
    {
        std::string text;
        std::string reason;
        JsonValue envelope;
        EXPECT_TRUE(OnlineData::DecodeEnvelope(request->GetSentBody(), OnlineData::DefaultWireKeys(), text, reason))
            << reason;
        EXPECT_TRUE(envelope.Parse(text.c_str()));
        return envelope;
    }

    void Reply(const std::string& envelope)
    {
        ScriptedRequest* request = m_platform->LastRequest();
        ASSERT_NE(request, nullptr);
        request->Answer(200, envelope, {{"Content-Type", "application/json"}});
        m_client->Update();
    }

    size_t RequestsTo(const std::string& part) const
    {
        size_t count = 0;
        for (ScriptedRequest* request : m_platform->Requests())
            count += request->GetUrl().find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<ProviderListener> m_listener;
    std::vector<std::pair<std::string, std::string>> m_events;
};

// ---------------------------------------------------------------------------------------------------
// Game update

TEST_F(ClientCallsTest, GameUpdateSetsTheStatusOnlyFromANumberAndTellsEveryOutcomeOnce)
{
    struct Case
    {
        const char* m_reply;
        int32_t m_status;
        const char* m_message; // null: none
        int32_t m_updateStatus;
    };
    const Case cases[] = {
        {R"({"result":2,"error":null})", 0, nullptr, 2},
        {R"({"result":"2","error":null})", 4, "error", 2},
        {R"({"result":null,"error":[500,"update check down"]})", 4, "update check down", 2},
        {R"({"result":null,"error":[500,7]})", 4, "error", 2},
        {R"({"result":0,"error":null})", 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_reply);
        const size_t before = RequestsTo("/game");
        m_listener->m_updates.clear();
        m_client->RequestGameUpdate();
        ASSERT_EQ(RequestsTo("/game"), before + 1);
        JsonValue sent = Sent(m_platform->LastRequest());
        EXPECT_EQ(Json(sent["params"]), R"(["device-1","build-7"])");
        EXPECT_STREQ(sent["method"].AsString(""), "update");
        Reply(c.m_reply);
        for (int i = 0; i < 3; ++i)
            m_client->Update();
        // Failures are not retried here.
        EXPECT_EQ(RequestsTo("/game"), before + 1);
        ASSERT_EQ(m_listener->m_updates.size(), 1u);
        EXPECT_EQ(m_listener->m_updates[0].m_status, c.m_status);
        EXPECT_EQ(m_listener->m_updates[0].m_message.has_value(), c.m_message != nullptr);
        if (c.m_message)
        {
            EXPECT_EQ(*m_listener->m_updates[0].m_message, c.m_message);
        }
        EXPECT_EQ(m_client->GetVersionUpdateStatus(), c.m_updateStatus);
    }
}

// ---------------------------------------------------------------------------------------------------
// Device ids

TEST_F(ClientCallsTest, LinkDeviceIdListsNewTokensThenInvalidAccountsUnderItsCallNumber)
{
    const Aerie::IAerieProvider::Token tokens[] = {{"t-old", "A"}, {"t-b", "B"}, {"t-newer", "A"}};
    int32_t number = -1;
    m_client->LinkDeviceId("old-device", "new-device", tokens, 3, &number);
    ASSERT_GE(number, 0);
    JsonValue sent = Sent(m_platform->LastRequest());
    EXPECT_STREQ(sent["method"].AsString(""), "linkDeviceId");
    ASSERT_EQ(sent["params"].Size(), 3u);
    EXPECT_STREQ(sent["params"][0].AsString(""), "old-device");
    EXPECT_STREQ(sent["params"][1].AsString(""), "new-device");
    // One member per account, the later token winning.
    Aerie::IValue& accounts = sent["params"][2];
    ASSERT_EQ(accounts.Size(), 2u);
    EXPECT_STREQ(accounts["A"].AsString(""), "t-newer");
    EXPECT_STREQ(accounts["B"].AsString(""), "t-b");

    Reply(R"({"result":{"tokens":{"A":"t1"},"invalid":["B"]},"error":null})");
    ASSERT_EQ(m_listener->m_links.size(), 1u);
    const Heard& heard = m_listener->m_links[0];
    EXPECT_EQ(heard.m_number, number);
    EXPECT_EQ(heard.m_status, 0);
    EXPECT_FALSE(heard.m_message.has_value());
    using Entry = std::tuple<std::string, std::string, std::string, bool>;
    const std::vector<Entry> expected = {{"A", "t1", "A", false}, {"B", "<null>", "B", true}};
    EXPECT_EQ(heard.m_results, expected);
}

TEST_F(ClientCallsTest, RegenerateDeviceIdReadsObjectsAndSkipsEverythingElse)
{
    // A null out pointer still sends.
    m_client->RegenerateDeviceId("old", "new", nullptr, 0, nullptr);
    JsonValue sent = Sent(m_platform->LastRequest());
    EXPECT_STREQ(sent["method"].AsString(""), "regenerateDeviceId");
    EXPECT_EQ(Json(sent["params"]), R"(["old","new",{}])");
    Reply(R"({"result":{"tokens":{"A":"text is skipped","B":{"token":"tb","aerieId":"B2"},"C":{"token":null},
              "D":5},"invalid":{"x":"E","y":3}},"error":null})");
    ASSERT_EQ(m_listener->m_regenerates.size(), 1u);
    std::vector<std::tuple<std::string, std::string, std::string, bool>> results = m_listener->m_regenerates[0].m_results;
    // Members come in the object's own order; the invalid ones after them.
    ASSERT_EQ(results.size(), 3u);
    std::sort(results.begin(), results.end() - 1);
    using Entry = std::tuple<std::string, std::string, std::string, bool>;
    EXPECT_EQ(results[0], (Entry{"B", "tb", "B2", false}));
    EXPECT_EQ(results[1], (Entry{"C", "<null>", "<null>", false}));
    EXPECT_EQ(results[2], (Entry{"E", "<null>", "E", true}));
}

TEST_F(ClientCallsTest, DeviceIdRepliesWithNothingUsableAndFailuresReachTheListenersOnce)
{
    const char* const empty[] = {
        R"({"result":{},"error":null})",
        R"({"result":{"tokens":[],"invalid":"B"},"error":null})",
        R"({"result":{"tokens":{"A":5},"invalid":[1,null]},"error":null})",
        R"({"result":"nothing","error":null})",
    };
    for (const char* reply : empty)
    {
        SCOPED_TRACE(reply);
        m_listener->m_links.clear();
        int32_t number = -1;
        m_client->LinkDeviceId("o", "n", nullptr, 0, &number);
        Reply(reply);
        ASSERT_EQ(m_listener->m_links.size(), 1u);
        EXPECT_EQ(m_listener->m_links[0].m_number, number);
        EXPECT_EQ(m_listener->m_links[0].m_status, 0);
        EXPECT_TRUE(m_listener->m_links[0].m_nullList);
    }
    m_listener->m_links.clear();
    const size_t before = RequestsTo("/device");
    m_client->LinkDeviceId("o", "n", nullptr, 0, nullptr);
    Reply(R"({"result":null,"error":[404,"unknown device"]})");
    m_client->Update();
    EXPECT_EQ(RequestsTo("/device"), before + 1);
    ASSERT_EQ(m_listener->m_links.size(), 1u);
    EXPECT_EQ(m_listener->m_links[0].m_status, 4);
    EXPECT_EQ(m_listener->m_links[0].m_message, std::optional<std::string>("unknown device"));
    EXPECT_TRUE(m_listener->m_links[0].m_nullList);
}

// ---------------------------------------------------------------------------------------------------
// Support upload

class SupportUploadTest : public ClientCallsTest
{
protected:
    // The posted document as the service reads it: decrypted, the header checked, inflated.
    JsonValue Posted(ScriptedRequest* request)
    {
        JsonValue document;
        std::string plain;
        EXPECT_TRUE(OnlineData::Decrypt(request->GetSentBody(), OnlineData::DefaultWireKeys(), plain));
        if (plain.size() < 8)
            return document;
        const auto word = [&](size_t at) {
            uint32_t value = 0;
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | static_cast<uint8_t>(plain[at + static_cast<size_t>(i)]);
            return value;
        };
        const uint32_t compressed = word(0);
        const uint32_t raw = word(4);
        EXPECT_LE(compressed + 8u, plain.size());
        EXPECT_GT(plain.size(), compressed + 8u - 16u);
        std::string text(raw, '\0');
        uLongf length = raw;
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(text.data()), &length,
                             reinterpret_cast<const Bytef*>(plain.data() + 8), compressed),
                  Z_OK);
        EXPECT_EQ(length, raw);
        EXPECT_TRUE(document.Parse(text.c_str()));
        return document;
    }
};

TEST_F(SupportUploadTest, WithoutAnAddressOrSaltNothingIsSentAndBadSettingsAreRefused)
{
    const size_t before = m_platform->Requests().size();
    EXPECT_EQ(m_client->UploadSupportData(), nullptr);
    ASSERT_TRUE(Aerie::ConfigureSupportUpload("https://support.example/upload", ""));
    EXPECT_EQ(m_client->UploadSupportData(), nullptr);
    ASSERT_TRUE(Aerie::ConfigureSupportUpload("", c_salt));
    EXPECT_EQ(m_client->UploadSupportData(), nullptr);
    EXPECT_EQ(m_platform->Requests().size(), before);
    EXPECT_TRUE(m_events.empty());

    EXPECT_FALSE(Aerie::ConfigureSupportUpload("http://support.example/upload", c_salt));
    EXPECT_FALSE(Aerie::ConfigureSupportUpload("https://support.example/upload", "0011"));
    EXPECT_FALSE(Aerie::ConfigureSupportUpload("https://support.example/upload", std::string(64, 'g').c_str()));
    EXPECT_TRUE(Aerie::ConfigureSupportUpload("http://127.0.0.1:9/upload", c_salt));
}

TEST_F(SupportUploadTest, TheSnapshotHoldsTheSettingsAndLiveFilesWithoutSecretsUnderASaltedHash)
{
    ASSERT_TRUE(Aerie::ConfigureSupportUpload("https://support.example/upload", c_salt));
    StrongPtr<Aerie::EncryptedJsonFile> kept = m_client->CreateJsonFile("save/kept.json");
    kept->GetData().Parse(R"({"score":5,"authToken":"a","nested":[{"token":"t","password":"p","keep":1}],
                              "deep":{"userPrivateKey":"k","userPrivateKeyEncrypted":"e","other":"o"}})");
    m_client->CreateJsonFile("save/gone.json");

    StrongPtr<Aerie::String> hash = StrongPtr<Aerie::String>::Adopt(m_client->UploadSupportData());
    ASSERT_TRUE(hash);
    ASSERT_EQ(hash->GetLength(), 40u);
    ScriptedRequest* request = m_platform->LastRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetMode(), Aerie::WEBREQUESTMODE_POST);
    EXPECT_EQ(request->GetUrl(), std::string("https://support.example/upload?hash=") + hash->GetString());
    EXPECT_TRUE(request->GetRequestHeaders().empty());
    // What the service checks: SHA-1 over the salt's bytes and the body as sent.
    std::string salt;
    for (size_t i = 0; i < 64; i += 2)
        salt += static_cast<char>(std::stoi(std::string(c_salt + i, 2), nullptr, 16));
    EXPECT_EQ(OnlineData::Sha1Hex(salt + request->GetSentBody()), hash->GetString());
    EXPECT_EQ(request->GetSentBody().size() % 16, 0u);

    JsonValue document = Posted(request);
    Aerie::IValue& info = document["info"];
    EXPECT_STREQ(info["deviceId"].AsString(""), "device-1");
    EXPECT_STREQ(info["buildId"].AsString(""), "build-7");
    EXPECT_STREQ(info["universe"].AsString(""), "https://service.example/aerie/");
    EXPECT_STREQ(info["skuId"].AsString(""), "sku-3");
    EXPECT_STREQ(info["deviceInfo"]["model"].AsString(""), "model-x");
    EXPECT_TRUE(info["APIVersion"].IsUInt());
    EXPECT_EQ(info["APIVersion"].AsUInt(), 3411u);
    Aerie::IValue& files = document["files"];
    ASSERT_TRUE(files.HasMember("save/kept.json"));
    EXPECT_FALSE(files.HasMember("save/gone.json"));
    JsonValue expected;
    ASSERT_TRUE(expected.Parse(R"({"score":5,"nested":[{"keep":1}],"deep":{"other":"o"}})"));
    EXPECT_TRUE(files["save/kept.json"] == expected) << Json(files["save/kept.json"]);
    // Only live file objects: every member names one.
    std::vector<Aerie::JsonFile*> open = m_client->GetOpenFiles();
    EXPECT_EQ(files.Size(), open.size());
    const std::string whole = Json(document);
    for (const char* secret : {"\"authToken\"", "\"token\"", "\"password\"", "\"userPrivateKey\"",
                               "\"userPrivateKeyEncrypted\""})
        EXPECT_EQ(whole.find(secret), std::string::npos) << secret;

    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].first, "aerie.post_support");
    EXPECT_EQ(m_events[0].second, std::string(R"({"hash":")") + hash->GetString() + "\"}");
}

TEST_F(SupportUploadTest, AFailedPostIsWrittenToTheErrorLogWithItsHash)
{
    ASSERT_TRUE(Aerie::ConfigureSupportUpload("https://support.example/upload", c_salt));
    StrongPtr<Aerie::String> hash = StrongPtr<Aerie::String>::Adopt(m_client->UploadSupportData());
    ASSERT_TRUE(hash);
    m_platform->LastRequest()->Answer(500, "down");
    m_client->Update();
    std::string log;
    for (Aerie::JsonFile* file : m_client->GetOpenFiles())
    {
        if (std::string(file->GetPath()).find("ErrorLog.json") != std::string::npos)
            log = Json(file->GetData());
    }
    EXPECT_NE(log.find(hash->GetString()), std::string::npos) << log;
}

// A platform that cannot make a request, and one whose requests fail as they start.
class FailingRequest : public ScriptedRequest
{
public:
    using ScriptedRequest::ScriptedRequest;
    void Send(const void* body, uint32_t length) override
    {
        ScriptedRequest::Send(body, length);
        Fail();
    }
};

class RefusingPlatform : public ScriptedPlatform
{
public:
    explicit RefusingPlatform(bool make) : m_make(make) {}
    Aerie::IWebRequest* CreateWebRequest(const char* url, int32_t mode) override
    {
        if (!m_make || std::string(url).find("support.example") == std::string::npos)
            return m_make ? ScriptedPlatform::CreateWebRequest(url, mode) : nullptr;
        FailingRequest* request = new FailingRequest(url, mode);
        request->AddRef();
        return request;
    }
    bool m_make;
};

TEST(SupportUploadStart, ARequestThatCannotBeMadeOrStartedGivesNoHashAndNoEvent)
{
    Aerie::SetLogHook(&Quiet);
    ASSERT_TRUE(Aerie::ConfigureSupportUpload("https://support.example/upload", c_salt));
    for (const bool make : {false, true})
    {
        SCOPED_TRACE(make ? "fails as it starts" : "cannot be made");
        StrongPtr<RefusingPlatform> platform(new RefusingPlatform(make));
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        StrongPtr<Aerie::Client> client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
        client->Initialise();
        int events = 0;
        client->SetLibraryEventHandler([&events](const char* name, Aerie::IValue&) {
            events += std::string(name) == "aerie.post_support" ? 1 : 0;
        });
        EXPECT_EQ(client->UploadSupportData(), nullptr);
        EXPECT_EQ(events, 0);
    }
    Aerie::ConfigureSupportUpload("", "");
    Aerie::SetLogHook(nullptr);
}

} // namespace
