// The bike wreck in a real run: what makes it burst, how its pieces fly, and how long the level
// waits for it.

#include "game/run/actors/bike_wreck.h"

#include "game/core/game_core_test_support.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/pickup_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using ActorsTest::ActorRunHarness;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;
// The test bike: four 64 by 64 frames.
constexpr float c_bikeHeight = 64.0f;

// Each test builds its own ActorRunHarness from Options() and its wrecks through Make(). The
// textures sit in statics that outlive a run, so a test that fills them with Textures() also
// unloads them.
class BikeWreckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // A fixed seed makes draws from this generator repeat, so the sums and maxima sampled
        // below do not vary between runs.
        MathHelper::mt.init_genrand(5);
    }

    static ActorRunHarness::Options Options()
    {
        ActorRunHarness::Options options;
        options.tuning = []
        {
            ActorsTest::SetFlatGroundTuning();
            // Set after the flat ground tuning, so that 40 stands whatever that call chooses.
            Settings::JUMP_GRAVITY = 40.0f;
        };
        return options;
    }

    static void Textures()
    {
        BikeFrags::pBike = GameCoreTest::MakeTexture(256, 64);
        BikeFrags::pExplosion = GameCoreTest::MakeTexture(1024, 128);
        for (int i = 0; i < BikeFrags::c_fragmentCount; ++i)
            BikeFrags::pFrag[i] = GameCoreTest::MakeTexture(i < 3 ? 32 : 16, i < 3 ? 32 : 16);
    }

    // A wreck as the hero leaves it: falling at the speed, burst at once when detonated.
    static BikeFrags* Make(ActorRunHarness& run, float fallSpeed, bool detonated, bool steep = false)
    {
        auto* wreck = static_cast<BikeFrags*>(ActorManager::Create(BikeFrags::c_actorType));
        if (wreck == nullptr)
            return nullptr;
        ActorTemplate from;
        // Init reads index as the bits of a float, so the bytes are copied. An assignment would
        // convert -3.0f to the integer -3, whose bits mean a different float.
        std::memcpy(&from.index, &fallSpeed, sizeof(float));
        // Bit 0 lands in the first byte and 0x100 in the second, so the flags stay separate: a
        // steep burst without detonation is 0x100, both together 0x101.
        from.value = (detonated ? 1 : 0) | (steep ? 0x100 : 0);
        from.context2 = &run.game;
        wreck->Init(&from);
        return wreck;
    }
};

