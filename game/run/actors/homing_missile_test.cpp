// Homing missiles in a run over the built content (the rocket launcher's own record, flat ground,
// the level scrolling): steering with and without a monster ahead, the claims that spread two
// missiles over two monsters, the ground and wall rule, the explosion far into the level, the draw
// limit and the run-state record.

#include "game/run/actors/homing_missile.h"

#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/player.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/target_monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using AttackTest::FireMissile;
using AttackTest::PlaceStill;
using AttackTest::StillMonster;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;
constexpr float c_pi = 3.14159265358979323846f;

class MissileRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        rocket = Weapon::GetWeaponInfo(WEAPON_ROCKET_LAUNCHER);
        ASSERT_EQ(rocket.type, WEAPON_ROCKET_LAUNCHER);
        ASSERT_GT(rocket.damage, 0);
        ASSERT_TRUE(rocket.projectile);
    }
    void TearDown() override { run.reset(); }

    Level& level() { return run->GetLevel(); }
    GameContext& game() { return run->game; }
    float Scroll() { return level().GetScrollPosition().x; }
    bool Alive(const Actor* actor) const { return ActorManager::IsValidActor(actor); }

    // Steps until the actor is gone or the budget is spent; the steps taken.
    int StepUntilGone(const Actor* actor, int budget)
    {
        int steps = 0;
        while (Alive(actor) && steps < budget)
        {
            run->Step();
            ++steps;
        }
        return steps;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
    WeaponInfo rocket;
};

TEST_F(MissileRun, WithNoMonsterAheadItTurnsTowardsTheRightEdgeAndLeavesTheScreen)
{
    HomingMissile* missile = FireMissile(rocket, -150.0f, 60.0f);
    ASSERT_NE(missile, nullptr);
    ASSERT_EQ(missile->heading, rocket.initialAngle);
    struct Seen
    {
        float heading;
        _Vector2<float> at;
    };
    std::vector<Seen> seen{{missile->heading, missile->position}};
    while (Alive(missile) && seen.size() < 400)
    {
        run->Step();
        if (!Alive(missile))
            break;
        EXPECT_TRUE(missile->flying) << "it met nothing to explode on";
        seen.push_back({missile->heading, missile->position});
    }
    ASSERT_FALSE(Alive(missile));
    EXPECT_LT(static_cast<float>(seen.size()) * 16.0f, rocket.life) << "gone before its life ran out";
    // It steers at the point on the right edge at its launch height: from 60 the full 4 degrees a
    // step until it nears 90, never more, and level while it makes for that point.
    for (size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_LE(std::fabs(seen[i].heading - seen[i - 1].heading), 4.0f + 1e-4f) << "step " << i;
        if (i <= 7)
        {
            EXPECT_NEAR(seen[i].heading - seen[i - 1].heading, 4.0f, 1e-4f) << "step " << i;
        }
        if (i > 12 && seen[i].at.x < 200.0f)
        {
            EXPECT_NEAR(seen[i].heading, 90.0f, 4.0f) << "step " << i;
        }
    }
    // Past that point it turns back up towards it and leaves over the top, the missile's height
    // above half the screen.
    const Seen& last = seen.back();
    EXPECT_GT(last.at.x, 240.0f);
    EXPECT_GT(last.at.y + rocket.initialVelocity, 160.0f + static_cast<float>(rocket.projectile->GetHeight()));
}

