/*
 * Drives the package system through a scripted platform and a hand-moved clock, so that network
 * answers, files and waiting times are under the tests' control. A fixture starts the client,
 * applies a configuration with two packages, "levels" and "music", and records each library event
 * as one line of text that tests match by prefix. The cases cover broken state files, retry
 * delays, answers to the update definition, rejected definitions and offline starts. A last test
 * merges real zip files in a temporary folder. Within a test, state files are written before Start
 * and the configuration is applied after it.
 */
#include "online/client/ota/package_system_manager.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/crypto/digest.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/ota/ota_test_files.h"
#include "online/client/ota/package_update.h"
#include "online/client/ota/revision_archive.h"
#include "online/client/scripted_client.h"
#include "online/client/state/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

// Hash of revision 1 of "music", the package that waits for the host.
const std::string c_hash1 = "0123456789abcdef0123456789abcdef01234567";
// Hash of revision 2 of "levels", the required package, whose download starts by itself.
const std::string c_hash2 = "89abcdef0123456789abcdef0123456789abcdef";
// The configuration is built from this text so that the registry accepts its digest; a single
// added byte is enough to be refused.
const std::string c_definition = R"({"add":{"a.txt":"00"}})";

// Shared by the tests and moved forward by some, so expectations are written relative to it and
// not as fixed times.
int64_t g_now = 1700000000;
int64_t Clock(void*)
{
    return g_now;
}

std::string Config()
{
    return Aerie::Testing::TwoPackageConfig(c_definition, c_hash1, c_hash2);
}

class PackageSystemManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetDeviceClock(&Clock, nullptr);
        m_platform = new ScriptedPlatform();
    }
    // The client goes first, so that nothing it does while closing reads the real clock.
    void TearDown() override
    {
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
    }

    void Start()
    {
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        // The handler captures the fixture, so the client must be gone before m_events is;
        // TearDown sees to that.
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            // Members in a fixed order, so that a test can match a prefix.
            std::string text = name;
            for (const char* key : {"package", "from", "to", "revision", "errorcode", "errormsg"})
            {
                if (!meta.HasMember(key))
                    continue;
                // ToString gives JSON text, so strings arrive with their quotes, as in
                // package="levels", while numbers stand bare, as in to=2. The returned string
                // carries a reference for the caller, hence the Release.
                Aerie::IString* value = meta[key].ToString();
                text += std::string(" ") + key + "=" + value->GetString();
                value->Release();
            }
            m_events.push_back(text);
        });
    }

    void Apply()
    {
        Aerie::JsonValue data;
        ASSERT_TRUE(data.Parse(Config().c_str()));
        // The registry belongs to the running client, so Start must come before Apply.
        Registry()->ApplyConfig(data);
    }

    // "OTAState.json" as a client writes it, before the client under test starts.
    void WriteState(const std::string& data)
    {
        // A second client on the same platform and with the same name, "runner", so that it writes
        // to the path the client under test will read. It is gone when this method returns, before
        // Start.
        StrongPtr<Aerie::Client> writer = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        StrongPtr<Aerie::EncryptedJsonFile> file = writer->CreateJsonFile(writer->GetStoragePath("OTAState.json").c_str());
        Aerie::JsonValue value;
        ASSERT_TRUE(value.Parse(data.c_str())) << data;
        file->GetData().Assign(value);
        ASSERT_TRUE(file->Save());
    }

    Aerie::PackageRegistry* Registry() { return m_client->GetPackageSystemManager()->GetPackageRegistry(); }
    Aerie::PackageSystemManager* Manager() { return m_client->GetPackageSystemManager()->GetManager(); }
    StrongPtr<Aerie::PackageRevision> Revision(const char* packageId, uint32_t number)
    {
        // FindPackage and GetRevision both hand over a reference, which Adopt takes without adding
        // another. The package must be in the configuration: a null result is not caught here.
        StrongPtr<Aerie::Package> package = StrongPtr<Aerie::Package>::Adopt(Registry()->FindPackage(packageId));
        return StrongPtr<Aerie::PackageRevision>::Adopt(package->GetRevision(number));
    }
    // The raw RevisionState, or -1 when the revision has none; no enumerator has that value, so a
    // missing state fails each comparison.
    int32_t State(const char* packageId, uint32_t number)
    {
        int32_t state = -1;
        return Manager()->FindRevisionState(Revision(packageId, number).Get(), state) ? state : -1;
    }
    // rfind with position 0 can match only at the start, so this tests a prefix and does not
    // search the whole line.
    bool HasEvent(const std::string& prefix) const
    {
        for (const std::string& event : m_events)
            if (event.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Finds the first request whose URL ends in tail. The length test must come first: for a URL
    // shorter than tail the unsigned subtraction would wrap round.
    Aerie::Testing::ScriptedRequest* RequestFor(const std::string& tail) const
    {
        for (Aerie::Testing::ScriptedRequest* request : m_platform->Requests())
            if (request->GetUrl().size() >= tail.size() &&
                request->GetUrl().compare(request->GetUrl().size() - tail.size(), tail.size(), tail) == 0)
                return request;
        return nullptr;
    }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::vector<std::string> m_events;
};

// Each case writes a damaged "OTAState.json" and then starts a client on it. Nothing may be
// mounted, yet sound hash flags beside the damage must come through.
TEST_F(PackageSystemManagerTest, BrokenStateFilesMountNothingAndKeepWhatIsSound)
{
    struct Case
    {
        const char* m_name;
        std::string m_data;
        bool m_flagsKept; // c_hash1's flags survive into the next save
    };
    // A sound piece that most cases carry along. It belongs to "music", while the damage mostly
    // concerns "levels".
    const std::string flags = R"("revisionStates":{")" + c_hash1 + R"(":{"def":true,"patch":false,"finalZip":false}})";
    const Case cases[] = {
        {"no systemStates", "{" + flags + "}", true},
        {"systemStates not an object", "{" + flags + R"(,"systemStates":[1]})", true},
        {"an unknown package", "{" + flags + R"(,"systemStates":{"mounted":{"ghost":1}},"mountedRevisions":{"ghost":1}})",
         true},
        {"a revision that is not a number", "{" + flags + R"(,"systemStates":{"mounted":{"levels":"1"}}})", true},
        {"a negative revision", "{" + flags + R"(,"systemStates":{"mounted":{"levels":-1}}})", true},
        {"a fractional revision", "{" + flags + R"(,"systemStates":{"mounted":{"levels":1.5}}})", true},
        {"an unknown mounted revision",
         "{" + flags + R"(,"systemStates":{"mounted":{"levels":1}},"mountedRevisions":{"levels":7}})", true},
        {"mountedRevisions not numbers",
         "{" + flags + R"(,"systemStates":{"mounted":{"levels":1}},"mountedRevisions":{"levels":[1]}})", true},
        {"flags of the wrong types", R"({"revisionStates":{")" + c_hash1 + R"(":{"def":"yes","finalZip":1}}})", false},
        {"everything an array", R"({"revisionStates":[],"systemStates":[],"mountedRevisions":[]})", false},
        {"data not an object", "[1,2]", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A fresh platform for each case, so that no file of the previous one is left to be
        // loaded.
        m_platform = new ScriptedPlatform();
        m_events.clear();
        WriteState(c.m_data);
        Start();
        Apply();
        StrongPtr<Aerie::RevisionSet> mounted = StrongPtr<Aerie::RevisionSet>::Adopt(Manager()->GetMountedSet());
        // No set at all and an empty set are equally good here.
        EXPECT_FALSE(mounted && mounted->Count() != 0);
        EXPECT_EQ(Manager()->GetArchiveList()->GetCount(), 0u);
        EXPECT_FALSE(Manager()->FileExists("a.txt"));
        // Saving writes out what the manager holds in memory, so the check below sees what it took
        // over from the file and not the bytes the test put there.
        Manager()->SaveState();
        Aerie::IValue& saved = Manager()->GetStateFile()->GetDataObject()["revisionStates"];
        // HasMember is asked first, so that an absent hash counts as flags not kept. A "def" of
        // the wrong type, such as "yes", must not read as true.
        EXPECT_EQ(saved.HasMember(c_hash1.c_str()) && saved[c_hash1.c_str()]["def"].AsBool(false), c.m_flagsKept);
        // Released before the next round replaces the platform this client runs on.
        m_client = nullptr;
    }
}

// The wait grows with the square of the failure count: 10 * 1, 10 * 4, 10 * 9. An ERROR never
// reads back as such; it becomes TIMED_OUT with a retry time.
TEST_F(PackageSystemManagerTest, FailuresWaitLongerEachTimeAndThenMayDownloadAgain)
{
    Start();
    Apply();
    StrongPtr<Aerie::PackageRevision> revision = Revision("music", 1);
    EXPECT_EQ(Manager()->GetRevisionState(revision.Get()), 0);
    const uint32_t delays[] = {10, 40, 90};
    for (uint32_t delay : delays)
    {
        // The clock stands still between failures, so each retry time is measured from the same
        // moment and replaces the one before.
        Manager()->SetRevisionState(revision.Get(), Aerie::REVISIONSTATE_ERROR);
        EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_TIMED_OUT);
        EXPECT_EQ(Manager()->GetRevisionState(revision.Get()), 1);
        EXPECT_EQ(Manager()->GetRetryTime(revision.Get()), static_cast<uint32_t>(g_now) + delay);
    }
    // Exactly at the retry time the revision still waits; it is released one second later. Moving
    // by 91 at once would not show on which side the limit lies.
    g_now += 90;
    Manager()->Update();
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_TIMED_OUT);
    g_now += 1;
    Manager()->Update();
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_READY_TO_DOWNLOAD);
    EXPECT_EQ(Manager()->GetRetryTime(revision.Get()), 0u);
}

