/*
 * Checks how tuning values get from settings XML into plain float variables. The TuningFile tests
 * register the variables with a Game, parse a string in memory and read the result from the
 * Settings statics or from the registered entry. The ConfigurationManager tests drive the registry
 * and a single entry with no Game at all. The DamagedTuningFile tests write a file into a
 * temporary folder, mount it and go through LoadSettings, so the log is checked along with the
 * values. The Settings statics are shared by the whole process, so both fixtures hold a
 * TuningRestore and set marker values before they load.
 */
#include "game/core/configuration.h"
#include "game/core/game_core_test_support.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "game/core/settings.h"
#include "game/core/tuning_table.h"
#include "game/flow/game.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The registered entry of a name, searched through both sets.
FloatConfiguration* Entry(const GameContext& game, const char* name)
{
    const ConfigurationManager* manager = game.GetConfigurationManager();
    // Set 0 is the unflagged one and set 1 the flagged one. AddConfigurationVariables flags an
    // entry unless its group is 7, so a caller need not know where a name went. This goes through
    // the unflagged set first, while the manager's Init asks the flagged set first; the two differ
    // for a name held in both.
    for (int set = 0; set < 2; ++set)
    {
        for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
        {
            for (int i = 0; i < manager->GetCount(set == 1, group); ++i)
            {
                // The cast holds because AddConfigurationVariables registers nothing but
                // FloatConfiguration objects. The pointer stays the registry's: a further Parse
                // updates the same entry, but registering the variables again deletes the manager
                // behind it.
                auto* entry = static_cast<FloatConfiguration*>(manager->Get(set == 1, group, i));
                if (std::strcmp(entry->GetName(), name) == 0)
                    return entry;
            }
        }
    }
    return nullptr;
}

// Goes past LoadSettings, so no file is opened and missing entries are not logged. A failed ASSERT
// leaves this helper alone, not the test that called it: the settings then keep their old values
// and the caller's expectations still run.
void Parse(Game& game, const char* xml)
{
    TiXmlDocument document;
    ASSERT_TRUE(LoadFileFromMemory(document, xml, std::strlen(xml))) << xml;
    game.ParseSettingsData(&document);
}

class TuningFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first Parse, since without a manager a settings_file element is
        // skipped. The table entry that has no target of its own is bound to this float; with a
        // null pointer it would not be registered.
        m_game.AddConfigurationVariables(&m_rateOfFire);
        // 7 is a marker: it lies inside the default range of 0 to 1000 and no grammar case writes
        // it, so a 7 found afterwards means that nothing was read.
        Settings::PROBABILITY_GAP = 7.0f;
        Settings::HEIGHT_MIN = 7.0f;
    }

    // The values the files set are the test's only.
    GameCoreTest::TuningRestore m_tuningRestore;
    // Declared before m_game and so destroyed after it, because the game's registry keeps a
    // pointer to this float.
    float m_rateOfFire = 0.0f;
    Game m_game;
};

