/*
 * Runs a real client on an in-memory platform against static-data sets that the packing tool
 * builds and signs with a key pair made for this process. A test packs a set, installs it as the
 * offline files or serves it under a base URL, starts the client, and then checks the steps
 * applied, the set's hash, the recorded events and the stored state file. Downloads move only
 * while PumpDownloads turns the frames and answers the requests. The key pair, the event list and
 * the memory of verified files are shared by the whole process, so tests that need a fresh
 * signature check must use new bytes.
 */
#include "online/client/static_data.h"

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/crypto/rsa.h"
#include "online/client/download_manager.h"
#include "online/client/scripted_client.h"
#include "online/client/settings_system.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/static_data_systems.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

// Only a prefix for map keys: Serve stores files under base plus name, and PumpDownloads answers
// requests by looking up the full URL.
constexpr const char* c_base = "http://127.0.0.1:9/content/static/";

// One key pair for the process: the client's static-data key can be chosen only before first use.
class KeyEnvironment : public ::testing::Environment
{
public:
    // Google Test runs this after main has started and before the first test, so the key is in
    // place before any client opens a signed file.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(OnlineData::GenerateKeyPair(1024, 65537, s_pair, error)) << error;
        ASSERT_TRUE(Aerie::ConfigureStaticDataPublicKey(s_pair.m_modulusHex.c_str(), s_pair.m_exponentHex.c_str()));
    }
    static OnlineData::KeyPair s_pair;
};
OnlineData::KeyPair KeyEnvironment::s_pair;
// The initialiser does the registration while the program loads; the variable exists to make that
// call happen. Google Test owns the environment and deletes it.
const ::testing::Environment* const c_keys = ::testing::AddGlobalTestEnvironment(new KeyEnvironment);

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A packed set: its files by name, and what the tool says of it.
struct PackedFiles
{
    OnlineData::PackedSet m_set;
    std::map<std::string, std::string> m_files;
};

