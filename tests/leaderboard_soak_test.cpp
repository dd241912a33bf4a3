// The program's menu with its leaderboard screen opened and closed again and again headless: each
// visit taps the screen's rows, its toggle, its paging and its platform buttons at random, then
// closes it. Each seed's soak must open and close the screen on every visit, switch boards, log no
// failure of the screen, and peak where a shorter soak of the same seed peaks once warmed up: a
// visit that leaks (rows, bindings, listeners) grows with the visits.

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

constexpr int c_frames = 3000;
constexpr int c_warmFrames = 1000;
constexpr int c_visit = 120;

// At 568 x 320 the workspace sits in the middle of the display; the menu's leaderboard button is
// anchored to the bottom right.
constexpr WorkspaceLayout c_layout = c_displayLayouts[1];

std::string RandomTimeline(uint32_t seed, size_t& visits)
{
    visits = 0;
    std::mt19937 random(seed);
    SoakTimeline timeline;
    const auto tap = [&timeline](int frame, float x, float y) { timeline.Tap(frame, c_layout.At(x, y)); };
    tap(250, 150, 160);
    // The screen's rows (six in sight), the toggle, "more" and the two platform buttons. "More"
    // has no service behind it here: it says so in a dialog, which is answered before the next tap.
    // The platform buttons open the game network's boards and achievements over the screen, whose
    // Done is tapped before the next tap.
    const std::pair<float, float> targets[] = {{150, 80},  {150, 116}, {150, 152}, {150, 188}, {150, 224},
                                               {150, 260}, {340, 206}, {426, 206}, {340, 256}, {426, 256}};
    constexpr size_t c_noticeTarget = 7;
    constexpr size_t c_firstPlatformTarget = 8;
    for (int start = 320; start + c_visit < c_frames; start += c_visit)
    {
        ++visits;
        timeline.Tap(start, c_layout.FromBottomRight(90, 34));
        for (int frame = start + 20; frame < start + c_visit - 30; frame += 8 + static_cast<int>(random() % 10))
        {
            const size_t index = random() % std::size(targets);
            tap(frame, targets[index].first, targets[index].second);
            if (index == c_noticeTarget)
                timeline.Answer(frame + 4);
            else if (index >= c_firstPlatformTarget)
                tap(frame + 4, 394, 32);
        }
        tap(start + c_visit - 15, 446, 34);
    }
    return timeline.Text();
}

class LeaderboardSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(LeaderboardSoak, VisitsToTheBoardsOpenCloseAndHoldTheirSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_leaderboard_soak", seed);
    size_t visits = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, visits);
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak = RunSoak(folder, "568x320", c_warmFrames, c_frames);
    ASSERT_EQ(soak.status, 0);
    const std::string& log = soak.log;
    const std::string& trace = soak.trace;
    EXPECT_GE(visits, 20u);
    EXPECT_EQ(Count(trace, " show Leaderboards\n"), visits) << trace;
    EXPECT_EQ(Count(trace, " remove Leaderboards\n"), visits);
    EXPECT_GE(Count(trace, " trigger ToggleLeaderboards\n"), 2u);
    EXPECT_GE(Count(trace, " trigger ShowMedalTally\n"), 2u);
    // Each of the network's views a platform button opened was taken down by its Done.
    for (const char* view : {"GameKitLeaderboard", "GameKitAchievements"})
        EXPECT_EQ(Count(trace, std::string(" show ") + view + "\n"), Count(trace, std::string(" remove ") + view + "\n"))
            << view;
    EXPECT_EQ(Count(log, "does not load"), 0u) << log;
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LeaderboardSoak, ::testing::Values(11u, 4242u));
} // namespace