TEST_F(TuningFile, TheGrammarAsTheLoaderReadsIt)
{
    struct Case
    {
        const char* what;
        const char* xml;
        float gap;
        float height;
    };
    // The cases follow from two steps. The reader looks for the first child named "setting" and
    // from there takes the following sibling elements whatever their name, so a "tweak" counts
    // after a setting but not before one. The walk then goes on into the children, which is how a
    // nested settings_file, or one three levels down, is reached.
    const Case cases[] = {
        {"a setting and a later sibling of any name",
         "<r><settings_file><setting name=\"PROBABILITY_GAP\" value=\"5\"/>"
         "<tweak name=\"HEIGHT_MIN\" value=\"9\"/></settings_file></r>",
         5.0f, 9.0f},
        {"elements before the first setting are skipped",
         "<settings_file><tweak name=\"PROBABILITY_GAP\" value=\"5\"/>"
         "<setting name=\"HEIGHT_MIN\" value=\"9\"/></settings_file>",
         7.0f, 9.0f},
        {"a file without a setting child reads nothing",
         "<settings_file><tweak name=\"PROBABILITY_GAP\" value=\"5\"/></settings_file>", 7.0f, 7.0f},
        {"comments, text and other attributes are ignored",
         "<x><settings_file colour=\"red\"><!-- setting -->words<setting name=\"PROBABILITY_GAP\" value=\"5\" "
         "note=\"x\">text</setting><!-- c --><setting name=\"HEIGHT_MIN\" value=\"9\"/></settings_file></x>",
         5.0f, 9.0f},
        {"a nested settings_file is read as well",
         "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"5\"/>"
         "<settings_file><setting name=\"HEIGHT_MIN\" value=\"9\"/></settings_file></settings_file>",
         5.0f, 9.0f},
        {"at any depth", "<a><b><c><settings_file><setting name=\"HEIGHT_MIN\" value=\"9\"/></settings_file></c></b></a>",
         7.0f, 9.0f},
        {"settings outside a settings_file are not read", "<r><setting name=\"PROBABILITY_GAP\" value=\"5\"/></r>",
         7.0f, 7.0f},
        {"names match exactly", "<settings_file><setting name=\"probability_gap\" value=\"5\"/>"
                                "<setting name=\"HEIGHT_MIN \" value=\"9\"/></settings_file>",
         7.0f, 7.0f},
        {"an unknown name is ignored", "<settings_file><setting name=\"NO_SUCH\" value=\"5\"/>"
                                       "<setting value=\"5\"/><setting name=\"HEIGHT_MIN\" value=\"9\"/></settings_file>",
         7.0f, 9.0f},
        {"a name given twice: the later wins", "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"5\"/>"
                                               "<setting name=\"PROBABILITY_GAP\" value=\"6\"/></settings_file>",
         6.0f, 7.0f},
    };
    for (const Case& c : cases)
    {
        // The game and the statics live on from case to case: without this reset the 5 read by the
        // first case would still be there where the second expects 7.
        Settings::PROBABILITY_GAP = 7.0f;
        Settings::HEIGHT_MIN = 7.0f;
        Parse(m_game, c.xml);
        EXPECT_EQ(Settings::PROBABILITY_GAP, c.gap) << c.what;
        EXPECT_EQ(Settings::HEIGHT_MIN, c.height) << c.what;
    }
}

TEST_F(TuningFile, RangesDefaultToZeroThousandAndOneAndTheLaterElementWins)
{
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\"/></settings_file>");
    FloatConfiguration* gap = Entry(m_game, "PROBABILITY_GAP");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->GetMin(), 0.0f);
    EXPECT_EQ(gap->GetMax(), 1000.0f);
    EXPECT_EQ(gap->GetStep(), 1.0f);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 7.0f) << "no value keeps the variable's own";
    EXPECT_EQ(gap->GetDefault(), 7.0f);

    // A repeated element starts its range afresh instead of adding to the earlier one. The second
    // gives just min 3, so max goes from 20 back to 1000 and step from 0.5 back to 1, while the
    // value 4 stays because the second element has none.
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" min=\"2\" max=\"20\" step=\"0.5\" value=\"4\"/>"
                  "<setting name=\"PROBABILITY_GAP\" min=\"3\"/></settings_file>");
    EXPECT_EQ(gap->GetMin(), 3.0f);
    EXPECT_EQ(gap->GetMax(), 1000.0f);
    EXPECT_EQ(gap->GetStep(), 1.0f);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 4.0f);
}

