// The bomb: what takes its 15 health, the blast's reach, the fuse that a bomb of a run lights once,
// and the ground that still bounces it after a wall has turned it.

#include "game/run/actors/monster_bomb.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/attack_base.h"
#include "game/run/actors/monster_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using MonsterTest::MonsterRig;
using Vec = _Vector2<float>;

constexpr int c_fuse = 157;
constexpr int c_bounceFirst = 154;
constexpr int c_bounceLast = 156;

// A shot of a given type and damage: what a bomb reads of the hero's attacks.
class FixtureAttack : public AttackBase
{
public:
    FixtureAttack(int32_t actorType, int32_t hitDamage, float flinchTime) : AttackBase(actorType)
    {
        damage = hitDamage;
        flinch = flinchTime;
    }
    void Destroy() override { kill = true; }
    void Update(GameContext&) override {}
    void Draw(GameContext&) override {}
    bool IsShotShowing() override { return false; }
    bool CanKill() override { return true; }
    void UpdateWeaponDamage(GameContext&) override {}
};

class BombRig : public MonsterRig
{
public:
    BombRig() { ground = Ground(-300.0f, 10, -80.0f); }

    // A bomb as the level places one, or the main menu's (demo).
    Bomb* Make(float x, bool demo = false)
    {
        auto* bomb = static_cast<Bomb*>(ActorManager::Create(Bomb::c_actorType));
        if (bomb == nullptr)
            return nullptr;
        ActorTemplate from;
        from.context = ground;
        from.firstFlag = demo;
        bomb->Init(&from);
        bomb->position = Vec(x, StandingY(-80.0f) - 2.0f);
        return bomb;
    }

    int Count(int effect) const
    {
        return static_cast<int>(std::count(effects.begin(), effects.end(), effect));
    }

    LevelChunk* ground = nullptr;
};

TEST(BombTest, AFreshBombHeadsDownAndLeftAtThreeAStepWhereItCan)
{
    MonsterRig rig;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        MathHelper::mt.init_genrand(seed);
        auto* bomb = static_cast<Bomb*>(ActorManager::Create(Bomb::c_actorType));
        ASSERT_NE(bomb, nullptr);
        ActorTemplate from;
        bomb->Init(&from);
        const Vec v = bomb->velocity;
        EXPECT_LE(v.y, -2.0f);
        EXPECT_GE(v.y, -5.96f);
        EXPECT_LT(v.x, 0.0f);
        const float speed = std::sqrt(v.x * v.x + v.y * v.y);
        if (9.0f - v.y * v.y >= 1.5f)
        {
            EXPECT_NEAR(speed, 3.0f, 1e-4f) << seed;
        }
        else
        {
            EXPECT_LE(-v.x, std::sqrt(1.5f) + 1e-4f) << seed;
        }
        EXPECT_EQ(bomb->health, 15);
        EXPECT_EQ(bomb->Damage(), 0) << "only its blast hurts";
    }
}

