// The menu's lessons and its event page tapped in the running program, headless, at each display
// size: the title tapped away, two taps on the hero's pop-up move his lesson on and end it, a tap
// on the page of the first event opens its play screen, and its lit PLAY starts the run, whose own
// lesson then takes a tap. Pressing the same components
// from code works whatever the screens declare; only a touch through the interface shows whether
// it reaches them.

#include "tests/run_program.h"
#include "tests/screen_trace.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Host frames of the taps; the splash has ended by 180, the menu's lesson is up by 290.
constexpr int c_titleTap = 250;
constexpr int c_heroTaps[] = {300, 340};
constexpr int c_eventTap = 400;
constexpr int c_playHintTap = 460;
constexpr int c_playTap = 520;
constexpr int c_runTap = 620;
constexpr int c_frames = 660;

// The program along the taps into a fresh folder; its screen trace, or "" when it failed.
std::string Play(const WorkspaceLayout& layout, bool lessons, const std::string& tag)
{
    const fs::path folder = fs::temp_directory_path() /
                            ("grave_runner_menu_taps_" + std::to_string(getpid()) + "_" + tag + "_" + layout.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        const auto tap = [&timeline](int frame, const std::string& at)
        { timeline << frame << " touch down 0 " << at << "\n" << frame + 2 << " touch up 0\n"; };
        tap(c_titleTap, layout.At(150, 160));
        // The hero's barrier covers the whole display and holds its taps: the first falls on the
        // classic badge beneath, which must not open its play screen.
        if (lessons)
        {
            tap(c_heroTaps[0], layout.At(380, 150));
            tap(c_heroTaps[1], "0.5000 0.5000");
        }
        // The first event's page, "Run Rufus Run", below the classic badge.
        tap(c_eventTap, layout.At(380, 226));
        if (lessons)
        {
            // The play screen's hint, then its PLAY, lit above the blackout; then the run's
            // first lesson.
            tap(c_playHintTap, "0.5000 0.5000");
            tap(c_playTap, layout.At(240, 235));
            tap(c_runTap, "0.5000 0.5000");
        }
    }
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                          "--headless",
                                          "--layout",
                                          std::string(layout.name),
                                          "--frames",
                                          std::to_string(c_frames),
                                          "--frame-interval",
                                          "0.016666",
                                          "--timeline",
                                          (folder / "timeline.txt").string(),
                                          "--screen-trace",
                                          (folder / "trace.txt").string(),
                                          "--documents",
                                          (folder / "documents").string(),
                                          "--caches",
                                          (folder / "caches").string()};
    if (!lessons)
        arguments.push_back("--no-menu-lessons");
    const int status =
        RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str(), Pixels::Skipped);
    EXPECT_EQ(status, 0) << ReadText(folder / "output.txt");
    const std::string trace = status == 0 ? ReadText(folder / "trace.txt") : std::string();
    fs::remove_all(folder);
    return trace;
}

TEST(MenuTaps, TheHerosTapsMoveHisLessonOnAndTheHighlightsLeadIntoTheRun)
{
    for (const WorkspaceLayout& layout : c_displayLayouts)
    {
        SCOPED_TRACE(layout.name);
        const std::string trace = Play(layout, true, "lessons");
        ASSERT_FALSE(trace.empty());
        // Each tap on the barrier asks the lesson on (the trace's frames are the game's, one
        // behind the host's); the second ends it and the pop-up goes.
        const std::vector<int> advanced = TraceFrames(trace, "trigger", "AdvanceRufusPopup");
        ASSERT_EQ(advanced.size(), 4u) << trace;
        EXPECT_EQ(advanced[0], c_heroTaps[0] - 1);
        EXPECT_EQ(advanced[1], c_heroTaps[1] - 1);
        const std::vector<int> dismissed = TraceFrames(trace, "trigger", "OnRufusPopupDismissed");
        ASSERT_GE(dismissed.size(), 1u) << trace;
        EXPECT_GT(dismissed[0], advanced[1]);
        // With the greeting over, the first event's page takes the tap and opens the play screen,
        // the only one opened.
        const std::vector<int> play = TraceFrames(trace, "show", "PlayScreen");
        ASSERT_EQ(play.size(), 1u) << trace;
        EXPECT_GT(play[0], c_eventTap);
        EXPECT_LE(play[0], c_eventTap + 2);
        // There the hint's tap leads to PLAY, lit, whose press starts the run and ends the
        // highlight, so the run's own lesson shows and takes the next tap.
        EXPECT_EQ(advanced[2], c_playHintTap - 1);
        const std::vector<int> pressed = TraceFrames(trace, "trigger", "PlayPressed");
        ASSERT_EQ(pressed.size(), 1u) << trace;
        EXPECT_EQ(pressed[0], c_playTap - 1);
        EXPECT_EQ(TraceFrames(trace, "show", "InGame").size(), 1u) << trace;
        EXPECT_EQ(advanced[3], c_runTap - 1);
    }
}

