// What touching a monster does: the hero's stomps and bike or bubble contact, the attacks' hits
// with their cooldown and kill permission, the special ammunition's rocket, the blade; targeting,
// the beam hold, the shared dying entry, the health bar and the coin drop the monster hands on.

#include "game/economy/game_economy.h"
#include "game/run/actors/monster.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/attack_base.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using MonsterTest::FixtureMonster;
using MonsterTest::MonsterRig;

constexpr float c_ground = -80.0f;

// An attack of any of the attack types with the numbers a test gives it.
class FixtureAttack : public AttackBase
{
public:
    // Instead of acting, the attack records what is done to it: the Init() calls with their last
    // context, and the actors it was told it touched.
    explicit FixtureAttack(int32_t attackType) : AttackBase(attackType) {}
    void Init(ActorTemplate* actorTemplate) override
    {
        initContext = actorTemplate != nullptr ? actorTemplate->context : nullptr;
        ++inits;
    }
    void Destroy() override { kill = true; }
    void Update(GameContext&) override {}
    void Draw(GameContext&) override {}
    void CollisionResponse(GameContext&, Actor* other) override { touched.push_back(other); }
    bool IsShotShowing() override { return false; }
    bool CanKill() override { return canKill; }
    void UpdateWeaponDamage(GameContext&) override {}

    // The attack is handed to the ActorManager through Link(), so the tests use the pointer and do
    // not delete it. A test that checks the cooldown gives flinchTime in milliseconds.
    static FixtureAttack* Make(int32_t attackType, int32_t weapon, int32_t hitDamage, float flinchTime = 0.2f)
    {
        auto* attack = new FixtureAttack(attackType);
        if (attack == nullptr || !ActorManager::Link(attack))
            return nullptr;
        attack->weaponType = weapon;
        attack->damage = hitDamage;
        attack->flinch = flinchTime;
        return attack;
    }

    bool canKill = true;
    int inits = 0;
    void* initContext = nullptr;
    std::vector<Actor*> touched;
};

// The level at its slowest, so that a fling is (16, 2) and the bike's stronger one is known.
void SetSlowLevel(MonsterRig& rig)
{
    // At the minimum speed the factor is (0 + 200 - 200) / 200 x 0.25 + 1 = 1. The fling numbers
    // in the tests that call this rest on these settings, so changing one changes the expected
    // velocities.
    Settings::LEVEL_VELOCITY_START_MIN = 200.0f;
    Settings::LEVEL_VELOCITY_START_MAX = 400.0f;
    Settings::LEVEL_VELOCITY_EXTREMES_STEP = 50.0f;
    rig.level->SetVelocity(200.0f);
}

// Each row is one hit of 4 damage on a fresh monster. Damage and death are decided separately:
// health can reach 0 or less without a kill when the attack may not kill or the monster is in its
// falling death.
TEST(MonsterHitTest, HitsHonourCooldownKillPermissionAndFallingDeath)
{
    struct Case
    {
        const char* what;
        int32_t health;
        float cooldown;
        bool canKill;
        int32_t stateBefore;
        int32_t healthAfter;
        int32_t stateAfter;
    };
    const Case cases[] = {
        {"a hit lowers health and starts the cooldown", 10, 0.0f, true, Monster::StateMove, 6, Monster::StateMove},
        {"during the cooldown a hit is ignored", 10, 0.05f, true, Monster::StateMove, 10, Monster::StateMove},
        {"down to 0 it kills", 4, 0.0f, true, Monster::StateMove, 0, Monster::StateDying},
        {"not while the attack may not kill", 4, 0.0f, false, Monster::StateMove, 0, Monster::StateMove},
        {"a falling death is spared", 3, 0.0f, true, Monster::StateFallingDeath, -1, Monster::StateFallingDeath},
    };
    for (const Case& c : cases)
    {
        MonsterRig rig;
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
        // The SMG is a good probe because its ordinary kill adds no fling and no coin collection
        // to the shared steps.
        FixtureAttack* shot = FixtureAttack::Make(ActorProjectile, WEAPON_SMG, 4, 300.0f);
        ASSERT_NE(monster, nullptr);
        ASSERT_NE(shot, nullptr);
        shot->canKill = c.canKill;
        monster->health = c.health;
        monster->hitCooldown = c.cooldown;
        monster->state = monster->nextState = c.stateBefore;
        monster->CollisionResponse(rig.game, shot);
        EXPECT_EQ(monster->health, c.healthAfter) << c.what;
        EXPECT_EQ(monster->nextState, c.stateAfter) << c.what;
        // An accepted hit turns the 300 ms into 0.3. An ignored one leaves the 0.05 as it was, so
        // repeated hits do not prolong the shield.
        EXPECT_FLOAT_EQ(monster->hitCooldown, c.cooldown == 0.0f ? 0.3f : c.cooldown) << c.what;
        // The weapon's counter goes up for the kill alone, not for a hit that merely hurts.
        EXPECT_EQ(rig.game.runCounters.killsByWeapon[WEAPON_SMG], c.stateAfter == Monster::StateDying ? 1 : 0)
            << c.what;
    }
}

// A flinch of the weapons file's milliseconds shields a monster for a few updates: the magnum's
// 200 for four (five, as 0.05 a step does not sum to 0.2 exactly in floats), so its second shot
// can kill.
TEST(MonsterHitTest, FlinchShieldsForAFewUpdatesOnly)
{
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, rig.Ground(-320.0f, 16, c_ground));
    ASSERT_NE(monster, nullptr);
    monster->state = monster->nextState = Monster::StateMove;
    int updates = 0;
    // The fixture starts with 10 health, so 8 damage leaves 2, and one more accepted shot is
    // enough to kill.
    monster->CollisionResponse(rig.game, FixtureAttack::Make(ActorProjectile, WEAPON_MAGNUM, 8, 200.0f));
    EXPECT_EQ(monster->health, 2);
    // A fresh shot comes in before each step, so a shield that ended early would show as a loss of
    // health. The limit of 100 keeps a cooldown that does not run down from hanging the test.
    while (monster->hitCooldown > 0.0f && updates < 100)
    {
        monster->CollisionResponse(rig.game, FixtureAttack::Make(ActorProjectile, WEAPON_MAGNUM, 8, 200.0f));
        EXPECT_EQ(monster->health, 2) << "shielded at update " << updates;
        rig.Step();
        ++updates;
    }
    EXPECT_GE(updates, 4);
    EXPECT_LE(updates, 5);
    monster->CollisionResponse(rig.game, FixtureAttack::Make(ActorProjectile, WEAPON_MAGNUM, 8, 200.0f));
    EXPECT_EQ(monster->nextState, Monster::StateDying);
}

