// The monster base in a run: waiting until on screen, walking, the probes and the landing rule,
// falling off unsafe edges, the crate push, deletion past the left edge, the run-state record, and
// the manager's clear with the hero still there while monsters go.

#include "game/run/actors/monster.h"

#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using MonsterTest::FixtureMonster;
using MonsterTest::MonsterRig;

constexpr float c_ground = -80.0f;

TEST(MonsterBaseTest, WaitsIdleUntilOnScreenThenWalksLeft)
{
    MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-320.0f, 16, c_ground);
    // The screen reaches 240 + 64 to the right.
    FixtureMonster* monster = rig.PlaceFixture(320.0f, chunk);
    ASSERT_NE(monster, nullptr);
    monster->speed = 60.0f;
    rig.Step(3);
    EXPECT_EQ(monster->state, Monster::StateIdle);
    EXPECT_FALSE(monster->onScreen);
    EXPECT_FLOAT_EQ(monster->position.x, 320.0f);

    monster->position.x = 300.0f;
    rig.Step(); // seen on screen after its state ran
    EXPECT_TRUE(monster->onScreen);
    EXPECT_EQ(monster->nextState, Monster::StateIdle);
    rig.Step(); // Idle asks for Move
    EXPECT_EQ(monster->nextState, Monster::StateMove);
    rig.Step(); // Move walks
    EXPECT_EQ(monster->state, Monster::StateMove);
    EXPECT_NEAR(monster->position.x, 300.0f - 60.0f * rig.game.m_fixedStep, 1e-3f);
    EXPECT_EQ(monster->anim, Monster::RowWalk);
}

TEST(MonsterBaseTest, DeletedOnlyPastTheLeftMargin)
{
    struct Case
    {
        float beyond;
        bool kept;
    };
    for (const Case& c : {Case{64.0f, true}, Case{65.0f, false}})
    {
        MonsterRig rig;
        FixtureMonster* monster = rig.PlaceFixture(rig.LeftEdgeX(c.beyond), nullptr);
        ASSERT_NE(monster, nullptr);
        rig.Step();
        EXPECT_EQ(ActorManager::IsValidActor(monster), c.kept) << c.beyond;
        if (c.kept)
        {
            EXPECT_TRUE(monster->onScreen);
        }
    }
}

TEST(MonsterBaseTest, FallingMonsterLandsOnTheChunkTop)
{
    MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-320.0f, 16, c_ground);
    FixtureMonster* monster = rig.PlaceFixture(0.0f, chunk);
    ASSERT_NE(monster, nullptr);
    monster->position.y += 40.0f;
    monster->nextState = Monster::StateFalling;
    int frames = 0;
    while (monster->nextState != Monster::StateIdle && frames < 400)
    {
        rig.Step();
        ++frames;
    }
    ASSERT_LT(frames, 400);
    EXPECT_EQ(monster->state, Monster::StateFalling) << "lands during its falling update";
    EXPECT_FLOAT_EQ(monster->position.y, MonsterRig::StandingY(c_ground));
    EXPECT_FLOAT_EQ(monster->velocity.y, 0.0f);
    EXPECT_EQ(monster->anim, Monster::RowWalk);
    rig.Step();
    EXPECT_EQ(monster->state, Monster::StateIdle);
    EXPECT_FLOAT_EQ(monster->rotation, 0.0f);
    EXPECT_FALSE(monster->released) << "the falling exit clears it";
}

TEST(MonsterBaseTest, StrikingTheSideOfGroundIsAFallingDeath)
{
    MonsterRig rig;
    // A wall far above the monster's feet, reached while it drops past it.
    LevelChunk* low = rig.Ground(-320.0f, 5, c_ground - 200.0f);
    rig.Ground(0.0f, 8, c_ground + 40.0f);
    FixtureMonster* monster = rig.PlaceFixture(-12.0f, low);
    ASSERT_NE(monster, nullptr);
    monster->position.y = MonsterRig::StandingY(c_ground);
    monster->nextState = Monster::StateFalling;
    int frames = 0;
    while (monster->nextState == Monster::StateFalling && frames < 400)
    {
        rig.Step();
        ++frames;
    }
    EXPECT_EQ(monster->nextState, Monster::StateFallingDeath);
    EXPECT_FLOAT_EQ(monster->velocity.x, 0.0f);
    rig.Step();
    EXPECT_FALSE(monster->shadowVisible);
}

