// The monsters that come from above: the vampire's swoop in a real run, who falls off a ledge and
// who flies on, the mummy's one poison cloud and its scraps, the Gloopling's rise and trail, and
// what a death of each counts.

#include "game/run/actors/monster_bomb.h"
#include "game/run/actors/monster_gloopling.h"
#include "game/run/actors/monster_mummy.h"
#include "game/run/actors/monster_vampire.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/poison_cloud.h"

#include "engine/render/mesh.h"
#include "engine/render/simple2d_system.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/monster_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
using MonsterTest::MonsterRig;
using Vec = _Vector2<float>;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;
constexpr int c_zombieFallHit = 7;

// Walking speeds of 20 to 100 a second, the scraps and the Gloopling's trigger fixed.
void SetDropInTuning()
{
    Settings::MONSTER_MIN_SPEED = 20.0f;
    Settings::MONSTER_MAX_SPEED = 120.0f;
    Settings::MUMMY_GAS_DELAY = 20.0f;
    Settings::ZOMBIE_PUFF_COUNT = 6.0f;
    Settings::ZOMBIE_PUFF_TIME = 400.0f;
    Settings::ZOMBIE_PUFF_VELOCITY = 60.0f;
    Settings::ZOMBIE_PUFF_GRAVITY = 30.0f;
    Settings::GLOOPLING_X_OFFSET_MIN = 150.0f;
    Settings::GLOOPLING_X_OFFSET_MAX = 150.0f;
    Settings::GLOOPLING_EMERGE_SPEED = 100.0f;
    Settings::GLOOPLING_EMERGE_TIME = 12.0f;
    Settings::VAMP_X_VELOCITY = -2.0f;
    Settings::MUMMY_GRAVITY = 4.0f;
    Settings::MUMMY_GRAVITY_MAX = -6.0f;
    Settings::NO_COINS = 0.0f;
    Settings::COIN_MONSTER_MIN = 1.0f;
    Settings::COIN_MONSTER_MAX = 2.0f;
    Settings::COIN_MULTIPLIER = 1.0f;
    Settings::MONSTER_MULTIPLIER = 1.0f;
}

class DropInRig : public MonsterRig
{
public:
    DropInRig() { SetDropInTuning(); }

    // A monster of the class made through the manager and placed as the level places it.
    template <class T>
    T* Make(float x, LevelChunk* on, bool big = false)
    {
        if (big)
            Settings::BIGHEAD_PROBABILITY = 100.0f;
        T* monster = static_cast<T*>(ActorManager::Create(T::c_actorType));
        Place(monster, x, on, big);
        Settings::BIGHEAD_PROBABILITY = 0.0f;
        return monster;
    }

    static int Count(int type)
    {
        int n = 0;
        while (ActorManager::GetActor(type, -1, n) != nullptr)
            ++n;
        return n;
    }
};

