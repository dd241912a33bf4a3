// The werewolf: standing still and now and then jumping straight up, its jumps' held steps
// alternating, the fixed 1/60-second steps of a jump, the landing, and the hidden one's wait.

#include "game/run/actors/monster_werewolf.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/monster_ground_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using GroundTest::GroundRig;

TEST(WerewolfTest, ItIsToughAndStandsFacingLeft)
{
    GroundRig rig;
    Werewolf* wolf = rig.Make<Werewolf>(100.0f);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->health, 30);
    EXPECT_EQ(wolf->maxHealth, 30);
    EXPECT_EQ(wolf->Damage(), 30);
    EXPECT_EQ(wolf->direction, 1);
    EXPECT_FLOAT_EQ(wolf->speed, 0.0f);
    // Which of the two lengths comes up depends on the constructor's roll, so both are accepted.
    EXPECT_TRUE(wolf->holdSteps == 5 || wolf->holdSteps == 15) << wolf->holdSteps;
}

TEST(WerewolfTest, ItRestsTwentySixUpdatesThenJumpsWithChanceSixInAHundred)
{
    GroundRig rig;
    Werewolf* wolf = rig.Make<Werewolf>(100.0f);
    ASSERT_NE(wolf, nullptr);
    // Called by hand to zero the rest count, because this test drives Move_Update directly and not
    // through the state table.
    wolf->Move_Entry(rig.game);
    // No roll is taken while it rests: the generator's next number is untouched.
    MathHelper::mt.init_genrand(99);
    // Takes the first number of seed 99, then seeds again. If any of the 26 updates rolled, the
    // number drawn after them would differ.
    const uint32_t next = MathHelper::mt.genrand_int32();
    MathHelper::mt.init_genrand(99);
    for (int i = 0; i < 26; ++i)
    {
        wolf->Move_Update(rig.game);
        // Move_Update writes nextState just for a jump, so the value from before the loop has to
        // survive.
        ASSERT_EQ(wolf->nextState, Monster::StateIdle) << i;
    }
    EXPECT_EQ(MathHelper::mt.genrand_int32(), next);

    int jumps = 0;
    const int trials = 20000;
    for (int i = 0; i < trials; ++i)
    {
        // Put back for each trial, or one jump would be counted again in the trials after it. The
        // rest count is not reset, so each of these updates rolls.
        wolf->nextState = Monster::StateMove;
        wolf->Move_Update(rig.game);
        jumps += wolf->nextState == Monster::StateJump ? 1 : 0;
    }
    // For 20000 trials at 0.06 the standard deviation is about 0.0017, so a margin of 0.01 is
    // close to six of them.
    EXPECT_NEAR(static_cast<double>(jumps) / trials, 0.06, 0.01);
    EXPECT_FLOAT_EQ(wolf->position.x, 100.0f);
}

TEST(WerewolfTest, ConsecutiveJumpsHoldFiveAndFifteenStepsAndLandBackToIdle)
{
    GroundRig rig;
    Werewolf* wolf = rig.Make<Werewolf>(100.0f);
    ASSERT_NE(wolf, nullptr);
    const int built = wolf->holdSteps;
    std::vector<int> holds;
    std::vector<float> peaks;
    for (int jump = 0; jump < 2; ++jump)
    {
        ASSERT_LT(rig.StepUntil(*wolf, Monster::StateJump, 5000), 5000);
        // Read once the jump has begun, when Jump_Entry has already swapped the length.
        holds.push_back(wolf->holdSteps);
        float peak = wolf->position.y;
        int frames = 0;
        // The cap of 500 frames stops a werewolf that never lands from hanging the test; the state
        // check below then fails.
        while (wolf->state != Monster::StateIdle && frames++ < 500)
        {
            rig.Step();
            peak = std::max(peak, wolf->position.y);
        }
        ASSERT_EQ(wolf->state, Monster::StateIdle);
        EXPECT_FLOAT_EQ(wolf->position.y, GroundTest::c_standingY);
        EXPECT_FLOAT_EQ(wolf->position.x, 100.0f);
        EXPECT_EQ(wolf->anim, Monster::RowWalk);
        peaks.push_back(peak);
    }
    // 20 is the sum of 5 and 15, so the first jump has the length not built in and the second
    // returns to it.
    EXPECT_EQ(holds[0], 20 - built);
    EXPECT_EQ(holds[1], built);
    // The longer hold carries it higher.
    const int longer = holds[0] == 15 ? 0 : 1;
    EXPECT_GT(peaks[longer], peaks[1 - longer] + 10.0f);
}

TEST(WerewolfTest, AJumpSpendsTheFrameInSixtiethsOfASecond)
{
    struct Case
    {
        float step;
        int stepsPerUpdate;
    };
    // Covers a frame just short of a step, exact frames of one and two steps, and a longer one of
    // three. The exact ones would show a rounding error as an extra step.
    const Case cases[] = {{0.016f, 1}, {1.0f / 60.0f, 1}, {1.0f / 30.0f, 2}, {0.05f, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        GroundRig rig;
        rig.game.m_fixedStep = c.step;
        Werewolf* wolf = rig.Make<Werewolf>(100.0f);
        ASSERT_NE(wolf, nullptr);
        // Jump_Entry turns this 5 into 15. The longest case spends 6 steps in two updates, so the
        // whole check stays within the hold.
        wolf->holdSteps = 5; // the jump holds 15
        wolf->nextState = Monster::StateJump;
        rig.Step();
        ASSERT_EQ(wolf->state, Monster::StateJump);
        EXPECT_EQ(wolf->jumpStep, c.stepsPerUpdate);
        // On a held step the speed is set and gravity taken off once, so the rise per step is
        // constant and can simply be multiplied.
        const float held = (Settings::JUMP_HOLD_SPEED - Settings::JUMP_GRAVITY) / 60.0f;
        EXPECT_NEAR(wolf->position.y, GroundTest::c_standingY + held * static_cast<float>(c.stepsPerUpdate), 1e-3f);
        rig.Step();
        EXPECT_EQ(wolf->jumpStep, 2 * c.stepsPerUpdate);
    }
}

TEST(WerewolfTest, AHiddenWerewolfNeitherTouchesNorIsAimedAtWhileItWaits)
{
    GroundRig rig;
    Werewolf* wolf = rig.Make<Werewolf>(100.0f, true);
    ASSERT_NE(wolf, nullptr);
    // Gives Emerge_Entry time to run and Emerge_Update a few chances to end the wait; the hero
    // must stay out of range throughout.
    rig.Step(5);
    EXPECT_EQ(wolf->state, Monster::StateClass);
    EXPECT_TRUE(wolf->waiting);
    EXPECT_FALSE(wolf->visible);
    // A rectangle this large leaves the hidden check, not the distance, as the reason for a miss.
    GameRect all(0, 0, 320, 480);
    EXPECT_FALSE(wolf->IsColliding(rig.game, &all));
    EXPECT_FALSE(wolf->CanTarget());
    EXPECT_EQ(wolf->anim, Werewolf::c_rowEmerge);
}
} // namespace
