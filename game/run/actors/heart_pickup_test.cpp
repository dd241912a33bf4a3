// The floating pickups in a real run: the lives a heart gives, the effect names they take, where
// they hover, and the Cogling taken by touch or under the magnet.

#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/heart_pickup.h"

#include "game/core/game_core_test_support.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/cogling_pickup.h"
#include "game/run/actors/magic_particle_manager.h"
#include "game/run/actors/pickup_effects.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;

// Refers to the accessor rather than to a context, so nothing is created until a test calls
// Context().
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Runs the pickups against global settings, economy records and the character list. These outlive
// a single test, so the fixture resets them around each one.
class PickupRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // Has to be read before ResetSettings, so that TearDown can put back the value from before
        // the test.
        m_heartCount = Settings::HEART_COUNT;
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        m_ladder.Unlock(10);
    }
    void TearDown() override
    {
        Settings::HEART_COUNT = m_heartCount;
        EconomyTest::ResetEconomy();
    }

    static ActorRunHarness::Options Options()
    {
        ActorRunHarness::Options options;
        // The tests place pickups relative to run.hero, and a heart without a hero can be neither
        // pulled nor taken.
        options.hero = true;
        return options;
    }

    // A character whose level maximum of hearts is the given one, in place of the content's.
    static void Economy(int maximumLives)
    {
        PlayerCosmetics::CosmeticInfo character;
        character.m_id = "rufus";
        PlayerCosmetics::CosmeticStatInfo hearts;
        hearts.m_type = PlayerCosmetics::STAT_HP;
        // A single level, 0, is enough because HeartPickup::Take asks for the maximum at level 0.
        hearts.m_levels = {0};
        hearts.m_values = {maximumLives};
        character.m_stats.push_back(hearts);
        // Replaces the whole list, so no other character's hearts can supply the maximum.
        PlayerCosmetics::characterList = {character};
    }

    // Creates a pickup at a place given in screen coordinates from the centre. It returns null
    // when creation fails, so callers assert on the result before using it.
    template <typename T>
    static T* Make(ActorRunHarness& run, float x, float y)
    {
        auto* pickup = static_cast<T*>(ActorManager::Create(T::c_actorType));
        if (pickup == nullptr)
            return nullptr;
        pickup->Init(nullptr);
        // Takes the scroll out because UpdateView adds it back: with a scroll of -500, x = 80 is
        // stored as 580 and is seen at 80 again.
        pickup->position = _Vector2<float>(x - run.GetLevel().GetScrollPosition().x, y);
        return pickup;
    }

    // With no offset the pickup lies on the hero, so the next step takes it without any magnet.
    template <typename T>
    static T* AtHero(ActorRunHarness& run, float dx = 0.0f, float dy = 0.0f)
    {
        const _Vector2<float> at = run.hero->GetPosition();
        return Make<T>(run, at.x + dx, at.y + dy);
    }

    // Looks for the exact line anywhere in the records, so unrelated entries and their order do
    // not matter.
    static bool Recorded(const std::string& line)
    {
        const std::vector<std::string>& records = EconomyTest::Records();
        return std::find(records.begin(), records.end(), line) != records.end();
    }

private:
    float m_heartCount = 0.0f;
    EconomyTest::TestLadder m_ladder;
};

