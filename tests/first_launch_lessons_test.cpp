// A first launch played as a new player plays it, headless: the title tapped where the menu's
// classic badge lies beneath it, the hero's welcome read through, the settings opened and closed,
// the first event started from its lit page and PLAY, every pop-up of the hero answered two seconds
// after it came, and the runs tapped as the lessons ask (fire first, then jump; then jumps and shots
// as the gaps come). The hero's word over a run holds the run, so no run dies beneath it; the
// controls lesson shows what it waits for; REPLAY restarts a run from a live PLAY; and the second
// run reaches the first event's bronze medal. PLINTH_UPDATE_GOLDENS=1 rewrites the pictures in
// tests/testdata/lessons.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/menu_soak_support.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Host frames of the road, from the title's tap on. Each pop-up is answered 120 frames (two
// seconds) after it came: the welcome's two words, the play screen's, and each run's.
constexpr int c_titleTap = 250;
constexpr int c_welcomeTaps[] = {310, 350};
constexpr int c_settingsOpen = 390;
constexpr int c_settingsClose = 470;
constexpr int c_eventTap = 520;
constexpr int c_playWordTap = 640;
constexpr int c_playTap = 700;
constexpr int c_runWordTap = 824;
// The controls lesson: its hints before any tap, then after the shot, then the jump that ends it.
constexpr int c_hintsShot = 870;
constexpr int c_fireTap = 880;
constexpr int c_jumpHintShot = 905;
constexpr int c_jumpTap = 920;
// The first run has ended by then with no tap of the player's: REPLAY, its play screen, PLAY.
constexpr int c_replayTap = 1250;
constexpr int c_replayShot = 1330;
constexpr int c_replayPlayTap = 1350;
constexpr int c_secondRunWordTap = 1474;
// From there a jump every c_stride frames, a shot half-way between, until the end.
constexpr int c_runTapsFrom = 1520;
constexpr int c_stride = 27;
constexpr int c_roadFrames = 3400;
constexpr int c_lessonFrames = 940;

// The display's thirds: the left one jumps, the right one fires.
constexpr const char* c_jump = "0.0600 0.6000";
constexpr const char* c_fire = "0.9400 0.6000";

std::string Timeline(const WorkspaceLayout& layout, int frames)
{
    SoakTimeline timeline;
    // Where the classic badge lies beneath the title.
    timeline.Tap(c_titleTap, layout.At(380, 150));
    for (int frame : c_welcomeTaps)
        timeline.Tap(frame, layout.At(240, 160));
    timeline.Tap(c_settingsOpen, layout.FromBottomRight(34, 35));
    timeline.Tap(c_settingsClose, layout.At(446, 34));
    timeline.Tap(c_eventTap, layout.At(380, 226));
    timeline.Tap(c_playWordTap, layout.At(240, 160));
    timeline.Tap(c_playTap, layout.At(240, 235));
    timeline.Tap(c_runWordTap, layout.At(240, 160));
    timeline.Tap(c_fireTap, c_fire);
    timeline.Tap(c_jumpTap, c_jump);
    if (frames > c_lessonFrames)
    {
        // The end screen's REPLAY, at the bottom right of its panel.
        timeline.Tap(c_replayTap, layout.At(385, 270));
        timeline.Tap(c_replayPlayTap, layout.At(240, 235));
        timeline.Tap(c_secondRunWordTap, layout.At(240, 160));
        for (int frame = c_runTapsFrom; frame < frames; frame += c_stride)
        {
            timeline.Tap(frame, c_jump);
            timeline.Tap(frame + c_stride / 2, c_fire);
        }
    }
    return timeline.Text();
}

struct Road
{
    int status = -1;
    std::string trace;
    std::string log;
};

// The road at a size for that many frames into `folder`, saving the named pictures by host frame.
Road Play(const WorkspaceLayout& layout, int frames, const fs::path& folder,
          const std::vector<std::pair<std::string, int>>& shots)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "timeline.txt") << Timeline(layout, frames);
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--layout", layout.name, "--frames",
                                          std::to_string(frames), "--frame-interval", "0.016666", "--timeline",
                                          (folder / "timeline.txt").string(), "--screen-trace",
                                          (folder / "trace.txt").string(), "--documents",
                                          (folder / "documents").string(), "--caches", (folder / "caches").string()};
    for (const auto& [name, frame] : shots)
    {
        arguments.push_back("--save-frame");
        arguments.push_back(std::to_string(frame) + ":" + (folder / (name + ".png")).string());
    }
    Road road;
    // A road read only by its trace draws no pixels.
    road.status = RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str(),
                             shots.empty() ? Pixels::Skipped : Pixels::Drawn);
    road.trace = ReadText(folder / "trace.txt");
    road.log = ReadText(folder / "output.txt");
    return road;
}

// The trace's lines "FRAME KIND NAME", in order.
struct Line
{
    int frame;
    std::string kind;
    std::string name;
};

std::vector<Line> Lines(const std::string& trace)
{
    std::vector<Line> lines;
    std::istringstream text(trace);
    for (std::string line; std::getline(text, line);)
    {
        std::istringstream words(line);
        Line parsed;
        if (words >> parsed.frame >> parsed.kind >> parsed.name)
            lines.push_back(parsed);
    }
    return lines;
}

