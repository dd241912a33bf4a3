// A first launch played with a player's random taps: the hero's lessons on the menu are up from
// the first menu frame, and taps fall anywhere on the display or on the buttons a new player goes
// for (the first event's page, the classic badge, PLAY, the menu's corner buttons). Each seed's
// soak must keep going through its frames, move the lessons on, start runs from them, end no run
// while the hero's word covers it, ask for no step the tutorial lacks, and peak where a shorter
// soak of the same seed peaks.

#include "tests/menu_soak_support.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr int c_frames = 4800;
constexpr int c_warmFrames = 1200;

// At 568 x 320 a unit of the workspace is a point of the display; the taps are placed on the
// display, from its top left.
constexpr WorkspaceLayout c_layout = c_displayLayouts[1];

std::string At(float x, float y)
{
    return c_layout.AtDisplay(x, y);
}

std::string RandomTimeline(uint32_t seed)
{
    std::mt19937 random(seed);
    SoakTimeline timeline;
    timeline.Tap(250, At(150, 160));
    // The event's page, the classic badge, PLAY, the run's two halves, the end screen's COLLECT and
    // its medal's, the hero, leaderboard and settings buttons, the settings', the news reader's and
    // the pause menu's ways out: on the display, where the screens' centred buttons lie 44 points
    // right of their places in the workspace and the anchored ones keep to the edges.
    const std::pair<float, float> buttons[] = {{424, 226}, {424, 150}, {284, 235}, {90, 160},  {480, 160},
                                               {284, 270}, {284, 213}, {34, 285},  {462, 285}, {534, 285},
                                               {490, 34},  {450, 42},  {200, 166}};
    for (int frame = 300; frame < c_frames - 20;)
    {
        // Mostly the buttons: a new player goes for what he sees.
        if (random() % 5 != 0)
        {
            const auto& [x, y] = buttons[random() % std::size(buttons)];
            timeline.Tap(frame, At(x, y));
        }
        else
        {
            timeline.Tap(frame, At(static_cast<float>(random() % 568), static_cast<float>(random() % 320)));
        }
        frame += 12 + static_cast<int>(random() % 40);
    }
    return timeline.Text();
}

// The runs that ended while the hero's word over them was still up: the frames of such ends.
std::string EndsBeneathTheWord(const std::string& trace)
{
    std::istringstream lines(trace);
    bool covered = false;
    std::string ends;
    for (std::string line; std::getline(lines, line);)
    {
        const std::string what = line.substr(line.find(' ') + 1);
        if (what == "step evt_1_sprint_1" || what == "step evt_2_sprint_1")
            covered = true;
        else if (what == "trigger OnRufusPopupDismissed")
            covered = false;
        else if (covered && what == "show EndScreen")
            ends += line.substr(0, line.find(' ')) + " ";
    }
    return ends;
}

class MenuLessonsSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(MenuLessonsSoak, AFirstLaunchTappedAtRandomKeepsGoingThroughItsLessonsAndHoldsItsSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_lessons_soak", seed);
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed);
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak = RunSoak(folder, c_layout.name, c_warmFrames, c_frames, true);
    ASSERT_EQ(soak.status, 0);
    const std::string& log = soak.log;
    const std::string& trace = soak.trace;
    // The greeting came and was tapped on; runs started and came back to the menu.
    EXPECT_GE(Count(trace, " step evt_1_menu_1\n"), 1u) << trace;
    EXPECT_GE(Count(trace, " trigger OnRufusPopupDismissed\n"), 2u) << trace;
    const size_t runs = Count(log, "grave-runner: state 1 entered");
    EXPECT_GE(runs, 2u) << trace;
    EXPECT_GE(Count(log, "grave-runner: state 2 entered"), runs) << trace;
    // A run waits beneath the hero's word: none ends before the word has been tapped away.
    EXPECT_EQ(EndsBeneathTheWord(trace), "") << trace;
    // No step was asked for that the tutorial lacks, and its screen loaded whole.
    EXPECT_EQ(Count(log, "Tutorial: "), 0u) << log;
    EXPECT_EQ(Count(log, "the screen Tutorial does not load"), 0u) << log;
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MenuLessonsSoak, ::testing::Values(3u, 2027u));
} // namespace