TEST_F(PickupRunTest, AHeartGivesUpToTenLivesWithinTheLevelMaximumAndTheHerosCap)
{
    struct Case
    {
        const char* what;
        int lives;
        int maximum;
        int cap;
        int after;
    };
    // Between them the rows let each limit decide once: the level maximum, the hero's cap, the ten
    // lives of one heart, and the lives already held.
    const Case cases[] = {
        {"5 lives and a maximum of 12 give 12, not 15", 5, 12, 20, 12},
        {"the hero's cap limits it further", 5, 12, 8, 8},
        {"ten more at most", 5, 30, 40, 15},
        {"more lives than the maximum are kept", 14, 12, 20, 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy(c.maximum);
        // Starts below every expected count, so the setting must be raised in each case; Take
        // leaves it alone when it is already high enough.
        Settings::HEART_COUNT = 0.0f;
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        hero->lives = hero->runLives = c.lives;
        hero->livesCap = c.cap;
        HeartPickup* heart = AtHero<HeartPickup>(run);
        ASSERT_NE(heart, nullptr);
        run.Step();
        EXPECT_EQ(heart->collected, 1);
        EXPECT_EQ(hero->lives, c.after);
        EXPECT_EQ(hero->runLives, c.after);
        EXPECT_EQ(hero->heartPickups, 1);
        // Leaves the hero's cap out on purpose: in the second case the setting is 12 although the
        // hero ends with 8 lives.
        EXPECT_FLOAT_EQ(Settings::HEART_COUNT, static_cast<float>(std::max(c.lives, std::min(c.lives + 10, c.maximum))));
        // Expected to be 1 in every case although Take increments it, so the count has to start
        // afresh with each run.
        EXPECT_EQ(PickupRunRecord::current.heartsTaken, 1);
        // Taken, the heart shows its effect where it was from the next step.
        run.Step();
        EXPECT_TRUE(PickupEffects::IsRunning(heart->emitterName));
    }
}

TEST_F(PickupRunTest, HeartHitStartsOnceUnderTheHeartsNameWhichIsFreeTheUpdateAfterItEnds)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Economy(3);
    MagicParticleManager& effects = GetMagicParticleManager();
    ASSERT_TRUE(effects.IsInitialised());
    HeartPickup* heart = AtHero<HeartPickup>(run);
    ASSERT_NE(heart, nullptr);
    const Plinth::AsciiString name(heart->emitterName.c_str());
    // The frame: the actors, then the named effects, as the game steps them.
    const auto frame = [&]
    {
        // The order matters to the checks below: an effect added by an actor's update is already
        // stepped once by the manager in the same frame.
        run.Step();
        effects.Update(run.game.m_fixedStep);
    };
    frame();
    ASSERT_EQ(heart->collected, 1);
    // Update calls Take as its last act, so the effect is not there yet; the following update
    // finds the heart collected and starts it.
    EXPECT_FALSE(effects.IsEmitterRunning(name, true));
    frame();
    ASSERT_TRUE(effects.IsEmitterRunning(name, false));
    // Compared by address only: a held reference would keep the effect alive.
    const Plinth::IPlinthParticleEmitter* started = effects.FindEmitter(name).GetPtr();
    ASSERT_NE(started, nullptr);
    int frames = 0;
    // The limit of 600 frames turns an effect that never ends into a failed check instead of a
    // hang.
    while (effects.IsEmitterRunning(name, true) && frames < 600)
    {
        // The same effect throughout: the heart never starts it again.
        EXPECT_EQ(effects.FindEmitter(name).GetPtr(), started);
        frame();
        ++frames;
    }
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, 600) << "the effect never ended";
    EXPECT_FALSE(effects.FindEmitter(name));
    // The heart is still collected and goes on calling Move with a name that has ended. The
    // unchanged count shows that this brings no effect back.
    const size_t named = effects.GetNamedCount();
    frame();
    EXPECT_FALSE(effects.IsEmitterRunning(name, true));
    EXPECT_EQ(effects.GetNamedCount(), named);
}

// Needs no run or graphics context, since Init only resets fields and takes a number. Starting at
// 8 and 9 makes both counters wrap within three pickups, at different moments, which shows that
// they are independent.
TEST(PickupEmitterNames, EachKindNumbersItsEffectsFromOneToNineAndWrapsAround)
{
    PickupRunRecord::nextHeartEmitter = 8;
    PickupRunRecord::nextCoglingEmitter = 9;
    std::vector<std::string> hearts;
    std::vector<std::string> coglings;
    for (int i = 0; i < 3; ++i)
    {
        HeartPickup heart;
        heart.Init(nullptr);
        hearts.push_back(heart.emitterName);
        CoglingPickup cogling;
        cogling.Init(nullptr);
        coglings.push_back(cogling.emitterName);
        cogling.Destroy();
    }
    EXPECT_EQ(hearts, (std::vector<std::string>{"heartPickup_8", "heartPickup_9", "heartPickup_1"}));
    EXPECT_EQ(coglings, (std::vector<std::string>{"coglingPickup_9", "coglingPickup_1", "coglingPickup_2"}));
    // A counter out of its range starts again at 1.
    PickupRunRecord::nextHeartEmitter = 0;
    EXPECT_EQ(PickupRunRecord::TakeEmitterNumber(PickupRunRecord::nextHeartEmitter), 1);
    // The counter holds the number to give out next, so after giving 1 it stands at 2.
    EXPECT_EQ(PickupRunRecord::nextHeartEmitter, 2);
}

TEST_F(PickupRunTest, APickupAboveTheScreenIsHeldJustBelowItsTop)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Economy(3);
    // Must match the limit computed in UpdateView, 16 units below the upper edge.
    const float top = g_logicalWindowSize.height * 0.5f - 16.0f;
    // Far ahead of the hero so that nothing takes them.
    HeartPickup* heart = Make<HeartPickup>(run, 80.0f, 1000.0f);
    CoglingPickup* cogling = Make<CoglingPickup>(run, 80.0f, top + 0.5f);
    // Already under the limit, so it has to stay put: the clamp is an upper bound and does not
    // pull pickups up to it.
    HeartPickup* low = Make<HeartPickup>(run, 80.0f, top - 10.0f);
    ASSERT_NE(heart, nullptr);
    ASSERT_NE(cogling, nullptr);
    ASSERT_NE(low, nullptr);
    run.Step();
    EXPECT_FLOAT_EQ(heart->position.y, top);
    EXPECT_FLOAT_EQ(cogling->position.y, top);
    EXPECT_FLOAT_EQ(low->position.y, top - 10.0f);
}

