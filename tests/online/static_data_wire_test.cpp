// Static-data sets over the Linux platform from the loopback service's content server: the offline
// set shipped in the application folder, an announced set downloaded and switched to whole, and the
// service's faults on chosen files. The device clock is the test's, so the download manager's two
// minutes before a retry pass in a few frames.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/crypto/rsa.h"
#include "online/client/download_manager.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/settings_system.h"
#include "online/client/static_data.h"
#include "tests/peers/online/online_peer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The client's static-data key is the tests' public key, chosen before anything uses it.
class KeyEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string modulus;
        std::string exponent;
        std::string error;
        ASSERT_TRUE(OnlineData::PublicValues(ReadBytes(fs::path(ONLINE_TEST_KEYS) / "public.pem"), modulus, exponent,
                                             error))
            << error;
        ASSERT_TRUE(Aerie::ConfigureStaticDataPublicKey(modulus.c_str(), exponent.c_str()));
    }
};
const ::testing::Environment* const c_keys = ::testing::AddGlobalTestEnvironment(new KeyEnvironment);

class StaticDataWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetDeviceClock(&StaticDataWire::Now, this);
        char pattern[] = "/tmp/static-data-wire-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        options.m_staticSource = (fs::path(ONLINE_STATIC_SOURCES) / "second").string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();

        std::string error;
        ASSERT_TRUE(OnlineData::PackSet((fs::path(ONLINE_STATIC_SOURCES) / "full").string(), (m_dir / "app").string(),
                                        "1", ReadBytes(fs::path(ONLINE_TEST_KEYS) / "private.pem"),
                                        OnlineData::DefaultWireKeys(), true, m_offline, error))
            << error;
        StartClient();
    }

    void TearDown() override
    {
        m_client = nullptr;
        m_peer.reset();
        Aerie::SetDeviceClock(nullptr, nullptr);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    static int64_t Now(void* self) { return static_cast<StaticDataWire*>(self)->m_now; }

    void StartClient()
    {
        m_client = nullptr;
        Plinth::Aerie_Platform::Options platform;
        platform.m_storageRoot = (m_dir / "client").string();
        platform.m_applicationFolder = (m_dir / "app").string() + "/";
        platform.m_requestTimeoutSeconds = 5;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "wire";
        settings.m_staticDataVersion = "1";
        m_client = StrongPtr<Aerie::Client>::Adopt(
            Aerie::CreateClient(settings, StrongPtr<Plinth::Aerie_Platform>(new Plinth::Aerie_Platform(platform)).Get()));
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            m_events.emplace_back(name);
            StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(meta.ToString());
            m_eventMeta.emplace_back(text->GetString());
        });
        m_client->Initialise();
    }

    std::string Hash()
    {
        std::string hash;
        m_client->GetStaticData()->ComputeHash(hash);
        return hash;
    }

    // What the service announces, handed over as its sync reply would, then frames until every
    // download has ended.
    void AnnounceAndPump()
    {
        Aerie::JsonValue table;
        const Json::Value announced = m_peer->StaticDataHashTable();
        for (const std::string& member : announced.getMemberNames())
            table[member.c_str()] = announced[member].asString().c_str();
        m_client->GetStaticData()->StartUpdate(m_peer->StaticDataHash().c_str(), m_peer->StaticDataUrl().c_str(),
                                               table);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((m_client->GetStaticData()->IsUpdatePending() || m_client->GetDownloadManager()->IsBusy()) &&
               std::chrono::steady_clock::now() < deadline)
        {
            m_client->Update();
            m_now += 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::string> ContentGets()
    {
        std::vector<std::string> gets;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["kind"].asString() == "content")
                gets.push_back(entry["path"].asString());
        }
        return gets;
    }

    int64_t m_now = 1700000000;
    fs::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    OnlineData::PackedSet m_offline;
    StrongPtr<Aerie::Client> m_client;
    std::vector<std::string> m_events;
    std::vector<std::string> m_eventMeta;
};

TEST_F(StaticDataWire, TheAnnouncedSetIsFetchedOnceVerifiedAndKeptAcrossRestarts)
{
    ASSERT_EQ(Hash(), m_offline.m_hash);
    ASSERT_NE(m_peer->StaticDataHash(), m_offline.m_hash);
    AnnounceAndPump();
    EXPECT_EQ(Hash(), m_peer->StaticDataHash());
    const std::vector<std::string> gets = ContentGets();
    EXPECT_EQ(gets.size(), 2 * m_peer->StaticDataHashTable().size());
    for (const std::string& member : m_peer->StaticDataHashTable().getMemberNames())
    {
        const std::string name = "static/" + m_peer->StaticDataHashTable()[member].asString();
        EXPECT_EQ(std::count(gets.begin(), gets.end(), name), 1) << name;
        EXPECT_EQ(std::count(gets.begin(), gets.end(), name + ".sig"), 1) << name;
    }

    // The same announcement once applied, and a restart: nothing more is fetched.
    AnnounceAndPump();
    StartClient();
    EXPECT_EQ(Hash(), m_peer->StaticDataHash());
    AnnounceAndPump();
    EXPECT_EQ(ContentGets().size(), gets.size());
    EXPECT_TRUE(m_events.empty());
}

