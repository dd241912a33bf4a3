#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"

#include "engine/core/file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Plinth::FileSystem_Direct;
using Plinth::IFile;

using Plinth::Testing::TempFolder;
using Plinth::Testing::WriteFile;

namespace
{

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string ReadAll(IFile& file)
{
    std::string content(file.Size(), '\0');
    if (!content.empty())
    {
        EXPECT_TRUE(file.Read(content.data(), static_cast<unsigned int>(content.size())));
    }
    return content;
}

class DirectFixture : public ::testing::Test
{
protected:
    DirectFixture() { m_fs.Initialise(m_folder.Path().c_str(), false); }

    fs::path At(const char* name) const { return m_folder.Path() / name; }

    TempFolder m_folder;
    FileSystem_Direct m_fs;
};

struct ModeCase
{
    unsigned int mode;
    bool targetExists;
    bool opens;
    // What the stream holds right after opening.
    const char* initial;
    // Whether the bytes go to the temporary file rather than the target while open.
    bool throughTemporary;
    // The target after writing "NEW" at position 0 and closing.
    const char* after;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << "mode " << c.mode << (c.targetExists ? " on an existing file" : " on a missing file");
}

class DirectOpenModes : public DirectFixture, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(DirectOpenModes, OpenWriteCloseGivesTheExpectedTarget)
{
    const ModeCase& c = GetParam();
    if (c.targetExists)
        WriteFile(At("a.txt"), "OLD-CONTENT");

    std::unique_ptr<IFile> file(m_fs.OpenFile("a.txt", c.mode));
    ASSERT_EQ(file != nullptr, c.opens);
    if (!c.opens)
    {
        EXPECT_EQ(ReadFile(At("a.txt")),
                  c.targetExists ? std::optional<std::string>("OLD-CONTENT") : std::nullopt);
        EXPECT_FALSE(fs::exists(At("a.txttmp")));
        return;
    }
    EXPECT_EQ(file->Tell(), 0u);
    EXPECT_EQ(ReadAll(*file), c.initial);
    EXPECT_EQ(fs::exists(At("a.txttmp")), c.throughTemporary);

    ASSERT_TRUE(file->Seek(Plinth::FileSeekMode::Start, 0, false));
    const bool canWrite = c.mode != Plinth::FileOpenMode::Read;
    EXPECT_EQ(file->Write("NEW", 3), canWrite);
    if (c.throughTemporary && c.targetExists)
    {
        EXPECT_EQ(ReadFile(At("a.txt")), "OLD-CONTENT") << "the target changes only on close";
    }

