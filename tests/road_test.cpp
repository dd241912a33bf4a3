// The program's whole road, headless, at each of the three display sizes: splash, title, main
// menu, the classic play screen, a run paused from its button and resumed through the countdown,
// the hero's death and the end screen, COLLECT and the main menu again. The timelines, the screen
// traces and the pictures are tests/testdata/road's (scripts/record_road.sh records them again);
// the trace must match byte for byte, and a second run at one size gives the same trace.
// PLINTH_UPDATE_GOLDENS=1 rewrites the pictures from the run's frames.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

fs::path Data()
{
    const std::string source = __FILE__;
    return fs::path(source.substr(0, source.rfind('/'))) / "testdata" / "road";
}

// The pictures by name and host frame.
std::vector<std::pair<std::string, int>> Shots()
{
    std::vector<std::pair<std::string, int>> shots;
    std::ifstream in(Data() / "frames.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int frame = 0;
        if (fields >> name >> frame)
            shots.emplace_back(name, frame);
    }
    return shots;
}

// The first non-empty file of that name under the folder; empty when there is none.
fs::path FoundPath(const fs::path& folder, const char* name)
{
    if (!fs::exists(folder))
        return {};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.path().filename() == name && entry.file_size() > 0)
            return entry.path();
    }
    return {};
}

bool Found(const fs::path& folder, const char* name)
{
    return !FoundPath(folder, name).empty();
}

constexpr int c_roadFrames = 1430;

// One road at a size into a fresh folder; the exit status. With `extra` the program's arguments go on
// (statistics, another timeline, more frames).
int PlayRoad(const std::string& layout, const fs::path& folder, bool pictures,
             const std::vector<std::string>& extra = {}, long* peakKilobytes = nullptr)
{
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                          "--headless",
                                          "--layout",
                                          layout,
                                          "--frames",
                                          std::to_string(c_roadFrames),
                                          "--frame-interval",
                                          "0.016666",
                                          "--timeline",
                                          (Data() / ("timeline_" + layout + ".txt")).string(),
                                          "--screen-trace",
                                          (folder / "trace.txt").string(),
                                          "--documents",
                                          (folder / "documents").string(),
                                          "--caches",
                                          (folder / "caches").string()};
    if (pictures)
    {
        for (const auto& [name, frame] : Shots())
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(frame) + ":" + (folder / (name + ".png")).string());
        }
    }
    // Later options win: a longer road's frames and timeline replace the one road's.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(arguments, peakKilobytes, (folder / "output.txt").string().c_str());
}

fs::path FreshFolder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The game frame of the `nth` (from 1) trace line "FRAME KIND NAME" at or after frame `from`, or -1.
int TraceFrame(const std::string& trace, const std::string& kind, const std::string& name, int nth = 1, int from = 0)
{
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        int frame = 0;
        std::string k;
        std::string n;
        if (words >> frame >> k >> n && frame >= from && k == kind && n == name && --nth == 0)
            return frame;
    }
    return -1;
}

// One display size a test, so that the three roads run side by side.
class RoadAtLayout : public testing::TestWithParam<const char*>
{
};

