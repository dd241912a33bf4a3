// The ambient creatures in a real run: the fliers wait right of the screen, cross it at their own
// pace and end themselves once past its left edge; the climbing yeti climbs to 60 above its chunk
// and stops there; its run-state record.

#include "game/run/actors/ambient_creatures.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/level_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using ActorsTest::ActorRunHarness;
using Vec = _Vector2<float>;

// The size has to agree with the ReadFrame(240, 160) calls below.
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Screen x is world x plus this value, so an actor placed at -Scroll(run) stands at screen x 0,
// the middle: with a scroll of -500 that is world x 500.
float Scroll(ActorRunHarness& run)
{
    return run.GetLevel().GetScrollPosition().x;
}

// The left and right edges of the band, in screen x.
float BandEdge()
{
    // The result is the right edge; callers negate it for the left. The half width is cut to a
    // whole number first: a width of 427 gives 213 + 64 = 277.
    return static_cast<float>(static_cast<int>(g_logicalWindowSize.width / 2.0f) + 64);
}

// The position is set after Init, so the caller's place stands whatever Init does. Null when the
// manager creates nothing.
Actor* Make(int type, const Vec& at, ActorTemplate* from = nullptr)
{
    Actor* actor = ActorManager::Create(type);
    if (actor == nullptr)
        return nullptr;
    actor->Init(from);
    actor->position = at;
    return actor;
}

// The manager is asked first, so kill is not read from an actor it no longer holds. An actor
// marked with kill counts as gone even while it is still listed.
bool Alive(const Actor* actor)
{
    return ActorManager::IsValidActor(actor) && !actor->kill;
}

class AmbientCreaturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test draws without a
        // context.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // A fixed seed makes each test draw the same numbers on every run. It is set once per
        // test, so later cases in a loop carry on with the sequence.
        MathHelper::mt.init_genrand(11);
    }
};

TEST_F(AmbientCreaturesTest, FliersCrossTheScreenAtTheirOwnPaceAndLeavePastTheLeftEdge)
{
    struct Case
    {
        const char* what;
        int type;
    };
    const Case cases[] = {{"bird", ActorBird}, {"bat", ActorBat}, {"butterfly", ActorButterfly}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new run for each case, so no scroll or actor is left over from the one before.
        ActorRunHarness run;
        ASSERT_TRUE(run.IsStarted());
        // Fast enough for the screen to overtake the quickest bird.
        run.GetLevel().SetVelocity(900.0f);
        Actor* creature = Make(c.type, Vec(-Scroll(run), 40.0f));
        ASSERT_NE(creature, nullptr);
        const bool flapper = c.type != ActorButterfly;
        // The cast holds for the bird and the bat alone; Butterfly derives straight from Actor,
        // hence the flag.
        const Vec drift = flapper ? static_cast<FlappingCreature*>(creature)->velocity : Vec();
        if (flapper)
        {
            EXPECT_GE(drift.x, 3.5f);
            EXPECT_LE(drift.x, 4.5f);
            // Exact comparison works here because Init assigns these same two float literals.
            EXPECT_TRUE(drift.y == 0.35f || drift.y == -0.15f) << drift.y;
        }
        int steps = 0;
        // The cap turns a creature that never leaves into a failure instead of an endless loop.
        while (Alive(creature) && steps < 2000)
        {
            // Both values are taken before the step, because the creature judges its band before
            // it moves.
            const Vec before = creature->position;
            const float screenX = before.x + Scroll(run);
            run.Step();
            ++steps;
            if (screenX < -BandEdge())
            {
                // Past the edge at the start of its update: it ends itself without moving.
                EXPECT_FALSE(Alive(creature)) << "at screen x " << screenX;
                break;
            }
            ASSERT_TRUE(Alive(creature)) << "gone at screen x " << screenX;
            EXPECT_TRUE(creature->onScreen);
            if (flapper)
            {
                // The whole drift is expected per step, with no step length in it. The tolerance
                // covers the rounding of adding a small number to a large x.
                EXPECT_NEAR(creature->position.x - before.x, drift.x, 1e-3f);
                EXPECT_NEAR(creature->position.y - before.y, drift.y, 1e-3f);
            }
            else
            {
                // Equality is allowed: at a heading of 270 degrees the lifted sine is 0 and the
                // butterfly stands still in x.
                EXPECT_GE(creature->position.x, before.x) << "a butterfly never turns back";
            }
        }
        EXPECT_FALSE(Alive(creature)) << "still there after " << steps << " steps";
    }
}

