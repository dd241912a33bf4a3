// A placement's state file survives a kill at any moment: a child program counts shows and saves
// them through the placement's update again and again and is killed at random moments; after each
// kill the file holds the last count the child reported or the next one, as 24 whole bytes.

#include "engine/core/test_child_process.h"
#include "engine/core/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace
{
uint32_t BigEndian32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}
} // namespace

TEST(AdStateKillTest, AKillAtAnyMomentLeavesTheLastWholeStateOrTheNext)
{
    Plinth::Testing::TempFolder documents("ad-state-kill-documents");
    const std::filesystem::path file = documents.Path() / "advertising/placement/ReviveVideo.state";

    std::mt19937 random(20261231u);
    std::uniform_int_distribution<int> delay(0, 20000);
    long long reported = 0;
    for (int kill = 0; kill < 100; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const long long last = Plinth::Testing::KillWhileWriting({AD_STATE_WRITER, documents.Path().string()},
                                                                 reported, delay(random));
        ASSERT_GT(last, reported) << "the writer reported no save, or ended by itself";

        const std::string bytes = Plinth::Testing::ReadWholeFile(file);
        ASSERT_EQ(bytes.size(), 24u) << "a torn or missing state file";
        ASSERT_EQ(BigEndian32(bytes, 0), 0xFFFF0001u);
        const long long count = BigEndian32(bytes, 20);
        EXPECT_TRUE(count == last || count == last + 1)
            << "the file holds count " << count << ", the writer reported " << last;
        reported = count;
        if (HasFailure())
            return;
    }
}
