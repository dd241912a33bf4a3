// The game's small queries: translations from the built table, the ammunition table and its
// costs from the online settings, hero statistics, level costs and progress.

#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"

#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/platform/http_client.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Gives each test its own GameServices at its starting values and clears the shared economy before
// and after, so that no test depends on what another one left behind.
class GameServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EconomyTest::ResetEconomy();
    }
    void TearDown() override
    {
        EconomyTest::ResetEconomy();
        // The forced weapon is a global that the ammunition test changes, so the value found when
        // the fixture was built is put back.
        Settings::FORCE_WEAPON = m_forced;
    }
    GameServices m_services;
    float m_forced = Settings::FORCE_WEAPON;
};

TEST_F(GameServicesTest, TranslationsComeFromTheBuiltTableAndMissingKeysShow)
{
    EXPECT_EQ(m_services.Translate("My Best"), "*My Best"); // no table yet
    EXPECT_FALSE(m_services.HasTranslation("My Best"));

    // The file system and the table are local to the test, and the services keep just a pointer to
    // the table. That pointer is cleared at the end, because the fixture's services outlive both.
    Plinth::FileSystem_Direct strings;
    strings.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
    Plinth::StringTable table;
    ASSERT_TRUE(table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&strings, 0}, "en", "en"));
    m_services.SetStringTable(&table);
    EXPECT_EQ(m_services.Translate("New High Score!"), "New High Score!");
    EXPECT_EQ(m_services.Translate("NoSuchKey"), "*NoSuchKey");
    // A null key counts as an empty one, which leaves the bare marker.
    EXPECT_EQ(m_services.Translate(nullptr), "*");
    EXPECT_FALSE(m_services.HasTranslation("NoSuchKey"));
    const char* keys[] = {"My Best", "New High Score!", "CoinMagnet", "Incredibubble"};
    for (const char* key : keys)
        EXPECT_TRUE(m_services.HasTranslation(key)) << key;
    // The ammunition names double as translation keys, so each weapon that has a row must also
    // have its text in the built table.
    for (int weapon : {1, 2, 4, 6, 7, 8})
        EXPECT_TRUE(m_services.HasTranslation(GameServices::GetAmmoName(weapon))) << weapon;
    m_services.SetStringTable(nullptr);
}

TEST_F(GameServicesTest, TheAmmunitionTableAndTheRunWeaponsCost)
{
    // One weapon type with the name, the two icons and the price expected for it.
    struct Row
    {
        int weapon;
        const char* name;
        const char* icon;
        const char* special;
        int cost;
    };
    // Types 3, 0 and -1 have no ammunition and give empty strings, never null, with the default
    // price of 300. Type 6 has a row but no price in the settings below, which makes it free
    // instead.
    const Row rows[] = {
        {1, "PacifierSpecialAmmo", "ammo_bullet.png", "ammo_big_pacifier_02.png", 310},
        {2, "SmgSpecialAmmo", "ammo_clip.png", "ammo_big_smg_02.png", 320},
        {3, "", "", "", 300},
        {4, "MrZappySpecialAmmo", "ammo_battery.png", "ammo_big_zappy_02.png", 340},
        {6, "RocketSpecialAmmo", "ammo_rockets.png", "ammo_big_rocket_02.png", 0}, // key absent
        {7, "QuasarPackSpecialAmmo", "ammo_sml_quasar_02.png", "ammo_big_quasar_02.png", 300}, // not an integer
        {8, "ZestrelBladeSpecialAmmo", "", "ammo_big_zb.png", 380},
        {0, "", "", "", 300},
        {-1, "", "", "", 300},
    };
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(
        R"({"ammoCost180": {"pacifier": 310, "smg": 320, "mrzappy": 340, "quasarpack": "x", "zestrelblade": 380}})"));
    Settings::FORCE_WEAPON = -1;
    for (const Row& row : rows)
    {
        EXPECT_STREQ(GameServices::GetAmmoName(row.weapon), row.name) << row.weapon;
        EXPECT_STREQ(GameServices::GetAmmoIcon(row.weapon), row.icon) << row.weapon;
        EXPECT_STREQ(GameServices::GetAmmoIconSpecial(row.weapon), row.special) << row.weapon;
        m_services.SetRunWeapon(row.weapon, false);
        // The argument 99 matches no weapon; the price must come from the run weapon set just
        // before.
        EXPECT_EQ(m_services.GetAmmoCost(99), row.cost) << row.weapon;
    }

    // An event run takes the forced weapon; a classic run does not.
    Settings::FORCE_WEAPON = 2;
    // The hero's weapon is 1 in both runs, so the price tells which weapon was taken: 320 belongs
    // to the forced type 2 and 310 to type 1.
    m_services.SetRunWeapon(1, true);
    EXPECT_EQ(m_services.GetAmmoCost(0), 320);
    m_services.SetRunWeapon(1, false);
    EXPECT_EQ(m_services.GetAmmoCost(0), 310);

    // A price that is not a whole number of 0 or more would credit coins when charged: such a
    // price costs the default.
    m_services.SetRunWeapon(1, false);
    // Each price fails for its own reason: -5 is whole but negative, 2.5 and -0.5 are fractions,
    // true is not a number, and 4294967296 is 2 to the power of 32, too large for an int.
    for (const char* price : {"-5", "2.5", "-0.5", "true", "4294967296"})
    {
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(std::string(R"({"ammoCost180": {"pacifier": )") +
                                                                      price + "}}"));
        EXPECT_EQ(m_services.GetAmmoCost(0), 300) << price;
    }
    // Zero is the lowest price accepted as it stands, so it must not be replaced by the default.
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(R"({"ammoCost180": {"pacifier": 0}})"));
    EXPECT_EQ(m_services.GetAmmoCost(0), 0);

    // Without "ammoCost180", or with something else under it, every weapon costs 300.
    for (const char* settings : {R"({"scores": {}})", R"({"ammoCost180": [1, 2]})", R"({"ammoCost180": 5})"})
    {
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(settings));
        EXPECT_EQ(m_services.GetAmmoCost(0), 300) << settings;
    }
    // With the settings reset there is no price object to read, which must end at the same
    // default.
    EconomyTest::ResetSettings();
    EXPECT_EQ(m_services.GetAmmoCost(0), 300);
}

