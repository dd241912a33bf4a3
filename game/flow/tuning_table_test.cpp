/*
 * Checks the registry of named tuning entries and the table of online overrides, both of which
 * write straight into the variables of Settings. Game::AddConfigurationVariables fills the
 * registry, taking the caller's float for the one table entry that has no target of its own, and
 * ParseSettingsData then sets variables by name from XML. The fixture tests follow the other path:
 * StoreDefaults takes a snapshot, ApplySettings writes members of a tree over it, and
 * RestoreDefaults brings the snapshot back. These variables are shared by the whole process, so
 * tests that write them hold a TuningRestore, and the first test depends on nothing having run
 * before it.
 */
#include "game/core/tuning_table.h"

#include "engine/core/binary_xml.h"
#include "game/core/configuration.h"
#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/flow/game.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::Node;

// Lists one group of one set in registry order, so an index into the result is the entry's number
// within its group. The cast is unchecked: it holds as long as the registry contains nothing but
// FloatConfiguration objects.
std::vector<FloatConfiguration*> AllEntries(const ConfigurationManager& manager, bool flagged, int group)
{
    std::vector<FloatConfiguration*> entries;
    for (int i = 0; i < manager.GetCount(flagged, group); ++i)
        entries.push_back(static_cast<FloatConfiguration*>(manager.Get(flagged, group, i)));
    return entries;
}

// Searches both sets, the unflagged one first, and gives the first exact match or null. A second
// entry of the same name would stay hidden here, which is why the names are also checked for
// duplicates on the table itself.
FloatConfiguration* Find(const ConfigurationManager& manager, const char* name)
{
    for (int set = 0; set < 2; ++set)
    {
        for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
        {
            for (FloatConfiguration* entry : AllEntries(manager, set == 1, group))
            {
                if (std::strcmp(entry->GetName(), name) == 0)
                    return entry;
            }
        }
    }
    return nullptr;
}

// Runs first in its own process under ctest: nothing has written the variables yet.
TEST(TuningTable, BeforeAnyFileOnlyTheBuiltInValuesAreSet)
{
    float rateOfFire = 0.0f;
    Game game;
    game.AddConfigurationVariables(&rateOfFire);
    // The table's variables that start at something other than zero. Any other target in the table
    // must be exactly 0, so a new non-zero initial value needs a row here.
    const std::map<const float*, float> builtIn = {
        {&Settings::FORCE_WEAPON, -1.0f},          {&Settings::QUASAR_OVERHEAT_END_TIME, 3.0f},
        {&Settings::QUASAR_OVERHEAT_COOLDOWN_TIME, 4.0f}, {&Settings::RESUME_COUNTDOWN_TIME, 3.0f},
        {&Settings::ENERGY_MAX_PIPS, 6.0f},        {&Settings::ENERGY_RECOVERY_TIME, 600.0f},
    };
    for (const TuningEntry& entry : c_tuningEntries)
    {
        // A null target marks the entry whose variable the caller supplies; there is no Settings
        // variable to look at.
        if (entry.target == nullptr)
            continue;
        const auto known = builtIn.find(entry.target);
        EXPECT_EQ(*entry.target, known != builtIn.end() ? known->second : 0.0f) << entry.name;
    }
    // These variables are outside the table: were one of the non-zero ones a table target, the
    // loop above would have demanded 0 of it.
    EXPECT_EQ(Settings::FALL_OFF_SPEED, 525.0f);
    EXPECT_EQ(Settings::GUEST_MONSTER, -1.0f);
    EXPECT_EQ(Settings::CRITICAL_COIN_CHANCE, 18.0f);
    EXPECT_EQ(Settings::FORCE_BIGHEAD_TYPE, -1.0f);
    EXPECT_EQ(Settings::SPEED_MULTIPLIER, 1.0f);
    EXPECT_EQ(Settings::COIN_MONSTER_BIG_MAX, 4.0f);
    EXPECT_TRUE(Settings::AUDIO_ENABLED);
    EXPECT_TRUE(Settings::MUSIC_ENABLED);
}

