// The built program headless into the store from the play screen's gem bucket, at the three display
// sizes, against golden images: the gem page it opens on, the coin page its coin bucket turns to,
// and the question the coin purse's BUY asks of a player with the gems for it.
// PLINTH_UPDATE_GOLDENS=1 rewrites those from the run's frames. Left open, the store's steady
// frames touch the heap no more than the menu's do, and the blade bought there shows its stinger.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/menu_soak_support.h"
#include "tests/run_program.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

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

fs::path Folder(const std::string& name)
{
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The content's new player with gems enough for any coin pack.
std::string ProfileWithGems(int gems)
{
    std::string profile = ReadText(fs::path(GRAVE_RUNNER_CONTENT_DIR) / "xml/player_profile.json");
    const std::string key = "\"gems\": ";
    const size_t at = profile.find(key);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + key.size();
    profile.replace(begin, profile.find_first_not_of("0123456789", begin) - begin, std::to_string(gems));
    return profile;
}

// One entry a display size, so that the sizes' runs go side by side.
class StoreGoldensAtLayout : public ::testing::TestWithParam<size_t>
{
};

TEST_P(StoreGoldensAtLayout, TheGemAndCoinPagesAndTheCoinQuestion)
{
    // The title, the classic badge, the play screen's gem bucket, the store's coin bucket (its top
    // bar keeps to the display's left edge), then the coin purse's BUY; each picture once the
    // transitions have settled.
    const struct
    {
        int frame;
        float x;
        float y;
        bool fromDisplay;
    } taps[] = {{250, 150, 160, false},
                {320, 380, 150, false},
                {420, 298, 20, false},
                {500, 152, 20, true},
                {580, 156, 162, false}};
    const struct
    {
        int frame;
        const char* name;
    } shots[] = {{480, "gems"}, {560, "coins"}, {630, "coin_question"}};
    const WorkspaceLayout& layout = c_displayLayouts[GetParam()];
    const fs::path folder = Folder(std::string("store_goldens_") + layout.name);
    const std::string profile = ProfileWithGems(100);
    ASSERT_FALSE(profile.empty());
    std::ofstream(folder / "profile.json") << profile;
    SoakTimeline timeline;
    for (const auto& tap : taps)
        timeline.Tap(tap.frame, tap.fromDisplay ? layout.AtDisplay(tap.x, tap.y) : layout.At(tap.x, tap.y));
    std::ofstream(folder / "timeline.txt") << timeline.Text();
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                          "--headless",
                                          "--no-menu-lessons",
                                          "--layout",
                                          layout.name,
                                          "--frames",
                                          "640",
                                          "--frame-interval",
                                          "0.016666",
                                          "--timeline",
                                          (folder / "timeline.txt").string(),
                                          "--screen-trace",
                                          (folder / "trace.txt").string(),
                                          "--documents",
                                          (folder / "documents").string(),
                                          "--caches",
                                          (folder / "caches").string(),
                                          "--run-profile",
                                          (folder / "profile.json").string()};
    for (const auto& shot : shots)
    {
        arguments.push_back("--save-frame");
        arguments.push_back(std::to_string(shot.frame) + ":" +
                            (folder / (std::string(shot.name) + ".png")).string());
    }
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0) << ReadText(output);
    const std::string trace = ReadText(folder / "trace.txt");
    EXPECT_EQ(Count(trace, " show Store\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " trigger CoinBucketPressed\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " callback BuyTopItem\n"), 1u) << trace;
    for (const auto& shot : shots)
    {
        Frame frame;
        ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(shot.name) + ".png")).string(),
                                               frame.rgba, frame.width, frame.height))
            << shot.name;
        EXPECT_EQ(Compare(frame, std::string("store_") + shot.name + "_" + layout.name), "") << shot.name;
    }
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, StoreGoldensAtLayout,
                         ::testing::Range(size_t{0}, std::size(c_displayLayouts)),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         { return LayoutEntryName(info.param); });