TEST_F(PickupRunTest, APickupLeftBehindGoesAndACoglingLeavesThePlayFree)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Economy(3);
    // The same left limit as in UpdateView, 64 units beyond the screen edge. Pickups one unit to
    // either side of it show which are dropped.
    const float edge = -static_cast<float>(PickupSupport::HalfWidth()) - 64.0f;
    HeartPickup* heart = Make<HeartPickup>(run, edge - 1.0f, 0.0f);
    CoglingPickup* cogling = Make<CoglingPickup>(run, edge - 1.0f, 0.0f);
    HeartPickup* inside = Make<HeartPickup>(run, edge + 1.0f, 0.0f);
    // Checked beforehand so that the false results after the update prove a change rather than a
    // state that never began.
    ASSERT_TRUE(PickupRunRecord::current.coglingInPlay);
    ASSERT_TRUE(PickupEffects::IsRunning(CoglingPickup::c_sparkleName));
    // Scrolling could carry the pickup that is one unit inside across the edge, so the level is
    // held still.
    run.GetLevel().SetVelocity(0.0f);
    ActorManager::Update(run.game);
    // The two pointers are only passed to the validity check and not followed, because their
    // actors should be gone by now.
    EXPECT_FALSE(ActorManager::IsValidActor(heart));
    EXPECT_FALSE(ActorManager::IsValidActor(cogling));
    EXPECT_TRUE(ActorManager::IsValidActor(inside));
    EXPECT_TRUE(inside->onScreen);
    EXPECT_FALSE(PickupRunRecord::current.coglingInPlay);
    EXPECT_FALSE(PickupEffects::IsRunning(CoglingPickup::c_sparkleName));
}

TEST_F(PickupRunTest, ACoglingTakenUnderTheMagnetVanishesAtOnceAndOneTakenByTouchFades)
{
    struct Case
    {
        const char* what;
        bool magnet;
        // Where it starts, from the hero.
        float dx;
        float dy;
    };
    // The second start is about 72 units away (60 and 40 squared make 5200), within the magnet's
    // reach of 100 but too far for the boxes to touch, so only the pull can bring it in.
    const Case cases[] = {
        {"taken by touch", false, 0.0f, 0.0f},
        {"pulled in by the magnet", true, 60.0f, 40.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy(3);
        Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
        cache->addSpriteFramesWithFile(Plinth::AsciiString("spritesheets/hud.plist"));
        // Without this, an empty layer in the magnet case might only mean that the picture was not
        // loaded.
        ASSERT_TRUE(cache->spriteFrameByName("rivetkin-bot.png"));
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        if (c.magnet)
            hero->StartMegaMagnet(run.game, 15.0f);
        CoglingPickup* cogling = AtHero<CoglingPickup>(run, c.dx, c.dy);
        ASSERT_NE(cogling, nullptr);
        // Touch needs one step and the magnet several, so the loop stops at the first step that
        // takes the cogling. The assertion after it catches a run through all 120.
        for (int i = 0; i < 120 && !cogling->collected; ++i)
            run.Step();
        ASSERT_TRUE(cogling->collected);
        EXPECT_EQ(cogling->pulled, c.magnet);
        EXPECT_TRUE(Recorded("cogling found 1"));
        EXPECT_TRUE(Recorded("analytics cogling_pickup 1"));
        EXPECT_FALSE(PickupEffects::IsRunning(CoglingPickup::c_sparkleName));
        run.Step();
        EXPECT_TRUE(PickupRunRecord::current.coglingCollected);
        EXPECT_TRUE(PickupEffects::IsRunning(cogling->emitterName));

        std::vector<uint32_t> alphas;
        for (int i = 0; i < 3; ++i)
        {
            run.DrawFrame();
            // Layer 7 is the one the pickups are drawn in; the top byte of the platform colour is
            // its alpha.
            for (const Batch::RecordedQuad& quad : run.QuadsInLayer(7))
                alphas.push_back(quad.quad.m_colour.PlatformColour() >> 24);
        }
        if (c.magnet)
        {
            EXPECT_TRUE(alphas.empty());
        }
        else
        {
            // Fading by 0.05 a draw.
            std::vector<uint32_t> fading;
            // Subtracts step by step from 1, giving 255 and then 0.95 * 255 = 242.25, rounded to
            // 242.
            for (float fade = 1.0f; fading.size() < 3; fade -= 0.05f)
                fading.push_back(static_cast<uint32_t>(std::lround(fade * 255.0f)));
            // Comparing the whole list also checks that each of the three draws added exactly one
            // quad.
            EXPECT_EQ(alphas, fading);
        }
    }
}
} // namespace
