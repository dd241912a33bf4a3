// A first launch played with a player's random taps: the hero's lessons on the menu are up from
// the first menu frame, and taps fall anywhere on the display or on the buttons a new player goes
// for (the first event's page, the classic badge, PLAY, the menu's corner buttons). Each seed's
// soak must keep going through its frames, move the lessons on, start runs from them, end no run
// while the hero's word covers it, ask for no step the tutorial lacks, and peak where a shorter
// soak of the same seed peaks.

#include "tests/menu_soak_support.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
            // Below the play screen's currency buckets, which open the store: the store has a soak
            // of its own, and a new player's taps there would hold the lessons' runs back.
            // Drawn one after the other, the height first: a call's arguments are evaluated in the
            // order each compiler chooses, and the seeds have to tap the same places in every build.
            const float y = static_cast<float>(36 + random() % 284);
            const float x = static_cast<float>(random() % 568);
            timeline.Tap(frame, At(x, y));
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

// What every lessons soak holds to: a run waits beneath the hero's word (none ends before the word
// has been tapped away), no step was asked for that the tutorial lacks, its screen loaded whole,
// and the size held.
void ExpectTheLessonsHeld(const SoakRuns& soak)
{
    EXPECT_EQ(EndsBeneathTheWord(soak.trace), "") << soak.trace;
    EXPECT_EQ(Count(soak.log, "Tutorial: "), 0u) << soak.log;
    EXPECT_EQ(Count(soak.log, "the screen Tutorial does not load"), 0u) << soak.log;
    EXPECT_TRUE(SizeHolds(soak));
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
    ExpectTheLessonsHeld(soak);
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MenuLessonsSoak, ::testing::Values(3u, 2027u));

// Random taps never make the third rung's kills, so this soak plays its way there: a player one
// kill short of the third rung's bronze, with the controls lesson done, is walked by the hero's
// lessons to that rung's run, which the run's touches play to a kill (fire at a steady beat, a jump
// where this level needs one) and on to its death; the revive is declined and the end screen
// collected, and back on the menu the bronze uncovers the weapons' prize, which hands the lessons
// over to the weapons. From there the taps are random. (The events' lesson after it needs the
// tutorial's 50 kills by the time the bronze is crossed, which a scripted run cannot reach in a
// soak's frames.)
constexpr int c_pastTheMonstersWarmFrames = 2400;
constexpr int c_pastTheMonstersFrames = 4800;
// The menu's lessons tapped through to the rung's page and PLAY; the run starts at frame 664, and
// its level is seeded from that frame, so these frames and the run's touches go together.
constexpr int c_lessonTaps[] = {250, 330, 400, 470};
constexpr int c_pageTap = 560;
constexpr int c_playTap = 660;
constexpr int c_fireFrom = 694;
constexpr int c_fireUntil = 1600;
constexpr int c_runJumps[] = {765};
// The medal's COLLECT, NO THANKS to the revive, the end screen's COLLECT; the lessons show at 1842.
constexpr int c_collectMedal = 1400;
constexpr int c_declineRevive = 1450;
constexpr int c_collectEnd = 1600;
constexpr int c_randomFrom = 1860;

std::string RunTouches()
{
    std::vector<std::pair<int, const char*>> lines;
    for (int frame = c_fireFrom; frame < c_fireUntil; frame += 14)
        lines.emplace_back(frame, " right 6");
    for (int jump : c_runJumps)
        lines.emplace_back(jump, " left 6");
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream touches;
    for (const auto& line : lines)
        touches << line.first << line.second << "\n";
    return touches.str();
}

std::string PastTheMonstersTimeline(uint32_t seed)
{
    std::mt19937 random(seed);
    SoakTimeline timeline;
    for (int frame : c_lessonTaps)
        timeline.Tap(frame, At(150, 160));
    timeline.Tap(c_pageTap, At(424, 226));
    timeline.Tap(c_playTap, At(284, 235));
    timeline.Tap(c_collectMedal, At(284, 213));
    timeline.Tap(c_declineRevive, At(284, 270));
    timeline.Tap(c_collectEnd, At(284, 270));
    for (int frame = c_randomFrom; frame < c_pastTheMonstersFrames - 20;)
    {
        // The height first, as above.
        const float y = static_cast<float>(random() % 320);
        const float x = static_cast<float>(random() % 568);
        timeline.Tap(frame, At(x, y));
        frame += 12 + static_cast<int>(random() % 40);
    }
    return timeline.Text();
}

TEST(MenuLessonsSoakPastTheMonsters, TheThirdRungsBronzeHandsTheLessonsOverToTheWeaponsAndTheTapsGoOn)
{
    const uint32_t seed = 5;
    const fs::path folder = SoakFolder("grave_runner_lessons_monsters_soak", seed);
    std::ofstream(folder / "timeline.txt") << PastTheMonstersTimeline(seed);
    std::ofstream(folder / "touches.txt") << RunTouches();
    std::ofstream(folder / "profile.json")
        << R"({"attributes": {"characterIndex": 0, "gemBagP": 0, "tutorial": 4, "tute": 1, "gameCount": 6},)"
           R"( "balances": {"coins": 0, "gems": 5, "energy": 6000, "rufusXP": 500}, "inventory": {"Shotgun": 1},)"
           R"( "highestUnlockedLevel": 2, "eventBest": {"ev03": 19}})";
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak = RunSoak(folder, c_layout.name, c_pastTheMonstersWarmFrames, c_pastTheMonstersFrames, true,
                                  {"--splash", "--run-profile", (folder / "profile.json").string(), "--run-touches",
                                   (folder / "touches.txt").string()});
    ASSERT_EQ(soak.status, 0);
    const std::string& log = soak.log;
    const std::string& trace = soak.trace;
    // The rung's run made its kill and earned the bronze, and the menu it came back to handed the
    // lessons over once, before the random taps began.
    EXPECT_EQ(Count(trace, " trigger MedalToastPopup\n"), 1u) << trace;
    const size_t handed = trace.find(" step tutorial_newweapons\n");
    ASSERT_NE(handed, std::string::npos) << trace;
    EXPECT_LT(std::stoi(trace.substr(trace.rfind('\n', handed) + 1)), c_randomFrom) << trace;
    EXPECT_EQ(Count(trace, " step tutorial_newweapons\n"), 1u) << trace;
    // The taps went on from there: the menu kept answering them.
    EXPECT_GE(Count(log, "grave-runner: state 2 entered"), 2u) << trace;
    EXPECT_GT(Count(trace.substr(handed), " trigger "), 5u) << trace;
    ExpectTheLessonsHeld(soak);
    if (!HasFailure())
        fs::remove_all(folder);
}
} // namespace
