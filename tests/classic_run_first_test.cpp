// The scripted classic run's first play on a fresh documents folder: it banks some coins, fewer than
// the hero's first level costs. The folder it leaves is where the second play starts
// (classic_run_again_test).

#include "tests/classic_run_again.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ClassicRunFirst, AFreshFolderBanksTheRunsCoins)
{
    const fs::path folder = CLASSIC_FIRST_RUN_DIR;
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(PlayClassicRun(folder, "first.txt", "first_trace.txt"), 0)
        << ReadText(folder / "first.txt").substr(0, 4000);
    const std::vector<long long> first = RecordedCoins(ReadText(folder / "first_trace.txt"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GT(first[0], 0);
    // One run's coins alone do not pay for the first level: the second play's purchase shows that
    // both runs' coins were kept.
    EXPECT_LT(first[0], 100);
}