// Who falls where the ground ends: a walker leaving an end piece falls, unless it flies.
TEST(DropInFallTest, OnlyTheFlyersGoOnPastTheEndOfTheGround)
{
    struct Case
    {
        const char* what;
        int type;
        bool big;
        bool falls;
    };
    const Case cases[] = {
        {"a vampire", Vampire::c_actorType, false, true},
        {"a big vampire", Vampire::c_actorType, true, false},
        {"a mummy", Mummy::c_actorType, false, true},
        {"a Gloopling", Gloopling::c_actorType, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DropInRig rig;
        // Two end pieces from x 0 to 128; nothing to the left of them.
        LevelChunk* ground = rig.Ground(0.0f, 2, -80.0f, LevelChunk::PieceEnd);
        Monster* monster = nullptr;
        if (c.type == Vampire::c_actorType)
            monster = rig.Make<Vampire>(60.0f, ground, c.big);
        else if (c.type == Mummy::c_actorType)
            monster = rig.Make<Mummy>(60.0f, ground);
        else
            monster = rig.Make<Gloopling>(60.0f, ground);
        ASSERT_NE(monster, nullptr);
        ASSERT_EQ(monster->bigHead, c.big);
        // A Gloopling may have rolled to hover higher; this one walks at its ground.
        monster->nextState = Monster::StateIdle;
        monster->heightOffset = 0;
        const float startY = monster->position.y;

        std::set<int> states;
        for (int i = 0; i < 400 && ActorManager::IsValidActor(monster) && monster->position.x > -120.0f; ++i)
        {
            rig.Step();
            if (ActorManager::IsValidActor(monster))
                states.insert(monster->state);
        }
        ASSERT_TRUE(states.count(Monster::StateMove)) << "it walked";
        const bool fell = states.count(Monster::StateFalling) || states.count(Monster::StateFallingDeath);
        EXPECT_EQ(fell, c.falls);
        if (!c.falls)
        {
            ASSERT_TRUE(ActorManager::IsValidActor(monster));
            EXPECT_LE(monster->position.x, -120.0f) << "it went on over the drop";
            EXPECT_EQ(monster->position.y, startY);
        }
    }
}

// The level drops a vampire in screen terms at the top of the screen: its first update moves it
// into level terms and gives it the level's speed, and it lands standing on the ground.
TEST(DropInRunTest, ADroppingVampireTakesTheLevelsTermsAndSpeedAndLandsStanding)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    SetDropInTuning();
    std::vector<int> effects;
    Player::SetEffectTrace(&effects);
    // Let the level get going so that its scroll and speed are not zero.
    run.Step(30);
    Level& level = run.GetLevel();
    const float scroll = level.GetScrollPosition().x;
    const float speed = level.Velocity();
    ASSERT_NE(scroll, 0.0f);
    ASSERT_GT(speed, 0.0f);

    auto* vampire = static_cast<Vampire*>(ActorManager::Create(Vampire::c_actorType));
    ASSERT_NE(vampire, nullptr);
    ActorTemplate from;
    from.index = level.GetEnvironment();
    from.secondFlag = true;
    vampire->Init(&from);
    const float top = g_logicalWindowSize.height / 2.0f + 20.0f;
    vampire->position = Vec(40.0f, top);

    const float dt = run.game.m_fixedStep;
    ActorManager::Update(run.game);
    EXPECT_EQ(vampire->state, Monster::StateClass);
    EXPECT_FLOAT_EQ(vampire->velocity.x, Settings::VAMP_X_VELOCITY + speed * dt);
    EXPECT_FLOAT_EQ(vampire->position.x, 40.0f - scroll + vampire->velocity.x);
    EXPECT_LT(vampire->position.y, top);
    // Only the first update converts: from then on it moves by its velocity alone.
    const float x1 = vampire->position.x;
    ActorManager::Update(run.game);
    EXPECT_FLOAT_EQ(vampire->position.x, x1 + vampire->velocity.x);

    int steps = 0;
    while (ActorManager::IsValidActor(vampire) && vampire->state != Monster::StateStatic && steps < 300)
    {
        run.Step();
        ++steps;
    }
    ASSERT_TRUE(ActorManager::IsValidActor(vampire));
    EXPECT_EQ(vampire->state, Monster::StateStatic);
    EXPECT_FALSE(vampire->waiting);
    EXPECT_FLOAT_EQ(vampire->position.y, Settings::HEIGHT_MIN + 104.0f) << "standing on the flat ground";
    EXPECT_NE(std::find(effects.begin(), effects.end(), c_zombieFallHit), effects.end());
    Player::SetEffectTrace(nullptr);
}

