// Over-the-air packages end to end over the Linux platform: a loopback content server holds two
// packages in the OTA layout (update definitions, revision definitions, archives and a patch), the
// client fetches, checks, patches and mounts them, and "OTAState.json" lets a restart mount again
// without a request. The clock is the test's, stepped a second per frame. Last, the packages come in
// the signed static data of the loopback service, and their events reach it with a synchronisation.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/crypto/digest.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/ota/ota_test_files.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/package_system_manager.h"
#include "online/client/ota/package_update.h"
#include "online/client/platform/platform.h"
#include "online/client/static_data.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"
#include "tests/peers/http_peer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Files = std::vector<std::pair<std::string, std::string>>;

// Nothing sets this back between tests, so it only grows, and expectations must be relative to its
// present value. RunUntil steps it, as do the loops that call Update themselves.
int64_t g_now = 1700000000;
// Reads g_now afresh on each call, so a step shows at once. The context pointer is unused, and
// SetUp passes null for it.
int64_t Clock(void*)
{
    return g_now;
}

using Aerie::Testing::AssetHash;
using Aerie::Testing::Base64;
using Aerie::Testing::Hex;
using Aerie::Testing::Sha1Of;

// Builds the archive on disk, reads it back as bytes and deletes it, so the caller's folder ends
// as it began. Calls share the one file name and must not overlap on the same folder. If the file
// can't be opened, the result is an empty string.
std::string ZipBytes(const fs::path& folder, const Files& files)
{
    const fs::path path = folder / "build.zip";
    // Stored, so that a large entry makes a large archive.
    EXPECT_TRUE(Aerie::Testing::WriteZip(path, files, ZIP_CM_STORE));
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[65536];
        size_t read = 0;
        // A short read is normal for the last block: 150000 bytes come as 65536, 65536 and 18928,
        // and the next read of 0 ends the loop.
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, read);
        std::fclose(file);
    }
    // The failure test lists the fixture's folder and expects only "storage" in it, so a leftover
    // archive would fail it.
    fs::remove(path);
    return bytes;
}

// Writes the text by hand, for example {"add":{"levels/a.txt":"<hash>"}}, and {"add":{}} for no
// files. Paths are not escaped, so they must hold no quote or backslash. The order of the files
// shapes the text and therefore the revision's hash.
std::string Definition(const Files& files)
{
    std::string text = R"({"add":{)";
    for (size_t i = 0; i < files.size(); ++i)
        text += (i != 0 ? "," : "") + ("\"" + files[i].first + "\":\"" + AssetHash(files[i].first, files[i].second) + "\"");
    return text + "}}";
}