// Walking off the end of its ground: a monster whose last ground was a flat middle piece turns
// round; one whose last ground was a start or end piece (an edge the level marks) falls, and once
// below -180 it is gone.
TEST(MonsterBaseTest, FallsOffUnsafeEdgesAndTurnsAtSafeOnes)
{
    struct Case
    {
        int lastPiece;
        bool falls;
    };
    for (const Case& c : {Case{LevelChunk::PieceMiddle, false}, Case{LevelChunk::PieceEnd, true},
                          Case{LevelChunk::PieceStart, true}})
    {
        MonsterRig rig;
        rig.Gap(-320.0f, 4);
        LevelChunk* edge = rig.Ground(-192.0f, 1, c_ground, c.lastPiece);
        LevelChunk* chunk = rig.Ground(-128.0f, 8, c_ground);
        FixtureMonster* monster = rig.PlaceFixture(-100.0f, chunk);
        ASSERT_NE(monster, nullptr);
        monster->speed = 120.0f;
        (void)edge;
        bool fell = false;
        bool turned = false;
        for (int i = 0; i < 240 && ActorManager::IsValidActor(monster); ++i)
        {
            rig.Step();
            if (!ActorManager::IsValidActor(monster))
                break;
            fell = fell || monster->state == Monster::StateFalling;
            turned = turned || monster->direction == -1;
        }
        EXPECT_EQ(fell, c.falls) << c.lastPiece;
        EXPECT_EQ(turned, !c.falls) << c.lastPiece;
        EXPECT_EQ(ActorManager::IsValidActor(monster), !c.falls) << "a faller is gone below -180";
    }
}

TEST(MonsterBaseTest, CratePushesAFreeMonsterAwayAndKillsAHeldOne)
{
    MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-320.0f, 16, c_ground);
    ActorsTest::FixtureActor* crate = ActorsTest::FixtureActor::Make(ActorWeaponPickup);
    ASSERT_TRUE(ActorManager::Link(crate));
    crate->position = _Vector2<float>(20.0f, 0.0f);

    struct Case
    {
        float x;
        float pushedTo;
        int32_t direction;
    };
    // d = crate x - x: the monster is pushed by |64 - |d|| away from the crate's side.
    for (const Case& c : {Case{0.0f, -44.0f, 1}, Case{50.0f, 84.0f, -1}, Case{-44.0f, -44.0f, 1}})
    {
        FixtureMonster* monster = rig.PlaceFixture(c.x, chunk);
        ASSERT_NE(monster, nullptr);
        monster->direction = -c.direction;
        monster->CollideWithCrate(rig.game);
        const bool near = c.x != -44.0f;
        EXPECT_FLOAT_EQ(monster->position.x, c.pushedTo) << c.x;
        EXPECT_EQ(monster->direction, near ? c.direction : -c.direction) << c.x;
        monster->Destroy();
    }
    FixtureMonster* held = rig.PlaceFixture(0.0f, chunk);
    ASSERT_NE(held, nullptr);
    held->held = 1;
    held->CollideWithCrate(rig.game);
    EXPECT_EQ(held->nextState, Monster::StateDying);
    EXPECT_FLOAT_EQ(held->position.x, 0.0f);
}

TEST(MonsterBaseTest, AnimationLoopsOrStopsOnItsLastFrame)
{
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
    ASSERT_NE(monster, nullptr);
    rig.game.m_fixedStep = 0.05f; // 50 ms a step, frames of 60 ms
    monster->PlayAnim(3, true, 60.0f, 0, 2, 4);
    std::vector<int> frames;
    for (int i = 0; i < 12; ++i)
    {
        monster->UpdateAnimation(rig.game);
        frames.push_back(monster->frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 2, 2, 3}));
    monster->PlayAnim(3, false, 60.0f, 6);
    for (int i = 0; i < 8; ++i)
        monster->UpdateAnimation(rig.game);
    EXPECT_EQ(monster->frame, 7);
    EXPECT_FALSE(monster->animPlaying);
}