// A folder that lives as long as the object. Process id and counter keep apart the two folders
// that PackTexts and Pack hold at the same time, as well as parallel test processes.
class TempFolder
{
public:
    TempFolder()
        : m_path(fs::temp_directory_path() / ("static-data-test-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(s_counter++)))
    {
        // Clears what an earlier process with the same id may have left, since Pack would
        // otherwise pick up stray files.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    static inline int s_counter = 0;
    fs::path m_path;
};

// Packs a source folder and returns the results in memory, because the output folder is deleted on
// return. A packing failure is recorded with EXPECT, so the caller goes on with whatever was
// written.
PackedFiles Pack(const fs::path& sources, bool offline)
{
    TempFolder out;
    PackedFiles packed;
    std::string error;
    EXPECT_TRUE(OnlineData::PackSet(sources.string(), out.Path().string(), "1", KeyEnvironment::s_pair.m_privatePem,
                                    OnlineData::DefaultWireKeys(), offline, packed.m_set, error))
        << error;
    for (const fs::directory_entry& entry : fs::directory_iterator(out.Path()))
        packed.m_files[entry.path().filename().string()] = ReadBytes(entry.path());
    return packed;
}

// Kind name -> JSON text, packed.
PackedFiles PackTexts(const std::map<std::string, std::string>& texts, bool offline)
{
    TempFolder sources;
    // The map's key becomes the file name, and the tool takes the kind from it: "Items" is written
    // as Items.json.
    for (const auto& [kind, text] : texts)
        std::ofstream(sources.Path() / (kind + ".json")) << text;
    // The source folder is destroyed only after Pack has returned, so the files are there while
    // the tool reads them.
    return Pack(sources.Path(), offline);
}

// The sources of a folder with one more item of a name never used before, packed for download.
PackedFiles PackUnique(const fs::path& sources)
{
    // Tells apart two calls in the same process within one second, when process id and time are
    // equal.
    static int s_serial = 0;
    TempFolder copy;
    for (const fs::directory_entry& entry : fs::directory_iterator(sources))
        fs::copy_file(entry.path(), copy.Path() / entry.path().filename());
    // Replaces the Items.json just copied. Other kinds keep their bytes, so the items file is the
    // one that is new to the process.
    std::ofstream(copy.Path() / "Items.json")
        << "{\"data\":[{\"referenceId\":\"unique." << ::getpid() << "." << ++s_serial << "." << ::time(nullptr)
        << "\"}]}";
    return Pack(copy.Path(), false);
}

fs::path Sources(const char* name)
{
    // ONLINE_STATIC_SOURCES is a macro the build supplies: the folder that holds the source sets.
    return fs::path(ONLINE_STATIC_SOURCES) / name;
}

std::vector<std::string>& Events()
{
    // Lives outside the fixture because the event handler set in Start captures nothing.
    static std::vector<std::string> s_events;
    return s_events;
}

class StaticDataTest : public ::testing::Test
{
protected:
    // Loops over cases call this again by hand to get an empty platform. It clears the events but
    // not m_applied, m_served, m_faults or m_gets, so a loop that depends on those clears them
    // itself.
    void SetUp() override
    {
        Events().clear();
        Aerie::SetLogHook([](const char*) {});
        // From here the client reads its time from m_now, which lets PumpDownloads skip the waits
        // between retries.
        Aerie::SetDeviceClock(&StaticDataTest::Now, this);
        m_platform = new ScriptedPlatform();
    }
    void TearDown() override
    {
        // The client goes first, while its clock and log hook still point at a live fixture.
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* self) { return static_cast<StaticDataTest*>(self)->m_now; }

    void InstallOffline(const PackedFiles& packed)
    {
        // Offline files sit under their bare names; the state file and downloads live under
        // "save/".
        for (const auto& [name, bytes] : packed.m_files)
            m_platform->Files()[name] = bytes;
    }
    void Serve(const PackedFiles& packed)
    {
        for (const auto& [name, bytes] : packed.m_files)
            m_served[c_base + name] = bytes;
    }

    // A client whose appliers record the steps they are handed, initialised.
    void Start(const char* version = "1")
    {
        // Calling Start again acts as a restart: a new client is made on the same platform, so the
        // state file and downloads of the earlier one are found again.
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_staticDataVersion = version;
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->SetLibraryEventHandler([](const char* name, Aerie::IValue& meta) {
            // ToString hands out a reference, which is released once the text has been copied. An
            // event is kept as its name, a space and its JSON.
            Aerie::IString* text = meta.ToString();
            Events().push_back(std::string(name) + " " + text->GetString());
            text->Release();
        });
        // Indexed by step number, so the entries must follow the order of the steps and there must
        // be one for each of them.
        static const char* const c_steps[] = {"Actions",    "ObjectSets", "Catalogue",    "Achievements",
                                              "Challenges", "Currencies", "Leaderboards", "CloudObjects",
                                              "Settings",   "System",     "OtaPackages"};
        for (int32_t step = 0; step < Aerie::STATICDATASTEP_COUNT; ++step)
        {
            // Appliers are set before Initialise because that call already applies the set. They
            // take the place of the client's own systems, so tests that look at those systems
            // create their client another way.
            m_client->SetStaticDataApplier(step, [this, step](Aerie::IValue* const* data, uint32_t count) {
                m_applied.emplace_back(c_steps[step]);
                m_appliedData.emplace_back();
                for (uint32_t i = 0; i < count; ++i)
                {
                    // A step may be handed several trees. Their texts are joined into one string,
                    // so m_appliedData[i] belongs to the step named in m_applied[i].
                    Aerie::IString* text = data[i]->ToString();
                    m_appliedData.back() += text->GetString();
                    text->Release();
                }
            });
        }
        m_client->Initialise();
    }

    Aerie::StaticDataSystem& Data() { return *m_client->GetStaticData(); }
    std::string Hash()
    {
        std::string hash;
        // Computed from the files now loaded, not read from the remembered hash, so it shows which
        // set is really in use.
        Data().ComputeHash(hash);
        return hash;
    }

    void Announce(const PackedFiles& packed, std::map<std::string, std::string> table = {})
    {
        // No table means the tool's full one. Passing a table lets a test announce part of a set
        // or unknown names.
        if (table.empty())
            table = packed.m_set.m_hashTable;
        Aerie::JsonValue hashTable;
        for (const auto& [member, name] : table)
            hashTable[member.c_str()] = name.c_str();
        Data().StartUpdate(packed.m_set.m_hash.c_str(), c_base, hashTable);
    }

    // Frames until every download has ended, answering each GET from the served files (404 when
    // missing) unless a fault names its URL; two minutes pass between frames so retries run.
    void PumpDownloads()
    {
        // The limit of 200 frames turns a download that never ends into a failed expectation
        // instead of a hang.
        for (int frame = 0; frame < 200 && m_client->GetDownloadManager()->IsBusy(); ++frame)
        {
            // The first Update lets the manager send requests, the second lets it take in the
            // answers given in between.
            m_client->Update();
            for (ScriptedRequest* request : m_platform->Requests())
            {
                // The platform's list also holds requests that were answered in earlier frames;
                // those must be neither answered nor counted twice.
                if (request->GetStatus() != Aerie::WEBREQUESTSTATUS_SENT)
                    continue;
                m_gets.push_back(request->GetUrl());
                const auto fault = m_faults.find(request->GetUrl());
                const auto served = m_served.find(request->GetUrl());
                // A fault wins over a served file, so a test can serve a whole set and break a
                // single URL of it.
                if (fault != m_faults.end())
                    request->Answer(fault->second, "");
                else if (served == m_served.end())
                    request->Answer(404, "");
                else
                    request->Answer(200, served->second);
            }
            m_client->Update();
            m_now += 120;
        }
    }

    // The data of "StaticData.json" as the reference reader sees it.
    Aerie::JsonValue StoredState()
    {
        std::string text;
        std::string error;
        Aerie::JsonValue data;
        // Reads the bytes the client saved and decrypts them with the tool, so the check does not
        // depend on the client's own reader.
        EXPECT_TRUE(OnlineData::Unseal(m_platform->Files()["save/StaticData.json"], OnlineData::DefaultFileKeys(),
                                       false, text, error))
            << error;
        data.Parse(text.c_str());
        return data;
    }

    int64_t m_now = 1700000000;
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    // m_applied and m_appliedData grow together. Tests clear both before the action they want to
    // observe.
    std::vector<std::string> m_applied;
    std::vector<std::string> m_appliedData;
    std::map<std::string, std::string> m_served;
    // Full URL to the HTTP status to answer with instead of the file.
    std::map<std::string, int32_t> m_faults;
    // Full URLs in the order they were answered, retries and signatures included.
    std::vector<std::string> m_gets;
};

// Eleven steps for seventeen kinds: the offline info has no step, and the catalogue step takes
// several kinds at once.
const std::vector<std::string> c_fullOrder = {"Actions",    "ObjectSets",   "Catalogue",    "Achievements",
                                              "Challenges", "Currencies",   "Leaderboards", "CloudObjects",
                                              "Settings",   "System",       "OtaPackages"};

TEST_F(StaticDataTest, AFreshInstallWritesTheOfflineSetAndAppliesItInTheFixedOrder)
{
    const PackedFiles offline = Pack(Sources("full"), true);
    InstallOffline(offline);
    // The tool packs with version "1". Starting with "7" shows that the stored version is the
    // client's setting, not the one in the set.
    Start("7");

    Aerie::JsonValue stored = StoredState();
    EXPECT_STREQ(stored["version"].AsString(""), "7");
    Aerie::IValue& current = stored["current"];
    EXPECT_STREQ(current["offlineInfo"].AsString(""), "offlineInfo.offline");
    // Together with the loop below, equal sizes mean that the state names exactly the kinds of the
    // tool's table and no others.
    EXPECT_EQ(current.Size(), offline.m_set.m_hashTable.size());
    for (const auto& [member, name] : offline.m_set.m_hashTable)
        EXPECT_EQ(std::string(current[member.c_str()].AsString("")), member + ".offline") << member;

    // ASSERT, because the indexes 8 (Settings) and 9 (System) used below need a full list.
    ASSERT_EQ(m_applied, c_fullOrder);
    // The set hash is the tool's: SHA-1 over the sorted content hashes of its sources.
    EXPECT_EQ(Hash(), offline.m_set.m_hash);
    EXPECT_EQ(Data().GetCurrentHash(), offline.m_set.m_hash);
    EXPECT_TRUE(Events().empty());
    // Each system gets its document's "data"; System hands over its purchase provider alone.
    EXPECT_EQ(m_appliedData[8], "{\"sync\":{\"ttl\":1},\"tutorial\":{\"enabled\":true}}");
    EXPECT_EQ(m_appliedData[9], "{\"name\":\"store\"}");
}

TEST_F(StaticDataTest, ASecondCheckOfUnchangedFilesMakesNoRsaOperation)
{
    InstallOffline(Pack(Sources("full"), true));
    Start();
    m_applied.clear();
    // The count belongs to the process, not to a client, so only the difference across
    // CheckVersion says anything.
    const uint32_t before = Aerie::SignedJsonFile::GetSignatureCheckCount();
    Data().CheckVersion();
    EXPECT_EQ(Aerie::SignedJsonFile::GetSignatureCheckCount(), before);
    EXPECT_EQ(m_applied, c_fullOrder) << "checked again, the set is applied again";
}

TEST_F(StaticDataTest, WithoutUsableOfflineInfoTheSetStaysEmptyAndEvent1000IsRecorded)
{
    struct Case
    {
        const char* m_name;
        const char* m_info; // null: no file
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"no files member", "{\"data\":{\"version\":\"1\"}}"},
        // The list at the root, not under "data": a document with no data.
        {"a bare document", "{\"files\":[\"settings\"],\"version\":\"1\"}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        SetUp();
        if (c.m_info != nullptr)
        {
            std::string file;
            std::string signature;
            std::string error;
            // The info file is packed and signed properly, so the load gets past the signature and
            // fails on the content alone.
            ASSERT_TRUE(OnlineData::Pack(c.m_info, KeyEnvironment::s_pair.m_privatePem, OnlineData::DefaultWireKeys(),
                                         file, signature, error));
            m_platform->Files()["offlineInfo.offline"] = file;
            m_platform->Files()["offlineInfo.offline.sig"] = signature;
        }
        Start();
        ASSERT_FALSE(Events().empty());
        // The test fixes the text of the events but not their number; the assertion above makes
        // sure that this loop has something to check.
        for (const std::string& event : Events())
            EXPECT_EQ(event, "aerie.static_data.error {\"errorcode\":1000,\"errormsg\":\"failed to load the offlineInfo file\"}");
        EXPECT_TRUE(m_applied.empty());
        EXPECT_EQ(Hash(), OnlineData::Sha1Hex("")) << "an empty set hashes the empty text";
        // SetUp leaves these two lists alone, so they are emptied here for the next case.
        m_applied.clear();
        m_appliedData.clear();
    }
}

TEST_F(StaticDataTest, AnnouncementsDownloadOnlyNewSetsAndSwitchWhole)
{
    const PackedFiles offline = Pack(Sources("full"), true);
    const PackedFiles second = Pack(Sources("second"), false);
    InstallOffline(offline);
    Serve(second);
    Start();
    m_applied.clear();
    m_appliedData.clear();

    // The current hash: nothing is fetched.
    PackedFiles same = second;
    // The table still names files the client does not have. If the hash were not compared first,
    // requests for them would show up in m_gets.
    same.m_set.m_hash = offline.m_set.m_hash;
    Announce(same);
    PumpDownloads();
    EXPECT_TRUE(m_gets.empty());

    // The new set, announced twice while pending: one GET per file and signature.
    Announce(second);
    // Its hash equals the pending one, so the repeat is ignored; otherwise the number of requests
    // below would not come out at two per kind.
    Announce(second);
    EXPECT_TRUE(Data().IsUpdatePending());
    PumpDownloads();
    EXPECT_EQ(m_gets.size(), 2 * second.m_set.m_hashTable.size());
    EXPECT_FALSE(Data().IsUpdatePending());
    EXPECT_EQ(m_applied, c_fullOrder);
    EXPECT_EQ(Hash(), second.m_set.m_hash) << "the next sync reports the announced hash";
    Aerie::JsonValue stored = StoredState();
    // The state file stores a download's full path under "save/ota/", while offline files are
    // stored by bare name.
    EXPECT_STREQ(stored["current"]["items"].AsString(""),
                 ("save/ota/" + second.m_set.m_hashTable.at("items")).c_str());

    // Announced again once applied: nothing.
    m_gets.clear();
    // The hash is now the current one rather than the pending one, the other case in which an
    // announcement is ignored.
    Announce(second);
    PumpDownloads();
    EXPECT_TRUE(m_gets.empty());
    EXPECT_FALSE(Data().IsUpdatePending());

    // A restart loads the downloaded set from its stored paths.
    m_applied.clear();
    m_appliedData.clear();
    // The platform is kept, so the new client has to find the set through the stored state file.
    // The version setting is unchanged, which matters because a changed one would bring back the
    // offline set.
    Start();
    EXPECT_EQ(Hash(), second.m_set.m_hash);
    EXPECT_EQ(m_applied, c_fullOrder);
}

TEST_F(StaticDataTest, AHashTableNamingOneKindReplacesOnlyThatKind)
{
    const PackedFiles offline = Pack(Sources("full"), true);
    InstallOffline(offline);
    Start();
    const PackedFiles items = PackTexts({{"Items", "{\"data\":[{\"referenceId\":\"only\"}]}"}}, false);
    Serve(items);
    m_applied.clear();
    m_appliedData.clear();
    PackedFiles update = items;
    // Keys in any mixture of capitals find their kind; unknown keys are skipped.
    update.m_set.m_hash = "1111111111111111111111111111111111111111";
    // Two keys but one known kind: the requests are the items file and its signature, 2 and not 4.
    Announce(update, {{"ITEMS", items.m_set.m_hashTable.at("items")}, {"Weather", "weather.json"}});
    PumpDownloads();
    EXPECT_EQ(m_gets.size(), 2u);
    EXPECT_EQ(m_applied, c_fullOrder) << "every kind of the new set is applied";
    EXPECT_NE(Hash(), offline.m_set.m_hash);
    EXPECT_NE(Hash(), update.m_set.m_hash) << "the set's own hash, not the announced text";
    Aerie::JsonValue stored = StoredState();
    EXPECT_STREQ(stored["current"]["items"].AsString(""), ("save/ota/" + items.m_set.m_hashTable.at("items")).c_str());
    // Kinds the table does not name keep their earlier file, so the new set mixes a downloaded
    // path with offline names.
    EXPECT_STREQ(stored["current"]["currencies"].AsString(""), "currencies.offline");
    // Finding the text at position 0 means "starts with". Index 2 is the catalogue step, whose
    // joined text begins with the items.
    EXPECT_EQ(m_appliedData[2].rfind("[{\"referenceId\":\"only\"}]", 0), 0u) << m_appliedData[2];

    Aerie::StaticDataSystem& data = Data();
    for (const char* name : {"PaymentProviders", "paymentproviders", "PAYMENTPROVIDERS", "pAyMeNtPrOvIdErS"})
        EXPECT_EQ(data.KindOf(name), Aerie::STATICDATAKIND_PAYMENT_PROVIDERS) << name;
    EXPECT_EQ(data.KindOf(nullptr), Aerie::STATICDATAKIND_COUNT);
    EXPECT_EQ(data.KindOf("Weather"), Aerie::STATICDATAKIND_COUNT);
}

TEST_F(StaticDataTest, AFailedSetIsDroppedWholeAndTheCurrentOneStays)
{
    const PackedFiles offline = Pack(Sources("full"), true);
    struct Case
    {
        const char* m_name;
        bool m_flipSignature;
        int32_t m_status;
    };
    for (const Case& c : {Case{"flipped signature byte", true, 0}, Case{"404 after the retry", false, 404}})
    {
        SCOPED_TRACE(c.m_name);
        // Bytes never verified in this process: a verified file is not checked again.
        const PackedFiles second = PackUnique(Sources("second"));
        const std::string itemsName = second.m_set.m_hashTable.at("items");
        const std::string itemsUrl = c_base + itemsName;
        SetUp();
        m_served.clear();
        m_faults.clear();
        InstallOffline(offline);
        Start();
        m_applied.clear();
        m_appliedData.clear();
        Serve(second);
        if (c.m_flipSignature)
            m_served[itemsUrl + ".sig"][5] ^= 0x01;
        else
            m_faults[itemsUrl] = c.m_status;
        Announce(second);
        PumpDownloads();
        EXPECT_FALSE(Data().IsUpdatePending()) << "the update is dropped, not left pending";
        EXPECT_TRUE(m_applied.empty());
        // Other files of the set arrived intact, yet none of them is used: hash, applied steps and
        // stored paths are still those of the offline set.
        EXPECT_EQ(Hash(), offline.m_set.m_hash);
        Aerie::JsonValue stored = StoredState();
        EXPECT_STREQ(stored["current"]["items"].AsString(""), "items.offline");
        if (!c.m_flipSignature)
        {
            // The first request and one retry. The retry comes about because the clock moves 120
            // seconds after each frame.
            EXPECT_EQ(std::count(m_gets.begin(), m_gets.end(), itemsUrl), 2);
        }

        // The same announcement, once the service mends the file, downloads what is missing.
        m_faults.clear();
        Serve(second);
        // Removes the saved signature, if there is one, so that at least this file has to be
        // fetched again; erasing a missing key does nothing.
        m_platform->Files().erase("save/ota/" + itemsName + ".sig");
        m_gets.clear();
        // A dropped hash is neither current nor pending, so the same announcement is accepted a
        // second time.
        Announce(second);
        PumpDownloads();
        EXPECT_FALSE(m_gets.empty());
        EXPECT_EQ(Hash(), second.m_set.m_hash);
    }
}

TEST_F(StaticDataTest, AChangedVersionOrABrokenCurrentFileRestoresTheOfflineSetOnce)
{
    const PackedFiles offline = Pack(Sources("full"), true);
    const PackedFiles second = Pack(Sources("second"), false);
    InstallOffline(offline);
    Serve(second);
    Start("1");
    Announce(second);
    PumpDownloads();
    ASSERT_EQ(Hash(), second.m_set.m_hash);

    // A new version setting: the offline set, though the downloads are still there.
    m_applied.clear();
    m_appliedData.clear();
    // The state file says "1" and the setting now says "2". That difference alone causes the
    // reset, as the downloaded files are still intact.
    Start("2");
    EXPECT_EQ(Hash(), offline.m_set.m_hash);
    EXPECT_EQ(m_applied, c_fullOrder);
    EXPECT_STREQ(StoredState()["version"].AsString(""), "2");
    // Returning to the offline set leaves the downloaded files on the device.
    EXPECT_TRUE(m_platform->Files().count("save/ota/" + second.m_set.m_hashTable.at("items")) != 0);

    // Back on the downloaded set, then one of its files damaged: one reset, one load.
    Announce(second);
    PumpDownloads();
    ASSERT_EQ(Hash(), second.m_set.m_hash);
    // One changed bit in the stored data, so it no longer fits its signature. The version stays
    // "2" in the restart, which leaves the damaged file as the only reason for a reset.
    m_platform->Files()["save/ota/" + second.m_set.m_hashTable.at("currencies")][40] ^= 0x01;
    m_applied.clear();
    m_appliedData.clear();
    Start("2");
    EXPECT_EQ(Hash(), offline.m_set.m_hash);
    // An exact match with the full order also shows that the set was applied once; a second pass
    // would double the list.
    EXPECT_EQ(m_applied, c_fullOrder);

    // A broken offline set loads once and does not loop.
    m_platform->Files()["currencies.offline"][40] ^= 0x01;
    m_applied.clear();
    m_appliedData.clear();
    Start("3");
    EXPECT_TRUE(m_applied.empty());
    EXPECT_EQ(Hash(), OnlineData::Sha1Hex(""));
}

TEST_F(StaticDataTest, TheDispatchAppliesNothingUnlessEveryListedKindHasData)
{
    // Settings has no data, or is bare data without the "data" member: the whole load is refused
    // with its path.
    for (const char* settings : {"{\"data\":null}", "{\"sync\":{\"ttl\":1}}", "[{\"data\":1}]"})
    {
        // In the third text "data" belongs to an element of a root array, not to the root, so it
        // does not count as the document's data.
        SCOPED_TRACE(settings);
        SetUp();
        InstallOffline(PackTexts({{"Items", "{\"data\":[]}"},
                                  {"PaymentProviders", "{\"data\":[]}"},
                                  {"Actions", "{\"data\":{}}"},
                                  {"Settings", settings}},
                                 true));
        Start();
        // Actions comes first in the order and has valid data, yet m_applied stays empty: the
        // kinds are checked before the first step runs.
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0], "aerie.static_data.error {\"errorcode\":1002,\"errormsg\":\"static data file Settings "
                               "(settings.offline) has no data\"}");
        EXPECT_TRUE(m_applied.empty());
    }

    struct Case
    {
        const char* m_name;
        std::vector<int32_t> m_kinds;
        std::vector<std::string> m_applied;
        std::string m_event;
    };
    // These run on the client left by the last turn above, which has files for Items,
    // PaymentProviders, Actions and Settings but not for Currencies (4). Kind 9 is the offline
    // info and 13 is Actions, so {13, 1, 4} is refused over its last entry and Actions is not
    // applied either.
    const Case cases[] = {
        {"the catalogue needs all three", {1, 5}, {}, ""},
        {"offline info alone", {9}, {}, ""},
        {"the third kind missing", {13, 1, 4}, {}, "static data file Currencies does not exist"},
        {"an unknown number", {13, 40}, {}, "static data file Count does not exist"},
        {"actions alone", {9, 13}, {"Actions"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // The last start above recorded a 1002 event, which would otherwise be counted in the
        // first case.
        Events().clear();
        m_applied.clear();
        m_appliedData.clear();
        m_client->ApplyStaticData(c.m_kinds);
        EXPECT_EQ(m_applied, c.m_applied);
        if (c.m_event.empty())
        {
            EXPECT_TRUE(Events().empty());
        }
        else
        {
            ASSERT_EQ(Events().size(), 1u);
            EXPECT_EQ(Events()[0], "aerie.static_data.error {\"errorcode\":1001,\"errormsg\":\"" + c.m_event + "\"}");
        }
    }
}

class SettingsListener : public Aerie::ISettingsListener
{
public:
    void OnSettingsChanged(Aerie::SettingsSystem* system) override
    {
        ++m_calls;
        m_system = system;
    }
    int m_calls = 0;
    Aerie::SettingsSystem* m_system = nullptr;
};

TEST_F(StaticDataTest, SettingsAreADeepCopyAndTheirListenersAreToldOnce)
{
    InstallOffline(Pack(Sources("full"), true));
    ScriptedPlatform* platform = m_platform.Get();
    // Not made through Start, whose recording appliers would keep the set from reaching the
    // client's own systems.
    m_client = Aerie::Testing::MakeScriptedClient(platform, "runner");
    StrongPtr<SettingsListener> listener(new SettingsListener);
    Aerie::SettingsSystem* settings = m_client->GetSettingsSystem();
    settings->AddListener(listener.Get());
    settings->AddListener(listener.Get());
    // One reference is the test's and one the system's, so adding the listener twice registered it
    // once. It was added before Initialise so as to hear the first load.
    EXPECT_EQ(listener->GetRefCount(), 2);
    m_client->Initialise();
    EXPECT_EQ(listener->m_calls, 1);
    EXPECT_EQ(listener->m_system, settings);

    Aerie::IValue* value = settings->GetSettings();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE((*value)["tutorial"]["enabled"].AsBool());
    // Changing the static data's own tree leaves the settings alone.
    Aerie::SignedJsonFile* file = m_client->GetStaticData()->GetFile(Aerie::STATICDATAKIND_SETTINGS);
    // Writes into the tree the settings were taken from. If the system shared that tree, the value
    // read next would turn false.
    file->GetRoot()["data"]["tutorial"]["enabled"] = false;
    EXPECT_TRUE((*value)["tutorial"]["enabled"].AsBool());
    // GetSettings gave the test a reference of its own, which has to be given back.
    value->Release();
    settings->RemoveListener(listener.Get());
    // Back to the test's own reference: removing the listener once is enough, though it was added
    // twice.
    EXPECT_EQ(listener->GetRefCount(), 1);
}

// One list for the five listener types below, so that the order between different systems can be
// compared.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_heard;
    return s_heard;
}
struct ActionsHeard : Aerie::IActionListener
{
    void OnActionsChanged(Aerie::ActionSystem*) override { Heard().emplace_back("actions"); }
};
struct CatalogueHeard : Aerie::ICatalogueListener
{
    void OnCatalogueChanged(Aerie::CatalogueSystem*) override { Heard().emplace_back("catalogue"); }
};
struct AchievementsHeard : Aerie::IAchievementListener
{
    void OnAchievementsChanged(Aerie::AchievementSystem*) override { Heard().emplace_back("achievements"); }
};
struct CurrenciesHeard : Aerie::IBankListener
{
    void OnCurrenciesChanged(Aerie::CurrencySystem*) override { Heard().emplace_back("currencies"); }
};
struct SettingsHeard : Aerie::ISettingsListener
{
    void OnSettingsChanged(Aerie::SettingsSystem*) override { Heard().emplace_back("settings"); }
};

TEST_F(StaticDataTest, TheClientsOwnSystemsReceiveTheSetInTheFixedOrder)
{
    InstallOffline(Pack(Sources("full"), true));
    m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
    Heard().clear();
    // The StrongPtr is a temporary and ends with the statement; from then on the listener is kept
    // alive by the reference the system took.
    m_client->GetActionSystem()->AddListener(StrongPtr<ActionsHeard>(new ActionsHeard).Get());
    m_client->GetCatalogueSystem()->AddListener(StrongPtr<CatalogueHeard>(new CatalogueHeard).Get());
    m_client->GetAchievementSystem()->AddListener(StrongPtr<AchievementsHeard>(new AchievementsHeard).Get());
    m_client->GetCurrencySystem()->AddListener(StrongPtr<CurrenciesHeard>(new CurrenciesHeard).Get());
    m_client->GetSettingsSystem()->AddListener(StrongPtr<SettingsHeard>(new SettingsHeard).Get());
    m_client->Initialise();
    // Five of the eleven steps have a listener here, and they are heard in the same relative order
    // as in c_fullOrder.
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"actions", "catalogue", "achievements", "currencies", "settings"}));
    // The counts below come from the "full" sources and change when entries are added there.
    EXPECT_EQ(m_client->GetCatalogueSystem()->GetItemCount(), 2u);
    EXPECT_EQ(m_client->GetAchievementSystem()->GetAchievementCount(), 1);
    EXPECT_EQ(m_client->GetCurrencySystem()->GetCurrencyCount(), 1);
    EXPECT_EQ(m_client->GetActionSystem()->GetActionCount(), 1u);
    Aerie::IValue* settings = m_client->GetSettingsSystem()->GetSettings();
    EXPECT_EQ((*settings)["sync"]["ttl"].AsInt(), 1);
    settings->Release();
    // The cloud objects' definitions, each with the initial value of its name.
    for (const char* name : {"save", "strings", "events", "medals", "ach"})
    {
        const Aerie::CloudObjectDefinition* definition = m_client->GetCloudObjectSystem()->GetDefinition(name);
        // ASSERT, because the next line and the look at "save" after the loop go through these
        // pointers.
        ASSERT_NE(definition, nullptr) << name;
        ASSERT_NE(definition->GetInitialValue(), nullptr) << name;
    }
    Aerie::IString* save =
        m_client->GetCloudObjectSystem()->GetDefinition("save")->GetInitialValue()->ToString();
    Aerie::JsonValue expected;
    ASSERT_TRUE(expected.Parse(R"({"gameCount":0,"maxDistRan":0,"medals":0,"rounds":[]})"));
    Aerie::JsonValue initial;
    ASSERT_TRUE(initial.Parse(save->GetString()));
    save->Release();
    // Compares parsed values rather than texts, so the way the value was written out does not
    // matter.
    EXPECT_TRUE(Aerie::CloudObject::SameValue(initial, expected));
    m_client = nullptr;
}

} // namespace
