// The ground props in a real run with the hero running through them: each reacts once, with its
// sound and its particles; the leaves of a group crunch once between them; the sand crumbles
// through seven even frames; the bones bounce; a prop over an edge steps back 20 units once.

#include "game/run/actors/ground_props.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/player.h"
#include "game/run/level_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;
using Vec = _Vector2<float>;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

bool Alive(const Actor* actor)
{
    return ActorManager::IsValidActor(actor) && !actor->kill;
}

class GroundPropsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        MathHelper::mt.init_genrand(5);
        Player::SetEffectTrace(&effects);
    }
    void TearDown() override { Player::SetEffectTrace(nullptr); }

    static ActorRunHarness::Options Run(int environment)
    {
        ActorRunHarness::Options options;
        options.environment = environment;
        options.hero = true;
        return options;
    }

    // The hero's screen position, and a level x `ahead` units in front of it.
    static Vec HeroAt(ActorRunHarness& run) { return run.hero->GetPosition(); }
    static float AheadOfHero(ActorRunHarness& run, float ahead)
    {
        return HeroAt(run).x + ahead - run.GetLevel().GetScrollPosition().x;
    }

    // A prop as the level places one: made, initialised without a template, put at (x, y).
    template <class T>
    static T* Make(float x, float y)
    {
        T* prop = static_cast<T*>(ActorManager::Create(T::c_actorType));
        if (prop == nullptr)
            return nullptr;
        prop->Init(nullptr);
        prop->position = Vec(x, y);
        return prop;
    }

    // One step of the run, the hero jumping the opening's gap as he reaches its edge.
    static void Step(ActorRunHarness& run)
    {
        const auto* hero = static_cast<const Player*>(run.hero);
        const float front = hero->position.x - run.GetLevel().GetScrollPosition().x + 25.0f;
        for (auto* node = run.GetLevel().GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            const float left = static_cast<float>(node->value->Left());
            if (node->value->IsGap() && hero->currentState == Player::StateRun && front >= left + 4.0f &&
                front < left + 12.0f)
                run.Tap(0, run.JumpX(), 100.0f);
        }
        run.Step();
    }

    int EffectsIn(int first, int last) const
    {
        return static_cast<int>(std::count_if(effects.begin(), effects.end(),
                                              [&](int e) { return e >= first && e <= last; }));
    }

    // Steps the run with the sprite particles emptied before each step, counting the emitters
    // registered in the steps, until `done` or the budget runs out.
    int StepCountingEmitters(ActorRunHarness& run, int budget, const std::function<bool()>& done)
    {
        int emitters = 0;
        for (int i = 0; i < budget && !done(); ++i)
        {
            ParticleManager::Clear();
            Step(run);
            emitters += static_cast<int>(ParticleManager::count);
        }
        return emitters;
    }

    std::vector<int> effects;
};

