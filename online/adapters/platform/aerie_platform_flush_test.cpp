#include "online/adapters/platform/aerie_file.h"
#include "online/adapters/platform/aerie_platform.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;

class AeriePlatformFlush : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_top = fs::temp_directory_path() / ("aerie_flush_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_top);
        fs::create_directories(m_top / "root");
        Plinth::Aerie_Platform::Options options;
        options.m_storageRoot = (m_top / "root").string();
        m_platform = new Plinth::Aerie_Platform(options);
    }
    void TearDown() override
    {
        m_platform = nullptr;
        fs::remove_all(m_top);
    }

    bool WriteFile(const char* path, const std::string& content)
    {
        StrongPtr<Aerie::IPlatformFile> file =
            StrongPtr<Aerie::IPlatformFile>::Adopt(m_platform->OpenFile(path, Aerie::FILEMODE_REPLACE));
        if (!file)
            return false;
        const bool written = file->Write(static_cast<uint32_t>(content.size()), content.data()) == content.size();
        return file->Close() && written;
    }

    std::string OnDisk(const char* path) const
    {
        std::ifstream in(m_top / "root" / path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path m_top;
    StrongPtr<Plinth::Aerie_Platform> m_platform;
};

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
            ASSERT_TRUE(WriteFile(c.path, "round " + std::to_string(round)));
        EXPECT_EQ(OnDisk(c.path), "round 2");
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
