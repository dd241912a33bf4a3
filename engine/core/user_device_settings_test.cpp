/*
 * Exercises UserDeviceSettings against real files in a temporary folder. The fixture mounts that
 * folder in the process-wide FileManager, so a saved document can be read back with plain standard
 * streams, and bytes planted by those streams can be loaded. Separate UserDeviceSettings objects
 * stand in for separate runs of the program: one saves, a fresh one loads. The mounts are global
 * state shared by the tests, so the fixture clears them both before and after a test body.
 */
#include "engine/core/test_temp_folder.h"
#include "engine/core/user_device_settings.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Plinth;

using Plinth::Testing::TempFolder;

namespace
{
namespace fs = std::filesystem;

const char* const c_fileName = "PlinthUserDeviceSettings.json";
const char* const c_section = "Plinth::DeviceProperties";
const unsigned int c_saveMount = 2;
const unsigned int c_baseMount = 1;

// Builds {"DisplayLanguage": tag}. Comparing whole sections against it checks that nothing was
// added to or lost from the section on its way through the file.
Json::Value Language(const char* tag)
{
    Json::Value section(Json::objectValue);
    section["DisplayLanguage"] = tag;
    return section;
}

// The documents folder mounted as the game mounts it, writable.
class UserDeviceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mounts left over from earlier code in the process would otherwise take part in the file
        // lookup.
        FileManager::GetInstance()->ClearSystems();
        FileSystem_Direct* save = new FileSystem_Direct;
        save->Initialise(m_documents.Path().c_str(), false);
        FileManager::GetInstance()->AddSystem(save, c_saveMount, 2);
    }
    // TearDown runs before the fixture's members are destroyed, so no mount still refers to
    // m_documents when that object goes.
    void TearDown() override { FileManager::GetInstance()->ClearSystems(); }

    fs::path FilePath() const { return m_documents.Path() / c_fileName; }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next load. Binary mode keeps line ends as given.
    void WriteFile(const std::string& bytes) const { std::ofstream(FilePath(), std::ios::binary) << bytes; }
    std::string ReadFile() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_documents;
};

TEST_F(UserDeviceSettingsTest, ASectionSurvivesARestartAsAStyledObjectFile)
{
    {
        UserDeviceSettings settings;
        EXPECT_FALSE(settings.IsLoaded());
        EXPECT_FALSE(settings.LoadSettings());
        EXPECT_TRUE(settings.IsLoaded()) << "a start-up without a file still counts as loaded";
        EXPECT_TRUE(settings.GetSettings(c_section).isNull());
        // No explicit save is needed: SetSettings writes the file itself. The second call rewrites
        // the whole document, so the first section has to come through that as well.
        settings.SetSettings(c_section, Language("fr-CA"));
        settings.SetSettings("Plinth::Other", Json::Value(3));
    }
    const std::string text = ReadFile();
    Json::Value written;
    ASSERT_TRUE(Json::Reader().parse(text, written)) << text;
    EXPECT_TRUE(written.isObject());
    EXPECT_EQ("fr-CA", written[c_section]["DisplayLanguage"].asString());
    // In the styled form the braces and members of these two sections take lines of their own,
    // well over three breaks; a compact document would have one at most.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3) << "one member per line:\n" << text;
    EXPECT_FALSE(fs::exists(fs::path(FilePath().string() + "tmp")));

    UserDeviceSettings restarted;
    EXPECT_TRUE(restarted.LoadSettings());
    EXPECT_EQ(Language("fr-CA"), restarted.GetSettings(c_section));
    EXPECT_EQ(Json::Value(3), restarted.GetSettings("Plinth::Other"));
    EXPECT_TRUE(restarted.GetSettings("Plinth::Missing").isNull());
    EXPECT_TRUE(restarted.GetSettings(nullptr).isNull());
}

