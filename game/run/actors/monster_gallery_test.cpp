// Every monster class as its own Draw shows it over the built content, laid out in three gallery
// frames against golden images in testdata/gallery/ (a failed comparison writes <name>_actual.png
// beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites them): each class in each row of its
// sheet it draws, normal and big head, with the effects its drawing adds; the bombs, the poison
// clouds growing, the coins, shard and gem with their sparkles, the six environments' spikes and
// the debris. The frame is drawn two pixels to the point so that the art can be judged from it.

#include "game/core/batch.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/flying_debris.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/monster_bomb.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/monster_gloopling.h"
#include "game/run/actors/monster_mummy.h"
#include "game/run/actors/monster_vampire.h"
#include "game/run/actors/monster_werewolf.h"
#include "game/run/actors/monster_yeti.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/poison_cloud.h"
#include "game/run/actors/spikes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// One cell of a monster's line: the state its drawing reads, the sheet row and the frame.
struct Cell
{
    int32_t state;
    int32_t row;
    int32_t frame;
    const char* what;
};

class MonsterGallery : public ActorsTest::ActorGallery<1280, 768>
{
protected:
    MonsterGallery() : ActorGallery(__FILE__, "gallery/", {}) {}

    void SetUp() override
    {
        ActorGallery::SetUp();
        if (HasFatalFailure())
            return;
        // Nothing shakes or recoils yet: the level's offsets are its scroll alone.
        ASSERT_EQ(offsets.y, 0.0f);
    }

    template <class T>
    T* Make(bool big)
    {
        Actor* actor = ActorManager::Create(T::c_actorType);
        if (actor == nullptr)
            return nullptr;
        T* monster = static_cast<T*>(actor);
        monster->bigHead = big;
        ActorTemplate from;
        monster->Init(&from);
        return monster;
    }

    // The monster standing at (x, y) in the cell's state, row and frame, facing left toward the
    // hero as it walks on: nothing else drawn with it (no shadow, health bar or high-five pop).
    void Pose(Monster& monster, const Cell& cell, float x, float y) const
    {
        monster.state = monster.nextState = cell.state;
        monster.anim = cell.row;
        monster.frame = cell.frame;
        monster.position = InLevel(x, y);
        monster.direction = 1;
        monster.rotation = 0.0f;
        monster.heightOffset = 0;
        monster.held = 0;
        monster.visible = true;
        monster.onScreen = true;
        monster.shadowVisible = false;
        monster.highFiveTouched = false;
        monster.popDone = true;
        monster.health = monster.maxHealth;
    }

    // One line of cells `spacing` apart from x; `extra` adds a cell's class effects.
    template <class T, size_t N, class Extra>
    void Line(bool big, const Cell (&cells)[N], float x, float spacing, float y, const char* name,
              Extra extra)
    {
        T* monster = Make<T>(big);
        ASSERT_NE(monster, nullptr) << name;
        for (size_t i = 0; i < N; ++i)
        {
            Pose(*monster, cells[i], x + spacing * static_cast<float>(i), y);
            extra(*monster, cells[i]);
            DrawShowing(*monster, std::string(big ? "big " : "") + name + " " + cells[i].what);
        }
    }
    template <class T, size_t N>
    void Line(bool big, const Cell (&cells)[N], float x, float spacing, float y, const char* name)
    {
        Line<T>(big, cells, x, spacing, y, name, [](T&, const Cell&) {});
    }
};

using M = Monster;

