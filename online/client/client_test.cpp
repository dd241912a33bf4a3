#include "online/client/client.h"

#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/net/request_queue.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

// The scripted platform with a storage folder and root of the test's choosing.
class FolderPlatform : public ScriptedPlatform
{
public:
    FolderPlatform(std::string folder, std::string root) : m_folder(std::move(folder)), m_root(std::move(root)) {}
    const char* GetStorageFolder() override { return m_folder.c_str(); }
    const char* GetStorageFolderRoot() override { return m_root.c_str(); }

private:
    std::string m_folder;
    std::string m_root;
};

std::vector<std::string>& LogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

void CaptureLog(const char* line)
{
    LogLines().emplace_back(line);
}

Aerie::ClientSettings Settings(const char* family, const char* universe = nullptr, const char* buildId = nullptr,
                               const char* skuId = nullptr)
{
    Aerie::ClientSettings settings;
    settings.m_gameFamily = family;
    settings.m_universe = universe;
    settings.m_buildId = buildId;
    settings.m_skuId = skuId;
    return settings;
}

// The data member of an encrypted file as the reference reader sees it, parsed.
bool StoredData(const std::string& bytes, Aerie::JsonValue& data)
{
    std::string text;
    std::string error;
    return OnlineData::Unseal(bytes, OnlineData::DefaultFileKeys(), false, text, error) && data.Parse(text.c_str());
}

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogLines().clear();
        Aerie::SetLogHook(&CaptureLog);
        Aerie::SetDeviceClock(&ClientTest::Now, this);
        m_platform = new ScriptedPlatform();
    }
    void TearDown() override
    {
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* self) { return static_cast<ClientTest*>(self)->m_now; }

    StrongPtr<Aerie::Client> Make(const Aerie::ClientSettings& settings)
    {
        return StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
    }

    int64_t m_now = 1700000000;
    StrongPtr<ScriptedPlatform> m_platform;
};

TEST_F(ClientTest, PathsApplyTheSlashRuleOnlyAfterTheStorageFolder)
{
    struct Case
    {
        const char* folder;
        const char* storage;
        const char* user;
        const char* revisionWithRoot;
    };
    const Case cases[] = {
        {"save", "save/Time.json", "save/Game/a/b/Users/g/1/news.json", "/root/save/Game/a/b/OTA/pk_rev_7"},
        {"save/", "save/Time.json", "save/Game/a/b/Users/g/1/news.json", "/root/save/Game/a/b/OTA/pk_rev_7"},
        {"", "Time.json", "Game/a/b/Users/g/1/news.json", "/root/Game/a/b/OTA/pk_rev_7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        m_platform = new FolderPlatform(c.folder, "/root/");
        StrongPtr<Aerie::Client> client = Make(Settings("a/b"));
        EXPECT_EQ(client->GetStoragePath("Time.json"), c.storage);
        // gameFamily and guid are taken as they are, slashes and all.
        EXPECT_EQ(client->GetUserFilePath("news.json", "g/1"), c.user);
        EXPECT_EQ(client->GetOtaRevisionPath("pk", "7", false), std::string(c.revisionWithRoot).substr(6));
        EXPECT_EQ(client->GetOtaRevisionPath("pk", "7", true), c.revisionWithRoot);
    }
    // The root is followed directly by the folder, with no slash added between them.
    m_platform = new FolderPlatform("save", "/root");
    StrongPtr<Aerie::Client> client = Make(Settings("g"));
    EXPECT_EQ(client->GetOtaPatchPath("pk", "f.bin", true), "/rootsave/Game/g/OTA/patches/pk/f.bin");
    EXPECT_EQ(client->GetOtaDefinitionPath("pk", "3"), "save/Game/g/OTA/pk_def_3.json");
}

TEST_F(ClientTest, ApplySettingsWritesOnlyWhenUniverseOrBuildIdChange)
{
    StrongPtr<Aerie::Client> client = Make(Settings("runner"));
    EXPECT_EQ(m_platform->Files().count("save/BackgroundTask.json"), 0u);

    struct Step
    {
        const char* universe;
        const char* buildId;
        const char* skuId;
        bool written;
        const char* storedUniverse;
        const char* storedSku;
    };
    const Step steps[] = {
        {"http://127.0.0.1:9/api", "b1", "sku1", true, "http://127.0.0.1:9/api/", "sku1"},
        // The stored universe already carries its slash: given with it, nothing changed.
        {"http://127.0.0.1:9/api/", "b1", "sku2", false, "http://127.0.0.1:9/api/", "sku1"},
        // Without it, it counts as a change.
        {"http://127.0.0.1:9/api", "b1", nullptr, true, "http://127.0.0.1:9/api/", "sku1"},
        {"http://127.0.0.1:9/api/", "b2", "sku3", true, "http://127.0.0.1:9/api/", "sku3"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.universe) + " " + step.buildId);
        m_platform->Files().erase("save/BackgroundTask.json");
        EXPECT_EQ(client->ApplySettings(Settings(nullptr, step.universe, step.buildId, step.skuId)), step.written);
        EXPECT_EQ(m_platform->Files().count("save/BackgroundTask.json"), step.written ? 1u : 0u);
        EXPECT_STREQ(client->GetUniverse(), step.storedUniverse);
        EXPECT_STREQ(client->GetSkuId(), step.storedSku);
        if (!step.written)
            continue;
        Aerie::JsonValue data;
        ASSERT_TRUE(StoredData(m_platform->Files()["save/BackgroundTask.json"], data));
        // Exactly "settings", with exactly its four texts.
        Aerie::JsonValue expected;
        ASSERT_TRUE(expected.Parse(("{\"settings\":{\"universe\":\"" + std::string(step.storedUniverse) +
                                    "\",\"buildId\":\"" + step.buildId + "\",\"skuId\":\"" + step.storedSku +
                                    "\",\"gameFamily\":\"runner\"}}")
                                       .c_str()));
        EXPECT_TRUE(data == expected);
    }

    // A failed save is the answer.
    m_platform->FailNextWrite();
    EXPECT_FALSE(client->ApplySettings(Settings(nullptr, "http://127.0.0.1:9/api/", "b3")));
}

