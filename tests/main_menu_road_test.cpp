// Runs the built program headless along its road at each of the three display sizes, without the
// menu's lessons (the road test plays a first launch with them): past the splash to the title, a tap
// to the main menu with the hero in the lab, the settings opened from the
// menu with the music switched off (the stored switches follow), the settings left, the classic play
// screen opened and play pressed: after the fade the run is entered. The frames it saves are held
// against golden images; PLINTH_UPDATE_GOLDENS=1 rewrites them from the frames of the run.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/run_program.h"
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

// The frames of the program's statistics from `from` on that allocated on the game's thread, as
// " frame:allocations"; `counted` is how many frames from `from` on the statistics gave.
std::string AllocatingFrames(const std::string& log, int from, int& counted)
{
    counted = 0;
    std::string allocating;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        unsigned long long frame = 0;
        double update = 0.0;
        double draw = 0.0;
        unsigned long long all = 0;
        unsigned long long own = 0;
        if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu", &frame,
                        &update, &draw, &all, &own) != 5 ||
            frame < static_cast<unsigned long long>(from))
            continue;
        ++counted;
        if (own != 0)
            allocating += " " + std::to_string(frame) + ":" + std::to_string(own);
    }
    return allocating;
}

// The host frames the timeline's taps land on; the splash has ended by frame 180.
constexpr int c_titleTap = 250;
constexpr int c_settingsTap = 300;
constexpr int c_musicTap = 340;
constexpr int c_exitTap = 380;
constexpr int c_classicTap = 430;
constexpr int c_playTap = 480;

TEST(MainMenuRoad, TitleMenuSettingsAndPlayAtEachDisplaySize)
{
    struct Shot
    {
        int frame;
        const char* name;
    };
    const Shot shots[] = {{220, "title"}, {290, "menu"}, {370, "settings"}, {470, "play_screen"}};

    for (const WorkspaceLayout& layout : c_displayLayouts)
    {
        SCOPED_TRACE(layout.name);
        const fs::path folder =
            fs::temp_directory_path() / ("grave_runner_road_" + std::to_string(getpid()) + "_" + layout.name);
        fs::create_directories(folder);
        {
            std::ofstream timeline(folder / "timeline.txt");
            const auto tap = [&timeline](int frame, const std::string& at)
            { timeline << frame << " touch down 0 " << at << "\n" << frame + 2 << " touch up 0\n"; };
            tap(c_titleTap, layout.At(150, 160));
            tap(c_settingsTap, layout.FromBottomRight(34, 34));
            tap(c_musicTap, layout.At(145, 90));
            tap(c_exitTap, layout.At(446, 34));
            tap(c_classicTap, layout.At(380, 150));
            tap(c_playTap, layout.At(240, 235));
        }
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                              "--headless",
                                              "--no-menu-lessons",
                                              "--layout",
                                              layout.name,
                                              "--frames",
                                              "560",
                                              "--frame-interval",
                                              "0.016666",
                                              "--timeline",
                                              (folder / "timeline.txt").string(),
                                              "--documents",
                                              (folder / "documents").string(),
                                              "--caches",
                                              (folder / "caches").string()};
        for (const Shot& shot : shots)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(shot.frame) + ":" + (folder / (std::string(shot.name) + ".png")).string());
        }
        const fs::path output = folder / "output.txt";
        ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0);
        const std::string log = ReadText(output);

        // The menu from the start, then the run once play was pressed and the fade had ended.
        EXPECT_NE(log.find("grave-runner: state 2 entered at game frame 1,"), std::string::npos) << log;
        const size_t run = log.find("grave-runner: state 1 entered at game frame ");
        ASSERT_NE(run, std::string::npos) << log;
        const int runFrame = std::atoi(log.c_str() + run + std::string("grave-runner: state 1 entered at game frame ").size());
        EXPECT_GT(runFrame, c_playTap);
        EXPECT_LT(runFrame, c_playTap + 30);

        // The music switch was turned off and stored; the sound effects' switch stays on.
        std::string stored;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "documents"))
        {
            if (entry.path().filename() == "settings.xml")
                stored = ReadText(entry.path());
        }
        EXPECT_NE(stored.find("name=\"MUSIC_ENABLED\" val=\"false\""), std::string::npos) << stored;
        EXPECT_NE(stored.find("name=\"AUDIO_ENABLED\" val=\"true\""), std::string::npos) << stored;

        for (const Shot& shot : shots)
        {
            Frame frame;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(shot.name) + ".png")).string(), frame.rgba,
                                                   frame.width, frame.height))
                << shot.name;
            EXPECT_EQ(Compare(frame, std::string("road_") + shot.name + "_" + layout.name), "") << shot.name;
        }
        fs::remove_all(folder);
    }
}

