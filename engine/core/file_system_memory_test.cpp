/*
 * Checks two file systems through the common file interface: the in-memory one with its chained
 * and contiguous handles, and the one that forwards to a package service. The memory tests write
 * patterned bytes, reopen or condense the file, and compare what comes back, so a wrong block or
 * offset shows up as a content mismatch. The package tests run against a fake service that appends
 * most calls to a log shared with the files it opens. They then compare that log with the expected
 * call sequence. Each test builds its own file system, so no state passes between tests.
 */
#include "engine/core/file_system_memory.h"

#include "engine/core/file.h"
#include "engine/core/file_system_package.h"
#include "engine/core/package_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Plinth::FileSystem_BasicMemFS;
using Plinth::IFile;
using Plinth::IFile_BasicMemFS;
using Plinth::IFile_BasicMemFSCondencedRO;

namespace
{

// Each byte depends only on its index, so a shorter pattern is a prefix of a longer one. The i /
// 512 term adds one more step per block: byte 0 is 'A', while byte 512 is 'A' + (3584 + 1) % 26,
// which is 'X'. Bytes taken from the wrong block therefore do not match.
std::string Pattern(unsigned int length)
{
    std::string bytes(length, '\0');
    for (unsigned int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('A' + (i * 7 + i / 512) % 26);
    return bytes;
}

// Requests the full size from the current position, so the handle has to stand at 0. Memory
// handles also report success for a short read, so it is the caller's comparison of the content
// that catches missing bytes: they stay zero in the result.
std::string ReadAll(IFile& file)
{
    std::string content(file.Size(), '\0');
    EXPECT_TRUE(file.Read(content.data(), static_cast<unsigned int>(content.size())));
    return content;
}

TEST(MemoryFileSystem, WrittenChainCondensesIntoOneBuffer)
{
    FileSystem_BasicMemFS mem;
    const std::string content = Pattern(1300);
    {
        std::unique_ptr<IFile> file(mem.OpenFile("Docs/Scene.xml", Plinth::FileOpenMode::Write));
        ASSERT_NE(file, nullptr);
        // Pieces that straddle block boundaries.
        ASSERT_TRUE(file->Write(content.data(), 500));
        // Starts at byte 500, so 12 bytes fill up the first block and 18 go into the second.
        ASSERT_TRUE(file->Write(content.data() + 500, 30));
        // Starts at byte 530: 494 bytes complete the second block and the remaining 276 land in a
        // third.
        ASSERT_TRUE(file->Write(content.data() + 530, 770));
        EXPECT_EQ(file->Size(), 1300u);
        // The writes left the position at 1300. Without going back to the start, the read below
        // would find nothing.
        ASSERT_TRUE(file->Seek(Plinth::FileSeekMode::Start, 0, true));
        EXPECT_EQ(ReadAll(*file), content);
        EXPECT_TRUE(file->Close());
    }
    // The lookup uses another letter case and a backslash, and must still reach the file written
    // above.
    EXPECT_EQ(mem.FileSize("docs\\scene.XML"), 1300u);

    std::unique_ptr<IFile> chained(mem.OpenFile("docs/scene.xml", 0));
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(ReadAll(*chained), content);
    chained.reset();

    const char* joined = static_cast<const char*>(mem.GetContiguousFileData("docs/scene.xml"));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::string(joined, 1300), content);
    // An equal pointer means the second call handed back the existing buffer, so pointers obtained
    // earlier stay usable across repeated calls.
    EXPECT_EQ(mem.GetContiguousFileData("docs/scene.xml"), joined) << "condensed once";

    std::unique_ptr<IFile> reader(mem.OpenFile("docs/scene.xml", 0));
    // The handle's type reveals the storage form: once condensed, the file opens through the
    // read-only class, which refuses the write below.
    ASSERT_NE(dynamic_cast<IFile_BasicMemFSCondencedRO*>(reader.get()), nullptr);
    EXPECT_EQ(ReadAll(*reader), content);
    EXPECT_FALSE(reader->Write("x", 1));
}

TEST(MemoryFileSystem, ReopeningForWritingEmptiesAContiguousFile)
{
    FileSystem_BasicMemFS mem;
    char* buffer = static_cast<char*>(mem.CreateFile("a.bin", 5));
    ASSERT_NE(buffer, nullptr);
    // Index 5 is one past the file's bytes. It holds the terminating zero, which the size of 5
    // does not count.
    EXPECT_EQ(buffer[5], '\0');
    std::memcpy(buffer, "hello", 5);
    EXPECT_EQ(mem.FileSize("a.bin"), 5u);

    std::unique_ptr<IFile> file(mem.OpenFile("a.bin", Plinth::FileOpenMode::Write));
    // Opening for writing must switch the file from its single buffer to a chain, since only the
    // chained handle can grow it. The old five bytes are gone at once, as the size of 0 shows.
    ASSERT_NE(dynamic_cast<IFile_BasicMemFS*>(file.get()), nullptr);
    EXPECT_EQ(file->Size(), 0u);
    ASSERT_TRUE(file->Write("0123456789", 10));
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(mem.FileSize("a.bin"), 10u);
    std::unique_ptr<IFile> reader(mem.OpenFile("a.bin", 0));
    EXPECT_EQ(ReadAll(*reader), "0123456789");
    // Both refusals give null: a negative size, and a name that climbs out with "..".
    EXPECT_EQ(mem.CreateFile("b.bin", -1), nullptr);
    EXPECT_EQ(mem.CreateFile("../b.bin", 4), nullptr);
}

TEST(MemoryFileSystem, OpenModesOnMissingFiles)
{
    FileSystem_BasicMemFS mem;
    EXPECT_EQ(mem.OpenFile("new.bin", 0), nullptr);
    EXPECT_FALSE(mem.FileExists("new.bin"));
    // Create alone is enough to make the entry. Mode 0 above neither opened the missing file nor
    // left an entry behind.
    std::unique_ptr<IFile> created(mem.OpenFile("new.bin", Plinth::FileOpenMode::Create));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(mem.FileExists("new.bin"));
    EXPECT_EQ(mem.FileSize("new.bin"), 0u);
    EXPECT_EQ(mem.GetContiguousFileData("new.bin"), nullptr) << "empty";
    created.reset();

    // An empty file loads as an empty block.
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    // An empty file has no contiguous data, yet loading it succeeds: the caller gets size 0 and a
    // block it must free. Success has to be judged by the return value and not by the size.
    ASSERT_TRUE(mem.GetFileData("new.bin", &data, &size, owns));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(owns);
    delete[] static_cast<char*>(data);
    EXPECT_FALSE(mem.RemoveDirectory("new.bin"));
}

TEST(MemoryFileSystem, SeeksFollowStdioOnBothHandles)
{
    FileSystem_BasicMemFS mem;
    const std::string content = Pattern(1100);
    {
        std::unique_ptr<IFile> file(mem.OpenFile("f", Plinth::FileOpenMode::Write));
        // No explicit Close follows, so destroying the handle at the end of this scope has to
        // settle the file's size at 1100.
        ASSERT_TRUE(file->Write(content.data(), 1100));
    }
    struct Step
    {
        unsigned int origin;
        int offset;
        bool result;
        // Position expected right after the seek, before the two-byte read that follows. A failed
        // seek still moves the handle, to the nearer end of the file.
        unsigned int position;
    };
    // The steps build on each other, because each read advances the position. After the seek to
    // 512 the read ends at 514, so Current -3 gives 511, and the next read crosses from the first
    // block into the second. Current -2000 starts from 1100, would reach -900, and stops at 0.
    const Step steps[] = {
        {Plinth::FileSeekMode::End, 0, true, 1100},       {Plinth::FileSeekMode::End, -10, true, 1090},
        {Plinth::FileSeekMode::Start, -1, false, 0},      {Plinth::FileSeekMode::Start, 512, true, 512},
        {Plinth::FileSeekMode::Current, -3, true, 511},   {Plinth::FileSeekMode::End, 5, false, 1100},
        {Plinth::FileSeekMode::Current, -2000, false, 0}, {Plinth::FileSeekMode::Start, 1024, true, 1024},
    };
    // The chained pass has to come first, because condensing in the second pass changes the stored
    // file itself.
    for (bool condensed : {false, true})
    {
        SCOPED_TRACE(condensed ? "contiguous" : "chained");
        if (condensed)
        {
            ASSERT_NE(mem.GetContiguousFileData("f"), nullptr);
        }
        std::unique_ptr<IFile> file(mem.OpenFile("f", 0));
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(step.origin) + " " + std::to_string(step.offset));
            EXPECT_EQ(file->Seek(step.origin, step.offset, true), step.result);
            EXPECT_EQ(file->Tell(), step.position);
            // Reading after every seek (which moves on by what it read) shows the handle stands on the
            // right block.
            char pair[2] = {};
            // At position 1100 this is 0, and the read must still return true: reaching the end is
            // not a failure on these handles.
            const unsigned int expected = std::min(2u, 1100u - step.position);
            EXPECT_TRUE(file->Read(pair, 2));
            EXPECT_EQ(std::string(pair, expected), content.substr(step.position, expected));
        }
    }
}

