// The combo blades in a run over the built content, with the run's hero: the special attack that
// makes them, the fade and the speed-up, the boost when the hero dies, the area they live in, the
// monsters they kill, the in-game screen's components that follow them and the level-transition
// clear that keeps them.

#include "game/run/actors/combo_blade.h"

#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/player.h"
#include "game/run/actors/target_monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using AttackTest::PlaceStill;
using AttackTest::StillMonster;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// The screens' component calls: "path actor|none trail".
std::vector<std::string>& ComponentCalls()
{
    // One log for the whole process, so it outlives a single test and has to be cleared between
    // them.
    static std::vector<std::string> s_calls;
    return s_calls;
}

class BladeRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        ActorsTest::ActorRunHarness::Options options;
        // Without the hero option the null check below would have nothing to pass on, and hero()
        // dereferences that pointer.
        options.hero = true;
        run = std::make_unique<ActorsTest::ActorRunHarness>(options);
        ASSERT_TRUE(run->IsStarted());
        ASSERT_NE(run->hero, nullptr);
        // Blades deleted while the previous test was torn down may have added calls of their own.
        ComponentCalls().clear();
        SetGameScreens(&m_screens);
    }
    void TearDown() override
    {
        // The run goes first: a blade deleted with it still reports to the screens from its
        // destructor.
        run.reset();
        SetGameScreens(nullptr);
    }

    struct BladeComponents : GameScreens
    {
        void ShowActorInComponent(const char* path, Actor* actor, int trail) override
        {
            ComponentCalls().push_back(std::string(path) + (actor != nullptr ? " actor " : " none ") +
                                       std::to_string(trail));
        }
    };
    BladeComponents m_screens;

    Player& hero() { return *static_cast<Player*>(run->hero); }
    GameContext& game() { return run->game; }

    // Sets a blade up as the hero would, at a chosen place. The actor manager keeps the blade, so
    // the pointer is good only until the manager removes it. Null is returned for the caller to
    // assert on, as the fatal gtest assertions need a function returning void.
    ComboBlade* MakeBlade(float x, float y, _Vector2<float> velocity, int index = 0)
    {
        auto* blade = static_cast<ComboBlade*>(ActorManager::Create(ActorComboBlade));
        if (blade == nullptr)
            return nullptr;
        blade->position = _Vector2<float>(x, y);
        blade->Init(velocity, index);
        return blade;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

TEST_F(BladeRun, TheSpecialAttackStrikesWhatIsInReachAndSendsOutFourBlades)
{
    hero().GiveWeaponInitial(game(), WEAPON_ZESTREL_BLADE);
    hero().SetComboMeter(game(), hero().GetMaxComboMeter());
    const _Vector2<float> at = hero().position;
    // The reach: 16 behind to 128 ahead, within 32 up or down.
    StillMonster* inReach = PlaceStill(run->GetLevel(), at.x + 100.0f, at.y + 20.0f, 150);
    // Two units past the reach ahead, while the next one is well within it lengthways but 8 too
    // high, so each tests one limit alone.
    StillMonster* tooFar = PlaceStill(run->GetLevel(), at.x + 130.0f, at.y, 150);
    StillMonster* tooHigh = PlaceStill(run->GetLevel(), at.x + 50.0f, at.y + 40.0f, 150);
    ASSERT_NE(inReach, nullptr);
    ASSERT_NE(tooFar, nullptr);
    ASSERT_NE(tooHigh, nullptr);
    hero().FireSpecialAttack(game());

    EXPECT_EQ(inReach->health, 50);
    EXPECT_EQ(tooFar->health, 150);
    EXPECT_EQ(tooHigh->health, 150);
    std::vector<ComboBlade*> blades;
    // GetActor gives null past the last blade, which ends the walk; the checks below rely on the
    // blades coming back in the order of their index.
    for (int i = 0; ActorManager::GetActor(ActorComboBlade, -1, i) != nullptr; ++i)
        blades.push_back(static_cast<ComboBlade*>(ActorManager::GetActor(ActorComboBlade, -1, i)));
    ASSERT_EQ(blades.size(), 4u);
    const float fan[] = {-30.0f, -10.0f, 10.0f, 30.0f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const ComboBlade& blade = *blades[static_cast<size_t>(i)];
        EXPECT_TRUE(blade.alive);
        EXPECT_EQ(blade.position.x, at.x);
        EXPECT_EQ(blade.position.y, at.y);
        EXPECT_EQ(blade.frame, i);
        EXPECT_EQ(blade.alpha, 0);
        EXPECT_FLOAT_EQ(blade.velocity.y, fan[i]);
        // A whole roll of a fifth of a unit over 100.
        EXPECT_GE(blade.velocity.x, 100.0f);
        EXPECT_LT(blade.velocity.x, 120.0f);
        // Checks that the speed is a whole number of fifths: 113.4 gives 67, and the remainder is
        // the 0.01 added. That shift is needed because rounding may give 66.9999, whose remainder
        // would otherwise be near 1.
        EXPECT_NEAR(std::fmod((blade.velocity.x - 100.0f) / 0.2f + 0.01f, 1.0f), 0.01f, 0.02f);
        // Init makes the first call for each blade, so the log's first four entries follow the
        // index.
        EXPECT_EQ(ComponentCalls()[static_cast<size_t>(i)], ".InGame@Combo" + std::to_string(i + 1) + " actor 1");
    }
    EXPECT_FALSE(ActorManager::HasActionResolved());
}

TEST_F(BladeRun, ItFadesInOverSixtyFourStepsAndOnlyThenSpeedsUpAndLevelsOut)
{
    ComboBlade* blade = MakeBlade(-150.0f, 0.0f, _Vector2<float>(100.0f, 10.0f));
    ASSERT_NE(blade, nullptr);
    // The fade stands at 252 after 63 steps and is capped at 255 on the 64th. Update tests it
    // before raising it, so only steps 65 and 66 change the velocity.
    for (int step = 1; step <= 66; ++step)
    {
        SCOPED_TRACE(step);
        // Called directly instead of through run->Step, so the hero is not updated. At a speed of
        // 100 the blade would be boosted if the hero were dying.
        blade->Update(game());
        ASSERT_FALSE(blade->kill);
        EXPECT_EQ(blade->alpha, std::min(4 * step, 255));
        if (step <= 64)
        {
            EXPECT_EQ(blade->velocity.x, 100.0f);
            EXPECT_EQ(blade->velocity.y, 10.0f);
        }
    }
    // Two steps of 3 units a second more, and the climb easing off.
    EXPECT_FLOAT_EQ(blade->velocity.x, 106.0f);
    EXPECT_FLOAT_EQ(blade->velocity.y, 10.0f * 0.995f * 0.995f);
    // And a new frame every fourth step.
    EXPECT_EQ(blade->frame, 66 / 4 % 8);
}

TEST_F(BladeRun, WhenTheHeroDiesASlowBladeGainsTwoHundred)
{
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t lives;
        float speed;
        float after;
    };
    // The limit itself is tested by the last case: 150 is not below 150. The first has no lives
    // left, which matters only for a hero already in StateDead.
    const Case cases[] = {
        {"falling to its death", Player::StateFallDeath, 0, 100.0f, 300.0f},
        {"dead with a life left", Player::StateDead, 1, 100.0f, 300.0f},
        {"dead for good", Player::StateDead, 0, 100.0f, 100.0f},
        {"running", Player::StateRun, 1, 100.0f, 100.0f},
        {"dying, but the blade is fast already", Player::StateFallDeath, 0, 150.0f, 150.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComboBlade* blade = MakeBlade(-150.0f, 0.0f, _Vector2<float>(c.speed, 0.0f));
        ASSERT_NE(blade, nullptr);
        hero().currentState = c.state;
        hero().lives = c.lives;
        blade->Update(game());
        EXPECT_EQ(blade->velocity.x, c.after);
        // The boost comes before the move, so the very step that applies it already covers ground
        // at the new speed.
        EXPECT_NEAR(blade->position.x, -150.0f + c.after * game().m_fixedStep, 1e-3f);
        // Only marks the blade and lets its component go; removing it is left to the manager.
        blade->Destroy();
    }
}

TEST_F(BladeRun, ItLivesInTheAreaAroundTheScreenAndNoHigherThanItsTop)
{
    // The limits are 160 + 32 = 192 upwards and 2400 + 64 = 2464 to either side, so the cases sit
    // one unit inside and outside. The blade far below the screen shows that nothing ends it
    // there.
    struct Case
    {
        float x;
        float y;
        bool alive;
    };
    // Half the screen's height is 160; five screens across are 2400.
    const Case cases[] = {
        {0.0f, 191.0f, true},    {0.0f, 193.0f, false},   {2463.0f, 0.0f, true},
        {2465.0f, 0.0f, false},  {-2463.0f, 0.0f, true},  {-2465.0f, 0.0f, false},
        {30.0f, -1000.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        ComponentCalls().clear();
        // Zero velocity keeps the position exact through the step, and index 2 selects the
        // component Combo3.
        ComboBlade* blade = MakeBlade(c.x, c.y, _Vector2<float>(0.0f, 0.0f), 2);
        ASSERT_NE(blade, nullptr);
        run->Step();
        // A blade outside the area has been freed by now, so from here on the test does not read
        // through the pointer.
        EXPECT_EQ(ActorManager::IsValidActor(blade), c.alive);
        if (c.alive)
        {
            // The one call is Init's: a living blade tells the component nothing while it is
            // updated.
            ASSERT_EQ(ComponentCalls().size(), 1u);
            ActorManager::Clear();
            ASSERT_EQ(ComponentCalls().size(), 2u);
            EXPECT_EQ(ComponentCalls()[1], ".InGame@Combo3 none -1") << "the blade's end lets the component go";
            continue;
        }
        // Gone: the trail goes out, and the component lets go of the freed blade.
        ASSERT_EQ(ComponentCalls().size(), 3u);
        EXPECT_EQ(ComponentCalls()[1], ".InGame@Combo3 actor 0");
        EXPECT_EQ(ComponentCalls()[2], ".InGame@Combo3 none -1");
    }
}

TEST_F(BladeRun, ItKillsTheMonstersItTouchesAndIsDrawnWithTheDemonsFlames)
{
    // Index 5 sets the starting frame, and a single step does not change it, hence the 5/8 to 6/8
    // strip expected below.
    ComboBlade* blade = MakeBlade(0.0f, 0.0f, _Vector2<float>(0.0f, 0.0f), 5);
    ASSERT_NE(blade, nullptr);
    // The blade's box runs from 53 behind to 75 ahead of it, 10 below to 22 above.
    StillMonster* touched = PlaceStill(run->GetLevel(), 60.0f, 0.0f, 1000);
    StillMonster* clear = PlaceStill(run->GetLevel(), 100.0f, 0.0f, 1000);
    ASSERT_NE(touched, nullptr);
    ASSERT_NE(clear, nullptr);
    run->Step();
    EXPECT_TRUE(touched->IsDying()) << "whatever its health";
    EXPECT_FALSE(clear->IsDying());

    // Draw adds no quad while this texture is null, so the count below would fail for another
    // reason.
    ASSERT_TRUE(Demon::pFlamesTexture);
    run->DrawFrame();
    const std::vector<Batch::RecordedQuad> quads = run->QuadsInLayer(ComboBlade::c_drawLayer);
    ASSERT_EQ(quads.size(), 1u);
    const Batch::RecordedQuad& quad = quads[0];
    EXPECT_EQ(quad.quad.m_texture.GetPtr(), Demon::pFlamesTexture.GetPtr());
    // One step of the fade gives an alpha of 4, held in the top byte over plain white.
    EXPECT_EQ(quad.quad.m_colour.PlatformColour(), 0x04FFFFFFu);
    EXPECT_FLOAT_EQ(quad.quad.m_uFrom, 5.0f / 8.0f);
    EXPECT_FLOAT_EQ(quad.quad.m_uTo, 6.0f / 8.0f);
    EXPECT_FLOAT_EQ(quad.quad.m_vTo, 0.5f);
    EXPECT_FLOAT_EQ(quad.quad.m_rotation, 90.0f);
    // The starting phase is rolled, so the expected height is worked out from the blade's own
    // phase after the step.
    EXPECT_NEAR(quad.quad.m_position.y, 8.0f * std::sin(blade->swayPhase), 1e-3f);
}

TEST_F(BladeRun, TheLevelTransitionsClearKeepsTheBladesAndMovesThemBack)
{
    ComboBlade* blade = MakeBlade(100.0f, 20.0f, _Vector2<float>(120.0f, 0.0f));
    StillMonster* monster = PlaceStill(run->GetLevel(), 200.0f, 0.0f, 10);
    ASSERT_NE(blade, nullptr);
    ASSERT_NE(monster, nullptr);
    run->Step();
    // Moved after the step, so the clear sees this position: a hero at -100 makes the shift -100 +
    // 150 = 50 to the left.
    hero().position.x = -100.0f;
    const float heroX = hero().GetPosition().x;
    const float x = blade->position.x;
    ActorManager::ClearExcludingPlayer();
    // Has to be fatal, because the lines below read the blade's fields.
    ASSERT_TRUE(ActorManager::IsValidActor(blade));
    EXPECT_FALSE(ActorManager::IsValidActor(monster));
    EXPECT_FLOAT_EQ(blade->position.x, x - (heroX + 150.0f));
    EXPECT_TRUE(blade->alive);
    // Still flying, still in the component, and the action waits for it.
    run->Step();
    EXPECT_TRUE(ActorManager::IsValidActor(blade));
    EXPECT_FALSE(ActorManager::HasActionResolved());
}
} // namespace