// The whole road in one timeline, the credits on the way: the title tapped, the music switched off
// in the settings, the credits opened and rolled for five seconds, closed, the settings left, the
// classic play screen opened and play pressed; after the fade the run is entered. The credits are
// caught mid-roll over the settings.
TEST(MainMenuRoad, TheCreditsRollOnTheWayToARun)
{
    const WorkspaceLayout layout{"480x320", 480, 320};
    constexpr int creditsTap = 380;
    constexpr int closeTap = 700;
    constexpr int exitTap = 740;
    constexpr int classicTap = 790;
    constexpr int playTap = 840;
    constexpr int midRoll = 650;
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_credits_" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        const auto tap = [&timeline](int frame, const std::string& at)
        { timeline << frame << " touch down 0 " << at << "\n" << frame + 2 << " touch up 0\n"; };
        tap(c_titleTap, layout.At(150, 160));
        tap(c_settingsTap, layout.FromBottomRight(34, 34));
        tap(c_musicTap, layout.At(145, 90));
        tap(creditsTap, layout.At(335, 140));
        tap(closeTap, layout.At(240, 282));
        tap(exitTap, layout.At(446, 34));
        tap(classicTap, layout.At(380, 150));
        tap(playTap, layout.At(240, 235));
    }
    const fs::path shot = folder / "credits.png";
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout", layout.name,
                                                "--frames", "920", "--frame-interval", "0.016666",
                                                "--timeline", (folder / "timeline.txt").string(),
                                                "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string(),
                                                "--save-frame", std::to_string(midRoll) + ":" + shot.string()};
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0);
    const std::string log = ReadText(output);

    const std::string entered = "grave-runner: state 1 entered at game frame ";
    const size_t run = log.find(entered);
    ASSERT_NE(run, std::string::npos) << log;
    const int runFrame = std::atoi(log.c_str() + run + entered.size());
    EXPECT_GT(runFrame, playTap);
    EXPECT_LT(runFrame, playTap + 30);
    // Only the one run: nothing on the way started another.
    EXPECT_EQ(log.find(entered, run + 1), std::string::npos) << log;

    std::string stored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "documents"))
    {
        if (entry.path().filename() == "settings.xml")
            stored = ReadText(entry.path());
    }
    EXPECT_NE(stored.find("name=\"MUSIC_ENABLED\" val=\"false\""), std::string::npos) << stored;

    Frame frame;
    ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(shot.string(), frame.rgba, frame.width, frame.height));
    EXPECT_EQ(Compare(frame, "road_credits_480x320"), "");
    fs::remove_all(folder);
}