TEST_F(UserDeviceSettingsTest, FilesThatAreNotAnObjectDocumentAreIgnored)
{
    // The bytes are held as std::string because the binary case starts with a zero byte; its
    // explicit length of 4 keeps what follows.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"malformed", "{\"Plinth::DeviceProperties\": {\"DisplayLanguage\": \"de\""},
        {"array", "[{\"Plinth::DeviceProperties\": {\"DisplayLanguage\": \"de\"}}]"},
        {"text", "\"Plinth::DeviceProperties\""},
        {"binary", std::string("\0\xff{\x01", 4)},
        // Deeper than the JSON library's stack limit, which it reports by throwing.
        {"deeply nested", std::string(100000, '[')},
        {"deeply nested object", "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        // A fresh object shows that a refused file leaves the document null; the object named
        // earlier shows that it also leaves a loaded one alone.
        UserDeviceSettings fresh;
        EXPECT_FALSE(fresh.LoadSettings());
        EXPECT_TRUE(fresh.GetSettings(c_section).isNull());

        // A document loaded before is kept whole.
        WriteFile("{\"Plinth::DeviceProperties\": {\"DisplayLanguage\": \"it\"}}");
        UserDeviceSettings earlier;
        ASSERT_TRUE(earlier.LoadSettings());
        // LoadSettings parses into a local value and swaps it in only once it proves to be an
        // object, so this second load must not disturb the first result.
        WriteFile(c.bytes);
        EXPECT_FALSE(earlier.LoadSettings());
        EXPECT_EQ(Language("it"), earlier.GetSettings(c_section));
    }

    // The last case's bytes are still on disk; removing them turns a refused file into an absent
    // one.
    fs::remove(FilePath());
    UserDeviceSettings missing;
    EXPECT_FALSE(missing.LoadSettings());
    EXPECT_TRUE(missing.GetSettings(c_section).isNull());
}

// Covers both comment styles, which the default Json::Reader accepts.
TEST_F(UserDeviceSettingsTest, CommentedDocumentsLoad)
{
    WriteFile("// chosen in the options screen\n{\n  \"Plinth::DeviceProperties\" : {\n"
              "    \"DisplayLanguage\" : \"ja\" /* picked */\n  }\n}\n");
    UserDeviceSettings settings;
    EXPECT_TRUE(settings.LoadSettings());
    EXPECT_EQ("ja", settings.GetSettings(c_section)["DisplayLanguage"].asString());
}

TEST_F(UserDeviceSettingsTest, SettingTheValueASectionAlreadyHasWritesNothing)
{
    UserDeviceSettings settings;
    settings.SetSettings(c_section, Language("es"));
    ASSERT_TRUE(fs::exists(FilePath()));

    // With the file gone, its reappearance is the evidence of a write, so no timestamps need
    // comparing.
    fs::remove(FilePath());
    settings.SetSettings(c_section, Language("es"));
    settings.SetSettings("Plinth::Unset", Json::Value()); // missing already reads as null
    EXPECT_FALSE(fs::exists(FilePath()));

    settings.SetSettings(c_section, Language("pt"));
    ASSERT_TRUE(fs::exists(FilePath()));
    UserDeviceSettings reread;
    reread.LoadSettings();
    EXPECT_EQ(Language("pt"), reread.GetSettings(c_section));
    EXPECT_TRUE(reread.GetSettings("Plinth::Unset").isNull());
}

TEST_F(UserDeviceSettingsTest, SavingGoesToTheFirstWritableMountAndFailsQuietlyWithoutOne)
{
    // The bundle is searched first but is read-only, so the document lands in the documents folder.
    TempFolder bundle;
    FileSystem_Direct* base = new FileSystem_Direct;
    base->Initialise(bundle.Path().c_str(), true);
    FileManager::GetInstance()->AddSystem(base, c_baseMount, 5);
    UserDeviceSettings settings;
    settings.SetSettings(c_section, Language("nl"));
    EXPECT_TRUE(fs::exists(FilePath()));
    EXPECT_FALSE(fs::exists(bundle.Path() / c_fileName));

    // With nothing writable the document stays usable in memory.
    FileManager::GetInstance()->ClearSystems();
    FileSystem_Direct* readOnly = new FileSystem_Direct;
    readOnly->Initialise(bundle.Path().c_str(), true);
    FileManager::GetInstance()->AddSystem(readOnly, c_baseMount, 1);
    // SetSettings stores the section before saving and drops the save's result, so the failure
    // shows only in the explicit SaveSettings call.
    settings.SetSettings(c_section, Language("sv"));
    EXPECT_FALSE(settings.SaveSettings());
    EXPECT_EQ(Language("sv"), settings.GetSettings(c_section));
    EXPECT_FALSE(fs::exists(bundle.Path() / c_fileName));
}

TEST_F(UserDeviceSettingsTest, TheProcessHasOneInstance)
{
    EXPECT_NE(nullptr, UserDeviceSettings::GetInstance());
    // GetInstance returns a function-local static whose document would carry over between tests,
    // which is why the others use objects of their own.
    EXPECT_EQ(UserDeviceSettings::GetInstance(), UserDeviceSettings::GetInstance());
}
} // namespace