// 0.12 less two steps of 0.05 is 0.02. The third step would pass 0 and has to stop at exactly 0,
// because the hit test compares the cooldown with 0 by ==; a leftover of -0.03 would go on
// blocking damage.
TEST(MonsterHitTest, CooldownRunsDownByAStepOfAnUpdate)
{
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, rig.Ground(-320.0f, 16, c_ground));
    ASSERT_NE(monster, nullptr);
    monster->hitCooldown = 0.12f;
    rig.Step(2);
    EXPECT_NEAR(monster->hitCooldown, 0.02f, 1e-6f);
    rig.Step();
    EXPECT_FLOAT_EQ(monster->hitCooldown, 0.0f);
}

// A killing shot's follow-up by weapon type, with and without the special ammunition.
TEST(MonsterHitTest, KillingShotFollowUpByWeapon)
{
    // In a row, flung stands for the plain fling of (16, 2), collect for the collectCoins flag,
    // rideBys for both the counter and the value reported with RIDEBY, and rocket for a call that
    // reached the rocket maker.
    struct Case
    {
        int32_t weapon;
        bool special;
        bool flung;
        bool collect;
        int32_t rideBys;
        bool rocket;
    };
    // Special ammunition costs the shotgun its fling and gives both the shotgun and the SMG a
    // rocket, while the jetpack and bike rows are the same with it and without it.
    const Case cases[] = {
        {WEAPON_SHOTGUN, false, true, false, 0, false},     {WEAPON_SMG, false, false, false, 0, false},
        {WEAPON_QUASARPACK, false, false, false, 0, false}, {WEAPON_JETPACK, false, false, true, 0, false},
        {WEAPON_BIKE, false, true, false, 1, false},        {WEAPON_JETPACK, true, false, true, 0, false},
        {WEAPON_BIKE, true, true, false, 1, false},         {WEAPON_SHOTGUN, true, false, false, 0, true},
        {WEAPON_SMG, true, false, false, 0, true},
    };
    // The rocket maker below is a lambda without captures. A static can be reached without one, so
    // it carries the rocket out to the checks.
    static FixtureAttack* s_rocket = nullptr;
    for (const Case& c : cases)
    {
        MonsterRig rig;
        SetSlowLevel(rig);
        // Cleared for each case, or a row that expects no rocket would see the one from a row
        // before.
        s_rocket = nullptr;
        Monster::createRocket = [](int type) -> Actor*
        {
            // Made with weapon -1, so the magnum's type found further down must have been set
            // after the rocket was made.
            s_rocket = FixtureAttack::Make(type, -1, 0);
            return s_rocket;
        };
        rig.hero->specialAmmo = c.special;
        FixtureMonster* monster = rig.PlaceFixture(10.0f, nullptr);
        // 50 damage against 10 health kills with one shot in each row, whatever the weapon.
        FixtureAttack* shot = FixtureAttack::Make(ActorProjectile, c.weapon, 50);
        ASSERT_NE(monster, nullptr);
        ASSERT_NE(shot, nullptr);
        monster->CollisionResponse(rig.game, shot);
        const std::string what = "weapon " + std::to_string(c.weapon) + (c.special ? " special" : "");
        ASSERT_EQ(monster->nextState, Monster::StateDying) << what;
        EXPECT_EQ(monster->velocity.x, c.flung ? 16.0f : 0.0f) << what;
        EXPECT_EQ(monster->velocity.y, c.flung ? 2.0f : 0.0f) << what;
        EXPECT_EQ(monster->collectCoins, c.collect) << what;
        EXPECT_EQ(rig.game.runCounters.rideByKills, c.rideBys) << what;
        // The kill is booked to the weapon that fired, also where a rocket follows.
        EXPECT_EQ(rig.game.runCounters.killsByWeapon[c.weapon], 1) << what;
        if (c.rideBys > 0)
        {
            EXPECT_EQ(MonsterRig::Achievements(), (std::vector<std::string>{"RIDEBY 1"})) << what;
        }
        // An ASSERT rather than an EXPECT, because the checks below read through s_rocket and must
        // not run when it is null.
        ASSERT_EQ(s_rocket != nullptr, c.rocket) << what;
        if (c.rocket)
        {
            // Made at the monster with the rocket launcher's record, as a magnum's, and told at
            // once that it touched the monster.
            EXPECT_EQ(s_rocket->type, ActorHomingMissile);
            EXPECT_EQ(s_rocket->inits, 1);
            EXPECT_EQ(s_rocket->initContext, Weapon::GetWeaponInfoPtr(WEAPON_ROCKET_LAUNCHER));
            EXPECT_EQ(s_rocket->weaponType, WEAPON_MAGNUM);
            EXPECT_TRUE(s_rocket->onScreen);
            EXPECT_FLOAT_EQ(s_rocket->position.x, monster->GetDrawPosition(rig.game).x);
            EXPECT_EQ(s_rocket->touched, (std::vector<Actor*>{monster}));
        }
    }
}