TEST(MemoryFileSystem, SeekingForWritingGrowsAndClosingEndsAtTheHighestByte)
{
    FileSystem_BasicMemFS mem;
    {
        std::unique_ptr<IFile> file(
            mem.OpenFile("g", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate));
        // Passing false for readOnly lets the seek go past the end. The file grows from 0 to 1030
        // bytes, which takes three blocks, and the gap must read back as zeros.
        EXPECT_TRUE(file->Seek(Plinth::FileSeekMode::Start, 1030, false));
        EXPECT_EQ(file->Size(), 1030u);
        ASSERT_TRUE(file->Write("end", 3));
    }
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    ASSERT_TRUE(mem.GetFileData("g", &data, &size, owns));
    // The length is passed explicitly because the content starts with zero bytes, at which a C
    // string would end. The total is 1030 + 3 = 1033.
    EXPECT_EQ(std::string(static_cast<char*>(data), size), std::string(1030, '\0') + "end");
    delete[] static_cast<char*>(data);

    // Rewriting a chained file with fewer bytes cuts it to what was written.
    {
        std::unique_ptr<IFile> file(mem.OpenFile("g", Plinth::FileOpenMode::Write));
        ASSERT_TRUE(file->Write("short", 5));
    }
    EXPECT_EQ(mem.FileSize("g"), 5u);
    std::unique_ptr<IFile> reader(mem.OpenFile("g", 0));
    EXPECT_EQ(ReadAll(*reader), "short");
}

