// The demon: waiting unseen and bursting out of the ground (bricks, a bob up and down, then
// standing), the big demon's flame zone, its fire hurting the hero 39 frames after it catches him,
// and its flames drawn under its body.

#include "game/run/actors/monster_demon.h"

#include "game/core/game_core_test_support.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/monster_ground_test_support.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using GroundTest::GroundRig;

TEST(DemonTest, AHiddenDemonBurstsOutBobsUpAndDownAndThenStands)
{
    GroundRig rig;
    Demon* demon = rig.Make<Demon>(200.0f, true);
    ASSERT_NE(demon, nullptr);
    rig.Step(10);
    EXPECT_EQ(demon->state, Monster::StateClass);
    EXPECT_TRUE(demon->waiting);
    EXPECT_FALSE(demon->visible);
    EXPECT_FALSE(demon->CanTarget());
    EXPECT_EQ(GroundRig::CountOf(ActorBricks), 0);

    demon->position.x = -51.0f;
    rig.Step();
    EXPECT_FALSE(demon->waiting);
    EXPECT_TRUE(demon->effectOn);
    EXPECT_TRUE(demon->CanTarget());

    // Seen from the first frame of the burst on, with one burst of bricks; it rises for 12
    // steps, sinks for 12, and stands once the burst has played out.
    float highest = GroundTest::c_standingY;
    int frames = 0;
    while (demon->state == Monster::StateClass && frames++ < 200)
    {
        rig.Step();
        if (demon->effectFrame > 0)
        {
            EXPECT_TRUE(demon->visible);
        }
        highest = std::max(highest, demon->position.y);
    }
    EXPECT_EQ(demon->state, Monster::StateStatic);
    EXPECT_EQ(GroundRig::CountOf(ActorBricks), 1);
    EXPECT_NEAR(highest, GroundTest::c_standingY + 12.0f * 100.0f * 0.016f, 0.01f);
    EXPECT_NEAR(demon->position.y, GroundTest::c_standingY, 0.01f);
    EXPECT_EQ(demon->anim, Monster::RowDemoWalk);
    EXPECT_FALSE(demon->effectOn);
    EXPECT_GE(demon->emergeStep, 2 * 12 + 1);
    EXPECT_TRUE(demon->IsTargetable());
    // It stays standing.
    rig.Step(30);
    EXPECT_EQ(demon->state, Monster::StateStatic);
    EXPECT_NEAR(demon->position.y, GroundTest::c_standingY, 0.01f);
}

TEST(DemonTest, OnlyABigDemonsFlameZoneAboveItCatchesAndThenBitesHarder)
{
    // A demon at screen (0, 24): its body is rows 131 to 153, columns 246 to 266; a big one's
    // flames reach rows 112 to 142, columns 237 to 267.
    struct Case
    {
        GameRect rect; // top, left, bottom, right
        bool big;
        bool caught;
    };
    const Case cases[] = {
        {GameRect(100, 250, 115, 260), true, true},
        {GameRect(100, 250, 111, 260), true, false},
        {GameRect(120, 220, 130, 237), true, true},
        {GameRect(120, 220, 130, 236), true, false},
        {GameRect(120, 267, 130, 290), true, true},
        {GameRect(120, 268, 130, 290), true, false},
        {GameRect(142, 250, 150, 260), true, true},
        {GameRect(100, 250, 115, 260), false, false},
        {GameRect(120, 240, 150, 270), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.big ? "big " : "") << c.rect.top << "," << c.rect.left << " to "
                                        << c.rect.bottom << "," << c.rect.right);
        GroundRig rig;
        Demon* demon = rig.Make<Demon>(0.0f, false, c.big);
        ASSERT_NE(demon, nullptr);
        demon->damage = 3;
        Settings::DEMON_DAMAGE_MOD = 2.0f;
        GameRect rect = c.rect;
        EXPECT_EQ(demon->IsCollidingSpecial(rig.game, &rect), c.caught);
        EXPECT_EQ(demon->flameHit, c.caught);
        // The big demon's flames bite for its big damage, a touch of its body for its damage.
        EXPECT_EQ(demon->Damage(), (c.caught ? demon->bigDamage : 3) * 2);
    }

    // A dying big demon burns nobody.
    GroundRig rig;
    Demon* demon = rig.Make<Demon>(0.0f, false, true);
    ASSERT_NE(demon, nullptr);
    demon->Kill();
    GameRect inside(100, 250, 115, 260);
    EXPECT_FALSE(demon->IsCollidingSpecial(rig.game, &inside));
}

