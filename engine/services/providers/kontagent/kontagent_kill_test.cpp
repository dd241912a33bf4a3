// No call once saved is lost: a child makes numbered calls over the real API and queue and sends
// them to the analytics peer (answering 200 and 503 by turn), and is killed at random moments.
// After every restart and a last drain the peer has every number the children reported saved, in
// order, none twice but the call in flight at a kill (or one a 503 put back).

#include "engine/core/test_child_process.h"
#include "engine/core/test_temp_folder.h"
#include "tests/peers/analytics_peer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

// Reads the child's lines until the deadline; every "saved N" adds N.
void ReadSaved(int output, std::string& pending, std::set<long long>& saved, int64_t until)
{
    long long last = 0;
    std::vector<long long> every;
    Plinth::Testing::DrainSteps(output, pending, last, until, "saved ", &every);
    saved.insert(every.begin(), every.end());
}

TEST(KontagentKillTest, EverySavedCallReachesThePeerInOrderAfterAnyKill)
{
    Plinth::Testing::TempFolder documents("kontagent-kill");
    Peers::AnalyticsPeer peer;
    // 200 and 503 by turn for the whole test.
    for (int i = 0; i < 200000; i += 2)
    {
        peer.PlanNext(1, {Peers::AnalyticsPeer::Answer::Status, 200});
        peer.PlanNext(1, {Peers::AnalyticsPeer::Answer::Status, 503});
    }
    std::mt19937 random(20261231u);
    std::uniform_int_distribution<int> delay(5000, 60000);
    std::set<long long> saved;
    const int kills = 300;
    for (int kill = 0; kill < kills; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child =
            StartChild({KONTAGENT_CALLER, documents.Path().string(), peer.BaseUrl(), "make"}, output);
        ASSERT_GT(child, 0);
        std::string pending;
        // The kill waits for the child's first saved call, so a slow start (the sanitizers' builds)
        // still has it land among the calls.
        std::set<long long> first;
        const int64_t started = MonotonicMicroseconds() + 30000000;
        while (first.empty() && MonotonicMicroseconds() < started)
            ReadSaved(output, pending, first, MonotonicMicroseconds() + 10000);
        saved.insert(first.begin(), first.end());
        ReadSaved(output, pending, saved, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with status " << status;
        ReadSaved(output, pending, saved, MonotonicMicroseconds());
        close(output);
    }
    // Enough of the kills fell while calls were being made and sent for the test to mean something.
    ASSERT_GE(saved.size(), 100u) << "the children saved too few calls";

    int output = -1;
    const pid_t child =
        StartChild({KONTAGENT_CALLER, documents.Path().string(), peer.BaseUrl(), "drain"}, output);
    ASSERT_GT(child, 0);
    std::string pending;
    std::set<long long> none;
    const int64_t deadline = MonotonicMicroseconds() + 120000000;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0 && MonotonicMicroseconds() < deadline)
        ReadSaved(output, pending, none, MonotonicMicroseconds() + 100000);
    close(output);
    if (waitpid(child, &status, WNOHANG) == 0)
    {
        ::kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the drain did not end";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The numbers the peer accepted (every other answer is a 503), in the order they came.
    std::vector<long long> accepted;
    std::vector<long long> seen;
    for (const Peers::AnalyticsSeenCall& call : peer.Calls())
        seen.push_back(std::atoll(call.Get("n").c_str()));
    std::set<long long> distinct(seen.begin(), seen.end());
    for (long long n : saved)
        EXPECT_TRUE(distinct.count(n) == 1) << "call " << n << " was saved and never sent";

    // In order: a number seen again is only ever the one sent just before (put back or sent
    // again after a kill), never one from further back.
    long long highest = 0;
    int repeats = 0;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        if (seen[i] > highest)
        {
            highest = seen[i];
            continue;
        }
        EXPECT_EQ(seen[i], seen[i - 1]) << "call " << seen[i] << " came back out of order at " << i;
        ++repeats;
    }
    // A repeat is a 503's retry or a kill's call in flight: no more than those.
    EXPECT_LE(repeats, static_cast<int>(seen.size() / 2) + kills);
}
} // namespace