TEST(MemoryFileSystem, DeletingOrReplacingAFileClosesItsHandle)
{
    // Declared before the handles, so it is destroyed after them. The handles keep pointing at its
    // file records while they are open.
    FileSystem_BasicMemFS mem;
    std::unique_ptr<IFile> writer(mem.OpenFile("d", Plinth::FileOpenMode::Write));
    ASSERT_TRUE(writer->Write(Pattern(700).data(), 700));
    // Deleting the file closes the handle but leaves the handle object to its holder, so the
    // unique_ptr can still destroy it later.
    EXPECT_TRUE(mem.DeleteFile("D"));
    EXPECT_FALSE(mem.DeleteFile("d"));
    EXPECT_FALSE(writer->Write("x", 1)) << "the handle no longer reaches freed blocks";

    std::unique_ptr<IFile> first(mem.OpenFile("e", Plinth::FileOpenMode::Write));
    ASSERT_TRUE(first->Write("abc", 3));
    // A file has one open handle at a time. Opening it again closes the first handle, which must
    // record the three written bytes for the second to read.
    std::unique_ptr<IFile> second(mem.OpenFile("e", 0));
    EXPECT_FALSE(first->Write("d", 1)) << "a second handle takes the file over";
    EXPECT_EQ(ReadAll(*second), "abc");
    ASSERT_NE(mem.CreateFile("e", 2), nullptr);
    char byte;
    // A closed handle fails the read, unlike an open one at the end of its file, which succeeds
    // with no bytes.
    EXPECT_FALSE(second->Read(&byte, 1));
    EXPECT_EQ(mem.FileSize("e"), 2u);
}

