// The program's classic runs against the loopback online service, SIGKILLed at random moments and
// started again each time, then started once more and ended once it has synchronised. Every run that
// printed its booking had its batch saved first, so the service ends with at least the printed
// bookings' sum, and with exactly the coins of the distinct transactions the program sent: never a
// batch twice.

#include "tests/peers/online/online_peer.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The coins each run's trace line books: "record bank coins N".
std::vector<long> PrintedBookings(const fs::path& trace)
{
    std::vector<long> bookings;
    std::istringstream lines(ReadWhole(trace));
    const std::string marker = " record bank coins ";
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            bookings.push_back(std::stol(line.substr(at + marker.size())));
    }
    return bookings;
}

// The synchronisations the service was sent.
size_t SyncCount(const std::vector<Json::Value>& log)
{
    size_t count = 0;
    for (const Json::Value& entry : log)
        if (entry["kind"].asString() == "call" && entry["method"].asString() == "sync")
            ++count;
    return count;
}

// The coins of each distinct transaction the program sent, by its clock (a killed start may send one
// again under the same clock). A clock sent again with other coins is named in doubled.
std::map<long long, double> SentBookings(const std::vector<Json::Value>& log, std::string* doubled)
{
    std::map<long long, double> sent;
    for (const Json::Value& entry : log)
    {
        if (entry["method"].asString() != "sync" || !entry["params"].isArray() || entry["params"].size() < 4)
            continue;
        for (const Json::Value& pending : entry["params"][3]["transactionsPending"])
            for (const Json::Value& change : pending["transactionals"])
                if (change["type"].asString() == "bank" && change["obj"].asString() == "coins" &&
                    change["op"].asString() == "add")
                {
                    const long long clock = pending["clock"].asInt64();
                    const auto [at, added] = sent.emplace(clock, change["value"].asDouble());
                    if (!added && at->second != change["value"].asDouble() && doubled != nullptr)
                        *doubled += " " + std::to_string(clock);
                }
    }
    return sent;
}

double Sum(const std::map<long long, double>& bookings)
{
    double sum = 0.0;
    for (const auto& [clock, amount] : bookings)
        sum += amount;
    return sum;
}

// The coins the service holds for the sequence's one account; none until there is an account.
double ServiceCoins(const Peers::OnlinePeer& peer)
{
    const std::vector<std::string> accounts = peer.AccountIds();
    if (accounts.size() != 1)
        return -1.0;
    return peer.Account(accounts[0])["userData"]["bank"]["coins"]["qty"].asDouble();
}

size_t PrintedCount(const fs::path& folder, int kills)
{
    size_t count = 0;
    for (int kill = 0; kill < kills; ++kill)
        count += PrintedBookings(folder / ("trace-" + std::to_string(kill) + ".txt")).size();
    return count;
}