    EXPECT_TRUE(file->Close());
    EXPECT_EQ(ReadFile(At("a.txt")), c.after);
    EXPECT_FALSE(fs::exists(At("a.txttmp")));
}

using Mode = Plinth::FileOpenMode::Type;
constexpr unsigned int Write = Mode::Write, Truncate = Mode::Truncate, Create = Mode::Create,
                       Modify = Mode::Modify;

INSTANTIATE_TEST_SUITE_P(
    Matrix, DirectOpenModes,
    ::testing::Values(ModeCase{0, true, true, "OLD-CONTENT", false, "OLD-CONTENT"},
                      ModeCase{0, false, false, "", false, nullptr},
                      // Exactly Write starts a fresh temporary file, with or without a target.
                      ModeCase{Write, true, true, "", true, "NEW"},
                      ModeCase{Write, false, true, "", true, "NEW"},
                      ModeCase{Write | Truncate, true, true, "", true, "NEW"},
                      ModeCase{Write | Create, true, true, "", true, "NEW"},
                      ModeCase{Write | Truncate | Create, false, true, "", true, "NEW"},
                      ModeCase{Truncate, true, true, "", true, "NEW"},
                      ModeCase{Modify, true, true, "OLD-CONTENT", true, "NEW-CONTENT"},
                      ModeCase{Modify, false, true, "", true, "NEW"},
                      ModeCase{Write | Modify, true, true, "OLD-CONTENT", true, "NEW-CONTENT"},
                      ModeCase{Truncate | Modify, true, true, "", true, "NEW"},
                      // Create alone updates the real file in place, emptied.
                      ModeCase{Create, true, true, "", false, "NEW"}));

TEST_F(DirectFixture, ReadOnlyFolderRefusesEveryModeButReading)
{
    WriteFile(At("a.txt"), "kept");
    FileSystem_Direct readOnly;
    readOnly.Initialise(m_folder.Path().c_str(), true);
    for (unsigned int mode : {1u, 2u, 3u, 4u, 5u, 7u, 8u})
        EXPECT_EQ(readOnly.OpenFile("a.txt", mode), nullptr) << "mode " << mode;
    EXPECT_FALSE(readOnly.RemoveDirectory("a.txt"));
    std::unique_ptr<IFile> file(readOnly.OpenFile("a.txt", 0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(*file), "kept");
    EXPECT_EQ(ReadFile(At("a.txt")), "kept");
}

TEST_F(DirectFixture, WritingIntoMissingFoldersCreatesTheChain)
{
    std::unique_ptr<IFile> file(m_fs.OpenFile("deep/er/still/a.bin", Write | Truncate));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("xyz", 3));
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(ReadFile(At("deep/er/still/a.bin")), "xyz");
    EXPECT_TRUE(m_fs.FileExists("deep\\er\\still\\a.bin"));
    EXPECT_FALSE(m_fs.FileExists("deep/er"));
}

TEST_F(DirectFixture, FailedRenameIsReportedAndTheTargetSurvives)
{
    // A folder with contents cannot be replaced by a file, so the final rename fails.
    WriteFile(At("blocked/inside.txt"), "inside");
    std::unique_ptr<IFile> file(m_fs.OpenFile("blocked", Write | Truncate));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("new", 3));
    EXPECT_FALSE(file->Close());
    EXPECT_TRUE(fs::is_directory(At("blocked")));
    EXPECT_EQ(ReadFile(At("blocked/inside.txt")), "inside");
    EXPECT_FALSE(fs::exists(At("blockedtmp")));

    Plinth::File named("blocked", Write | Truncate);
    ASSERT_TRUE(named.Open(&m_fs));
    EXPECT_TRUE(named.Write("new", 3));
    EXPECT_FALSE(named.Close());
    EXPECT_FALSE(named.IsOpen());
}

TEST_F(DirectFixture, DeletingTheHandleCommitsLikeClose)
{
    WriteFile(At("a.txt"), "old");
    {
        std::unique_ptr<IFile> file(m_fs.OpenFile("a.txt", Write));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->Write("fresh", 5));
    }
    EXPECT_EQ(ReadFile(At("a.txt")), "fresh");
    EXPECT_FALSE(fs::exists(At("a.txttmp")));
}

TEST_F(DirectFixture, AbandoningAWriteLeavesTheTargetAndNoTemporary)
{
    // A writer that gives up part-way, on an existing target and on a missing one; the named file
    // closes without committing too, and a later close finds nothing left to commit.
    WriteFile(At("kept.txt"), "old");
    for (const char* name : {"kept.txt", "missing.txt"})
    {
        SCOPED_TRACE(name);
        Plinth::File named(name, Write | Truncate);
        ASSERT_TRUE(named.Open(&m_fs));
        EXPECT_TRUE(named.Write("half", 4));
        named.Abandon();
        EXPECT_FALSE(named.IsOpen());
        EXPECT_TRUE(named.Close());
        EXPECT_FALSE(fs::exists(At((std::string(name) + "tmp").c_str())));
    }
    EXPECT_EQ(ReadFile(At("kept.txt")), "old");
    EXPECT_FALSE(fs::exists(At("missing.txt")));
}