TEST(MonsterBaseTest, RunStateRecordIs68BytesWithItsFieldsInPlace)
{
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(12.5f, nullptr);
    ASSERT_NE(monster, nullptr);
    monster->state = 1;
    monster->nextState = 3;
    monster->frame = 5;
    monster->anim = 2;
    monster->direction = -1;
    monster->animLoops = true;
    monster->animPlaying = false;
    monster->claimedBy = 77;
    monster->screenSpace = true;
    monster->triggerDistance = 90.0f;

    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    ASSERT_TRUE(monster->SaveState(&file));
    const std::string& bytes = fs.written;
    ASSERT_EQ(bytes.size(), Monster::c_recordSize);
    const auto word = [&](size_t at)
    {
        int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    const auto real = [&](size_t at)
    {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    EXPECT_EQ(bytes[0], 1) << "visible";
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_FLOAT_EQ(real(4), 12.5f);
    EXPECT_EQ(word(12), 1);
    EXPECT_EQ(word(16), 3);
    EXPECT_EQ(word(24), 5);
    EXPECT_EQ(word(28), 2);
    EXPECT_EQ(word(32), -1);
    EXPECT_EQ(bytes[54], 0) << "animPlaying";
    EXPECT_EQ(bytes[55], 1) << "animLoops";
    EXPECT_FLOAT_EQ(real(56), 90.0f);
    EXPECT_EQ(word(60), 77);
    EXPECT_EQ(bytes[64], 1) << "screenSpace";
    EXPECT_EQ(bytes.substr(65), std::string(3, '\0'));

    ActorsTest::BudgetFileSystem tight(67);
    Plinth::File refused("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(refused.Open(&tight));
    EXPECT_FALSE(monster->SaveState(&refused));
    EXPECT_EQ(tight.written, "") << "one write of the whole record";
}

// Clearing the run deletes every monster while the hero is still there to be told, and deletes
// the hero after them.
TEST(MonsterBaseTest, ClearDeletesTheHeroAfterEveryMonster)
{
    MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-320.0f, 16, c_ground);
    int toldLiveHero = 0;
    int deleted = 0;
    for (int i = 0; i < 40; ++i)
    {
        FixtureMonster* monster = rig.PlaceFixture(-200.0f + 10.0f * static_cast<float>(i), chunk, ActorZombie + i % 8);
        ASSERT_NE(monster, nullptr);
        monster->onDelete = [&](FixtureMonster&)
        {
            ++deleted;
            if (Player::GetCurrent() == rig.hero && ActorManager::IsValidActor(rig.hero))
                ++toldLiveHero;
        };
    }
    rig.Step(5);
    ActorManager::Clear();
    EXPECT_EQ(deleted, 40);
    EXPECT_EQ(toldLiveHero, 40);
    EXPECT_EQ(FixtureMonster::s_alive, 0);
    EXPECT_EQ(Player::GetCurrent(), nullptr);
    rig.hero = nullptr;
}
// Riding the bike over a monster counts once it is well behind: first within 31 of the hero,
// then 129 or more behind, then counted on the next update.
TEST(MonsterBaseTest, JumpedOverOnTheBikeCountsOnce)
{
    MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-320.0f, 16, c_ground);
    rig.hero->weapon.type = WEAPON_BIKE;
    const float heroX = rig.hero->GetPosition().x;
    FixtureMonster* monster = rig.PlaceFixture(heroX + 60.0f, chunk);
    ASSERT_NE(monster, nullptr);
    const auto at = [&](float dx)
    {
        monster->position.x = heroX - dx;
        monster->Update(rig.game);
    };
    at(-60.0f);
    EXPECT_EQ(monster->jumpOverStage, 0);
    at(-20.0f);
    EXPECT_EQ(monster->jumpOverStage, 1);
    at(128.0f);
    EXPECT_EQ(monster->jumpOverStage, 1);
    at(129.0f);
    EXPECT_EQ(monster->jumpOverStage, 2);
    EXPECT_EQ(rig.game.runCounters.monstersJumped, 0);
    at(129.0f);
    at(129.0f);
    EXPECT_EQ(monster->jumpOverStage, 3);
    EXPECT_EQ(rig.game.runCounters.monstersJumped, 1);

    // Not while on foot.
    rig.hero->weapon.type = WEAPON_SHOTGUN;
    FixtureMonster* walked = rig.PlaceFixture(heroX, chunk);
    walked->Update(rig.game);
    EXPECT_EQ(walked->jumpOverStage, 0);
}
// A monster dragged by the beam into the ground: over flat ground it is put back on top and held
// on; over a start piece it dies against the wall.
TEST(MonsterBaseTest, HeldIntoTheGroundStandsOnFlatGroundAndDiesAgainstAStartPiece)
{
    struct Case
    {
        int piece;
        bool dies;
    };
    for (const Case& c : {Case{LevelChunk::PieceMiddle, false}, Case{LevelChunk::PieceStart, true}})
    {
        MonsterRig rig;
        LevelChunk* chunk = rig.Ground(0.0f, 1, c_ground, c.piece);
        FixtureMonster* monster = rig.PlaceFixture(48.0f, chunk);
        ASSERT_NE(monster, nullptr);
        monster->Hold(2);
        monster->position.y = MonsterRig::StandingY(c_ground) - 4.0f;
        monster->heldSpeed = -50.0f;
        monster->Update(rig.game);
        EXPECT_EQ(monster->nextState == Monster::StateDying, c.dies) << c.piece;
        EXPECT_FLOAT_EQ(monster->heldSpeed, 0.0f) << c.piece;
        if (!c.dies)
        {
            EXPECT_FLOAT_EQ(monster->position.y, MonsterRig::StandingY(c_ground));
            EXPECT_EQ(monster->held, 1);
        }
    }
}
// The main menu's walkers: one drops in from the right, lands at 75 and walks on without the walk's
// entry; walkers leave once past -31.
TEST(MonsterBaseTest, MenuWalkerDropsLandsAndWalksOff)
{
    MonsterRig rig;
    FixtureMonster* monster = rig.PlaceFixture(0.0f, nullptr);
    ASSERT_NE(monster, nullptr);
    monster->demo = true;
    monster->speed = 7.0f;
    monster->nextState = Monster::StateDemoDrop;
    rig.Step();
    EXPECT_FLOAT_EQ(monster->position.x, g_logicalWindowSize.width / 2.0f + 50.0f - 140.0f);
    EXPECT_EQ(monster->anim, Monster::RowFalling);
    int frames = 0;
    while (monster->state == Monster::StateDemoDrop && frames < 600)
    {
        rig.Step();
        ++frames;
    }
    EXPECT_EQ(monster->state, Monster::StateDemoWalk);
    EXPECT_EQ(monster->nextState, Monster::StateDemoWalk);
    EXPECT_FLOAT_EQ(monster->position.y, 75.0f);
    EXPECT_EQ(monster->anim, Monster::RowWalk);

    // Walking on: the walk's row again, at the drop's speed, leftwards until gone.
    const float x = monster->position.x;
    rig.Step();
    EXPECT_EQ(monster->anim, Monster::RowDemoWalk);
    EXPECT_FLOAT_EQ(monster->position.x, x - 7.0f * rig.game.m_fixedStep);
    monster->position.x = -31.0f;
    rig.Step();
    EXPECT_FALSE(ActorManager::IsValidActor(monster));

    // A walker's entry sets its pace.
    FixtureMonster* walker = rig.PlaceFixture(100.0f, nullptr, ActorYeti);
    walker->demo = true;
    walker->nextState = Monster::StateDemoWalk;
    rig.Step();
    EXPECT_EQ(walker->direction, 1);
    EXPECT_FLOAT_EQ(walker->speed, 40.0f);
    EXPECT_EQ(walker->lastFrame, 3) << "a yeti walks on frames 0 to 3";
    EXPECT_TRUE(walker->onScreen);
}
} // namespace