// The store open on its gems over the play screen, left alone once its pages and prices are in:
// none of its frames allocates on the game's thread (the driver's allocations are counted apart).
TEST(StoreGoldens, TheOpenStoresSteadyFramesAllocateNothing)
{
    const WorkspaceLayout& layout = c_displayLayouts[0];
    const fs::path folder = Folder("store_frames");
    SoakTimeline timeline;
    timeline.Tap(250, layout.At(150, 160));
    timeline.Tap(320, layout.At(380, 150));
    timeline.Tap(420, layout.At(298, 20));
    std::ofstream(folder / "timeline.txt") << timeline.Text();
    constexpr int steadyFrom = 560;
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless",
                                                "--no-menu-lessons",  "--stats",
                                                "--layout",           layout.name,
                                                "--frames",           std::to_string(steadyFrom + 240),
                                                "--frame-interval",   "0.016666",
                                                "--timeline",         (folder / "timeline.txt").string(),
                                                "--screen-trace",     (folder / "trace.txt").string(),
                                                "--documents",        (folder / "documents").string(),
                                                "--caches",           (folder / "caches").string()};
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0) << ReadText(output);
    ASSERT_EQ(Count(ReadText(folder / "trace.txt"), " show Store\n"), 1u);
    std::istringstream lines(ReadText(output));
    int steady = 0;
    std::string allocating;
    for (std::string line; std::getline(lines, line);)
    {
        unsigned long long frame = 0;
        double update = 0.0;
        double draw = 0.0;
        unsigned long long all = 0;
        unsigned long long own = 0;
        if (std::sscanf(line.c_str(),
                        "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu", &frame,
                        &update, &draw, &all, &own) != 5 ||
            frame < static_cast<unsigned long long>(steadyFrom))
            continue;
        ++steady;
        if (own != 0 && allocating.size() < 400)
            allocating += std::to_string(frame) + ": " + std::to_string(own) + "; ";
    }
    EXPECT_GE(steady, 200);
    EXPECT_EQ(allocating, "");
    if (!HasFailure())
        fs::remove_all(folder);
}

// The blade bought in the store: the items' page swiped to, the blade's BUY, its question's YES.
// Paid from the gems, it shows the new weapon's stinger in place of the store's thanks.
TEST(StoreGoldens, TheBladeBoughtInTheStoreShowsItsStinger)
{
    const WorkspaceLayout& layout = c_displayLayouts[0];
    const fs::path folder = Folder("store_blade");
    const std::string profile = ProfileWithGems(100);
    ASSERT_FALSE(profile.empty());
    std::ofstream(folder / "profile.json") << profile;
    // The lines go in frame order: the taps up to the store, the swipe, then the blade's.
    SoakTimeline toTheStore;
    toTheStore.Tap(250, layout.At(150, 160));
    toTheStore.Tap(320, layout.At(380, 150));
    toTheStore.Tap(420, layout.At(298, 20));
    SoakTimeline buying;
    buying.Tap(540, layout.At(356, 272));
    buying.Tap(600, layout.At(240, 212));
    std::ostringstream taps;
    taps << toTheStore.Text();
    // From the gems to the items: a swipe to the left over the large product.
    taps << "470 touch down 0 " << layout.At(420, 140) << "\n";
    for (int step = 1; step < 9; ++step)
        taps << 470 + step << " touch move 0 " << layout.At(420.0f - 40.0f * float(step), 140) << "\n";
    taps << "479 touch up 0\n" << buying.Text();
    std::ofstream(folder / "timeline.txt") << taps.str();
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                                "--headless",
                                                "--no-menu-lessons",
                                                "--layout",
                                                layout.name,
                                                "--frames",
                                                "720",
                                                "--frame-interval",
                                                "0.016666",
                                                "--timeline",
                                                (folder / "timeline.txt").string(),
                                                "--screen-trace",
                                                (folder / "trace.txt").string(),
                                                "--documents",
                                                (folder / "documents").string(),
                                                "--caches",
                                                (folder / "caches").string(),
                                                "--run-profile",
                                                (folder / "profile.json").string(),
                                                "--save-frame",
                                                "700:" + (folder / "stinger.png").string()};
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0) << ReadText(output);
    const std::string trace = ReadText(folder / "trace.txt");
    EXPECT_EQ(Count(trace, " callback BuyLargeItem\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " show ZBPurchaseStinger\n"), 1u) << trace;
    EXPECT_EQ(Count(trace, " trigger LevelUpStart\n"), 1u) << trace;
    // The question was the one dialog: no thanks follow the stinger.
    EXPECT_EQ(Count(trace, " show PurchaseConfirmation\n"), 1u) << trace;
    Frame frame;
    ASSERT_TRUE(
        Plinth::Linux::ReadPngRGBA((folder / "stinger.png").string(), frame.rgba, frame.width, frame.height));
    EXPECT_EQ(Compare(frame, std::string("store_blade_stinger_") + layout.name), "");
    if (!HasFailure())
        fs::remove_all(folder);
}
} // namespace
