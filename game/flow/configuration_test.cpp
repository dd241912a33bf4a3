#include "game/core/configuration.h"

#include "engine/core/binary_xml.h"
#include "game/core/settings.h"
#include "game/flow/game.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The registered entry of a name, searched through both sets.
FloatConfiguration* Entry(const GameContext& game, const char* name)
{
    const ConfigurationManager* manager = game.GetConfigurationManager();
    for (int set = 0; set < 2; ++set)
    {
        for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
        {
            for (int i = 0; i < manager->GetCount(set == 1, group); ++i)
            {
                auto* entry = static_cast<FloatConfiguration*>(manager->Get(set == 1, group, i));
                if (std::strcmp(entry->GetName(), name) == 0)
                    return entry;
            }
        }
    }
    return nullptr;
}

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
        m_game.AddConfigurationVariables(&m_rateOfFire);
        Settings::PROBABILITY_GAP = 7.0f;
        Settings::HEIGHT_MIN = 7.0f;
    }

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

    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" min=\"2\" max=\"20\" step=\"0.5\" value=\"4\"/>"
                  "<setting name=\"PROBABILITY_GAP\" min=\"3\"/></settings_file>");
    EXPECT_EQ(gap->GetMin(), 3.0f);
    EXPECT_EQ(gap->GetMax(), 1000.0f);
    EXPECT_EQ(gap->GetStep(), 1.0f);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 4.0f);
}

TEST_F(TuningFile, NumbersReadAsFarAsTheyGo)
{
    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"12.5", 12.5f}, {"  -3", -3.0f},   {"+4", 4.0f},     {"12.5abc", 12.5f}, {"abc", 0.0f},
        {"", 0.0f},      {".5", 0.5f},      {"5.", 5.0f},     {"-3e2", -300.0f},  {"1e", 1.0f},
        {"2E+1x", 20.0f}, {"1e-1", 0.1f},   {"-", 0.0f},      {".", 0.0f},        {"inf", 0.0f},
        {"nan", 0.0f},   {"0x10", 0.0f},    {"1,5", 1.0f},
    };
    for (const Case& c : cases)
    {
        const std::string xml =
            std::string("<settings_file><setting name=\"HEIGHT_MIN\" value=\"") + c.text + "\"/></settings_file>";
        Parse(m_game, xml.c_str());
        EXPECT_EQ(Settings::HEIGHT_MIN, c.value) << '"' << c.text << '"';
    }
}

// The range is for stepping in a tuning tool; the file's value is the designer's and stands.
TEST_F(TuningFile, AValueOutsideTheRangeIsTakenUnchanged)
{
    Parse(m_game, "<settings_file><setting name=\"HEIGHT_MIN\" min=\"0\" max=\"10\" value=\"50\"/>"
                  "<setting name=\"PROBABILITY_GAP\" min=\"0\" max=\"10\" value=\"-4\"/></settings_file>");
    EXPECT_EQ(Settings::HEIGHT_MIN, 50.0f);
    EXPECT_EQ(Settings::PROBABILITY_GAP, -4.0f);
}

TEST_F(TuningFile, StepHoldsOnlyTheBoundOnItsSide)
{
    FloatConfiguration* gap = Entry(m_game, "PROBABILITY_GAP");
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"999.5\"/></settings_file>");
    gap->Step(1);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 1000.0f);
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" value=\"0.5\"/></settings_file>");
    gap->Step(-1);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 0.0f);
    // Below the minimum a step up is not pulled to it; any direction but -1 is up.
    Parse(m_game, "<settings_file><setting name=\"PROBABILITY_GAP\" min=\"10\" max=\"20\" step=\"2\" value=\"0\"/>"
                  "</settings_file>");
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
    ConfigurationManager manager;
    manager.Add(new FloatConfiguration("SAME", &plain), 0, false);
    manager.Add(new FloatConfiguration("SAME", &flagged), 9, true);
    manager.Add(new FloatConfiguration("LATER", &later), 9, true);
    // Out of range: refused, and owned, so deleted.
    manager.Add(new FloatConfiguration("BAD", &later), 10, true);
    manager.Add(new FloatConfiguration("BAD", &later), -1, false);
    EXPECT_EQ(manager.GetCount(true, 9), 2);
    EXPECT_EQ(manager.GetCount(false, 0), 1);
    EXPECT_STREQ(static_cast<FloatConfiguration*>(manager.Get(true, 9, 1))->GetName(), "LATER");
    EXPECT_EQ(manager.Get(true, 9, 2), nullptr);

    TiXmlElement element("setting");
    element.SetAttribute("name", "SAME");
    element.SetAttribute("value", "4");
    EXPECT_TRUE(manager.Init(&element));
    EXPECT_EQ(flagged, 4.0f);
    EXPECT_EQ(plain, 0.0f);
    element.SetAttribute("name", "NONE");
    EXPECT_FALSE(manager.Init(&element));

    manager.Clear();
    EXPECT_EQ(manager.GetCount(true, 9), 0);
    manager.Add(new FloatConfiguration("AGAIN", &plain), 9, true);
    EXPECT_EQ(manager.GetCount(true, 9), 1);
}

TEST(ConfigurationManager, SaveWritesTheNameRangeAndValue)
{
    float target = 0.0f;
    FloatConfiguration entry("A_NAME_OF_EXACTLY_THIRTY_ONE__X_TOO_LONG", &target);
    EXPECT_STREQ(entry.GetName(), "A_NAME_OF_EXACTLY_THIRTY_ONE__X");
    TiXmlElement in("setting");
    in.SetAttribute("name", entry.GetName());
    in.SetAttribute("min", "-1");
    in.SetAttribute("max", "2.5");
    in.SetAttribute("step", "0.25");
    in.SetAttribute("value", "1.5");
    ASSERT_TRUE(entry.Load(&in));
    TiXmlElement out("setting");
    entry.Save(&out);
    EXPECT_STREQ(out.Attribute("name"), "A_NAME_OF_EXACTLY_THIRTY_ONE__X");
    EXPECT_STREQ(out.Attribute("min"), "-1.000000");
    EXPECT_STREQ(out.Attribute("max"), "2.500000");
    EXPECT_STREQ(out.Attribute("step"), "0.250000");
    EXPECT_STREQ(out.Attribute("value"), "1.500000");
}
} // namespace
