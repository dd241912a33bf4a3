// "save.dat" survives a kill at any moment: a child program saves again and again through the
// save machine and the real file layer and is killed at random moments; after each kill the file
// holds the last save the child reported or the next one, whole.

#include "engine/core/string_hash.h"
#include "engine/core/test_child_process.h"
#include "engine/core/test_temp_folder.h"
#include "game/economy/save_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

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

uint32_t At32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}
} // namespace

TEST(SaveFileKillTest, AKillAtAnyMomentLeavesTheLastWholeSaveOrTheNext)
{
    Plinth::Testing::TempFolder documents("save-kill-documents");
    const std::filesystem::path file = documents.Path() / Save::c_fileName;
    const uint32_t mainTag = StringHash("MainSaveData", 12);

    std::mt19937 random(20261229u);
    std::uniform_int_distribution<int> delay(0, 20000);
    long long reported = 0;
    for (int kill = 0; kill < 300; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild({SAVE_FILE_WRITER, documents.Path().string()}, output);
        ASSERT_GT(child, 0);
        std::string pending;
        long long last = reported;
        // After the first start, each kill waits for the saving to be under way, so that it lands
        // among the saves rather than in the start-up.
        if (kill > 0)
        {
            const int64_t deadline = MonotonicMicroseconds() + 20000000;
            while (last == reported && MonotonicMicroseconds() < deadline)
                DrainSteps(output, pending, last, MonotonicMicroseconds() + 10000);
            ASSERT_GT(last, reported) << "the writer reported no save";
        }
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
        DrainSteps(output, pending, last, MonotonicMicroseconds());
        close(output);

        if (!std::filesystem::exists(file))
        {
            ASSERT_EQ(last, 0) << "save.dat is gone";
            continue;
        }
        const std::string bytes = ReadWhole(file);
        ASSERT_EQ(bytes.size(), 596u) << "a torn save.dat";
        ASSERT_EQ(At32(bytes, 4), mainTag);
        ASSERT_EQ(bytes.substr(592), "nRpS");
        // The total distance and the best score change together.
        const long long total = At32(bytes, 36);
        EXPECT_EQ(At32(bytes, 28), total * 7);
        EXPECT_TRUE(total == last || total == last + 1)
            << "the file holds save " << total << ", the writer reported " << last;
        reported = total;
        if (HasFailure())
            return;
    }
}
