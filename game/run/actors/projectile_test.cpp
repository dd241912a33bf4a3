// Projectiles in a run on hand-laid ground, with the hero in the manager: how far and how long they
// fly, the spread between shots, bounces and walls, damage by contact, the draw rows and the
// run-state record.

#include "game/run/actors/projectile.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player_test_support.h"
#include "game/run/actors/projectile_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using ProjectileTest::Fire;
using PlayerTest::HeroRig;

constexpr float c_groundHeight = -128.0f;

// A shot that flies straight ahead at 10 units a step and shows its muzzle effect for 100 ms.
WeaponInfo Gun()
{
    WeaponInfo weapon;
    weapon.type = WEAPON_SMG;
    weapon.initialVelocity = 10.0f;
    weapon.initialAngle = 90.0f;
    weapon.effectDisplayLife = 100.0f;
    weapon.frameCount = 2;
    weapon.effectFrameCount = 2;
    weapon.collisionWidth = 8.0f;
    weapon.collisionHeight = 8.0f;
    return weapon;
}

// A monster that every rectangle touches and that stays as it is, counting the shots that told it
// so (the hero's collision walk meets it too, as a monster).
class Target : public Monster
{
public:
    Target() : Monster(ActorZombie) { onScreen = true; }
    void Init(ActorTemplate*) override {}
    void Destroy() override { kill = true; }
    void Update(GameContext&) override {}
    void Draw(GameContext&) override {}
    void PlayerDeathPop(GameContext&) override {}
    void Dying_Entry(GameContext&) override {}
    void Dying_Update(GameContext&) override {}
    void Static_Entry(GameContext&) override {}
    bool IsColliding(GameContext&, GameRect*) override { return true; }
    void CollisionResponse(GameContext&, Actor* other) override
    {
        if (other != nullptr && other->type == ActorProjectile)
            ++hits;
    }
    int hits = 0;
};

TEST(ProjectileFlight, StopsByRangeLifeOrTheScreenEdge)
{
    struct Case
    {
        const char* what;
        float range;
        float life;
        // The frame (from 1) whose update removes the shot, and the last frame it flies.
        int goneAt;
        int lastFlying;
    };
    // From x = -150 at 10 a step: past 256 (half the screen and the 16 of a shot without a
    // texture) at frame 41; 100 units at frame 10, then shown until 400 ms; 80 ms at frame 5.
    const Case cases[] = {
        {"no range, no life: to the edge", 0.0f, 0.0f, 41, 40},
        {"range 100", 100.0f, 0.0f, 25, 9},
        {"life of 80 ms", 0.0f, 80.0f, 5, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeroRig rig;
        rig.Ground(-400.0f, 13, c_groundHeight);
        WeaponInfo weapon = Gun();
        weapon.range = c.range;
        weapon.life = c.life;
        weapon.effectDisplayLife = c.range > 0.0f ? 400.0f : 100.0f;
        Projectile* shot = Fire(weapon, -150.0f, 100.0f);
        ASSERT_NE(shot, nullptr);
        int frame = 0;
        int lastFlying = 0;
        while (ActorManager::IsValidActor(shot) && frame < 200)
        {
            EXPECT_FALSE(ActorManager::HasActionResolved());
            rig.Frame();
            ++frame;
            if (ActorManager::IsValidActor(shot) && shot->flying)
                lastFlying = frame;
        }
        EXPECT_EQ(frame, c.goneAt);
        EXPECT_EQ(lastFlying, c.lastFlying);
        EXPECT_TRUE(ActorManager::HasActionResolved());
    }
}

TEST(ProjectileSpread, ConsecutiveShotsKeepApartAndNarrowSpreadsStayFinite)
{
    struct Case
    {
        float spread;
        // The least difference between the offsets of two consecutive shots, and the widest offset.
        float apart;
        float widest;
    };
    const Case cases[] = {
        {20.0f, 5.0f, 10.0f},
        {-20.0f, 5.0f, 10.0f},
        {4.0f, 1.0f, 2.0f},
        // Under a degree there is no whole degree to draw: every shot goes straight.
        {0.5f, 0.0f, 0.0f},
        // One whole degree: a single offset, which no redraw could move away from.
        {1.5f, 0.0f, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spread);
        HeroRig rig;
        MathHelper::mt.init_genrand(1234u);
        WeaponInfo weapon = Gun();
        weapon.spreadAngle = c.spread;
        float previous = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            Projectile* shot = Fire(weapon, -150.0f, 100.0f);
            ASSERT_NE(shot, nullptr);
            const float offset = shot->angle - weapon.initialAngle;
            EXPECT_LE(std::fabs(offset), c.widest);
            if (i > 0)
            {
                EXPECT_GE(std::fabs(offset - previous), c.apart) << "shot " << i;
            }
            previous = offset;
            shot->kill = true;
            ActorManager::Update(rig.game);
        }
    }
}