TEST_F(GameServicesTest, LevelsFromExperienceStopAtTheEndOfTheTable)
{
    int64_t total = 0;
    // The costs run from 100 to 2000 in steps of 100, which makes the total 21000.
    for (int level = 1; level <= GameServices::c_levelCostCount; ++level)
    {
        m_services.SetLevelCost(level, level * 100);
        total += level * 100;
    }
    struct Case
    {
        int64_t experience;
        int level;
        int64_t remainder;
    };
    // The pairs sit on both sides of a level's edge: 99 stays at level 1 and 100 reaches level 2
    // with nothing left. One short of the total is 20999; the first 19 costs take 19000 of it,
    // which leaves 1999 at level 20. Beyond the total the level stays at 21 and the rest is handed
    // back.
    const Case cases[] = {
        {0, 1, 0},          {99, 1, 99},           {100, 2, 0},        {299, 2, 199},
        {300, 3, 0},        {total - 1, 20, 1999}, {total, 21, 0},      {total + 12345, 21, 12345},
        {-5, 1, -5},
    };
    for (const Case& c : cases)
    {
        // None of the cases expects -999, so a remainder that was never written would show.
        int64_t remainder = -999;
        EXPECT_EQ(m_services.GetPlayerLevelFromXP(c.experience, remainder), c.level) << c.experience;
        EXPECT_EQ(remainder, c.remainder) << c.experience;
    }

    EXPECT_EQ(m_services.GetNextLevelCost(1), 100);
    EXPECT_EQ(m_services.GetNextLevelCost(20), 2000);
    // Level 21 can be reached but has no further cost, so the table answers 0 just past its end,
    // as it does for a negative level.
    EXPECT_EQ(m_services.GetNextLevelCost(21), 0);
    EXPECT_EQ(m_services.GetNextLevelCost(-3), 0);
    m_services.SetCharacterLevel(4);
    // Level 0 stands for the current one, set to 4 just above, hence 400.
    EXPECT_EQ(m_services.GetNextLevelCost(0), 400);
}