TEST_F(AmbientCreaturesTest, ACreatureRightOfTheScreenWaitsUntilTheScreenReachesIt)
{
    const int types[] = {ActorBird, ActorBat, ActorButterfly, ActorClimbingYeti};
    for (int type : types)
    {
        SCOPED_TRACE(type);
        ActorRunHarness run;
        ASSERT_TRUE(run.IsStarted());
        run.GetLevel().SetVelocity(300.0f);
        // 40 units beyond the right edge. The low y matters for the yeti: made without a template
        // it keeps its target of 0, so from -200 it has something to climb.
        const Vec start(BandEdge() + 40.0f - Scroll(run), -200.0f);
        Actor* creature = Make(type, start);
        ASSERT_NE(creature, nullptr);
        int steps = 0;
        while (creature->position.x + Scroll(run) > BandEdge() && steps < 500)
        {
            run.Step();
            ++steps;
            ASSERT_TRUE(Alive(creature));
            EXPECT_FALSE(creature->onScreen);
            // Exact equality, since a waiting creature's position is not written at all.
            EXPECT_EQ(creature->position.x, start.x);
            EXPECT_EQ(creature->position.y, start.y);
        }
        // Without at least one turn of the loop the waiting would not have been tested.
        ASSERT_GT(steps, 0);
        // Two steps on it is inside the band and on its way.
        run.Step(2);
        EXPECT_TRUE(creature->onScreen);
        // Only y is compared, because the yeti moves in y alone.
        EXPECT_NE(creature->position.y, start.y);
    }
}

TEST_F(AmbientCreaturesTest, FliersShowInFrontOfTheSkyInTheLevelsFrame)
{
    const int types[] = {ActorBird, ActorBat};
    for (int type : types)
    {
        SCOPED_TRACE(type);
        ActorRunHarness run;
        ASSERT_TRUE(run.IsStarted());
        // With the level stopped the background stays put between the two frames compared below.
        run.GetLevel().SetStopped(true);
        Actor* flier = Make(type, Vec(-Scroll(run), 60.0f));
        ASSERT_NE(flier, nullptr);
        // One update is needed to set onScreen, without which Draw queues nothing.
        run.Step();
        ASSERT_TRUE(flier->onScreen);
        run.DrawFrame();
        const std::vector<uint8_t> with = Plinth::Testing::ReadFrame(240, 160);
        // The same frame with the flier not drawn: only its pixels may differ.
        flier->onScreen = false;
        run.DrawFrame();
        const std::vector<uint8_t> without = Plinth::Testing::ReadFrame(240, 160);
        int differing = 0;
        // Four bytes to a pixel, the fourth left out of the comparison; a pixel counts once
        // however many of its channels differ.
        for (size_t i = 0; i + 3 < with.size(); i += 4)
            differing += with[i] != without[i] || with[i + 1] != without[i + 1] || with[i + 2] != without[i + 2];
        EXPECT_GT(differing, 6) << "the flier is hidden behind the backgrounds";
    }
}

// The yeti on the chunk under the middle of the screen, its start height given in screen y.
class ClimbingYetiTest : public AmbientCreaturesTest
{
protected:
    // chunk is set even on failure, so a non-null yeti also means a non-null chunk. The template
    // may be a local, because Init takes the chunk's height from it and keeps no pointer.
    ClimbingYeti* Place(ActorRunHarness& run, float y, LevelChunk*& chunk)
    {
        chunk = run.GetLevel().AboveChunk(run.game, -Scroll(run));
        if (chunk == nullptr)
            return nullptr;
        ActorTemplate from;
        from.context = chunk;
        return static_cast<ClimbingYeti*>(Make(ActorClimbingYeti, Vec(-Scroll(run), y), &from));
    }
};

