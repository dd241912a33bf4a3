// The hero's state machine on hand-laid ground: the jump's rise frame by frame, the hold, the ledge
// grace, the buffered jump, walls, the pit, the slide of a wall crash, the bike's intro and the
// jetpack's ceiling.

#include "game/run/actors/player_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using PlayerTest::HeroRig;

constexpr float c_groundHeight = -128.0f;

// Ground under the whole screen at the start height, the hero standing on it.
void LayFlatGround(HeroRig& rig)
{
    rig.Ground(-400.0f, 13, c_groundHeight);
    rig.hero->position.y = HeroRig::StandingY(c_groundHeight);
}

// The hero's rise per frame from the jump press until the frame it turns to Fall (included), with
// jump held while `hold(frame)` says so.
template <typename Hold>
std::vector<float> JumpDeltas(HeroRig& rig, Hold hold)
{
    std::vector<float> deltas;
    rig.Frame(true);
    EXPECT_EQ(rig.hero->currentState, Player::StateJump);
    for (int frame = 0; frame < 60; ++frame)
    {
        const float before = rig.hero->position.y;
        rig.Frame(hold(frame));
        deltas.push_back(rig.hero->position.y - before);
        if (rig.hero->currentState == Player::StateFall)
            break;
    }
    return deltas;
}

