// The hero's weapons on a pinned weapon table: what a shot of each type creates, spends and plays,
// the weapon modifiers, running dry, the reload fraction and the blade's combo meter.

#include "game/run/actors/player.h"

#include "engine/ui/core/data_source.h"
#include "game/core/game_context.h"
#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/player_combat_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using CombatTest::HeroRig;

constexpr int c_projectile = 26;

class PlayerWeapons : public ::testing::Test
{
protected:
    HeroRig rig;
    Player& hero = rig.Hero();
};

struct ShotRow
{
    int type;
    int roundsBefore;
    int roundsAfter;
    int projectiles;
    // Every effect of the shot lies in one of these ranges (first, last), and each range plays.
    std::vector<std::pair<int, int>> effects;
    int shells;
    int stateAfter;
};

TEST_F(PlayerWeapons, EachTypeCreatesSpendsAndPlaysItsShot)
{
    const ShotRow rows[] = {
        {WEAPON_SHOTGUN, 5, 4, 1, {{0, 1}}, 1, Player::StateRun},
        {WEAPON_MAGNUM, 5, 4, 1, {{73, 75}}, 0, Player::StateRun},
        {WEAPON_SMG, 5, 4, 1, {{66, 66}}, 1, Player::StateRun},
        // Two projectiles and two rounds, and the hero takes off.
        {WEAPON_JETPACK, 5, 3, 2, {{65, 65}}, 1, Player::StateJetpack},
        // The bolt is no projectile; the missile is a later actor: the factory answers null.
        {WEAPON_LIGHTNING, 5, 4, 0, {{76, 76}}, 0, Player::StateRun},
        // The bike's fuel runs down with the distance, not with its shots.
        {WEAPON_BIKE, 5, 5, 1, {{78, 79}, {80, 80}}, 1, Player::StateRun},
        {WEAPON_ROCKET_LAUNCHER, 5, 4, 0, {{89, 90}}, 0, Player::StateRun},
        // The beam's rounds show its heat, one at the least.
        {WEAPON_QUASARPACK, 5, 1, 0, {{127, 127}}, 0, Player::StateRun},
        {WEAPON_ZESTREL_BLADE, 5, 4, 1, {{159, 162}}, 0, Player::StateRun},
    };
    for (const ShotRow& row : rows)
    {
        SCOPED_TRACE(row.type);
        rig.Reset();
        hero.GiveWeaponInitial(rig.game, row.type);
        hero.weapon.roundCount = row.roundsBefore;
        hero.FireWeapon(rig.game);

        EXPECT_EQ(hero.weapon.type, row.type);
        EXPECT_EQ(hero.weapon.roundCount, row.roundsAfter);
        EXPECT_EQ(rig.CountActors(c_projectile), row.projectiles);
        EXPECT_EQ(rig.ActiveShells(), row.shells);
        EXPECT_EQ(hero.currentState, row.stateAfter);
        for (const auto& [first, last] : row.effects)
            EXPECT_TRUE(rig.PlayedIn(first, last)) << first << ".." << last << " in " << rig.EffectText();
        for (int effect : rig.effects)
        {
            const bool expected = std::any_of(row.effects.begin(), row.effects.end(), [&](const auto& range)
                                              { return effect >= range.first && effect <= range.second; });
            EXPECT_TRUE(expected) << "unexpected effect " << effect;
        }
        EXPECT_TRUE(hero.fireLocked);
        EXPECT_TRUE(hero.firedSinceRelease);
    }
}

TEST_F(PlayerWeapons, AShotWaitsForTheRateOfFireAndNothingFiresWithoutRounds)
{
    hero.GiveWeaponInitial(rig.game, WEAPON_MAGNUM);
    hero.weapon.roundCount = 5;
    hero.FireWeapon(rig.game);
    EXPECT_FLOAT_EQ(hero.reloadTimer, hero.weapon.rateOfFire);
    hero.FireWeapon(rig.game); // still reloading
    EXPECT_EQ(hero.weapon.roundCount, 4);
    EXPECT_EQ(rig.CountActors(c_projectile), 1);

    // The timer counts down in milliseconds and reads -1 once it is ready.
    const int frames = static_cast<int>(hero.weapon.rateOfFire / (rig.game.m_fixedStep * 1000.0f)) + 1;
    for (int i = 0; i < frames; ++i)
        hero.UpdateShot(rig.game);
    EXPECT_FLOAT_EQ(hero.reloadTimer, -1.0f);
    hero.FireWeapon(rig.game);
    EXPECT_EQ(hero.weapon.roundCount, 3);
}

