// Projectiles as the level draws them in a run over the built content: the batched rows after the
// level's own quads, the muzzle effects, and the spark and dimmed sprite of a bounce.

#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/projectile.h"
#include "game/run/actors/projectile_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

namespace
{
using ProjectileTest::Fire;
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Compares texture pointers, so quads count together only if they share the same texture object,
// not merely equal content.
int CountWithTexture(const std::vector<Batch::RecordedQuad>& quads, const Plinth::Texture2D* texture)
{
    int count = 0;
    for (const Batch::RecordedQuad& quad : quads)
        count += quad.quad.m_texture.GetPtr() == texture ? 1 : 0;
    return count;
}

TEST(ProjectileBatch, TheLevelDrawsAtMostSixtyThreeOfATypeEachFrame)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    // A reference to the shared weapon record, whereas the magnum below is a copy.
    WeaponInfo& smg = Weapon::GetWeaponInfo(WEAPON_SMG);
    ASSERT_TRUE(smg.projectile);
    ASSERT_TRUE(smg.effect);
    WeaponInfo magnum = Weapon::GetWeaponInfo(WEAPON_MAGNUM);
    // The shots start at x from -200 to 115, well inside the view, so none ends at the screen edge
    // before it is drawn.
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(Fire(smg, -200.0f + 5.0f * static_cast<float>(i), 100.0f), nullptr);
    ASSERT_NE(Fire(magnum, 0.0f, 60.0f), nullptr);
    run.Step();
    // The second frame proves the rows are emptied: entries left over from the first would show
    // the magnum's shot twice.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        const std::vector<Batch::RecordedQuad>& quads = run.DrawFrame();
        EXPECT_EQ(CountWithTexture(quads, smg.projectile.GetPtr()), Projectile::c_batchRowLimit);
        EXPECT_EQ(CountWithTexture(quads, smg.effect.GetPtr()), Projectile::c_batchRowLimit);
        EXPECT_EQ(CountWithTexture(quads, magnum.projectile.GetPtr()), 1) << "another type has its own row";
        EXPECT_EQ(Projectile::GetBatchCount(WEAPON_SMG), 0);
    }
}

TEST(ProjectileBatch, ABounceLeavesAMirroredSparkAndADimmedShot)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    // A copy, so the changes below do not reach other tests.
    WeaponInfo pellet = Weapon::GetWeaponInfo(WEAPON_SHOTGUN);
    // Down and to the left: at speed 6 the shot falls about 5.2 and moves 3 left each step, so the
    // 30 units to the surface take roughly six of the ten steps allowed.
    pellet.initialAngle = 210.0f;
    pellet.initialVelocity = 6.0f;
    pellet.spreadAngle = 0.0f;
    pellet.range = 0.0f;
    pellet.effectDisplayLife = 1000.0f;
    // Keeps the sprite at full size instead of growing it to a random scale.
    pellet.projectileScaleTime = 0.0f;
    // Flat ground at -80 puts the surface at 24.
    Projectile* shot = Fire(pellet, 0.0f, 54.0f);
    ASSERT_NE(shot, nullptr);
    // Stops at the step of the bounce, while the spark still has its full 64 ms.
    for (int step = 0; step < 10 && shot->impactKind == 0; ++step)
        run.Step();
    ASSERT_EQ(shot->impactKind, 1);
    ASSERT_TRUE(Projectile::pRicochetGround);
    const std::vector<Batch::RecordedQuad>& quads = run.DrawFrame();
    // The checks inside the loop pass silently if no quad matches, so these flags make sure both
    // were really drawn.
    bool spark = false;
    bool dimmed = false;
    for (const Batch::RecordedQuad& quad : quads)
    {
        if (quad.quad.m_texture.GetPtr() == Projectile::pRicochetGround.GetPtr())
        {
            spark = true;
            // Moving left, so the spark is mirrored: its texture columns run backwards.
            EXPECT_GT(quad.quad.m_uFrom, quad.quad.m_uTo);
        }
        if (quad.quad.m_texture.GetPtr() == pellet.projectile.GetPtr())
        {
            dimmed = true;
            EXPECT_EQ(quad.quad.m_colour.PlatformColour(), 0xFFC0C0C0u);
        }
    }
    EXPECT_TRUE(spark);
    EXPECT_TRUE(dimmed);
}
} // namespace