TEST_F(MonsterGallery, ZombieDemonWerewolfAndTheSpikes)
{
    BeginFrame();
    const Cell zombie[] = {{M::StateMove, 0, 2, "walk"},
                           {M::StateFalling, 1, 2, "falling"},
                           {M::StateDemoWalk, 2, 2, "demo walk"},
                           {M::StateDying, 3, 2, "dying"},
                           {M::StateClass, Zombie::c_rowRise, 4, "rise"}};
    const auto riseDust = [](Zombie& z, const Cell& cell)
    {
        z.rising = cell.state == M::StateClass;
        z.riserFrame = 3;
    };
    Line<Zombie>(false, zombie, -200.0f, 100.0f, 160.0f, "zombie", riseDust);
    Line<Zombie>(true, zombie, -200.0f, 100.0f, 92.0f, "zombie", riseDust);

    const Cell demon[] = {{M::StateMove, 0, 2, "walk"},
                          {M::StateFalling, 1, 2, "falling"},
                          {M::StateStatic, 2, 2, "standing"},
                          {M::StateDying, 3, 2, "dying"},
                          {M::StateClass, Demon::c_rowEmerge, 3, "emerge"}};
    const auto flames = [](Demon& d, const Cell& cell)
    {
        d.flameFrame = 8;
        d.dyingFlameFrame = 4;
        d.effectOn = cell.state == M::StateClass;
        d.effectFrame = 2;
        d.effectPosition = d.position;
    };
    Line<Demon>(false, demon, -200.0f, 100.0f, 46.0f, "demon", flames);
    Line<Demon>(true, demon, -200.0f, 100.0f, -22.0f, "demon", flames);

    const Cell werewolf[] = {{M::StateIdle, 0, 2, "stand"},
                             {M::StateFalling, 1, 2, "falling"},
                             {M::StateDemoWalk, 2, 2, "demo walk"},
                             {M::StateDying, 3, 2, "dying"},
                             {M::StateClass, Werewolf::c_rowEmerge, 3, "emerge"}};
    Line<Werewolf>(false, werewolf, -200.0f, 100.0f, -86.0f, "werewolf");

    for (int environment = 0; environment < SpikeManager::c_environmentCount; ++environment)
    {
        Spike spike(SpikeManager::TextureFor(environment),
                    InLevel(-250.0f + 100.0f * static_cast<float>(environment), -160.0f));
        const size_t before = run->quads.size();
        spike.Draw(run->game);
        EXPECT_GT(run->quads.size(), before) << "spikes of environment " << environment;
    }
    EXPECT_EQ("", EndFrame("ground"));
}

TEST_F(MonsterGallery, VampireMummyAndGloopling)
{
    BeginFrame();
    const Cell vampire[] = {{M::StateMove, 0, 2, "walk"},       {M::StateFalling, 1, 2, "falling"},
                            {M::StateStatic, 2, 2, "standing"}, {M::StateDying, 3, 2, "dying"},
                            {M::StateClass, 4, 3, "swoop"},     {M::StateClass, 5, 2, "swoop start"}};
    Line<Vampire>(false, vampire, -250.0f, 100.0f, 165.0f, "vampire");
    // The big vampire flies: no walking, falling or standing rows of its own.
    const Cell bigVampire[] = {{M::StateIdle, 0, 2, "hover"},
                               {M::StateDying, 1, 2, "dying"},
                               {M::StateMove, 2, 2, "flying"},
                               {M::StateClass, 4, 3, "swoop"},
                               {M::StateClass, 5, 2, "swoop start"}};
    Line<Vampire>(true, bigVampire, -250.0f, 100.0f, 70.0f, "vampire");

    const Cell mummy[] = {{M::StateMove, 0, 2, "walk"},
                          {M::StateFalling, 1, 2, "falling"},
                          {M::StateStatic, 2, 2, "standing"},
                          {M::StateDying, 3, 2, "dying"},
                          {M::StateFallingDeath, 4, 3, "falling death"}};
    const auto gas = [](Mummy& m, const Cell&)
    {
        m.gasFrame = 6;
        m.dyingGasFrame = 4;
    };
    Line<Mummy>(false, mummy, -250.0f, 100.0f, 35.0f, "mummy", gas);
    Line<Mummy>(true, mummy, -250.0f, 100.0f, -40.0f, "mummy", gas);

    // One size of Gloopling only; its rise is shown grown, past the first steps' tiny sizes.
    const Cell gloopling[] = {{M::StateIdle, 0, 2, "hover"},
                              {M::StateDying, 1, 2, "dying"},
                              {M::StateMove, 2, 2, "float"},
                              {M::StateClass, 4, 5, "rise"}};
    const auto burst = [](Gloopling& g, const Cell& cell)
    {
        g.effectOn = cell.state == M::StateClass;
        g.effectFrame = cell.frame;
        g.emergeStep = 0;
        g.effectPosition = g.position;
    };
    Line<Gloopling>(false, gloopling, -250.0f, 100.0f, -130.0f, "gloopling", burst);

    // A Gloopling floating left with its slime trail behind it, the trail under the sprites.
    Gloopling* trailing = Make<Gloopling>(false);
    ASSERT_NE(trailing, nullptr);
    const Cell floating{M::StateMove, 2, 2, "float"};
    for (int step = 0; step < Gloopling::c_trailPoints; ++step)
    {
        Pose(*trailing, floating, 250.0f - 14.0f * static_cast<float>(step),
             -130.0f + 4.0f * static_cast<float>(step % 2));
        trailing->UpdateTrail(run->game);
    }
    ASSERT_EQ(trailing->trailCount, Gloopling::c_trailPoints);
    trailing->DrawTrail(run->game);
    DrawShowing(*trailing, "gloopling with its trail");

    // A mummy lying where it died, its cloth scraps flying out as the tuning sizes them.
    Mummy* unwrapped = Make<Mummy>(false);
    ASSERT_NE(unwrapped, nullptr);
    Pose(*unwrapped, Cell{M::StateDying, 3, 5, "dying"}, 250.0f, 35.0f);
    unwrapped->clothActive = true;
    unwrapped->clothTimer = 800.0f;
    for (int i = 0; i < Mummy::c_clothCount; ++i)
    {
        const float angle = 0.6f * static_cast<float>(i);
        unwrapped->clothPosition[i] =
            InLevel(250.0f + 24.0f * std::cos(angle), 40.0f + 18.0f * std::sin(angle));
        unwrapped->clothFrame[i] = i % 4;
    }
    DrawShowing(*unwrapped, "mummy with its scraps");
    EXPECT_EQ("", EndFrame("dropin"));
}