TEST_F(TuningFile, NumbersReadAsFarAsTheyGo)
{
    // 7 marks text that is no number: the variable keeps the value it had.
    struct Case
    {
        const char* text;
        float value;
    };
    // The longest leading number counts: "1e" gives 1 because an exponent without digits is not
    // taken, "0x10" stops at the x and gives 0, and "1,5" stops at the comma. The words "inf" and
    // "nan" are not accepted as numbers.
    const Case cases[] = {
        {"12.5", 12.5f}, {"  -3", -3.0f},   {"+4", 4.0f},     {"12.5abc", 12.5f}, {"abc", 7.0f},
        {"", 7.0f},      {".5", 0.5f},      {"5.", 5.0f},     {"-3e2", -300.0f},  {"1e", 1.0f},
        {"2E+1x", 20.0f}, {"1e-1", 0.1f},   {"-", 7.0f},      {".", 7.0f},        {"inf", 7.0f},
        {"nan", 7.0f},   {"0x10", 0.0f},    {"1,5", 1.0f},
    };
    // Texts that are no number are reported on stderr; the capture keeps those expected lines out
    // of the test's output.
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
    {
        Settings::HEIGHT_MIN = 7.0f;
        // The minimum of -1000 lets -3 and -300 through; the default minimum of 0 would hold both
        // at 0.
        const std::string xml = std::string("<settings_file><setting name=\"HEIGHT_MIN\" min=\"-1000\" value=\"") +
                                c.text + "\"/></settings_file>";
        Parse(m_game, xml.c_str());
        EXPECT_EQ(Settings::HEIGHT_MIN, c.value) << '"' << c.text << '"';
    }
    testing::internal::GetCapturedStderr();
}

// The range bounds what a damaged file can set, not only the steps of a tuning tool.
TEST_F(TuningFile, AValueOutsideTheRangeIsHeldAtTheBoundItCrosses)
{
    testing::internal::CaptureStderr();
    Parse(m_game, "<settings_file><setting name=\"HEIGHT_MIN\" min=\"0\" max=\"10\" value=\"50\"/>"
                  "<setting name=\"PROBABILITY_GAP\" min=\"0\" max=\"10\" value=\"-4\"/></settings_file>");
    EXPECT_EQ(Settings::HEIGHT_MIN, 10.0f);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 0.0f);
    // Past the float's range the number is the largest float, and then held.
    Parse(m_game, "<settings_file><setting name=\"HEIGHT_MIN\" min=\"1\" max=\"64\" value=\"1e999\"/>"
                  "</settings_file>");
    // An overflowing number is still a number: it ends at the maximum of 64, whereas the word
    // "inf" would have left the variable alone.
    EXPECT_EQ(Settings::HEIGHT_MIN, 64.0f);
    testing::internal::GetCapturedStderr();
}

TEST_F(TuningFile, StepHoldsOnlyTheBoundOnItsSide)
{
    FloatConfiguration* gap = Entry(m_game, "PROBABILITY_GAP");
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"999.5\"/></settings_file>");
    // 999.5 plus the default step of 1 is 1000.5, which is held at the maximum of 1000. The step
    // down below goes from 0.5 to -0.5 and is held at 0.
    gap->Step(1);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 1000.0f);
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"0.5\"/></settings_file>");
    gap->Step(-1);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 0.0f);
    // Below the minimum a step up is not pulled to it; any direction but -1 is up.
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" min=\"10\" max=\"20\" step=\"2\" value=\"10\"/>"
                  "</settings_file>");
    // Written straight to the variable, since a loaded 0 would have been raised to the minimum of
    // 10. The step up then gives 0 + 2 = 2 and is compared with the maximum alone; the step down
    // gives 2 - 2 = 0 and is raised to 10.
    Settings::PROBABILITY_GAP = 0.0f;
    gap->Step(7);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 2.0f);
    gap->Step(-1);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 10.0f);
}