TEST(MonsterHitTest, OtherAttacksAndTheBlade)
{
    MonsterRig rig;
    SetSlowLevel(rig);
    struct Case
    {
        int32_t attackType;
        bool flung;
    };
    for (const Case& c : {Case{ActorLightning, false}, Case{ActorHomingMissile, true}, Case{ActorBikeFrags, true}})
    {
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
        // The three attacks carry the same weapon type, so the count of 1 below shows that the
        // missile and the bike pieces do not book their kills by weapon.
        FixtureAttack* attack = FixtureAttack::Make(c.attackType, WEAPON_LIGHTNING, 50);
        monster->CollisionResponse(rig.game, attack);
        EXPECT_EQ(monster->nextState, Monster::StateDying) << c.attackType;
        EXPECT_EQ(monster->velocity.x, c.flung ? 16.0f : 0.0f) << c.attackType;
    }
    EXPECT_EQ(rig.game.runCounters.killsByWeapon[WEAPON_LIGHTNING], 1);
    EXPECT_EQ(rig.game.runCounters.missileKills, 1);
    EXPECT_EQ(rig.game.runCounters.bikeWreckKills, 1);

    // The wreck leaves a falling death alone; the clouds are out of every attack's reach but the
    // blade's, which kills anything (a bomb by exploding), whatever its health.
    FixtureMonster* falling = rig.PlaceFixture(0.0f, nullptr);
    // The response looks at nextState, so state can stay as it was placed.
    falling->nextState = Monster::StateFallingDeath;
    falling->CollisionResponse(rig.game, FixtureAttack::Make(ActorBikeFrags, -1, 0));
    EXPECT_EQ(falling->nextState, Monster::StateFallingDeath);
    FixtureMonster* cloud = rig.PlaceFixture(0.0f, nullptr, ActorPoisonCloud);
    // Each attack would be strong enough to kill. Health still at 10 afterwards shows that the
    // cloud turned them away before any damage, not that it survived them.
    for (int32_t attackType : {ActorProjectile, ActorLightning, ActorHomingMissile, ActorBikeFrags})
        cloud->CollisionResponse(rig.game, FixtureAttack::Make(attackType, WEAPON_SHOTGUN, 50));
    EXPECT_EQ(cloud->nextState, Monster::StateIdle);
    EXPECT_EQ(cloud->health, 10);
    ActorsTest::FixtureActor* blade = ActorsTest::FixtureActor::Make(ActorComboBlade);
    ASSERT_TRUE(ActorManager::Link(blade));
    // Walks the types by number and so takes in the enumerators from ActorPoisonCloud to
    // ActorWerewolf, the cloud among them. A type numbered outside this range would not be
    // covered.
    for (int32_t type = ActorPoisonCloud; type <= ActorWerewolf; ++type)
    {
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr, type);
        // Far more than a hit of 50 could take off, so a death here cannot come from damage.
        monster->health = 1000;
        monster->CollisionResponse(rig.game, blade);
        // The casts give the two arms of the conditional one common type, as BombExplode and
        // StateDying need not share an enumeration.
        EXPECT_EQ(monster->nextState, type == ActorBomb ? int32_t{Monster::BombExplode} : int32_t{Monster::StateDying}) << type;
    }
}

// The hero falling onto monsters, the rig's hero standing at x -150 of the screen.
class MonsterStompTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSlowLevel(rig); }

    FixtureMonster* UnderHero(int32_t type = ActorZombie, bool big = false)
    {
        // The big-head chance is 100 only while a big monster is being placed and then goes back
        // to 0, so it does not spill over to monsters placed later.
        Settings::BIGHEAD_PROBABILITY = big ? 100.0f : 0.0f;
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr, type, true);
        Settings::BIGHEAD_PROBABILITY = 0.0f;
        if (monster == nullptr)
            return nullptr;
        // Just under the hero's feet: the highest place where the stomp test first answers yes.
        rig.hero->velocity = _Vector2<float>(0.0f, -4.0f);
        const _Vector2<float> at = rig.hero->GetPosition();
        // The search starts 80 below the hero and climbs by 1 to the first yes. The velocity has
        // to be set before it, since the fall of 4 widens the band the stomp test accepts. If no
        // step answers yes, the monster ends level with the hero.
        for (float below = 80.0f; below >= 0.0f; below -= 1.0f)
        {
            monster->position = _Vector2<float>(at.x, at.y - below);
            GameRect heroRect = rig.hero->GetCollisionRect();
            if (monster->IsCollidingOnTop(rig.game, &heroRect, rig.hero))
                break;
        }
        // Set last, so a test that wants another kind of contact can change the state after this
        // call.
        rig.hero->currentState = Player::StateFall;
        return monster;
    }

    MonsterRig rig;
};

TEST_F(MonsterStompTest, StompKillsAndBouncesTheHero)
{
    FixtureMonster* monster = UnderHero();
    ASSERT_NE(monster, nullptr);
    // StateMove keeps this out of the mid-air case, which would count two stomps.
    monster->state = monster->nextState = Monster::StateMove;
    monster->CollisionResponse(rig.game, rig.hero);
    EXPECT_EQ(monster->nextState, Monster::StateDying);
    EXPECT_TRUE(monster->collectCoins);
    EXPECT_EQ(rig.game.runCounters.stomps, 1);
    EXPECT_EQ(rig.game.runCounters.midAirStomps, 0);
    EXPECT_TRUE(rig.hero->stompBouncePending);
    EXPECT_EQ(rig.level->GetStompCount(), 1);
    // The hero is told next, as the manager tells both, and is not hurt by what it stomped.
    rig.hero->lives = rig.hero->runLives = 100;
    rig.hero->CollisionResponse(rig.game, monster);
    EXPECT_EQ(rig.hero->lives, 100);

    // A hero not falling does not stomp; the high-five monster is never stomped.
    FixtureMonster* walking = UnderHero();
    // The place and the velocity are those of a real stomp; the hero's state alone makes the
    // difference.
    rig.hero->currentState = Player::StateRun;
    walking->CollisionResponse(rig.game, rig.hero);
    EXPECT_NE(walking->nextState, Monster::StateDying);
    Settings::HIGH_FIVE_MONSTER = static_cast<float>(ActorMummy);
    FixtureMonster* friendly = UnderHero(ActorMummy);
    friendly->CollisionResponse(rig.game, rig.hero);
    EXPECT_NE(friendly->nextState, Monster::StateDying);
    // Still the one stomp from the start, so neither of the two refused contacts was counted.
    EXPECT_EQ(rig.game.runCounters.stomps, 1);
}

TEST_F(MonsterStompTest, MidAirStompCountsTwice)
{
    FixtureMonster* monster = UnderHero();
    ASSERT_NE(monster, nullptr);
    // It is nextState being StateFalling that makes the stomp a mid-air one, not how high the
    // monster is.
    monster->state = monster->nextState = Monster::StateFalling;
    monster->CollisionResponse(rig.game, rig.hero);
    EXPECT_EQ(monster->nextState, Monster::StateDying);
    // One comes from the mid-air case and one from the kill.
    EXPECT_EQ(rig.game.runCounters.stomps, 2);
    EXPECT_EQ(rig.game.runCounters.midAirStomps, 1);
    EXPECT_EQ(MonsterRig::Achievements(), (std::vector<std::string>{"MIDAIR 1"}));

    // The 16-bit counter wrapping round to 0 reports 0.
    rig.game.runCounters.midAirStomps = 0xFFFF;
    FixtureMonster* next = UnderHero();
    next->state = next->nextState = Monster::StateFalling;
    next->CollisionResponse(rig.game, rig.hero);
    EXPECT_EQ(rig.game.runCounters.midAirStomps, 0);
    EXPECT_EQ(MonsterRig::Achievements().back(), "MIDAIR 0");
}