// A package service with files held in a map: what the online adapters would provide.
class TestPackageFile : public Plinth::IPackageFile
{
public:
    // The content is copied, but the log is held by reference, so the service that owns it must
    // outlive the file.
    TestPackageFile(const std::string& content, std::vector<std::string>& log)
        : m_content(content), m_log(log)
    {
    }

    unsigned int Size() override { return static_cast<unsigned int>(m_content.size()); }
    void Close() override { m_log.push_back("close"); }
    // Delivers at most what is left and returns that count: a request for 20 bytes at position 2
    // of 15 yields 13. The log entry keeps the requested length, not the delivered one.
    unsigned int Read(unsigned int length, void* buffer, unsigned int capacity) override
    {
        m_log.push_back("read " + std::to_string(length) + " " + std::to_string(capacity));
        const unsigned int count = std::min<unsigned int>(length, Size() - m_position);
        std::memcpy(buffer, m_content.data() + m_position, count);
        m_position += count;
        return count;
    }
    // Uses the service's numbering: 1 is the start, 0 the current position, anything else the end.
    // A target outside 0 to Size() is refused and leaves the position alone.
    bool Seek(int origin, int64_t offset) override
    {
        m_log.push_back("seek " + std::to_string(origin) + " " + std::to_string(offset));
        const int64_t base = origin == 1 ? 0 : origin == 0 ? m_position : Size();
        if (base + offset < 0 || base + offset > Size())
            return false;
        m_position = static_cast<unsigned int>(base + offset);
        return true;
    }
    unsigned int Position() override { return m_position; }
    // The object deletes itself, so it must come from new and must not be touched afterwards. The
    // log entry has to be added before that.
    void Release() override
    {
        m_log.push_back("release");
        delete this;
    }

private:
    std::string m_content;
    std::vector<std::string>& m_log;
    unsigned int m_position = 0;
};

class TestPackageService : public Plinth::IPackageFileSource
{
public:
    bool FileExists(const char* name) override
    {
        m_log.push_back(std::string("exists ") + name);
        return m_files.count(name) != 0;
    }
    // Leaves no log entry, so size queries do not appear in the expected sequences.
    unsigned int FileSize(const char* name) override
    {
        auto file = m_files.find(name);
        return file == m_files.end() ? 0xFFFFFFFFu : static_cast<unsigned int>(file->second.size());
    }
    Plinth::IPackageFile* OpenFile(const char* name, int mode) override
    {
        m_log.push_back(std::string("open ") + name + " " + std::to_string(mode));
        auto file = m_files.find(name);
        return file == m_files.end() ? nullptr : new TestPackageFile(file->second, m_log);
    }

    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_log;
};