// The frame of the first line of that kind and name at or after `from`, or -1.
int FrameOf(const std::vector<Line>& lines, const std::string& kind, const std::string& name, int from = 0)
{
    for (const Line& line : lines)
    {
        if (line.frame >= from && line.kind == kind && line.name == name)
            return line.frame;
    }
    return -1;
}

std::string Matches(const fs::path& folder, const std::string& name, const WorkspaceLayout& layout)
{
    Frame picture;
    if (!Plinth::Linux::ReadPngRGBA((folder / (name + ".png")).string(), picture.rgba, picture.width, picture.height))
        return "no picture " + name;
    return Compare(picture, "lessons/" + name + "_" + layout.name);
}

fs::path Folder(const std::string& tag, const WorkspaceLayout& layout)
{
    return fs::temp_directory_path() /
           ("grave_runner_first_launch_" + tag + "_" + std::to_string(getpid()) + "_" + layout.name);
}

// The controls lesson at each display size, one size a test so that the three run side by side:
// both halves say what they do until each is used, whichever is used first, and the two together
// end the lesson.
class FirstLaunchLessonsAtLayout : public ::testing::TestWithParam<size_t>
{
};

TEST_P(FirstLaunchLessonsAtLayout, TheControlsLessonShowsWhatItWaitsForInEitherOrder)
{
    const WorkspaceLayout& layout = c_displayLayouts[GetParam()];
    const fs::path folder = Folder("lesson", layout);
    const Road road = Play(layout, c_lessonFrames, folder, {{"hints", c_hintsShot}, {"jump_hint", c_jumpHintShot}});
    ASSERT_EQ(road.status, 0) << road.log;
    const std::vector<Line> lines = Lines(road.trace);
    const int run = FrameOf(lines, "state", "1");
    ASSERT_GT(run, 0) << road.trace;
    // The shot alone does not end the lesson; the jump after it does, and the run's medal
    // target comes up then.
    EXPECT_GE(FrameOf(lines, "trigger", "ShowBronzeTarget", run), c_jumpTap) << road.trace;
    EXPECT_EQ(FrameOf(lines, "show", "EndScreen"), -1) << road.trace;
    EXPECT_EQ(Matches(folder, "hints", layout), "");
    EXPECT_EQ(Matches(folder, "jump_hint", layout), "");
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, FirstLaunchLessonsAtLayout,
                         ::testing::Range(size_t{0}, std::size(c_displayLayouts)),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         { return LayoutEntryName(info.param); });

TEST(FirstLaunchLessons, TheFirstLaunchReachesTheFirstMedalWithNoRunEndingBeneathTheHerosWord)
{
    const WorkspaceLayout& layout = c_displayLayouts[0];
    const fs::path folder = Folder("road", layout);
    const Road road = Play(layout, c_roadFrames, folder, {{"replay_play_screen", c_replayShot}});
    ASSERT_EQ(road.status, 0) << road.log;
    const std::vector<Line> lines = Lines(road.trace);

    // The title's tap left the title alone: the menu's welcome came, not the classic play screen,
    // and once read through it did not come again when the settings closed.
    const int titleGone = FrameOf(lines, "remove", "TitleScreen");
    ASSERT_GT(titleGone, 0) << road.trace;
    EXPECT_EQ(FrameOf(lines, "trigger", "ClassicSprintPressed"), -1) << road.trace;
    EXPECT_EQ(FrameOf(lines, "step", "evt_1_menu_1"), titleGone) << road.trace;
    EXPECT_EQ(Count(road.trace, " step evt_1_menu_1\n"), 1u) << road.trace;
    EXPECT_GT(FrameOf(lines, "trigger", "SettingsClosed"), 0) << road.trace;

    // Each run's word came with the run and was answered two seconds later; the run it covered
    // went on well past its answer.
    const int firstRun = FrameOf(lines, "state", "1");
    const int firstEnd = FrameOf(lines, "show", "EndScreen");
    const int secondRun = FrameOf(lines, "state", "1", firstRun + 1);
    ASSERT_GT(firstRun, 0) << road.trace;
    ASSERT_GT(secondRun, firstEnd) << "REPLAY and its play screen's PLAY start a second run\n" << road.trace;
    for (const int run : {firstRun, secondRun})
    {
        SCOPED_TRACE(run);
        const int word = FrameOf(lines, "step", "evt_1_sprint_1", run - 10);
        const int answered = FrameOf(lines, "trigger", "OnRufusPopupDismissed", run);
        const int end = FrameOf(lines, "show", "EndScreen", run);
        ASSERT_GT(word, 0) << road.trace;
        EXPECT_GE(answered - word, 120) << road.trace;
        EXPECT_TRUE(end == -1 || end > answered + 120) << "the run ended at " << end << "\n" << road.trace;
    }

    // REPLAY brought the play screen back with nothing of the menu's lessons over it.
    EXPECT_EQ(FrameOf(lines, "step", "evt_1_retry_1", firstEnd), -1) << road.trace;
    EXPECT_EQ(FrameOf(lines, "step", "TutePlayLevel1", firstEnd), -1) << road.trace;
    EXPECT_EQ(Matches(folder, "replay_play_screen", layout), "");

    // The second run earns the first event's bronze.
    EXPECT_GT(FrameOf(lines, "trigger", "MedalToastPopup", secondRun), secondRun) << road.trace;
    EXPECT_EQ(Count(road.log, "Tutorial: "), 0u) << road.log;
    if (!HasFailure())
        fs::remove_all(folder);
}
} // namespace