TEST_F(MonsterStompTest, ToughBigZombieSurvivesItsFirstStomp)
{
    FixtureMonster* monster = UnderHero(ActorZombie, true);
    ASSERT_NE(monster, nullptr);
    ASSERT_TRUE(monster->bigHead);
    monster->state = monster->nextState = Monster::StateMove;
    monster->CollisionResponse(rig.game, rig.hero);
    // The first stomp is used up without a death, so stomps stays at 0, yet the hero gets its
    // bounce as from a deadly one.
    EXPECT_TRUE(monster->stompedOnce);
    EXPECT_EQ(monster->nextState, Monster::StateMove);
    EXPECT_EQ(rig.game.runCounters.stomps, 0);
    EXPECT_TRUE(rig.hero->stompBouncePending);

    // A second touch is no stomp: the monster is untouched (the hero's own response hurts it).
    rig.hero->stompBouncePending = false;
    // stompedOnce shuts the stomp case, and the hero has neither bike nor bubble, so the response
    // ends without changing anything.
    monster->CollisionResponse(rig.game, rig.hero);
    EXPECT_EQ(monster->nextState, Monster::StateMove);
    EXPECT_FALSE(rig.hero->stompBouncePending);

    // On the bike the same monster is run over.
    rig.hero->weapon.type = WEAPON_BIKE;
    // stompedOnce still rules out a stomp, so this death comes from the bike's contact case, which
    // does not ask about big heads.
    monster->CollisionResponse(rig.game, rig.hero);
    EXPECT_EQ(monster->nextState, Monster::StateDying);
}

TEST_F(MonsterStompTest, BikeAndBubbleContactKillAndFlingHarder)
{
    // f' = (3 x 50 + 200 - 200) / 200 x 0.25 + 1.
    const float f = 150.0f / 200.0f * 0.25f + 1.0f;
    struct Case
    {
        bool bike;
        int32_t bikeKills;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        rig.game.runCounters = MonsterRunCounters();
        // bubble is a plain pointer to an entry of powerupVisuals, so it has to be cleared
        // whenever the list is emptied.
        rig.hero->powerupVisuals.clear();
        rig.hero->bubble = nullptr;
        rig.hero->weapon.type = c.bike ? WEAPON_BIKE : WEAPON_SHOTGUN;
        if (!c.bike)
        {
            rig.hero->powerupVisuals.push_back(Plinth::SmartPtr<PowerupVisual>(new PlayerTest::FixedPowerup(1.0f)));
            rig.hero->bubble = rig.hero->powerupVisuals.back().GetPtr();
        }
        FixtureMonster* monster = UnderHero();
        // UnderHero() leaves the hero falling, which would make this a stomp without a fling.
        // Running turns it into plain contact.
        rig.hero->currentState = Player::StateRun;
        monster->state = monster->nextState = Monster::StateMove;
        monster->CollisionResponse(rig.game, rig.hero);
        EXPECT_EQ(monster->nextState, Monster::StateDying) << c.bike;
        // With f = 1.1875 this is (19, 2.375), against the (16, 2) of an ordinary shot.
        EXPECT_FLOAT_EQ(monster->velocity.x, 16.0f * f) << c.bike;
        EXPECT_FLOAT_EQ(monster->velocity.y, 2.0f * f) << c.bike;
        EXPECT_TRUE(monster->collectCoins) << c.bike;
        // The bubble's kill must not be booked as a bike kill, although both go through the same
        // branch.
        EXPECT_EQ(rig.game.runCounters.bikeKills, c.bikeKills) << c.bike;
    }
}

// The monster behind is the nearest, 5 away against 40, so distance alone would choose it. Of the
// two at 40 the one placed later wins.
TEST(MonsterTargetTest, FindTargetTakesTheLaterOfEquallyNearAndNeverOneBehind)
{
    MonsterRig rig;
    const _Vector2<float> from(0.0f, 0.0f);
    FixtureMonster* behind = rig.PlaceFixture(-5.0f, nullptr);
    FixtureMonster* first = rig.PlaceFixture(40.0f, nullptr);
    FixtureMonster* second = rig.PlaceFixture(40.0f, nullptr);
    // Puts the monsters level with the starting point, so that height plays no part in the choice.
    for (FixtureMonster* monster : {behind, first, second})
        monster->position.y = 0.0f;
    EXPECT_EQ(ActorManager::FindTarget(from, 0.4f, 200, nullptr), second);
    // A dying monster is no target.
    second->nextState = Monster::StateDying;
    // With the later one dying, its equal takes over. Once that one has no health it drops out as
    // well, although its state has not changed.
    EXPECT_EQ(ActorManager::FindTarget(from, 0.4f, 200, nullptr), first);
    first->health = 0;
    EXPECT_EQ(ActorManager::FindTarget(from, 0.4f, 200, nullptr), nullptr);
    EXPECT_EQ(ActorManager::FindTarget(from, 0.4f, 200, behind), nullptr) << "behind, even as the current one";
    // Three monsters were placed, but the dying one and the one without health are left out of the
    // list, so the one behind is the single entry.
    EXPECT_EQ(ActorManager::GetMonsters(-1).size(), 1u);
}

TEST(MonsterHoldTest, HoldAndReleaseByKind)
{
    MonsterRig rig;
    rig.level->SetVelocity(250.0f);
    struct Case
    {
        int32_t type;
        bool big;
        int32_t stateAfter;
    };
    // The vampire appears twice because its size decides: a big one moves on after the release, a
    // small one falls.
    for (const Case& c : {Case{ActorZombie, false, Monster::StateFalling}, Case{ActorGloopling, false, Monster::StateMove},
                          Case{ActorVampire, true, Monster::StateMove}, Case{ActorVampire, false, Monster::StateFalling}})
    {
        FixtureMonster* monster = rig.PlaceFixture(30.0f, nullptr, c.type);
        // Set by hand after placing, so the row decides the size and no probability is involved.
        monster->bigHead = c.big;
        monster->heightOffset = 40;
        monster->holdTime = 3.0f;
        const float y = monster->position.y;
        monster->Hold(1);
        EXPECT_EQ(monster->held, 1);
        // Mode 1 restarts the hold time. The 3.0 was put there beforehand so that the reset can be
        // seen.
        EXPECT_FLOAT_EQ(monster->holdTime, 0.0f);
        EXPECT_EQ(monster->heightOffset, 0);
        EXPECT_FLOAT_EQ(monster->position.y, y + 40.0f) << "the offset moves into the position";
        const _Vector2<float> hero = rig.hero->GetPosition();
        EXPECT_FLOAT_EQ(monster->holdOffset.x, 30.0f - hero.x);
        monster->heldSpeed = 100.0f;
        monster->Release();
        EXPECT_EQ(monster->held, 0);
        EXPECT_TRUE(monster->released);
        EXPECT_EQ(monster->nextState, c.stateAfter) << c.type;
        // A release gives the monster the level's speed across and its heldSpeed vertically, both
        // turned into the distance of one step.
        EXPECT_FLOAT_EQ(monster->velocity.x, 250.0f * rig.game.m_fixedStep);
        EXPECT_FLOAT_EQ(monster->velocity.y, 100.0f * rig.game.m_fixedStep);
    }
    // On its way out a released monster keeps its state; a demo one only lets go.
    FixtureMonster* dying = rig.PlaceFixture(30.0f, nullptr);
    // Neither Hold() nor Release() changes the state of a falling death, so what is set here must
    // come through both.
    dying->nextState = Monster::StateFallingDeath;
    dying->Hold(2);
    dying->Release();
    EXPECT_EQ(dying->nextState, Monster::StateFallingDeath);
    EXPECT_FALSE(dying->released);
    FixtureMonster* demo = rig.PlaceFixture(30.0f, nullptr);
    demo->demo = true;
    demo->Hold(1);
    demo->Release();
    // Release() stops for a demo monster right after clearing held, so it neither starts to fall
    // nor counts as released.
    EXPECT_EQ(demo->nextState, Monster::StateIdle);
    EXPECT_FALSE(demo->released);
}