TEST_F(MissileRun, ItChoosesTheNearestMonsterAheadThatAnotherMissileIsNotSureToKill)
{
    struct Monsters
    {
        float ahead; // screen units ahead of the missile
        int health;
        // 0 unclaimed, 1 claimed by another missile, 2 by this one.
        int claim;
        bool onScreen;
    };
    struct Case
    {
        const char* what;
        std::vector<Monsters> monsters;
        int chosen; // index into monsters, -1 none
    };
    const int d = rocket.damage;
    const std::vector<Case> cases = {
        {"the nearer of two ahead", {{120.0f, 10, 0, true}, {60.0f, 10, 0, true}}, 1},
        {"behind is never ahead", {{-40.0f, 10, 0, true}, {150.0f, 10, 0, true}}, 1},
        {"beyond four screens is too far", {{4.0f * 480.0f + 10.0f, 10, 0, true}}, -1},
        {"one off the screen cannot be aimed at", {{50.0f, 10, 0, false}, {90.0f, 10, 0, true}}, 1},
        {"a weak monster another missile claimed is left to it", {{50.0f, d, 1, true}, {90.0f, 10, 0, true}}, 1},
        {"a strong claimed one is chased as well", {{50.0f, d + 1, 1, true}, {90.0f, 10, 0, true}}, 0},
        {"its own claim is taken back at once", {{50.0f, 10, 0, true}, {300.0f, 10, 2, true}}, 1},
        {"of two at the same distance the earlier", {{70.0f, 10, 0, true}, {70.0f, 10, 0, true}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorManager::Clear();
        HomingMissile* missile = FireMissile(rocket, -100.0f, 60.0f, 90.0f);
        ASSERT_NE(missile, nullptr);
        std::vector<StillMonster*> placed;
        for (const Monsters& m : c.monsters)
        {
            StillMonster* monster = PlaceStill(level(), -100.0f + m.ahead, 60.0f, m.health);
            ASSERT_NE(monster, nullptr);
            monster->onScreen = m.onScreen;
            monster->claimedBy = m.claim == 1 ? missile->missileId + 1000 : m.claim == 2 ? missile->missileId : 0;
            placed.push_back(monster);
        }
        run->Step();
        ASSERT_TRUE(Alive(missile));
        if (c.chosen < 0)
        {
            EXPECT_EQ(missile->target, nullptr);
            continue;
        }
        EXPECT_EQ(missile->target, placed[c.chosen]);
        EXPECT_EQ(placed[c.chosen]->claimedBy, missile->missileId);
    }
}

TEST_F(MissileRun, TwoMissilesShareTwoMonstersByTheirClaims)
{
    struct Case
    {
        const char* what;
        int nearHealth;
        // The second after the first has exploded on its target.
        bool secondAfterFirstHit;
        // The second's launch height: clear of the near one's, or on the first's own path.
        float secondY;
        bool secondChasesNear;
        bool nearDies;
        bool farDies;
    };
    const int d = rocket.damage;
    const Case cases[] = {
        // The first missile will kill the near one: the second takes the far one.
        {"two weak monsters", d, false, 130.0f, false, true, true},
        // A near one that would outlast a hit is chased by both; the second hit lands while it is
        // still shaken from the first.
        {"a strong near one, fired together", d + 8, false, 60.0f, true, false, false},
        // Once hit it is weak and still claimed by the exploding first: the second goes on.
        {"a strong near one, the second fired after the first hit", d + 8, true, 130.0f, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorManager::Clear();
        StillMonster* nearOne = PlaceStill(level(), 0.0f, 60.0f, c.nearHealth);
        StillMonster* farOne = PlaceStill(level(), 200.0f, 130.0f, d);
        ASSERT_NE(nearOne, nullptr);
        ASSERT_NE(farOne, nullptr);
        HomingMissile* first = FireMissile(rocket, -150.0f, 60.0f, 90.0f);
        ASSERT_NE(first, nullptr);
        if (c.secondAfterFirstHit)
        {
            for (int step = 0; step < 100 && first->flying; ++step)
                run->Step();
            ASSERT_FALSE(first->flying);
            ASSERT_TRUE(Alive(first)) << "still exploding, still claiming";
            EXPECT_EQ(nearOne->health, c.nearHealth - d);
            EXPECT_FALSE(nearOne->IsDying());
        }
        HomingMissile* second = FireMissile(rocket, -150.0f, c.secondY, 90.0f);
        ASSERT_NE(second, nullptr);
        run->Step();
        ASSERT_TRUE(Alive(second));
        EXPECT_EQ(second->target, c.secondChasesNear ? nearOne : farOne);
        StepUntilGone(first, 400);
        StepUntilGone(second, 400);
        EXPECT_FALSE(Alive(first));
        EXPECT_FALSE(Alive(second));
        EXPECT_EQ(nearOne->IsDying(), c.nearDies);
        if (!c.nearDies)
        {
            EXPECT_EQ(nearOne->health, c.nearHealth - d) << "hit once";
        }
        EXPECT_EQ(farOne->IsDying(), c.farDies);
        EXPECT_EQ(game().runCounters.missileKills, (c.nearDies ? 1 : 0) + (c.farDies ? 1 : 0));
        game().runCounters = MonsterRunCounters();
        // A missile's end frees the claim it still holds.
        if (!c.nearDies)
        {
            EXPECT_EQ(nearOne->claimedBy, 0);
        }
    }
}

TEST_F(MissileRun, ItNeverPointsBackwardsEvenAtATargetBehindIt)
{
    struct Case
    {
        const char* what;
        float dy; // the target's height over the missile, 100 units behind it
        float bound;
    };
    const Case cases[] = {{"behind and below", -50.0f, 180.0f}, {"behind and above", 50.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorManager::Clear();
        HomingMissile* missile = FireMissile(rocket, 0.0f, 100.0f, 90.0f);
        ASSERT_NE(missile, nullptr);
        StillMonster* behind = PlaceStill(level(), -100.0f, 100.0f + c.dy, 10);
        ASSERT_NE(behind, nullptr);
        behind->claimedBy = missile->missileId;
        bool reached = false;
        for (int step = 0; step < 40 && Alive(missile) && missile->flying; ++step)
        {
            run->Step();
            if (!Alive(missile))
                break;
            ASSERT_GE(missile->heading, 0.0f);
            ASSERT_LE(missile->heading, 180.0f);
            reached = reached || missile->heading == c.bound;
        }
        EXPECT_TRUE(reached);
    }
}

TEST_F(MissileRun, AFallingMissileExplodesOnTheGroundAndARisingOneWithinItsSpeedFliesOn)
{
    // The top of the ground under the missiles, as the wall box finds it.
    run->Step();
    HomingMissile* probe = FireMissile(rocket, 0.0f, 0.0f);
    ASSERT_NE(probe, nullptr);
    GameRect ground;
    ASSERT_TRUE(probe->HasEntityCollidedWithWall(game(), &ground));
    ActorManager::Clear();

    struct Case
    {
        const char* what;
        float heading;
        // Where the box's bottom line lies below the ground's top after the step's move.
        int lineBelowTop;
        bool explodes;
    };
    const Case cases[] = {
        {"falling onto the top", 120.0f, 1, true},
        {"rising along the top", 60.0f, 1, false},
        {"rising, but deeper than it climbs a step: a wall", 60.0f, 4, true},
        {"falling into a wall", 120.0f, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorManager::Clear();
        // With nothing ahead the missile first turns 4 degrees towards its launch height, which
        // it still holds, then moves.
        const float turned = c.heading + (c.heading < 90.0f ? 4.0f : -4.0f);
        const float climb = std::cos(turned * c_pi / 180.0f) * rocket.initialVelocity;
        ASSERT_LT(std::fabs(climb), 3.0f) << "the band is the step's climb, under 4";
        // line = trunc(160) + trunc(8 - y) + 20; a half unit keeps trunc off the edge.
        const float after = 188.0f - static_cast<float>(ground.top + c.lineBelowTop) + 0.5f;
        HomingMissile* missile = FireMissile(rocket, 0.0f, after - climb, c.heading);
        ASSERT_NE(missile, nullptr);
        const float scroll = Scroll();
        run->Step();
        ASSERT_TRUE(Alive(missile));
        EXPECT_EQ(missile->flying, !c.explodes);
        EXPECT_EQ(missile->explosionTimer, c.explodes ? HomingMissile::c_explosionTime : 0.0f);
        // An explosion stays in the level: its x is a level x from here on.
        const float screenX = missile->position.x + (c.explodes ? scroll : 0.0f);
        EXPECT_NEAR(screenX, std::sin(turned * c_pi / 180.0f) * rocket.initialVelocity, 0.01f);
    }
}

TEST_F(MissileRun, FarIntoTheLevelTheExplosionLastsItsTimeHurtsItsBoxAndBreaksSpikes)
{
    // Far enough that a level x read as a screen x would lie past the edge.
    for (int step = 0; step < 200 && Scroll() > -600.0f; ++step)
        run->Step();
    ASSERT_LT(Scroll(), -(240.0f + 128.0f));

    HomingMissile* missile = FireMissile(rocket, 0.0f, 70.0f, 170.0f);
    ASSERT_NE(missile, nullptr);
    for (int step = 0; step < 30 && missile->flying; ++step)
        run->Step();
    ASSERT_TRUE(Alive(missile));
    ASSERT_FALSE(missile->flying);
    const _Vector2<float> burst = missile->position; // level x
    const float screenX = burst.x + Scroll();
    EXPECT_NEAR(screenX, 0.0f, 80.0f);

    // In the blast's box (80 behind to 64 ahead, 64 below to 60 above) but clear of the rocket's
    // own contact box, and one outside it.
    StillMonster* inBox = PlaceStill(level(), screenX + 50.0f, burst.y + 40.0f, 100);
    StillMonster* outside = PlaceStill(level(), screenX + 110.0f, burst.y, 100);
    ASSERT_NE(inBox, nullptr);
    ASSERT_NE(outside, nullptr);
    // The level takes a broken spike away at its next update: the breaking is counted instead.
    static int s_broken = 0;
    s_broken = 0;
    Spike::s_breakEffect = [](GameContext&, const Plinth::SmartPtr<Plinth::Texture2D>&, const _Vector2<float>&)
    { ++s_broken; };
    SpikeManager& spikes = SpikeManager::GetLevelSpikes();
    spikes.Add(_Vector2<float>(burst.x + 20.0f, burst.y - 20.0f), 0);

    run->Step();
    Spike::s_breakEffect = &Spike::MakeBreakPuff;
    EXPECT_EQ(inBox->health, 100 - rocket.damage);
    EXPECT_EQ(outside->health, 100);
    EXPECT_EQ(s_broken, 1);

    // 500 ms of explosion at 16 ms a step (its own step and 31 more), on screen throughout: the
    // screen test reads it in screen terms. It goes at the step after.
    int shown = 1;
    int steps = 1;
    while (Alive(missile) && steps < 100)
    {
        EXPECT_TRUE(missile->onScreen);
        shown += missile->explosionTimer > 0.0f ? 1 : 0;
        run->Step();
        ++steps;
    }
    EXPECT_EQ(shown, 32);
    EXPECT_EQ(steps, 33);
    EXPECT_EQ(inBox->health, 100 - rocket.damage) << "the blast hurts once";
}

TEST_F(MissileRun, TheTwelfthMissileOfAFrameIsNotDrawn)
{
    std::vector<HomingMissile*> missiles;
    for (int i = 0; i < 12; ++i)
    {
        missiles.push_back(FireMissile(rocket, -200.0f + 30.0f * static_cast<float>(i), 120.0f, 90.0f));
        ASSERT_NE(missiles.back(), nullptr);
    }
    run->Step();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        const std::vector<Batch::RecordedQuad>& quads = run->DrawFrame();
        int drawn = 0;
        for (const Batch::RecordedQuad& quad : quads)
            drawn += quad.quad.m_texture.GetPtr() == rocket.projectile.GetPtr() ? 1 : 0;
        EXPECT_EQ(drawn, HomingMissile::c_drawLimit);
        EXPECT_EQ(HomingMissile::GetDrawCount(), 0);
    }

    // A missile deleted between the actors' drawing and the batched one leaves the table.
    ActorManager::Draw(game());
    ASSERT_EQ(HomingMissile::GetDrawCount(), HomingMissile::c_drawLimit);
    missiles[0]->kill = true;
    missiles[3]->kill = true;
    ActorManager::Update(game());
    EXPECT_EQ(HomingMissile::GetDrawCount(), HomingMissile::c_drawLimit - 2);
    ActorManager::Clear();
    EXPECT_EQ(HomingMissile::GetDrawCount(), 0);
}

TEST_F(MissileRun, TheRecordIsFiftySixLittleEndianBytes)
{
    HomingMissile* missile = FireMissile(rocket, 2.0f, 3.0f, 90.0f);
    ASSERT_NE(missile, nullptr);
    missile->age = 0.5f;
    missile->position = _Vector2<float>(4.0f, -5.0f);
    missile->velocity = _Vector2<float>(6.0f, -0.25f);
    missile->missileId = 77;
    missile->wobblePhase = 45.0f;
    missile->holdTime = 0.0f;

    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    ASSERT_TRUE(missile->SaveState(&file));
    auto f = [](float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    };
    const std::string expected =
        ActorsTest::Words({f(rocket.damageDuration), f(0.5f), 1, f(2.0f), f(3.0f), f(4.0f), f(-5.0f), f(90.0f),
                           f(6.0f), f(-0.25f), 77, f(45.0f), f(8.0f), f(0.0f)});
    EXPECT_EQ(fs.written, expected);
    EXPECT_EQ(fs.written.size(), HomingMissile::c_recordSize);

    ActorsTest::BudgetFileSystem full(10);
    Plinth::File refusing("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(refusing.Open(&full));
    EXPECT_FALSE(missile->SaveState(&refusing));
}
} // namespace

namespace
{
TEST(MissileLauncher, OneShotFiresOneMissileOrTwoUpgradedThatWobbleInOppositePhase)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    struct Case
    {
        bool upgraded;
        int missiles;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 2}})
    {
        SCOPED_TRACE(c.upgraded ? "upgraded" : "plain");
        ActorsTest::ActorRunHarness::Options options;
        options.hero = true;
        ActorsTest::ActorRunHarness run(options);
        ASSERT_TRUE(run.IsStarted());
        Player& hero = *static_cast<Player*>(run.hero);
        if (c.upgraded)
            hero.AddWeaponModifier(7);
        hero.GiveWeaponInitial(run.game, WEAPON_ROCKET_LAUNCHER);
        const int rounds = hero.weapon.roundCount;
        ASSERT_GT(rounds, 2);
        hero.FireWeapon(run.game);

        EXPECT_EQ(hero.weapon.roundCount, rounds - c.missiles);
        std::vector<HomingMissile*> missiles;
        while (Actor* actor = ActorManager::GetActor(ActorHomingMissile, -1, static_cast<int>(missiles.size())))
            missiles.push_back(static_cast<HomingMissile*>(actor));
        ASSERT_EQ(missiles.size(), static_cast<size_t>(c.missiles));
        EXPECT_EQ(hero.currentAttack, missiles[0]);
        EXPECT_EQ(hero.secondAttack, c.upgraded ? missiles[1] : nullptr);
        const _Vector2<float> origin(hero.position.x + hero.weapon.spawnOffsetX,
                                     hero.position.y + hero.weapon.spawnOffsetY);
        for (const HomingMissile* missile : missiles)
        {
            EXPECT_EQ(missile->position.x, origin.x);
            EXPECT_EQ(missile->position.y, origin.y);
            EXPECT_EQ(missile->damage, hero.weapon.damage);
            EXPECT_TRUE(missile->flying);
        }
        if (c.upgraded)
        {
            EXPECT_EQ(missiles[0]->missileId + 1, missiles[1]->missileId);
            EXPECT_EQ(std::fabs(missiles[0]->wobblePhase - missiles[1]->wobblePhase), 180.0f);
        }
    }
}
} // namespace

namespace
{
TEST(MissileLauncher, InARunTheHerosRocketTakesTheMonsterAheadAndCountsAsAMissileKill)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness::Options options;
    options.hero = true;
    ActorsTest::ActorRunHarness run(options);
    ASSERT_TRUE(run.IsStarted());
    Player& hero = *static_cast<Player*>(run.hero);
    hero.GiveWeapon(run.game, WEAPON_ROCKET_LAUNCHER);
    // Let the hero land and run first.
    run.Step(30);
    const _Vector2<float> at = hero.GetPosition();
    StillMonster* monster = PlaceStill(run.GetLevel(), at.x + 200.0f, at.y + 30.0f, 1);
    ASSERT_NE(monster, nullptr);
    run.Tap(0, run.FireX(), 100.0f);
    run.Step();
    ASSERT_NE(ActorManager::GetActor(ActorHomingMissile, -1, 0), nullptr) << "the shot made no rocket";
    for (int step = 0; step < 200 && !monster->IsDying(); ++step)
        run.Step();
    EXPECT_TRUE(monster->IsDying());
    EXPECT_EQ(run.game.runCounters.missileKills, 1);
}
} // namespace
