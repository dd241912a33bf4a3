// The program against the loopback online service and the loopback analytics service, each
// started here on 127.0.0.1: a classic run given the analytics service's address and key for the
// run sends the install once, its heartbeats and its mapped moments, every call under the key and
// for the guest's account; the next start sends no second install; a start without a key sends
// nothing at all, keeping its calls on the device; and the run's steady frames allocate nothing.

#include "tests/online/program_peer_support.h"
#include "tests/peers/analytics_peer.h"
#include "tests/peers/online/online_peer.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr const char* c_key = "grave-runner_test-key";

// How the analytics service names a player: the first eight bytes of the SHA-256 of the account id,
// little-endian, shifted right by one, in decimal.
std::string HashedAccount(const std::string& account)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(account.data()), account.size(), digest);
    unsigned long long value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | digest[i];
    return std::to_string(value >> 1);
}

std::string Sha256Hex(const std::string& text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex;
    char pair[3];
    for (unsigned char byte : digest)
    {
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}

Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder reader;
    std::string error;
    if (!Json::parseFromStream(reader, in, &value, &error))
        return Json::Value();
    return value;
}

std::map<std::string, int> CountByType(const std::vector<Peers::AnalyticsSeenCall>& calls)
{
    std::map<std::string, int> counts;
    for (const Peers::AnalyticsSeenCall& call : calls)
        ++counts[call.m_type];
    return counts;
}

std::string Describe(const std::vector<Peers::AnalyticsSeenCall>& calls)
{
    std::string text;
    for (const Peers::AnalyticsSeenCall& call : calls)
        text += "  /" + call.m_key + "/" + call.m_type + "/?" + call.m_query + "\n";
    return text;
}

class ProgramAnalytics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() / ("program-analytics-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_online = std::make_unique<Peers::OnlinePeer>(
            PeerOptions(m_folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
        ASSERT_TRUE(m_online->IsReady()) << m_online->Error();
    }
    void TearDown() override
    {
        m_analytics.Stop();
        if (!HasFailure())
            fs::remove_all(m_folder);
    }

    // One start of the program on the test's folders, the network counted as reachable so the
    // machine's own connection decides nothing; its output.
    std::string Play(const std::string& name, std::vector<std::string> arguments, bool withKey)
    {
        std::vector<std::string> run = {GRAVE_RUNNER_PROGRAM,
                                        "--headless",
                                        "--reachable",
                                        "--documents",
                                        (m_folder / "documents").string(),
                                        "--caches",
                                        (m_folder / "caches").string(),
                                        "--universe",
                                        m_online->UniverseUrl(),
                                        "--analytics-uri",
                                        m_analytics.BaseUrl()};
        if (withKey)
            run.insert(run.end(), {"--analytics-key", c_key});
        run.insert(run.end(), arguments.begin(), arguments.end());
        const fs::path output = m_folder / (name + ".txt");
        EXPECT_EQ(RunProgram(run, nullptr, output.c_str()), 0) << ReadText(output).substr(0, 4000);
        return ReadText(output);
    }

    std::vector<std::string> ClassicRun() const
    {
        const fs::path data = fs::path(PLINTH_SOURCE_DIR) / "tests/testdata/classic_run";
        return {"--classic-run",
                "--frames",
                "12000",
                "--run-touches",
                (data / "touches.txt").string(),
                "--run-profile",
                (data / "profile.json").string()};
    }

    fs::path m_folder;
    std::unique_ptr<Peers::OnlinePeer> m_online;
    Peers::AnalyticsPeer m_analytics;
};

