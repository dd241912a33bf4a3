// The lightning gun's bolt on the hero's rig: one bolt re-armed while the trigger is held, its start
// frame stepping half a frame a shot, the damage box over the whole range (or nothing with a
// negative damage counter), the level darkening, the powered box and the bolt's end.

#include "game/run/actors/lightning_bolt.h"

#include "engine/core/file.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using MonsterTest::FixtureMonster;
using MonsterTest::MonsterRig;

class LightningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ground = rig.Ground(-352.0f, 12, -80.0f);
        WeaponInfo& gun = Weapon::GetWeaponInfo(WEAPON_LIGHTNING);
        // A shot every other frame, and a bolt that outlives several shots.
        gun.rateOfFire = 2.0f * 16.666668f;
        gun.effectDisplayLife = 10.0f * 16.666668f;
        gun.life = 10.0f * 16.666668f;
        gun.range = 200.0f;
        gun.damageDuration = 0.0f;
        gun.roundCount = -1;
    }

    Lightning* Bolt(int index = 0) const
    {
        return static_cast<Lightning*>(ActorManager::GetActor(Lightning::c_actorType, -1, index));
    }

    // The screen x the bolt's damage starts from: the hero's hand.
    float HandX()
    {
        return rig.Hero().GetPosition().x + Weapon::GetWeaponInfo(WEAPON_LIGHTNING).spawnOffsetX;
    }

    MonsterRig rig;
    Player& hero = rig.Hero();
    LevelChunk* ground = nullptr;
};

TEST_F(LightningTest, HoldingTheTriggerReArmsOneBoltWhoseStartFrameStepsHalfAFrameAShot)
{
    hero.GiveWeapon(rig.game, WEAPON_LIGHTNING);
    std::vector<int> frames;
    float phase = -1.0f;
    for (int frame = 0; frame < 100 && frames.size() < 8; ++frame)
    {
        rig.Frame(false, true);
        ASSERT_EQ(rig.CountActors(Lightning::c_actorType), 1) << "frame " << frame;
        ASSERT_EQ(hero.currentAttack, Bolt());
        if (Bolt()->framePhase != phase)
        {
            phase = Bolt()->framePhase;
            frames.push_back(static_cast<int>(phase));
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0}));

    // Let go, the bolt lives out its life and the hero forgets it.
    const int lifeFrames = static_cast<int>(std::ceil(Bolt()->life / (rig.game.m_fixedStep * 1000.0f)));
    rig.Step(lifeFrames + 1);
    EXPECT_EQ(rig.CountActors(Lightning::c_actorType), 0);
    EXPECT_EQ(hero.currentAttack, nullptr);
}

TEST_F(LightningTest, TheBoltDarkensTheLevelStepByStepDownToGrey64)
{
    hero.GiveWeapon(rig.game, WEAPON_LIGHTNING);
    hero.FireWeapon(rig.game);
    ASSERT_NE(Bolt(), nullptr);
    std::vector<uint32_t> tints;
    for (int i = 0; i < 5; ++i)
    {
        rig.Step();
        tints.push_back(rig.level->GetTint().PlatformColour());
    }
    EXPECT_EQ(tints,
              (std::vector<uint32_t>{0xFFBFBFBFu, 0xFF7F7F7Fu, 0xFF404040u, 0xFF404040u, 0xFF404040u}));
}

// Monsters in and just beyond the bolt's reach, for ranges short of its two pieces and longer, and
// a counter that never lets it hurt.
TEST_F(LightningTest, TheBoltHurtsItsWholeRangeWhileItsCounterIsNotNegative)
{
    struct Case
    {
        float range;
        float damageDuration;
        float damageMultiplier;
        bool insideHurt;
    };
    const Case cases[] = {
        {40.0f, 0.0f, 1.0f, true},
        {200.0f, 3.0f, 1.0f, true},
        {200.0f, -1.0f, 1.0f, false},
        // The powered bolt: the same reach, a taller box.
        {200.0f, 0.0f, 2.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.range);
        SCOPED_TRACE(c.damageDuration);
        rig.Reset();
        ground = rig.Ground(-352.0f, 12, -80.0f);
        WeaponInfo& gun = Weapon::GetWeaponInfo(WEAPON_LIGHTNING);
        gun.range = c.range;
        gun.damageDuration = c.damageDuration;
        Player& shooter = rig.Hero();
        // On the ground, level with the monsters.
        rig.Step(40);
        shooter.AddWeaponModifier(3, c.damageMultiplier);
        shooter.GiveWeapon(rig.game, WEAPON_LIGHTNING);

        const float handX = HandX();
        // The monsters' boxes lie a little right of their positions.
        FixtureMonster* inside = rig.PlaceFixture(handX + c.range - 30.0f, ground);
        FixtureMonster* beyond = rig.PlaceFixture(handX + c.range + 80.0f, ground);
        ASSERT_NE(beyond, nullptr);
        inside->health = beyond->health = 1000;
        rig.Step();

        shooter.FireWeapon(rig.game);
        rig.Step();
        EXPECT_EQ(inside->health < 1000, c.insideHurt);
        EXPECT_EQ(beyond->health, 1000);
        const GameRect box = Bolt()->DamageBox();
        EXPECT_EQ(box.bottom - box.top, c.damageMultiplier > 1.0f ? 76 : 64);
        EXPECT_EQ(box.right - box.left, static_cast<int>(c.range) + 16);
        EXPECT_EQ(Lightning::IsPowered(), c.damageMultiplier > 1.0f);
    }
}

TEST_F(LightningTest, TheRecordHoldsTheCounterPhaseAgeAndDarkness)
{
    Weapon::GetWeaponInfo(WEAPON_LIGHTNING).damageDuration = 3.0f;
    hero.GiveWeapon(rig.game, WEAPON_LIGHTNING);
    hero.FireWeapon(rig.game);
    rig.Step(2);
    Lightning* bolt = Bolt();
    ASSERT_NE(bolt, nullptr);
    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    ASSERT_TRUE(bolt->SaveState(&file));
    const auto f = [](float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    };
    EXPECT_EQ(fs.written, ActorsTest::Words({f(1.0f), f(0.5f), f(bolt->age), 127}));
}
} // namespace
