// The client's files survive a kill at any moment: the probe saves its settings, an error-log line
// and its time file again and again over the Linux platform and is killed at random moments; after
// each kill every file decrypts and parses, and the state file holds the buildId of the last step
// the probe confirmed or of the next one. The same holds for a user's transaction log: after each
// kill it loads as the log of the last confirmed save or of the next, and never as a damaged file.

#include "engine/core/test_child_process.h"
#include "online/client/json/json_value.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::IValue;
using Plinth::Testing::DrainSteps;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The root of one of the client's files, or false when it does not decrypt and parse.
bool ReadData(const fs::path& path, Aerie::JsonValue& data, std::string& why)
{
    std::string text;
    if (!OnlineData::Decrypt(ReadWhole(path), OnlineData::DefaultFileKeys(), text))
    {
        why = "not whole blocks";
        return false;
    }
    // The zero padding ends the text.
    if (!data.Parse(text.c_str()))
    {
        why = "not JSON";
        return false;
    }
    return true;
}

// Kills the probe's loop `kills` times at random moments after it has confirmed a first step, and
// calls `check` with the last confirmed step after each kill.
template <typename Check>
void KillRepeatedly(const fs::path& storage, const char* loop, int kills, uint32_t seed, Check check)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 15000);
    for (int kill = 0; kill < kills; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild({ONLINE_PROBE, "--storage", storage.string(), loop}, output);
        ASSERT_GT(child, 0);
        std::string pending;
        long long last = 0;
        // Each kill waits for the loop to be under way, so that it lands among the saves rather
        // than in the start-up.
        const int64_t started = MonotonicMicroseconds() + 20000000;
        while (last == 0 && MonotonicMicroseconds() < started)
            DrainSteps(output, pending, last, MonotonicMicroseconds() + 10000, "confirmed ");
        ASSERT_GT(last, 0) << "the probe confirmed nothing";
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delay(random), "confirmed ");
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the probe ended by itself with status " << status;
        DrainSteps(output, pending, last, MonotonicMicroseconds(), "confirmed ");
        close(output);
        check(last);
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST(OnlineProbeKillTest, AKillAtAnyMomentLeavesWholeFilesAndTheLastConfirmedSettingsOrTheNext)
{
    char pattern[] = "/tmp/online-probe-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path storage = pattern;
    const fs::path save = storage / "save";

    long long confirmed = 0;
    KillRepeatedly(storage, "kill-loop", 300, 20261229u,
                   [&](long long last)
                   {
                       confirmed = last;
                       for (const char* name : {"BackgroundTask.json", "ErrorLog.json", "Time.json"})
                       {
                           SCOPED_TRACE(name);
                           Aerie::JsonValue root;
                           std::string why;
                           ASSERT_TRUE(fs::exists(save / name));
                           ASSERT_TRUE(ReadData(save / name, root, why)) << why;
                           ASSERT_TRUE(root.HasMember("+"));
                       }
                       Aerie::JsonValue state;
                       std::string why;
                       ASSERT_TRUE(ReadData(save / "BackgroundTask.json", state, why));
                       const std::string buildId = state["data"]["settings"]["buildId"].AsString("");
                       EXPECT_TRUE(buildId == "kill-" + std::to_string(confirmed) ||
                                   buildId == "kill-" + std::to_string(confirmed + 1))
                           << "the state file holds " << buildId << ", the probe confirmed " << confirmed;
                       Aerie::JsonValue log;
                       ASSERT_TRUE(ReadData(save / "ErrorLog.json", log, why));
                       EXPECT_LE(log["data"]["errors"].Size(), 30u);
                   });
    EXPECT_GT(confirmed, 0);
    fs::remove_all(storage);
}