// What it takes to set a bomb off: 15 health, the hero's touch 50, a blade 100, and the hero's
// attacks their damage once per flinch time.
TEST(BombTest, HitsTakeItsFifteenHealthAndTheAttacksHonourTheirCooldown)
{
    struct Hit
    {
        int type;
        int damage;
        // Updates to wait after the hit.
        int wait;
    };
    struct Case
    {
        const char* what;
        std::vector<Hit> hits;
        int health;
        bool explodes;
    };
    const Case cases[] = {
        {"the hero's touch", {{ActorPlayer, 0, 0}}, -35, true},
        {"the bike's wreck", {{ActorBikeFrags, 0, 0}}, -35, true},
        {"a blade", {{ActorComboBlade, 0, 0}}, -85, true},
        {"a shot of 14", {{ActorProjectile, 14, 0}}, 1, false},
        {"a shot of 15", {{ActorProjectile, 15, 0}}, 0, true},
        {"lightning of 15", {{ActorLightning, 15, 0}}, 0, true},
        {"a missile of 15", {{ActorHomingMissile, 15, 0}}, 0, true},
        {"a second shot within the flinch time",
         {{ActorProjectile, 10, 1}, {ActorProjectile, 10, 0}},
         5,
         false},
        {"a second shot after it", {{ActorProjectile, 10, 3}, {ActorProjectile, 10, 0}}, -5, true},
        {"anything else", {{ActorCoin, 0, 0}}, 15, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BombRig rig;
        Bomb* bomb = rig.Make(100.0f);
        ASSERT_NE(bomb, nullptr);
        rig.Step();
        ASSERT_EQ(bomb->nextState, Monster::BombBounce);
        for (const Hit& hit : c.hits)
        {
            // A flinch of 100 ms: the bomb shuts out hits for two updates.
            FixtureAttack attack(hit.type, hit.damage, 100.0f);
            bomb->CollisionResponse(rig.game, &attack);
            rig.Step(hit.wait);
        }
        EXPECT_EQ(bomb->health, c.health);
        EXPECT_EQ(bomb->nextState == Monster::BombExplode, c.explodes);
        // Once it is going off nothing touches it.
        GameRect everywhere(-1000, -1000, 1000, 1000);
        EXPECT_EQ(bomb->IsColliding(rig.game, &everywhere), !c.explodes);
    }
}

// The blast reaches the hero closer than 70 points, unless it is flying on the jetpack.
TEST(BombTest, TheBlastHurtsTheHeroWithinSeventyUnlessOnTheJetpack)
{
    struct Case
    {
        const char* what;
        Vec offset;
        bool jetpack;
        bool hurt;
    };
    const Case cases[] = {
        {"69.9 ahead", {69.9f, 0.0f}, false, true},
        {"70 ahead", {70.0f, 0.0f}, false, false},
        {"70 above", {0.0f, 70.0f}, false, false},
        {"49 by 49 (69.3)", {49.0f, 49.0f}, false, true},
        {"on top of it on the jetpack", {0.0f, 0.0f}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BombRig rig;
        Bomb* bomb = rig.Make(0.0f);
        ASSERT_NE(bomb, nullptr);
        const Vec h = rig.hero->GetPosition();
        bomb->position = Vec(h.x + c.offset.x - rig.level->GetScrollPosition().x, h.y + c.offset.y);
        if (c.jetpack)
            rig.hero->currentState = Player::StateJetpack;
        const int lives = rig.hero->lives;
        bomb->Explode_Entry(rig.game);
        EXPECT_EQ(rig.hero->lives < lives, c.hurt);
        EXPECT_TRUE(rig.level->IsShaking());
        EXPECT_TRUE(rig.level->IsShakeGrowing());
    }
}

// A bomb of a run lights its fuse once, when it first bounces on screen; the menu's bomb never.
TEST(BombTest, TheFuseSoundsOnceForABombOfARunAndNeverForTheMenus)
{
    struct Case
    {
        const char* what;
        float x;
        bool demo;
        int fuses;
    };
    const Case cases[] = {
        {"a bomb on screen", 150.0f, false, 1},
        {"the menu's bomb", 150.0f, true, 0},
        {"a bomb still off screen", 400.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BombRig rig;
        Bomb* bomb = rig.Make(c.x, c.demo);
        ASSERT_NE(bomb, nullptr);
        rig.Step(60);
        EXPECT_EQ(rig.Count(c_fuse), c.fuses);
        EXPECT_EQ(bomb->fusePlayed, c.fuses == 1 || c.demo);
    }
}

// Against the side of a raised piece a bomb turns back, and the ground goes on bouncing it the
// other way; it does not sink through.
TEST(BombTest, AfterAWallTurnsItTheGroundStillBouncesIt)
{
    MonsterRig rig;
    // An end piece 60 higher from -60 to 4, low ground from there on: all of it well ahead of the
    // hero. The raised piece's ground reaches down past the low ground's, so its side is a wall.
    rig.Ground(-60.0f, 1, -20.0f, LevelChunk::PieceEnd);
    LevelChunk* low = rig.Ground(4.0f, 6, -80.0f);
    auto* bomb = static_cast<Bomb*>(ActorManager::Create(Bomb::c_actorType));
    ASSERT_NE(bomb, nullptr);
    MathHelper::mt.init_genrand(3);
    ActorTemplate from;
    from.context = low;
    bomb->Init(&from);
    const float standing = MonsterRig::StandingY(-80.0f);
    bomb->position = Vec(150.0f, standing + 10.0f);

    int steps = 0;
    while (bomb->velocity.x < 0.0f && steps < 600)
    {
        rig.Step();
        ++steps;
        ASSERT_TRUE(ActorManager::IsValidActor(bomb));
    }
    ASSERT_GT(bomb->velocity.x, 0.0f) << "the wall turned it";
    const int soundsAtTurn = static_cast<int>(rig.effects.size());

    float lowest = bomb->position.y;
    int bounces = 0;
    for (int i = 0; i < 400 && bomb->onScreen; ++i)
    {
        const float vy = bomb->velocity.y;
        rig.Step();
        lowest = std::min(lowest, bomb->position.y);
        if (vy < 0.0f && bomb->velocity.y > 0.0f)
            ++bounces;
    }
    EXPECT_GE(bounces, 2);
    EXPECT_GT(lowest, standing - 40.0f) << "it stays on the ground";
    int bounceSounds = 0;
    for (size_t i = static_cast<size_t>(soundsAtTurn); i < rig.effects.size(); ++i)
        bounceSounds += rig.effects[i] >= c_bounceFirst && rig.effects[i] <= c_bounceLast ? 1 : 0;
    EXPECT_EQ(bounceSounds, bounces);
}
} // namespace

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Drawn in a run: the bouncing bomb's look of its row, then the explosion's eight frames, then
// nothing.
TEST(BombRunTest, ItIsDrawnInItsLookThenExplodesInEightFramesOfFourUpdates)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    run.GetLevel().SetVelocity(0.0f);
    auto* bomb = static_cast<Bomb*>(ActorManager::Create(Bomb::c_actorType));
    ASSERT_NE(bomb, nullptr);
    ActorTemplate from;
    bomb->Init(&from);
    bomb->position = Vec(40.0f - run.GetLevel().GetScrollPosition().x, 60.0f);
    ActorManager::Update(run.game);

    const auto bombQuads = [&](const Plinth::SmartPtr<Plinth::Texture2D>& texture)
    {
        std::vector<QuadBatchEntry> found;
        for (const Batch::RecordedQuad& quad : run.QuadsInLayer(4))
        {
            if (quad.quad.m_texture.GetPtr() == texture.GetPtr())
                found.push_back(quad.quad);
        }
        return found;
    };
    run.DrawFrame();
    std::vector<QuadBatchEntry> looks = bombQuads(Bomb::pTexture);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].m_size.x, 48.0f);
    EXPECT_FLOAT_EQ(looks[0].m_vFrom, static_cast<float>(bomb->variant) / 4.0f);
    EXPECT_FLOAT_EQ(looks[0].m_vTo, static_cast<float>(bomb->variant + 1) / 4.0f);

    bomb->Kill();
    std::vector<int> frames;
    for (int i = 0; i < 40; ++i)
    {
        ActorManager::Update(run.game);
        ASSERT_EQ(bomb->state, Monster::BombExplode);
        run.DrawFrame();
        EXPECT_TRUE(bombQuads(Bomb::pTexture).empty());
        const std::vector<QuadBatchEntry> blast = bombQuads(Bomb::pExplosion);
        ASSERT_LE(blast.size(), 1u);
        if (blast.empty())
        {
            frames.push_back(-1);
            continue;
        }
        EXPECT_EQ(blast[0].m_size.x, 96.0f);
        frames.push_back(static_cast<int>(std::lround(blast[0].m_uFrom * 8.0f)));
    }
    // The entry sets the counter to 0 and the state's update counts it in the same step, so the
    // first frame shows for three draws, the others for four.
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back((i + 1) / 4 <= 7 ? (i + 1) / 4 : -1);
    EXPECT_EQ(frames, expected);
}
} // namespace
