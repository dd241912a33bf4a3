/*
 * Exercises the platform's file calls on real folders below m_top, where "root" is the storage
 * root and "content" the application folder. Files are written and read through the platform, then
 * compared with what the file system holds. Together the tests fix the rules of a write: bytes
 * gather in a ".tmp" file beside the target, replace it at Close, and are dropped if a write
 * failed. They also fix which paths are refused and which are read-only.
 */
#include "online/adapters/platform/aerie_platform_test_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;

class AeriePlatformFiles : public AerieTesting::PlatformFilesFixture
{
protected:
    // Reads through the platform, not straight from the disk. A failed open or a short read comes
    // back as a marker text, so a comparison shows which of them happened; an empty file gives an
    // empty text.
    std::string ReadBack(const char* path)
    {
        StrongPtr<Aerie::IPlatformFile> file =
            StrongPtr<Aerie::IPlatformFile>::Adopt(m_platform->OpenFile(path, Aerie::FILEMODE_READ));
        if (!file)
            return "<none>";
        std::string bytes(file->Length(), '\0');
        if (file->Read(static_cast<uint32_t>(bytes.size()), bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
            return "<short>";
        return bytes;
    }
};

TEST_F(AeriePlatformFiles, EveryWriteModeCreatesOrReplacesAndCommitsAtClose)
{
    // Reading a missing file gives null and does not create it.
    EXPECT_EQ(m_platform->OpenFile("save/missing.json", Aerie::FILEMODE_READ), nullptr);
    for (int32_t mode : {Aerie::FILEMODE_WRITE, Aerie::FILEMODE_CREATE, Aerie::FILEMODE_REPLACE,
                         Aerie::FILEMODE_WRITE_FROM_START})
    {
        const std::string path = "save/mode" + std::to_string(mode) + ".json";
        ASSERT_TRUE(WriteFile(path.c_str(), mode, "a long first content")) << mode;
        EXPECT_EQ(ReadBack(path.c_str()), "a long first content") << mode;

        // The new bytes are not under the path until Close, and then they are all it holds.
        StrongPtr<Aerie::IPlatformFile> file =
            StrongPtr<Aerie::IPlatformFile>::Adopt(m_platform->OpenFile(path.c_str(), mode));
        ASSERT_TRUE(file);
        // The new content is shorter on purpose: written over the old 20 bytes in place, it would
        // leave "shortg first content".
        ASSERT_EQ(file->Write(5, "short"), 5u);
        EXPECT_EQ(ReadBack(path.c_str()), "a long first content") << mode;
        EXPECT_TRUE(file->Close());
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(ReadBack(path.c_str()), "short") << mode;
        // The temporary file must be gone once Close has moved it into place.
        EXPECT_FALSE(fs::exists(m_top / "root" / (path + ".tmp"))) << mode;
    }
    Aerie::FILESTAT status;
    // This file was left by the loop pass whose mode is 14. It last received "short", hence the 5
    // bytes.
    EXPECT_EQ(m_platform->FileStatus("save/mode14.json", &status), 0);
    EXPECT_EQ(status.m_status, 0);
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(m_platform->FileStatus("save/missing.json", &status), -1);
    EXPECT_TRUE(m_platform->FileDelete("save/mode14.json"));
    // A null status asks only whether the file exists.
    EXPECT_EQ(m_platform->FileStatus("save/mode14.json", nullptr), -1);
    EXPECT_EQ(std::string(m_platform->GetStorageFolderRoot()), (m_top / "root").string() + "/");
}

TEST_F(AeriePlatformFiles, NewFoldersAndFilesAreOnlyTheOwners)
{
    // None of the three folders exists yet, so opening the file for writing has to make them all.
    ASSERT_TRUE(WriteFile("save/user/abc/keys.json", Aerie::FILEMODE_REPLACE, "secret"));
    struct stat info;
    ASSERT_EQ(stat((m_top / "root/save/user/abc/keys.json").c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const char* folder : {"root/save", "root/save/user", "root/save/user/abc"})
    {
        ASSERT_EQ(stat((m_top / folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // A path built on the storage root, as revision paths are, lands in the same place.
    const std::string whole = std::string(m_platform->GetStorageFolderRoot()) + "save/user/abc/keys.json";
    EXPECT_EQ(ReadBack(whole.c_str()), "secret");
}

TEST_F(AeriePlatformFiles, SeekClampsAtTheStartAndTellFollows)
{
    // Ten digits make each byte equal to its own offset, so a read shows where it started.
    ASSERT_TRUE(WriteFile("save/seek.bin", Aerie::FILEMODE_REPLACE, "0123456789"));
    StrongPtr<Aerie::IPlatformFile> file =
        StrongPtr<Aerie::IPlatformFile>::Adopt(m_platform->OpenFile("save/seek.bin", Aerie::FILEMODE_READ));
    ASSERT_TRUE(file);
    struct Case
    {
        int64_t m_offset;
        int32_t m_origin;
        int64_t m_position;
    };
    // The cases run in order on one open file, since FILESEEK_CURRENT builds on the position
    // before it: 4, then 4+2=6, then 10-3=7. After that 7-20, -1 and 10-99 are all below 0 and
    // stop at 0.
    const Case cases[] = {{4, Aerie::FILESEEK_SET, 4}, {2, Aerie::FILESEEK_CURRENT, 6}, {-3, Aerie::FILESEEK_END, 7},
                          {-20, Aerie::FILESEEK_CURRENT, 0}, {-1, Aerie::FILESEEK_SET, 0}, {-99, Aerie::FILESEEK_END, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(file->Seek(c.m_offset, c.m_origin), c.m_position) << c.m_offset << " from " << c.m_origin;
        EXPECT_EQ(file->Tell(), c.m_position);
    }
    file->Seek(7, Aerie::FILESEEK_SET);
    char tail[8] = {};
    // The smaller of size and capacity, bounded by what is left.
    EXPECT_EQ(file->Read(8, tail, 2), 2u);
    EXPECT_EQ(std::string(tail), "78");
    // The read of "78" stopped at offset 9, so one byte is left although 8 are asked for.
    EXPECT_EQ(file->Read(8, tail, 8), 1u);
    file->Close();
    // A closed file reads nothing, even though asking is allowed.
    EXPECT_EQ(file->Read(1, tail, 1), 0u);
}

// Fault hook that lets half of a write through: of the 10 bytes asked for below, 5.
uint32_t HalfOfIt(uint32_t size, void*)
{
    return size / 2;
}

TEST_F(AeriePlatformFiles, AFailedWriteKeepsTheOldBytes)
{
    ASSERT_TRUE(WriteFile("save/kept.json", Aerie::FILEMODE_REPLACE, "the good bytes"));
    // The hook is static, so it affects every Aerie_File until it is cleared.
    Plinth::Aerie_File::SetWriteFaultHook(&HalfOfIt, nullptr);
    StrongPtr<Aerie::IPlatformFile> file =
        StrongPtr<Aerie::IPlatformFile>::Adopt(m_platform->OpenFile("save/kept.json", Aerie::FILEMODE_REPLACE));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Write(10, "new bytes!"), 0u);
    // Cleared before the next write, so that write's failure can only come from the file
    // remembering the first one.
    Plinth::Aerie_File::SetWriteFaultHook(nullptr, nullptr);
    // Later writes cannot mend a file that already lost bytes.
    EXPECT_EQ(file->Write(3, "abc"), 0u);
    // Close reports the loss and does not replace the target, so the old content stays readable
    // and the temporary is removed.
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(ReadBack("save/kept.json"), "the good bytes");
    EXPECT_FALSE(fs::exists(m_top / "root/save/kept.json.tmp"));
}

TEST_F(AeriePlatformFiles, PathsThatLeaveTheRootAreRefusedAndMakeNothing)
{
    // The folder exists beforehand so that a path such as "save/../../x" would really lead
    // somewhere if it were let through.
    fs::create_directories(m_top / "root/save");
    // The last path would end inside the root again and is still refused, because it leaves on the
    // way. Backslashes count as separators, and "save/.." fails although it names only the root
    // itself.
    for (const char* path : {"../x", "save/../../x", "/etc/passwd", "save\\..\\..\\x", "save/..", "", "../root/save/x"})
    {
        EXPECT_EQ(m_platform->OpenFile(path, Aerie::FILEMODE_REPLACE), nullptr) << path;
        EXPECT_EQ(m_platform->OpenFile(path, Aerie::FILEMODE_READ), nullptr) << path;
        EXPECT_EQ(m_platform->FileStatus(path, nullptr), -1) << path;
        EXPECT_FALSE(m_platform->FileDelete(path)) << path;
    }
    EXPECT_EQ(m_platform->OpenFile(nullptr, Aerie::FILEMODE_READ), nullptr);
    // Nothing appeared beside the root, above it, or in the folder itself besides "save".
    size_t entries = 0;
    // The listing is not recursive; the fixture's two folders are all it may find.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_top))
    {
        ++entries;
        EXPECT_TRUE(entry.path().filename() == "root" || entry.path().filename() == "content") << entry.path();
    }
    EXPECT_EQ(entries, 2u);
    EXPECT_TRUE(fs::is_empty(m_top / "root/save"));
}

TEST_F(AeriePlatformFiles, ShippedOfflineDataIsReadFromTheContentFolderAndNeverWritten)
{
    // Written directly to the disk, because the platform refuses to write these names.
    std::ofstream(m_top / "content/currencies.offline") << "offline data";
    std::ofstream(m_top / "content/currencies.offline.sig") << "signature";
    EXPECT_EQ(ReadBack("currencies.offline"), "offline data");
    EXPECT_EQ(ReadBack("currencies.offline.sig"), "signature");
    EXPECT_EQ(m_platform->FileStatus("currencies.offline", nullptr), 0);
    for (int32_t mode : {Aerie::FILEMODE_WRITE, Aerie::FILEMODE_REPLACE, Aerie::FILEMODE_WRITE_FROM_START})
        EXPECT_EQ(m_platform->OpenFile("currencies.offline", mode), nullptr);
    // FileDelete accepts only paths in storage, so the shipped file stays.
    EXPECT_FALSE(m_platform->FileDelete("currencies.offline"));
    // Read from the disk itself, so the check does not depend on the platform's own path handling.
    EXPECT_EQ(OnDisk(m_top / "content/currencies.offline"), "offline data");
    EXPECT_EQ(std::string(m_platform->GetApplicationFolder()), (m_top / "content").string() + "/");
}

} // namespace
