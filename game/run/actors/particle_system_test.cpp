// The sprite particles over a bare game: emission and finishing, a particle's life, fade and size,
// the angle wrap, frame sizes, the pools' limits and the manager's table.

#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using ParticleTest::MakeTexture;
using ParticleTest::ParticleRig;

TEST(ParticleEmitter, BurstsOnTheFirstLiveUpdateAndFinishesOnceItsTimeAndParticlesAreGone)
{
    struct Case
    {
        float duration;
        // Live particles after each update; -1 marks the update that reports the emitter finished.
        std::vector<int> counts;
    };
    // Steps of 125 ms, particles living 250 ms.
    const Case cases[] = {
        {300.0f, {5, 0, -1}},        // remaining 175, 50, -75: finished once all five have died
        {600.0f, {5, 0, 0, 0, -1}},  // emits only its burst while time remains
        {100.0f, {-1}},              // spent by the first update: no burst at all
        {125.0f, {0, -1}},           // exactly spent is not below 0 yet
    };
    // The first update both spawns the burst and steps it, taking a particle from 250 to 125 ms;
    // the second brings it to 0, which is why the five are gone after two updates.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        ParticleRig rig;
        ParticleEmitter* emitter = ParticleRig::Make(c.duration, 5, 250.0f);
        for (size_t i = 0; i < c.counts.size(); ++i)
        {
            SCOPED_TRACE(i);
            const bool finished = emitter->Update(rig.game);
            EXPECT_EQ(finished, c.counts[i] < 0);
            if (c.counts[i] >= 0)
            {
                EXPECT_EQ(static_cast<int>(emitter->GetParticleCount()), c.counts[i]);
            }
        }
        EXPECT_EQ(Particle::pool.GetFreeCount(), Particle::c_poolSize) << "every particle went back";
        // These emitters are never handed to ParticleManager, so the test has to delete them.
        delete emitter;
    }
}

TEST(ParticleEmitter, SteadyEmissionAddsAtMostOneParticleAnUpdate)
{
    ParticleRig rig;
    ParticleEmitter* emitter = ParticleRig::Make(10000.0f, 0, 10000.0f);
    // The interval is 1000 / 100 = 10 ms against a step of 125 ms. Each update finds the timer run
    // out, emits once and refills it, so the missed intervals are not made up and four updates
    // give four particles.
    emitter->emitPerSecond = 100; // far faster than the step
    for (int i = 0; i < 4; ++i)
        emitter->Update(rig.game);
    EXPECT_EQ(emitter->GetParticleCount(), 4u);
    delete emitter;
}

