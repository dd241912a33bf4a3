// The main menu's hero: it stands still and shoots at the first living monster of the menu once
// that comes within reach, once a target with the single-shot weapons and on and on with the
// streaming ones, greets the high-five monster instead, and stands down when no target is left.

#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_combat_test_support.h"
#include "game/run/actors/target_monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

namespace
{
using AttackTest::StillMonster;

// A monster that any rectangle touches, so the hero's touch reaches it wherever it stands.
struct TouchedMonster : StillMonster
{
    bool IsColliding(GameContext&, GameRect*) override { return true; }
};

class PlayerDemo : public ::testing::Test
{
protected:
    CombatTest::HeroRig rig;
    Player* hero = nullptr;

    void SetUp() override { MakeDemoHero(WEAPON_SHOTGUN); }
    void TearDown() override { Settings::HIGH_FIVE_MONSTER = -1.0f; }

    // A menu hero on the weapon, after its first update has put it in place.
    void MakeDemoHero(int weapon)
    {
        rig.SetRunWeapon(weapon);
        rig.Reset();
        rig.hero->InitForDemo();
        hero = rig.hero;
        rig.Frame();
        ASSERT_EQ(hero->currentState, Player::StateDemo);
        ASSERT_EQ(hero->weapon.type, weapon);
    }
    // A monster offset from the hero; tough enough that the shots of a test never kill it.
    StillMonster* Place(float dx, float dy, int health = 100000)
    {
        const _Vector2<float> at = hero->GetPosition();
        return AttackTest::PlaceStill(*rig.level, at.x + dx, at.y + dy, health);
    }
    int Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            rig.Frame();
        return hero->shotsInBurst;
    }
};

TEST_F(PlayerDemo, FiresOnlyWhenTheTargetIsWithinTheWeaponsReach)
{
    struct Case
    {
        int weapon;
        float dx;
        float dy;
        bool fires;
    };
    // The shotgun reaches 75, every other weapon 80, measured in a straight line.
    const Case cases[] = {
        {WEAPON_SHOTGUN, 74.0f, 0.0f, true},   {WEAPON_SHOTGUN, 77.0f, 0.0f, false},
        {WEAPON_MAGNUM, 79.0f, 0.0f, true},    {WEAPON_MAGNUM, 81.0f, 0.0f, false},
        {WEAPON_MAGNUM, 60.0f, 50.0f, true},   {WEAPON_MAGNUM, 60.0f, 56.0f, false},
        {WEAPON_MAGNUM, -79.0f, 0.0f, true},   {WEAPON_SMG, 0.0f, -85.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weapon << " at (" << c.dx << ", " << c.dy << ")");
        MakeDemoHero(c.weapon);
        Place(c.dx, c.dy);
        const int shots = Frames(1);
        EXPECT_EQ(shots > 0, c.fires);
        EXPECT_EQ(hero->firedSinceRelease, c.fires);
        // The menu hero never leaves its place or its state, and spends nothing.
        EXPECT_EQ(hero->currentState, Player::StateDemo);
        EXPECT_EQ(hero->GetPosition().x, 0.0f);
        EXPECT_EQ(hero->GetPosition().y, 75.0f);
        EXPECT_EQ(hero->weapon.roundCount, CombatTest::PinnedWeapon(c.weapon).roundCount);
        EXPECT_TRUE(rig.effects.empty()) << rig.EffectText();
    }
}

TEST_F(PlayerDemo, ASingleShotWeaponFiresOnceATargetAndAStreamingOneKeepsFiring)
{
    // Each weapon's reload is a few frames, so 40 frames would allow several shots of either.
    MakeDemoHero(WEAPON_MAGNUM);
    StillMonster* first = Place(40.0f, 0.0f);
    EXPECT_EQ(Frames(40), 1);
    EXPECT_TRUE(hero->fireLocked);

    // The target dies: the hero stands down, and the next monster in reach gets its own shot.
    first->health = 0;
    rig.Frame();
    EXPECT_FALSE(hero->fireLocked);
    EXPECT_FALSE(hero->firedSinceRelease);
    EXPECT_EQ(hero->animationIndex, Player::AnimRun);
    EXPECT_TRUE(hero->animationLoop);
    Place(-30.0f, 10.0f);
    EXPECT_EQ(Frames(40), 2);

    MakeDemoHero(WEAPON_SMG);
    Place(40.0f, 0.0f);
    EXPECT_GT(Frames(40), 4);
    EXPECT_FALSE(hero->fireLocked);
}

TEST_F(PlayerDemo, TheTargetIsTheFirstLivingMonster)
{
    // A dead monster in reach ahead of a living one out of reach: the living one is the target.
    Place(20.0f, 0.0f, 0);
    StillMonster* living = Place(150.0f, 0.0f);
    EXPECT_EQ(Frames(5), 0);

    // Brought into reach, it is shot; the dead one is still passed over.
    living->position.x = hero->GetPosition().x + 50.0f;
    EXPECT_EQ(Frames(1), 1);
}

TEST_F(PlayerDemo, TheHighFiveMonsterIsGreetedNotShot)
{
    Settings::HIGH_FIVE_MONSTER = static_cast<float>(ActorZombie);
    auto* friendly = new TouchedMonster();
    ASSERT_TRUE(ActorManager::Link(friendly));
    friendly->position = _Vector2<float>(hero->GetPosition().x + 24.0f, hero->GetPosition().y);
    friendly->health = friendly->maxHealth = 100000;
    EXPECT_EQ(Frames(10), 0);
    EXPECT_TRUE(friendly->highFiveTouched);
    // The menu hero greets in silence and counts nothing.
    EXPECT_TRUE(rig.effects.empty()) << rig.EffectText();
    EXPECT_EQ(hero->currentState, Player::StateDemo);
}
} // namespace