TEST_F(ClimbingYetiTest, ClimbsToSixtyAboveItsChunkAndStopsThereOnItsLastFrame)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    run.GetLevel().SetStopped(true);
    LevelChunk* chunk = nullptr;
    // Starts 20 units below the bottom edge of the screen, out of sight but inside the band, which
    // looks at x alone.
    ClimbingYeti* yeti = Place(run, -g_logicalWindowSize.height / 2.0f - 20.0f, chunk);
    ASSERT_NE(yeti, nullptr);
    const float target = chunk->GetHeight() + 60.0f;
    EXPECT_EQ(yeti->targetY, target);
    EXPECT_GE(yeti->climbSpeed, 16.0f);
    EXPECT_LE(yeti->climbSpeed, 32.0f);
    ASSERT_LT(yeti->position.y, target);

    // The climb per step: a speed of 20 with a step of 0.016 s gives 0.32.
    const float rise = yeti->climbSpeed * run.game.m_fixedStep;
    int steps = 0;
    int frameChanges = 0;
    uint8_t frame = yeti->frame;
    while (yeti->position.y < target && steps < 5000)
    {
        const float before = yeti->position.y;
        run.Step();
        ++steps;
        ASSERT_TRUE(Alive(yeti));
        EXPECT_NEAR(yeti->position.y - before, rise, 1e-3f);
        // Still true on the step that reaches the target, since Update judges the height before it
        // moves.
        EXPECT_TRUE(yeti->climbing);
        frameChanges += yeti->frame != frame ? 1 : 0;
        EXPECT_TRUE(yeti->frame == frame || yeti->frame == (frame + 1) % ClimbingYeti::c_frameCount);
        frame = yeti->frame;
    }
    ASSERT_GE(yeti->position.y, target);
    // The overshoot stays under one step's climb, because the last step began below the target.
    EXPECT_LT(yeti->position.y, target + rise);
    // A frame once 100 ms of climbing have gathered: every seventh step of 16 ms.
    const int stepsPerFrame = static_cast<int>(std::ceil(100.0f / (run.game.m_fixedStep * 1000.0f)));
    // 100 / 16 = 6.25 rounds up to 7 steps a frame, as the timer drops its excess at each change;
    // 50 steps then give 7 changes.
    EXPECT_EQ(frameChanges, steps / stepsPerFrame);

    const Vec stopped = yeti->position;
    run.Step(60);
    ASSERT_TRUE(Alive(yeti));
    EXPECT_EQ(yeti->position.y, stopped.y);
    EXPECT_EQ(yeti->frame, frame);
    // Turned false by the first of the 60 steps, the first update to find the yeti at its target.
    EXPECT_FALSE(yeti->climbing);

    // Scrolled past the left edge, it goes.
    run.GetLevel().SetStopped(false);
    run.GetLevel().SetVelocity(900.0f);
    int more = 0;
    while (Alive(yeti) && more < 2000)
    {
        run.Step();
        ++more;
    }
    EXPECT_FALSE(Alive(yeti));
}

TEST_F(ClimbingYetiTest, AYetiAlreadyAboveItsTargetNeverMovesAndShowsItsFirstFrame)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    run.GetLevel().SetStopped(true);
    LevelChunk* chunk = nullptr;
    ClimbingYeti* probe = Place(run, 0.0f, chunk);
    ASSERT_NE(probe, nullptr);
    // Placed through Init first to learn targetY, then lifted 5 units above it before any update
    // has run.
    probe->position.y = probe->targetY + 5.0f;
    const Vec start = probe->position;
    run.Step(40);
    ASSERT_TRUE(Alive(probe));
    EXPECT_EQ(probe->position.y, start.y);
    // 40 steps of 16 ms would bring five frame changes if the animation ran.
    EXPECT_EQ(probe->frame, 0);
    EXPECT_FALSE(probe->climbing);
    EXPECT_TRUE(probe->onScreen);
}

TEST_F(ClimbingYetiTest, TheRecordIsTwentyBytesWrittenAtOnce)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    LevelChunk* chunk = nullptr;
    ClimbingYeti* yeti = Place(run, -300.0f, chunk);
    ASSERT_NE(yeti, nullptr);
    // No step may run between these lines and the save: Update would overwrite climbing and
    // onScreen. The floats are exact in binary, so they can be compared with EXPECT_EQ after the
    // round trip.
    yeti->climbing = true;
    yeti->visible = false;
    yeti->onScreen = true;
    yeti->frame = 4;
    yeti->climbSpeed = 20.5f;
    yeti->targetY = -12.0f;
    yeti->position = Vec(310.25f, -140.5f);

    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    ASSERT_TRUE(yeti->SaveState(&file));
    const std::string& bytes = fs.written;
    ASSERT_EQ(bytes.size(), ClimbingYeti::c_recordSize);
    // Copies the bytes out rather than casting the pointer, which need not be aligned for a float.
    const auto real = [&](size_t at)
    {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    // The length is given because the second byte is zero, where a plain literal would end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x01\x04", 4));
    EXPECT_EQ(real(4), 20.5f);
    EXPECT_EQ(real(8), -12.0f);
    EXPECT_EQ(real(12), 310.25f);
    EXPECT_EQ(real(16), -140.5f);

    // One byte short of the record. Written field by field, the earlier fields could be left
    // behind; a single write leaves nothing.
    ActorsTest::BudgetFileSystem tight(19);
    Plinth::File refused("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(refused.Open(&tight));
    EXPECT_FALSE(yeti->SaveState(&refused));
    EXPECT_EQ(tight.written, "") << "one write of the whole record";
}
} // namespace
