// The store survives a kill at any moment: a child program writes state after state through the
// real provider and file layer, and is killed at random moments; after each kill the file holds
// the last state the child reported or the next one, whole.

#include "engine/core/test_child_process.h"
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

#include <sys/wait.h>
#include <unistd.h>

namespace Plinth
{
namespace
{
using Plinth::Testing::DrainSteps;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
        const pid_t child = StartChild({LOCAL_STORE_WRITER, content.Path().string(), documents.Path().string()}, output);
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
                DrainSteps(output, pending, last, MonotonicMicroseconds() + 10000);
            ASSERT_GT(last, reported) << "the writer reported no write";
        }
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
        // What it printed before it died was written before it printed.
        DrainSteps(output, pending, last, MonotonicMicroseconds());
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
