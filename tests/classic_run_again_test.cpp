// The scripted classic run played again over the first play's files (classic_run_first_test): it
// starts from them and banks its coins again, and a third start spends both runs' coins.

#include "tests/classic_run_again.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(ClassicRunAgain, TheSecondRunStartsFromTheFirstsFilesAndBothRunsCoinsAreKept)
{
    const fs::path first = CLASSIC_FIRST_RUN_DIR;
    const std::vector<long long> firstCoins = RecordedCoins(ReadText(first / "first_trace.txt"));
    ASSERT_EQ(firstCoins.size(), 1u) << "the first play's folder is missing: " << first;
    // A copy, so that the first play's folder stays as it left it for a run of this test again.
    const fs::path folder = fs::temp_directory_path() / ("classic-run-again-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(first / "documents", folder / "documents", fs::copy_options::recursive);
    if (fs::exists(first / "caches"))
        fs::copy(first / "caches", folder / "caches", fs::copy_options::recursive);

    ASSERT_EQ(PlayClassicRun(folder, "second.txt", "second_trace.txt"), 0)
        << ReadText(folder / "second.txt").substr(0, 4000);
    const std::vector<long long> second = RecordedCoins(ReadText(folder / "second_trace.txt"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], firstCoins[0]);

    // Both runs' coins were kept: together they pay for the hero's first level (100 coins), which
    // one run's alone do not. The online provider's files are not plain text, so a third start
    // spends them: the title, the character screen, LEVEL UP.
    ASSERT_GE(firstCoins[0] + second[0], 100);
    std::ofstream(folder / "level_up.txt") << "250 touch down 0 0.5 0.5\n253 touch up 0\n"
                                              "500 touch down 0 0.07 0.905\n503 touch up 0\n"
                                              "820 touch down 0 0.796 0.589\n823 touch up 0\n";
    const std::vector<std::string> levelUp = {GRAVE_RUNNER_PROGRAM,
                                              "--headless",
                                              "--layout",
                                              "1024x768",
                                              "--frames",
                                              "1000",
                                              "--frame-interval",
                                              "0.016666",
                                              "--no-menu-lessons",
                                              "--timeline",
                                              (folder / "level_up.txt").string(),
                                              "--screen-trace",
                                              (folder / "level_up_trace.txt").string(),
                                              "--documents",
                                              (folder / "documents").string(),
                                              "--caches",
                                              (folder / "caches").string()};
    ASSERT_EQ(RunProgram(levelUp, nullptr, (folder / "third.txt").c_str(), Pixels::Skipped), 0)
        << ReadText(folder / "third.txt").substr(0, 4000);
    const std::string screens = ReadText(folder / "level_up_trace.txt");
    EXPECT_NE(screens.find(" trigger LevelUpFinish"), std::string::npos) << screens;
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