TEST(MenuTaps, WithoutTheLessonsATapOnTheEventPageOpensItsPlayScreen)
{
    const std::string trace = Play(c_displayLayouts[0], false, "plain");
    ASSERT_FALSE(trace.empty());
    const std::vector<int> play = TraceFrames(trace, "show", "PlayScreen");
    ASSERT_EQ(play.size(), 1u) << trace;
    EXPECT_GT(play[0], c_eventTap);
    EXPECT_LE(play[0], c_eventTap + 2);
}
// A screen over the menu holds the taps on its backdrop: with the settings open, taps on the
// spots of the menu's leaderboard and hero buttons and of the first event's page, all bare panel on
// the settings, open nothing beneath; once the settings have gone the same spot opens the boards.
TEST(MenuTaps, ThePopUpsBackdropHoldsTapsFromTheMenuBeneath)
{
    const WorkspaceLayout& layout = c_displayLayouts[1];
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_menu_taps_" + std::to_string(getpid()) + "_held");
    fs::remove_all(folder);
    fs::create_directories(folder);
    constexpr int c_settingsTap = 300;
    constexpr int c_heldTaps[] = {340, 370, 400};
    constexpr int c_exitTap = 440;
    constexpr int c_boardsTap = 500;
    {
        std::ofstream timeline(folder / "timeline.txt");
        const auto tap = [&timeline](int frame, const std::string& at)
        { timeline << frame << " touch down 0 " << at << "\n" << frame + 2 << " touch up 0\n"; };
        tap(c_titleTap, layout.At(150, 160));
        tap(c_settingsTap, layout.FromBottomRight(34, 35));
        tap(c_heldTaps[0], layout.FromBottomRight(106, 35));
        tap(c_heldTaps[1], layout.FromBottomLeft(34, 35));
        // Right of the settings' privacy button: a tap on the button itself would open its page,
        // or say it cannot.
        tap(c_heldTaps[2], layout.At(438, 230));
        tap(c_exitTap, layout.At(446, 34));
        tap(c_boardsTap, layout.FromBottomRight(106, 35));
    }
    const int status = RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout", layout.name,
                                   "--frames", "560", "--frame-interval", "0.016666", "--timeline",
                                   (folder / "timeline.txt").string(), "--screen-trace", (folder / "trace.txt").string(),
                                   "--documents", (folder / "documents").string(), "--caches",
                                   (folder / "caches").string()},
                                  nullptr, (folder / "output.txt").string().c_str(), Pixels::Skipped);
    ASSERT_EQ(status, 0) << ReadText(folder / "output.txt");
    const std::string trace = ReadText(folder / "trace.txt");
    const std::vector<int> settings = TraceFrames(trace, "show", "SettingsScreen");
    ASSERT_EQ(settings.size(), 1u) << trace;
    EXPECT_LT(settings[0], c_heldTaps[0]);
    EXPECT_EQ(TraceFrames(trace, "show", "PlayScreen").size(), 0u) << trace;
    EXPECT_EQ(TraceFrames(trace, "show", "RufusScreen").size(), 0u) << trace;
    const std::vector<int> boards = TraceFrames(trace, "show", "Leaderboards");
    ASSERT_EQ(boards.size(), 1u) << trace;
    EXPECT_GT(boards[0], c_boardsTap - 2);
    fs::remove_all(folder);
}
} // namespace