// Plays four answers to the first request of a required package: three that end in a failure with
// its event, and one that arrives after a cancel and must leave the state CANCELLED.
TEST_F(PackageSystemManagerTest, TheUpdateDefinitionsAnswerDecidesTheRevision)
{
    struct Case
    {
        const char* m_name;
        int32_t m_code;
        std::string m_body;
        bool m_cancel;
        int32_t m_state;
        const char* m_event; // "" for none
    };
    // The events say from=0 because no earlier revision is mounted. The expected texts are
    // prefixes and may stop in the middle of a message.
    const Case cases[] = {
        {"a file that climbs out", 200, R"({"source":[{"file":"../x","size":3}]})", false, Aerie::REVISIONSTATE_TIMED_OUT,
         "aerie.ota.error package=\"levels\" from=0 to=2 errorcode=2009 errormsg=\"update definition names a file outside"},
        {"no source", 200, R"({"remove":[]})", false, Aerie::REVISIONSTATE_TIMED_OUT,
         "aerie.ota.revision_download.fail"},
        {"not found", 404, "", false, Aerie::REVISIONSTATE_TIMED_OUT,
         "aerie.ota.error package=\"levels\" from=0 to=2 errorcode=2008 errormsg=\"request to download update "
         "definition failed - response code=404\""},
        {"cancelled on the way", 200, R"({"source":[{"file":"levels.zip","size":3}]})", true,
         Aerie::REVISIONSTATE_DOWNLOAD_CANCELLED, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_platform = new ScriptedPlatform();
        m_events.clear();
        Start();
        Apply();
        // This first frame sends the request; its answer is given below and handled in the second
        // frame.
        m_client->Update();
        // The required package starts at once; the optional one waits for the host.
        ASSERT_EQ(State("levels", 2), Aerie::REVISIONSTATE_DOWNLOADING_UDEF);
        EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_READY_TO_DOWNLOAD);
        EXPECT_TRUE(HasEvent("aerie.ota.revision_download.start package=\"levels\" from=0 to=2"));
        Aerie::Testing::ScriptedRequest* request = RequestFor("/ota/levels/udef/" + c_hash2 + ".json");
        ASSERT_NE(request, nullptr);
        if (c.m_cancel)
        {
            // Cancelled between request and answer: no RevisionDownload exists yet, so the job can
            // only note the cancel and act on it when the answer comes.
            StrongPtr<Aerie::Package> levels = StrongPtr<Aerie::Package>::Adopt(Registry()->FindPackage("levels"));
            Manager()->CancelDownload(levels.Get());
        }
        request->Answer(c.m_code, c.m_body);
        // Counted after the answer and before the frame that handles it, so a request caused by a
        // bad definition would show.
        const size_t before = m_platform->Requests().size();
        m_client->Update();
        EXPECT_EQ(State("levels", 2), c.m_state);
        if (c.m_event[0] != '\0')
        {
            EXPECT_TRUE(HasEvent(c.m_event)) << ::testing::PrintToString(m_events);
        }
        // Nothing more was fetched and nothing written outside the package's files.
        EXPECT_EQ(m_platform->Requests().size(), before);
        // A definition naming "../x" must leave no such path on the platform, not even as an empty
        // file.
        for (const auto& [path, bytes] : m_platform->Files())
            EXPECT_EQ(path.find(".."), std::string::npos) << path;
        m_client = nullptr;
    }
}

