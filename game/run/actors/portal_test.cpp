// The main menu's portal in a run of actors: its six sprites and their anchors, the lights over
// time, the coin magnet shown once owned and the glow pulses after a purchase.

#include "game/core/game_interfaces.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/portal.h"
#include "game/run/actors/static_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

// Filled by Anchors in binding order. It outlives each test, so SetUp clears it.
std::vector<std::pair<std::string, Actor*>> s_bound;

// Gives each test a fresh run and a reset economy. The anchors are optional: a test that doesn't
// call InstallAnchors runs without menu screens.
class PortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which can therefore meet an
        // empty run.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        s_bound.clear();
        EconomyTest::ResetEconomy();
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
    }
    void TearDown() override
    {
        run.reset();
        // Takes the anchors out again, so the next test starts without them.
        SetGameScreens(nullptr);
        EconomyTest::ResetEconomy();
    }

    // The main menu's anchors, all but the missing ones.
    struct Anchors : GameScreens
    {
        bool BindMenuActor(const char* path, Actor* actor) override
        {
            // Refuses one path without recording it, to act as a layout that lacks this anchor.
            if (std::string(path) == "@CoinMagnetGlowPos")
                return false;
            s_bound.emplace_back(path, actor);
            return true;
        }
    };
    static void InstallAnchors()
    {
        // Static because SetGameScreens is given its address, which must stay valid after this
        // function returns.
        static Anchors s_anchors;
        SetGameScreens(&s_anchors);
    }

    // Init creates and binds the sprites, so InstallAnchors has to come before this call. The null
    // template is fine because Portal::Init doesn't read it.
    Portal* Make()
    {
        Actor* actor = ActorManager::Create(ActorPortal);
        if (actor == nullptr)
            return nullptr;
        actor->Init(nullptr);
        return static_cast<Portal*>(actor);
    }

    float Dt() const { return run->game.m_fixedStep; }
    // Whole steps for a span of seconds, rounded up.
    int StepsFor(float seconds) const { return static_cast<int>(std::ceil(seconds / Dt())); }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

TEST_F(PortalTest, InitMakesTheSixSpritesAndBindsEachToItsAnchor)
{
    InstallAnchors();
    Portal* portal = Make();
    ASSERT_NE(portal, nullptr);
    struct Expected
    {
        StaticSprite* sprite;
        const char* frame;
        bool enabled;
        int layer;
        const char* anchor;
    };
    // Rows follow the order in which Init makes the sprites, since s_bound is later compared as a
    // sequence.
    const Expected expected[] = {
        {portal->portalLight, "lab_02_rightscoop_light", false, 0, "@PortalLightPos"},
        {portal->redLight, "lab_lights_red", false, 0, "@PortalRedLightPos"},
        {portal->portalScoop, "lab_02_rightscoop", true, StaticSprite::c_frontLayer, "@PortalPos"},
        {portal->greenLight, "lab_lights_green", false, StaticSprite::c_frontLayer, "@PortalGreenLightPos"},
        {portal->magnetGlow, "lab_magnet_glow", false, StaticSprite::c_frontLayer, "@CoinMagnetGlowPos"},
        {portal->coinMagnet, "lab_magnet", false, StaticSprite::c_frontLayer, "@CoinMagnetPos"},
    };
    std::vector<std::pair<std::string, Actor*>> wanted;
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.frame);
        ASSERT_NE(e.sprite, nullptr);
        EXPECT_EQ(e.sprite->type, ActorStaticSprite);
        EXPECT_EQ(e.sprite->frameName, e.frame);
        EXPECT_EQ(e.sprite->frameCount, 0);
        EXPECT_EQ(e.sprite->enabled, e.enabled);
        EXPECT_EQ(e.sprite->layer, e.layer);
        EXPECT_FALSE(e.sprite->inWorld);
        // The refused anchor never reaches s_bound, so it is left out here too.
        if (std::string(e.anchor) != "@CoinMagnetGlowPos")
            wanted.emplace_back(e.anchor, e.sprite);
    }
    // In the order made; the glow's missing anchor leaves it where it was made.
    EXPECT_EQ(s_bound, wanted);
    EXPECT_EQ(portal->magnetGlow->position.x, 0.0f);
    EXPECT_EQ(portal->magnetGlow->position.y, 0.0f);
}

TEST_F(PortalTest, WithoutTheMenuNothingIsBoundAndTheLightsStillRun)
{
    Portal* portal = Make();
    ASSERT_NE(portal, nullptr);
    EXPECT_NE(portal->portalScoop, nullptr);
    // The update that takes the countdown below 0 doesn't switch the lights; the next one does.
    // The extra steps cover that.
    run->Step(StepsFor(Portal::c_idleSignalDelay) + 2);
    EXPECT_TRUE(portal->redLight->enabled);
}