// A dropped mummy falls in screen terms, spinning upright, meets the ground in level terms and
// stands there in level terms, 6 lower than a walker.
TEST(DropInRunTest, ADroppingMummyFallsInScreenTermsAndStandsInLevelTerms)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    SetDropInTuning();
    run.Step(30);
    Level& level = run.GetLevel();
    ASSERT_GT(level.Velocity(), 0.0f);

    auto* mummy = static_cast<Mummy*>(ActorManager::Create(Mummy::c_actorType));
    ASSERT_NE(mummy, nullptr);
    ActorTemplate from;
    from.index = level.GetEnvironment();
    from.secondFlag = true;
    mummy->Init(&from);
    const float top = g_logicalWindowSize.height / 2.0f + 20.0f;
    mummy->position = Vec(40.0f, top);
    EXPECT_EQ(mummy->rotation, 48.0f);

    // Each update leaves it in screen terms, whatever the scroll did.
    for (int i = 1; i <= 3; ++i)
    {
        const float before = mummy->position.x;
        run.Step();
        EXPECT_TRUE(mummy->screenSpace);
        EXPECT_FLOAT_EQ(mummy->position.x, before + Settings::MUMMY_X_VELOCITY) << i;
        EXPECT_FLOAT_EQ(mummy->rotation, 48.0f - 0.5f * static_cast<float>(i));
    }
    int steps = 0;
    float screenX = 0.0f;
    while (ActorManager::IsValidActor(mummy) && mummy->screenSpace && steps < 300)
    {
        screenX = mummy->position.x;
        run.Step();
        ++steps;
    }
    ASSERT_TRUE(ActorManager::IsValidActor(mummy));
    ASSERT_FALSE(mummy->screenSpace) << "it landed";
    EXPECT_EQ(mummy->nextState, Monster::StateStatic);
    EXPECT_FLOAT_EQ(mummy->position.y, Settings::HEIGHT_MIN + 104.0f - 6.0f);
    // Where it landed on screen, now a level x (the level has scrolled on once since).
    EXPECT_NEAR(mummy->position.x + level.GetScrollPosition().x, screenX + Settings::MUMMY_X_VELOCITY,
                level.Velocity() * run.game.m_fixedStep + 0.01f);
    run.Step();
    EXPECT_EQ(mummy->state, Monster::StateStatic);
    EXPECT_EQ(mummy->rotation, 0.0f);
}

// Start-up loads every sheet and effect of the five classes from the content; shutdown lets them
// go again.
TEST(DropInRunTest, TheClassesTexturesComeWithStartUpAndGoAtShutdown)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    const Plinth::SmartPtr<Plinth::Texture2D>* textures[] = {
        &Vampire::pTexture,
        &Vampire::pTextureBig,
        &Vampire::pBatsEffectTexture,
        &Mummy::pTexture,
        &Mummy::pTextureBig,
        &Mummy::pClothEffectTexture,
        &Mummy::pTextureRot,
        &Gloopling::pTexture,
        &Gloopling::pTextureBig,
        &Gloopling::pGlooplingEffectTexture,
        &Gloopling::pTrail,
        &Bomb::pTexture,
        &Bomb::pExplosion,
        &PoisonCloud::pTexture,
        &PoisonCloud::pBatsEffectTexture,
    };
    {
        ActorsTest::ActorRunHarness run;
        ASSERT_TRUE(run.IsStarted());
        for (size_t i = 0; i < std::size(textures); ++i)
            EXPECT_TRUE(*textures[i]) << i;
    }
    for (size_t i = 0; i < std::size(textures); ++i)
        EXPECT_FALSE(*textures[i]) << i;
}

// A dying vampire lets loose one burst of bats at its body, which follows it as it drifts.
TEST(DropInRunTest, ADyingVampireLetsLooseOneBurstOfBats)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    SetDropInTuning();
    Settings::NO_COINS = 1.0f;
    Level& level = run.GetLevel();
    level.SetVelocity(0.0f);
    auto* vampire = static_cast<Vampire*>(ActorManager::Create(Vampire::c_actorType));
    ASSERT_NE(vampire, nullptr);
    ActorTemplate from;
    from.index = level.GetEnvironment();
    vampire->Init(&from);
    vampire->position = Vec(-level.GetScrollPosition().x, Settings::HEIGHT_MIN + 104.0f);
    vampire->heightOffset = 10;
    ActorManager::Update(run.game);
    vampire->Kill();
    ActorManager::Update(run.game);
    ASSERT_EQ(vampire->state, Monster::StateDying);
    EXPECT_EQ(vampire->batBursts, 1);
    ASSERT_NE(vampire->emitter, nullptr);
    ASSERT_TRUE(ParticleManager::IsValid(vampire->emitter));
    EXPECT_EQ(vampire->emitter->angle, Settings::BATS_BURST_ANGLE);
    EXPECT_EQ(vampire->emitter->position.x, vampire->position.x);
    EXPECT_EQ(vampire->emitter->position.y, vampire->position.y + 10.0f + 16.0f);
    const uint32_t emitters = ParticleManager::count;
    for (int i = 0; i < 30 && ActorManager::IsValidActor(vampire); ++i)
        ActorManager::Update(run.game);
    EXPECT_LE(ParticleManager::count, emitters) << "no second burst";
}