// Bytes that depend only on size and seed, so a test can rebuild the expected content. Each byte
// is the low eight bits after the shift: with seed 7, byte 0 is 7 >> 13 = 0, and byte 1 is
// 2654435768 >> 13 = 324027, which keeps 187.
std::string Pseudo(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

// One revision as the content server holds it.
struct Revision
{
    Files m_files;
    // Served byte for byte, because m_hash is taken over exactly this text; even a changed space
    // would no longer match.
    std::string m_definition;
    std::string m_hash; // the definition's SHA-1, as hex
};

// Keeps files, definition and hash in step. Changing m_files afterwards leaves the other two
// describing the old content, so make a new revision instead.
Revision MakeRevision(const Files& files)
{
    Revision revision;
    revision.m_files = files;
    revision.m_definition = Definition(files);
    const std::string digest = Sha1Of(revision.m_definition);
    revision.m_hash = Hex(digest);
    return revision;
}

// Stands in for the host: it answers whether a package may mount and adds up what it is told. The
// counters never go down, so a wait on m_available shows that a notice has come at some time, not
// that one is pending.
class Listener : public Aerie::IPackageSystemListener
{
public:
    void PackagesAvailableToMount(Aerie::PackageSystemManager*) override { ++m_available; }
    bool ShouldMountPackage(Aerie::PackageSystemManager*, Aerie::Package*) override { return m_accept; }
    void PackagesMounted(Aerie::PackageSystemManager*, Aerie::IPackageUpdate**, uint32_t count) override
    {
        m_mounted += static_cast<int>(count);
    }
    void PackageUnmounted(Aerie::PackageSystemManager*, Aerie::IPackageUpdate*) override {}

    // Starts as false, which holds back the optional music; the first test shows the required
    // levels mounting regardless. StartClient makes a new listener, so a restart puts this back to
    // false.
    bool m_accept = false;
    int m_available = 0;
    int m_mounted = 0;
};

class OtaWireTest : public ::testing::Test
{
protected:
    // Prepares everything the server can answer before a client exists. A test that needs other
    // content replaces it before it calls StartClient.
    void SetUp() override
    {
        Aerie::SetDeviceClock(&Clock, nullptr);
        // A writable array, because mkdtemp replaces the X's in place with the name it has chosen.
        char pattern[] = "/tmp/online-ota-wire-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        fs::create_directories(m_folder / "storage");
        // Between revisions 1 and 2 there is one file of each kind: a.txt stays, b.txt changes,
        // gone.txt goes and c.txt is new.
        m_levels1 = MakeRevision({{"levels/a.txt", "alpha"}, {"levels/b.txt", "bravo"}, {"levels/gone.txt", "old"}});
        m_levels2 = MakeRevision({{"levels/a.txt", "alpha"}, {"levels/b.txt", "bravo, changed"}, {"levels/c.txt", "charlie"}});
        m_music1 = MakeRevision({{"music/theme.ogg", Pseudo(3000, 7)}});
        m_peer.SetHandler([this](Peers::HttpPeer::Exchange& exchange) { return Intercept(exchange); });
        Serve("levels", m_levels1, ZipBytes(m_folder, m_levels1.m_files), "levels_1.zip");
        Serve("music", m_music1, ZipBytes(m_folder, m_music1.m_files), "music_1.zip");
        // Revision 2 of the levels: the full archive, and a patch from 1 that drops one file.
        Serve("levels", m_levels2, ZipBytes(m_folder, m_levels2.m_files), "levels_2.zip");
        // Holds the same files as the full archive of revision 2, so mounted content can't tell
        // which of the two was used; the first test looks at the requested paths for that.
        const std::string patch = ZipBytes(m_folder, {{"levels/a.txt", "alpha"}, {"levels/b.txt", "bravo, changed"},
                                                      {"levels/c.txt", "charlie"}});
        m_peer.SetFile("/ota/levels/levels_1_2.zip", patch, "application/zip");
        // An update from one revision to another is named by both hashes, old then new, where a
        // full one carries a single hash. The removed path is written in another case than in the
        // archive, and the first test expects levels/gone.txt to be absent after the update.
        m_peer.SetFile("/ota/levels/udef/" + m_levels1.m_hash + "-" + m_levels2.m_hash + ".json",
                       R"({"source":[{"file":"levels_1_2.zip","size":)" + std::to_string(patch.size()) +
                           R"(}],"remove":["LEVELS/gone.txt"]})");
    }

    void TearDown() override
    {
        // The client was created with the platform's raw pointer, so it goes first. The folder is
        // deleted only once both are released, and the clock is taken away last.
        m_client = nullptr;
        m_platform = nullptr;
        fs::remove_all(m_folder);
        Aerie::SetDeviceClock(nullptr, nullptr);
    }

    // Puts up the three answers a revision needs: definition, archive and update definition. The
    // archive is passed apart from the revision, so a test can serve one that disagrees with its
    // definition, while the stated size still follows the bytes really served. A second call with
    // the same names takes the place of the first.
    void Serve(const std::string& package, const Revision& revision, const std::string& archive, const std::string& name)
    {
        m_peer.SetFile("/ota/" + package + "/def/" + revision.m_hash + ".json", revision.m_definition);
        m_peer.SetFile("/ota/" + package + "/" + name, archive, "application/zip");
        m_peer.SetFile("/ota/" + package + "/udef/" + revision.m_hash + ".json",
                       R"({"source":[{"file":")" + name + R"(","size":)" + std::to_string(archive.size()) + "}]}");
    }

    // A test's own answers before the files'.
    bool Intercept(Peers::HttpPeer::Exchange& exchange)
    {
        // Copied under the lock but called outside it. A handler may block, as the resume test's
        // does in WaitForClose, and holding the mutex meanwhile would stop other exchanges and any
        // test that wants to change m_intercept.
        std::function<bool(Peers::HttpPeer::Exchange&)> handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            handler = m_intercept;
        }
        // False, also when no handler is set, leaves the answer to the files set with SetFile.
        return handler && handler(exchange);
    }

    // The trusted hashes affect only "hashblob"; the items name every revision regardless, so a
    // test can offer a revision that is listed but not trusted.
    std::string Config(uint32_t levelsRevision, const std::vector<std::string>& trusted) const
    {
        std::string blob;
        // Turns hex pairs into raw bytes, end to end with no separator: "0aff" gives the bytes 10
        // and 255. A SHA-1 of 40 digits adds 20 bytes, so three trusted revisions make a blob of
        // 60 before Base64.
        for (const std::string& hex : trusted)
            for (size_t i = 0; i < hex.size(); i += 2)
                blob += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return R"({"config":{"uri":")" + m_peer.Url("/ota/") + R"("},"hashblob":")" + Base64(blob) +
               R"(","items":{"levels":{"referenceId":"lv","otaPackageName":"Levels","otaPackageType":"required",
               "currentRevision":)" + std::to_string(levelsRevision) + R"(,"allRevisions":[{"revisionNumber":1,"hash":")" +
               m_levels1.m_hash + R"("},{"revisionNumber":2,"hash":")" + m_levels2.m_hash + R"("}]},
               "music":{"referenceId":"mu","otaPackageName":"Music","otaPackageType":"optional",
               "currentRevision":1,"allRevisions":[{"revisionNumber":1,"hash":")" + m_music1.m_hash + R"("}]}}})";
    }

    // Reads the members when called, so a test that replaces m_levels1 gets the new hash without
    // further change.
    std::vector<std::string> AllTrusted() const { return {m_levels1.m_hash, m_levels2.m_hash, m_music1.m_hash}; }

    // Also serves as the restart: the storage root stays the same, so a second call finds what the
    // earlier client saved. Release the old client first. m_events is not cleared here; a test
    // that counts events of the new run must do that itself.
    void StartClient(uint32_t levelsRevision, const std::vector<std::string>& trusted)
    {
        Plinth::Aerie_Platform::Options options;
        options.m_storageRoot = (m_folder / "storage").string();
        options.m_deviceId = "ota-wire";
        // Real seconds would be spent on a request that hangs, so the limit is kept well below
        // RunUntil's minute.
        options.m_requestTimeoutSeconds = 2;
        m_platform = new Plinth::Aerie_Platform(options);
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        // Each event is copied into a value of its own, since tests read it long after the
        // callback has returned.
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            Aerie::JsonValue copy;
            copy.Assign(meta);
            m_events.emplace_back(name, std::move(copy));
        });
        // The listener and the event handler are in place before Apply, because the configuration
        // alone can start downloads and mount saved revisions.
        m_listener = new Listener();
        Manager()->AddListener(m_listener.Get());
        Apply(levelsRevision, trusted);
    }

    // On a running client this plays the part of new configuration arriving, which is how the
    // first test moves the levels from revision 1 to 2 without a restart.
    void Apply(uint32_t levelsRevision, const std::vector<std::string>& trusted)
    {
        Aerie::JsonValue config;
        ASSERT_TRUE(config.Parse(Config(levelsRevision, trusted).c_str()));
        Registry()->ApplyConfig(config);
    }

    Aerie::PackageRegistry* Registry() { return m_client->GetPackageSystemManager()->GetPackageRegistry(); }
    Aerie::PackageSystemManager* Manager() { return m_client->GetPackageSystemManager()->GetManager(); }
    StrongPtr<Aerie::Package> Package(const char* id)
    {
        return StrongPtr<Aerie::Package>::Adopt(Registry()->FindPackage(id));
    }
    // The package must already be known, since the result of Package is used without a check;
    // StartClient's Apply sees to that.
    StrongPtr<Aerie::PackageRevision> RevisionOf(const char* id, uint32_t number)
    {
        return StrongPtr<Aerie::PackageRevision>::Adopt(Package(id)->GetRevision(number));
    }
    // Gives -1 when the manager has no state for the revision, so a poll on a wanted state simply
    // goes on.
    int32_t State(const char* id, uint32_t number)
    {
        int32_t state = -1;
        return Manager()->FindRevisionState(RevisionOf(id, number).Get(), state) ? state : -1;
    }

    // Frames until the condition holds (or a minute of wall time has passed).
    bool RunUntil(const std::function<bool()>& condition)
    {
        // Measured on the steady clock and not on g_now, which this loop itself advances by a
        // second per frame and which would pass sixty within sixty frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The condition is tested before each frame, so one that already holds costs none. The
            // clock steps after Update: when the loop ends, g_now is one second past the time the
            // last frame saw.
            m_client->Update();
            // Gives the peer's threads real time to answer. With about 2 ms to a simulated second,
            // a ten-second retry wait passes in some 20 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++g_now;
        }
        return true;
    }

    // Returns the first event of that name, or null. The pointer leads into m_events, so use it
    // before another frame runs or the list is cleared: an added event can move the elements.
    const Aerie::JsonValue* FindEvent(const std::string& name) const
    {
        for (const auto& [eventName, meta] : m_events)
            if (eventName == name)
                return &meta;
        return nullptr;
    }
    int CountEvents(const std::string& name) const
    {
        int count = 0;
        for (const auto& event : m_events)
            count += event.first == name ? 1 : 0;
        return count;
    }

    // Reads through the manager, so it checks what is mounted and not what lies on disk. A file
    // that won't open ends this helper early, and the files after it are then not looked at.
    void ExpectFiles(const Files& files)
    {
        for (const auto& [path, bytes] : files)
        {
            SCOPED_TRACE(path);
            EXPECT_TRUE(Manager()->FileExists(path.c_str()));
            EXPECT_EQ(Manager()->FileSize(path.c_str()), bytes.size());
            StrongPtr<Aerie::IPlatformFile> file =
                StrongPtr<Aerie::IPlatformFile>::Adopt(Manager()->OpenFile(path.c_str(), Aerie::FILEMODE_READ));
            ASSERT_TRUE(file);
            std::string read(file->Length(), '\0');
            EXPECT_EQ(file->Read(file->Length(), read.data(), file->Length()), bytes.size());
            // Compared as a bool, so that a mismatch in a file such as the 1200000-byte one
            // doesn't print both contents.
            EXPECT_TRUE(read == bytes);
        }
    }

    fs::path StorageFile(const std::string& name) const { return m_folder / "storage" / "save" / name; }
    fs::path OtaFile(const std::string& name) const { return StorageFile("Game/runner/OTA/" + name); }

    fs::path m_folder;
    // Before the peer, so that the peer's threads have ended when these go.
    std::mutex m_mutex;
    std::function<bool(Peers::HttpPeer::Exchange&)> m_intercept;
    Peers::HttpPeer m_peer;
    Revision m_levels1;
    Revision m_levels2;
    Revision m_music1;
    StrongPtr<Plinth::Aerie_Platform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Listener> m_listener;
    // In order of arrival, repeats included. The client's handler appends here, which is why
    // TearDown releases the client before the members are destroyed.
    std::vector<std::pair<std::string, Aerie::JsonValue>> m_events;
};