TEST_F(PortalTest, TheRedLightShowsAfterTheIdleDelayAndThePortalLightFadesInAndOut)
{
    Portal* portal = Make();
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(portal->lit);
    EXPECT_EQ(portal->lightAlpha, 0.0f);
    // Portal never turns the green light on, so it is lit by hand to make its switching off
    // visible.
    portal->greenLight->SetEnabled(true);

    // Waiting: nothing changes until the countdown has run below 0.
    const int idle = StepsFor(Portal::c_idleSignalDelay);
    // One step short of the delay, the countdown has not yet gone below 0.
    run->Step(idle - 1);
    EXPECT_FALSE(portal->redLight->enabled);
    EXPECT_TRUE(portal->greenLight->enabled);
    EXPECT_FALSE(portal->portalLight->enabled);
    run->Step(2);
    EXPECT_LT(portal->countdown, 0.0f);
    EXPECT_TRUE(portal->redLight->enabled);
    EXPECT_FALSE(portal->greenLight->enabled);

    // Lit: up at 500 a second to full, the light shown with that alpha.
    struct Phase
    {
        bool lit;
        int steps;
        float alpha;
        bool lightShown;
    };
    const float up = 500.0f * Dt();
    const float down = 300.0f * Dt();
    // The phases run on from one another. The second row expects 3 * up because its two steps
    // follow the first row's one. The third has enough steps to reach 255 from 0, so it also tests
    // the clamp. The fade begins on the first unlit step because the countdown has already run
    // out.
    const Phase phases[] = {
        {true, 1, up, true},
        {true, 2, 3.0f * up, true},
        {true, StepsFor(255.0f / 500.0f), 255.0f, true},
        // Put out: down at 300 a second, hidden once at 0.
        {false, 1, 255.0f - down, true},
        {false, StepsFor(255.0f / 300.0f), 0.0f, false},
    };
    for (const Phase& phase : phases)
    {
        portal->lit = phase.lit;
        run->Step(phase.steps);
        SCOPED_TRACE(testing::Message() << "lit " << phase.lit << ", alpha " << phase.alpha);
        EXPECT_NEAR(portal->lightAlpha, phase.alpha, 1e-3f);
        EXPECT_NEAR(portal->portalLight->alpha, phase.alpha, 1e-3f);
        EXPECT_EQ(portal->portalLight->enabled, phase.lightShown);
    }
}

TEST_F(PortalTest, TheMagnetShowsOnceOwnedAndEachGlowPulsesForItsOwnThirtyRadians)
{
    Portal* portal = Make();
    ASSERT_NE(portal, nullptr);
    run->Step();
    EXPECT_FALSE(portal->coinMagnet->enabled);
    EconomyTest::OwnedItems owned;
    owned.Add("CoinMagnet");
    run->Step();
    EXPECT_TRUE(portal->coinMagnet->enabled);

    portal->GlowCoinMagnet();
    // Puts the two pulses three steps apart, an offset the step counts at the end rely on.
    run->Step(3);
    portal->GlowCoinMagnet();
    ASSERT_EQ(portal->glows.size(), 2u);
    EXPECT_EQ(portal->glows[0].first, portal->magnetGlow);
    EXPECT_EQ(portal->glows[1].first, portal->magnetGlow);
    run->Step();
    const float phase = portal->glows[1].second;
    EXPECT_NEAR(phase, 8.0f * Dt(), 1e-5f);
    EXPECT_TRUE(portal->magnetGlow->enabled);
    // Both pulses write to the one sprite, and the newer is handled last, so its phase decides the
    // alpha.
    EXPECT_NEAR(portal->magnetGlow->alpha, std::sin(phase) * 127.0f + 127.0f, 1e-3f);

    // The first pulse ends three steps before the second.
    const int life = StepsFor(Portal::c_glowEnd / 8.0f);
    // The first pulse has already had 4 steps, so this takes it to life - 1, its last step in the
    // list.
    run->Step(life - 4 - 1);
    EXPECT_EQ(portal->glows.size(), 2u);
    run->Step();
    EXPECT_EQ(portal->glows.size(), 1u);
    // The second pulse stood at life - 3 and now reaches life - 1, so it is still listed.
    run->Step(2);
    EXPECT_EQ(portal->glows.size(), 1u);
    run->Step();
    EXPECT_TRUE(portal->glows.empty());
    // The final step of the last pulse hid the sprite before its entry was removed.
    EXPECT_FALSE(portal->magnetGlow->enabled);
}
} // namespace
