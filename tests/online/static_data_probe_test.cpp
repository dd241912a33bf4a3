// The probe's static data against the loopback service: an announced set applied from the command
// line, none without the key, and a loop that switches between two announced sets killed at random
// moments, after which a fresh client always starts on one whole verified set.

#include "engine/core/test_child_process.h"
#include "tests/peers/online/online_peer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

// The probe prints these names after the hash on each "applied" line, and the tests compare the
// whole line, so the order and the single spaces count.
const std::string c_allKinds = "Actions ObjectSets Items PaymentProviders ItemGroups Achievements Challenges "
                               "Currencies Leaderboards CloudObjects Settings System OtaPackages";

// A file that cannot be opened gives an empty string and no error, so its absence shows only in
// the check that uses the bytes.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads lines until the deadline or the pipe's end.
void ReadLines(int output, std::string& pending, std::vector<std::string>& lines, int64_t until)
{
    char buffer[4096];
    for (;;)
    {
        const int64_t left = until - MonotonicMicroseconds();
        pollfd ready{output, POLLIN, 0};
        // The time left is rounded up to whole milliseconds: 1500 microseconds wait 2 ms, and 500
        // wait 1 ms instead of not at all. Past the deadline the timeout is 0, which still picks
        // up output already in the pipe.
        if (poll(&ready, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0) <= 0)
            return;
        const ssize_t count = read(output, buffer, sizeof buffer);
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<size_t>(count));
        // One read may hold several lines or end inside one. "ab\ncd" adds "ab" and leaves "cd" in
        // pending, which the caller passes in again so that the next read completes it.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;)
        {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
}

struct ProbeRun
{
    // Stays -1 when the child did not start or was ended by a signal, so it cannot be mistaken for
    // an exit code, which is 0 to 255.
    int m_status = -1;
    std::vector<std::string> m_lines;
};

ProbeRun RunProbe(const std::vector<std::string>& arguments)
{
    // The program's own path goes first, so callers pass only the arguments after it.
    std::vector<std::string> all{ONLINE_PROBE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ProbeRun run;
    int output = -1;
    const pid_t child = StartChild(all, output);
    if (child <= 0)
        return run;
    std::string pending;
    // Reading ends when the child closes its output or after 60 seconds, counted in microseconds.
    // Text after the last newline stays in pending and is not reported as a line.
    ReadLines(output, pending, run.m_lines, MonotonicMicroseconds() + 60000000);
    close(output);
    int status = 0;
    waitpid(child, &status, 0);
    run.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Writes the table as a JSON object for the command line. The text has size 1 only while it is
// just the opening brace, so every entry but the first gets a comma: a to x and b to y give
// {"a":"x","b":"y"}. Names go in unescaped and so must hold no quotes or backslashes.
std::string TableText(const OnlineData::PackedSet& set)
{
    std::string text = "{";
    for (const auto& [member, name] : set.m_hashTable)
        text += (text.size() > 1 ? "," : "") + ("\"" + member + "\":\"" + name + "\"");
    return text + "}";
}

// Keeps everything under one temporary folder: "peer" for the service, "app" for the shipped set
// and "client" for the probe's storage. Storage outlives each probe run within a test, which is
// how one run can find what an earlier one left.
class StaticDataProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/static-data-probe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        options.m_staticSource = (fs::path(ONLINE_STATIC_SOURCES) / "second").string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        m_private = ReadBytes(fs::path(ONLINE_TEST_KEYS) / "private.pem");
        m_public = ReadBytes(fs::path(ONLINE_TEST_KEYS) / "public.pem");
        std::string modulus;
        std::string exponent;
        std::string error;
        ASSERT_TRUE(OnlineData::PublicValues(m_public, modulus, exponent, error)) << error;
        m_key = modulus + ":" + exponent;
        // Packed as version "1", the same value Common() passes by default.
        ASSERT_TRUE(OnlineData::PackSet((fs::path(ONLINE_STATIC_SOURCES) / "full").string(), App().string(), "1",
                                        m_private, OnlineData::DefaultWireKeys(), true, m_offline, error))
            << error;
        // The peer packed this set itself, so only the hash and the table are copied from it;
        // AnnounceArguments() needs nothing more.
        m_second.m_hash = m_peer->StaticDataHash();
        for (const std::string& member : m_peer->StaticDataHashTable().getMemberNames())
            m_second.m_hashTable[member] = m_peer->StaticDataHashTable()[member].asString();
    }
    void TearDown() override
    {
        // The peer's state folder lies inside m_dir, so the peer goes before the folder is
        // deleted. The error code keeps a failed removal from throwing.
        m_peer.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path App() const { return m_dir / "app"; }
    fs::path Storage() const { return m_dir / "client"; }
    std::vector<std::string> Common(const char* version = "1") const
    {
        return {"--storage", Storage().string(), "--offline", App().string(), "--static-data-key", m_key,
                "--static-data-version", version};
    }
    std::vector<std::string> AnnounceArguments(const OnlineData::PackedSet& set) const
    {
        return {"--announce", set.m_hash, m_peer->StaticDataUrl(), TableText(set)};
    }

    fs::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    std::string m_private;
    std::string m_public;
    std::string m_key;
    OnlineData::PackedSet m_offline;
    OnlineData::PackedSet m_second;
};

TEST_F(StaticDataProbe, TheProbeAppliesTheAnnouncedSetAndNothingWithoutTheKey)
{
    std::vector<std::string> arguments = Common();
    for (const std::string& word : AnnounceArguments(m_second))
        arguments.push_back(word);
    // The command word comes after all the options, here and in the other runs.
    arguments.emplace_back("static-data");
    const ProbeRun run = RunProbe(arguments);
    EXPECT_EQ(run.m_status, 0);
    // The shipped set is applied first, then the announced one, and the last line names the set in
    // force at the end.
    ASSERT_EQ(run.m_lines.size(), 3u);
    EXPECT_EQ(run.m_lines[0], "applied " + m_offline.m_hash + " " + c_allKinds);
    EXPECT_EQ(run.m_lines[1], "applied " + m_second.m_hash + " " + c_allKinds);
    EXPECT_EQ(run.m_lines[2], "hash " + m_second.m_hash);

    // A changed version setting starts again from the offline set, downloads and all.
    ProbeRun reset = RunProbe([&] {
        std::vector<std::string> words = Common("2");
        words.emplace_back("static-data");
        return words;
    }());
    EXPECT_EQ(reset.m_status, 0);
    ASSERT_FALSE(reset.m_lines.empty());
    // The storage still holds the second set from the run above, so ending on the offline hash
    // shows that the new version setting discarded it.
    EXPECT_EQ(reset.m_lines.back(), "hash " + m_offline.m_hash);

    // The build's empty key verifies nothing: no set at all.
    fs::remove_all(Storage());
    ProbeRun keyless = RunProbe({"--storage", Storage().string(), "--offline", App().string(), "static-data"});
    EXPECT_EQ(keyless.m_status, 1);
    ASSERT_EQ(keyless.m_lines.size(), 1u);
    EXPECT_EQ(keyless.m_lines[0], "hash " + OnlineData::Sha1Hex(""));
}

// Every file the state names verifies with the tests' key; the hash of the set they form.
bool VerifiedState(const fs::path& storage, const fs::path& app, const std::string& publicPem, std::string& hash,
                   std::string& why)
{
    std::string text;
    // Reads the state file straight from disk without a client, so what is judged is exactly what
    // the killed process left.
    if (!OnlineData::Unseal(ReadBytes(storage / "save" / "StaticData.json"), OnlineData::DefaultFileKeys(), false,
                            text, why))
        return false;
    Json::Value state;
    Json::Reader reader;
    if (!reader.parse(text, state) || !state["current"].isObject())
    {
        why = "no current set";
        return false;
    }
    std::vector<std::string> hashes;
    for (const std::string& member : state["current"].getMemberNames())
    {
        const std::string path = state["current"][member].asString();
        // Paths that start with "save/" are downloads and belong to the storage folder; any other
        // path belongs to the shipped set in the application folder. rfind with position 0 matches
        // only at the start, so "save/a" is found under storage and "x/save/a" under app.
        const fs::path file = path.rfind("save/", 0) == 0 ? storage / path : app / path;
        std::string json;
        if (!OnlineData::Unpack(ReadBytes(file), ReadBytes(file.string() + ".sig"), publicPem,
                                OnlineData::DefaultWireKeys(), json, why))
        {
            why = member + " (" + path + "): " + why;
            return false;
        }
        // The hash is taken from the unpacked JSON, not from the packed bytes on disk. A state
        // that mixed files of two sets would verify file by file and yet give a set hash that
        // matches neither.
        hashes.push_back(OnlineData::Sha1Hex(json));
    }
    hash = OnlineData::SetHash(hashes);
    return true;
}

// Each seed is a sequence of kills of its own, so that the sequences run side by side.
class StaticDataProbeKills : public StaticDataProbe, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(StaticDataProbeKills, AKillAtAnyMomentLeavesOneWholeVerifiedSet)
{
    // A second downloadable set that differs from the offline one in its settings.
    const fs::path source = m_dir / "first";
    fs::create_directories(source);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ONLINE_STATIC_SOURCES) / "full"))
        fs::copy_file(entry.path(), source / entry.path().filename());
    // Overwrites the copied settings, the only difference from the shipped set, so that this set
    // gets a hash of its own.
    std::ofstream(source / "Settings.json", std::ios::trunc) << "{\"data\":{\"sync\":{\"ttl\":3}}}";
    OnlineData::PackedSet first;
    ASSERT_TRUE(m_peer->AddStaticSet(source.string(), first)) << m_peer->Error();
    const std::set<std::string> allowed{first.m_hash, m_second.m_hash, m_offline.m_hash};
    // If two sets shared a hash, the checks below could not tell which of them was in force.
    ASSERT_EQ(allowed.size(), 3u);

    std::vector<std::string> loop = Common();
    for (const OnlineData::PackedSet* set : {&first, &m_second})
    {
        for (const std::string& word : AnnounceArguments(*set))
            loop.push_back(word);
    }
    loop.emplace_back("static-data-loop");
    // StartChild gets the complete command line, so the program is put in front here; check goes
    // through RunProbe, which adds it itself.
    loop.insert(loop.begin(), ONLINE_PROBE);
    std::vector<std::string> check = Common();
    check.emplace_back("static-data");

    // A fixed seed repeats the same delays on each run, though the point the child has reached
    // when it is killed still depends on scheduling.
    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int> delay(0, 20000);
    std::set<std::string> seen;
    for (int kill = 0; kill < 100; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild(loop, output);
        ASSERT_GT(child, 0);
        std::string pending;
        std::vector<std::string> lines;
        // This is a deadline, 20 seconds from now, for the loop's first complete line.
        const int64_t started = MonotonicMicroseconds() + 20000000;
        // Waits in slices of 10 ms until a set has been applied, so that start-up time does not
        // use up the random delay.
        while (lines.empty() && MonotonicMicroseconds() < started)
            ReadLines(output, pending, lines, MonotonicMicroseconds() + 10000);
        ASSERT_FALSE(lines.empty()) << "the loop applied nothing";
        // Lets the loop run for another 0 to 20 ms before the kill, reading all the while so that
        // a full pipe cannot stall it.
        ReadLines(output, pending, lines, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Only death by signal counts: a loop that had already exited would leave a finished state
        // and test nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the loop ended by itself with status " << status;
        close(output);
        // Cuts the line after the hash. "applied " is 8 characters long, so the search from
        // position 8 finds the space behind the hash, and "applied H Actions ..." is stored as
        // "applied H". A line cut short by the kill is still in pending and is not counted.
        for (const std::string& line : lines)
            seen.insert(line.substr(0, line.find(' ', 8)));

        std::string stateHash;
        std::string why;
        // Must come before the fresh probe below, which works on the same storage and could change
        // what the kill left.
        ASSERT_TRUE(VerifiedState(Storage(), App(), m_public, stateHash, why)) << why;
        EXPECT_EQ(allowed.count(stateHash), 1u) << "a mix of sets: " << stateHash;
        std::string table;
        // The kill may come before this file was ever written, so it may be missing, but if it is
        // there it must unseal.
        if (fs::exists(Storage() / "save" / "DownloadManager.json"))
        {
            ASSERT_TRUE(OnlineData::Unseal(ReadBytes(Storage() / "save" / "DownloadManager.json"),
                                           OnlineData::DefaultFileKeys(), false, table, why))
                << why;
        }
        // Runs without an announcement on the same storage, so the set it applies can only come
        // from the disk. The next round's loop then carries on from the state this run leaves.
        const ProbeRun fresh = RunProbe(check);
        ASSERT_EQ(fresh.m_status, 0);
        ASSERT_EQ(fresh.m_lines.size(), 2u);
        // The client must choose the very set that the state file named, not just any allowed one.
        EXPECT_EQ(fresh.m_lines[0], "applied " + stateHash + " " + c_allKinds);
        // EXPECT failures do not end the test, so the loop stops here and leaves the storage as it
        // was at the first bad kill.
        if (::testing::Test::HasFailure())
            break;
    }
    // The loop did switch: both downloaded sets were applied along the way.
    EXPECT_EQ(seen.count("applied " + first.m_hash), 1u);
    // Without both hashes the loop might have stayed on one set, and the kills would never have
    // met a switch.
    EXPECT_EQ(seen.count("applied " + m_second.m_hash), 1u);
}

// Three seeds with 100 kills each make 300 kills, and every seed gets a fixture and a temporary
// folder of its own.
INSTANTIATE_TEST_SUITE_P(ThreeSequences, StaticDataProbeKills, ::testing::Values(20261230u, 7u, 1999u));

} // namespace

// What a host reads of the client's own systems after a synchronisation: the one user's inventory,
// the achievements of the set in force with the user's progress, and the purchase system's orders.
TEST_F(StaticDataProbe, StateShowsTheClientsOwnInventoryAchievementsAndPurchases)
{
    std::vector<std::string> arguments = Common();
    // Goes in at the front because the command word must stay last.
    arguments.insert(arguments.begin(), {"--universe", m_peer->UniverseUrl()});
    arguments.emplace_back("state");
    const ProbeRun run = RunProbe(arguments);
    ASSERT_EQ(run.m_status, 0);
    const std::vector<std::string> expected = {"item coins.small 1", "item hat.red 1", "achievement first.run 0 0",
                                               "purchases 0 0"};
    // Comparing whole vectors fixes the order and the number of lines as well, so one extra item
    // or achievement fails the test.
    EXPECT_EQ(run.m_lines, expected);
}