// A minute of a run in each of the drop-in monsters' environments, the hero firing all the way:
// its monsters walk and drop in, bombs bounce, clouds hover, and they die and are cleared.
TEST(DropInRunTest, AMinuteOfPlayInEachDropInEnvironment)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    struct Case
    {
        int environment;
        int ownType;
    };
    const Case cases[] = {{1, Mummy::c_actorType}, {2, Vampire::c_actorType}, {5, Gloopling::c_actorType}};
    std::set<int> seenAnywhere;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.environment);
        ActorsTest::ActorRunHarness::Options options;
        options.environment = c.environment;
        options.hero = true;
        options.tuning = []
        {
            ActorsTest::SetFlatGroundTuning();
            MonsterTest::SetMonsterTuning();
            SetDropInTuning();
            Settings::MONSTER_PROBABILITY_START = 60.0f;
            Settings::MONSTER_PROBABILITY_INCREMENT = 5.0f;
            Settings::MONSTER_SPEC_PROBAB_START = 30.0f;
            Settings::MONSTER_SPEC_PROBAB_INCREMENT = 1.0f;
            Settings::EXTRA_DROPPERS = 30.0f;
            Settings::BIKE_MONSTER_PROBABILITY = 100.0f;
            Settings::POISONCLOUD_PROBABILITY = 30.0f;
            Settings::BOMB_DENSITY = 5.0f;
        };
        ActorsTest::ActorRunHarness run(options);
        ASSERT_TRUE(run.IsStarted());
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        // The run goes on whatever touches the hero.
        hero->lives = 1000000;
        run.Hold(1, run.FireX(), 100.0f);
        std::set<int> seen;
        for (int frame = 0; frame < 3600; ++frame)
        {
            // Hop now and then, over the run's opening gap among others.
            if (frame % 24 == 0)
                run.Tap(0, run.JumpX(), 100.0f);
            run.Step();
            if (frame % 10 == 0)
            {
                for (int type = ActorPoisonCloud; type <= ActorWerewolf; ++type)
                {
                    if (ActorManager::GetActor(type, -1, 0) != nullptr)
                        seen.insert(type);
                }
            }
            if (frame % 600 == 0)
                run.DrawFrame();
        }
        EXPECT_TRUE(seen.count(c.ownType)) << "the environment's own monster";
        EXPECT_GT(run.game.runCounters.kills, 0);
        seenAnywhere.insert(seen.begin(), seen.end());
    }
    EXPECT_TRUE(seenAnywhere.count(ActorBomb));
    EXPECT_TRUE(seenAnywhere.count(ActorPoisonCloud));
}