TEST(TuningTable, FourHundredAndThirteenEntriesInTheirGroupsAndSets)
{
    float rateOfFire = 0.0f;
    Game game;
    game.AddConfigurationVariables(&rateOfFire);
    const ConfigurationManager& manager = *game.GetConfigurationManager();
    // The flagged counts add up to 146. With the 267 unflagged entries, all in group 7 where the
    // flagged count is 0, that makes the 413 expected below. Adding an entry means changing its
    // group's count, the total, and perhaps the indexed names that follow.
    const int flaggedCounts[ConfigurationManager::GroupCount] = {44, 16, 43, 10, 4, 20, 3, 0, 5, 1};
    int total = 0;
    for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
    {
        EXPECT_EQ(manager.GetCount(true, group), flaggedCounts[group]) << group;
        EXPECT_EQ(manager.GetCount(false, group), group == 7 ? 267 : 0) << group;
        total += manager.GetCount(true, group) + manager.GetCount(false, group);
    }
    EXPECT_EQ(total, 413);

    // Numbered in the order of the table; the first and last of a few groups.
    EXPECT_STREQ(AllEntries(manager, true, 0).front()->GetName(), "ALTERNATE_CONTROLS");
    EXPECT_STREQ(AllEntries(manager, true, 0).back()->GetName(), "MUMMY_GAS_DELAY");
    // Index 7 is the place that closes up when no weapon variable is given; a later test finds the
    // next entry there.
    EXPECT_STREQ(AllEntries(manager, true, 1)[7]->GetName(), "SHOTGUN_RATE_OF_FIRE");
    EXPECT_STREQ(AllEntries(manager, false, 7).front()->GetName(), "PUDDLE_SPEED");
    EXPECT_STREQ(AllEntries(manager, false, 7)[80]->GetName(), "PAPER1_ANIMATED");
    EXPECT_STREQ(AllEntries(manager, false, 7).back()->GetName(), "YETI_DEATH_ANIMATED");
    EXPECT_STREQ(AllEntries(manager, true, 9).front()->GetName(), "RESUME_COUNTDOWN_TIME");

    // Every name once, every variable driven by one entry only.
    std::set<std::string> names;
    std::set<const float*> targets;
    for (const TuningEntry& entry : c_tuningEntries)
    {
        // insert reports false in second when the name is already in the set, so a repeated name
        // fails at its second appearance.
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_LE(std::strlen(entry.name), 31u) << entry.name;
        // The target is read from the registered entry and not from the table, because the table
        // holds null for the shotgun entry while the registry holds the address of rateOfFire.
        FloatConfiguration* registered = Find(manager, entry.name);
        // An assertion that ends the test, since the next line dereferences the pointer.
        ASSERT_NE(registered, nullptr) << entry.name;
        EXPECT_TRUE(targets.insert(registered->GetTarget()).second) << entry.name;
    }

    // The five entries whose variable is not the one of their name.
    EXPECT_EQ(Find(manager, "LEVEL_VELOCITY_MIN")->GetTarget(), &Settings::LEVEL_VELOCITY_START_MIN);
    EXPECT_EQ(Find(manager, "LEVEL_VELOCITY_MAX")->GetTarget(), &Settings::LEVEL_VELOCITY_START_MAX);
    EXPECT_EQ(Find(manager, "MONSTER_PROBABILITY")->GetTarget(), &Settings::MONSTER_PROBABILITY_START);
    EXPECT_EQ(Find(manager, "MONSTER_SPEC_PROBAB")->GetTarget(), &Settings::MONSTER_SPEC_PROBAB_START);
    // The registry keeps the caller's address, so the float must outlive every use of the entry.
    EXPECT_EQ(Find(manager, "SHOTGUN_RATE_OF_FIRE")->GetTarget(), &rateOfFire);
    // The working variables the level derives are driven by no entry.
    for (const float* working : {&Settings::LEVEL_VELOCITY_MIN, &Settings::LEVEL_VELOCITY_MAX,
                                 &Settings::MONSTER_PROBABILITY, &Settings::MONSTER_SPEC_PROBAB,
                                 &Settings::GAME_DT_ADDITIVE})
        EXPECT_EQ(targets.count(working), 0u);
    EXPECT_EQ(Find(manager, "PROBABILITY_GAP")->GetTarget(), &Settings::PROBABILITY_GAP);
    EXPECT_EQ(Find(manager, "YETI_DEATH_WIND")->GetTarget(), &Settings::YETI_DEATH_WIND);
}

