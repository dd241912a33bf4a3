// The game network in the built program, headless: a classic run's score reaches the sandbox's
// file as the player's best on the classic board; then, from the menu's boards, ALL BOARDS opens
// the network's board with the three friends and the player ranked (today only Mara and the new
// score), and AWARDS its achievements, each Done taking the view down; the older end screen opens
// the board too. The views at the three display sizes against golden images;
// PLINTH_UPDATE_GOLDENS=1 rewrites those from the run's frames.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/menu_soak_support.h"
#include "tests/run_program.h"
#include "tests/workspace_layout.h"

#include <json/reader.h>
#include <json/value.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr const char* c_player = "G:1000000001";

// The player's best on the classic board in the sandbox's file, or -1.
long long ClassicBest(const fs::path& documents)
{
    Json::Value root;
    Json::Reader().parse(ReadText(documents / "sandbox" / "gamekit.json"), root);
    long long best = -1;
    for (const Json::Value& score : root["scores"])
        if (score["playerID"].asString() == c_player && score["category"].asString() == "gc_classic_sprint")
            best = std::max<long long>(best, score["value"].asInt64());
    return best;
}

// A fresh folder of the test's own below the temporary folder.
fs::path FreshFolder(const std::string& name)
{
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_gamecenter_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The program headless for `frames` fixed frames at a layout, tapped by the folder's "timeline.txt",
// tracing its screens into "trace.txt", over the folder's documents and caches; `extra` follows.
std::vector<std::string> MenuArguments(const fs::path& folder, const std::string& layout, int frames,
                                       const std::vector<std::string>& extra = {})
{
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                          "--headless",
                                          "--no-menu-lessons",
                                          "--layout",
                                          layout,
                                          "--frames",
                                          std::to_string(frames),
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
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// One entry a display size, so that the sizes' runs go side by side.
class GameCenterProgramAtLayout : public ::testing::TestWithParam<size_t>
{
};

TEST_P(GameCenterProgramAtLayout, TheRunsBestReachesTheNetworkAndTheMenuOpensItsBoardAndAchievements)
{
    // The title, the menu's boards, ALL BOARDS, Today, Done, AWARDS, Done.
    const struct
    {
        int frame;
        float x;
        float y;
        bool fromBottomRight;
    } taps[] = {{250, 150, 160, false}, {320, 90, 34, true},    {380, 340, 256, false}, {440, 120, 93, false},
                {500, 394, 32, false},  {540, 426, 256, false}, {600, 394, 32, false}};
    const struct
    {
        int frame;
        const char* name;
    } shots[] = {{430, "board"}, {490, "today"}, {590, "achievements"}};
    const WorkspaceLayout& layout = c_displayLayouts[GetParam()];
    const fs::path folder = FreshFolder(layout.name);
    const std::vector<std::string> folders = {"--documents", (folder / "documents").string(), "--caches",
                                              (folder / "caches").string()};

    std::vector<std::string> run = {GRAVE_RUNNER_PROGRAM, "--headless", "--classic-run", "--frames", "12000"};
    run.insert(run.end(), folders.begin(), folders.end());
    // The run draws its pixels: its best reaches the network only once the local player has signed
    // in, which takes the machine's time, and a run that skipped them ended in under a second on a
    // loaded machine, before the sign-in had come back.
    ASSERT_EQ(RunProgram(run, nullptr, (folder / "run.txt").string().c_str()), 0)
        << ReadText(folder / "run.txt");
    const long long best = ClassicBest(folder / "documents");
    ASSERT_GT(best, 0) << ReadText(folder / "documents" / "sandbox" / "gamekit.json");

    SoakTimeline timeline;
    for (const auto& tap : taps)
        timeline.Tap(tap.frame,
                     tap.fromBottomRight ? layout.FromBottomRight(tap.x, tap.y) : layout.At(tap.x, tap.y));
    std::ofstream(folder / "timeline.txt") << timeline.Text();
    std::vector<std::string> menu = MenuArguments(folder, layout.name, 640);
    for (const auto& shot : shots)
    {
        menu.push_back("--save-frame");
        menu.push_back(std::to_string(shot.frame) + ":" +
                       (folder / (std::string(shot.name) + ".png")).string());
    }
    ASSERT_EQ(RunProgram(menu, nullptr, (folder / "menu.txt").string().c_str()), 0)
        << ReadText(folder / "menu.txt");
    const std::string trace = ReadText(folder / "trace.txt");
    EXPECT_EQ(Count(trace, " show GameKitLeaderboard\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " remove GameKitLeaderboard\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " show GameKitAchievements\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " remove GameKitAchievements\n"), 1u) << trace;
    EXPECT_EQ(ClassicBest(folder / "documents"), best) << "the menu reports no other score";
    for (const auto& shot : shots)
    {
        Frame frame;
        ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(shot.name) + ".png")).string(),
                                               frame.rgba, frame.width, frame.height))
            << shot.name;
        EXPECT_EQ(Compare(frame, std::string("gamecenter_") + shot.name + "_" + layout.name), "")
            << shot.name;
    }
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, GameCenterProgramAtLayout,
                         ::testing::Range(size_t{0}, std::size(c_displayLayouts)),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         { return LayoutEntryName(info.param); });
} // namespace

