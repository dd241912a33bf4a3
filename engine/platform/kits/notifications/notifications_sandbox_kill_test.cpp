// A reschedule never leaves half a file: a child cancels and schedules its reminders over and over
// and is killed at random moments; after each kill "notifications.json" is absent (nothing written
// yet) or reads whole, as one of the states the child wrote: a prefix of one round's reminders.

#include "engine/core/test_child_process.h"
#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/notifications/notifications_sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

using namespace Plinth::Kits;
using Plinth::Testing::DrainSteps;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

TEST(NotificationsSandboxKillTest, AKillWhileReschedulingLeavesTheOldFileOrTheNew)
{
    Plinth::Testing::TempFolder documents("notifications-kill");
    const std::filesystem::path file = documents.Path() / "sandbox" / "notifications.json";
    std::mt19937 random(20261231u);
    std::uniform_int_distribution<int> delay(0, 30000);
    int filesRead = 0;
    int partRounds = 0;
    for (int kill = 0; kill < 300; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild({NOTIFICATIONS_RESCHEDULER, documents.Path().string()}, output);
        ASSERT_GT(child, 0);
        std::string pending;
        long long last = 0;
        // The kill waits for the child's first step, so a slow start (the sanitizers' builds) still
        // has it land among the writes.
        const int64_t started = MonotonicMicroseconds() + 30000000;
        while (last == 0 && MonotonicMicroseconds() < started)
            DrainSteps(output, pending, last, MonotonicMicroseconds() + 10000);
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with status " << status;
        DrainSteps(output, pending, last, MonotonicMicroseconds());
        close(output);

        if (!std::filesystem::exists(file))
            continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<LocalNotification> scheduled;
        std::string error;
        ASSERT_TRUE(ParseScheduledNotifications(text.str(), scheduled, error)) << error << "\n" << text.str();
        ++filesRead;
        ASSERT_LE(scheduled.size(), 5u);
        partRounds += scheduled.size() > 0 && scheduled.size() < 5 ? 1 : 0;
        const std::string round = scheduled.empty() ? "" : scheduled[0].alertBody.substr(0, scheduled[0].alertBody.find(" item"));
        for (size_t i = 0; i < scheduled.size(); ++i)
            EXPECT_EQ(scheduled[i].alertBody, round + " item " + std::to_string(i));
        // Never older than the round the child reported written.
        if (!scheduled.empty())
        {
            EXPECT_GE(std::atoll(round.c_str() + 6), last) << round;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(filesRead, 200);
    EXPECT_GT(partRounds, 0) << "no kill came in the middle of a round";
}