TEST(TuningTable, TheFilesVelocityNamesSetTheStartValues)
{
    // Declared before the Game, so it is destroyed after it.
    const GameCoreTest::TuningRestore restore;
    // A known value in the working variable, so that the last checks can tell the parsed 240 went
    // to the start value and left this one alone.
    Settings::LEVEL_VELOCITY_MIN = 0.0f;
    float rateOfFire = 0.0f;
    Game game;
    game.AddConfigurationVariables(&rateOfFire);
    const char xml[] = "<settings_file><setting name=\"LEVEL_VELOCITY_MIN\" value=\"240\"/>"
                       "<setting name=\"SHOTGUN_RATE_OF_FIRE\" value=\"150\"/></settings_file>";
    TiXmlDocument document;
    // The array's size counts the terminating zero, which is not part of the document.
    ASSERT_TRUE(LoadFileFromMemory(document, xml, sizeof(xml) - 1));
    game.ParseSettingsData(&document);
    EXPECT_EQ(Settings::LEVEL_VELOCITY_START_MIN, 240.0f);
    EXPECT_EQ(Settings::LEVEL_VELOCITY_MIN, 0.0f);
    EXPECT_EQ(rateOfFire, 150.0f);
}

TEST(TuningTable, WithoutAWeaponRecordTheShotgunEntryIsLeftOut)
{
    Game game;
    game.AddConfigurationVariables(nullptr);
    const ConfigurationManager& manager = *game.GetConfigurationManager();
    // One fewer than the 16 entries the group has when a variable is supplied.
    EXPECT_EQ(manager.GetCount(true, 1), 15);
    EXPECT_EQ(Find(manager, "SHOTGUN_RATE_OF_FIRE"), nullptr);
    TiXmlElement setting("setting");
    setting.SetAttribute("name", "SHOTGUN_RATE_OF_FIRE");
    setting.SetAttribute("value", "3");
    // Goes to the registry directly, without a document around the element: a setting whose name
    // is not registered is refused with false.
    EXPECT_FALSE(game.GetConfigurationManager()->Init(&setting));
    // The registry takes nothing in the weapon's place.
    EXPECT_STREQ(AllEntries(manager, true, 1)[7]->GetName(), "PREDICT_JUMP_TIME");
}

// Every entry saved into one document reads back into a fresh registry as the same values.
TEST(TuningTable, ADumpListsEveryEntryAndReadsBack)
{
    const GameCoreTest::TuningRestore restore;
    float rateOfFire = 0.0f;
    Game game;
    game.AddConfigurationVariables(&rateOfFire);
    int n = 0;
    // Gives each entry its own value in table order: 0.5, 1.0, 1.5 and so on. Distinct values
    // expose two entries that were swapped, and halves are exact in a float, so the comparison at
    // the end can be for equality.
    for (const TuningEntry& entry : c_tuningEntries)
        *(entry.target != nullptr ? entry.target : &rateOfFire) = static_cast<float>(++n) * 0.5f;

    TiXmlDocument dump;
    TiXmlElement* file = new TiXmlElement("settings_file");
    // The document owns the element from here on and frees it, as the element does with each
    // setting linked below.
    dump.LinkEndChild(file);
    const ConfigurationManager& manager = *game.GetConfigurationManager();
    // The order of the dump differs from the table's, which does no harm because reading back goes
    // by name.
    for (int set = 1; set >= 0; --set)
    {
        for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
        {
            for (FloatConfiguration* entry : AllEntries(manager, set == 1, group))
            {
                TiXmlElement* setting = new TiXmlElement("setting");
                entry->Save(setting);
                file->LinkEndChild(setting);
            }
        }
    }
    std::set<std::string> listed;
    for (const TiXmlElement* setting = file->FirstChildElement(); setting; setting = setting->NextSiblingElement())
    {
        listed.insert(setting->Attribute("name"));
        for (const char* attribute : {"min", "max", "step", "value"})
            EXPECT_NE(setting->Attribute(attribute), nullptr);
    }
    // A set, so two settings under one name would count once and leave the size short.
    EXPECT_EQ(listed.size(), 413u);

    TiXmlPrinter printer;
    dump.Accept(&printer);
    // Wipes the values with one that was never saved. An entry the reader missed would keep -1 and
    // fail, instead of passing on what was left from before the dump.
    for (const TuningEntry& entry : c_tuningEntries)
        *(entry.target != nullptr ? entry.target : &rateOfFire) = -1.0f;
    Game fresh;
    fresh.AddConfigurationVariables(&rateOfFire);
    TiXmlDocument again;
    ASSERT_TRUE(LoadFileFromMemory(again, printer.CStr(), printer.Size()));
    fresh.ParseSettingsData(&again);
    // Counts again from the start over the same table, so each entry meets the value it was given.
    n = 0;
    for (const TuningEntry& entry : c_tuningEntries)
        EXPECT_EQ(*(entry.target != nullptr ? entry.target : &rateOfFire), static_cast<float>(++n) * 0.5f)
            << entry.name;
}