namespace
{
// The older end screen's leaderboards button opens the network's board too; its Done takes it down.
TEST(GameCenterProgram, TheOlderEndScreensLeaderboardsButtonOpensTheNetworksBoard)
{
    const fs::path folder = FreshFolder("legacy");
    std::ofstream(folder / "timeline.txt") << "270 touch down 0 0.217 0.475\n273 touch up 0\n"
                                              "330 touch down 0 0.8208 0.1000\n332 touch up 0\n";
    const std::vector<std::string> arguments = MenuArguments(folder, "480x320", 360, {"--legacy-state", "3"});
    ASSERT_EQ(RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str()), 0)
        << ReadText(folder / "output.txt");
    const std::string trace = ReadText(folder / "trace.txt");
    EXPECT_EQ(Count(trace, " show GameKitLeaderboard\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " remove GameKitLeaderboard\n"), 1u) << trace;
    if (!HasFailure())
        fs::remove_all(folder);
}
} // namespace

namespace
{
// A sign-in that waits for the player shows its view at start-up; Sign In signs in and Cancel
// counts a cancelled sign-in, each taking the view down.
TEST(GameCenterProgram, APromptedSignInEndsWithThePlayersButton)
{
    const struct
    {
        const char* button;
        float x;
        const char* trigger;
        int cancelCount;
    } cases[] = {{"Sign In", 172, "GameKitSignIn", 0}, {"Cancel", 308, "GameKitCancel", 1}};
    const WorkspaceLayout& layout = c_displayLayouts[1];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        const fs::path folder = FreshFolder("prompt");
        std::ofstream(folder / "answers.json") << R"({"gamekit": {"signIn": "prompt"}})";
        SoakTimeline timeline;
        // After the splash, which covers the screens beneath it.
        timeline.Tap(250, layout.At(c.x, 220));
        std::ofstream(folder / "timeline.txt") << timeline.Text();
        const std::vector<std::string> arguments = MenuArguments(
            folder, layout.name, 300, {"--platform-sandbox", (folder / "answers.json").string()});
        ASSERT_EQ(RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str()), 0)
            << ReadText(folder / "output.txt");
        const std::string trace = ReadText(folder / "trace.txt");
        EXPECT_EQ(Count(trace, " show GameKitSignIn\n"), 1u) << trace;
        EXPECT_EQ(Count(trace, std::string(" trigger ") + c.trigger + "\n"), 1u) << trace;
        EXPECT_EQ(Count(trace, " remove GameKitSignIn\n"), 1u) << trace;
        Json::Value defaults;
        Json::Reader().parse(ReadText(folder / "documents" / "sandbox" / "defaults.json"), defaults);
        EXPECT_EQ(defaults["GameCenterCancelCount"].asInt(), c.cancelCount);
        if (!HasFailure())
            fs::remove_all(folder);
    }
}
} // namespace