// Every walking mummy leaves exactly one cloud, after its delay plus 0 to 9 Move updates, that
// grows and rises from a little below the mummy.
TEST(DropInMummyTest, AWalkingMummyLeavesOneCloudAfterItsDelay)
{
    std::set<int> delays;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(seed);
        DropInRig rig;
        LevelChunk* ground = rig.Ground(-300.0f, 10, -80.0f);
        MathHelper::mt.init_genrand(seed);
        Mummy* mummy = rig.Make<Mummy>(200.0f, ground);
        ASSERT_NE(mummy, nullptr);
        const int delay = mummy->gasCountdown;
        EXPECT_GE(delay, 20);
        EXPECT_LE(delay, 29);
        delays.insert(delay);

        int moveUpdates = 0;
        Vec mummyAt;
        while (DropInRig::Count(PoisonCloud::c_actorType) == 0 && moveUpdates < 100)
        {
            rig.Step();
            ASSERT_TRUE(ActorManager::IsValidActor(mummy));
            if (mummy->state == Monster::StateMove)
                ++moveUpdates;
            mummyAt = mummy->GetPosition();
        }
        EXPECT_EQ(moveUpdates, delay);
        auto* cloud = static_cast<PoisonCloud*>(ActorManager::GetActor(PoisonCloud::c_actorType, -1, 0));
        ASSERT_NE(cloud, nullptr);
        EXPECT_FLOAT_EQ(cloud->position.x, mummyAt.x);
        EXPECT_NEAR(cloud->position.y, mummyAt.y - 24.0f, 1.0f) << "it may have risen a point already";
        EXPECT_EQ(cloud->growth, 1) << "a mummy's cloud starts small";
        EXPECT_GE(cloud->riseTarget, static_cast<int>(mummyAt.y - 24.0f));

        rig.Step(150);
        EXPECT_EQ(DropInRig::Count(PoisonCloud::c_actorType), 1);
    }
    EXPECT_GT(delays.size(), 1u) << "the delay's random part varies";
}

// A big mummy's gas reaches out around it and hurts with its own damage; a mummy that
// is not big has no gas.
TEST(DropInMummyTest, OnlyABigMummysGasTouchesAndItHurtsWithTheBigDamage)
{
    struct Case
    {
        const char* what;
        bool big;
        bool near;
        bool gassed;
    };
    const Case cases[] = {
        {"a big mummy's gas over the hero", true, true, true},
        {"a big mummy far off", true, false, false},
        {"a mummy that is not big", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DropInRig rig;
        Settings::MUMMY_DAMAGE_MOD = 2.0f;
        LevelChunk* ground = rig.Ground(-300.0f, 10, -80.0f);
        Mummy* mummy = rig.Make<Mummy>(0.0f, ground, c.big);
        ASSERT_NE(mummy, nullptr);
        mummy->bigDamage = 25;
        rig.Step();
        // A small rectangle a little above and ahead of the mummy's point, inside its gas.
        const int x = static_cast<int>(mummy->ScreenX(rig.game, true));
        const int top = static_cast<int>(mummy->ScreenY()) - (c.near ? 20 : 400);
        GameRect rect(top, x + 4, top + 8, x + 12);
        EXPECT_EQ(mummy->IsCollidingSpecial(rig.game, &rect), c.gassed);
        EXPECT_EQ(mummy->Damage(), (c.gassed ? 25 : 10) * 2);
    }
}

// A dead mummy stays, drawing its scraps, until they have faded after a second.
TEST(DropInMummyTest, ADeadMummyLeavesOnlyOnceItsScrapsHaveFaded)
{
    DropInRig rig;
    LevelChunk* ground = rig.Ground(-300.0f, 10, -80.0f);
    Mummy* mummy = rig.Make<Mummy>(100.0f, ground);
    ASSERT_NE(mummy, nullptr);
    rig.Step(3);
    mummy->Kill();
    int deadAt = -1;
    int steps = 0;
    while (ActorManager::IsValidActor(mummy) && steps < 200)
    {
        rig.Step();
        ++steps;
        if (!ActorManager::IsValidActor(mummy))
            break;
        if (steps == 1)
        {
            EXPECT_TRUE(mummy->clothActive);
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_GE(mummy->clothAngle[i], 0.0f);
                EXPECT_LT(mummy->clothAngle[i], 360.0f);
                EXPECT_EQ(mummy->clothAngle[i], std::floor(mummy->clothAngle[i])) << "whole numbers";
            }
        }
        if (deadAt < 0 && mummy->state == Monster::StateDead)
            deadAt = steps;
    }
    const float stepMs = rig.game.m_fixedStep * 1000.0f;
    ASSERT_GT(deadAt, 0) << "the dying animation ended";
    EXPECT_LT(deadAt * stepMs, 1000.0f) << "before the scraps are gone";
    EXPECT_FALSE(ActorManager::IsValidActor(mummy));
    EXPECT_GE(steps * stepMs, 1000.0f);
    EXPECT_LE(steps * stepMs, 1000.0f + 3.0f * stepMs);
}