TEST_P(RoadAtLayout, FromTheSplashThroughAPausedRunBackToTheMenu)
{
    const std::vector<std::pair<std::string, int>> shots = Shots();
    ASSERT_GE(shots.size(), 10u);
    const char* layout = GetParam();
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_" + std::to_string(getpid()) + "_" + layout);
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(PlayRoad(layout, folder, true, {"--check-draw-states"}), 0) << ReadText(folder / "output.txt");
    const std::string trace = ReadText(folder / "trace.txt");
    EXPECT_EQ(trace, ReadText(Data() / (std::string("trace_") + layout + ".txt")));
    // Loading drew every program and state the road draws, so no frame of it builds one.
    const std::string output = ReadText(folder / "output.txt");
    EXPECT_NE(output.find("The loading warm-up drew "), std::string::npos)
        << "the draw-state check did not run";
    const size_t missed = output.find("Drew a state the loading warm-up missed");
    EXPECT_EQ(missed, std::string::npos) << output.substr(missed == std::string::npos ? 0 : missed, 300);
    // The run was paused and resumed, and the road came back to the menu.
    EXPECT_NE(trace.find(" show Pause\n"), std::string::npos);
    EXPECT_NE(trace.find(" trigger ResumeButtonPressed\n"), std::string::npos);
    EXPECT_NE(trace.find(" show EndScreen\n"), std::string::npos);
    EXPECT_NE(trace.rfind(" show MainMenu\n"), trace.find(" show MainMenu\n"));
    // A first launch: the hero greets, and once his welcome has been read through the settings'
    // closing does not bring it back; after the run he points at the first event.
    EXPECT_GT(TraceFrame(trace, "remove", "SettingsScreen"), TraceFrame(trace, "trigger", "OnRufusPopupDismissed"));
    EXPECT_EQ(TraceFrame(trace, "step", "evt_1_menu_1", 2), -1);
    EXPECT_GT(TraceFrame(trace, "step", "evt_1_retry_1"), TraceFrame(trace, "show", "MainMenu", 2));
    EXPECT_GT(TraceFrame(trace, "step", "TutePlayLevel1"), TraceFrame(trace, "step", "evt_1_retry_1"));
    // The booked run is saved, and so is the music switched off in the settings.
    EXPECT_TRUE(Found(folder / "documents", "save.dat"));
    EXPECT_NE(ReadText(FoundPath(folder / "documents", "settings.xml")).find("\"MUSIC_ENABLED\" val=\"false\""),
              std::string::npos);
    for (const auto& [name, frame] : shots)
    {
        Frame picture;
        ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (name + ".png")).string(), picture.rgba, picture.width,
                                               picture.height))
            << name;
        EXPECT_EQ(Compare(picture, "road/" + name + "_" + layout), "") << name << " at " << frame;
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, RoadAtLayout, testing::Values("480x320", "568x320", "1024x768"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return "Layout" + name;
                         });

TEST(Road, TwoRoadsGiveTheSameTrace)
{
    std::string traces[2];
    for (int i = 0; i < 2; ++i)
    {
        const fs::path folder =
            fs::temp_directory_path() / ("grave_runner_road_again_" + std::to_string(getpid()) + "_" + std::to_string(i));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(PlayRoad("480x320", folder, false), 0) << ReadText(folder / "output.txt");
        traces[i] = ReadText(folder / "trace.txt");
        fs::remove_all(folder);
    }
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);
}