TEST(OnlineProbeKillTest, AKilledLogSaveLeavesTheLogOfTheLastConfirmedSaveOrTheNext)
{
    char pattern[] = "/tmp/online-probe-log-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path storage = pattern;
    const fs::path log =
        storage / "save" / "Game" / "probe" / "Users" / "kill-user" / "UserTransactions.json";

    long long confirmed = 0;
    KillRepeatedly(
        storage, "log-kill-loop", 200, 20261230u,
        [&](long long last)
        {
            confirmed = last;
            ASSERT_FALSE(fs::exists(log.string() + ".bad")) << "a load found the log damaged";
            Aerie::JsonValue root;
            std::string why;
            ASSERT_TRUE(ReadData(log, root, why)) << why;
            IValue& data = root["data"];
            IValue& batches = data["transactions"];
            ASSERT_TRUE(batches.IsArray());
            ASSERT_GT(batches.Size(), 0u);
            // The batches are a run of clocks ending just below the log's next clock, each holding the
            // amount it was made with.
            const uint32_t next = data["clock"].AsUInt();
            const uint32_t newest = next - 1;
            EXPECT_TRUE(newest == static_cast<uint32_t>(last) || newest == static_cast<uint32_t>(last + 1))
                << "the log ends at clock " << newest << ", the probe confirmed " << last;
            const uint32_t first = next - batches.Size();
            for (uint32_t i = 0; i < batches.Size(); ++i)
            {
                IValue& batch = *batches.GetAt(i);
                EXPECT_EQ(batch["clock"].AsUInt(), first + i);
                EXPECT_EQ(batch["transactionals"][0]["value"].AsDouble(), static_cast<double>(first + i));
            }
        });
    EXPECT_GT(confirmed, 0);
    fs::remove_all(storage);
}

// The user's files survive a kill at any moment: the probe raises one user's coins in a batch again
// and again; each start shows the last balance the probe printed or one more, every user file
// decrypts and parses, and no file is ever found unreadable (kept aside as ".bad").
TEST(OnlineProbeKillTest, AKillAtAnyMomentKeepsTheLastBatchOrTheNextAndWholeUserFiles)
{
    char pattern[] = "/tmp/online-probe-txn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path storage = pattern;
    const fs::path folder = storage / "save" / "Game" / "probe" / "Users" / "probe-user";

    std::mt19937 random(20261230u);
    std::uniform_int_distribution<int> delay(0, 15000);
    long long printed = -1;
    for (int kill = 0; kill < 300; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild({ONLINE_PROBE, "--storage", storage.string(), "txn-loop"}, output);
        ASSERT_GT(child, 0);
        // The first line is the balance the start found; it is read alone, before the lines after it.
        std::string pending;
        long long start = -1;
        const int64_t started = MonotonicMicroseconds() + 20000000;
        while (pending.find('\n') == std::string::npos && MonotonicMicroseconds() < started)
        {
            pollfd ready{output, POLLIN, 0};
            char byte = 0;
            if (poll(&ready, 1, 10) > 0 && read(output, &byte, 1) == 1)
                pending.push_back(byte);
        }
        if (pending.rfind("balance ", 0) == 0 && pending.back() == '\n')
            start = std::atoll(pending.c_str() + 8);
        pending.clear();
        ASSERT_GE(start, 0) << "the probe printed no balance";
        if (printed >= 0)
        {
            EXPECT_TRUE(start == printed || start == printed + 1)
                << "the start found " << start << ", the probe had printed " << printed;
        }
        long long last = start;
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delay(random), "balance ");
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the probe ended by itself with status " << status;
        DrainSteps(output, pending, last, MonotonicMicroseconds(), "balance ");
        close(output);
        printed = last;

        for (const char* name : {"UserLocalData.json", "UserProfileData.json", "UserAnalyticData.json",
                                 "UserData.json", "UserTransactions.json"})
        {
            SCOPED_TRACE(name);
            if (!fs::exists(folder / name))
                continue;
            Aerie::JsonValue root;
            std::string why;
            ASSERT_TRUE(ReadData(folder / name, root, why)) << why;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            ASSERT_NE(entry.path().extension(), ".bad") << entry.path();
        if (HasFailure())
            break;
    }
    EXPECT_GT(printed, 0);
    fs::remove_all(storage);
}

} // namespace