TEST(MonsterHoldTest, HeldMonsterFollowsTheHeroWithoutSwayAndLetsGoOnItsWayOut)
{
    MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-320.0f, 16, c_ground);
    FixtureMonster* monster = rig.PlaceFixture(-60.0f, chunk);
    ASSERT_NE(monster, nullptr);
    monster->position.y += 30.0f;
    monster->Hold(1);
    rig.Step(10);
    EXPECT_EQ(monster->held, 1);
    EXPECT_FLOAT_EQ(monster->holdTime, 0.0f) << "each update ends with a fresh hold";
    // One beam frame for each of the ten updates.
    EXPECT_EQ(monster->beamFrame, 10);
    EXPECT_EQ(monster->anim, monster->GetHeldAnim());
    EXPECT_NEAR(monster->position.x, rig.hero->GetPosition().x + monster->holdOffset.x, 1e-3f);
    // Kill() only sets the death up; the monster lets go in the update that follows, hence the
    // extra step before the check.
    monster->Kill();
    rig.Step();
    EXPECT_EQ(monster->held, 0);
}

TEST(MonsterDyingTest, SharedDyingEntryCountsTheKill)
{
    struct Case
    {
        int32_t type;
        float tracked;
        bool demo;
        int32_t kills;
        int specialKills;
    };
    // The second column is the tracked type: -1 counts each type, while 4 matches the demon and
    // not the zombie. The bomb row shows that the two counts are separate, with a special kill but
    // no ordinary one.
    const Case cases[] = {
        {ActorZombie, -1.0f, false, 1, 1},
        {ActorZombie, 4.0f, false, 1, 0},
        {ActorDemon, 4.0f, false, 1, 1},
        {ActorBomb, -1.0f, false, 0, 1},
        {ActorZombie, -1.0f, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        MonsterRig rig;
        // In a stopped level the drift after the entry is 0, so a fling of 16 that wrongly lasted
        // would stand out.
        rig.level->SetVelocity(0.0f);
        Settings::MONSTER_TYPE_TO_TRACK = c.tracked;
        FixtureMonster* monster = rig.PlaceFixture(0.0f, rig.Ground(-320.0f, 16, c_ground), c.type);
        monster->demo = c.demo;
        monster->velocity = _Vector2<float>(16.0f, 2.0f);
        // Set before the entry is called, because the Release() inside it would otherwise send the
        // monster falling.
        monster->nextState = Monster::StateDying;
        monster->Dying_Entry(rig.game);
        EXPECT_EQ(rig.game.runCounters.kills, c.kills) << c.type;
        // Expects 1 and not a growing number, so it relies on each new rig starting with the
        // attribute at 0.
        EXPECT_EQ(GameGetAttr("specialKills"), c.specialKills) << c.type;
        EXPECT_EQ(GameGetAttr("maxSpecialKills"), c.specialKills) << c.type;
        // The drift with the level (stopped here) replaces the fling; a bomb keeps its own.
        EXPECT_FLOAT_EQ(monster->velocity.x, c.demo || c.type == ActorBomb ? 16.0f : 0.0f) << c.type;
    }
}

TEST(MonsterDyingTest, LifetimeCountsAndAchievementsByKind)
{
    MonsterRig rig;
    FixtureMonster* zombie = rig.PlaceFixture(0.0f, nullptr, ActorZombie);
    zombie->bigHead = true;
    zombie->CountLifetimeKill(rig.game);
    rig.PlaceFixture(0.0f, nullptr, ActorYeti)->CountLifetimeKill(rig.game);
    // Booked as a demon with its achievement held back: demonKills goes up, but MONSTER is all
    // that is reported.
    rig.PlaceFixture(0.0f, nullptr, ActorWerewolf)->CountLifetimeKill(rig.game, ActorDemon, false);
    FixtureMonster* demo = rig.PlaceFixture(0.0f, nullptr, ActorMummy);
    demo->demo = true;
    demo->CountLifetimeKill(rig.game);
    const MonsterRunCounters::Lifetime& lifetime = rig.game.runCounters.lifetime;
    // Four monsters were passed in, but the demo mummy returns before any counter is touched.
    EXPECT_EQ(lifetime.kills, 3);
    EXPECT_EQ(lifetime.bigHeadKills, 1);
    EXPECT_EQ(lifetime.zombieKills, 1);
    EXPECT_EQ(lifetime.yetiKills, 1);
    EXPECT_EQ(lifetime.demonKills, 1);
    EXPECT_EQ(lifetime.mummyKills, 0);
    // The yeti raises its own counter but has no achievement name, so after the zombie only the
    // MONSTER totals follow.
    EXPECT_EQ(MonsterRig::Achievements(), (std::vector<std::string>{"MONSTER 1", "ZOMBIE 1", "MONSTER 2", "MONSTER 3"}));
}

TEST(MonsterHealthBarDraw, OnlyBetweenEmptyAndFull)
{
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
    struct Case
    {
        int32_t health;
        bool demo;
        bool shown;
    };
    // 10 is full health and 0 is empty, both without a bar; 5 and 1 lie inside the range. A demo
    // monster shows no bar at 5 either.
    for (const Case& c : {Case{10, false, false}, Case{0, false, false}, Case{5, false, true}, Case{1, false, true},
                          Case{5, true, false}})
    {
        monster->health = c.health;
        monster->demo = c.demo;
        _Vector2<float> at(3.0f, 4.0f);
        monster->DrawHealthBar(rig.game, at, 4);
        // The bar sits 60 above the position it is given, and says so by moving it.
        EXPECT_FLOAT_EQ(at.y, c.shown ? 64.0f : 4.0f) << c.health << " " << c.demo;
    }
}

// The drop's tuning at the defaults (1 to 2 coins, big 2 to 4), no money bags.
void SetCoinTuning(float coinMultiplier = 1.0f)
{
    // The critical chance is set to 0 both as a setting and as the running value. The running one
    // is static, so whatever an earlier test had built up would otherwise carry over into these
    // drops.
    Settings::COIN_MONSTER_MIN = 1.0f;
    Settings::COIN_MONSTER_MAX = 2.0f;
    Settings::COIN_MONSTER_BIG_MIN = 2.0f;
    Settings::COIN_MONSTER_BIG_MAX = 4.0f;
    Settings::MONSTER_MULTIPLIER = 1.0f;
    Settings::START_CRATE = -1.0f;
    Settings::FORCE_WEAPON = -1.0f;
    Settings::COIN_MULTIPLIER = coinMultiplier;
    Settings::CRITICAL_COIN_CHANCE = 0.0f;
    Settings::NO_COINS = 0.0f;
    Coin::criticalChance = 0;
}

struct Drop
{
    int coins = 0;
    // How many of the coins have their rising flag set, the mark of coins that fly to the hero.
    int rising = 0;
};

// The coins one monster's drop made, at the point given.
Drop DropOf(MonsterRig& rig, FixtureMonster* monster)
{
    // The count before the drop is also the index of the first new coin, which relies on the
    // manager listing new coins after the old ones. The loop ends when GetActor() returns null.
    const int before = rig.CountActors(ActorCoin);
    _Vector2<float> at(5.0f, 6.0f);
    monster->SpawnCoins(rig.game, at);
    Drop drop;
    for (int i = before; Actor* actor = ActorManager::GetActor(ActorCoin, -1, i); ++i)
    {
        ++drop.coins;
        drop.rising += static_cast<Coin*>(actor)->rising ? 1 : 0;
        EXPECT_FLOAT_EQ(actor->position.x, 5.0f);
        EXPECT_FLOAT_EQ(actor->position.y, 6.0f);
    }
    return drop;
}

TEST(MonsterCoinTest, DropCountsFollowHowTheMonsterDiedAndTheHerosWeapon)
{
    struct Case
    {
        const char* what;
        bool bigHead;
        bool collect;
        int32_t weapon;
        bool special;
        float coinMultiplier;
        bool demo;
        float noCoins;
        // The bounds for one drop. Both have to be reached within the 30 drops of a case, not
        // merely respected.
        int fewest;
        int most;
    };
    // A stomped (collecting) monster gives the maximum; a multiplier of 2 and more makes whole
    // coins of every unit, so the counts are exact but for the SMG's fraction.
    const Case cases[] = {
        {"a stomp gives the maximum", false, true, WEAPON_SHOTGUN, false, 1.0f, false, 0.0f, 2, 2},
        {"a big head's maximum", true, true, WEAPON_SHOTGUN, false, 1.0f, false, 0.0f, 4, 4},
        {"on the bike the minimum", false, true, WEAPON_BIKE, false, 1.0f, false, 0.0f, 1, 1},
        {"a shot monster 1 or 2", false, false, WEAPON_SHOTGUN, false, 1.0f, false, 0.0f, 1, 2},
        {"the coin multiplier", false, true, WEAPON_SHOTGUN, false, 2.0f, false, 0.0f, 4, 4},
        {"the rocket launcher's 1.5", false, true, WEAPON_ROCKET_LAUNCHER, false, 2.0f, false, 0.0f, 6, 6},
        {"special ammunition's 1.5", false, true, WEAPON_SHOTGUN, true, 2.0f, false, 0.0f, 6, 6},
        {"not on the jetpack", false, true, WEAPON_JETPACK, true, 2.0f, false, 0.0f, 4, 4},
        {"the SMG's 1.2", false, true, WEAPON_SMG, true, 2.0f, false, 0.0f, 4, 6},
        {"a demo monster drops nothing", false, true, WEAPON_SHOTGUN, false, 1.0f, true, 0.0f, 0, 0},
        {"nor with coins switched off", false, true, WEAPON_SHOTGUN, false, 1.0f, false, 1.0f, 0, 0},
    };
    // A collecting monster's 2 coins with a multiplier of 2 make 4, and a weapon factor of 1.5
    // makes them 6. The SMG's 2 x 1.2 x 2 = 4.8 lies between, so its drops range from 4 to 6.
    for (const Case& c : cases)
    {
        MonsterRig rig;
        SetCoinTuning(c.coinMultiplier);
        Settings::NO_COINS = c.noCoins;
        rig.hero->weapon.type = c.weapon;
        rig.hero->specialAmmo = c.special;
        // A fixed seed makes the random drops repeat from run to run. Thirty of them are enough
        // for both ends of a range of 1 to 2 to turn up.
        MathHelper::mt.init_genrand(9);
        // Both start outside any count expected here, so the first drop sets them.
        int fewest = 1000;
        int most = -1;
        for (int i = 0; i < 30; ++i)
        {
            FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
            monster->bigHead = c.bigHead;
            monster->collectCoins = c.collect;
            monster->demo = c.demo;
            const Drop drop = DropOf(rig, monster);
            fewest = std::min(fewest, drop.coins);
            most = std::max(most, drop.coins);
            // The coins rise together or not at all, depending on collectCoins and not on how many
            // there are.
            EXPECT_EQ(drop.rising, c.collect ? drop.coins : 0) << c.what << ": a stomped monster's coins fly to the hero";
        }
        EXPECT_EQ(fewest, c.fewest) << c.what;
        EXPECT_EQ(most, c.most) << c.what;
        // The settings are static and outlive the rig, so the switch has to be put back for the
        // tests that follow.
        Settings::NO_COINS = 0.0f;
    }
}

TEST(MonsterCoinTest, ForcedBikeRunsDropNothingHalfTheTime)
{
    MonsterRig rig;
    SetCoinTuning();
    Settings::FORCE_WEAPON = 5.0f;
    // The seed makes the outcome repeatable, and bounds of 25 and 75 around an even split of 100
    // still leave room if the order of random draws changes.
    MathHelper::mt.init_genrand(4);
    int empty = 0;
    for (int i = 0; i < 100; ++i)
    {
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
        monster->collectCoins = true;
        const Drop drop = DropOf(rig, monster);
        // All or nothing: a collecting monster drops its full 2 or none, so a single coin would
        // mean that the minimum was used.
        EXPECT_TRUE(drop.coins == 0 || drop.coins == 2) << drop.coins;
        empty += drop.coins == 0 ? 1 : 0;
    }
    EXPECT_GT(empty, 25);
    EXPECT_LT(empty, 75);
    Settings::FORCE_WEAPON = -1.0f;
}

TEST(MonsterRectTest, CollisionRectangleByKind)
{
    struct Case
    {
        const char* what;
        int32_t type;
        bool big;
        int32_t nextState;
        // The order of a GameRect's numbers is top, left, bottom, right, in screen pixels.
        GameRect expected;
        // The stomp test's rectangle, without the cloud's shrink and the emerging allowance.
        GameRect stomp;
    };
    // At (0, 0) on the 480 x 320 screen: sx 240, sy 160.
    const Case cases[] = {
        {"zombie", ActorZombie, false, Monster::StateMove, GameRect(155, 246, 177, 266), GameRect(155, 246, 177, 266)},
        {"big zombie", ActorZombie, true, Monster::StateMove, GameRect(143, 241, 193, 271), GameRect(143, 241, 193, 271)},
        {"big yeti", ActorYeti, true, Monster::StateMove, GameRect(149, 240, 171, 272), GameRect(149, 240, 171, 272)},
        {"bomb", ActorBomb, false, Monster::StateMove, GameRect(170, 234, 192, 254), GameRect(170, 234, 192, 254)},
        {"cloud", ActorPoisonCloud, false, Monster::StateMove, GameRect(160, 238, 173, 261), GameRect(155, 246, 177, 266)},
        {"Gloopling", ActorGloopling, false, Monster::StateMove, GameRect(145, 246, 147, 266), GameRect(145, 246, 147, 266)},
        {"emerging demon", ActorDemon, false, Monster::StateClass, GameRect(155, 246, 193, 266), GameRect(155, 246, 177, 266)},
    };
    // Most rows can be checked against the plain zombie's. The bomb is moved 15 down and 12 left,
    // 155 to 170 and 246 to 234. The big yeti goes 6 up and grows by 6 on both sides. The emerging
    // demon reaches 16 lower, 177 to 193.
    for (const Case& c : cases)
    {
        MonsterRig rig;
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr, c.type);
        ASSERT_NE(monster, nullptr);
        monster->bigHead = c.big;
        monster->position = _Vector2<float>(0.0f, 0.0f);
        monster->nextState = c.nextState;
        // Kept as a copy, because the stomp test further down overwrites collisionRect.
        const GameRect rect = monster->GetCollisionRect();
        EXPECT_EQ((std::vector<int>{rect.top, rect.left, rect.bottom, rect.right}),
                  (std::vector<int>{c.expected.top, c.expected.left, c.expected.bottom, c.expected.right}))
            << c.what;
        // A rectangle in the far corner that overlaps none of the monsters. The call is made for
        // the rectangle it stores on the way, and its answer is not used.
        GameRect far(0, 0, 1, 1);
        monster->IsCollidingOnTop(rig.game, &far, rig.hero);
        const GameRect& stomp = monster->collisionRect;
        EXPECT_EQ((std::vector<int>{stomp.top, stomp.left, stomp.bottom, stomp.right}),
                  (std::vector<int>{c.stomp.top, c.stomp.left, c.stomp.bottom, c.stomp.right}))
            << c.what;
    }

    // IsColliding answers the overlap with a given rectangle, never without one or on the way out.
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
    monster->position = _Vector2<float>(0.0f, 0.0f);
    // Overlaps the zombie's rectangle only at the top, from 155 to 160, within its 246 to 266
    // across.
    GameRect touching(150, 250, 160, 260);
    EXPECT_TRUE(monster->IsColliding(rig.game, &touching));
    EXPECT_FALSE(monster->IsColliding(rig.game, nullptr));
    monster->nextState = Monster::StateDying;
    EXPECT_FALSE(monster->IsColliding(rig.game, &touching)) << "not on its way out";
}
// Runs the current daily event with the statistic (none: no event).
void SetEventStatistic(MonsterRig& rig, const char* statistic)
{
    if (*statistic == '\0')
    {
        rig.ladder.Clear();
        return;
    }
    EconomyTest::TestLadder::Event event;
    event.statistic = statistic;
    rig.ladder.Start(event);
}