TEST_F(TuningFile, RestoreDefaultPutsBackWhatTheLastLoadLeft)
{
    FloatConfiguration* gap = Entry(m_game, "PROBABILITY_GAP");
    // A setting with a name and a minimum leaves the built-in value, and that is the default.
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" min=\"1\"/></settings_file>");
    // 55 differs from both defaults, so the value seen after RestoreDefault can only have come
    // from the entry. Loading an element sets that default anew: first 7, the value the variable
    // already had, then 3.25.
    Settings::PROBABILITY_GAP = 55.0f;
    gap->RestoreDefault();
    EXPECT_EQ(Settings::PROBABILITY_GAP, 7.0f);
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"3.25\"/></settings_file>");
    Settings::PROBABILITY_GAP = 55.0f;
    gap->RestoreDefault();
    EXPECT_EQ(Settings::PROBABILITY_GAP, 3.25f);
    EXPECT_STREQ(gap->ToString(), "3.250000");
}

TEST(ConfigurationManager, TheFlaggedSetIsAskedFirstAndEntriesAreNumberedInOrder)
{
    float plain = 0.0f;
    float flagged = 0.0f;
    float later = 0.0f;
    // Declared after the three floats, so the entries pointing at them go first. The manager takes
    // over the objects passed to Add.
    ConfigurationManager manager;
    manager.Add(new FloatConfiguration("SAME", &plain), 0, false);
    // Group 9 is the highest accepted one, as the refusal of 10 below shows. The same name may
    // stand in both sets.
    manager.Add(new FloatConfiguration("SAME", &flagged), 9, true);
    manager.Add(new FloatConfiguration("LATER", &later), 9, true);
    // Out of range: refused, and owned, so deleted.
    manager.Add(new FloatConfiguration("BAD", &later), 10, true);
    manager.Add(new FloatConfiguration("BAD", &later), -1, false);
    EXPECT_EQ(manager.GetCount(true, 9), 2);
    EXPECT_EQ(manager.GetCount(false, 0), 1);
    EXPECT_STREQ(static_cast<FloatConfiguration*>(manager.Get(true, 9, 1))->GetName(), "LATER");
    // An index equal to the count gives null, not the last entry.
    EXPECT_EQ(manager.Get(true, 9, 2), nullptr);

    TiXmlElement element("setting");
    element.SetAttribute("name", "SAME");
    element.SetAttribute("value", "4");
    // The search ends at the first match: the flagged entry becomes 4 and the unflagged one of the
    // same name stays 0.
    EXPECT_TRUE(manager.Init(&element));
    EXPECT_EQ(flagged, 4.0f);
    EXPECT_EQ(plain, 0.0f);
    element.SetAttribute("name", "NONE");
    EXPECT_FALSE(manager.Init(&element));

    // Clear empties the groups but leaves the manager usable, and counting starts again from zero.
    manager.Clear();
    EXPECT_EQ(manager.GetCount(true, 9), 0);
    manager.Add(new FloatConfiguration("AGAIN", &plain), 9, true);
    EXPECT_EQ(manager.GetCount(true, 9), 1);
}

