// The character screen opened from the menu's hero button again and again, headless, with a
// player's random taps on its buttons (stats, swap, the selection arrows and page, level-up, buy,
// restore) before leaving through the exit, which first closes a stats table left open. Each seed's
// soak must keep coming back to the menu, reopen the screen every round, and peak where a shorter
// soak of the same seed peaks once warmed up.

#include "tests/menu_soak_support.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr int c_frames = 2700;
constexpr int c_warmFrames = 900;
constexpr int c_round = 220;

// At 568 x 320, a point of the centred workspace, and one of the display from its top left.
constexpr WorkspaceLayout c_layout = c_displayLayouts[1];

std::string At(int x, int y)
{
    return c_layout.At(static_cast<float>(x), static_cast<float>(y));
}

std::string RandomTimeline(uint32_t seed, size_t& rounds)
{
    rounds = 0;
    std::mt19937 random(seed);
    SoakTimeline timeline;
    const auto tap = [&timeline](int frame, const std::string& at) { timeline.Tap(frame, at); };
    // The screen's buttons: the four stats, swap, the arrows, the page, level-up, buy and restore.
    // The sandbox store answers the restore a few frames later in a dialog, which is closed
    // before the next tap.
    const std::pair<int, int> targets[] = {{383, 58},  {383, 88}, {383, 118}, {383, 148}, {228, 250}, {23, 92},
                                           {153, 92},  {88, 92},  {383, 212}, {228, 212}, {85, 293}};
    constexpr size_t c_restore = std::size(targets) - 1;
    tap(250, At(150, 160));
    for (int start = 300; start + c_round < c_frames; start += c_round)
    {
        ++rounds;
        // The hero button, bottom left.
        tap(start, c_layout.FromBottomLeft(34, 34));
        int frame = start + 30;
        const int presses = 3 + static_cast<int>(random() % 4);
        for (int i = 0; i < presses; ++i)
        {
            // A restore's dialog takes frames of its own: the presses leave the exit its time.
            if (frame + 30 > start + c_round - 70)
                break;
            const size_t index = random() % std::size(targets);
            tap(frame, At(targets[index].first, targets[index].second));
            // The restore's outcome comes in the store's own dialog: its OK closes it.
            if (index == c_restore)
            {
                tap(frame + 24, At(240, 212));
                frame += 24;
            }
            frame += 12 + static_cast<int>(random() % 14);
        }
        // Exit: the first press may only close the stats table. Pressed near its right-hand edge,
        // past the menu's leaderboard button beneath, which the second press finds when the first
        // has closed the screen.
        tap(start + c_round - 70, At(463, 290));
        tap(start + c_round - 40, At(463, 290));
    }
    return timeline.Text();
}

class CharacterScreenSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(CharacterScreenSoak, VisitsKeepComingBackAndHoldTheirSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_character_soak", seed);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds);
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak = RunSoak(folder, "568x320", c_warmFrames, c_frames);
    ASSERT_EQ(soak.status, 0);
    const std::string& log = soak.log;
    const std::string& trace = soak.trace;
    // Every round opens the screen and leaves it again.
    EXPECT_GE(rounds, 10u);
    EXPECT_EQ(Count(trace, " show RufusScreen\n"), rounds) << trace;
    EXPECT_EQ(Count(trace, " remove RufusScreen\n"), rounds) << trace;
    EXPECT_GE(Count(trace, " trigger Stat"), 1u);
    // Nothing is bought or levelled without coins or a store.
    EXPECT_EQ(Count(log, "RufusScreen: the purchase"), 0u) << log;
    EXPECT_EQ(Count(log, "Tutorial: "), 0u) << log;
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CharacterScreenSoak, ::testing::Values(11u, 4242u));
} // namespace
