// The store survives a kill at any moment: a child program writes state after state through the
// real provider and file layer, and is killed at random moments; after each kill the file holds
// the last state the child reported or the next one, whole.

#include "engine/core/test_temp_folder.h"
#include "online/adapters/local/local_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace Plinth
{
namespace
{
std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Starts the writer; its standard output comes back through `output`.
pid_t StartWriter(const std::string& content, const std::string& documents, int& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // The provider's log lines stay out of the test's output.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        execl(LOCAL_STORE_WRITER, LOCAL_STORE_WRITER, content.c_str(), documents.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    output = pipeEnds[0];
    return child;
}

// Reads what the pipe holds until the deadline (or its end) and keeps the last whole line.
void Drain(int output, std::string& pending, long long& lastStep, int64_t until)
{
    char buffer[4096];
    for (;;)
    {
        const int64_t left = until - MonotonicMicroseconds();
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0) <= 0)
            return;
        const ssize_t count = read(output, buffer, sizeof(buffer));
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<size_t>(count));
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos)
        {
            lastStep = std::atoll(pending.substr(0, end).c_str());
            pending.erase(0, end + 1);
        }
    }
}
} // namespace

TEST(LocalProviderKillTest, AKillAtAnyMomentLeavesTheLastWholeStateOrTheNext)
{
    Testing::TempFolder content("local-kill-content");
    Testing::TempFolder documents("local-kill-documents");
    Testing::WriteFile(content.Path() / "xml/player_profile.json",
                       R"({"attributes": {}, "balances": {"coins": 0}, "inventory": {"magnet": 0}})");
    const std::filesystem::path store = documents.Path() / LocalStore::c_fileName;

    std::mt19937 random(20261229u);
    std::uniform_int_distribution<int> delay(0, 20000);
    long long reported = 0;
    for (int kill = 0; kill < 300; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartWriter(content.Path().string(), documents.Path().string(), output);
        ASSERT_GT(child, 0);
        std::string pending;
        long long last = reported;
        // The first start's kills land in its start-up, which writes the first state; the others
        // wait for the writing to be under way (however slow a loaded machine starts it), so that
        // every kill lands among the writes.
        if (kill > 0)
        {
            const int64_t deadline = MonotonicMicroseconds() + 20000000;
            while (last == reported && MonotonicMicroseconds() < deadline)
                Drain(output, pending, last, MonotonicMicroseconds() + 10000);
            ASSERT_GT(last, reported) << "the writer reported no write";
        }
        Drain(output, pending, last, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
        // What it printed before it died was written before it printed.
        Drain(output, pending, last, MonotonicMicroseconds());
        close(output);

        if (!std::filesystem::exists(store))
        {
            // Killed before its first write: only possible while nothing was ever written.
            ASSERT_EQ(last, 0);
            continue;
        }
        const std::string text = ReadWhole(store);
        LocalUserStates users;
        std::string reason;
        ASSERT_TRUE(LocalStore::Read(text.data(), text.size(), users, reason)) << reason << "\n" << text;
        ASSERT_EQ(users.size(), 1u);
        const LocalUserState& state = users.begin()->second;
        long long step = 0;
        auto save = state.objects.find("save");
        if (save != state.objects.end() && save->second->HasMember("step"))
            step = save->second->GetMember("step")->AsInt(0);
        // The step, the bank value and the item count change together.
        const auto coins = state.bank.find("coins");
        const auto magnet = state.inventory.find("magnet");
        EXPECT_EQ(coins != state.bank.end() ? coins->second : 0, step);
        EXPECT_EQ(magnet != state.inventory.end() ? magnet->second : 0, step);
        EXPECT_TRUE(step == last || step == last + 1)
            << "the file holds step " << step << ", the writer reported " << last;
        reported = step;
        if (HasFailure())
            return;
    }
}
} // namespace Plinth