TEST(ConfigurationManager, SaveWritesTheNameRangeAndValue)
{
    float target = 0.0f;
    // The name passed in is longer than an entry keeps: the first 31 characters stay and
    // "_TOO_LONG" is cut off.
    FloatConfiguration entry("A_NAME_OF_EXACTLY_THIRTY_ONE__X_TOO_LONG", &target);
    EXPECT_STREQ(entry.GetName(), "A_NAME_OF_EXACTLY_THIRTY_ONE__X");
    TiXmlElement in("setting");
    in.SetAttribute("name", entry.GetName());
    in.SetAttribute("min", "-1");
    in.SetAttribute("max", "2.5");
    in.SetAttribute("step", "0.25");
    in.SetAttribute("value", "1.5");
    // The value 1.5 lies inside -1 to 2.5, so Load does not alter it and Save can be compared with
    // what went in. Numbers are written with six decimals, so "-1" comes back as "-1.000000".
    ASSERT_TRUE(entry.Load(&in));
    TiXmlElement out("setting");
    entry.Save(&out);
    EXPECT_STREQ(out.Attribute("name"), "A_NAME_OF_EXACTLY_THIRTY_ONE__X");
    EXPECT_STREQ(out.Attribute("min"), "-1.000000");
    EXPECT_STREQ(out.Attribute("max"), "2.500000");
    EXPECT_STREQ(out.Attribute("step"), "0.250000");
    EXPECT_STREQ(out.Attribute("value"), "1.500000");
}
// Damaged copies of the shipped tuning file, loaded as the game loads it: the damaged entry keeps its
// built-in value or is held in its range, the log names it with the file, and a sound file logs
// nothing.
class DamagedTuningFile : public ::testing::Test
{
protected:
    GameCoreTest::TuningRestore m_tuningRestore;
    void SetUp() override
    {
        // The shipped file is located from the path compiled into this source, so the content
        // folder must still stand in the same place relative to it.
        const std::string source = __FILE__;
        std::ifstream in(source.substr(0, source.find_last_of('/')) + "/../../content/xml/settings.xml");
        std::stringstream text;
        text << in.rdbuf();
        m_shipped = text.str();
        // A stream that did not open yields an empty text, and this stops the test here instead of
        // letting it damage nothing.
        ASSERT_NE(m_shipped.find("LEVEL_VELOCITY_MIN"), std::string::npos);
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/tuning_damage_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        std::filesystem::create_directories(m_folder + "/xml");
        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise(m_folder.c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0, 1);
    }
    void TearDown() override
    {
        // Unmounted before the folder is deleted: the file manager outlives the test and would
        // otherwise keep a mount on a folder that is gone.
        FileManager::GetInstance()->RemoveSystem(m_files);
        std::filesystem::remove_all(m_folder);
    }

    // The shipped file with the named entry's element replaced (an empty replacement drops it).
    std::string WithEntry(const char* name, const std::string& element) const
    {
        // The closing quote belongs to the search text, so a name that merely begins with the
        // wanted one does not match. The name has to be the element's first attribute.
        const std::string opening = std::string("<setting name=\"") + name + "\"";
        const size_t start = m_shipped.find(opening);
        const size_t end = start != std::string::npos ? m_shipped.find('>', start) : std::string::npos;
        // A self-closing element can be cut out whole up to its '>'. For anything else the text
        // comes back unchanged, which the caller detects by comparing it with the shipped one.
        if (end == std::string::npos || m_shipped[end - 1] != '/')
            return m_shipped;
        return m_shipped.substr(0, start) + element + m_shipped.substr(end + 1);
    }

    // Loads the text as xml/settings.xml with every tuning variable at -7, the log it wrote in `log`.
    bool Load(const std::string& text, std::string& log)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the game opens it.
        std::ofstream(m_folder + "/xml/settings.xml", std::ios::binary | std::ios::trunc) << text;
        // A new game for each load, so no range or default is carried over from the previous case.
        Game game;
        game.AddConfigurationVariables(&m_rateOfFire);
        // The fallback mirrors AddConfigurationVariables: the entry without a target stands for
        // m_rateOfFire. A variable still at -7 afterwards got no value from the file.
        for (const TuningEntry& entry : c_tuningEntries)
            *(entry.target != nullptr ? entry.target : &m_rateOfFire) = -7.0f;
        // Capturing starts after the game is set up, so the log holds what LoadSettings wrote,
        // including its lines about entries the file lacks.
        testing::internal::CaptureStderr();
        const bool loaded = game.LoadSettings();
        log = testing::internal::GetCapturedStderr();
        return loaded;
    }

    std::string m_shipped;
    std::string m_folder;
    Plinth::FileSystem_Direct* m_files = nullptr;
    float m_rateOfFire = 0.0f;
};

