// The rockets and the combo blades as their drawing shows them over the built content, against
// golden images in testdata/attacks/ (a failed comparison writes <name>_actual.png beside the test
// log; PLINTH_UPDATE_GOLDENS=1 rewrites them): rockets at each wobble phase and along a turn, the
// launch flash's frames and the explosion's eight; rockets in flight with their smoke; the
// blades' eight frames and their fade. The frame is drawn two pixels to the point so that the art
// can be judged from it.

#include "game/core/batch.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/combo_blade.h"
#include "game/run/actors/homing_missile.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/target_monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class AttackGallery : public ActorsTest::ActorGallery<800, 480>
{
protected:
    AttackGallery() : ActorGallery(__FILE__, "attacks/", {0.1f, 0.1f, 0.15f}) {}

    void SetUp() override
    {
        ActorGallery::SetUp();
        if (HasFatalFailure())
            return;
        rocket = Weapon::GetWeaponInfo(WEAPON_ROCKET_LAUNCHER);
        ASSERT_TRUE(rocket.projectile);
        ASSERT_TRUE(rocket.effect);
    }

    // A rocket registered for the frame's batch, posed by the caller.
    HomingMissile* Rocket(float x, float y, float heading)
    {
        HomingMissile* missile = AttackTest::FireMissile(rocket, x, y, heading);
        if (missile == nullptr)
            return nullptr;
        missile->onScreen = true;
        // Past the launch flash unless a cell asks for it.
        missile->age = rocket.effectDisplayLife + 1.0f;
        missile->wobblePhase = 90.0f;
        return missile;
    }

    WeaponInfo rocket;
};

TEST_F(AttackGallery, RocketsTheirLaunchFlashAndTheExplosion)
{
    BeginFrame();
    // Row 1: a level rocket at eight wobble phases, each in the next sprite frame: it sways across
    // its path and tips by a quarter of the phase's swing.
    for (int i = 0; i < 8; ++i)
    {
        HomingMissile* missile = Rocket(-168.0f + 48.0f * static_cast<float>(i), 90.0f, 90.0f);
        ASSERT_NE(missile, nullptr);
        missile->wobblePhase = 45.0f * static_cast<float>(i);
        missile->missileFrame = i % missile->missileFrameCount;
        missile->Draw(run->game);
    }
    ASSERT_EQ(HomingMissile::GetDrawCount(), 8);
    HomingMissile::DrawAll(run->game);
    // Row 2: headings along a turn from straight up to straight down.
    for (int i = 0; i < 5; ++i)
    {
        HomingMissile* missile = Rocket(-150.0f + 75.0f * static_cast<float>(i), 40.0f, 45.0f * static_cast<float>(i));
        ASSERT_NE(missile, nullptr);
        missile->wobblePhase = 90.0f;
        missile->Draw(run->game);
    }
    HomingMissile::DrawAll(run->game);

    // Row 3: the launch flash's frames; the flash stands 40 behind and 4 below the launch point.
    for (int i = 0; i < rocket.effectFrameCount && i < 4; ++i)
    {
        HomingMissile* missile = Rocket(-80.0f + 80.0f * static_cast<float>(i), 0.0f, 90.0f);
        ASSERT_NE(missile, nullptr);
        missile->age = 0.0f;
        missile->effectFrame = i;
        missile->flying = false;
        missile->Draw(run->game);
    }
    HomingMissile::DrawAll(run->game);

    // Rows 4 and 5: the explosion's eight frames, from the blast to the last smoke. An exploded
    // rocket stands in the level.
    const float scroll = run->GetLevel().GetScrollPosition().x;
    for (int i = 0; i < 8; ++i)
    {
        HomingMissile* missile = Rocket(0.0f, 0.0f, 90.0f);
        ASSERT_NE(missile, nullptr);
        missile->flying = false;
        // The middle of each frame's 62.5 ms.
        missile->explosionTimer = 500.0f - 62.5f * static_cast<float>(i) - 31.25f;
        missile->position = _Vector2<float>(-120.0f + 80.0f * static_cast<float>(i % 4) - scroll,
                                            i < 4 ? -50.0f : -105.0f);
        missile->Draw(run->game);
    }
    ASSERT_EQ(HomingMissile::GetDrawCount(), 8);
    HomingMissile::DrawAll(run->game);
    EXPECT_EQ(EndFrame("rockets"), "");
}

TEST_F(AttackGallery, RocketsInFlightTrailTheirSmoke)
{
    // The smoke's puffs are drawn at random: the same seed gives the same trail.
    MathHelper::mt.init_genrand(20261227u);
    WeaponInfo lasting = rocket;
    lasting.life = 0.0f;
    // One turning towards the right edge from a climb, one from a dive.
    HomingMissile* climbing = AttackTest::FireMissile(lasting, -180.0f, 55.0f, 50.0f);
    HomingMissile* diving = AttackTest::FireMissile(lasting, -60.0f, 105.0f, 130.0f);
    ASSERT_NE(climbing, nullptr);
    ASSERT_NE(diving, nullptr);
    // Each step's drawing places the smoke behind the rocket, as a run's frame does.
    for (int step = 0; step < 30; ++step)
    {
        run->Step();
        run->DrawFrame();
    }
    ASSERT_TRUE(climbing->flying);
    ASSERT_TRUE(diving->flying);
    ASSERT_NE(climbing->trail, nullptr);
    ASSERT_TRUE(ParticleManager::IsValid(climbing->trail));
    EXPECT_GT(climbing->trail->GetParticleCount(), 4u);

    BeginFrame();
    ParticleManager::Draw(run->game);
    climbing->Draw(run->game);
    diving->Draw(run->game);
    HomingMissile::DrawAll(run->game);
    EXPECT_EQ(EndFrame("rocket_smoke"), "");
}

TEST_F(AttackGallery, TheBladesFramesAndTheirFadeIn)
{
    BeginFrame();
    // Row 1: the eight frames at full strength; row 2: one blade fading in, a quarter at a time,
    // at two points of its sway.
    for (int i = 0; i < 12; ++i)
    {
        auto* blade = static_cast<ComboBlade*>(ActorManager::Create(ActorComboBlade));
        ASSERT_NE(blade, nullptr);
        const bool frames = i < 8;
        blade->position = frames ? _Vector2<float>(-168.0f + 48.0f * static_cast<float>(i), 40.0f)
                                 : _Vector2<float>(-120.0f + 80.0f * static_cast<float>(i - 8), -50.0f);
        blade->Init(_Vector2<float>(0.0f, 0.0f), frames ? i : 0);
        blade->alpha = frames ? 255 : 64 * (i - 7) - 1;
        blade->swayPhase = frames ? 0.0f : (i % 2 == 0 ? 1.5708f : -1.5708f);
        const size_t before = run->quads.size();
        blade->Draw(run->game);
        EXPECT_EQ(run->quads.size(), before + 1) << "blade " << i << " drew nothing";
    }
    EXPECT_EQ(EndFrame("blades"), "");
}
} // namespace