// Each seed is one sequence of kills over a folder and a service of its own: short sequences, many
// seeds, so that the kills' moments are as many while no one sequence holds a parallel run back.
class ProgramOnlineKill : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(ProgramOnlineKill, TheServiceEndsWithThePrintedBookingsOnce)
{
    constexpr int c_kills = 3;
    const fs::path folder =
        fs::temp_directory_path() / ("program-online-kill-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (folder / "peer").string();
    options.m_signingKeyPem = ReadWhole(AERIE_SIGNING_KEY);
    options.m_lifetime = std::chrono::seconds(1200);
    options.m_staticSource = (fs::path(PLINTH_SOURCE_DIR) / "content/aerie").string();
    Peers::OnlinePeer peer(options);
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    // The runs end every few seconds: the service takes a synchronisation at each.
    Json::Value settings;
    settings["sync"]["ttl"] = 0;
    settings["sync"]["periods"][0]["s"] = 1;
    settings["sync"]["periods"][0]["c"] = 1000;
    peer.SetSyncSettings(settings);

    const fs::path touches = fs::path(PLINTH_SOURCE_DIR) / "tests/testdata/classic_run/touches.txt";
    const std::vector<std::string> common = {"--headless", "--frame-interval", "0.016666", "--documents",
                                             (folder / "documents").string(), "--caches",
                                             (folder / "caches").string(), "--universe", peer.UniverseUrl()};
    std::mt19937 random(GetParam());
    // Up to a few runs' worth: kills land in start-ups, runs and bookings.
    std::uniform_int_distribution<int> delay(500, 16000);
    long printed = 0;
    long largest = 0;
    for (int kill = 0; kill < c_kills; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const fs::path trace = folder / ("trace-" + std::to_string(kill) + ".txt");
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--frames", "200000", "--run-touches",
                                              touches.string(), "--run-trace", trace.string()};
        arguments.insert(arguments.end(), common.begin(), common.end());
        const pid_t child = StartProgram(arguments, (folder / "output.txt").c_str(), Pixels::Skipped);
        ASSERT_GT(child, 0);
        // The first start keeps its account: it lives until its first run has booked.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (kill == 0 && PrintedBookings(trace).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended by itself: " << ReadWhole(folder / "output.txt");
        for (long booking : PrintedBookings(trace))
        {
            printed += booking;
            largest = std::max(largest, booking);
        }
    }
    ASSERT_GT(printed, 0) << "no run booked anything";

    // A clean start synchronises what the last one left. Its first synchronisation comes due a second
    // after it starts, by the client's clock of whole seconds, so it runs until the service has taken
    // one and holds what it was sent: a fixed count of frames could end first, with the last batch
    // still waiting, whole, in the program's files.
    const size_t syncsBefore = SyncCount(peer.Log());
    std::vector<std::string> clean = {GRAVE_RUNNER_PROGRAM, "--frames", "200000"};
    clean.insert(clean.end(), common.begin(), common.end());
    const pid_t cleanStart = StartProgram(clean, (folder / "clean.txt").c_str(), Pixels::Skipped);
    ASSERT_GT(cleanStart, 0);
    const auto settled = [&]
    {
        const std::vector<Json::Value> log = peer.Log();
        return SyncCount(log) > syncsBefore && ServiceCoins(peer) == Sum(SentBookings(log, nullptr));
    };
    const auto syncDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!settled() && std::chrono::steady_clock::now() < syncDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(cleanStart, SIGINT);
    ASSERT_EQ(WaitForProgram(cleanStart), 0) << ReadWhole(folder / "clean.txt");
    ASSERT_GT(SyncCount(peer.Log()), syncsBefore) << "the clean start sent no synchronisation";
    ASSERT_EQ(peer.AccountIds().size(), 1u);
    const double coins = ServiceCoins(peer);
    std::string doubled;
    EXPECT_GE(coins, static_cast<double>(printed));
    // A kill can land between a run's booking and its printed line in any start of the sequence, so
    // the printed sum is only a floor. What must never happen is a batch taken twice: the service
    // holds exactly the coins of the distinct transactions the program sent (a killed start may send
    // one again under its clock), and there are no more of them than printed runs plus one a kill.
    const std::map<long long, double> sent = SentBookings(peer.Log(), &doubled);
    EXPECT_TRUE(doubled.empty()) << "a clock sent with different coins: " << doubled;
    const double sentCoins = Sum(sent);
    EXPECT_EQ(coins, sentCoins) << "a batch arrived twice, or one was lost";
    EXPECT_LE(sent.size(), PrintedCount(folder, c_kills) + static_cast<size_t>(c_kills)) << "more bookings than runs";
    std::printf("seed %u: the service holds %.0f coins in %zu bookings; the runs printed %ld, the largest %ld\n",
                GetParam(), coins, sent.size(), printed, largest);
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(TenSequences, ProgramOnlineKill,
                         ::testing::Values(20261231u, 7u, 1999u, 4242u, 31337u, 11u, 90210u, 2718u, 65537u, 8086u));
} // namespace