// The road with its frame statistics, the run as its own benchmark: a line for every frame, all drawn,
// and the median and the worst at the end; start-up reported at the menu's first frame, before the
// title is tapped; and the menu's and the run's steady frames allocate nothing on the game's thread.
// The steady stretches are read off the road's own trace: the menu from the settings' closing
// after the hero's greeting to the classic play screen, the run from its start to the pause and
// from the pause menu's leaving to the hero's death, and the menu again from its return to the tap on the hero's word. What the frames cost in
// time is the benchmark's (road_bench), not this test's: a loaded machine would fail it.
TEST(Road, TheFrameStatisticsCoverEveryFrameAndTheSteadyFramesAllocateNothing)
{
    const fs::path folder = FreshFolder("stats");
    ASSERT_EQ(PlayRoad("480x320", folder, false, {"--stats"}), 0) << ReadText(folder / "output.txt").substr(0, 4000);
    const std::string log = ReadText(folder / "output.txt");
    const std::string trace = ReadText(folder / "trace.txt");

    std::map<int, unsigned long long> own;
    int lines = 0;
    int drawn = 0;
    int inOrder = 0;
    std::string summary;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);)
    {
        unsigned long long frame = 0;
        double update = 0.0;
        double draw = 0.0;
        unsigned long long all = 0;
        unsigned long long mine = 0;
        if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu", &frame,
                        &update, &draw, &all, &mine) == 5)
        {
            inOrder += frame == static_cast<unsigned long long>(lines) ? 1 : 0;
            ++lines;
            drawn += line.find("(not drawn)") == std::string::npos ? 1 : 0;
            own[static_cast<int>(frame)] = mine;
        }
        else if (line.rfind("drawn frames ", 0) == 0)
            summary = line;
    }
    EXPECT_EQ(lines, c_roadFrames);
    EXPECT_EQ(inOrder, c_roadFrames);
    EXPECT_EQ(drawn, c_roadFrames);
    int summarised = 0;
    double median = 0.0;
    double worst = 0.0;
    unsigned long long worstFrame = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(), "drawn frames %d update+draw median %lf ms worst %lf ms (frame %llu)",
                          &summarised, &median, &worst, &worstFrame),
              4)
        << "the summary: \"" << summary << "\"";
    EXPECT_EQ(summarised, c_roadFrames);
    EXPECT_LE(median, worst);

    // Start-up ends at the menu's first frame, once, after the splash and before the title's tap.
    const std::string shown = "grave-runner: the menu's first frame drawn at game frame ";
    const size_t at = log.find(shown);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(shown, at + 1), std::string::npos);
    const int titleGone = TraceFrame(trace, "remove", "TitleScreen");
    const int startUp = std::atoi(log.c_str() + at + shown.size());
    EXPECT_GT(startUp, 60);
    EXPECT_LT(startUp, titleGone);

    const struct
    {
        const char* what;
        int from;
        int to;
    } stretches[] = {
        {"the menu once the hero's greeting and the settings are over", TraceFrame(trace, "remove", "SettingsScreen") + 2,
         TraceFrame(trace, "show", "PlayScreen") - 1},
        {"the run until its pause", TraceFrame(trace, "state", "1") + 2, TraceFrame(trace, "trigger", "PauseGame") - 1},
        {"the run from the resume to its death", TraceFrame(trace, "remove", "Pause") + 2,
         TraceFrame(trace, "show", "EndScreen") - 2},
        {"the menu again, under the hero's word", TraceFrame(trace, "state", "2", 2) + 3,
         TraceFrame(trace, "trigger", "DismissRufusPopup", 1, TraceFrame(trace, "step", "evt_1_retry_1"))},
    };
    for (const auto& stretch : stretches)
    {
        SCOPED_TRACE(stretch.what);
        // Long enough to mean something: over half a second at the least.
        ASSERT_GE(stretch.to - stretch.from, 40) << stretch.from << " to " << stretch.to;
        std::string allocating;
        for (int frame = stretch.from; frame < stretch.to; ++frame)
        {
            if (own[frame] != 0)
                allocating += " " + std::to_string(frame) + ":" + std::to_string(own[frame]);
        }
        EXPECT_EQ(allocating, "") << "frames that allocated on the game's thread (host frame:allocations)";
    }

    // Screens built ahead, hidden: the frame that shows one makes what showing it makes, not its
    // components (the settings' build made about 2 600 more on the game's thread, the end screen's
    // about 4 000).
    const struct
    {
        const char* what;
        int frame;
        unsigned long long most;
    } shows[] = {
        {"the settings' first frame", TraceFrame(trace, "show", "SettingsScreen"), 1000},
        {"the end screen's frame", TraceFrame(trace, "show", "EndScreen"), 1000},
    };
    for (const auto& show : shows)
    {
        SCOPED_TRACE(show.what);
        ASSERT_GT(show.frame, 0);
        // The show lands in the trace's frame or, drawn, in the host frame after it.
        EXPECT_LT(std::max(own[show.frame], own[show.frame + 1]), show.most) << "at host frame " << show.frame;
    }
    if (!HasFailure())
        fs::remove_all(folder);
}