TEST(OverrideTable, SeventyOneRowsEachOnItsOwnVariable)
{
    std::set<std::string> keys;
    std::set<const float*> targets;
    for (const ConfigurationSetting& row : configurationSettings)
    {
        // Keys and targets are checked apart: two keys on one variable would make the result
        // depend on row order.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        EXPECT_TRUE(targets.insert(row.target).second) << row.key;
    }
    EXPECT_EQ(keys.size(), 71u);
    EXPECT_STREQ(configurationSettings[0].key, "GapP");
    EXPECT_EQ(configurationSettings[0].target, &Settings::PROBABILITY_GAP);
    EXPECT_STREQ(configurationSettings[10].key, "DropperP");
    // As with the tuning entry MONSTER_SPEC_PROBAB, the override drives the start value and not
    // the working variable.
    EXPECT_EQ(configurationSettings[10].target, &Settings::MONSTER_SPEC_PROBAB_START);
    EXPECT_STREQ(configurationSettings[27].key, "Extra Droppers");
    EXPECT_STREQ(configurationSettings[34].key, "ForceWeapon");
    // Row index 34, so the fixture below stores 35 for this variable; the weapon test relies on
    // that number.
    EXPECT_EQ(configurationSettings[34].target, &Settings::FORCE_WEAPON);
    EXPECT_STREQ(configurationSettings[70].key, "CoglingD");
    EXPECT_EQ(configurationSettings[70].target, &Settings::COGLING_DISTANCE);
}

// Gives each test a full set of known defaults and a player progress it can steer.
class Overrides : public ::testing::Test
{
protected:
    // The rows' values are the test's only.
    GameCoreTest::TuningRestore m_tuningRestore;
    // Row 0 becomes 1, row 34 becomes 35 and row 70 becomes 71, so a restored variable shows which
    // row it belongs to. The values must be written before StoreDefaults, which takes them as what
    // a restore returns to. The level goes back to 5 for each test because it is static and a test
    // may have changed it.
    void SetUp() override
    {
        // The tuning file's values: every row's variable at its row number.
        for (int i = 0; i < c_configurationSettingCount; ++i)
            *configurationSettings[i].target = static_cast<float>(i + 1);
        ConfigurationManager::StoreDefaults();
        SetGameProgress(&s_progress);
        s_level = 5;
    }
    // Takes the fixture's progress out again, so tests outside the fixture do not ask it.
    void TearDown() override { SetGameProgress(nullptr); }

    struct FixedProgress : GameProgress
    {
        int GetHighestUnlockedLevel() override { return s_level; }
    };
    static inline int s_level = 5;
    static inline FixedProgress s_progress;
};

