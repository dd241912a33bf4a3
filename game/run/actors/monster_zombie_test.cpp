// The zombie: hiding underground until the hero comes near, rising untargetable for its first 32
// updates of the rise, the big one surviving its first stomp, and its death throwing its head.

#include "game/run/actors/monster_zombie.h"

#include "game/core/game_context.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/monster_ground_test_support.h"
#include "game/run/actors/monster_yeti.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using GroundTest::GroundRig;

TEST(ZombieTest, AHiddenZombieRisesWhenTheHeroComesNearAndIsTargetableAfter32Updates)
{
    GroundRig rig;
    // The hero is at -150: 100 ahead of him is -50.
    Zombie* zombie = rig.Make<Zombie>(200.0f, true);
    ASSERT_NE(zombie, nullptr);
    EXPECT_FALSE(zombie->visible);
    EXPECT_EQ(zombie->direction, 1);

    rig.Step(20);
    EXPECT_EQ(zombie->state, Monster::StateClass);
    EXPECT_FALSE(zombie->visible);
    EXPECT_FALSE(zombie->rising);
    EXPECT_FALSE(zombie->CanTarget());
    EXPECT_FALSE(zombie->IsTargetable());
    EXPECT_FLOAT_EQ(zombie->position.x, 200.0f);
    EXPECT_EQ(zombie->riseUpdates, 20);

    // Just inside the trigger distance it starts to rise at once, seen and aimed at but not yet
    // hit by the hero's targeting until 32 updates in its rise state.
    zombie->position.x = -51.0f;
    rig.Step();
    EXPECT_TRUE(zombie->rising);
    EXPECT_TRUE(zombie->visible);
    EXPECT_EQ(zombie->anim, Zombie::c_rowRise);
    EXPECT_FALSE(zombie->animLoops);
    EXPECT_TRUE(zombie->CanTarget());
    while (zombie->riseUpdates < Zombie::c_riseTargetUpdates)
    {
        EXPECT_FALSE(zombie->IsTargetable()) << zombie->riseUpdates;
        rig.Step();
    }
    ASSERT_EQ(zombie->state, Monster::StateClass) << "the rise ended before the 32nd update";
    EXPECT_TRUE(zombie->IsTargetable());

    // The rise row plays once; then it stands up into Idle and walks.
    const int frames = rig.StepUntil(*zombie, Monster::StateMove, 60);
    EXPECT_LT(frames, 60);
    EXPECT_FALSE(zombie->rising);
    EXPECT_EQ(zombie->riserFrame, 7);
    rig.Step(2);
    EXPECT_LT(zombie->position.x, -51.0f);
}

TEST(ZombieTest, ATriggerFartherThanTheHeroNeverRaisesIt)
{
    GroundRig rig;
    Zombie* zombie = rig.Make<Zombie>(-49.0f, true);
    ASSERT_NE(zombie, nullptr);
    rig.Step(40);
    EXPECT_EQ(zombie->state, Monster::StateClass);
    EXPECT_FALSE(zombie->visible);
    EXPECT_FALSE(zombie->CanTarget());
}

// The hero falling onto the monster: his feet two pixels into its rectangle's top.
void PutHeroOnTop(GroundRig& rig, Monster& monster)
{
    const GameRect rect = monster.GetCollisionRect();
    rig.hero->position.y = 181.0f - static_cast<float>(rect.top);
    rig.hero->currentState = Player::StateFall;
    rig.hero->velocity = _Vector2<float>(0.0f, -1.0f);
}

TEST(ZombieTest, ABigZombieOrYetiSurvivesItsFirstStompUnlessTheHeroRidesTheBike)
{
    struct Case
    {
        const char* what;
        std::function<Monster*(GroundRig&)> make;
        bool bike;
        bool survives;
    };
    const Case cases[] = {
        {"a zombie", [](GroundRig& rig) { return rig.Make<Zombie>(-140.0f); }, false, false},
        {"a big zombie", [](GroundRig& rig) { return rig.Make<Zombie>(-140.0f, false, true); }, false, true},
        {"a big zombie under the bike", [](GroundRig& rig) { return rig.Make<Zombie>(-140.0f, false, true); }, true,
         false},
        {"a big yeti", [](GroundRig& rig) { return rig.Make<Yeti>(-140.0f, false, true); }, false, true},
        {"a big demon", [](GroundRig& rig) { return rig.Make<Demon>(-140.0f, false, true); }, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GroundRig rig;
        Monster* monster = c.make(rig);
        ASSERT_NE(monster, nullptr);
        ASSERT_NE(rig.hero, nullptr);
        if (c.bike)
            rig.hero->weapon.type = 5;
        const int health = monster->health;
        PutHeroOnTop(rig, *monster);
        monster->CollisionResponse(rig.game, rig.hero);
        EXPECT_EQ(monster->stompedOnce, c.survives);
        EXPECT_EQ(monster->nextState == Monster::StateDying, !c.survives);
        EXPECT_EQ(monster->health, health);
        if (!c.survives)
            continue;
        // The second touch from above is no stomp: the monster stands and the hero takes it.
        PutHeroOnTop(rig, *monster);
        monster->CollisionResponse(rig.game, rig.hero);
        EXPECT_NE(monster->nextState, Monster::StateDying);
    }
}

TEST(ZombieTest, ADyingZombieThrowsItsHeadAndDropsCoinsButADisplayOneDropsNone)
{
    for (const bool walker : {false, true})
    {
        SCOPED_TRACE(walker ? "menu walker" : "run");
        GroundRig rig;
        Settings::COIN_MONSTER_MIN = Settings::COIN_MONSTER_MAX = 2.0f;
        Settings::COIN_MULTIPLIER = 1.0f;
        Settings::MONSTER_MULTIPLIER = 1.0f;
        Zombie* zombie = rig.Make<Zombie>(100.0f);
        ASSERT_NE(zombie, nullptr);
        zombie->demo = walker;
        zombie->direction = -1;
        rig.Step();
        zombie->Kill();
        rig.Step();
        EXPECT_EQ(zombie->state, Monster::StateDying);
        EXPECT_EQ(zombie->anim, Monster::RowDying);
        EXPECT_TRUE(zombie->animLoops);
        EXPECT_EQ(GroundRig::CountOf(ActorHead), 1);
        EXPECT_EQ(GroundRig::CountOf(ActorCoin), walker ? 0 : 2);
        const int frames = rig.StepUntil(*zombie, Monster::StateDead, 200);
        EXPECT_LT(frames, 200);
    }
}
} // namespace