// The road played three times in one process: the second and third start from the menu the one
// before came back to, as long after it as the first road's taps came after the title's. The third
// road's peak resident size stays within a small margin of the one road's. The menu's lessons would
// send a second road into the first event, so these roads leave them out and tap the classic run's
// buttons directly.
TEST(Road, ThreeRoadsInOneProcessPeakWhereOneRoadPeaks)
{
    // By host frame at points of the 480 x 320 workspace: the title, the classic badge, PLAY, the
    // pause button, RESUME and COLLECT. The road is back at its menu on 902.
    constexpr struct
    {
        int frame;
        float x;
        float y;
    } c_taps[] = {{250, 150, 160}, {320, 380, 150}, {370, 240, 235}, {420, 456, 22}, {470, 156, 166}, {900, 240, 270}};
    constexpr int c_roadStep = 902 - 250;
    constexpr long c_marginKilobytes = 8 * 1024;
    const fs::path folder = FreshFolder("three");
    {
        std::ofstream one(folder / "timeline_one.txt");
        std::ofstream three(folder / "timeline_three.txt");
        for (int road = 0; road < 3; ++road)
        {
            for (const auto& tap : c_taps)
            {
                if (road > 0 && tap.frame <= 300)
                    continue;
                const int frame = tap.frame + road * c_roadStep;
                std::ostringstream lines;
                lines << frame << " touch down 0 " << tap.x / 480.0f << " " << tap.y / 320.0f << "\n"
                      << frame + 2 << " touch up 0\n";
                three << lines.str();
                if (road == 0)
                    one << lines.str();
            }
        }
    }
    // Under the address sanitizer freed blocks wait in a quarantine of up to 256 MB before they are
    // reused, which would grow the peak however steady the program is; keep it small for the runs.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                                ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    KeepTheDriversMemorySteady();

    fs::create_directories(folder / "one");
    fs::create_directories(folder / "three");
    long onePeak = 0;
    ASSERT_EQ(PlayRoad("480x320", folder / "one", false,
                       {"--no-menu-lessons", "--timeline", (folder / "timeline_one.txt").string()}, &onePeak),
              0)
        << ReadText(folder / "one" / "output.txt");
    long threePeak = 0;
    ASSERT_EQ(PlayRoad("480x320", folder / "three", false,
                       {"--no-menu-lessons", "--frames", std::to_string(c_roadFrames + 2 * c_roadStep), "--timeline",
                        (folder / "timeline_three.txt").string()},
                       &threePeak),
              0)
        << ReadText(folder / "three" / "output.txt");
    const std::string trace = ReadText(folder / "three" / "trace.txt");
    // Three runs, each paused and resumed, each back at the menu.
    EXPECT_GT(TraceFrame(trace, "state", "1", 3), 0) << trace;
    EXPECT_GT(TraceFrame(trace, "remove", "Pause", 3), 0) << trace;
    EXPECT_GT(TraceFrame(trace, "state", "2", 4), TraceFrame(trace, "show", "EndScreen", 3)) << trace;
    EXPECT_LE(threePeak - onePeak, c_marginKilobytes) << "one road peaks at " << onePeak << " kB, three at "
                                                      << threePeak << " kB";
    if (!HasFailure())
        fs::remove_all(folder);
}

TEST(Road, AScreenTraceThatCannotBeMadeStopsTheProgramBeforeAnythingIsWritten)
{
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_bad_trace_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "10",
                                                "--screen-trace", (folder / "missing" / "trace.txt").string(),
                                                "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string()};
    EXPECT_EQ(RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str()), 2);
    const std::string output = ReadText(folder / "output.txt");
    EXPECT_NE(output.find("the screen trace"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder / "documents"));
    EXPECT_FALSE(fs::exists(folder / "caches"));
    fs::remove_all(folder);
}
} // namespace