TEST_F(ClientTest, StateFileKeepsWhatOthersStoredThere)
{
    std::string sealed;
    std::string error;
    ASSERT_TRUE(OnlineData::Seal("{\"passMetaData\":{\"link\":\"x\"},\"settings\":{\"buildId\":\"old\"}}",
                                 OnlineData::DefaultFileKeys(), false, sealed, error))
        << error;
    m_platform->Files()["save/BackgroundTask.json"] = sealed;
    StrongPtr<Aerie::Client> client = Make(Settings("runner"));
    ASSERT_TRUE(client->ApplySettings(Settings(nullptr, "https://service.example/", "b9")));
    Aerie::JsonValue data;
    ASSERT_TRUE(StoredData(m_platform->Files()["save/BackgroundTask.json"], data));
    EXPECT_STREQ(data["passMetaData"]["link"].AsString(), "x");
    EXPECT_STREQ(data["settings"]["buildId"].AsString(), "b9");
}

TEST_F(ClientTest, WithoutAGameFamilyThereAreNoSubsystemsAndOneLogLine)
{
    StrongPtr<Aerie::Client> client = Make(Settings(""));
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(client->GetRequestQueue(), nullptr);
    EXPECT_EQ(client->GetServerTimeSystem(), nullptr);
    client->Initialise();
    client->Update();
    EXPECT_EQ(m_platform->GetUpdateCount(), 0);
    EXPECT_TRUE(client->GetDeviceInfo().IsNull());
    EXPECT_EQ(LogLines().size(), 1u);

    StrongPtr<Aerie::Client> full = Make(Settings("runner"));
    ASSERT_NE(full->GetRequestQueue(), nullptr);
    ASSERT_NE(full->GetServerTimeSystem(), nullptr);
    full->Update();
    EXPECT_EQ(m_platform->GetUpdateCount(), 1);
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(ClientTest, DeviceInfoHoldsOnlyAnsweredPropertiesAndAlwaysThePlatform)
{
    m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_MODEL, "Box");
    m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_LANGUAGE, "");
    m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_ADVERTISING_ID, "ad-1");
    StrongPtr<Aerie::Client> client = Make(Settings("runner"));
    client->Initialise();
    Aerie::JsonValue expected;
    ASSERT_TRUE(expected.Parse("{\"model\":\"Box\",\"idfa\":\"ad-1\",\"platform\":\"iOS\"}"));
    EXPECT_TRUE(client->GetDeviceInfo() == expected);

    EXPECT_STREQ(client->GetLocale(), "en-US");
    m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_LOCALE, "fr-CA");
    EXPECT_STREQ(client->GetLocale(), "fr-CA");
}