TEST(MonsterEventTest, EventRunsCountTheirStatisticOnly)
{
    MonsterRig rig;
    // Each call fires one deadly shot at a new monster and so goes through the projectile case,
    // where the pacifier and one-shot kills are counted.
    const auto shotKill = [&rig]()
    {
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
        monster->CollisionResponse(rig.game, FixtureAttack::Make(ActorProjectile, WEAPON_SHOTGUN, 50));
        return monster;
    };

    // "tuteKills" counts every kill, in its own event only.
    SetEventStatistic(rig, "");
    shotKill();
    EXPECT_EQ(GameGetAttr("tuteKills"), 0);
    SetEventStatistic(rig, "TuteKills");
    shotKill();
    rig.PlaceFixture(0.0f, nullptr)->Kill();
    // One from the shot and one from the direct Kill(); the shot fired before the event began is
    // not in it.
    EXPECT_EQ(GameGetAttr("tuteKills"), 2);

    SetEventStatistic(rig, "maxKillsWithPacifier");
    shotKill();
    // The flag decides which counter a kill goes to: one kill came before it and two follow.
    rig.game.runCounters.revived = true;
    shotKill();
    shotKill();
    EXPECT_EQ(rig.game.runCounters.pacifierKills, 1);
    EXPECT_EQ(rig.game.runCounters.pacifierKillsRevived, 2);

    SetEventStatistic(rig, "maxKillsOneShot");
    shotKill();
    shotKill();
    // Resets the running count as for a new shot: it goes on to 1 while the maximum keeps the
    // earlier 2.
    rig.game.runCounters.oneShotKills = 0;
    shotKill();
    EXPECT_EQ(rig.game.runCounters.oneShotKills, 1);
    EXPECT_EQ(rig.game.runCounters.oneShotKillsMax, 2);
    // Not raised by the one-shot kills, as only the statistic of the running event is counted.
    EXPECT_EQ(rig.game.runCounters.pacifierKills, 1);
    // Leaves no event running for the tests that come after.
    SetEventStatistic(rig, "");
}
// What the hero takes from touching a monster (its own response, after the monster's).
TEST(MonsterContactTest, HeroIsHurtByTheMonstersDamageUnlessItIsOnItsWayOut)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t state;
        bool demo;
        float zombieMod;
        int32_t hurt;
    };
    // The basic damage is 10, and zombieMod scales it: 2.0 gives 20 and 0 gives none. The bomb
    // still hurts while dying, where a demon that is dying, dead or in its falling death does not.
    const Case cases[] = {
        {"a walking zombie", ActorZombie, Monster::StateMove, false, 1.0f, 10},
        {"with its damage factor", ActorZombie, Monster::StateMove, false, 2.0f, 20},
        {"a harmless one", ActorZombie, Monster::StateMove, false, 0.0f, 0},
        {"a dying one", ActorDemon, Monster::StateDying, false, 1.0f, 0},
        {"a dead one", ActorDemon, Monster::StateDead, false, 1.0f, 0},
        {"a falling death", ActorDemon, Monster::StateFallingDeath, false, 1.0f, 0},
        {"a menu walker", ActorDemon, Monster::StateMove, true, 1.0f, 0},
        {"a bomb in any state", ActorBomb, Monster::StateDying, false, 1.0f, 10},
    };
    for (const Case& c : cases)
    {
        MonsterRig rig;
        Settings::ZOMBIE_DAMAGE_MOD = c.zombieMod;
        rig.hero->lives = rig.hero->runLives = 100;
        FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr, c.type);
        monster->state = monster->nextState = c.state;
        monster->demo = c.demo;
        // The hero's side is called alone, so it sees the monster in exactly the state the row
        // gives.
        rig.hero->CollisionResponse(rig.game, monster);
        EXPECT_EQ(100 - rig.hero->lives, c.hurt) << c.what;
    }
}