TEST(Particle, LivesFadesAndDiesOnItsOwnClock)
{
    struct Case
    {
        float fadeMs;
        // After each 125 ms update of a 250 ms life: alive, and the alpha.
        std::vector<std::pair<bool, uint32_t>> steps;
    };
    // The second step ends the life and already takes 125 ms off the 500 ms fade, leaving 375,
    // 250, 125 and 0 after the later steps. 255 / 500 times these is 191.25, 127.5, 63.75 and 0,
    // each cut to a whole number.
    const Case cases[] = {
        {0.0f, {{true, 255}, {false, 255}}},
        {500.0f, {{true, 255}, {true, 191}, {true, 127}, {true, 63}, {false, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fadeMs);
        ParticleRig rig;
        // A local particle does not pass through the class's operator new, so the pool plays no
        // part here.
        Particle particle;
        particle.SetTime(c.fadeMs, 250.0f);
        particle.startSize = 10.0f;
        particle.endSize = 20.0f;
        particle.friction = 1.0f;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(!particle.Update(rig.game), c.steps[i].first);
            EXPECT_EQ(particle.colour.PlatformColour() >> 24, c.steps[i].second);
            // Life is 125 ms after the first update, so the size is still on its way; from the
            // second on it is zero.
            if (i >= 1)
            {
                EXPECT_FLOAT_EQ(particle.width, 20.0f) << "a fading particle keeps its end size";
            }
        }
    }
}

TEST(Particle, SizeRunsOnAnEightHundredMillisecondScale)
{
    struct Case
    {
        float lifeAfterStep;
        float width;
    };
    // Start 10, end 20, whatever the particle's total life.
    const Case cases[] = {{800.0f, 10.0f}, {400.0f, 15.0f}, {0.0f, 20.0f}, {1600.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifeAfterStep);
        ParticleRig rig;
        Particle particle;
        // Update takes the step off before it works out the size, so one step is added to have
        // exactly the listed life left. The fade keeps the zero case on the branch that holds the
        // size at its end value.
        particle.SetTime(100.0f, c.lifeAfterStep + ParticleRig::c_stepMs);
        particle.startSize = 10.0f;
        particle.endSize = 20.0f;
        particle.Update(rig.game);
        EXPECT_FLOAT_EQ(particle.width, c.width);
        EXPECT_FLOAT_EQ(particle.height, c.width);
    }
}

TEST(Particle, MovesAlongItsDirectionWithDriftAndFriction)
{
    // The step is 1/8 s and all inputs give values a float holds exactly, so the results do not
    // hang on rounding.
    ParticleRig rig;
    Particle particle;
    particle.SetTime(0.0f, 1000.0f);
    particle.direction = _Vector2<float>(1.0f, 0.0f);
    particle.speed = 80.0f;
    particle.acceleration = 16.0f;
    particle.gravity = 40.0f;
    particle.wind = -8.0f;
    particle.friction = 0.5f;
    particle.rotationSpeed = 3.0f;
    particle.Update(rig.game);
    // Speed 82 over 1/8 s, the wind's -1, then halved; gravity drifts 5 down.
    EXPECT_FLOAT_EQ(particle.position.x, 82.0f / 8.0f - 1.0f);
    EXPECT_FLOAT_EQ(particle.position.y, -5.0f);
    EXPECT_FLOAT_EQ(particle.speed, 41.0f);
    EXPECT_FLOAT_EQ(particle.rotation, 3.0f) << "rotation ignores the step length";
}

TEST(ParticleEmitter, AnAngleBeyondAFullTurnMovesTheBaseForLaterParticlesOnly)
{
    struct Case
    {
        float angle;
        float baseAfter;
    };
    // The wrap subtracts or adds a single turn: 370 - 360 = 10 and -20 + 360 = 340. The
    // comparisons are strict, so 360 itself stays.
    const Case cases[] = {{370.0f, 10.0f}, {-20.0f, 340.0f}, {360.0f, 360.0f}, {90.0f, 90.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        ParticleRig rig;
        ParticleEmitter* emitter = ParticleRig::Make(1000.0f, 0, 1000.0f);
        emitter->angle = c.angle;
        // Called directly rather than through Update, so the particle is seen as it was spawned,
        // with no movement or ageing yet.
        emitter->Add();
        EXPECT_FLOAT_EQ(emitter->angle, c.baseAfter);
        ASSERT_EQ(emitter->GetParticleCount(), 1u);
        const Particle& particle = *emitter->particles->GetHead()->value;
        // The expected direction comes from the angle before the wrap. Both angles point the same
        // way, so the base angle checked above is what shows that the wrap took place.
        EXPECT_NEAR(particle.direction.x, std::cos(c.angle * 0.017453292f), 1e-6f);
        EXPECT_NEAR(particle.direction.y, std::sin(c.angle * 0.017453292f), 1e-6f);
        delete emitter;
    }
}

TEST(ParticleEmitter, FrameSizesSplitTheTextureAndNeverDivideByZero)
{
    struct Case
    {
        unsigned textureWidth, textureHeight;
        float w, h;
        int32_t across, down;
    };
    // Division rounds down: 100 texels in frames of 30 make 3, and frameU is then 1/3 of the
    // texture rather than 30/100.
    const Case cases[] = {
        {128, 64, 32.0f, 32.0f, 4, 2},
        {100, 64, 30.0f, 64.0f, 3, 1},
        {128, 64, 0.0f, 0.0f, 1, 1},     // no tuned size
        {128, 64, 0.5f, -4.0f, 1, 1},    // below a texel
        {128, 64, 256.0f, 65.0f, 1, 1},  // larger than the texture
        {0, 0, 32.0f, 32.0f, 1, 1},      // no texture yet
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.textureWidth << "x" << c.textureHeight << " by " << c.w << "x" << c.h);
        // Only the frame arithmetic is under test, so the emitter is made without storage and
        // lives on the stack.
        ParticleEmitter emitter(c.textureWidth > 0 ? MakeTexture(c.textureWidth, c.textureHeight)
                                                   : Plinth::SmartPtr<Plinth::Texture2D>(),
                                _Vector2<float>(0.0f, 0.0f), 100.0f, 0, 0.0f, 1.0f, 0.0f, 0.0f, false);
        emitter.SetFrameWidthHeight(c.w, c.h);
        EXPECT_EQ(emitter.framesAcross, c.across);
        EXPECT_EQ(emitter.framesDown, c.down);
        EXPECT_FLOAT_EQ(emitter.frameU, 1.0f / static_cast<float>(c.across));
        EXPECT_FLOAT_EQ(emitter.frameV, 1.0f / static_cast<float>(c.down));
    }
}

TEST(ParticleEmitter, SpawnsNoMoreThanItsNodesOrThePoolHold)
{
    ParticleRig rig;
    // A burst past the 128 nodes keeps 128 and hands the rest of the pool nothing.
    ParticleEmitter* big = ParticleRig::Make(1000.0f, 200, 1000.0f);
    // The 72 calls beyond the 128th find no free node and return before taking a particle, so the
    // shared pool loses only 128.
    big->Update(rig.game);
    EXPECT_EQ(big->GetParticleCount(), 128u);
    EXPECT_EQ(Particle::pool.GetFreeCount(), Particle::c_poolSize - 128u);
    // Four more full bursts ask for 512 of the 472 left: the last gets only what remains.
    std::vector<ParticleEmitter*> more;
    for (int i = 0; i < 4; ++i)
    {
        more.push_back(ParticleRig::Make(1000.0f, 128, 1000.0f));
        // Each emitter bursts before the next is made, so the shortage falls entirely on the last
        // one.
        more.back()->Update(rig.game);
    }
    // 600 - 128 leaves 472, and three full bursts take 384, so 88 remain for the fourth.
    EXPECT_EQ(more.back()->GetParticleCount(), 472u - 3u * 128u);
    EXPECT_EQ(Particle::pool.GetFreeCount(), 0u);
    delete big;
    for (ParticleEmitter* emitter : more)
        delete emitter;
    EXPECT_EQ(Particle::pool.GetFreeCount(), Particle::c_poolSize);
}

// The table of dead nodes is filled only up to one below the node count, so when all 128 die
// together one stays in the list. It is still dead on the next update and is freed then.
TEST(ParticleEmitter, FreesAtMostOneHundredTwentySevenDeadParticlesAnUpdate)
{
    ParticleRig rig;
    ParticleEmitter* emitter = ParticleRig::Make(1000.0f, 128, 100.0f);
    emitter->Update(rig.game); // spawned and already past their life
    EXPECT_EQ(emitter->GetParticleCount(), 1u);
    EXPECT_EQ(Particle::pool.GetFreeCount(), Particle::c_poolSize - 1u);
    emitter->Update(rig.game);
    EXPECT_EQ(emitter->GetParticleCount(), 0u);
    delete emitter;
}

TEST(ParticleEmitter, OnlyTheFirstEmitterComesFromItsPool)
{
    ParticleRig rig;
    ParticleEmitter* first = ParticleRig::Make(100.0f, 0, 100.0f);
    ParticleEmitter* second = ParticleRig::Make(100.0f, 0, 100.0f);
    EXPECT_TRUE(ParticleEmitter::pool.Contains(first));
    EXPECT_FALSE(ParticleEmitter::pool.Contains(second));
    delete first;
    // The pool holds a single emitter, so it is full again while the second, taken from outside
    // it, is still alive.
    EXPECT_EQ(ParticleEmitter::pool.GetFreeCount(), 1u);
    delete second;
}

TEST(ParticleManager, OwnsItsEmittersAndDeletesThemWhenFinished)
{
    ParticleRig rig;
    ParticleEmitter* shortLived = ParticleRig::Make(100.0f, 0, 100.0f);
    ParticleEmitter* middle = ParticleRig::Make(1000.0f, 0, 100.0f);
    ParticleEmitter* last = ParticleRig::Make(1000.0f, 0, 100.0f);
    ParticleManager::Add(shortLived);
    ParticleManager::Add(middle);
    ParticleManager::Add(last);
    ParticleManager::Add(middle);
    EXPECT_EQ(ParticleManager::count, 3u) << "a second Add of a registered emitter does nothing";
    EXPECT_FALSE(ParticleManager::IsValid(nullptr));

    // One step of 125 ms takes the first emitter from 100 to -25. It has no particles, so it
    // finishes at once and leaves the table during this pass.
    ParticleManager::Update(rig.game);
    EXPECT_FALSE(ParticleManager::IsValid(shortLived));
    ASSERT_EQ(ParticleManager::count, 2u);
    EXPECT_EQ(ParticleManager::emitters[0], last) << "the last entry fills the gap";
    EXPECT_FLOAT_EQ(last->remaining, 875.0f) << "and is still updated in the same frame";
    EXPECT_FLOAT_EQ(middle->remaining, 875.0f);

    ParticleManager::Clear();
    EXPECT_EQ(ParticleManager::count, 0u);
    // The pointer dangles after Clear. That is fine for IsValid, which only compares it, but it
    // must not be read.
    EXPECT_FALSE(ParticleManager::IsValid(last));
}

TEST(ParticleManager, AFullTableDeletesTheEmitterItCannotTake)
{
    ParticleRig rig;
    // Each emitter carries a burst of one, so after an update the particles taken from the pool
    // count the emitters that were really stepped.
    for (uint32_t i = 0; i < ParticleManager::c_capacity; ++i)
        ParticleManager::Add(ParticleRig::Make(1000.0f, 1, 1000.0f));
    ParticleEmitter* extra = ParticleRig::Make(1000.0f, 1, 1000.0f);
    ParticleManager::Add(extra); // under ASan, a leak or a later touch of it shows
    EXPECT_EQ(ParticleManager::count, ParticleManager::c_capacity);
    EXPECT_FALSE(ParticleManager::IsValid(extra));
    ParticleManager::Update(rig.game);
    // 64 registered emitters take 64 particles and leave 536. The rejected one was deleted before
    // it could burst, so it takes none.
    EXPECT_EQ(Particle::pool.GetFreeCount(), Particle::c_poolSize - ParticleManager::c_capacity);
}
} // namespace
