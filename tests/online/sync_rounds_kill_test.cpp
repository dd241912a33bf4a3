// A user's changes survive a kill at any moment, synchronisation included: the probe runs rounds on
// one user, each one transaction that adds a coin and pushes the round's number onto "save"
// "rounds", with a forced synchronisation now and then, and is killed at random moments and started
// again. Once the log has drained, the service holds every round the probe printed exactly once and
// one coin per round.

#include "tests/online/probe_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

#include <unistd.h>

namespace
{

using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

// Reads the child's lines until the deadline (or until one arrived, when `first`), keeping every
// "round <n>" it printed.
void ReadRounds(int output, std::string& pending, std::set<long long>& printed, int64_t until, bool first)
{
    probe::ReadLinesUntil(output, pending, until, first,
                          [&](const std::string& line)
                          {
                              if (line.rfind("round ", 0) != 0)
                                  return false;
                              // A number printed twice means the start found the rounds before it and
                              // not that one.
                              const long long round = std::atoll(line.c_str() + 6);
                              EXPECT_EQ(printed.count(round), 0u)
                                  << "round " << round << " was printed again after a restart";
                              printed.insert(round);
                              return true;
                          });
}

// Each seed is a sequence of kills over a service of its own, so that the sequences run side by side.
class SyncRoundsKillTest : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(SyncRoundsKillTest, EveryPrintedRoundReachesTheServiceOnceWhateverMomentTheProbeDies)
{
    constexpr int c_kills = 100;
    probe::KillPeer service;
    ASSERT_NO_FATAL_FAILURE(service.Start("online-sync-kill", ONLINE_STATIC_SOURCES, ONLINE_TEST_KEYS));
    const auto& peer = service.m_peer;

    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int> delay(0, 40000);
    std::set<long long> printed;
    for (int kill = 0; kill < c_kills; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild(service.Command("sync-rounds"), output);
        ASSERT_GT(child, 0);
        std::string pending;
        const size_t before = printed.size();
        const int64_t startedAt = MonotonicMicroseconds();
        // Each kill waits for the rounds to be under way, so that it lands among them rather than in
        // the start-up.
        ReadRounds(output, pending, printed, MonotonicMicroseconds() + 30000000, true);
        if (printed.size() == before)
        {
            const int status = probe::KillChild(child);
            close(output);
            FAIL() << "the probe printed no round in " << (MonotonicMicroseconds() - startedAt) / 1000
                   << " ms; it ended with status " << status << "; it wrote: " << pending;
        }
        ReadRounds(output, pending, printed, MonotonicMicroseconds() + delay(random), false);
        const int status = probe::KillChild(child);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the probe ended by itself with status " << status;
        ReadRounds(output, pending, printed, MonotonicMicroseconds(), false);
        close(output);
    }

    const probe::ProbeRun drain = probe::RunProbe(service.Arguments("sync-drain"));
    ASSERT_EQ(drain.m_status, 0) << drain.m_output;

    const std::vector<std::string> accounts = peer->AccountIds();
    ASSERT_EQ(accounts.size(), 1u);
    const Json::Value account = peer->Account(accounts[0]);
    const Json::Value& rounds = account["userData"]["cloudObjectData"][accounts[0]]["save"]["data"]["rounds"];
    ASSERT_TRUE(rounds.isArray());
    std::map<long long, int> seen;
    for (const Json::Value& round : rounds)
        ++seen[round.asInt64()];
    for (const auto& [round, times] : seen)
        EXPECT_EQ(times, 1) << "round " << round;
    for (long long round : printed)
        EXPECT_EQ(seen.count(round), 1u) << "round " << round << " was printed but is not on the service";
    const int coins = account["userData"]["bank"]["coins"]["qty"].asInt();
    EXPECT_EQ(coins - 100, static_cast<int>(rounds.size()));
    EXPECT_GT(printed.size(), static_cast<size_t>(c_kills));
    service.Stop();
}

INSTANTIATE_TEST_SUITE_P(ThreeSequences, SyncRoundsKillTest, ::testing::Values(20261231u, 7u, 1999u));

} // namespace
