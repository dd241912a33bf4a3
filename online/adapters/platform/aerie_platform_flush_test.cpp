#include "online/adapters/platform/aerie_platform_test_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

using AeriePlatformFlush = AerieTesting::PlatformFilesFixture;

// The rename keeps every file whole through a killed process; only what the service has not
// confirmed is also fsynced, and never by the thread that closed the file.
TEST_F(AeriePlatformFlush, OnlyTheLogAndThePurchasesAreSyncedAndOnlyOnTheFlusher)
{
    struct Case
    {
        const char* path;
        bool durable;
    };
    for (const Case& c : {Case{"save/Analytics.json", false}, Case{"save/Game/g/Users/u/UserData.json", false},
                          Case{"save/Game/g/Users/u/UserTransactions.json", true},
                          Case{"save/Game/g/Users/u/Purchases.json", true},
                          Case{"save/Game/g/Users/u/NotUserTransactions.json", false}})
    {
        SCOPED_TRACE(c.path);
        const Plinth::Aerie_FileSyncCounts before = Plinth::Aerie_File::GetSyncCounts();
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE(WriteFile(c.path, Aerie::FILEMODE_REPLACE, "round " + std::to_string(round)));
        EXPECT_EQ(OnDisk(m_top / "root" / c.path), "round 2");
        m_platform->FlushFiles();
        const Plinth::Aerie_FileSyncCounts after = Plinth::Aerie_File::GetSyncCounts();
        EXPECT_EQ(after.m_commits - before.m_commits, 3u);
        EXPECT_EQ(after.m_onClosingThread, before.m_onClosingThread);
        const uint64_t flushed = after.m_onFlusher - before.m_onFlusher;
        if (c.durable)
        {
            // The file and its folder once per batch the flusher woke for.
            EXPECT_GE(flushed, 2u);
            EXPECT_LE(flushed, 6u);
        }
        else
        {
            EXPECT_EQ(flushed, 0u);
        }
    }
}

TEST_F(AeriePlatformFlush, AFlusherFlushesWhatWaitsBeforeItStops)
{
    const fs::path folder = m_top / "loose";
    fs::create_directories(folder);
    for (const char* name : {"a", "b", "c"})
        std::ofstream(folder / name) << name;
    const uint64_t before = Plinth::Aerie_File::GetSyncCounts().m_onFlusher;
    {
        Plinth::Aerie_FileFlusher flusher;
        for (int again = 0; again < 2; ++again)
        {
            for (const char* name : {"a", "b", "c"})
                flusher.Add((folder / name).string());
        }
    }
    const uint64_t flushed = Plinth::Aerie_File::GetSyncCounts().m_onFlusher - before;
    // Each file at least once and the folder after them, however the adds fell into batches.
    EXPECT_GE(flushed, 4u);
    EXPECT_LE(flushed, 12u);

    // A path gone by the time the flusher gets to it needs no sync, and stops nothing.
    Plinth::Aerie_FileFlusher flusher;
    flusher.Add((folder / "gone").string());
    flusher.Add((folder / "a").string());
    flusher.Drain();
}

} // namespace