TEST_F(PlayerWeapons, InfiniteUnlimitedDemoAndTutorialShotsSpendNothing)
{
    struct Case
    {
        const char* name;
        int rounds;
        float unlimited;
        bool demo;
        bool tutorial;
        int left;
    };
    const Case cases[] = {
        {"infinite", -1, 0.0f, false, false, -1},
        {"unlimited", 3, 1.0f, false, false, 3},
        {"demo", 3, 0.0f, true, false, 3},
        {"tutorial", 3, 0.0f, false, true, 3},
        {"spent", 3, 0.0f, false, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.Reset();
        Settings::UNLIMITED_AMMO = c.unlimited;
        rig.level->SetTutorial(c.tutorial);
        hero.demo = c.demo;
        hero.GiveWeaponInitial(rig.game, WEAPON_SHOTGUN);
        hero.weapon.roundCount = c.rounds;
        hero.FireWeapon(rig.game);
        EXPECT_EQ(hero.weapon.roundCount, c.left);
        // The menu's hero fires in silence.
        EXPECT_EQ(rig.effects.empty(), c.demo);
        // The tutorial never locks the trigger.
        EXPECT_EQ(hero.fireLocked, !c.tutorial);
    }
    Settings::UNLIMITED_AMMO = 0.0f;
}

TEST_F(PlayerWeapons, ModifiersScaleTheFiringWeaponsButNotTheFuels)
{
    hero.AddWeaponModifier(0, 2.0f);
    hero.AddWeaponModifier(1, 0.5f);
    hero.AddWeaponModifier(3, 1.5f);
    hero.AddWeaponModifier(4, 3.0f);
    hero.AddWeaponModifier(8, 0.25f);
    hero.AddWeaponModifier(7, 9.0f); // the upgrade is a flag: the float form ignores it
    EXPECT_FALSE(hero.upgraded);

    hero.GiveWeaponInitial(rig.game, WEAPON_SHOTGUN);
    const WeaponInfo& shotgun = Weapon::GetWeaponInfo(WEAPON_SHOTGUN);
    EXPECT_EQ(hero.weapon.roundCount, 2 * shotgun.roundCount);
    EXPECT_EQ(hero.weapon.damage, static_cast<int>(1.5f * static_cast<float>(shotgun.damage)));
    EXPECT_FLOAT_EQ(hero.weapon.rateOfFire, 0.5f * shotgun.rateOfFire);
    EXPECT_FLOAT_EQ(hero.weapon.flinch, 3.0f * shotgun.flinch);
    EXPECT_FLOAT_EQ(hero.weapon.recoil, 0.25f * shotgun.recoil);
    EXPECT_FLOAT_EQ(Settings::WEAPON_TYPE, static_cast<float>(WEAPON_SHOTGUN));

    // The vehicles run on the character's fuel, whatever the modifiers say.
    hero.GiveWeaponInitial(rig.game, WEAPON_JETPACK);
    EXPECT_EQ(hero.weapon.roundCount, rig.game.GetServices().GetJetpackFuelByLevel(0));
    EXPECT_FLOAT_EQ(hero.weapon.rateOfFire, Weapon::GetWeaponInfo(WEAPON_JETPACK).rateOfFire);
    hero.GiveWeaponInitial(rig.game, WEAPON_BIKE);
    EXPECT_EQ(hero.weapon.roundCount, rig.game.GetServices().GetHogFuelByLevel(0));

    // Single-shot tuning gives exactly that many rounds.
    Settings::SINGLE_SHOT = 1.0f;
    hero.GiveWeaponInitial(rig.game, WEAPON_SMG);
    EXPECT_EQ(hero.weapon.roundCount, 1);
    Settings::SINGLE_SHOT = 0.0f;

    hero.AddWeaponModifier(7);
    hero.AddWeaponModifier(5);
    EXPECT_TRUE(hero.upgraded);
    EXPECT_TRUE(hero.specialAmmo);
    EXPECT_EQ(hero.GetMaxComboMeter(), 8);
}

struct DryRow
{
    const char* name;
    int runWeapon;
    int dryWeapon;
    int startState;
    int weaponAfter;
    float reloadAfter;
    int stateAfter;
};

TEST_F(PlayerWeapons, ADryWeaponGivesBackTheRunsWeapon)
{
    const DryRow rows[] = {
        {"smg in a shotgun run", WEAPON_SHOTGUN, WEAPON_SMG, Player::StateRun, WEAPON_SHOTGUN, 333.0f,
         Player::StateRun},
        {"shotgun in a magnum run", WEAPON_MAGNUM, WEAPON_SHOTGUN, Player::StateRun, WEAPON_MAGNUM, 1666.0f,
         Player::StateRun},
        // The lightning run's own gun stays in hand and recharges.
        {"lightning in a lightning run", WEAPON_LIGHTNING, WEAPON_LIGHTNING, Player::StateRun, WEAPON_LIGHTNING,
         333.0f, Player::StateRun},
        // Any other weapon of a lightning run gives way to the lightning gun, as everywhere else.
        {"smg in a lightning run", WEAPON_LIGHTNING, WEAPON_SMG, Player::StateRun, WEAPON_LIGHTNING, 333.0f,
         Player::StateRun},
        {"magnum in a lightning run", WEAPON_LIGHTNING, WEAPON_MAGNUM, Player::StateRun, WEAPON_LIGHTNING, 333.0f,
         Player::StateRun},
        // The jetpack's last round throws the hero up into a jump, with no reload.
        {"jetpack in flight", WEAPON_SHOTGUN, WEAPON_JETPACK, Player::StateJetpack, WEAPON_SHOTGUN, -1.0f,
         Player::StateJump},
    };
    for (const DryRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        rig.Reset();
        rig.SetRunWeapon(row.runWeapon);
        hero.GiveWeaponInitial(rig.game, row.dryWeapon);
        hero.weapon.roundCount = row.dryWeapon == WEAPON_JETPACK ? 2 : 1;
        hero.currentState = hero.previousState = row.startState;
        hero.FireWeapon(rig.game);
        EXPECT_EQ(hero.weapon.type, row.weaponAfter);
        EXPECT_FLOAT_EQ(hero.reloadTimer, row.reloadAfter);
        EXPECT_EQ(hero.currentState, row.stateAfter);
        if (row.dryWeapon == WEAPON_LIGHTNING)
        {
            EXPECT_TRUE(hero.lightningSteamActive);
            EXPECT_EQ(hero.weapon.roundCount, 0);
        }
        else
        {
            EXPECT_EQ(hero.weapon.roundCount, Weapon::GetWeaponInfo(row.weaponAfter).roundCount);
        }
    }
}

TEST_F(PlayerWeapons, AJetpackOnItsLastRoundFiresOnceAndLands)
{
    rig.SetRunWeapon(WEAPON_MAGNUM);
    hero.GiveWeaponInitial(rig.game, WEAPON_JETPACK);
    hero.weapon.roundCount = 1;
    hero.FireWeapon(rig.game);
    EXPECT_EQ(rig.CountActors(c_projectile), 1);
    EXPECT_EQ(hero.weapon.type, WEAPON_MAGNUM);
    EXPECT_EQ(hero.weapon.roundCount, Weapon::GetWeaponInfo(WEAPON_MAGNUM).roundCount);
}

TEST_F(PlayerWeapons, TheReloadFractionRunsFromOneOnlyWithAFullWeapon)
{
    rig.SetRunWeapon(WEAPON_SHOTGUN);
    hero.GiveWeaponInitial(rig.game, WEAPON_SMG);
    hero.weapon.roundCount = 1;
    hero.FireWeapon(rig.game);
    ASSERT_EQ(hero.weapon.type, WEAPON_SHOTGUN);
    EXPECT_FLOAT_EQ(hero.GetReloadingFraction(), (333.0f - hero.weapon.rateOfFire) / (333.0f - hero.weapon.rateOfFire));
    hero.UpdateShot(rig.game);
    const float expected = (333.0f - 16.0f - hero.weapon.rateOfFire) / (333.0f - hero.weapon.rateOfFire);
    EXPECT_NEAR(hero.GetReloadingFraction(), expected, 1e-4f);

    // A weapon below its full count shows no reload, whatever its timer.
    hero.weapon.roundCount -= 1;
    EXPECT_FLOAT_EQ(hero.GetReloadingFraction(), 0.0f);
}

TEST_F(PlayerWeapons, LeavingTheBikeGivesImmunity)
{
    Settings::BIKE_IMMUNITY_TIME = 1234.0f;
    hero.GiveWeapon(rig.game, WEAPON_BIKE);
    EXPECT_EQ(hero.currentState, Player::StateBikeIntro);
    hero.GiveWeapon(rig.game, WEAPON_SHOTGUN);
    EXPECT_FLOAT_EQ(hero.immunityTimer, 1234.0f);
    EXPECT_FLOAT_EQ(hero.contactImmunityTimer, 1234.0f);
    EXPECT_FLOAT_EQ(hero.jetpackFlashTimer, 2.0f * hero.weapon.effectDisplayLife);

    // Dead heroes are not thrown back onto the bike.
    hero.currentState = Player::StateDead;
    hero.GiveWeapon(rig.game, WEAPON_BIKE);
    EXPECT_EQ(hero.currentState, Player::StateDead);
}

// The combo

TEST_F(PlayerWeapons, TheComboMeterFillsWithBladeHits)
{
    hero.GiveWeaponInitial(rig.game, WEAPON_ZESTREL_BLADE);
    hero.SetComboMeter(rig.game, 15);
    rig.effects.clear();
    hero.BuildComboMeter(rig.game);
    EXPECT_EQ(hero.comboMeter, 16);
    EXPECT_TRUE(rig.Played(179)) << rig.EffectText(); // "combo-8"
    EXPECT_TRUE(rig.Played(163)) << rig.EffectText(); // "special_charged_hum"
    EXPECT_TRUE(rig.screens.Saw(".InGame", "special_fade_in"));
    EXPECT_EQ(rig.Hud("ComboText"), "x8");
    EXPECT_EQ(rig.Hud("ComboSparklePos"), "47,0,0");
    EXPECT_EQ(rig.Analytics(), std::vector<uint32_t>{0x4000000u});

    // At the top the meter stays: no combo sound, no fade, but the hum again.
    rig.effects.clear();
    rig.screens.log.clear();
    hero.BuildComboMeter(rig.game);
    EXPECT_EQ(hero.comboMeter, 16);
    EXPECT_EQ(rig.effects, std::vector<int>{163});
    EXPECT_FALSE(rig.screens.Saw(".InGame", "special_fade_in"));

    // Meter 1 plays the blade's impact, meter 2 the first combo sound.
    hero.SetComboMeter(rig.game, 0);
    rig.effects.clear();
    hero.BuildComboMeter(rig.game);
    hero.BuildComboMeter(rig.game);
    EXPECT_EQ(rig.effects, (std::vector<int>{171, 172}));
    EXPECT_EQ(rig.Hud("ComboText"), "x1");
    EXPECT_EQ(rig.Hud("ComboSparklePos"), "-32,0,0");
}

TEST_F(PlayerWeapons, OnlyTheBladeOutsideTheBubbleBuildsTheCombo)
{
    hero.GiveWeaponInitial(rig.game, WEAPON_SHOTGUN);
    hero.BuildComboMeter(rig.game);
    hero.SetComboMeter(rig.game, 5);
    EXPECT_EQ(hero.comboMeter, 0);

    hero.GiveWeaponInitial(rig.game, WEAPON_ZESTREL_BLADE);
    hero.StartIncredibubble(rig.game, 15.0f);
    hero.BuildComboMeter(rig.game);
    EXPECT_EQ(hero.comboMeter, 0);
}

TEST_F(PlayerWeapons, TheSpecialAttackSpendsAFullMeter)
{
    // A new run shows no glow until the attack.
    hero.UpdateComboFX(rig.game);
    EXPECT_GT(hero.specialGlowTimer1, 10.0f);
    EXPECT_EQ(hero.glowColour1.PlatformColour() >> 24, 0u);

    hero.GiveWeaponInitial(rig.game, WEAPON_ZESTREL_BLADE);
    hero.SetComboMeter(rig.game, 15);
    hero.FireSpecialAttack(rig.game);
    EXPECT_EQ(hero.comboMeter, 15); // not full: nothing happens

    hero.BuildComboMeter(rig.game);
    rig.effects.clear();
    rig.ClearAnalytics();
    hero.FireSpecialAttack(rig.game);
    EXPECT_EQ(hero.comboMeter, 0);
    EXPECT_EQ(hero.specialFlashCounter, 0);
    EXPECT_FLOAT_EQ(hero.immunityTimer, 30.0f * rig.game.m_fixedStep);
    EXPECT_EQ(rig.effects, (std::vector<int>{164, 168, 166, 167}));
    EXPECT_TRUE(rig.screens.Saw(".InGame", "special_fade_out"));
    EXPECT_EQ(rig.Analytics(), std::vector<uint32_t>{0x8000000u});

    // The glow then grows from nothing and fades.
    hero.UpdateComboFX(rig.game);
    EXPECT_FLOAT_EQ(hero.specialGlowTimer1, 2.0f * rig.game.m_fixedStep);
    EXPECT_EQ(hero.glowColour1.PlatformColour(), 0xC0FF0000u);
    EXPECT_EQ(hero.glowColour2.PlatformColour(), 0xC0FFC000u);
}
} // namespace