TEST_F(GroundPropsTest, EachPropReactsOnceAsTheHeroRunsThroughIt)
{
    struct Case
    {
        const char* what;
        int environment;
        int type;
        // The sounds of its reaction, none when first > last.
        int firstSound;
        int lastSound;
        int emitters;
        // Still there once the hero has passed it.
        bool stays;
    };
    const Case cases[] = {
        {"leaf", 0, ActorLeaf, 12, 14, 1, false},
        {"sand", 1, ActorSand, 1, 0, 1, false},
        {"bones", 2, ActorBone, 15, 15, 0, true},
        {"newspaper", 3, ActorNewspaper, 47, 49, 1, false},
        {"puddle", 3, ActorPuddle, 9, 11, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        effects.clear();
        ActorRunHarness run(Run(c.environment));
        ASSERT_TRUE(run.IsStarted());
        ASSERT_NE(run.hero, nullptr);
        Actor* prop = ActorManager::Create(c.type);
        ASSERT_NE(prop, nullptr);
        prop->Init(nullptr);
        prop->position = Vec(AheadOfHero(run, 80.0f), HeroAt(run).y);
        const float placed = prop->position.x;
        const int lives = static_cast<const Player*>(run.hero)->lives;

        // Until the prop lies well behind the hero: the reaction and, for the puddle, the steps
        // in which the hero is still inside it.
        const auto passed = [&]
        {
            return !ActorManager::IsValidActor(prop) ||
                   prop->position.x + run.GetLevel().GetScrollPosition().x < HeroAt(run).x - 60.0f;
        };
        const int emitters = StepCountingEmitters(run, 400, passed);
        EXPECT_EQ(emitters, c.emitters);
        EXPECT_EQ(static_cast<const Player*>(run.hero)->lives, lives) << "no prop hurts";
        EXPECT_EQ(EffectsIn(c.firstSound, c.lastSound), c.firstSound <= c.lastSound ? 1 : 0) << "sounds";
        if (!c.stays)
        {
            // The sand goes once its crumble frames have run.
            StepCountingEmitters(run, 60, [&] { return !ActorManager::IsValidActor(prop); });
            EXPECT_FALSE(Alive(prop));
            continue;
        }
        ASSERT_TRUE(Alive(prop));
        if (c.type == ActorPuddle)
        {
            const auto* puddle = static_cast<const Puddle*>(prop);
            EXPECT_EQ(puddle->splashed, 1);
            EXPECT_EQ(puddle->position.x, placed);
        }
        else
        {
            EXPECT_EQ(static_cast<const Bone*>(prop)->state, Bone::StateScattered);
        }
    }
}

// The hero's hard slam hits what lies in its band, 300 points either side of him on the screen,
// through the manager: a newspaper there flies apart at once, one beyond it stays.
TEST_F(GroundPropsTest, AHardSlamSetsOffTheNewspapersInItsBand)
{
    ActorRunHarness run(Run(3));
    ASSERT_TRUE(run.IsStarted());
    ASSERT_NE(run.hero, nullptr);
    Newspaper* near = Make<Newspaper>(AheadOfHero(run, 200.0f), HeroAt(run).y);
    Newspaper* far = Make<Newspaper>(AheadOfHero(run, 340.0f), HeroAt(run).y);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    run.Step();
    ASSERT_TRUE(near->onScreen);
    ASSERT_EQ(near->activations, 0);
    far->onScreen = true;

    effects.clear();
    ParticleManager::Clear();
    const int sx = Player::ScreenX(run.hero->position.x);
    GameRect band(0, sx - 300, static_cast<int>(g_logicalWindowSize.height), sx + 300);
    ActorManager::CollidingWithRect(run.game, run.hero, &band, 0);
    EXPECT_EQ(near->activations, 1);
    EXPECT_TRUE(near->kill);
    EXPECT_EQ(EffectsIn(47, 49), 1) << "one rustle";
    EXPECT_EQ(ParticleManager::count, 1u) << "its sheets";
    EXPECT_EQ(far->activations, 0) << "beyond the band";

    // Set off once: a second slam in the same update finds it no more.
    ActorManager::CollidingWithRect(run.game, run.hero, &band, 0);
    EXPECT_EQ(near->activations, 1);
    // Only the slam's code sets one off.
    ActorManager::CollidingWithRect(run.game, run.hero, &band, 1);
    EXPECT_EQ(far->activations, 0);
}

TEST_F(GroundPropsTest, OnlyTheFirstLeafOfAGroupCrunchesButEachKickedLeafPuffs)
{
    ActorRunHarness run(Run(0));
    ASSERT_TRUE(run.IsStarted());
    std::vector<Leaf*> leaves;
    const float x = AheadOfHero(run, 80.0f);
    for (int i = 0; i < 4; ++i)
    {
        Leaf* leaf = Make<Leaf>(x, HeroAt(run).y);
        ASSERT_NE(leaf, nullptr);
        // As the level sets up a group.
        Leaf::SetUpGroupLeaf(leaf, 4.0f * static_cast<float>(i), 2.0f, i == 0);
        EXPECT_EQ(leaf->drawOffset.x, 4.0f * static_cast<float>(i));
        EXPECT_EQ(leaf->playsSound, i == 0);
        leaves.push_back(leaf);
    }
    const auto allGone = [&]
    { return std::none_of(leaves.begin(), leaves.end(), [](const Leaf* leaf) { return ActorManager::IsValidActor(leaf); }); };
    EXPECT_EQ(StepCountingEmitters(run, 400, allGone), 4);
    EXPECT_TRUE(allGone());
    EXPECT_EQ(EffectsIn(12, 14), 1);
}

TEST_F(GroundPropsTest, TheLevelLaysALeafGroupAtOnePlaceWithOneCrunchAmongThem)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    run.GetLevel().SetVelocity(900.0f);
    std::vector<Leaf*> leaves;
    for (int i = 0; i < 3000 && leaves.size() < 4; ++i)
    {
        run.Step();
        leaves.clear();
        for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
        {
            if (node->value->type == ActorLeaf && !node->value->kill)
                leaves.push_back(static_cast<Leaf*>(node->value));
        }
    }
    ASSERT_GE(leaves.size(), 4u) << "no leaves in the run";
    // The group just laid: the last four made.
    const std::vector<Leaf*> group(leaves.end() - 4, leaves.end());
    int crunching = 0;
    for (const Leaf* leaf : group)
    {
        EXPECT_EQ(leaf->position.x, group[0]->position.x);
        EXPECT_EQ(leaf->position.y, group[0]->position.y);
        EXPECT_LE(std::fabs(leaf->drawOffset.x), 16.0f);
        EXPECT_GE(leaf->drawOffset.y, 0.0f);
        EXPECT_LE(leaf->drawOffset.y, 10.0f);
        crunching += leaf->playsSound ? 1 : 0;
    }
    EXPECT_TRUE(group[0]->playsSound);
    EXPECT_EQ(crunching, 1);
}

