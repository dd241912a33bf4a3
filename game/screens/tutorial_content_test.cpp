// The tutorial's steps over the built content: the steps file read whole, every step the game asks
// for by name present, every chain resolved, and a text for every step, title and button.

#include "game/screens/tutorial.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "game/economy/economy_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

std::string Lookup(Plinth::StringTable& table, const std::string& key)
{
    const Plinth::StringTableData::StringEntry* entry = table.GetString(key.c_str()).GetValue();
    return entry != nullptr && entry->text != nullptr ? std::string(entry->text, entry->bytes) : "*" + key;
}

class TutorialContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(fs::path(GRAVE_RUNNER_CONTENT_DIR) / "xml/tutorial.xml")) << GRAVE_RUNNER_CONTENT_DIR;
        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0x7E12u, 5);
        m_stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(m_game.Load("StringTables/translations.str", Plinth::IFileSystemReference{&m_stage, 0}, "en", "en"));
        ASSERT_TRUE(m_menu.Load("stringtables/Menu_header.str", Plinth::IFileSystemReference{m_files, 0}, "en", "en"));
        tutorial.SetTranslator([this](const std::string& key) { return Lookup(m_game, key); });
        tutorial.Initialise();
    }
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_files); }

    Tutorial tutorial;
    Plinth::StringTable m_game;
    Plinth::StringTable m_menu;

private:
    Plinth::FileSystem_Direct* m_files = nullptr;
    Plinth::FileSystem_Direct m_stage;
};

TEST_F(TutorialContent, EveryStepTheGameAsksForIsThereAndEveryChainResolves)
{
    const char* const asked[] = {
        // The flows' and the menu's steps, which the file defines.
        "evt_1_menu_1", "evt_1_menu_1a", "evt_1_retry_1", "evt_2_menu_1", "evt_2_retry_1", "evt_3_retry_1",
        "evt_4_menu_1", "evt_4_menu_2", "evt_4_retry_1", "evt_5_menu_1", "evt_6_menu_1", "evt_play",
        "evt_1_sprint_1", "evt_2_sprint_1", "evt_ww_intro", "evt_zombie_rufus", "avoid_bombs_tute",
        "avoid_bombs_tute_2", "avoid_bombs_tute_3", "evt_powerups_1", "evt_lost_vampires", "evt_apocalypse",
        "evt_winter_is_coming", "evt_no_energy", "cogling_tutorial_start", "tutorial_armor_unlocked",
        "tut_retention", "evt_3_menu_1",
        // The prompts the code asks for.
        "Connecting", "ConnectionErrorDesc", "BuyWeapon", "WeaponBought", "thanks_video"};
    for (const char* name : asked)
        EXPECT_NE(tutorial.FindStep(name), nullptr) << name;
    for (const TutorialStep& step : tutorial.GetSteps())
    {
        if (!step.m_nextStepName.empty())
        {
            EXPECT_NE(step.m_nextStep, nullptr) << step.m_name << " -> " << step.m_nextStepName;
        }
        // A name twice would leave the second unreachable.
        EXPECT_EQ(tutorial.FindStep(step.m_name.c_str()), &step) << step.m_name;
    }
}

TEST_F(TutorialContent, EveryStepTitleAndButtonHasItsEnglishText)
{
    for (const TutorialStep& step : tutorial.GetSteps())
    {
        SCOPED_TRACE(step.m_name);
        // A highlight alone shows no text: its name is meant to have none.
        if (!step.m_isRufusStep && !step.m_highlightPath.empty())
        {
            EXPECT_EQ(tutorial.Translate(step.m_name)[0], '*');
            continue;
        }
        EXPECT_NE(tutorial.Translate(step.m_name)[0], '*');
        if (!step.m_title.empty())
        {
            EXPECT_NE(tutorial.Translate(step.m_title)[0], '*') << step.m_title;
        }
        for (const std::string* label : {&step.m_yesText, &step.m_noText})
        {
            if (!label->empty())
            {
                EXPECT_NE(Lookup(m_menu, *label)[0], '*') << *label;
            }
        }
    }
    // The placeholders the callers fill are where they fill them.
    const std::pair<const char*, const char*> filled[] = {
        {"BuyWeaponTitle", "[STR0]"},      {"WeaponBought", "[STR0]"},
        {"tut_retention", "[STR0]"},       {"evt_force_weapon", "[WEAPONNAME]"},
        {"evt_force_the_weapon", "[WEAPONNAME]"}, {"evt_1_retry_1", "[TUT_DIST_GOAL]"},
        {"evt_2_menu_1", "[TUT_COIN_GOAL]"}};
    for (const auto& [key, token] : filled)
        EXPECT_NE(tutorial.Translate(key).find(token), std::string::npos) << key;
    EXPECT_NE(Lookup(m_menu, "TapToContinue")[0], '*');
}

// In the game the steps' texts come from the game's own table, whatever table the interface's
// project makes its default (the menu's, which has none of them).
TEST_F(TutorialContent, WithoutATranslatorTheStepsReadTheGamesTexts)
{
    EconomyTest::TestPlayer player;
    GameServices services;
    services.SetStringTable(&m_game);
    player.Database().SetGameServices(&services);
    Tutorial own;
    for (const char* key : {"evt_1_menu_1", "Connecting", "tutorial_gems"})
    {
        EXPECT_NE(Lookup(m_game, key)[0], '*') << key;
        EXPECT_EQ(own.Translate(key), Lookup(m_game, key)) << key;
    }
    // A key the game has no text for still shows as missing.
    EXPECT_EQ(own.Translate("no_such_step"), "*no_such_step");
    player.Database().SetGameServices(nullptr);
}
} // namespace