class CountingListener : public Aerie::IAerieProviderListener
{
public:
    void OnRegenerateDeviceIdRequested(Aerie::Client*) override { ++m_told; }
    int m_told = 0;
};

TEST_F(ClientTest, ListenersAreHeldOnceAndReleasedWhenRemoved)
{
    StrongPtr<CountingListener> listener(new CountingListener());
    {
        StrongPtr<Aerie::Client> client = Make(Settings("runner"));
        client->AddListener(listener.Get());
        client->AddListener(listener.Get());
        EXPECT_EQ(listener->GetRefCount(), 2);
        client->NotifyRegenerateDeviceIdRequested();
        EXPECT_EQ(listener->m_told, 1);
        CountingListener stranger;
        client->RemoveListener(&stranger);
        client->RemoveListener(listener.Get());
        EXPECT_EQ(listener->GetRefCount(), 1);
        client->AddListener(listener.Get());
    }
    // The client's end releases what it held.
    EXPECT_EQ(listener->GetRefCount(), 1);
}

TEST_F(ClientTest, OpenFilesListsOnlyFilesStillAlive)
{
    StrongPtr<Aerie::Client> client = Make(Settings("runner"));
    const size_t own = client->GetOpenFiles().size(); // the error log and the state file
    StrongPtr<Aerie::EncryptedJsonFile> kept = client->CreateJsonFile("save/Kept.json");
    {
        StrongPtr<Aerie::EncryptedJsonFile> dropped = client->CreateJsonFile("save/Dropped.json");
        EXPECT_EQ(client->GetOpenFiles().size(), own + 2);
    }
    StrongPtr<Aerie::SignedJsonFile> signedFile = client->CreateSignedJsonFile("save/S.json");
    const std::vector<Aerie::JsonFile*> files = client->GetOpenFiles();
    ASSERT_EQ(files.size(), own + 2);
    EXPECT_EQ(files[own], kept.Get());
    EXPECT_EQ(files[own + 1], signedFile.Get());
}

TEST_F(ClientTest, ServiceIsLeftAloneForAMinuteAfterBeingMarkedUnavailable)
{
    StrongPtr<Aerie::Client> client = Make(Settings("runner"));
    EXPECT_TRUE(client->IsServiceAvailable());
    client->MarkServiceUnavailable();
    for (const auto& [later, available] : {std::pair{0, false}, std::pair{59, false}, std::pair{60, true}})
    {
        SCOPED_TRACE(later);
        const int64_t start = m_now;
        m_now += later;
        EXPECT_EQ(client->IsServiceAvailable(), available);
        m_now = start;
    }
}

} // namespace

namespace
{

TEST_F(ClientTest, ServerClockReadsTimeFileAtInitialiseAndFetchesFromTheUniverse)
{
    std::string sealed;
    std::string error;
    ASSERT_TRUE(OnlineData::Seal("{\"servertime\":1699999000,\"timedif\":100}", OnlineData::DefaultFileKeys(), false,
                                 sealed, error))
        << error;
    m_platform->Files()["save/Time.json"] = sealed;
    StrongPtr<Aerie::Client> client = Make(Settings("runner", "http://127.0.0.1:9/api", "b1"));
    EXPECT_EQ(client->GetServerTime(), static_cast<uint32_t>(m_now));
    client->Initialise();
    EXPECT_EQ(client->GetServerTime(), static_cast<uint32_t>(m_now - 100));
    ASSERT_NE(m_platform->LastRequest(), nullptr);
    EXPECT_EQ(m_platform->LastRequest()->GetUrl(), "http://127.0.0.1:9/api/utc");
    EXPECT_TRUE(m_platform->LastRequest()->WasSent());
}

} // namespace