TEST(ProjectileGround, OnlyFallingShotsBounceAndWallsStopShots)
{
    struct Case
    {
        const char* what;
        float y;
        float angle;
        // A raised start piece across the path instead of flat ground.
        bool wall;
        uint8_t impact;
        bool flying;
    };
    const float surface = HeroRig::StandingY(c_groundHeight);
    const Case cases[] = {
        {"falling onto flat ground bounces", surface + 40.0f, 150.0f, false, 1, true},
        {"rising out of the ground does not", surface - 12.0f, 30.0f, false, 0, true},
        {"flying into a raised piece stops", surface + 40.0f, 90.0f, true, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeroRig rig;
        rig.Ground(-400.0f, 6, c_groundHeight);
        if (c.wall)
            rig.Ground(-16.0f, 1, c_groundHeight + 80.0f, LevelChunk::PieceStart);
        rig.Ground(c.wall ? 48.0f : -16.0f, 6, c_groundHeight);
        WeaponInfo weapon = Gun();
        weapon.initialVelocity = 6.0f;
        weapon.initialAngle = c.angle;
        weapon.effectDisplayLife = 1000.0f;
        Projectile* shot = Fire(weapon, -60.0f, c.y);
        ASSERT_NE(shot, nullptr);
        const float rise = shot->velocity.y;
        for (int frame = 0; frame < 20 && shot->impactKind == 0; ++frame)
            rig.Frame();
        ASSERT_TRUE(ActorManager::IsValidActor(shot));
        EXPECT_EQ(shot->impactKind, c.impact);
        EXPECT_EQ(shot->flying, c.flying);
        if (c.impact == 1)
        {
            EXPECT_GT(shot->velocity.y, 0.0f);
            EXPECT_FLOAT_EQ(shot->angle, 30.0f);
            EXPECT_FLOAT_EQ(shot->impactTimer, 64.0f);
        }
        if (c.impact == 0)
        {
            EXPECT_FLOAT_EQ(shot->velocity.y, rise);
            EXPECT_FLOAT_EQ(shot->angle, c.angle);
        }
        if (c.impact == 2)
        {
            // A stopped shot stays for its muzzle effect, then goes.
            EXPECT_FLOAT_EQ(shot->impactTimer, 128.0f);
            for (int frame = 0; frame < 80 && ActorManager::IsValidActor(shot); ++frame)
                rig.Frame();
            EXPECT_FALSE(ActorManager::IsValidActor(shot));
        }
    }
}

TEST(ProjectileDamage, ANegativeDamageDurationFliesAndBouncesButNeverHurts)
{
    for (float duration : {0.0f, -1.0f})
    {
        SCOPED_TRACE(duration);
        HeroRig rig;
        rig.Ground(-400.0f, 13, c_groundHeight);
        auto* target = new Target();
        ASSERT_TRUE(ActorManager::Link(target));
        WeaponInfo weapon = Gun();
        weapon.damageDuration = duration;
        weapon.initialVelocity = 6.0f;
        weapon.initialAngle = 150.0f;
        weapon.effectDisplayLife = 1000.0f;
        Projectile* shot = Fire(weapon, -100.0f, HeroRig::StandingY(c_groundHeight) + 30.0f);
        ASSERT_NE(shot, nullptr);
        for (int frame = 0; frame < 20; ++frame)
            rig.Frame();
        ASSERT_TRUE(ActorManager::IsValidActor(shot));
        EXPECT_EQ(shot->impactKind, 1) << "bounced";
        EXPECT_TRUE(shot->flying);
        EXPECT_EQ(target->hits, duration < 0.0f ? 0 : 20);
    }
}

TEST(ProjectileDrawing, ARowShowsSixtyThreeAndForgetsWhatIsDeleted)
{
    HeroRig rig;
    WeaponInfo weapon = Gun();
    std::vector<Projectile*> shots;
    for (int i = 0; i < 64; ++i)
    {
        shots.push_back(Fire(weapon, -150.0f + static_cast<float>(i), 100.0f));
        ASSERT_NE(shots.back(), nullptr);
    }
    rig.Frame();
    ActorManager::Draw(rig.game);
    EXPECT_EQ(Projectile::GetBatchCount(WEAPON_SMG), Projectile::c_batchRowLimit);
    EXPECT_EQ(Projectile::GetBatchCount(WEAPON_SHOTGUN), 0);
    // The 64th is updated all the same.
    EXPECT_FLOAT_EQ(shots[63]->position.x, -150.0f + 63.0f + 10.0f);
    Projectile::DrawAll(rig.game);
    EXPECT_EQ(Projectile::GetBatchCount(WEAPON_SMG), 0);

    // A shot deleted between the actors' drawing and the batched one leaves its row.
    ActorManager::Draw(rig.game);
    shots[0]->kill = true;
    shots[5]->kill = true;
    ActorManager::Update(rig.game);
    EXPECT_EQ(Projectile::GetBatchCount(WEAPON_SMG), Projectile::c_batchRowLimit - 2);
    ActorManager::Clear();
    EXPECT_EQ(Projectile::GetBatchCount(WEAPON_SMG), 0);
}

TEST(ProjectileRecord, SixtyLittleEndianBytes)
{
    HeroRig rig;
    WeaponInfo weapon = Gun();
    weapon.damageDuration = -1.0f;
    weapon.collisionWidth = 12.7f;
    weapon.collisionHeight = 6.0f;
    Projectile* shot = Fire(weapon, 2.0f, 3.0f);
    ASSERT_NE(shot, nullptr);
    shot->age = 0.5f;
    shot->position = _Vector2<float>(4.0f, -5.0f);
    shot->impactKind = 2;
    shot->velocity = _Vector2<float>(10.0f, -0.25f);

    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    ASSERT_TRUE(shot->SaveState(&file));
    auto f = [](float value) {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    };
    using ActorsTest::Words;
    const std::string expected = Words({f(-1.0f), f(0.5f), 1, f(2.0f), f(3.0f), f(4.0f), f(-5.0f), 12, 6, 0, 2,
                                        f(90.0f), f(10.0f), f(-0.25f), 0});
    EXPECT_EQ(fs.written, expected);
    EXPECT_EQ(fs.written.size(), Projectile::c_recordSize);

    // A file that takes no bytes is a failed save.
    ActorsTest::BudgetFileSystem full(10);
    Plinth::File refusing("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(refusing.Open(&full));
    EXPECT_FALSE(shot->SaveState(&refusing));
}
} // namespace

namespace
{
TEST(AttackBase, AShotKeepsWhatItCopiedAndTheHeroForgetsItWhenItEnds)
{
    HeroRig rig;
    ASSERT_NE(rig.hero, nullptr);
    rig.Ground(-400.0f, 13, c_groundHeight);
    rig.hero->weapon.damage = 7;
    rig.hero->weapon.flinch = 250.0f;
    rig.hero->shotSpeedFactor = 1.5f;
    WeaponInfo weapon = Gun();
    weapon.damage = 1;
    weapon.life = 48.0f;
    Projectile* shot = Fire(weapon, -150.0f, 100.0f);
    ASSERT_NE(shot, nullptr);
    rig.hero->currentAttack = shot;
    // The hero's weapon changes while the shot flies.
    rig.hero->weapon.damage = 2;
    rig.hero->weapon.flinch = 0.0f;
    rig.hero->shotSpeedFactor = 1.0f;
    rig.Frame();
    EXPECT_EQ(shot->damage, 7);
    EXPECT_FLOAT_EQ(shot->flinch, 250.0f);
    EXPECT_FLOAT_EQ(shot->speedFactor, 1.5f);
    EXPECT_EQ(shot->weaponType, WEAPON_SMG);
    EXPECT_TRUE(shot->IsShotShowing());
    EXPECT_TRUE(shot->CanKill());
    rig.Frame();
    rig.Frame();
    EXPECT_FALSE(ActorManager::IsValidActor(shot));
    EXPECT_EQ(rig.hero->currentAttack, nullptr);
}
} // namespace