TEST_F(ProgramAnalytics, AClassicRunSendsTheInstallOnceItsHeartbeatsAndItsMoments)
{
#if defined(__SANITIZE_THREAD__)
    // The calls go out in real time while the program runs its frames on the fixed clock; the
    // thread sanitizer's build runs too slowly for them to arrive inside the run's frames.
    GTEST_SKIP() << "real-time calls do not fit the sanitized run's frames";
#endif
    const std::string first = Play("first", ClassicRun(), true);
    const std::string account = GuestAccount(first);
    ASSERT_FALSE(account.empty()) << first.substr(0, 4000);
    const std::vector<Peers::AnalyticsSeenCall> calls = m_analytics.Calls();
    std::map<std::string, int> counts = CountByType(calls);
    EXPECT_EQ(counts["apa"], 1) << Describe(calls);
    EXPECT_GE(counts["pgr"], 1) << Describe(calls);
    EXPECT_GE(counts["evt"], 1) << Describe(calls);

    // Every call is the key's and the guest's, its data the JSON the program meant, naming the
    // account and the one device.
    const std::string hashed = HashedAccount(account);
    std::string device;
    for (const Peers::AnalyticsSeenCall& call : calls)
    {
        SCOPED_TRACE("/" + call.m_type + "/?" + call.m_query);
        EXPECT_EQ(call.m_key, c_key);
        EXPECT_EQ(call.Get("s"), hashed);
        EXPECT_FALSE(call.m_ts.empty());
        const Json::Value data = ParseJson(call.m_data);
        ASSERT_TRUE(data.isObject()) << call.m_data;
        EXPECT_EQ(data["b"].asString(), account);
        if (device.empty())
            device = data["d"].asString();
        EXPECT_FALSE(device.empty());
        EXPECT_EQ(data["d"].asString(), device);
    }
    // The device is the one the online client names too, kept in the documents folder; the
    // install's tracking tag is its SHA-256.
    std::string kept = ReadText(m_folder / "documents/device-id");
    while (!kept.empty() && kept.back() == '\n')
        kept.pop_back();
    EXPECT_EQ(device, kept);
    for (const Peers::AnalyticsSeenCall& call : calls)
    {
        if (call.m_type == "apa")
        {
            EXPECT_EQ(call.Get("su"), Sha256Hex(kept));
        }
    }
    // The mapped moments carry their names and the facts the mapping gives them.
    int named = 0;
    for (const Peers::AnalyticsSeenCall& call : calls)
        named += call.m_type == "evt" && call.Get("n") != "<none>" && !call.Get("n").empty() ? 1 : 0;
    EXPECT_EQ(named, counts["evt"]) << Describe(calls);
    // The server's acceptance of the install is kept.
    EXPECT_TRUE(fs::exists(m_folder / "documents/kontagent_app_installed"));

    // The next start, long enough for a heartbeat, says it is here again but installs nothing.
    const std::string second = Play("second", {"--frames", "2400", "--frame-interval", "0.016666"}, true);
    const std::vector<Peers::AnalyticsSeenCall> again = m_analytics.Calls();
    ASSERT_GT(again.size(), calls.size()) << second.substr(0, 4000);
    counts = CountByType(again);
    EXPECT_EQ(counts["apa"], 1) << Describe(again);
    for (size_t i = calls.size(); i < again.size(); ++i)
    {
        EXPECT_EQ(again[i].m_key, c_key);
        EXPECT_EQ(again[i].Get("s"), hashed);
        EXPECT_EQ(ParseJson(again[i].m_data)["d"].asString(), device);
    }
}

TEST_F(ProgramAnalytics, WithoutAKeyNothingLeavesAndTheCallsStayOnTheDevice)
{
    const std::string output = Play("nokey", ClassicRun(), false);
    ASSERT_FALSE(GuestAccount(output).empty()) << output.substr(0, 4000);
    EXPECT_EQ(m_analytics.Count(), 0u) << Describe(m_analytics.Calls());
    // The player was online, so the calls were made for the account and wait in the queue.
    EXPECT_TRUE(fs::exists(m_folder / "documents/kontagent/queue"));
    EXPECT_FALSE(fs::exists(m_folder / "documents/kontagent_app_installed"));
}

// With the key set and the player online, the run's steady frames allocate nothing on the game's
// thread: once the calls waiting from the start have gone (ten seconds into the run) and until the
// next heartbeat is due (half a minute after the first, which comes with the login, on the fixed
// frame clock), no frame of the run allocates. Making, sending and hearing back a call allocate in
// their own frames; those are listed, not held to the rule.
TEST_F(ProgramAnalytics, TheRunsSteadyFramesAllocateNothingWhileTheCallsGoOut)
{
#if defined(__SANITIZE_THREAD__)
    // The calls go out in real time while the program runs its frames on the fixed clock; the
    // thread sanitizer's build runs too slowly for them to arrive inside the run's frames.
    GTEST_SKIP() << "real-time calls do not fit the sanitized run's frames";
#endif
    std::vector<std::string> run = ClassicRun();
    run.insert(run.end(), {"--stats", "--run-trace", (m_folder / "trace.txt").string()});
    const std::string output = Play("stats", run, true);
    const std::vector<Peers::AnalyticsSeenCall> calls = m_analytics.Calls();
    ASSERT_GE(CountByType(calls)["pgr"], 1) << Describe(calls);

    long long entered = -1;
    std::map<long long, unsigned long long> own;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        long long game = 0;
        unsigned long long host = 0;
        if (entered < 0 &&
            std::sscanf(line.c_str(),
                        "grave-runner: classic run 1 entered at game frame %lld, host frame %llu", &game,
                        &host) == 2)
            entered = static_cast<long long>(host);
        unsigned long long frame = 0;
        double update = 0.0;
        double draw = 0.0;
        unsigned long long all = 0;
        unsigned long long mine = 0;
        if (std::sscanf(line.c_str(),
                        "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu", &frame,
                        &update, &draw, &all, &mine) == 5)
            own[static_cast<long long>(frame)] = mine;
    }
    ASSERT_GE(entered, 0) << "the run was never entered";
    // The run lasts about a minute; the stretch is taken from its first half.
    const long long from = entered + 10 * 60;
    const long long to = 29 * 60;
    ASSERT_GE(to - from, 15 * 60);
    ASSERT_GT(static_cast<long long>(own.size()), to) << "the run ended early";
    std::string steady;
    std::string elsewhere;
    for (const auto& [frame, count] : own)
    {
        if (count == 0 || frame <= entered)
            continue;
        (frame >= from && frame < to ? steady : elsewhere) +=
            " " + std::to_string(frame) + ":" + std::to_string(count);
    }
    std::printf("frames of the run that allocated outside the steady stretch (host frame:allocations):%s\n",
                elsewhere.c_str());
    EXPECT_EQ(steady, "") << "steady frames that allocated on the game's thread (host frame:allocations)";
}
} // namespace