TEST_F(Overrides, EveryRowTakesItsMemberAndRestoreFirstStartsFromTheFile)
{
    Node* all = Node::Object();
    // Values from 1000 up cannot be mistaken for the stored defaults, which end at 71.
    for (int i = 0; i < c_configurationSettingCount; ++i)
        all->With(configurationSettings[i].key, Node::Number(1000.0 + i));
    Plinth::SmartConstValue tree = all->Handle();
    ConfigurationManager::ApplySettings(tree, false);
    for (int i = 0; i < c_configurationSettingCount; ++i)
        EXPECT_EQ(*configurationSettings[i].target, 1000.0f + static_cast<float>(i)) << configurationSettings[i].key;
    // COGLING_DISTANCE has no tuning entry, yet the override reaches it.
    EXPECT_EQ(Settings::COGLING_DISTANCE, 1070.0f);

    // Without restoring, rows the tree lacks keep the earlier override; with it, they go back.
    Plinth::SmartConstValue some = Node::Object()->With("GapP", Node::Number(42.0))->Handle();
    ConfigurationManager::ApplySettings(some, false);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 42.0f);
    EXPECT_EQ(Settings::GAP_SIZE_MIN, 1001.0f);
    // GapP ends at 42 and not at its default 1, which shows that the restore comes before the tree
    // is applied. GapMin, absent from the tree, drops from 1001 to its default 2.
    ConfigurationManager::ApplySettings(some, true);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 42.0f);
    EXPECT_EQ(Settings::GAP_SIZE_MIN, 2.0f);
    EXPECT_EQ(Settings::COGLING_DISTANCE, 71.0f);
}

// The online settings are outside input: only finite numbers get through.
TEST_F(Overrides, MembersThatAreNotFiniteNumbersAreSkipped)
{
    // Each refused member must leave its row at the fixture's value, 1 to 6 here. Text is not
    // converted even when it reads as a number, and 1e300 is finite as a double but beyond a
    // float's range of about 3.4e38, so the check has to cover the narrowed value too.
    Plinth::SmartConstValue tree = Node::Object()
                                       ->With("GapP", Node::Text("12"))
                                       ->With("GapMin", Node::Number(std::numeric_limits<double>::quiet_NaN()))
                                       ->With("GapMax", Node::Number(std::numeric_limits<double>::infinity()))
                                       ->With("BigHead", Node::Number(-std::numeric_limits<double>::infinity()))
                                       ->With("BigHeadD", Node::Number(1e300))
                                       ->With("Poison", Node::Object())
                                       ->With("CoinP", Node::Number(-2.5))
                                       ->Handle();
    ConfigurationManager::ApplySettings(tree, false);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 1.0f);
    EXPECT_EQ(Settings::GAP_SIZE_MIN, 2.0f);
    EXPECT_EQ(Settings::GAP_SIZE_MAX, 3.0f);
    EXPECT_EQ(Settings::BIGHEAD_PROBABILITY, 4.0f);
    EXPECT_EQ(Settings::BIGHEAD_DISTANCE, 5.0f) << "too large for a float";
    EXPECT_EQ(Settings::POISONCLOUD_PROBABILITY, 6.0f);
    EXPECT_EQ(Settings::COIN_PROBABILITY, -2.5f) << "a finite number, even out of any sensible range";
    // A tree that is no object at all changes nothing.
    ConfigurationManager::ApplySettings(Node::Number(3.0)->Handle(), false);
    // An empty handle, holding no value at all, must be accepted as quietly as the bare number
    // before it.
    ConfigurationManager::ApplySettings(Plinth::SmartConstValue(), false);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 1.0f);
}

// The stored default of FORCE_WEAPON comes back only from level 3 on; at levels 1 and 2 the
// restore writes 0 in its place.
TEST_F(Overrides, RestoringForcesWeaponZeroUntilALevelAboveTwoIsUnlocked)
{
    struct Case
    {
        int level;
        float forced;
    };
    // Row 35 holds FORCE_WEAPON, stored as 35.
    for (const Case& c : {Case{1, 0.0f}, Case{2, 0.0f}, Case{3, 35.0f}, Case{10, 35.0f}})
    {
        s_level = c.level;
        // Neither 0 nor 35, so either expected result proves that the restore wrote the variable.
        Settings::FORCE_WEAPON = 7.0f;
        ConfigurationManager::RestoreDefaults();
        EXPECT_EQ(Settings::FORCE_WEAPON, c.forced) << "level " << c.level;
    }
    // With no economy nothing is unlocked.
    SetGameProgress(nullptr);
    // The level is still 10 from the last case, so the 0 comes from the absent progress object
    // alone.
    ConfigurationManager::RestoreDefaults();
    EXPECT_EQ(Settings::FORCE_WEAPON, 0.0f);
}
} // namespace