// The limit is half of the 64 pixel frame: a depth of 31 still lifts the bike, 32 bursts it. The
// last case repeats the harmless depth of 5 with a burst already on the run record.
TEST_F(BikeWreckTest, ItSitsOnGroundUpToHalfItsHeightAndBurstsAgainstAnythingTaller)
{
    struct Case
    {
        const char* what;
        // How far the bike's box reaches into the ground, in pixels.
        int depth;
        bool earlierBurst;
        bool bursts;
    };
    const Case cases[] = {
        {"a small bump lifts it", 5, false, false},
        {"just under half its height lifts it", 31, false, false},
        {"half its height is a wall", 32, false, true},
        {"a tall step is a wall", 50, false, true},
        {"after a burst in the run it bursts where it lands", 5, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Textures();
        run.Step();
        run.GetLevel().SetVelocity(0.0f);
        // Written for every case, false included, because a burst sets this flag, and a leftover
        // true would make a small bump burst the bike.
        PickupRunRecord::current.explosion = c.earlierBurst;
        BikeFrags* wreck = Make(run, -3.0f, false);
        ASSERT_NE(wreck, nullptr);
        // Screen x is level x plus scroll, so minus the scroll puts the bike at screen x 0.
        wreck->position = _Vector2<float>(-run.GetLevel().GetScrollPosition().x, 0.0f);
        // Find the ground's top under it, then set the bike that deep into it.
        int groundTop = 0;
        // The first check is made at height 0; if nothing is touched there, the bike is put at 200
        // and brought down 4 at a time. Each check tests the height set by the pass before.
        for (float y = 200.0f; y > -200.0f && !wreck->CollidingBikeWithGround(run.game, groundTop); y -= 4.0f)
            wreck->position.y = y;
        // Asking again catches a search that ran out without touching ground, and leaves groundTop
        // filled for the sum below.
        ASSERT_TRUE(wreck->CollidingBikeWithGround(run.game, groundTop));
        const float halfHeight = static_cast<float>(PickupSupport::HalfHeight());
        // groundTop counts downwards while position.y counts upwards, hence the subtraction. With
        // a half height of 160, a ground top of 200 and a depth of 5, the bike goes to 160 + 32 -
        // 200 + 64 - 5 = 51.
        wreck->position.y = halfHeight + c_bikeHeight / 2.0f - static_cast<float>(groundTop) + c_bikeHeight -
                            static_cast<float>(c.depth);
        const float before = wreck->position.y;
        wreck->Update(run.game);
        EXPECT_EQ(wreck->exploded, c.bursts);
        if (!c.bursts)
        {
            // Lifted onto the ground, bounced at half its fall speed, spinning back harder.
            EXPECT_FLOAT_EQ(wreck->position.y, before + static_cast<float>(c.depth) + 1.5f);
            // The fall speed of -3 comes back as exactly 1.5, and the same step already adds it to
            // the height: a depth of 5 raises the bike by 6.5. Spin goes from its default 3.0 to
            // -4.2, a factor of -1.4.
            EXPECT_FLOAT_EQ(wreck->verticalSpeed, 1.5f);
            EXPECT_FLOAT_EQ(wreck->spin, -4.2f);
        }
        BikeFrags::UnloadContent();
    }
}

TEST_F(BikeWreckTest, DetonatedPiecesFlyMostlyUpAndANormalBurstThrowsThemFar)
{
    struct Case
    {
        const char* what;
        bool detonated;
        bool steep;
        float horizontalFactor;
        float verticalFactor;
    };
    const Case cases[] = {
        {"detonated", true, false, 0.25f, 1.0f},
        {"a normal burst", false, false, 3.0f, 1.0f},
        {"a steep burst flies up three times as fast", false, true, 3.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        const float dt = run.game.m_fixedStep;
        double sumX = 0.0;
        double sumY = 0.0;
        float mostX = 0.0f;
        bool allUp = true;
        // Thirty wrecks of seven pieces give 210 samples, enough for the comparisons of sums and
        // the largest speed after the loop.
        for (int i = 0; i < 30; ++i)
        {
            BikeFrags* wreck = Make(run, 0.0f, c.detonated, c.steep);
            ASSERT_NE(wreck, nullptr);
            // A wall or the left edge bursts a rolling bike with neither flag.
            if (!c.detonated && !c.steep)
                wreck->SetupExplosion(false, false, &run.game);
            ASSERT_TRUE(wreck->exploded);
            for (const BikeFrags::Fragment& piece : wreck->fragments)
            {
                // sin of 45 to 134 degrees times 100 to 549, and cos times 300 to 799.
                EXPECT_LE(std::fabs(piece.velocityX), 549.0f * dt * c.horizontalFactor + 1e-4f);
                // The smallest sine in the range is 0.7071, at 45 degrees, so 0.69 leaves a little
                // room. For a normal burst the floor is 0.69 * 100 * 3 = 207 units a second, times
                // dt.
                EXPECT_GE(std::fabs(piece.velocityX), 0.69f * 100.0f * dt * c.horizontalFactor);
                // The cosine is largest in size at 45 degrees, 0.70711, and 0.7072 sits just above
                // it.
                EXPECT_LE(std::fabs(piece.velocityY), 0.7072f * 799.0f * dt * c.verticalFactor + 1e-4f);
                EXPECT_GT(piece.velocityX, 0.0f);
                sumX += std::fabs(piece.velocityX);
                sumY += std::fabs(piece.velocityY);
                mostX = std::max(mostX, std::fabs(piece.velocityX));
                // Past 90 degrees the cosine turns negative, so some pieces of an ordinary burst
                // start downwards. One such piece clears the flag for the whole sample.
                allUp = allUp && piece.velocityY >= 0.0f;
                EXPECT_FLOAT_EQ(piece.damping, 0.98f);
            }
            wreck->kill = true;
            ActorManager::Update(run.game);
        }
        if (c.detonated)
        {
            EXPECT_LT(sumX, sumY);
        }
        else if (!c.steep)
        {
            // With evenly spread draws the horizontal mean is near 879 and the vertical near 203,
            // well beyond double. Tripling the vertical speed brings the ratio down to about 1.4,
            // so the steep case is left out of this check.
            EXPECT_GT(sumX, 2.0 * sumY);
        }
        // The bounds above would also pass if all pieces were slow; this shows that the upper half
        // of the speed range is reached.
        EXPECT_GT(mostX, 0.5f * 549.0f * dt * c.horizontalFactor);
        EXPECT_EQ(allUp, c.steep);
    }
}

TEST_F(BikeWreckTest, ItGoes1200MsAfterTheBurstAndFifteenFadingStepsAndHoldsTheDeathDialogTillThen)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Textures();
    ASSERT_TRUE(ActorManager::HasActionResolved());
    BikeFrags* wreck = Make(run, 0.0f, true);
    ASSERT_NE(wreck, nullptr);
    wreck->position = _Vector2<float>(-run.GetLevel().GetScrollPosition().x, 40.0f);
    EXPECT_FALSE(ActorManager::HasActionResolved());

    // The steps whose timer is still not below 0, in the wreck's own arithmetic.
    const float ms = run.game.m_fixedStep * 1000.0f;
    int steady = 0;
    // The count starts one step down because the timer is reduced before it is tested. Repeated
    // subtraction keeps the same rounding as the wreck, which a division might not. With 20 ms
    // steps it runs from 1180 down to 0, and 0 still counts: 60 steps.
    for (float timer = BikeFrags::c_fadeTime - ms; !(timer < 0.0f); timer -= ms)
        ++steady;
    run.Step(steady);
    EXPECT_EQ(wreck->alpha, 255);
    for (int fading = 1; fading < 15; ++fading)
    {
        run.Step();
        // The manager is asked before alpha is read, since a wreck that went too early must not be
        // dereferenced.
        ASSERT_TRUE(ActorManager::IsValidActor(wreck));
        // Each step takes 17 off: 238 after the first, 17 after the fourteenth. The fifteenth
        // reaches 0, as 15 * 17 = 255, and the wreck goes in that step.
        EXPECT_EQ(wreck->alpha, 255 - 17 * fading);
        EXPECT_FALSE(ActorManager::HasActionResolved());
    }
    // The fragments fade with the alpha.
    run.DrawFrame();
    const std::vector<Batch::RecordedQuad> pieces = run.QuadsInLayer(8);
    ASSERT_EQ(pieces.size(), static_cast<size_t>(BikeFrags::c_fragmentCount));
    EXPECT_EQ(pieces[0].quad.m_colour.PlatformColour() >> 24, 17u);
    run.Step();
    EXPECT_FALSE(ActorManager::IsValidActor(wreck));
    EXPECT_TRUE(ActorManager::HasActionResolved());
    BikeFrags::UnloadContent();
}

TEST_F(BikeWreckTest, ABikeRollingOffTheLeftEdgeBurstsAtTheEdge)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Textures();
    BikeFrags* wreck = Make(run, 0.0f, false);
    ASSERT_NE(wreck, nullptr);
    const float edge = -g_logicalWindowSize.width * 0.5f;
    const float scroll = run.GetLevel().GetScrollPosition().x;
    wreck->position = _Vector2<float>(edge - scroll - 40.0f, 60.0f);
    wreck->Update(run.game);
    EXPECT_TRUE(wreck->exploded);
    EXPECT_TRUE(wreck->explosionShowing);
    // 256 / 8 is 32, half of one 64 pixel frame. The bike started 40 beyond the edge, so the burst
    // has moved it back to 32 beyond.
    EXPECT_FLOAT_EQ(wreck->position.x + scroll + 256.0f / 8.0f, edge);
    EXPECT_TRUE(PickupRunRecord::current.explosion);
    BikeFrags::UnloadContent();
}
TEST_F(BikeWreckTest, ThePiecesKillTheMonstersTheyTouchAndCountEachOnce)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    MonsterTest::SetMonsterTuning();
    Textures();
    Zombie::pTexture = GameCoreTest::MakeTexture(512, 512);
    const float scroll = run.GetLevel().GetScrollPosition().x;
    const auto zombieAt = [&](float x)
    {
        auto* zombie = static_cast<Zombie*>(ActorManager::Create(ActorZombie));
        if (zombie == nullptr)
            return zombie;
        ActorTemplate from;
        zombie->Init(&from);
        zombie->position = _Vector2<float>(x - scroll, 30.0f);
        // Set by hand, because this test calls no update that could work it out.
        zombie->onScreen = true;
        return zombie;
    };
    Zombie* touched = zombieAt(20.0f);
    Zombie* apart = zombieAt(100.0f);
    ASSERT_NE(touched, nullptr);
    ASSERT_NE(apart, nullptr);
    BikeFrags* wreck = Make(run, 0.0f, true);
    ASSERT_NE(wreck, nullptr);
    wreck->position = touched->position;
    run.game.runCounters.bikeWreckKills = 0;
    // Every piece still lies on the wreck's point: seven touches, one kill.
    wreck->CollideWithMonsters(run.game);
    // The second pass meets a zombie already marked as dying, and must not raise the count again.
    wreck->CollideWithMonsters(run.game);
    EXPECT_EQ(touched->nextState, Monster::StateDying);
    EXPECT_NE(apart->nextState, Monster::StateDying);
    EXPECT_EQ(run.game.runCounters.bikeWreckKills, 1);
    BikeFrags::UnloadContent();
    // BikeFrags::UnloadContent() does not cover the zombie's static texture, so it is released
    // here.
    Zombie::pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}
} // namespace