TEST_F(GameServicesTest, HeroStatisticsProgressAndAttributesComeFromTheEconomy)
{
    // These are read before the test adds a character of its own. Level 0 means the services'
    // starting level, 1.
    EXPECT_EQ(m_services.GetMaxLivesByLevel(0), 30) << "three hearts of ten points";
    EXPECT_EQ(m_services.GetBonusCoinsByLevel(7), 4);
    EXPECT_EQ(m_services.GetHogFuelByLevel(0), 70);
    EXPECT_EQ(m_services.GetJetpackFuelByLevel(0), 120);
    EXPECT_EQ(m_services.GetQuasarPowerByLevel(0), 40);
    EXPECT_EQ(m_services.GetTotalLives(), 30);

    // A character with statistics of its own (each statistic's number in thousands, plus the
    // level), asked at the current level when given 0; the daily events' armour adds 30 life
    // points, three hearts.
    PlayerCosmetics::CosmeticInfo character;
    character.m_id = "rufus";
    for (int stat = 0; stat < PlayerCosmetics::STAT_COUNT; ++stat)
    {
        PlayerCosmetics::CosmeticStatInfo info;
        info.m_type = stat;
        // There are 21 levels for 20 costs, because a player who has paid them all stands at level
        // 21.
        for (int level = 1; level <= 21; ++level)
        {
            info.m_levels.push_back(level);
            info.m_values.push_back(stat * 1000 + level);
        }
        character.m_stats.push_back(info);
    }
    PlayerCosmetics::characterList.push_back(character);
    {
        // The ladder supplies the daily event and its armour, and it lasts to the end of this
        // block.
        EconomyTest::TestLadder ladder;
        ladder.Start(EconomyTest::TestLadder::Event(), 0, true);
        m_services.SetCharacterLevel(5);
        EXPECT_EQ(m_services.GetMaxLivesByLevel(0), 5);
        // Statistic 4 at level 2 is 4 * 1000 + 2. An explicit level is used as given, although the
        // current one is 5.
        EXPECT_EQ(m_services.GetQuasarPowerByLevel(2), 4002);
        // Statistic 0 at level 5 is 5, and the armour adds 30 to that.
        EXPECT_EQ(m_services.GetTotalLives(), 35) << "the armour's 30 on top";
    }
    EconomyTest::ResetEconomy();

    {
        EconomyTest::TestPlayer player;
        // The third balance is the energy, which GetEnergy returns below.
        player.SetBalances(0, 0, 2500);
        player.Database().setAttr("gemBagP", 12);
        player.Database().setStringAttr("name", "Rufus");
        EXPECT_EQ(m_services.getAttr("gemBagP"), 12);
        // An attribute that was never set reads as 0. This call also goes through the overload
        // that takes a std::string.
        EXPECT_EQ(m_services.getAttr(std::string("absent")), 0);
        EXPECT_EQ(m_services.getStringAttr("name"), "Rufus");
        m_services.setAttr("gemBagP", 13);
        m_services.setStringAttr("name", "Harrowby");
        EXPECT_EQ(m_services.getAttr("gemBagP"), 13);
        EXPECT_EQ(m_services.getStringAttr("name"), "Harrowby");
        EXPECT_EQ(m_services.GetEnergy(), 2500);
        m_services.SaveAttribute("gemBagP");
        m_services.SaveGame(true);
        GameUnlockAchievement("distance", 1000);
        GamePostAnalyticsEvent("tutorial", 2);
        // Setting attributes leaves no record; the two saves and the two direct economy calls do,
        // in the order they were made.
        EXPECT_EQ(EconomyTest::Records(), (std::vector<std::string>{"save gemBagP 0", "save game 1",
                                                                   "achievement distance 1000", "analytics tutorial 2"}));
    }
    // Without the player database the player is new, and nothing set is kept.
    m_services.setAttr("gemBagP", 13);
    m_services.setStringAttr("name", "Harrowby");
    // The player's block has ended, so the 13 and the name set just above had nowhere to go and
    // read back as 0 and empty.
    EXPECT_EQ(m_services.getAttr("gemBagP"), 0);
    EXPECT_EQ(m_services.getStringAttr("name"), "");
    EXPECT_EQ(m_services.GetEnergy(), 0);

    // Progress: the tutorial ends at ladder index 4, power-ups unlock past 6.
    struct Case
    {
        int highest;
        bool tutorial;
        bool powerUps;
    };
    {
        EconomyTest::TestLadder ladder;
        // The values sit on both sides of the two limits: 3 and 4 around the tutorial's end, 6 and
        // 7 around the power-ups. From 4 to 6 the player is out of the tutorial but still without
        // power-ups.
        for (const Case& c : {Case{0, true, false}, Case{3, true, false}, Case{4, false, false},
                              Case{6, false, false}, Case{7, false, true}})
        {
            ladder.Unlock(c.highest);
            EXPECT_EQ(m_services.IsInTutorial(), c.tutorial) << c.highest;
            EXPECT_EQ(m_services.IsPowerUpsUnlocked(), c.powerUps) << c.highest;
        }
    }
    // Without a ladder the player is in the tutorial.
    EXPECT_TRUE(m_services.IsInTutorial());
    // Without a ladder the power-ups stay locked as well, so both answers are those of a new
    // player.
    EXPECT_FALSE(m_services.IsPowerUpsUnlocked());

    Plinth::HttpClient* client = m_services.GetHttpClient();
    ASSERT_NE(client, nullptr);
    // The second call must hand out the client made by the first, not a new one, since callers
    // hold a plain pointer to it.
    EXPECT_EQ(m_services.GetHttpClient(), client);
}
} // namespace