// Calls LoadDefinition directly on a job built by hand, so no network is involved: the file is
// placed on the platform, changed by one space, or missing.
TEST_F(PackageSystemManagerTest, AnUntrustedDefinitionIsDeleted)
{
    Start();
    Apply();
    StrongPtr<Aerie::PackageRevision> revision = Revision("levels", 2);
    StrongPtr<Aerie::Package> levels = StrongPtr<Aerie::Package>::Adopt(Registry()->FindPackage("levels"));
    const std::string path = m_client->GetOtaDefinitionPath("levels", c_hash2.c_str());
    struct Case
    {
        std::string m_bytes;
        int32_t m_code;
        std::string m_message;
    };
    const Case cases[] = {
        {c_definition, 0, ""},
        {c_definition + " ", 2004, "hash '"},
        {"", 2004, "could not open file '"},
    };
    for (const Case& c : cases)
    {
        // An empty m_bytes stands for a missing file, not for one of length 0, so the expected
        // message is about opening.
        if (c.m_bytes.empty())
            m_platform->Files().erase(path);
        else
            m_platform->Files()[path] = c.m_bytes;
        StrongPtr<Aerie::PackageUpdate> job(
            new Aerie::PackageUpdate(m_client.Get(), Registry(), Manager(), levels.Get(), nullptr, revision.Get()));
        StrongPtr<Aerie::Error> error = StrongPtr<Aerie::Error>::Adopt(job->LoadDefinition());
        EXPECT_EQ(error ? error->GetCode() : 0, c.m_code);
        // Only the beginning is compared, because a digest or a path follows it.
        EXPECT_EQ(error ? std::string(error->GetMessage()).substr(0, c.m_message.size()) : "", c.m_message);
        if (c.m_code == 0)
        {
            ASSERT_EQ(job->GetAddedAssetCount(), 1u);
            EXPECT_STREQ(job->GetAddedAsset(0), "a.txt");
            EXPECT_EQ(job->GetAddedAsset(1), nullptr);
            // The revision is shared by all three jobs, and LoadDefinition clears its list before
            // filling it.
            EXPECT_EQ(revision->AssetHashes().size(), 1u);
        }
        else
        {
            EXPECT_EQ(m_platform->Files().count(path), 0u);
        }
    }
}

// Runs a RevisionDownload without a job and alternates offline and online starts. Only online
// starts count as attempts, and the count sets how long the next offline start must wait.
TEST_F(PackageSystemManagerTest, OfflineStartsWaitLongerUntilTheThirdCountedAttempt)
{
    Start();
    Apply();
    StrongPtr<Aerie::PackageRevision> revision = Revision("music", 1);
    // With the definition already here and nothing to fetch, an online start succeeds at once.
    Manager()->Flags(c_hash1.c_str()).m_def = true;
    StrongPtr<Aerie::RevisionDownload> download(
        new Aerie::RevisionDownload(m_client.Get(), Registry(), Manager(), "music", nullptr, revision.Get()));
    int32_t code = -1;
    auto run = [&](bool online) {
        m_platform->SetConnectivity(online ? 1 : 0);
        // Put back before each start, because failures move the state and FetchDefinition accepts
        // only READY_TO_DOWNLOAD.
        Manager()->SetRevisionState(revision.Get(), Aerie::REVISIONSTATE_READY_TO_DOWNLOAD);
        Manager()->Flags(c_hash1.c_str()).m_def = true;
        code = -1;
        // With the definition flagged as present and no sources, Start calls back before it
        // returns, so code can be read straight after run.
        download->Start({}, [&](Aerie::Error* error, const Aerie::DownloadStatistics&) {
            code = error != nullptr ? error->GetCode() : 0;
        });
    };
    // 60 plus 20 times the square of the attempts so far: 0 gives 60, 1 gives 80, 2 gives 140.
    const uint32_t waits[] = {60, 80, 140};
    for (uint32_t wait : waits)
    {
        run(false);
        EXPECT_EQ(code, 2);
        EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_TIMED_OUT);
        EXPECT_EQ(download->GetRetryAfter(), static_cast<uint32_t>(g_now) + wait);
        // Being online does not shorten the wait: the start is refused with 2010 and not counted
        // as an attempt.
        run(true);
        EXPECT_EQ(code, 2010);
        // The clock now equals the retry time, and Start refuses only earlier times, so this one
        // goes through.
        g_now += wait;
        run(true);
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(download->GetAttempts(), 3u);
    // After three counted attempts being offline is a final failure, 2008, and no longer the
    // waiting code 2.
    run(false);
    EXPECT_EQ(code, 2008);
}