TEST_F(GroundPropsTest, SandCrumblesThroughSevenEvenFramesThenGoes)
{
    ActorRunHarness run(Run(1));
    ASSERT_TRUE(run.IsStarted());
    Sand* sand = Make<Sand>(AheadOfHero(run, 60.0f), HeroAt(run).y);
    ASSERT_NE(sand, nullptr);
    int steps = 0;
    while (Alive(sand) && sand->hits == 0 && steps < 400)
    {
        Step(run);
        ++steps;
    }
    ASSERT_EQ(sand->hits, 1);
    ASSERT_TRUE(sand->crumbling);
    // The steps each frame shows, from the step of the hit on.
    std::vector<int> shown;
    int frame = sand->frame;
    int held = 1;
    ASSERT_EQ(frame, 0);
    while (Alive(sand) && steps < 800)
    {
        Step(run);
        ++steps;
        if (!Alive(sand))
            break;
        EXPECT_EQ(sand->hits, 1) << "the hero still inside it does not start it again";
        if (sand->frame == frame)
        {
            ++held;
            continue;
        }
        EXPECT_EQ(sand->frame, frame + 1);
        shown.push_back(held);
        frame = sand->frame;
        held = 1;
    }
    shown.push_back(held);
    EXPECT_FALSE(Alive(sand));
    // Frames 0 to 6, each held while 80 ms run down: the first as long as the rest.
    const int stepsPerFrame = static_cast<int>(80.0f / (run.game.m_fixedStep * 1000.0f)) + 1;
    EXPECT_EQ(shown, std::vector<int>(7, stepsPerFrame));
}

