/*
 * Exercises the sandbox answers and the sandbox's files against real files in a temporary folder.
 * The answers and the folder paths are process-wide, so the fixture resets both around its tests.
 * Loading is observed through Device::SystemVersion, which shows what a kit would see after a
 * refused or accepted file, while the typed reads are called directly on a member. The last test
 * points the sandbox at the temporary folder and checks permissions and replacement on disk.
 */
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Plinth::Kits;
namespace fs = std::filesystem;

namespace
{
class SandboxAnswersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at once out of each other's folder; an
        // earlier process with the same id may have left one, hence the removal first.
        m_folder = fs::temp_directory_path() / ("sandbox-answers-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        SandboxAnswers::Get().Clear();
    }
    void TearDown() override
    {
        SandboxAnswers::Get().Clear();
        // Without this, later tests in the process would still be pointed at the folder removed
        // below.
        SetSandboxFolders("", "");
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};
} // namespace

// A file that cannot be read or is not an object is refused and leaves the earlier answers; one
// that reads replaces them.
TEST_F(SandboxAnswersTest, RefusedFilesKeepWhatWasLoaded)
{
    std::string error;
    ASSERT_TRUE(SandboxAnswers::Get().Parse(R"({"device": {"systemVersion": "6.1"}})", error));
    struct Case
    {
        const char* name;
        const char* text; // null: no file at all
        const char* error;
    };
    const Case cases[] = {
        {"missing", nullptr, "No such file or directory"},
        {"broken", "{\"device\": ", "not well-formed JSON"},
        {"array", "[1, 2]", "not a JSON object"},
        {"deep", nullptr, "not well-formed JSON"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder / c.name;
        if (c.text != nullptr)
            std::ofstream(path) << c.text;
        // The brackets balance, so only the depth, 10000 against a limit of 64, gets this text
        // refused. It is built here because the table holds literals.
        if (std::string(c.name) == "deep")
            std::ofstream(path) << std::string(10000, '[') << std::string(10000, ']');
        // Cleared so that the message compared below can only come from this Load.
        error.clear();
        EXPECT_FALSE(SandboxAnswers::Get().Load(path.string(), error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Device::SystemVersion(), "6.1");
    }
    // The unnamed stream closes at the end of the statement, so the text is on file before Load
    // opens it.
    std::ofstream(m_folder / "good") << R"({"device": {"systemVersion": "8.2"}})";
    EXPECT_TRUE(SandboxAnswers::Get().Load((m_folder / "good").string(), error));
    EXPECT_EQ(Device::SystemVersion(), "8.2");
}

// A key of the wrong type answers its default, as an absent key does.
TEST_F(SandboxAnswersTest, WrongTypesAnswerTheDefaults)
{
    std::string error;
    ASSERT_TRUE(SandboxAnswers::Get().Parse(
        R"({"kit": {"text": 3, "flag": "yes", "number": 1.5, "list": [1, "a", null, "b"], "notList": "a"},
            "device": {"systemVersion": 7}})",
        error));
    const Json::Value& kit = SandboxAnswers::Get().Member("kit");
    EXPECT_EQ(AnswerString(kit, "kit", "text", "d"), "d");
    EXPECT_EQ(AnswerString(kit, "kit", "absent", "d"), "d");
    EXPECT_TRUE(AnswerBool(kit, "kit", "flag", true));
    // 1.5 is a number but not a whole one: the fallback 4 comes back, not a truncated 1.
    EXPECT_EQ(AnswerInt(kit, "kit", "number", 4), 4);
    // The number and the null are dropped one by one; the texts around them keep their order.
    EXPECT_EQ(AnswerStrings(kit, "kit", "list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(AnswerStrings(kit, "kit", "notList").empty());
    EXPECT_EQ(Device::SystemVersion(), "7.0");
    EXPECT_TRUE(SandboxAnswers::Get().Member("absent").isNull());
    EXPECT_EQ(AnswerString(SandboxAnswers::Get().Member("absent"), "absent", "x", "d"), "d");
}

// The sandbox's own folder and files keep to their owner.
TEST_F(SandboxAnswersTest, FilesAreWrittenWholeAndPrivate)
{
    SetSandboxFolders((m_folder / "documents").string(), (m_folder / "caches").string());
    // The sandbox makes only its own last level, so the folder above it must exist first.
    fs::create_directories(m_folder / "documents");
    const std::string folder = SandboxDocumentsFolder();
    ASSERT_EQ(folder, (m_folder / "documents" / "sandbox").string());
    struct stat info = {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string file = folder + "/answer";
    ASSERT_TRUE(WriteSandboxFile(file, "first"));
    ASSERT_TRUE(WriteSandboxFile(file, "second"));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string content;
    ASSERT_TRUE(ReadSandboxFile(file, content));
    EXPECT_EQ(content, "second");
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    // The temporary file is opened beside the target, so a missing parent folder fails the write
    // at once.
    EXPECT_FALSE(WriteSandboxFile((m_folder / "absent" / "file").string(), "x"));
}
