/*
 * Runs the defaults against real files in a temporary folder, with Reset standing in for a new
 * launch. One test follows values through a write and a reload; the other feeds files that must be
 * refused and checks what is left on disk. Both use the process-wide Standard() object, so the
 * fixture clears it around each test.
 */
#include "engine/platform/kits/defaults/user_defaults.h"

#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using Plinth::Kits::UserDefaults;
namespace fs = std::filesystem;

namespace
{
class UserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Plinth::Kits::SetSandboxFolders((m_folder.Path() / "documents").string(), (m_folder.Path() / "caches").string());
        fs::create_directories(m_folder.Path() / "documents");
        fs::create_directories(m_folder.Path() / "caches");
        // The object outlives each test, so values loaded from the previous test's folder have to
        // go before the first read.
        UserDefaults::Standard().Reset();
    }
    void TearDown() override
    {
        UserDefaults::Standard().Reset();
        Plinth::Kits::SetSandboxFolders("", "");
    }
    // The file sits in a "sandbox" folder below the documents folder that SetUp names.
    fs::path File() const { return m_folder.Path() / "documents" / "sandbox" / "defaults.json"; }
    std::string Read(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Plinth::Testing::TempFolder m_folder;
};
} // namespace

// A value set is there at the next launch, in a file only the owner reads.
TEST_F(UserDefaultsTest, IntegersOutliveTheLaunch)
{
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("GameCenterCancelCount"), 0);
    UserDefaults::Standard().SetInteger("GameCenterCancelCount", 3);
    UserDefaults::Standard().SetInteger("Other", -7);
    UserDefaults::Standard().Reset();
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("GameCenterCancelCount"), 3);
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("Other"), -7);
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey(nullptr), 0);
    struct stat info{};
    ASSERT_EQ(::stat(File().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

// A file the sandbox did not write is put aside whole and the keys start from 0; a good file
// replaces it only at the next change.
TEST_F(UserDefaultsTest, AFileThatDoesNotReadIsPutAsideUntouched)
{
    // In turn: a string, a fraction, a number too large for an int, an array instead of an object,
    // a cut-off text and an empty key.
    const char* const texts[] = {
        "{\"GameCenterCancelCount\": \"3\"}",
        "{\"GameCenterCancelCount\": 3.5}",
        "{\"GameCenterCancelCount\": 99999999999}",
        "[3]",
        "{\"a\": 1",
        "{\"\": 1}",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        fs::remove(File().string() + ".bad");
        Plinth::Testing::WriteFile(File(), text);
        UserDefaults::Standard().Reset();
        // This read triggers the load, which moves the file aside; the checks below depend on it.
        EXPECT_EQ(UserDefaults::Standard().IntegerForKey("GameCenterCancelCount"), 0);
        EXPECT_FALSE(fs::exists(File()));
        EXPECT_EQ(Read(File().string() + ".bad"), text);
    }
    // Larger than any settings file: refused unread.
    Plinth::Testing::WriteFile(File(), "{\"GameCenterCancelCount\": 3" + std::string(70000, ' ') + "}");
    // The padding passes the 65536-byte limit while the text stays well-formed JSON, so only its
    // size can get it refused.
    UserDefaults::Standard().Reset();
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("GameCenterCancelCount"), 0);
    UserDefaults::Standard().SetInteger("GameCenterCancelCount", 1);
    // The text has no blanks or line breaks because the writer's indentation is empty.
    EXPECT_EQ(Read(File()), "{\"GameCenterCancelCount\":1}");
}