TEST(DemonTest, ABigDemonsFireHurtsTheHero39FramesAfterItCatchesHim)
{
    GroundRig rig;
    ASSERT_NE(rig.hero, nullptr);
    // The hero lands on the floor and runs on the spot (the level does not scroll).
    rig.Step();
    rig.RunUntil(Player::StateRun, 200);
    ASSERT_EQ(rig.hero->currentState, Player::StateRun);
    rig.hero->lives = 100;
    // Standing 10 ahead of the hero and sunk 34 below him: only its flames reach him.
    const _Vector2<float> sunk(rig.hero->position.x + 10.0f, rig.hero->position.y - 34.0f);
    Demon* demon = rig.Make<Demon>(sunk.x, false, true);
    ASSERT_NE(demon, nullptr);
    demon->position = sunk;
    demon->nextState = Monster::StateStatic;
    const int lives = rig.hero->lives;

    int caughtAt = -1;
    int hurtAt = -1;
    for (int frame = 0; frame < 120 && hurtAt < 0; ++frame)
    {
        demon->position = sunk;
        rig.Step();
        if (caughtAt < 0 && !rig.hero->contacts.empty())
            caughtAt = frame;
        if (rig.hero->lives < lives)
            hurtAt = frame;
    }
    ASSERT_GE(caughtAt, 0) << "the flames never caught the hero";
    ASSERT_GE(hurtAt, 0) << "the fire never hurt the hero";
    EXPECT_EQ(hurtAt - caughtAt, 39);
    EXPECT_EQ(rig.hero->lives, lives - 10);
}

TEST(DemonTest, ABigDemonsFlamesAreDrawnALayerBelowItsBodyAndCycle)
{
    ASSERT_TRUE((Plinth::Testing::SharedContext<240, 160>().IsValid())) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    MonsterTest::SetMonsterTuning();
    Demon::pTexture = GameCoreTest::MakeTexture(512, 512);
    Demon::pTextureBig = GameCoreTest::MakeTexture(512, 512);
    Demon::pFlamesTexture = GameCoreTest::MakeTexture(512, 128);
    Settings::BIGHEAD_PROBABILITY = 100.0f;
    auto* demon = static_cast<Demon*>(ActorManager::Create(ActorDemon));
    ASSERT_NE(demon, nullptr);
    demon->SetBigHead(true);
    ActorTemplate from;
    demon->Init(&from);
    const float scroll = run.GetLevel().GetScrollPosition().x;
    demon->position = _Vector2<float>(60.0f - scroll, 40.0f);
    demon->onScreen = true;
    demon->direction = 1;

    for (int draw = 0; draw < 40; ++draw)
    {
        run.DrawFrame();
        std::vector<Batch::RecordedQuad> flames;
        std::vector<Batch::RecordedQuad> bodies;
        for (const Batch::RecordedQuad& quad : run.quads)
        {
            if (quad.quad.m_texture.GetPtr() == Demon::pFlamesTexture.GetPtr())
                flames.push_back(quad);
            if (quad.quad.m_texture.GetPtr() == Demon::pTextureBig.GetPtr())
                bodies.push_back(quad);
        }
        ASSERT_EQ(flames.size(), 1u);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(flames[0].layer, 3);
        EXPECT_EQ(bodies[0].layer, 4);
        // Mirrored, 16 above its position, each column held four draws, round the eight of the top
        // row.
        const float column = static_cast<float>((draw % 32) / 4);
        EXPECT_FLOAT_EQ(flames[0].quad.m_uFrom, column / 8.0f) << draw;
        EXPECT_FLOAT_EQ(flames[0].quad.m_vFrom, 0.0f);
        EXPECT_FLOAT_EQ(flames[0].quad.m_vTo, 0.5f);
        EXPECT_FLOAT_EQ(flames[0].quad.m_size.x, -64.0f);
        EXPECT_FLOAT_EQ(flames[0].quad.m_position.y - demon->position.y, 16.0f + run.GetLevel().GetAllOffsets().y);
    }

    // Dying, the bottom row's three columns burn out over twelve draws and then nothing.
    demon->Kill();
    int drawn = 0;
    for (int draw = 0; draw < 20; ++draw)
    {
        run.DrawFrame();
        for (const Batch::RecordedQuad& quad : run.quads)
        {
            if (quad.quad.m_texture.GetPtr() != Demon::pFlamesTexture.GetPtr())
                continue;
            EXPECT_FLOAT_EQ(quad.quad.m_vFrom, 0.5f);
            EXPECT_FLOAT_EQ(quad.quad.m_uFrom, static_cast<float>(draw / 4) / 8.0f);
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, Demon::c_dyingFlameDraws);
    Demon::UnloadContent();
}
} // namespace