TEST(MonsterContactTest, HighFivesBubbleAndSlime)
{
    MonsterRig rig;
    rig.hero->lives = rig.hero->runLives = 100;
    Settings::HIGH_FIVE_MONSTER = static_cast<float>(ActorMummy);
    FixtureMonster* friendly = rig.PlaceFixture(0.0f, nullptr, ActorMummy);
    rig.hero->CollisionResponse(rig.game, friendly);
    // The second touch is what the counts of 1 below are about: highFiveTouched is set by then, so
    // it must add nothing.
    rig.hero->CollisionResponse(rig.game, friendly);
    EXPECT_TRUE(friendly->highFiveTouched);
    EXPECT_EQ(GameGetAttr("highFives"), 1) << "greeted once";
    EXPECT_EQ(GameGetAttr("maxHighFives"), 1);
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), PlayerEffect::CountHighFive), 1);
    EXPECT_EQ(rig.hero->lives, 100);

    // A Gloopling slimes the hero once and still hurts.
    FixtureMonster* gloopling = rig.PlaceFixture(0.0f, nullptr, ActorGloopling);
    gloopling->state = Monster::StateMove;
    rig.hero->CollisionResponse(rig.game, gloopling);
    EXPECT_TRUE(gloopling->highFiveTouched);
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), PlayerEffect::GlooplingSlimed), 1);
    // 100 less the usual 10, so the slime comes on top of the damage and does not replace it.
    EXPECT_EQ(rig.hero->lives, 90);

    // In the bubble the monster takes 50 and the hero nothing.
    rig.hero->powerupVisuals.push_back(Plinth::SmartPtr<PowerupVisual>(new PlayerTest::FixedPowerup(1.0f)));
    rig.hero->bubble = rig.hero->powerupVisuals.back().GetPtr();
    // The Gloopling's hit may have left the hero immune for a while. With the timer cleared, the
    // hero's unchanged lives must be owed to the bubble.
    rig.hero->immunityTimer = 0.0f;
    FixtureMonster* zombie = rig.PlaceFixture(0.0f, nullptr, ActorZombie);
    zombie->state = Monster::StateMove;
    zombie->health = 60;
    rig.hero->CollisionResponse(rig.game, zombie);
    // 60 less 50: starting above 50 keeps the monster alive, so the exact damage can be read off.
    EXPECT_EQ(zombie->health, 10);
    // Still the 90 that the Gloopling left.
    EXPECT_EQ(rig.hero->lives, 90);
}