TEST_F(MonsterGallery, YetiBombsCloudsCoinsAndDebris)
{
    BeginFrame();
    const Cell yeti[] = {{M::StateMove, 0, 2, "walk"},
                         {M::StateFalling, 1, 2, "falling"},
                         {M::StateStatic, 2, 2, "standing"},
                         {M::StateDying, 3, 2, "dying"},
                         {M::StateClass, Yeti::c_rowLeap, 3, "leap"},
                         {M::StateClass, Yeti::c_rowPit, 1, "pit rising"},
                         {M::StateClass, Yeti::c_rowPitLow, 1, "pit missing"}};
    const auto snow = [](Yeti& y, const Cell& cell)
    {
        y.effectOn = cell.row == Yeti::c_rowLeap;
        y.effectFrame = 2;
        // The snow bursts out of the pit the yeti is halfway out of.
        y.effectPosition = _Vector2<float>(y.position.x, y.position.y - Yeti::c_pitDepth / 2.0f);
    };
    Line<Yeti>(false, yeti, -270.0f, 90.0f, 160.0f, "yeti", snow);
    Line<Yeti>(true, yeti, -270.0f, 90.0f, 50.0f, "yeti", snow);

    // The three looks with their fuses burning, then the blast.
    Bomb* bomb = Make<Bomb>(false);
    ASSERT_NE(bomb, nullptr);
    for (int look = 0; look < 4; ++look)
    {
        Pose(*bomb, Cell{look < 3 ? M::BombBounce : M::BombExplode, 0, 0, "bomb"},
             look < 3 ? -270.0f + 80.0f * static_cast<float>(look) : -20.0f, -40.0f);
        bomb->variant = look < 3 ? look : 0;
        bomb->frameCounter = (look < 3 ? 1 + 2 * look : 2) * bomb->frameSteps;
        DrawShowing(*bomb, look < 3 ? "bomb look " + std::to_string(look) : std::string("explosion"));
    }

    // A mummy's cloud at its first draw, part grown and full, on frames of both rows.
    PoisonCloud* cloud = Make<PoisonCloud>(false);
    ASSERT_NE(cloud, nullptr);
    const struct
    {
        int32_t growth;
        int32_t frame;
        float x;
    } clouds[] = {{1, 0, 65.0f}, {30, 5, 110.0f}, {60, 9, 175.0f}, {PoisonCloud::c_fullGrowth, 13, 265.0f}};
    for (const auto& c : clouds)
    {
        Pose(*cloud, Cell{M::StateIdle, 0, c.frame, "cloud"}, c.x, -40.0f);
        cloud->growth = c.growth;
        DrawShowing(*cloud, "cloud grown " + std::to_string(c.growth));
    }

    // Coins spinning, a shard and a gem, and the two sparkles of a collection.
    Coin* coin = static_cast<Coin*>(ActorManager::Create(ActorCoin));
    ASSERT_NE(coin, nullptr);
    ActorTemplate from;
    coin->Init(&from);
    const struct
    {
        int32_t kind;
        float spin;
        bool collected;
        float x;
    } pickups[] = {{Coin::KindCoin, 0.0f, false, -290.0f},  {Coin::KindCoin, 2.0f, false, -268.0f},
                   {Coin::KindCoin, 4.0f, false, -246.0f},  {Coin::KindCoin, 6.0f, false, -224.0f},
                   {Coin::KindShard, 3.0f, false, -190.0f}, {Coin::KindGem, 3.0f, false, -150.0f},
                   {Coin::KindCoin, 0.0f, true, -110.0f},   {Coin::KindShard, 0.0f, true, -55.0f}};
    for (const auto& p : pickups)
    {
        coin->kind = p.kind;
        coin->spinPhase = p.spin;
        coin->still = false;
        coin->collected = p.collected;
        coin->collectFrame = p.collected ? Coin::c_collectStepsCoin / 2 : 0;
        coin->onScreen = true;
        coin->position = InLevel(p.x, -140.0f);
        DrawShowing(*coin, "pickup kind " + std::to_string(p.kind));
    }

    // A zombie's head flying and just bounced, a demon's bricks bursting out of the ground.
    Head* head = static_cast<Head*>(ActorManager::Create(ActorHead));
    ASSERT_NE(head, nullptr);
    head->Init(&from);
    for (int hit = 0; hit < 2; ++hit)
    {
        head->position = InLevel(20.0f + 50.0f * static_cast<float>(hit), -140.0f);
        head->rotation = 25.0f;
        head->hitTimer = hit != 0 ? Head::c_hitTime : 0.0f;
        head->onScreen = true;
        DrawShowing(*head, hit != 0 ? "head hit" : "head");
    }
    Bricks* bricks = static_cast<Bricks*>(ActorManager::Create(ActorBricks));
    ASSERT_NE(bricks, nullptr);
    bricks->Init(&from);
    bricks->position = InLevel(160.0f, -140.0f);
    bricks->lifeTimer = Bricks::c_lifeTime;
    bricks->onScreen = true;
    for (int i = 0; i < Bricks::c_brickCount; ++i)
    {
        Bricks::Brick& brick = bricks->bricks[i];
        brick.offset = _Vector2<float>(-30.0f + 12.0f * static_cast<float>(i),
                                       (i % 2 == 0 ? 8.0f : -6.0f) + 2.0f * static_cast<float>(i));
        brick.rotation = 35.0f * static_cast<float>(i);
        brick.spinSign = i % 2 == 0 ? 1 : -1;
    }
    DrawShowing(*bricks, "bricks");
    // The moon's texture is never loaded, so it draws nothing; its place stays dark.
    Moon* moon = static_cast<Moon*>(ActorManager::Create(ActorMoon));
    ASSERT_NE(moon, nullptr);
    moon->Init(&from);
    moon->position = _Vector2<float>(260.0f, -140.0f);
    moon->onScreen = true;
    const size_t before = run->quads.size();
    moon->Draw(run->game);
    EXPECT_EQ(run->quads.size(), before);
    EXPECT_EQ("", EndFrame("yeti_pickups"));
}
} // namespace
