// The motion of the hero's small effects: shells, gibs, the shadow, the steam rings, the lightning
// smoke and the teleport flash.

#include "game/run/actors/player.h"

#include "game/core/game_rect.h"
#include "game/core/settings.h"
#include "game/run/actors/player_combat_test_support.h"
#include "game/run/level_chunk.h"

#include <gtest/gtest.h>

namespace
{
using CombatTest::HeroRig;

class PlayerEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings::GRAVITY_SHELL = 100.0f;
        Settings::FRICTION_SHELL = 0.0005f; // below 0.001: read as none
        Settings::VELOCITY_SHELL = 50.0f;
        Settings::VELOCITY_X_SHELL = -30.0f;
        Settings::VELOCITY_X_DRAG = 10.0f;
        Settings::SHELL_ROTATION = 7.0f;
    }

    // Flat ground under the hero; the height of standing on it.
    float GroundUnderHero()
    {
        rig.Ground(-400.0f, 12, -100.0f);
        return HeroRig::StandingY(-100.0f);
    }

    HeroRig rig;
    Player& hero = rig.Hero();
};

TEST_F(PlayerEffects, ShellsFallAwayAndTheSixtyFifthTakesSlotZero)
{
    for (int i = 0; i < Player::c_shellCount; ++i)
        hero.SpawnShell(0, static_cast<float>(i), 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(rig.ActiveShells(), Player::c_shellCount);
    hero.SpawnShell(0, 999.0f, 5.0f, 2.0f, 0.5f);
    const Player::Shell& reused = hero.shells[0];
    EXPECT_EQ(reused.baseX, 999.0f);
    EXPECT_EQ(reused.baseY, 5.0f);
    EXPECT_EQ(reused.verticalSpeed, 100.0f);
    EXPECT_EQ(reused.horizontalSpeed, -15.0f);
    EXPECT_EQ(hero.shells[1].baseX, 1.0f);

    // One step: spin, the fall against gravity, no friction, the drag.
    const float t = rig.game.m_fixedStep;
    hero.UpdateShells(rig.game);
    EXPECT_FLOAT_EQ(hero.shells[1].rotation, 7.0f);
    EXPECT_FLOAT_EQ(hero.shells[1].offsetY, (50.0f - 100.0f) * t);
    EXPECT_FLOAT_EQ(hero.shells[1].verticalSpeed, 50.0f);
    EXPECT_FLOAT_EQ(hero.shells[1].offsetX, -30.0f * t);
    EXPECT_FLOAT_EQ(hero.shells[1].horizontalSpeed, -30.0f - 10.0f * t);

    // A shell from y 0 is gone once it has fallen past -160.
    int frames = 0;
    while (hero.shells[1].active && frames < 10000)
    {
        EXPECT_GE(hero.shells[1].offsetY, -160.0f);
        hero.UpdateShells(rig.game);
        ++frames;
    }
    EXPECT_FALSE(hero.shells[1].active);
    EXPECT_LT(hero.shells[1].offsetY, -160.0f);
}

TEST_F(PlayerEffects, EachWeaponsShellTakesItsOwnTuning)
{
    Settings::VELOCITY_SHELL_SMG = 11.0f;
    Settings::VELOCITY_SHELL_JP = 22.0f;
    hero.SpawnShell(1, 0.0f, 0.0f, 1.0f, 1.0f);
    hero.SpawnShell(2, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(hero.shells[0].kind, 1);
    EXPECT_EQ(hero.shells[0].verticalSpeed, 11.0f);
    // The jetpack's shell is drawn as the SMG's.
    EXPECT_EQ(hero.shells[1].kind, 1);
    EXPECT_EQ(hero.shells[1].verticalSpeed, 22.0f);
}

TEST_F(PlayerEffects, ASkullBouncesOffTheGroundAndBonesTurnAtWalls)
{
    const float ground = GroundUnderHero();
    hero.gibActive[Player::c_boneCount + 1] = true;
    // A frame's fall has taken it a unit into the ground.
    hero.skullPosition = _Vector2<float>(hero.position.x, ground - 1.0f);
    hero.skullVelocity = _Vector2<float>(1.0f, -3.0f);
    hero.skullSpin = 2.0f;
    hero.UpdateGibs(rig.game);
    EXPECT_FLOAT_EQ(hero.skullVelocity.y, 2.4f);
    EXPECT_FLOAT_EQ(hero.skullVelocity.x, 0.78f);
    EXPECT_FLOAT_EQ(hero.skullPosition.y, ground + 2.4f);
    // A bounce frame does not turn the piece.
    EXPECT_FLOAT_EQ(hero.skullRotation, 0.0f);

    // Up in the air the piece falls by 5.5 a second and spins.
    hero.UpdateGibs(rig.game);
    EXPECT_FLOAT_EQ(hero.skullVelocity.y, 2.4f - 5.5f * rig.game.m_fixedStep);
    EXPECT_FLOAT_EQ(hero.skullRotation, -2.0f);

    // The ribcage is heavier: it keeps less of its speed and falls on the bounce frame too.
    hero.gibActive[Player::c_boneCount] = true;
    hero.ribcagePosition = _Vector2<float>(hero.position.x, ground - 1.0f);
    hero.ribcageVelocity = _Vector2<float>(1.0f, -3.0f);
    hero.UpdateGibs(rig.game);
    EXPECT_FLOAT_EQ(hero.ribcageVelocity.y, 1.2f - 5.5f * rig.game.m_fixedStep);
    EXPECT_FLOAT_EQ(hero.ribcageVelocity.x, 1.0f);

    // Falling fast, a piece never drops faster than 4.5 a frame; an inactive one stays put.
    hero.bonePositions[0] = _Vector2<float>(hero.position.x, 400.0f);
    hero.boneVelocities[0] = _Vector2<float>(0.0f, -4.49f);
    hero.gibActive[0] = true;
    hero.bonePositions[1] = _Vector2<float>(7.0f, 7.0f);
    hero.boneVelocities[1] = _Vector2<float>(1.0f, 1.0f);
    hero.gibActive[1] = false;
    hero.UpdateGibs(rig.game);
    EXPECT_FLOAT_EQ(hero.boneVelocities[0].y, -4.5f);
    EXPECT_EQ(hero.bonePositions[1].x, 7.0f);
    EXPECT_EQ(hero.bonePositions[1].y, 7.0f);
}

TEST_F(PlayerEffects, TheShadowShrinksWithHeightAboveTheGround)
{
    const float ground = GroundUnderHero();
    const float shadowY = ground - 104.0f + 88.0f;
    hero.position.y = ground;
    hero.UpdateShadow(rig.game);
    ASSERT_TRUE(hero.shadowValid);
    EXPECT_FLOAT_EQ(hero.shadowY, shadowY);
    EXPECT_FLOAT_EQ(hero.shadowX, hero.position.x);
    EXPECT_NEAR(hero.shadowScale, 24.5f - (ground - shadowY) * 24.5f / 255.0f, 1e-4f);
    hero.position.y = shadowY + 255.0f;
    hero.UpdateShadow(rig.game);
    EXPECT_NEAR(hero.shadowScale, 0.0f, 1e-4f);

    // Over a gap there is no shadow.
    hero.position.x = 5000.0f;
    hero.UpdateShadow(rig.game);
    EXPECT_FALSE(hero.shadowValid);
}

TEST_F(PlayerEffects, SteamFadesInWhileTheSmokeAndTheFlashRunOut)
{
    hero.StartSteam();
    const float ms = rig.game.m_fixedStep * 1000.0f;
    const int frames = static_cast<int>(400.0f / ms);
    for (int i = 0; i < frames; ++i)
        hero.UpdateSteam(rig.game);
    EXPECT_EQ(hero.steamFrame, static_cast<int>(frames * ms / 80.0f) % 8);
    EXPECT_EQ(hero.steamColour.PlatformColour() >> 24, static_cast<uint32_t>(255.0f - 0.31875f * (800.0f - frames * ms)));
    for (int i = 0; i < 100; ++i)
        hero.UpdateSteam(rig.game);
    EXPECT_TRUE(hero.steamActive);
    EXPECT_EQ(hero.steamColour.PlatformColour() >> 24, 255u);

    hero.GiveWeaponInitial(rig.game, WEAPON_LIGHTNING);
    hero.StartLightningSteam();
    ASSERT_TRUE(hero.lightningSteamActive);
    for (int i = 0; i * ms <= hero.weapon.reloadTime + ms && hero.lightningSteamActive; ++i)
        hero.UpdateLightningSteam(rig.game);
    EXPECT_FALSE(hero.lightningSteamActive);

    hero.ShowTeleport(rig.game);
    hero.UpdateTeleport(rig.game);
    EXPECT_EQ(hero.teleportColour.PlatformColour() >> 24,
              static_cast<uint32_t>(static_cast<int>((2000.0f - ms) * 0.1275f)));
    for (int i = 0; i < 200 && hero.teleportShowing; ++i)
        hero.UpdateTeleport(rig.game);
    EXPECT_FALSE(hero.teleportShowing);
}
} // namespace