// One long run, in which each part needs the state left by the one before: download and mount,
// restart from the saved state, unmount and remount, then the update to revision 2.
TEST_F(OtaWireTest, RevisionsDownloadMountPatchAndMountAgainAfterARestart)
{
    StartClient(1, AllTrusted());
    // The required package comes by itself; the optional one when the host asks for it.
    ASSERT_TRUE(RunUntil([&] { return State("levels", 1) == Aerie::REVISIONSTATE_READY_TO_MOUNT; }));
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_READY_TO_DOWNLOAD);
    ASSERT_TRUE(Manager()->DownloadLatestRevision(Package("music").Get()));
    ASSERT_TRUE(RunUntil([&] { return State("music", 1) == Aerie::REVISIONSTATE_READY_TO_MOUNT; }));
    // Ready revisions and the notice to the listener are waited for separately, as the notice need
    // not come in the same frame.
    ASSERT_TRUE(RunUntil([&] { return m_listener->m_available > 0; }));

    // No listener wants the music yet: only the levels go up.
    ASSERT_TRUE(Manager()->MountPackages());
    EXPECT_EQ(State("levels", 1), Aerie::REVISIONSTATE_MOUNTED);
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_READY_TO_MOUNT);
    EXPECT_FALSE(Manager()->FileExists("music/theme.ogg"));
    m_listener->m_accept = true;
    ASSERT_TRUE(Manager()->MountPackages());
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_MOUNTED);
    // One from each call: the levels in the first, the music in the second.
    EXPECT_EQ(m_listener->m_mounted, 2);
    ExpectFiles(m_levels1.m_files);
    ExpectFiles(m_music1.m_files);

    // The levels began by themselves before the music was asked for, so the first start event is
    // theirs.
    const Aerie::JsonValue* start = FindEvent("aerie.ota.revision_download.start");
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(const_cast<Aerie::JsonValue*>(start)->GetMember("package")->AsString(""), "levels");
    EXPECT_EQ(CountEvents("aerie.ota.revision_download.success"), 2);
    const Aerie::JsonValue* downloaded = FindEvent("aerie.ota.revision_downloaded");
    ASSERT_NE(downloaded, nullptr);
    for (const char* key : {"package", "from", "to", "3g", "wifi", "start", "end", "dlTime"})
        EXPECT_TRUE(downloaded->HasMember(key)) << key;
    EXPECT_GT(const_cast<Aerie::JsonValue*>(downloaded)->GetMember("start")->AsUInt(), 0u);
    EXPECT_EQ(CountEvents("aerie.ota.mounted"), 2);
    EXPECT_EQ(FindEvent("aerie.ota.error"), nullptr);

    // A restart mounts from the state file, quietly and without a request.
    m_client = nullptr;
    // Cleared after the client has gone, so that the counts below belong to the restarted one
    // alone.
    m_events.clear();
    const size_t requests = m_peer.Seen().size();
    StartClient(1, AllTrusted());
    // Checked before any frame has run: applying the configuration is enough to mount again. The
    // music is up too, although the new listener's m_accept is false, so a saved mount does not
    // wait for its consent.
    EXPECT_EQ(State("levels", 1), Aerie::REVISIONSTATE_MOUNTED);
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_MOUNTED);
    // There is no condition to wait for, so a fixed fifty frames, fifty seconds of the test's
    // clock, give the client the chance to send a request or raise an event that it shouldn't.
    for (int frame = 0; frame < 50; ++frame)
    {
        m_client->Update();
        ++g_now;
    }
    ExpectFiles(m_levels1.m_files);
    ExpectFiles(m_music1.m_files);
    EXPECT_EQ(m_peer.Seen().size(), requests);
    EXPECT_EQ(CountEvents("aerie.ota.mounted"), 0);

    // Only an optional package goes down by the user's hand, and comes up again.
    EXPECT_FALSE(Manager()->Unmount(Package("levels").Get()));
    ASSERT_TRUE(Manager()->Unmount(Package("music").Get()));
    // Unmounting keeps the download, so the mount below needs no wait for the network.
    EXPECT_EQ(State("music", 1), Aerie::REVISIONSTATE_READY_TO_MOUNT);
    EXPECT_FALSE(Manager()->FileExists("music/theme.ogg"));
    EXPECT_TRUE(Manager()->FileExists("levels/a.txt"));
    EXPECT_EQ(CountEvents("aerie.ota.unmounted"), 1);
    // The restart brought a new listener, which refuses optional packages until told otherwise.
    m_listener->m_accept = true;
    ASSERT_TRUE(Manager()->MountPackages());
    ExpectFiles(m_music1.m_files);

    // Revision 2 arrives as a patch over revision 1.
    Apply(2, AllTrusted());
    ASSERT_TRUE(RunUntil([&] { return State("levels", 2) == Aerie::REVISIONSTATE_READY_TO_MOUNT; }));
    // Both the patch and the full archive are on the server, and either would give the right
    // files; only the requested path proves that the patch was taken.
    bool patched = false;
    for (const Peers::HttpSeenRequest& seen : m_peer.Seen())
        patched = patched || seen.m_path == "/ota/levels/levels_1_2.zip";
    EXPECT_TRUE(patched);
    // Asks for the mountable set itself, because m_available only adds up and may already be above
    // zero from the music's remount.
    ASSERT_TRUE(RunUntil([&] {
        StrongPtr<Aerie::RevisionSet> mountable = StrongPtr<Aerie::RevisionSet>::Adopt(Manager()->GetMountableSet());
        return static_cast<bool>(mountable);
    }));
    ASSERT_TRUE(Manager()->MountPackages());
    EXPECT_EQ(State("levels", 2), Aerie::REVISIONSTATE_MOUNTED);
    ExpectFiles(m_levels2.m_files);
    ExpectFiles(m_music1.m_files);
    EXPECT_FALSE(Manager()->FileExists("levels/gone.txt"));
    // Keeps the last match, where FindEvent would give the first: the patch is the latest download
    // to start.
    const Aerie::JsonValue* patchStart = nullptr;
    for (const auto& [name, meta] : m_events)
        if (name == "aerie.ota.revision_download.start")
            patchStart = &meta;
    ASSERT_NE(patchStart, nullptr);
    EXPECT_EQ(const_cast<Aerie::JsonValue*>(patchStart)->GetMember("from")->AsUInt(), 1u);

    // The state file names what is mounted.
    Aerie::IValue& saved = Manager()->GetStateFile()->GetDataObject();
    // Mounted revisions are filed under the package's id, and revision states under the
    // definition's hash.
    EXPECT_EQ(saved["mountedRevisions"]["levels"].AsUInt(), 2u);
    EXPECT_EQ(saved["mountedRevisions"]["music"].AsUInt(), 1u);
    EXPECT_TRUE(saved["revisionStates"][m_levels2.m_hash.c_str()]["finalZip"].AsBool(false));
}