// Maps entry names to their stats, and is empty when the archive cannot be opened. The key is a
// copy; the name pointer inside a stat belongs to the archive and must not be read after
// zip_discard.
std::map<std::string, zip_stat_t> Entries(const fs::path& path)
{
    std::map<std::string, zip_stat_t> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
    {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        entries[stat.name] = stat;
    }
    zip_discard(archive);
    return entries;
}

// Merges a base archive and a patch into a new target, with one entry removed, one changed, one
// added and one the same in both.
TEST(MergeZipArchivesTest, PatchesReplaceChangedEntriesAndLeaveTheRest)
{
    char pattern[] = "/tmp/merge-zip-XXXXXX";
    // mkdtemp writes the chosen name into its argument, which is why pattern is an array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    // A long run of one letter deflates to far less than 4000 bytes, so a deflated and a stored
    // copy differ clearly in comp_size.
    const std::string same(4000, 's');
    ASSERT_TRUE(Aerie::Testing::WriteZip(folder / "base.zip", {{"same.txt", same}, {"changed.txt", "old"}, {"Gone.txt", "bye"}}, ZIP_CM_DEFLATE));
    // The patch stores its copy of the unchanged entry differently: a rewrite would show.
    ASSERT_TRUE(Aerie::Testing::WriteZip(folder / "patch.zip", {{"same.txt", same}, {"changed.txt", "new bytes"}, {"added.txt", "hi"}}, ZIP_CM_STORE));
    StrongPtr<Aerie::Error> error = StrongPtr<Aerie::Error>::Adopt(Aerie::MergeZipArchives(
        {(folder / "base.zip").string(), (folder / "patch.zip").string()}, (folder / "target.zip").string(),
        {"gone.TXT"}));
    ASSERT_FALSE(error) << error->GetMessage();
    const auto base = Entries(folder / "base.zip");
    const auto merged = Entries(folder / "target.zip");
    // Three entries remain: same.txt, changed.txt and added.txt. Gone.txt is left out although the
    // removal list spells it "gone.TXT".
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged.count("Gone.txt"), 0u);
    // Still deflated, as in the base: the patch's stored copy has equal size and CRC and was
    // therefore skipped.
    EXPECT_EQ(merged.at("same.txt").comp_method, base.at("same.txt").comp_method);
    EXPECT_EQ(merged.at("same.txt").comp_size, base.at("same.txt").comp_size);
    // "new bytes" has 9 characters, so the patch's version won over the 3 bytes of "old".
    EXPECT_EQ(merged.at("changed.txt").size, 9u);
    EXPECT_EQ(merged.at("added.txt").size, 2u);

    error = StrongPtr<Aerie::Error>::Adopt(Aerie::MergeZipArchives(
        {(folder / "missing.zip").string()}, (folder / "other.zip").string(), {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetCode(), 2101);
    // A merge that fails must not leave a target, since the patcher takes a target that opens for
    // a finished merge.
    EXPECT_FALSE(fs::exists(folder / "other.zip"));
    fs::remove_all(folder);
}

} // namespace