// A Gloopling placed to rise waits unseen until the hero is near, then floats up out of its burst
// (the first six steps tiny, as it has always been drawn) and hovers.
TEST(DropInGlooplingTest, ARisingGlooplingWaitsForTheHeroThenFloatsUp)
{
    DropInRig rig;
    LevelChunk* ground = rig.Ground(-300.0f, 10, -80.0f);
    auto* gloopling = static_cast<Gloopling*>(ActorManager::Create(Gloopling::c_actorType));
    ASSERT_NE(gloopling, nullptr);
    ActorTemplate from;
    from.context = ground;
    from.secondFlag = true;
    gloopling->Init(&from);
    const float startY = 10.0f;
    // 250 ahead of the hero at -150: beyond its trigger distance of 150.
    gloopling->position = Vec(100.0f, startY);
    rig.Step(20);
    EXPECT_EQ(gloopling->state, Monster::StateClass);
    EXPECT_FALSE(gloopling->visible);
    EXPECT_TRUE(gloopling->waiting);
    EXPECT_EQ(gloopling->position.y, startY);

    gloopling->position.x = 0.0f;
    std::vector<float> scales;
    int steps = 0;
    while (gloopling->state == Monster::StateClass && steps < 200)
    {
        rig.Step();
        ++steps;
        if (gloopling->emergeStep >= 1 && gloopling->emergeStep <= 7)
            scales.push_back(gloopling->GetScale());
    }
    EXPECT_EQ(gloopling->state, Monster::StateStatic);
    EXPECT_TRUE(gloopling->visible);
    const float rise =
        Settings::GLOOPLING_EMERGE_SPEED * rig.game.m_fixedStep * Settings::GLOOPLING_EMERGE_TIME;
    EXPECT_NEAR(gloopling->position.y, startY + rise, 1e-3f);
    ASSERT_EQ(scales.size(), 7u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(scales[i], 0.16f * static_cast<float>(i + 1), 1e-5f);
    EXPECT_EQ(scales[6], 64.0f);
    EXPECT_TRUE(gloopling->IsTargetable());
}

// The slime trail keeps at most six points, newest first, laid as the Gloopling floats on; its
// ribbon fades out toward the oldest point.
TEST(DropInGlooplingTest, TheTrailKeepsSixPointsAndFadesToItsTail)
{
    DropInRig rig;
    LevelChunk* ground = rig.Ground(-300.0f, 10, -80.0f);
    Gloopling* gloopling = rig.Make<Gloopling>(200.0f, ground);
    ASSERT_NE(gloopling, nullptr);
    gloopling->nextState = Monster::StateIdle;
    gloopling->heightOffset = 0;
    int most = 0;
    for (int i = 0; i < 200 && gloopling->position.x > -200.0f; ++i)
    {
        rig.Step();
        ASSERT_LE(gloopling->trailCount, Gloopling::c_trailPoints);
        most = std::max(most, gloopling->trailCount);
    }
    ASSERT_EQ(gloopling->state, Monster::StateMove);
    ASSERT_EQ(most, Gloopling::c_trailPoints);
    const int n = gloopling->trailCount;
    // Newest first: each point lies further back along the Gloopling's way (it walks left).
    for (int i = 1; i < n; ++i)
    {
        EXPECT_GT(gloopling->trailPoints[i].x - gloopling->trailPoints[i - 1].x, 8.0f) << i;
        EXPECT_EQ(gloopling->trailPoints[i].y, gloopling->position.y + 6.0f);
    }
    EXPECT_LE(gloopling->trailPoints[0].x - gloopling->position.x, 8.0f) << "the newest point keeps up";
    for (int i = 0; i < n; ++i)
    {
        const QUADCUSTOMVERTEX& below = gloopling->trailVertices[2 * i];
        const QUADCUSTOMVERTEX& above = gloopling->trailVertices[2 * i + 1];
        const float alpha = i == n - 1 ? 0.0f : i == n - 2 ? 160.0f : 255.0f;
        EXPECT_EQ(below.a, alpha) << i;
        EXPECT_EQ(above.a, alpha) << i;
        EXPECT_FLOAT_EQ(below.u, static_cast<float>(i) / static_cast<float>(n));
        EXPECT_EQ(below.v, 0.0f);
        EXPECT_EQ(above.v, 1.0f);
        // 16 either side of the point, across a level trail.
        EXPECT_NEAR(std::fabs(above.y - below.y), 32.0f, 1e-3f) << i;
        EXPECT_EQ(below.g, 255.0f);
        EXPECT_EQ(below.r, 146.0f);
    }
}

// The level's frame draws a Gloopling's ribbon as one strip once it has two points, and none for
// a Gloopling still rising or dying.
TEST(DropInRunTest, TheLevelDrawsATrailOfTwoPointsOrMoreAsOneStrip)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    struct Case
    {
        const char* what;
        int walkSteps;
        int state;
        bool drawn;
    };
    const Case cases[] = {
        {"one point", 1, Monster::StateMove, false},
        {"a walked trail", 60, Monster::StateMove, true},
        {"a dying Gloopling", 60, Monster::StateDying, false},
        {"a rising Gloopling", 60, Monster::StateClass, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorsTest::ActorRunHarness run;
        ASSERT_TRUE(run.IsStarted());
        SetDropInTuning();
        run.GetLevel().SetVelocity(0.0f);
        auto* gloopling = static_cast<Gloopling*>(ActorManager::Create(Gloopling::c_actorType));
        ASSERT_NE(gloopling, nullptr);
        ActorTemplate from;
        gloopling->Init(&from);
        gloopling->nextState = Monster::StateIdle;
        gloopling->heightOffset = 0;
        gloopling->direction = 1;
        gloopling->position =
            Vec(60.0f - run.GetLevel().GetScrollPosition().x, Settings::HEIGHT_MIN + 104.0f);
        for (int i = 0; i < c.walkSteps; ++i)
            ActorManager::Update(run.game);
        gloopling->state = gloopling->nextState = c.state;
        const int points = gloopling->trailCount;
        run.DrawFrame();

        Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
        const Plinth::Simple2DSystem::TransformGroup& group = sprites->m_groups[sprites->m_currentGroup];
        int strips = 0;
        for (int i = 0; i < group.m_nonOpaque.m_count; ++i)
        {
            const Plinth::Simple2DSystem::DrawCache& entry = group.m_nonOpaque.m_entries[i];
            if (entry.m_kind != Plinth::Simple2DSystem::DRAWCACHE_TRIANGLES ||
                entry.m_texture.GetPtr() != Gloopling::pTrail.GetPtr())
                continue;
            ++strips;
            const auto* strip = static_cast<const TriDrawingCache*>(entry.m_payload);
            EXPECT_EQ(strip->m_vertexCount, 2 * points);
            EXPECT_EQ(strip->m_primType, Plinth::IIndexBufferDefinition::PT_TRIANGLESTRIP);
            EXPECT_EQ(strip->m_vertices, gloopling->trailVertices);
        }
        EXPECT_EQ(strips, c.drawn ? 1 : 0);
        if (c.drawn)
        {
            EXPECT_GE(points, 2);
        }
    }
}

// What a death counts: the run's kills for those that share the monsters' dying, the lifetime
// counters for the kinds that have them, and coins for all but the cloud.
TEST(DropInDeathTest, EachKindCountsItsOwnKillsAndDropsCoins)
{
    struct Case
    {
        const char* what;
        int type;
        int runKills;
        int lifetimeKills;
        int vampireKills;
        int mummyKills;
        bool coins;
    };
    const Case cases[] = {
        {"a vampire", Vampire::c_actorType, 1, 1, 1, 0, true},
        {"a mummy", Mummy::c_actorType, 1, 1, 0, 1, true},
        {"a Gloopling: a run's kill, no lifetime one", Gloopling::c_actorType, 1, 0, 0, 0, true},
        {"a cloud counts as a vampire and drops nothing", PoisonCloud::c_actorType, 0, 1, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DropInRig rig;
        LevelChunk* ground = rig.Ground(-300.0f, 10, -80.0f);
        auto* monster = static_cast<Monster*>(ActorManager::Create(c.type));
        ASSERT_NE(monster, nullptr);
        rig.Place(monster, 100.0f, ground);
        monster->nextState = Monster::StateIdle;
        rig.Step(2);
        const MonsterRunCounters before = rig.game.runCounters;
        monster->Kill();
        rig.Step();
        const MonsterRunCounters& after = rig.game.runCounters;
        EXPECT_EQ(after.kills - before.kills, c.runKills);
        EXPECT_EQ(after.lifetime.kills - before.lifetime.kills, c.lifetimeKills);
        EXPECT_EQ(after.lifetime.vampireKills - before.lifetime.vampireKills, c.vampireKills);
        EXPECT_EQ(after.lifetime.mummyKills - before.lifetime.mummyKills, c.mummyKills);
        EXPECT_EQ(DropInRig::Count(ActorCoin) > 0, c.coins);
    }
}
} // namespace

namespace
{
// Each class's bytes after the monster's 68: the vampire's and the cloud's bats, the mummy's
// reserved word and gas frames, the Gloopling's reserved bytes; a bomb keeps no record at all.
TEST(DropInRecordTest, EachClassAppendsItsOwnBytesAfterTheMonstersRecord)
{
    struct Case
    {
        const char* what;
        int type;
        std::function<void(Monster&)> set;
        std::string tail;
    };
    const auto floatBytes = [](float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return ActorsTest::Words({static_cast<int32_t>(bits)});
    };
    const Case cases[] = {
        {"a vampire", Vampire::c_actorType,
         [](Monster& m)
         {
             static_cast<Vampire&>(m).batBursts = 1;
             static_cast<Vampire&>(m).batTimer = 200.0f;
         },
         ActorsTest::Words({1}) + floatBytes(200.0f)},
        {"a mummy", Mummy::c_actorType,
         [](Monster& m)
         {
             static_cast<Mummy&>(m).gasFrame = 5;
             static_cast<Mummy&>(m).dyingGasFrame = 7;
         },
         ActorsTest::Words({0, 5, 7})},
        {"a Gloopling", Gloopling::c_actorType, [](Monster&) {}, ActorsTest::Words({0, 0})},
        {"a cloud", PoisonCloud::c_actorType,
         [](Monster& m)
         {
             static_cast<PoisonCloud&>(m).batBursts = 1;
             static_cast<PoisonCloud&>(m).batTimer = 12.5f;
         },
         ActorsTest::Words({1}) + floatBytes(12.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DropInRig rig;
        auto* monster = static_cast<Monster*>(ActorManager::Create(c.type));
        ASSERT_NE(monster, nullptr);
        rig.Place(monster, 50.0f, nullptr);
        c.set(*monster);
        ActorsTest::BudgetFileSystem fs;
        {
            Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
            ASSERT_TRUE(file.Open(&fs));
            ASSERT_TRUE(monster->SaveState(&file));
        }
        ASSERT_EQ(fs.written.size(), Monster::c_recordSize + c.tail.size());
        EXPECT_EQ(fs.written.substr(Monster::c_recordSize), c.tail);
        // The class's bytes go in one write: a budget short of them fails.
        ActorsTest::BudgetFileSystem small(static_cast<unsigned>(fs.written.size() - 1));
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&small));
        EXPECT_FALSE(monster->SaveState(&file));
        EXPECT_EQ(small.written.size(), Monster::c_recordSize);
    }

    DropInRig rig;
    auto* bomb = static_cast<Monster*>(ActorManager::Create(ActorBomb));
    ASSERT_NE(bomb, nullptr);
    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    EXPECT_FALSE(bomb->SaveState(&file));
    EXPECT_FALSE(bomb->LoadState(&file));
    EXPECT_EQ(fs.written, "");
}
} // namespace