// The settings the client's settings system holds, as text.
std::string SettingsText(Aerie::Client& client)
{
    Aerie::IValue* settings = client.GetSettingsSystem()->GetSettings();
    if (settings == nullptr)
        return "none";
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(settings->ToString());
    settings->Release();
    return text->GetString();
}

TEST_F(StaticDataWire, ASetOfDataDocumentsIsAppliedAndOneOfBareDataIsRefusedWhole)
{
    // The shipped set, then the service's set of "data" documents: each system gets the "data".
    EXPECT_EQ(SettingsText(*m_client), R"({"sync":{"ttl":1},"tutorial":{"enabled":true}})");
    AnnounceAndPump();
    ASSERT_EQ(Hash(), m_peer->StaticDataHash());
    EXPECT_EQ(SettingsText(*m_client), R"({"sync":{"ttl":2},"tutorial":{"enabled":false}})");
    EXPECT_TRUE(m_events.empty());

    // The same documents written as bare data, each file signed and sound: the set has no data,
    // so nothing of it reaches any system.
    const fs::path bare = m_dir / "bare";
    fs::create_directories(bare);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ONLINE_STATIC_SOURCES) / "full"))
    {
        Json::Value document;
        Json::CharReaderBuilder reader;
        std::string errors;
        std::istringstream in(ReadBytes(entry.path()));
        ASSERT_TRUE(Json::parseFromStream(reader, in, &document, &errors)) << errors;
        std::ofstream(bare / entry.path().filename()) << Json::writeString(Json::StreamWriterBuilder(), document["data"]);
    }
    OnlineData::PackedSet set;
    ASSERT_TRUE(m_peer->AddStaticSet(bare.string(), set)) << m_peer->Error();
    m_peer->AnnounceStaticSet(set);
    AnnounceAndPump();
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0], "aerie.static_data.error");
    EXPECT_NE(m_eventMeta[0].find(R"("errorcode":1002)"), std::string::npos) << m_eventMeta[0];
    EXPECT_NE(m_eventMeta[0].find("has no data"), std::string::npos) << m_eventMeta[0];
    EXPECT_EQ(SettingsText(*m_client), R"({"sync":{"ttl":2},"tutorial":{"enabled":false}})");
}

TEST_F(StaticDataWire, AFaultOnOneFileDropsTheSetAndTheNextAnnouncementFetchesAgain)
{
    struct Case
    {
        const char* m_name;
        Peers::OnlineFault m_fault;
        int m_status;
        const char* m_suffix;
    };
    const Case cases[] = {
        {"404", Peers::OnlineFault::Status, 404, ""},
        {"503", Peers::OnlineFault::Status, 503, ""},
        {"cut body", Peers::OnlineFault::CutBody, 0, ""},
        {"flipped file byte", Peers::OnlineFault::FlippedFileByte, 0, ""},
        {"flipped signature byte", Peers::OnlineFault::FlippedFileByte, 0, ".sig"},
    };
    int serial = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A set whose items file this process has never verified: bytes that once verified are not
        // checked again, so a damaged signature beside them would prove nothing.
        const fs::path source = m_dir / ("source" + std::to_string(++serial));
        fs::create_directories(source);
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ONLINE_STATIC_SOURCES) / "second"))
            fs::copy_file(entry.path(), source / entry.path().filename());
        std::ofstream(source / "Items.json", std::ios::trunc)
            << "{\"data\":[{\"referenceId\":\"wire." << ::getpid() << "." << serial << "." << m_now << "\"}]}";
        OnlineData::PackedSet set;
        ASSERT_TRUE(m_peer->AddStaticSet(source.string(), set)) << m_peer->Error();
        m_peer->AnnounceStaticSet(set);
        const std::string path = "static/" + set.m_hashTable.at("items") + c.m_suffix;
        // A fresh device each time: a file stored by an earlier case would be reused.
        std::error_code ignored;
        m_client = nullptr;
        fs::remove_all(m_dir / "client", ignored);
        StartClient();
        Peers::OnlineFaultPlan plan;
        plan.m_fault = c.m_fault;
        plan.m_status = c.m_status;
        plan.m_path = path;
        plan.m_cutAfter = 20;
        m_peer->AddFault(plan);
        AnnounceAndPump();
        EXPECT_EQ(Hash(), m_offline.m_hash) << "the current set stays";
        EXPECT_FALSE(m_client->GetStaticData()->IsUpdatePending());

        m_peer->ClearFaults();
        // A damaged copy that was stored is not the service's file: fetch it again.
        fs::remove(m_dir / "client" / "save" / "ota" / fs::path(path).filename(), ignored);
        AnnounceAndPump();
        EXPECT_EQ(Hash(), m_peer->StaticDataHash());
    }
}

} // namespace