TEST_F(GroundPropsTest, ScatteredBonesBounceOffTheGroundAndFallBehind)
{
    ActorRunHarness run(Run(2));
    ASSERT_TRUE(run.IsStarted());
    Bone* bone = Make<Bone>(AheadOfHero(run, 60.0f), HeroAt(run).y);
    ASSERT_NE(bone, nullptr);
    int steps = 0;
    while (bone->state == Bone::StatePile && steps < 400)
    {
        Step(run);
        ++steps;
    }
    ASSERT_EQ(bone->state, Bone::StateScattered);
    // Faster runs throw further: k from 1 at the slowest start speed to 1.25 at the fastest.
    const float k = (run.GetLevel().Velocity() - Settings::LEVEL_VELOCITY_START_MIN) /
                        (Settings::LEVEL_VELOCITY_START_MAX - Settings::LEVEL_VELOCITY_START_MIN) * 0.25f +
                    1.0f;
    ASSERT_GE(k, 1.0f);
    ASSERT_LE(k, 1.25f);
    // The second bone is thrown shorter and higher than the other two.
    const float across[Bone::c_pieceCount] = {5.0f, 4.0f, 5.0f};
    const float up[Bone::c_pieceCount] = {2.0f, 3.0f, 2.0f};
    for (int i = 0; i < Bone::c_pieceCount; ++i)
    {
        const Vec v = bone->pieces[i].velocity;
        EXPECT_GE(v.x, 0.3333f * across[i] * k - 1e-4f) << i;
        EXPECT_LE(v.x, 1.3333f * across[i] * k + 1e-4f) << i;
        EXPECT_GE(v.y, 0.0f) << i;
        EXPECT_LE(v.y, up[i] * k + 1e-4f) << i;
        EXPECT_EQ(bone->pieces[i].position.x, bone->position.x);
        EXPECT_EQ(bone->rotation[i], 0.0f);
    }
    int bounces = 0;
    const float restingY = bone->position.y;
    float lowest = restingY;
    while (Alive(bone) && steps < 2000)
    {
        const Bone::Piece before = bone->pieces[0];
        const float rotation = bone->rotation[0];
        Step(run);
        ++steps;
        if (!Alive(bone))
            break;
        const Bone::Piece& after = bone->pieces[0];
        lowest = std::min(lowest, after.position.y);
        // A contact turns the fall and takes a fifth of its speed and 22 % of the run.
        if (before.velocity.y < 0.0f && after.velocity.y > 0.0f)
        {
            ++bounces;
            EXPECT_NEAR(after.velocity.y, -0.8f * before.velocity.y, 1e-4f);
            EXPECT_NEAR(after.velocity.x, 0.78f * before.velocity.x, 1e-4f);
            EXPECT_EQ(bone->rotation[0], rotation) << "no spin in a step on the ground";
        }
        EXPECT_GE(after.velocity.y, -4.5f);
    }
    EXPECT_GE(bounces, 1);
    EXPECT_GT(lowest, restingY - 40.0f) << "the bones stay on the ground";
    EXPECT_FALSE(Alive(bone)) << "gone once all three have left the screen";
}

TEST_F(GroundPropsTest, APropOverAnEdgeStepsBackTwentyUnitsOnce)
{
    enum Edge
    {
        Middle,
        RunEnd,
        Slope
    };
    struct Case
    {
        const char* what;
        int type;
        Edge edge;
        bool shifts;
    };
    const Case cases[] = {
        {"leaf at a run's end", ActorLeaf, RunEnd, true},
        {"leaf on a slope", ActorLeaf, Slope, false},
        {"puddle at a run's end", ActorPuddle, RunEnd, true},
        {"puddle on a slope", ActorPuddle, Slope, false},
        {"sand on a slope", ActorSand, Slope, true},
        {"bones on a slope", ActorBone, Slope, true},
        {"newspaper at a run's end", ActorNewspaper, RunEnd, true},
        {"newspaper on a slope", ActorNewspaper, Slope, true},
        {"sand on flat ground", ActorSand, Middle, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Run(0));
        ASSERT_TRUE(run.IsStarted());
        run.GetLevel().SetStopped(true);
        // A chunk in front of the hero, on screen, that may become a slope.
        LevelChunk* chunk = nullptr;
        for (LevelChunk::ChunkNode* node = run.GetLevel().GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            const float screenX = node->value->x + run.GetLevel().GetScrollPosition().x;
            if (screenX > 20.0f && screenX < 100.0f && node->value->CanSlope() && !node->value->IsGap())
            {
                chunk = node->value;
                break;
            }
        }
        ASSERT_NE(chunk, nullptr);
        if (c.edge == RunEnd)
            chunk->SetPieceType(LevelChunk::PieceEnd);
        else if (c.edge == Slope)
            chunk->SetEndPiece(true);
        ASSERT_EQ(chunk->IsSlope(), c.edge == Slope);
        // High above the ground, out of the hero's way.
        Actor* prop = ActorManager::Create(c.type);
        ASSERT_NE(prop, nullptr);
        prop->Init(nullptr);
        prop->position = Vec(chunk->x, 120.0f);
        const float start = chunk->x;
        run.Step(30);
        ASSERT_TRUE(Alive(prop));
        EXPECT_EQ(prop->position.x, c.shifts ? start - 20.0f : start);
    }
}
} // namespace