TEST(PlayerJump, RisesByTheTableAtEachFrameStep)
{
    struct Case
    {
        float step;
        std::vector<float> deltas;
    };
    // Two launch steps at the initial speed, the hold to step 14, then gravity alone: at 0.02 s a
    // frame runs two 1/60 s sub-steps, at 0.016 s one.
    const std::vector<float> hold13(13, 6.0f);
    std::vector<float> slow = {9.0f, 9.0f};
    slow.insert(slow.end(), hold13.begin(), hold13.end());
    slow.insert(slow.end(), {5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f, -1.0f});
    const std::vector<Case> cases = {
        {0.016f, slow},
        {0.02f, {18.0f, 12.0f, 12.0f, 12.0f, 12.0f, 12.0f, 12.0f, 11.0f, 7.0f, 3.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        HeroRig rig(c.step);
        LayFlatGround(rig);
        rig.Frame();
        const std::vector<float> deltas = JumpDeltas(rig, [](int) { return true; });
        EXPECT_EQ(deltas, c.deltas);
        EXPECT_TRUE(rig.hero->fellFromJump);
        EXPECT_TRUE(rig.Played(PlayerEffect::PlayerJump));
    }
}

TEST(PlayerJump, ReleasingAtStepFiveEndsTheHoldForTheRestOfTheJump)
{
    HeroRig rig;
    LayFlatGround(rig);
    rig.Frame();
    // Held through step 4, released at step 5, held again from step 8: the hold does not return.
    const std::vector<float> deltas = JumpDeltas(rig, [](int frame) { return frame < 5 || frame >= 8; });
    const std::vector<float> expected = {9.0f, 9.0f, 6.0f, 6.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f, -1.0f};
    EXPECT_EQ(deltas, expected);
}

TEST(PlayerJump, LandsBackOnTheGroundAndRuns)
{
    HeroRig rig;
    LayFlatGround(rig);
    rig.Frame();
    rig.Frame(true);
    EXPECT_LT(rig.RunUntil(Player::StateRun, 200, true), 200);
    EXPECT_FLOAT_EQ(rig.hero->position.y, HeroRig::StandingY(c_groundHeight));
    EXPECT_EQ(rig.hero->stompChainCount, 0);
}

// Walks the hero off the right end of a strip of ground and answers whether a jump pressed after
// `fallFrames` frames of falling takes.
bool LateJumpTakes(int fallFrames)
{
    HeroRig rig;
    rig.Ground(-400.0f, 4, c_groundHeight); // ends at level x -144
    rig.hero->position.y = HeroRig::StandingY(c_groundHeight);
    rig.hero->position.x = -160.0f;
    rig.Frame();
    int frames = 0;
    while (rig.hero->currentState != Player::StateFall && frames++ < 100)
    {
        rig.hero->position.x += 2.0f;
        rig.Frame();
    }
    EXPECT_EQ(rig.hero->currentState, Player::StateFall);
    rig.Frame(); // Fall's entry: the grace counter starts at 0 and this update counts frame 1
    for (int i = 1; i < fallFrames; ++i)
        rig.Frame();
    rig.Frame(true);
    rig.Frame(true);
    return rig.hero->previousState == Player::StateJump;
}

TEST(PlayerLedge, AJumpJustAfterWalkingOffTakesForSixFrames)
{
    const struct
    {
        int fallFrames;
        bool jumps;
    } cases[] = {{1, true}, {5, true}, {6, false}, {9, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fallFrames);
        EXPECT_EQ(LateJumpTakes(c.fallFrames), c.jumps);
    }
}

TEST(PlayerLedge, FallingFromAJumpGetsNoGrace)
{
    HeroRig rig;
    rig.Ground(-400.0f, 13, -300.0f); // far below: a long fall
    rig.hero->position.y = 60.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    rig.Frame();
    rig.Frame(true);
    rig.Frame(true);
    EXPECT_EQ(rig.hero->currentState, Player::StateFall);
    EXPECT_TRUE(rig.hero->jumpBuffered);
}

// Drops the hero from a height after a jump, pressing jump `early` frames before the frame it
// lands; whether it jumps again straight after landing.
bool BufferedJumpTakes(int early)
{
    int landing = 0;
    {
        HeroRig probe;
        LayFlatGround(probe);
        probe.hero->position.y += 40.0f;
        probe.Enter(Player::StateFall, Player::StateJump);
        landing = probe.RunUntil(Player::StateRun, 200);
    }
    HeroRig rig;
    LayFlatGround(rig);
    rig.hero->position.y += 40.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    for (int frame = 1; frame <= landing; ++frame)
    {
        const bool press = frame == landing - early;
        rig.Frame(press);
    }
    EXPECT_EQ(rig.hero->currentState, Player::StateRun);
    rig.Frame(); // Run: the buffered jump
    rig.Frame(); // Jump's entry
    return rig.hero->previousState == Player::StateJump;
}

TEST(PlayerBuffer, AJumpPressedJustBeforeLandingJumpsOnLanding)
{
    const struct
    {
        int early;
        bool jumps;
    } cases[] = {{1, true}, {3, true}, {4, true}, {5, false}, {7, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.early);
        EXPECT_EQ(BufferedJumpTakes(c.early), c.jumps);
    }
}

// Ground far below, and a tall block whose side the falling hero meets.
LevelChunk* LayWall(HeroRig& rig)
{
    rig.Ground(-400.0f, 4, -300.0f);
    LevelChunk* wall = rig.Ground(-144.0f, 1, 0.0f);
    rig.Ground(-80.0f, 8, -300.0f);
    rig.hero->position.y = -60.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    return wall;
}

// The bike with fuel for the whole test.
void RideBike(HeroRig& rig)
{
    rig.hero->weapon.type = 5;
    rig.hero->weapon.roundCount = 100;
    rig.hero->weapon.eachRoundFrames = 600;
    rig.hero->currentState = Player::StateBikeIntro;
}

TEST(PlayerWall, FallingIntoASideCrashesAndSlidesBackFromTheEdge)
{
    HeroRig rig;
    LevelChunk* wall = LayWall(rig);
    rig.Frame();
    ASSERT_EQ(rig.hero->currentState, Player::StateFallDeath);
    EXPECT_TRUE(Player::runRecord.wallCrash);
    EXPECT_TRUE(rig.level->IsStopped());
    EXPECT_EQ(rig.hero->runLives, 0);
    EXPECT_EQ(rig.hero->chunk, wall);
    EXPECT_EQ(rig.hero->animationIndex, Player::AnimWallCrash);

    // Each frame the slide grows by its speed, which loses 1 %.
    float distance = 0.0f;
    float speed = 80.0f;
    for (int frame = 0; frame < 5; ++frame)
    {
        rig.Frame();
        distance += speed * 0.016f;
        speed *= 0.99f;
        EXPECT_NEAR(rig.hero->slideDistance, distance, 1e-4f);
        EXPECT_NEAR(rig.hero->position.x, static_cast<float>(wall->Left()) - 28.0f - distance, 1e-4f);
    }
    EXPECT_NEAR(rig.hero->slideSpeed, speed, 1e-4f);
}

TEST(PlayerPit, FallingBelowTheScreenIsDeath)
{
    HeroRig rig;
    rig.Gap(-400.0f, 26);
    rig.hero->position.y = 0.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    EXPECT_LT(rig.RunUntil(Player::StateDead, 300), 300);
    EXPECT_LT(rig.hero->position.y, -(g_logicalWindowSize.height / 2.0f + 10.0f));
    EXPECT_EQ(rig.hero->deathCause, Player::DeathFall);
    EXPECT_EQ(rig.hero->runLives, 0);
    rig.Frame(); // Dead's entry
    EXPECT_TRUE(rig.level->IsStopped());
    EXPECT_TRUE(Player::runRecord.deathDialogRequested);
    EXPECT_EQ(Player::runRecord.deathCause, Player::DeathFall);
}

TEST(PlayerPit, OnlyARevivedHeroIsLiftedOverAGap)
{
    for (bool revived : {false, true})
    {
        SCOPED_TRACE(revived ? "revived" : "running");
        HeroRig rig;
        rig.Ground(-400.0f, 3, c_groundHeight);
        rig.Gap(-208.0f, 8); // its middle, level x -176, lies under the hero
        rig.Ground(48.0f, 6, c_groundHeight);
        rig.hero->position.y = 0.0f;
        if (revived)
            rig.hero->reviveLiftTimer = 3000.0f;
        rig.Enter(Player::StateFall, Player::StateJump);
        for (int frame = 0; frame < 120; ++frame)
            rig.Frame();
        if (revived)
        {
            EXPECT_NE(rig.hero->currentState, Player::StateDead);
            EXPECT_GT(rig.hero->position.y, -300.0f);
        }
        else
        {
            EXPECT_EQ(rig.hero->currentState, Player::StateDead);
        }
    }
}

TEST(PlayerBike, ThePitThrowsTheRiderBackUpWithASuperJump)
{
    HeroRig rig;
    rig.Gap(-400.0f, 26);
    RideBike(rig);
    rig.hero->position.y = -150.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    int frames = 0;
    while (rig.hero->currentState == Player::StateFall && frames++ < 100)
        rig.Frame();
    EXPECT_EQ(rig.hero->currentState, Player::StateJump);
    EXPECT_TRUE(rig.hero->superJump);
    EXPECT_NE(rig.hero->weapon.type, 5);
    EXPECT_EQ(rig.hero->runLives, 30);
    // The super jump's forced hold lifts him out of the pit.
    for (int frame = 0; frame < 40; ++frame)
        rig.Frame();
    EXPECT_GT(rig.hero->position.y, 0.0f);
}

TEST(PlayerBike, TheIntroRunsItsTwoRowsThenRides)
{
    HeroRig rig;
    LayFlatGround(rig);
    RideBike(rig);
    rig.Frame();
    EXPECT_TRUE(rig.Played(PlayerEffect::BikeStart));
    EXPECT_EQ(rig.hero->animationIndex, Player::AnimRun);
    EXPECT_FALSE(rig.hero->animationLoop);
    std::vector<int> rows;
    for (int frame = 0; frame < 200 && rig.hero->currentState == Player::StateBikeIntro; ++frame)
    {
        rig.Frame();
        if (rows.empty() || rows.back() != rig.hero->animationIndex)
            rows.push_back(rig.hero->animationIndex);
    }
    EXPECT_EQ(rig.hero->currentState, Player::StateRun);
    EXPECT_EQ(rows, (std::vector<int>{Player::AnimRun, Player::AnimShoot, Player::AnimRun}));
    EXPECT_TRUE(rig.hero->animationLoop);
    EXPECT_NEAR(rig.hero->position.y, HeroRig::StandingY(c_groundHeight), 2.0f);
}

TEST(PlayerBike, AWallHitLosesTheBikeAndBouncesUpSuperWhenFarBelowTheTop)
{
    // The wall's top is at screen y 96; the hero's feet 153 or 31 pixels below it.
    const struct
    {
        float y;
        bool super;
    } cases[] = {{-60.0f, true}, {73.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.y);
        HeroRig rig;
        LayWall(rig);
        RideBike(rig);
        rig.hero->position.y = c.y;
        rig.Enter(Player::StateFall, Player::StateJump);
        rig.Frame();
        EXPECT_NE(rig.hero->weapon.type, 5);
        EXPECT_EQ(rig.hero->currentState, Player::StateJump);
        EXPECT_EQ(rig.hero->superJump, c.super);
        EXPECT_TRUE(rig.hero->doubleJumpAllowed);
        EXPECT_FALSE(Player::runRecord.wallCrash);
        EXPECT_EQ(rig.hero->runLives, 30);
    }
}

TEST(PlayerRevive, ARevivedHeroLeapsBackWithFullLivesAndImmunity)
{
    HeroRig rig;
    rig.Gap(-400.0f, 26);
    rig.hero->position.y = 0.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    ASSERT_LT(rig.RunUntil(Player::StateDead, 300), 300);
    rig.Frame();
    ASSERT_TRUE(Player::runRecord.deathDialogRequested);
    rig.hero->lives = -7;
    rig.hero->Revive(rig.game);
    EXPECT_EQ(rig.hero->currentState, Player::StateJump);
    EXPECT_TRUE(rig.hero->superJump);
    EXPECT_EQ(rig.hero->lives, 30);
    EXPECT_EQ(rig.hero->runLives, 30);
    EXPECT_FLOAT_EQ(rig.hero->immunityTimer, 3000.0f);
    EXPECT_FLOAT_EQ(rig.hero->reviveLiftTimer, 3000.0f);
    EXPECT_FLOAT_EQ(rig.hero->position.x, -150.0f);
    EXPECT_FALSE(Player::runRecord.deathDialogRequested);
}

TEST(PlayerBike, AJumpDuringTheIntroJumps)
{
    HeroRig rig;
    LayFlatGround(rig);
    RideBike(rig);
    rig.Frame();
    rig.Frame();
    rig.Frame(true);
    EXPECT_EQ(rig.hero->currentState, Player::StateJump);
}

TEST(PlayerJetpack, ThrustStopsAtTheTopOfTheScreen)
{
    HeroRig rig;
    LayFlatGround(rig);
    rig.hero->weapon.type = 3;
    rig.hero->weapon.effectDisplayLife = 100.0f;
    rig.hero->currentState = Player::StateJetpack;
    const float ceiling = g_logicalWindowSize.height / 2.0f - 4.0f;
    bool capped = false;
    for (int frame = 0; frame < 400 && !capped; ++frame)
    {
        rig.Frame(false, true);
        ASSERT_LE(rig.hero->position.y, ceiling);
        capped = rig.hero->position.y == ceiling;
    }
    ASSERT_TRUE(capped);
    EXPECT_EQ(rig.hero->velocity.y, 0.0f);
    rig.Frame(false, true);
    EXPECT_EQ(rig.hero->position.y, ceiling);
    EXPECT_EQ(rig.hero->currentState, Player::StateJetpack);
}
} // namespace