TEST_F(DirectFixture, WholeFileLoadHonoursTheBufferContract)
{
    WriteFile(At("hundred.bin"), std::string(100, 'h'));
    WriteFile(At("empty.bin"), "");

    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    ASSERT_TRUE(m_fs.GetFileData("hundred.bin", &data, &size, owns));
    EXPECT_TRUE(owns);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), std::string(100, 'h'));
    delete[] static_cast<char*>(data);

    char buffer[16] = {};
    data = buffer;
    size = sizeof(buffer);
    ASSERT_TRUE(m_fs.GetFileData("hundred.bin", &data, &size, owns));
    EXPECT_FALSE(owns);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(data, buffer);

    // An empty file is an empty file, not a failure.
    data = nullptr;
    size = 0;
    ASSERT_TRUE(m_fs.GetFileData("empty.bin", &data, &size, owns));
    EXPECT_TRUE(owns);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(data, nullptr);
    delete[] static_cast<char*>(data);
    EXPECT_EQ(m_fs.FileSize("empty.bin"), 0u);

    data = nullptr;
    size = 7;
    EXPECT_FALSE(m_fs.GetFileData("missing.bin", &data, &size, owns));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(m_fs.FileSize("missing.bin"), 0xFFFFFFFFu);
}

TEST_F(DirectFixture, SeeksFollowStdioAndTrackTheStreamAfterWrites)
{
    std::unique_ptr<IFile> file(m_fs.OpenFile("grow.bin", Write | Truncate));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("0123456789", 10));
    EXPECT_EQ(file->Tell(), 10u);
    // The size is the size at opening; the end is where the stream really ends.
    EXPECT_EQ(file->Size(), 0u);
    EXPECT_TRUE(file->Seek(Plinth::FileSeekMode::End, -4, false));
    EXPECT_EQ(file->Tell(), 6u);
    char tail[4];
    EXPECT_TRUE(file->Read(tail, 4));
    EXPECT_EQ(std::string(tail, 4), "6789");
    EXPECT_FALSE(file->Read(tail, 1));
    EXPECT_EQ(file->Tell(), 10u) << "a short read moves only by what it read";
    EXPECT_FALSE(file->Seek(Plinth::FileSeekMode::Current, -20, false));
    EXPECT_EQ(file->Tell(), 10u);
    EXPECT_FALSE(file->Seek(7, 0, false));
    EXPECT_TRUE(file->Close());
}

TEST_F(DirectFixture, ScrambledWritesUnscrambleFromZero)
{
    const std::string plain = "<settings volume=\"7\"/>";
    std::unique_ptr<IFile> file(m_fs.OpenFile("s.xml", Write | Truncate));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->EncryptWrite(plain.data(), 5));
    ASSERT_TRUE(file->EncryptWrite(plain.data() + 5, static_cast<unsigned int>(plain.size() - 5)));
    ASSERT_TRUE(file->Close());
    std::string stored = *ReadFile(At("s.xml"));
    ASSERT_EQ(stored.size(), plain.size());
    EXPECT_NE(stored, plain);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<char>(stored[i] ^ Plinth::g_fileScrambleTable[i % 255]);
    EXPECT_EQ(stored, plain);
}

TEST_F(DirectFixture, RemoveDirectoryTakesTheContentsButNotTheRoot)
{
    WriteFile(At("cache/a/b.txt"), "b");
    WriteFile(At("cache/c.txt"), "c");
    EXPECT_TRUE(m_fs.RemoveDirectory("cache"));
    EXPECT_FALSE(fs::exists(At("cache")));
    EXPECT_FALSE(m_fs.RemoveDirectory(""));
    EXPECT_FALSE(m_fs.RemoveDirectory("missing"));
    EXPECT_TRUE(fs::exists(m_folder.Path()));
}

TEST_F(DirectFixture, OverlongPathsAreRefusedWithoutTouchingOtherFiles)
{
    // A path that fits but has no room for the temporary suffix must not write anything.
    const std::string root = m_folder.Path().string();
    const std::string name(FileSystem_Direct::PathCapacity - root.size() - 3, 'n');
    EXPECT_EQ(m_fs.OpenFile(name.c_str(), Write | Truncate), nullptr);
    EXPECT_FALSE(m_fs.FileExists(name.c_str()));
    EXPECT_TRUE(fs::is_empty(m_folder.Path()));
}

