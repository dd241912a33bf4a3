/*
 * Exercises how UserInterfaceManager picks a language and loads, registers and releases string
 * tables, using the project's Menu source compiled into a temporary folder. That folder is mounted
 * through a file system that logs each open, so a test can check the text it got and the files
 * that were read. The game language comes from a global behind a function pointer and has to be
 * set before Init, which fixes the language suffix. Tests either start the fixture's manager or
 * build their own, often after changing the shared configuration, and such a change lasts until
 * the test ends.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/translated_string.h"
#include "engine/platform/device_properties.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "tools/string_table_compiler/string_table_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Finds the repository from this source's own path: "/src/engine/ui/definitions/x.cpp" is cut to
// "/src/" and the relative name added. If the compiler was given a relative path, the result is
// relative to the working directory. A file that cannot be opened gives an empty string, not an
// error.
std::string RepositoryFile(const char* relative)
{
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("engine/ui/definitions/")) + relative;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Logs opens only, before passing them on, so a failed attempt is in the list too. Existence
// checks leave no trace here.
class CountingFolder : public FileSystem_Direct
{
public:
    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        opened.push_back(name);
        return FileSystem_Direct::OpenFile(name, mode);
    }
    std::vector<std::string> opened;
};

// Read through GameLanguage whenever a manager asks, so it must point at text that stays alive;
// the tests use literals.
const char* s_gameLanguage = "";
const char* GameLanguage()
{
    return s_gameLanguage;
}

// The shipped Menu table compiled into a temporary folder mounted for the test, and a manager over a
// project that maps en to English and fr to French.
class StringTables : public testing::Test
{
protected:
    // Compiles the table and mounts the folder but does not start m_manager, so that a test can
    // still change m_configuration before Init reads it.
    void SetUp() override
    {
        StringTableCompiler::Source source;
        std::string error;
        ASSERT_TRUE(StringTableCompiler::ParseSource(RepositoryFile("content/ui/stringtables/Menu.txt"), source, error))
            << error;
        ASSERT_TRUE(StringTableCompiler::WriteTable(source, m_temp.Path().string(), "stringtables/Menu_header.str",
                                                    error))
            << error;
        m_folder = new CountingFolder();
        m_folder->Initialise(m_temp.Path().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_folder, 0x73747262u, 5);
        // The query is static and thus shared by all managers, including those a test builds
        // itself. TearDown resets it so that it does not carry over into other tests.
        UserInterfaceManager::SetGameLanguageQuery(&GameLanguage);
        m_configuration.m_languageMappings[AsciiString("en")] = AsciiString("English");
        m_configuration.m_languageMappings[AsciiString("fr")] = AsciiString("French");
    }
    // The manager ends before its language query and its mount go away. This runs for tests that
    // did not start m_manager and for one that has already destroyed it, so Destroy must cope with
    // both.
    void TearDown() override
    {
        m_manager.Destroy();
        UserInterfaceManager::SetGameLanguageQuery(nullptr);
        FileManager::GetInstance()->RemoveSystem(m_folder);
    }
    void Start(const char* gameLanguage)
    {
        s_gameLanguage = gameLanguage;
        m_manager.Init(m_configuration, AsciiString("~default"));
    }
    static std::string Text(StringTable* table, const char* key)
    {
        const StringTableData::StringEntry* value = table ? table->GetString(key).GetValue() : nullptr;
        return value ? std::string(value->text, value->bytes) : std::string("<none>");
    }
    void Remove(const char* relative) { std::filesystem::remove(m_temp.Path() / relative); }

    // Declared first and therefore destroyed last, after the manager that may have used the
    // folder's files.
    Testing::TempFolder m_temp;
    CountingFolder* m_folder = nullptr;
    LatticeProjectConfiguration m_configuration;
    UserInterfaceManager m_manager;
};

TEST_F(StringTables, TheLanguageFileFollowsTheGameLanguageThenTheDefaults)
{
    // One row: the language the game reports, the configured default, a file to delete beforehand,
    // and then the expected suffix, text and last file opened. For "de" there is no mapping, so
    // the default "en" decides and gives English.
    struct Case
    {
        const char* gameLanguage;
        const char* defaultDeviceLanguage;
        const char* removed;
        const char* suffix;
        const char* play;
        const char* languageFile;
    };
    const Case cases[] = {
        {"fr", "en", nullptr, "French", "Jouer", "stringtables/Menu_French.str"},
        {"de", "en", nullptr, "English", "Play", "stringtables/Menu_English.str"},
        {"", "fr", nullptr, "French", "Jouer", "stringtables/Menu_French.str"},
        // Without its French file the table falls back once, to the default suffix.
        {"fr", "en", "stringtables/Menu_French.str", "French", "Play", "stringtables/Menu_English.str"},
        // No mapping at all leaves the suffix empty, so only the default suffix's file is there to read.
        {"de", "", nullptr, "", "Play", "stringtables/Menu_English.str"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.gameLanguage) + "/" + c.defaultDeviceLanguage);
        std::string error;
        StringTableCompiler::Source source;
        // Compiled again for each row, because an earlier row may have deleted the French file.
        ASSERT_TRUE(StringTableCompiler::ParseSource(RepositoryFile("content/ui/stringtables/Menu.txt"), source, error));
        ASSERT_TRUE(StringTableCompiler::WriteTable(source, m_temp.Path().string(), "stringtables/Menu_header.str",
                                                    error));
        if (c.removed)
            Remove(c.removed);
        UserInterfaceManager manager;
        m_configuration.m_defaultDeviceLanguage = c.defaultDeviceLanguage;
        s_gameLanguage = c.gameLanguage;
        manager.Init(m_configuration, AsciiString("~default"));
        EXPECT_STREQ(manager.GetLanguageSuffix()._GetPtr(), c.suffix);

        // Emptied after Init, so the log holds just what LoadStringTable opens.
        m_folder->opened.clear();
        StringTable* table = nullptr;
        EXPECT_EQ(manager.LoadStringTable(AsciiString("Menu"), table), 0);
        EXPECT_EQ(Text(table, "MENU_PLAY"), c.play);
        ASSERT_FALSE(m_folder->opened.empty());
        // The header is read first, and the last open is the language file that was used. Only the
        // two ends are checked, since a failed try for another language may lie between them.
        EXPECT_EQ(m_folder->opened.front(), "stringtables/Menu_header.str");
        EXPECT_EQ(m_folder->opened.back(), c.languageFile);
        EXPECT_EQ(manager.GetStringTable(AsciiString("MENU")), table);
        manager.Destroy();
    }
}

// Clearing the mappings is not undone, so the round that needs them has to come first.
TEST_F(StringTables, ASecondLoadHandsBackTheFirstTableAndReadsNothing)
{
    for (bool mappings : {true, false})
    {
        SCOPED_TRACE(mappings ? "with mappings" : "without mappings");
        if (!mappings)
            m_configuration.m_languageMappings.clear();
        UserInterfaceManager manager;
        s_gameLanguage = "fr";
        manager.Init(m_configuration, AsciiString("~default"));
        StringTable* first = nullptr;
        ASSERT_EQ(manager.LoadStringTable(AsciiString("Menu"), first), 0);
        ASSERT_NE(first, nullptr);
        // Without mappings the table picks its language by tag, and "en" is asked for.
        EXPECT_EQ(Text(first, "MENU_PLAY"), mappings ? "Jouer" : "Play");
        m_folder->opened.clear();
        StringTable* second = nullptr;
        // Another spelling must find the same registration; a second table for "menu" would show
        // up as a different pointer and as new opens.
        EXPECT_EQ(manager.LoadStringTable(AsciiString("menu"), second), 0);
        EXPECT_EQ(second, first);
        EXPECT_TRUE(m_folder->opened.empty());
        manager.Destroy();
    }
}

// The return value and the table are separate answers: 1 says that something could not be read,
// yet with mapped languages the table is still registered and handed back. Code that treats 1 as
// "no table" would be wrong here.
TEST_F(StringTables, MissingFilesRegisterAnEmptyTableOnlyWhenLanguagesAreMapped)
{
    Start("fr");
    StringTable* table = nullptr;
    EXPECT_EQ(m_manager.LoadStringTable(AsciiString("Nothing"), table), 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(m_manager.GetStringTable(AsciiString("nothing")), table);
    EXPECT_EQ(Text(table, "MENU_PLAY"), "<none>");

    // A header whose language files are both gone still registers the table.
    Remove("stringtables/Menu_French.str");
    Remove("stringtables/Menu_English.str");
    EXPECT_EQ(m_manager.LoadStringTable(AsciiString("Menu"), table), 1);
    EXPECT_EQ(m_manager.GetStringTable(AsciiString("Menu")), table);

    UserInterfaceManager unmapped;
    m_configuration.m_languageMappings.clear();
    unmapped.Init(m_configuration, AsciiString("~default"));
    EXPECT_EQ(unmapped.LoadStringTable(AsciiString("Nothing"), table), 1);
    // The variable still held the Menu table from the load above, so null shows that a failed load
    // resets it.
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(unmapped.GetStringTable(AsciiString("Nothing")), nullptr);
    unmapped.Destroy();
}

// A refused name differs from a missing file: even with languages mapped, it registers no empty
// table and hands back null.
TEST_F(StringTables, NamesThatLeaveTheMountOpenNothing)
{
    // The same names, one folder up, would be readable if they were let through.
    std::filesystem::copy_file(m_temp.Path() / "stringtables/Menu_header.str", m_temp.Path() / "Menu_header.str");
    Start("fr");
    for (const char* name : {"../Menu", "/stringtables/Menu", "C:Menu", "http://x/Menu", "a/../../Menu", ""})
    {
        SCOPED_TRACE(name);
        m_folder->opened.clear();
        // Any pointer that is not null will do, as it is not followed. It shows that the refusal
        // itself clears the result.
        StringTable* table = reinterpret_cast<StringTable*>(&m_folder);
        EXPECT_EQ(m_manager.LoadStringTable(AsciiString(name), table), 1);
        EXPECT_EQ(table, nullptr);
        EXPECT_TRUE(m_folder->opened.empty());
        EXPECT_EQ(m_manager.GetStringTable(AsciiString(name)), nullptr);
    }
    // A climbing folder in the configuration is held to the same rule as a climbing name: Init
    // goes through, and the load is what fails.
    m_configuration.m_stringTableRoot = "../elsewhere";
    UserInterfaceManager climbing;
    climbing.Init(m_configuration, AsciiString("~default"));
    StringTable* table = nullptr;
    EXPECT_EQ(climbing.LoadStringTable(AsciiString("Menu"), table), 1);
    EXPECT_EQ(table, nullptr);
    climbing.Destroy();
}

TEST_F(StringTables, InitLoadsTheListedTablesAndPicksTheDefault)
{
    // Lives on the stack and across all three rounds, so a manager that freed it would break the
    // next round.
    StringTable gameTable;
    struct Case
    {
        const char* defaultName;
        bool gameTableStays;
    };
    // "menu" matches the listed Menu despite its case and replaces the game's table. An empty
    // name, or one that is not among the listed tables, leaves the game's table in place.
    for (const Case& c : {Case{"menu", false}, Case{"", true}, Case{"Other", true}})
    {
        SCOPED_TRACE(c.defaultName);
        UserInterfaceManager manager;
        manager.SetDefaultStringTable(&gameTable);
        m_configuration.m_stringTables = {AsciiString("Menu"), AsciiString("Missing")};
        m_configuration.m_defaultStringTable = c.defaultName;
        s_gameLanguage = "fr";
        manager.Init(m_configuration, AsciiString("~default"));
        StringTable* menu = manager.GetStringTable(AsciiString("Menu"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Text(menu, "MENU_QUIT"), "Quitter");
        // Missing has no file but is registered as an empty table, because languages are mapped.
        EXPECT_NE(manager.GetStringTable(AsciiString("Missing")), nullptr);
        EXPECT_EQ(manager.GetDefaultStringTable(), c.gameTableStays ? &gameTable : menu);
        manager.Destroy();
        // The game's table is not the manager's to free; its own default goes with its tables.
        EXPECT_EQ(manager.GetDefaultStringTable(), c.gameTableStays ? &gameTable : nullptr);
    }
}

TEST_F(StringTables, AnEarlierRegistrationWins)
{
    Start("fr");
    // Both tables are gone by the time TearDown destroys the manager, which therefore must neither
    // free nor read them.
    StringTable mine;
    StringTable other;
    m_manager.AddStringTable(AsciiString("Game"), Lattice::UIStringTableReference(&mine, false));
    m_manager.AddStringTable(AsciiString("GAME"), Lattice::UIStringTableReference(&other, false));
    EXPECT_EQ(m_manager.GetStringTable(AsciiString("game")), &mine);
    StringTable* table = nullptr;
    // Found by its registered name and reported as success, although the folder holds no table
    // file called Game.
    EXPECT_EQ(m_manager.LoadStringTable(AsciiString("game"), table), 0);
    EXPECT_EQ(table, &mine);
}

// Nothing here calls LoadStringTable: the table is there because the shipped configuration has
// Init load it. The compiled files still come from the fixture's temporary folder.
TEST_F(StringTables, TheShippedProjectLoadsTheMenuTable)
{
    LatticeProjectConfiguration configuration;
    const std::string project = RepositoryFile("content/ui/SkuLayout.xml");
    ASSERT_EQ(LatticeProjectConfigurationXml::LoadFromMemory(project.data(), project.size(), configuration), 0);
    for (const char* language : {"fr", "en"})
    {
        UserInterfaceManager manager;
        s_gameLanguage = language;
        manager.Init(configuration, AsciiString("~base"));
        EXPECT_EQ(Text(manager.GetStringTable(AsciiString("Menu")), "MENU_PLAY"),
                  std::string(language) == "fr" ? "Jouer" : "Play");
        manager.Destroy();
    }
}

// Counts how often it is told that the language changed. It needs type information of its own to
// be created as an entity.
class LanguageListener : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void DisplayLanguageChanged() override { ++calls; }
    int calls = 0;
};
UIComponentTypeInfo LanguageListener::TypeInfo("StringsLanguageListener", GenerateCustomTypeId(), 1,
                                               nullptr, &Component::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<LanguageListener>(
                                                   "StringsLanguageListener"));

TEST_F(StringTables, ADeviceLanguageChangeReachesEveryComponentAndRaisesTheFlag)
{
    Start("en");
    LanguageListener* child = GameCore::CreateEntity<LanguageListener>();
    // Placed one level further down, so passing the change to the root's direct children alone
    // would leave its count at 0.
    LanguageListener* grandchild = GameCore::CreateEntity<LanguageListener>();
    m_manager.GetRootComponent()->AddChild(child, GameCore::HierarchyChangeReason::Insert);
    child->AddChild(grandchild, GameCore::HierarchyChangeReason::Insert);
    EXPECT_FALSE(m_manager.GetDisplayLanguageChanged());
    DeviceProperties::Init();
    // The counts are checked straight afterwards with no Update in between, so the change has to
    // arrive within this call.
    DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, "xx-test");
    EXPECT_EQ(child->calls, 1);
    EXPECT_EQ(grandchild->calls, 1);
    EXPECT_TRUE(m_manager.GetDisplayLanguageChanged());
    // The suffix was fixed at start-up.
    EXPECT_STREQ(m_manager.GetLanguageSuffix()._GetPtr(), "English");
    // Takes the two listeners with it, so they are not touched again. The change that follows has
    // no check after it; it just must not reach the destroyed manager.
    m_manager.Destroy();
    // Once destroyed, the manager no longer listens.
    DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, "yy-test");
}
} // namespace
