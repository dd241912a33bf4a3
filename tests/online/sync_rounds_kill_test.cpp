// A user's changes survive a kill at any moment, synchronisation included: the probe runs rounds on
// one user, each one transaction that adds a coin and pushes the round's number onto "save"
// "rounds", with a forced synchronisation now and then, and is killed at random moments and started
// again. Once the log has drained, the service holds every round the probe printed exactly once and
// one coin per round.

#include "engine/core/test_child_process.h"
#include "tests/peers/online/online_peer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// Reads the child's lines until the deadline (or until one arrived, when `first`), keeping every
// "round <n>" it printed.
void ReadRounds(int output, std::string& pending, std::set<long long>& printed, int64_t until, bool first)
{
    for (;;)
    {
        const int64_t left = until - MonotonicMicroseconds();
        pollfd ready{output, POLLIN, 0};
        const int readyCount = poll(&ready, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0);
        if (readyCount < 0 && errno == EINTR)
            continue;
        if (readyCount <= 0)
            return;
        char buffer[4096];
        const ssize_t count = read(output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<size_t>(count));
        bool any = false;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("round ", 0) == 0)
            {
                // A number printed twice means the start found the rounds before it and not that one.
                const long long round = std::atoll(line.c_str() + 6);
                EXPECT_EQ(printed.count(round), 0u) << "round " << round << " was printed again after a restart";
                printed.insert(round);
                any = true;
            }
        }
        if (first && any)
            return;
    }
}

TEST(SyncRoundsKillTest, EveryPrintedRoundReachesTheServiceOnceWhateverMomentTheProbeDies)
{
    char pattern[] = "/tmp/online-sync-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (dir / "peer").string();
    options.m_staticSource = (fs::path(ONLINE_STATIC_SOURCES) / "game").string();
    options.m_lifetime = std::chrono::seconds(900);
    auto peer = std::make_unique<Peers::OnlinePeer>(options);
    ASSERT_TRUE(peer->IsReady()) << peer->Error();
    const std::string key = ReadText(fs::path(ONLINE_TEST_KEYS) / "modulus.hex") + ":" +
                            ReadText(fs::path(ONLINE_TEST_KEYS) / "exponent.hex");
    const auto command = [&](const char* what) {
        return std::vector<std::string>{ONLINE_PROBE,       "--universe", peer->UniverseUrl(),
                                        "--storage",        (dir / "client").string(),
                                        "--static-data-key", key,
                                        what};
    };

    std::mt19937 random(20261231u);
    std::uniform_int_distribution<int> delay(0, 40000);
    std::set<long long> printed;
    for (int kill = 0; kill < 300; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild(command("sync-rounds"), output);
        ASSERT_GT(child, 0);
        std::string pending;
        const size_t before = printed.size();
        const int64_t startedAt = MonotonicMicroseconds();
        // Each kill waits for the rounds to be under way, so that it lands among them rather than in
        // the start-up.
        ReadRounds(output, pending, printed, MonotonicMicroseconds() + 30000000, true);
        if (printed.size() == before)
        {
            ::kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            close(output);
            FAIL() << "the probe printed no round in " << (MonotonicMicroseconds() - startedAt) / 1000
                   << " ms; it ended with status " << status << "; it wrote: " << pending;
        }
        ReadRounds(output, pending, printed, MonotonicMicroseconds() + delay(random), false);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the probe ended by itself with status " << status;
        ReadRounds(output, pending, printed, MonotonicMicroseconds(), false);
        close(output);
    }

    int output = -1;
    const pid_t drain = StartChild(command("sync-drain"), output);
    ASSERT_GT(drain, 0);
    std::string text;
    char buffer[4096];
    for (ssize_t count = 0; (count = read(output, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(count));
    close(output);
    int status = 0;
    ASSERT_EQ(waitpid(drain, &status, 0), drain);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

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
    EXPECT_GT(printed.size(), 300u);
    peer.reset();
    fs::remove_all(dir);
}

} // namespace