TEST_F(DamagedTuningFile, EachDamagedEntryIsNamedAndKeptOrHeldInItsRange)
{
    struct Case
    {
        const char* what;
        const char* name;
        std::string element;
        float* variable;
        float expected;
        const char* logged;
    };
    // Without a readable value the variable keeps -7 even where the range is 60 to 600: the range
    // is applied to values read from the file. A readable one is held, 1e30 at 600 and -3 at 1. A
    // bad limit does not cost the value, so NUM_HEARTS still loads its 3.
    const Case cases[] = {
        {"a missing entry", "LEVEL_VELOCITY_MIN", "", &Settings::LEVEL_VELOCITY_START_MIN, -7.0f,
         "xml/settings.xml: tuning entry LEVEL_VELOCITY_MIN is missing"},
        {"a word for the speed", "LEVEL_VELOCITY_MIN",
         "<setting name=\"LEVEL_VELOCITY_MIN\" min=\"60\" max=\"600\" step=\"10\" value=\"fast\"/>",
         &Settings::LEVEL_VELOCITY_START_MIN, -7.0f,
         "xml/settings.xml: tuning entry LEVEL_VELOCITY_MIN has value \"fast\", not a number"},
        {"a word for a size", "SAFE_SIZE", "<setting name=\"SAFE_SIZE\" min=\"1\" max=\"64\" step=\"1\" value=\"twelve\"/>",
         &Settings::SAFE_SIZE, -7.0f, "xml/settings.xml: tuning entry SAFE_SIZE has value \"twelve\", not a number"},
        {"no value", "NUM_HEARTS", "<setting name=\"NUM_HEARTS\" min=\"1\" max=\"10\"/>", &Settings::NUM_HEARTS, -7.0f,
         "xml/settings.xml: tuning entry NUM_HEARTS has no value"},
        {"a speed far past its maximum", "LEVEL_VELOCITY_MIN",
         "<setting name=\"LEVEL_VELOCITY_MIN\" min=\"60\" max=\"600\" step=\"10\" value=\"1e30\"/>",
         &Settings::LEVEL_VELOCITY_START_MIN, 600.0f,
         "xml/settings.xml: tuning entry LEVEL_VELOCITY_MIN has value 1e+30 outside 60 to 600; 600 is used"},
        {"a size below its minimum", "SAFE_SIZE", "<setting name=\"SAFE_SIZE\" min=\"1\" max=\"64\" step=\"1\" value=\"-3\"/>",
         &Settings::SAFE_SIZE, 1.0f, "xml/settings.xml: tuning entry SAFE_SIZE has value -3 outside 1 to 64; 1 is used"},
        {"a limit that is no number", "NUM_HEARTS",
         "<setting name=\"NUM_HEARTS\" min=\"one\" max=\"10\" step=\"1\" value=\"3\"/>", &Settings::NUM_HEARTS, 3.0f,
         "xml/settings.xml: tuning entry NUM_HEARTS has min \"one\", not a number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string damaged = WithEntry(c.name, c.element);
        // Fails if the named entry was not found or not replaced; without it the case would run on
        // an undamaged file.
        ASSERT_NE(damaged, m_shipped);
        std::string log;
        ASSERT_TRUE(Load(damaged, log));
        EXPECT_EQ(*c.variable, c.expected);
        // Must stand beside the comparison below, which would also hold for a log without any such
        // line, since both searches then return npos.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Only the damaged entry is named; the others load as shipped.
        EXPECT_EQ(log.find("tuning entry"), log.rfind("tuning entry")) << log;
        // No case damages this entry, so a value other than -7 shows that loading went on for the
        // rest of the file.
        EXPECT_NE(Settings::DISTANCE_DIVISOR, -7.0f);
    }

    // The counterpart to the cases: the untouched file logs no entry at all, and 240 is the value
    // it ships for the speed that the cases above damage.
    std::string log;
    ASSERT_TRUE(Load(m_shipped, log));
    EXPECT_EQ(log.find("tuning entry"), std::string::npos) << log;
    EXPECT_EQ(Settings::LEVEL_VELOCITY_START_MIN, 240.0f);
}
} // namespace