TEST(PackageFileSystem, ForwardsReadsAndRenumbersSeeks)
{
    TestPackageService service;
    service.m_files["levels/one.xml"] = "<level id=\"1\"/>";
    Plinth::FileSystem_PackageService packages(&service);
    EXPECT_TRUE(packages.FileExists("levels/one.xml"));
    EXPECT_EQ(packages.FileSize("levels/one.xml"), 15u);
    EXPECT_EQ(packages.FileSize("levels/two.xml"), 0xFFFFFFFFu);
    // Drops the entries of the queries above, so the comparison starts with the open.
    service.m_log.clear();
    {
        std::unique_ptr<IFile> file(packages.OpenFile("levels/one.xml", Plinth::FileOpenMode::Modify));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Size(), 15u);
        char head[32];
        EXPECT_TRUE(file->Read(head, 6));
        // From position 6 after the read, the seeks go to 15 - 3 = 12, then 13, then 2.
        EXPECT_TRUE(file->Seek(Plinth::FileSeekMode::End, -3, true));
        EXPECT_TRUE(file->Seek(Plinth::FileSeekMode::Current, 1, true));
        EXPECT_TRUE(file->Seek(Plinth::FileSeekMode::Start, 2, true));
        EXPECT_EQ(file->Tell(), 2u);
        // Only 13 bytes remain after position 2. The package handle reports a short read as
        // failure, unlike the memory handles.
        EXPECT_FALSE(file->Read(head, 20));
        EXPECT_FALSE(file->Write("x", 1));
        EXPECT_FALSE(file->EncryptWrite("x", 1));
        EXPECT_TRUE(file->Close());
    }
    // The refused writes leave no entry, and "close" appears once although the handle is closed
    // explicitly and then destroyed.
    const std::vector<std::string> expected = {"exists levels/one.xml",
                                               "open levels/one.xml 1",
                                               "read 6 6",
                                               "seek 2 -3",
                                               "seek 0 1",
                                               "seek 1 2",
                                               "read 20 20",
                                               "close",
                                               "release"};
    EXPECT_EQ(service.m_log, expected);
}

TEST(PackageFileSystem, RefusesWritingModesAndEscapingNames)
{
    TestPackageService service;
    service.m_files["a.txt"] = "abc";
    // The service does hold this name, so a refusal can only come from the check in front of it.
    // The log search below confirms the name was not passed on.
    service.m_files["../secret"] = "no";
    Plinth::FileSystem_PackageService packages(&service);
    for (unsigned int mode : {1u, 2u, 3u, 4u, 5u, 7u})
        EXPECT_EQ(packages.OpenFile("a.txt", mode), nullptr) << "mode " << mode;
    EXPECT_FALSE(packages.FileExists("../secret"));
    EXPECT_EQ(packages.OpenFile("../secret", 0), nullptr);
    EXPECT_FALSE(packages.RemoveDirectory("a.txt"));
    for (const std::string& line : service.m_log)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST(PackageFileSystem, WholeFileLoadHonoursTheBufferContract)
{
    TestPackageService service;
    service.m_files["big.bin"] = Pattern(100);
    service.m_files["empty.bin"] = "";
    Plinth::FileSystem_PackageService packages(&service);

    char buffer[16];
    void* data = buffer;
    // On input this is the capacity of the caller's buffer. The 100-byte file is cut to 16 bytes,
    // and the call still succeeds.
    unsigned int size = sizeof(buffer);
    bool owns = true;
    ASSERT_TRUE(packages.GetFileData("big.bin", &data, &size, owns));
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(owns);
    EXPECT_EQ(std::string(buffer, 16), Pattern(16));

    data = nullptr;
    size = 0;
    ASSERT_TRUE(packages.GetFileData("big.bin", &data, &size, owns));
    EXPECT_TRUE(owns);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), Pattern(100));
    delete[] static_cast<char*>(data);

    // The size still holds 100 from the previous load. It is ignored because the null pointer asks
    // for a new block.
    data = nullptr;
    ASSERT_TRUE(packages.GetFileData("empty.bin", &data, &size, owns));
    EXPECT_EQ(size, 0u);
    delete[] static_cast<char*>(data);

    data = nullptr;
    EXPECT_FALSE(packages.GetFileData("missing.bin", &data, &size, owns));
    // A file that cannot be opened leaves the caller's pointer as it was.
    EXPECT_EQ(data, nullptr);
}

} // namespace