TEST(MonsterContactTest, SecondStompOnAToughBigZombieHurtsTheHero)
{
    MonsterRig rig;
    rig.hero->lives = rig.hero->runLives = 100;
    Settings::BIGHEAD_PROBABILITY = 100.0f;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr, ActorZombie, true);
    Settings::BIGHEAD_PROBABILITY = 0.0f;
    ASSERT_TRUE(monster->bigHead);
    monster->state = monster->nextState = Monster::StateMove;
    // Sets the mark of the first stomp by hand, so this touch counts as the second.
    monster->stompedOnce = true;
    rig.hero->currentState = Player::StateFall;
    // As the manager tells both: the monster first, then the hero.
    monster->CollisionResponse(rig.game, rig.hero);
    rig.hero->CollisionResponse(rig.game, monster);
    EXPECT_EQ(monster->nextState, Monster::StateMove);
    // The hero pays the usual 10, although it is falling: a used-up stomp is plain contact for
    // both sides.
    EXPECT_EQ(rig.hero->lives, 90);
}

TEST(MonsterContactTest, RectangleCodeZeroKillsMonstersNotOnTheirWayOut)
{
    MonsterRig rig;
    FixtureMonster* walking = rig.PlaceFixture(0.0f, nullptr);
    // state alone is changed, so nextState stays StateIdle, the value the check after code 1
    // expects.
    walking->state = Monster::StateMove;
    FixtureMonster* falling = rig.PlaceFixture(0.0f, nullptr);
    falling->state = falling->nextState = Monster::StateFallingDeath;
    rig.hero->CollisionResponseRect(rig.game, walking, 1);
    EXPECT_EQ(walking->nextState, Monster::StateIdle);
    // Code 0 kills the walking monster, which code 1 had left alone, and passes over the one
    // already in its falling death.
    rig.hero->CollisionResponseRect(rig.game, walking, 0);
    rig.hero->CollisionResponseRect(rig.game, falling, 0);
    EXPECT_EQ(walking->nextState, Monster::StateDying);
    EXPECT_EQ(falling->nextState, Monster::StateFallingDeath);
}
} // namespace