// The target is rewritten again and again by a child that is killed at a random moment; whatever the
// moment, the target holds one complete version.
std::string Version(unsigned int number)
{
    const unsigned int length = 2000 + (number * 7919u) % 30000u;
    std::string content = "v" + std::to_string(number) + ":" + std::to_string(length) + ":";
    content.resize(length, static_cast<char>('a' + number % 26));
    return content;
}

bool IsCompleteVersion(const std::string& content, unsigned int& number)
{
    if (content.empty() || content[0] != 'v')
        return false;
    number = static_cast<unsigned int>(std::strtoul(content.c_str() + 1, nullptr, 10));
    return content == Version(number);
}

// Versions from `first` on; after the first complete rewrite one byte goes to `ready`, so the parent
// knows this child's versions have begun. Only one: the parent closes its end after reading it, and
// a later write would end the child by SIGPIPE before the kill.
[[noreturn]] void RewriteForever(const char* root, unsigned int first, int ready)
{
    FileSystem_Direct fs;
    fs.Initialise(root, false);
    for (unsigned int number = first;; ++number)
    {
        const std::string content = Version(number);
        IFile* file = fs.OpenFile("save.dat", Write | Truncate);
        if (!file)
            _exit(3);
        // Several writes, so a kill can land between them.
        const unsigned int quarter = static_cast<unsigned int>(content.size() / 4);
        for (unsigned int i = 0; i < 4; ++i)
        {
            const unsigned int length =
                i < 3 ? quarter : static_cast<unsigned int>(content.size()) - 3 * quarter;
            if (!file->Write(content.data() + i * quarter, length))
                _exit(4);
        }
        if (!file->Close())
            _exit(5);
        delete file;
        if (number == first)
        {
            const char done = 1;
            if (write(ready, &done, 1) != 1)
                _exit(6);
        }
    }
}

TEST_F(DirectFixture, KilledRewriterNeverLeavesATornTarget)
{
    {
        std::unique_ptr<IFile> file(m_fs.OpenFile("save.dat", Write | Truncate));
        ASSERT_NE(file, nullptr);
        const std::string first = Version(0);
        ASSERT_TRUE(file->Write(first.data(), static_cast<unsigned int>(first.size())));
        ASSERT_TRUE(file->Close());
    }
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delay(0, 4000);
    constexpr int Runs = 300;
    // Each child numbers its versions from its own base, so the target tells which run wrote it.
    constexpr unsigned int VersionsPerRun = 1000000u;
    for (int run = 0; run < Runs; ++run)
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const unsigned int first = static_cast<unsigned int>(run + 1) * VersionsPerRun;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(ready[0]);
            RewriteForever(m_folder.Path().c_str(), first, ready[1]);
        }
        close(ready[1]);
        // The kill comes after the child's first complete version, at a random point of the
        // rewrites that follow it, however slowly the child was scheduled.
        char done = 0;
        const ssize_t got = read(ready[0], &done, 1);
        close(ready[0]);
        if (got == 1)
            usleep(static_cast<useconds_t>(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the rewriter stopped by itself with " << WEXITSTATUS(status);
        ASSERT_EQ(got, 1) << "run " << run << ": the rewriter never finished a version";

        const std::optional<std::string> content = ReadFile(At("save.dat"));
        ASSERT_TRUE(content.has_value()) << "run " << run << ": the target vanished";
        unsigned int number = 0;
        ASSERT_TRUE(IsCompleteVersion(*content, number))
            << "run " << run << ": torn target of " << content->size() << " bytes";
        // A version this child finished before the kill must not have been lost to an older one.
        EXPECT_GE(number, first) << "run " << run << ": an earlier run's version came back";
    }
}

} // namespace