// Once the title is tapped away and the settings have been opened and left again, the menu's frames
// (the hero on the treadmill in the lab, the menu's screens) allocate nothing on the game's thread:
// what they draw was made when the menu loaded and is reused. The first frame the menu draws after
// the splash is reported, as start-up is measured to it. The driver's allocations inside its calls
// are counted apart and not held to it.
TEST(MainMenuRoad, TheMenusSteadyFramesAllocateNothingOnTheGamesThread)
{
    const WorkspaceLayout layout{"480x320", 480, 320};
    // The settings' exit has slid its screens away by then.
    constexpr int firstSteady = c_exitTap + 120;
    constexpr int frames = firstSteady + 900;
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_steady_" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        const auto tap = [&timeline](int frame, const std::string& at)
        { timeline << frame << " touch down 0 " << at << "\n" << frame + 2 << " touch up 0\n"; };
        tap(c_titleTap, layout.At(150, 160));
        tap(c_settingsTap, layout.FromBottomRight(34, 34));
        tap(c_exitTap, layout.At(446, 34));
    }
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--stats",
                                                "--frames", std::to_string(frames), "--frame-interval", "0.016666",
                                                "--timeline", (folder / "timeline.txt").string(),
                                                "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string()};
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0);
    const std::string log = ReadText(output);

    const std::string shown = "grave-runner: the menu's first frame drawn at game frame ";
    const size_t at = log.find(shown);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 4000);
    // Once, after the splash and before the title's tap.
    const int shownFrame = std::atoi(log.c_str() + at + shown.size());
    EXPECT_GT(shownFrame, 60);
    EXPECT_LT(shownFrame, c_titleTap);
    EXPECT_EQ(log.find(shown, at + 1), std::string::npos);

    int counted = 0;
    EXPECT_EQ(AllocatingFrames(log, firstSteady, counted), "")
        << "menu frames that allocated on the game's thread (host frame:allocations)";
    EXPECT_EQ(counted, frames - firstSteady);
    if (!HasFailure())
        fs::remove_all(folder);
}

// With the ads on, back from a run: the house banner shown, the gift's video ready and the sticker
// turned to the gift, its box hopping. Those frames allocate nothing on the game's thread either.
TEST(MainMenuRoad, WithTheAdsOnTheMenusFramesAfterARunAllocateNothing)
{
    const WorkspaceLayout layout{"480x320", 480, 320};
    // The title, the classic-run badge, PLAY, and COLLECT once the hero has fallen; the menu is back
    // by 902 and its screens have slid in by the first steady frame.
    constexpr int collectTap = 900;
    constexpr int firstSteady = collectTap + 100;
    constexpr int frames = firstSteady + 900;
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_ads_steady_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        const auto tap = [&timeline](int frame, const std::string& at)
        { timeline << frame << " touch down 0 " << at << "\n" << frame + 2 << " touch up 0\n"; };
        tap(c_titleTap, layout.At(150, 160));
        tap(320, layout.At(380, 150));
        tap(370, layout.At(240, 235));
        tap(collectTap, layout.At(240, 270));
        std::ofstream(folder / "answers.json") << R"({"ads": {"delay": 0}})";
    }
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--stats",
                                                "--frames", std::to_string(frames), "--frame-interval", "0.016666",
                                                "--timeline", (folder / "timeline.txt").string(),
                                                "--platform-sandbox", (folder / "answers.json").string(),
                                                "--screen-trace", (folder / "trace.txt").string(),
                                                "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string()};
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0);
    const std::string log = ReadText(output);

    EXPECT_NE(ReadText(folder / "caches" / "sandbox" / "ads.log").find("banner house-banner fill"), std::string::npos);
    // The box hops on the sticker only while the gift is offered; it hops in the steady frames.
    const std::string trace = ReadText(folder / "trace.txt");
    EXPECT_NE(trace.find("state 1\n"), std::string::npos) << "no run was played";
    int hops = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
    {
        int frame = 0;
        char name[64] = {};
        if (std::sscanf(line.c_str(), "%d trigger %63s", &frame, name) == 2 && frame >= firstSteady &&
            std::string(name) == "GiftBounce")
            ++hops;
    }
    EXPECT_GE(hops, 3) << trace;

    int counted = 0;
    EXPECT_EQ(AllocatingFrames(log, firstSteady, counted), "")
        << "menu frames that allocated on the game's thread (host frame:allocations)";
    EXPECT_EQ(counted, frames - firstSteady);
    if (!HasFailure())
        fs::remove_all(folder);
}
} // namespace