// Every case starts a new client on empty storage, breaks one step of the download and must end
// the same way: one error with its code, one retry planned, and nothing mounted or kept.
TEST_F(OtaWireTest, FailuresLeaveNothingMountedOrWrittenOutside)
{
    struct Case
    {
        const char* m_name;
        // Empty means that no answer is changed, as in the untrusted case, where the configuration
        // alone causes the failure.
        std::string m_path; // served differently
        // Empty means a 404 in place of a body.
        std::string m_body;
        bool m_trustLevels;
        int32_t m_code; // in "aerie.ota.error"
        // Only the start of the message, so that hashes and other varying parts may follow.
        const char* m_message;
    };
    const Case cases[] = {
        {"an untrusted definition", "", "", false, 2004, "hash '"},
        {"a file that climbs out", "/ota/levels/udef/" + m_levels1.m_hash + ".json",
         R"({"source":[{"file":"../../x","size":3}]})", true, 2009, "update definition names a file outside"},
        {"a scheme", "/ota/levels/udef/" + m_levels1.m_hash + ".json",
         R"({"source":[{"file":"http://elsewhere/x","size":3}]})", true, 2009, "update definition names a file outside"},
        {"a missing update definition", "/ota/levels/udef/" + m_levels1.m_hash + ".json", "", true, 2008,
         "request to download update definition failed - response code=404"},
        {"a missing archive", "/ota/levels/levels_1.zip", "", true, 1102,
         "failed to request headers - response code=404"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_events.clear();
        // Without this the saved state of one case would reach the next, and the retry counter
        // expected to be 1 could start higher.
        fs::remove_all(m_folder / "storage");
        fs::create_directories(m_folder / "storage");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The case is captured by value, because the handler stays in m_intercept after this
            // pass, and after the table itself has gone.
            m_intercept = [c](Peers::HttpPeer::Exchange& exchange) {
                if (c.m_path.empty() || exchange.Path() != c.m_path)
                    return false;
                if (c.m_body.empty())
                    exchange.Reply(404, "", "missing");
                else
                    exchange.Reply(200, "", c.m_body);
                return true;
            };
        }
        // The music stays trusted throughout, so the levels are the only package whose trust
        // varies.
        std::vector<std::string> trusted = {m_music1.m_hash};
        if (c.m_trustLevels)
            trusted.push_back(m_levels1.m_hash);
        StartClient(1, trusted);
        // A failed revision waits in this state for its retry. The check runs before every frame,
        // so the loop stops at the first failure, before a second attempt can raise the counter.
        ASSERT_TRUE(RunUntil([&] { return State("levels", 1) == Aerie::REVISIONSTATE_TIMED_OUT; }));
        const Aerie::JsonValue* error = FindEvent("aerie.ota.error");
        ASSERT_NE(error, nullptr);
        Aerie::JsonValue* meta = const_cast<Aerie::JsonValue*>(error);
        EXPECT_EQ(meta->GetMember("errorcode")->AsInt(), c.m_code);
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(std::string(meta->GetMember("errormsg")->AsString("")).rfind(c.m_message, 0), 0u)
            << meta->GetMember("errormsg")->AsString("");
        EXPECT_NE(FindEvent("aerie.ota.revision_download.fail"), nullptr);
        // One failure, counted once: the first wait is ten seconds from the frame that failed (the
        // clock has stepped once since).
        EXPECT_EQ(Manager()->GetRetryCounter(), 1u);
        // If the failing frame ran at 1700000100, g_now is 1700000101 by now and the retry is due
        // at 1700000110.
        EXPECT_EQ(Manager()->GetRetryTime(RevisionOf("levels", 1).Get()), static_cast<uint32_t>(g_now - 1) + 10);
        EXPECT_FALSE(Manager()->MountPackages());
        EXPECT_FALSE(Manager()->FileExists("levels/a.txt"));
        // Neither the definition nor the revision's archive may remain, not even where the
        // definition itself arrived intact.
        EXPECT_FALSE(fs::exists(OtaFile("levels_def_" + m_levels1.m_hash + ".json")));
        EXPECT_FALSE(fs::exists(OtaFile("levels_rev_" + m_levels1.m_hash)));
        // Only the storage folder was written.
        for (const auto& entry : fs::directory_iterator(m_folder / "storage"))
            EXPECT_EQ(entry.path().filename(), "save");
        for (const auto& entry : fs::directory_iterator(m_folder))
            EXPECT_TRUE(entry.path().filename() == "storage") << entry.path();
        // Released before the next pass deletes the storage folder under it.
        m_client = nullptr;
    }
}

TEST_F(OtaWireTest, ATamperedEntryIsRefusedWhenRead)
{
    // The archive the server holds differs from the one its definition describes.
    Files tampered = m_levels1.m_files;
    // As long as "bravo", and stored without compression, so neither the entry's size nor the
    // archive's gives it away; only the hash in the definition does.
    tampered[1].second = "BRAVO";
    Serve("levels", m_levels1, ZipBytes(m_folder, tampered), "levels_1.zip");
    StartClient(1, AllTrusted());
    // The download and the mount both succeed: entries are checked when they are opened, not
    // before. That is why the file exists below and yet yields no handle.
    ASSERT_TRUE(RunUntil([&] { return State("levels", 1) == Aerie::REVISIONSTATE_READY_TO_MOUNT; }));
    ASSERT_TRUE(RunUntil([&] { return m_listener->m_available > 0; }));
    ASSERT_TRUE(Manager()->MountPackages());
    EXPECT_TRUE(Manager()->FileExists("levels/b.txt"));
    StrongPtr<Aerie::IPlatformFile> file =
        StrongPtr<Aerie::IPlatformFile>::Adopt(Manager()->OpenFile("levels/b.txt", Aerie::FILEMODE_READ));
    EXPECT_FALSE(file);
    const Aerie::JsonValue* error = FindEvent("aerie.file_system.error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(const_cast<Aerie::JsonValue*>(error)->GetMember("errorcode")->AsInt(), 2202);
    // One bad entry does not take the package down; its neighbours still read correctly.
    ExpectFiles({m_levels1.m_files[0], m_levels1.m_files[2]});
}

// Holds back the answer to the second chunk, drops the client meanwhile, and then counts the
// ranges asked for to see what the restarted client fetched again.
TEST_F(OtaWireTest, AnInterruptedArchiveResumesAfterARestart)
{
    // Three chunks; the client goes away while the second is on its way.
    const Revision big = MakeRevision({{"levels/big.bin", Pseudo(1200000, 3)}});
    // Config and AllTrusted read this member, so it must be replaced before StartClient for the
    // client to be offered the big revision.
    m_levels1 = big;
    // Stored, so a little over 1200000 bytes. In chunks of 524288 that gives 0 to 524287, 524288
    // to 1048575, and the rest from 1048576.
    const std::string archive = ZipBytes(m_folder, big.m_files);
    Serve("levels", big, archive, "levels_1.zip");
    // Atomic, since the peer handles exchanges on its own threads while the test reads and writes
    // these from its own.
    std::atomic<bool> holding{true};
    std::atomic<int> held{0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_intercept = [&](Peers::HttpPeer::Exchange& exchange) {
            // Matches only a GET for the second chunk; other methods and ranges go on to the
            // ordinary file answer.
            if (exchange.Path() != "/ota/levels/levels_1.zip" || exchange.Request().m_method != "GET" ||
                exchange.Request().Get("range").rfind("bytes=524288-", 0) != 0 || !holding)
                return false;
            // Counted before the wait, because the test's loop looks for this number to know that
            // the chunk is in flight.
            ++held;
            exchange.WaitForClose();
            return true;
        };
    }
    StartClient(1, AllTrusted());
    ASSERT_TRUE(RunUntil([&] { return held.load() > 0; }));
    m_client = nullptr;
    m_platform = nullptr;
    // Must come before the restart: the new client asks for the same range again and would be held
    // a second time.
    holding = false;
    StartClient(1, AllTrusted());
    ASSERT_TRUE(RunUntil([&] { return State("levels", 1) == Aerie::REVISIONSTATE_READY_TO_MOUNT; }));
    ASSERT_TRUE(RunUntil([&] { return m_listener->m_available > 0; }));
    ASSERT_TRUE(Manager()->MountPackages());
    ExpectFiles(big.m_files);
    // The first chunk came once; only the one in flight at the restart came again.
    std::map<std::string, int> ranges;
    // Four GETs are expected over both runs: the first chunk once, the second twice and the third
    // once. The map's size of 3 shows that no other range was asked for.
    for (const Peers::HttpSeenRequest& seen : m_peer.Seen())
        if (seen.m_path == "/ota/levels/levels_1.zip" && seen.m_method == "GET")
            ++ranges[seen.Get("range")];
    EXPECT_EQ(ranges["bytes=0-524287"], 1);
    EXPECT_EQ(ranges["bytes=524288-1048575"], 2);
    EXPECT_EQ(ranges.size(), 3u);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The handler refers to locals of this test, while the peer lives on in the fixture.
    m_intercept = nullptr;
}

// The packages as the game meets them: named in the static data the loopback service signs (packed
// now that the content server's port is known), downloaded, mounted, and reported in the analytics
// of the next synchronisation.
class OtaStaticDataWire : public wire::ClientOverLinux<>
{
};

TEST_F(OtaStaticDataWire, PackagesOfTheSignedStaticDataMountAndTheirEventsReachTheService)
{
    // A fatal failure inside a helper only leaves that helper; the wrapper makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(StartPeer("online-ota-static", true));
    const fs::path build = m_dir / "zips";
    fs::create_directories(build);
    const Revision levels = MakeRevision({{"levels/a.txt", "alpha"}, {"levels/b.txt", "bravo"}});
    const std::string archive = ZipBytes(build, levels.m_files);
    // A server of its own for the packages, apart from the service's m_peer. It must exist before
    // the static data is written, since its address goes into it.
    Peers::HttpPeer cdn;
    cdn.SetFile("/ota/levels/def/" + levels.m_hash + ".json", levels.m_definition);
    cdn.SetFile("/ota/levels/levels_1.zip", archive, "application/zip");
    cdn.SetFile("/ota/levels/udef/" + levels.m_hash + ".json",
                R"({"source":[{"file":"levels_1.zip","size":)" + std::to_string(archive.size()) + "}]}");
    std::string digest;
    for (size_t i = 0; i < levels.m_hash.size(); i += 2)
        digest += static_cast<char>(std::stoi(levels.m_hash.substr(i, 2), nullptr, 16));

    const fs::path source = m_dir / "static-ota";
    // Works on a copy, so the package list can be replaced without touching the shared sources.
    fs::copy(fs::path(ONLINE_STATIC_SOURCES) / "game", source, fs::copy_options::recursive);
    {
        // The inner scope closes the stream, so the file is complete on disk before AddStaticSet
        // packs the folder.
        std::ofstream out(source / "OtaPackages.json", std::ios::binary);
        out << R"({"data":{"config":{"uri":")" << cdn.Url("/ota/") << R"("},"hashblob":")" << Base64(digest)
            << R"(","items":{"levels":{"referenceId":"lv","otaPackageName":"Levels","otaPackageType":"required",
            "currentRevision":1,"allRevisions":[{"revisionNumber":1,"hash":")"
            << levels.m_hash << R"("}]}}}})";
    }
    OnlineData::PackedSet set;
    // Packed and announced before the client starts, so that the set is there when it signs in.
    ASSERT_TRUE(m_peer->AddStaticSet(source.string(), set)) << m_peer->Error();
    m_peer->AnnounceStaticSet(set);

    StartClient("ota-static-device", "ota-build");
    StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
    // The game's player: library events are queued for the active user's next synchronisation.
    m_client->SetActiveUser(user.Get());
    StrongPtr<Aerie::AuthenticationRequest> guest = m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
    ASSERT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
    Aerie::PackageSystemManager* manager = m_client->GetPackageSystemManager()->GetManager();
    StrongPtr<Aerie::PackageRevision> revision;
    // The package is looked up anew on each poll, as it is unknown until the static data has
    // arrived and been applied; until then the missing result just keeps the wait going.
    ASSERT_TRUE(PumpUntil([&] {
        StrongPtr<Aerie::Package> package =
            StrongPtr<Aerie::Package>::Adopt(m_client->GetPackageSystemManager()->GetPackageRegistry()->FindPackage("levels"));
        if (package)
            revision = StrongPtr<Aerie::PackageRevision>::Adopt(package->GetRevision(1));
        return revision && manager->GetRevisionState(revision.Get()) == 4;
    }));
    ASSERT_TRUE(PumpUntil([&] {
        StrongPtr<Aerie::RevisionSet> mountable = StrongPtr<Aerie::RevisionSet>::Adopt(manager->GetMountableSet());
        return static_cast<bool>(mountable);
    }));
    ASSERT_TRUE(manager->MountPackages());
    StrongPtr<Aerie::IPlatformFile> file =
        StrongPtr<Aerie::IPlatformFile>::Adopt(manager->OpenFile("levels/b.txt", Aerie::FILEMODE_READ));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Length(), 5u);

    const std::string id = user->GetAerieId();
    // Fetches the account on every call, so a poll sees events that have arrived since. The name
    // is sought with its quotes anywhere in the entry, so a longer name that merely contains it
    // doesn't count.
    const auto reported = [&](const std::string& name) {
        const Json::Value analytics = m_peer->Account(id)["analytics"];
        for (const Json::Value& entry : analytics)
            if (entry.toStyledString().find("\"" + name + "\"") != std::string::npos)
                return true;
        return false;
    };
    user->Synchronize(true);
    // Mounting raises the last of the four events, so it is the one to wait for; the earlier ones
    // are then checked without further frames.
    EXPECT_TRUE(PumpUntil([&] { return reported("aerie.ota.mounted"); }));
    for (const char* name : {"aerie.ota.revision_download.start", "aerie.ota.revision_download.success",
                             "aerie.ota.revision_downloaded", "aerie.ota.mounted"})
        EXPECT_TRUE(reported(name)) << name;
    EXPECT_FALSE(reported("aerie.ota.error"));
}

} // namespace
