// The monster base's drawing in a real run: the sprite's cell, mirroring and big-head size, the
// high-five pop and the beam's capture overlay, each read back from the quads the batch queued.

#include "game/run/actors/monster.h"

#include "game/core/game_core_test_support.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/monster_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;
using MonsterTest::FixtureMonster;

// A reference to the function, not to its result: the context is asked for only when SetUp calls
// Context().
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Gives a test a started run and one initialised fixture monster with its own small and big
// sheets. The tests set the monster's public fields directly and compare the quads that a single
// DrawBase call queues.
class MonsterDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so TearDown must
        // cope with a run that was never made.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        // The tuning is set before the monster is made and initialised, so that Init works from
        // the test's values.
        MonsterTest::SetMonsterTuning();
        monster = MonsterTest::MonsterRig::MakeFixture(ActorZombie);
        ASSERT_NE(monster, nullptr);
        ActorTemplate from;
        monster->Init(&from);
        monster->texture = GameCoreTest::MakeTexture(256, 256);
        monster->bigTexture = GameCoreTest::MakeTexture(512, 512);
        monster->position = _Vector2<float>(10.0f, 40.0f);
        // Drops whatever was recorded during the set-up.
        run->quads.clear();
    }
    void TearDown() override
    {
        // These textures are static and would outlive the test that replaced them. They are let go
        // while the run still exists.
        Monster::pHighFivePop = Plinth::SmartPtr<Plinth::Texture2D>();
        Monster::pQuasarCapture = Plinth::SmartPtr<Plinth::Texture2D>();
        run.reset();
    }

    // The quads of one DrawBase at the monster's draw position, layer 3.
    std::vector<Batch::RecordedQuad> Draw()
    {
        // Without this the quads of an earlier call would be counted again, and the tests that
        // draw several times check exact counts.
        run->quads.clear();
        _Vector2<float> at = monster->GetDrawPosition(run->game);
        monster->DrawBase(run->game, at, 3);
        return run->quads;
    }

    std::unique_ptr<ActorRunHarness> run;
    FixtureMonster* monster = nullptr;
};

TEST_F(MonsterDrawTest, SpriteShowsItsCellMirroredWhenWalkingLeft)
{
    // The sheet is a grid of eight by eight: frame picks the column and anim the row, so the cell
    // spans u 3/8 to 4/8 and v 2/8 to 3/8.
    monster->frame = 3;
    monster->anim = 2;
    monster->rotation = 12.0f;
    struct Case
    {
        int32_t direction;
        float width;
    };
    // A negative width is how a mirrored quad is recorded, and direction 1 is the mirrored one.
    for (const Case& c : {Case{1, -32.0f}, Case{-1, 32.0f}})
    {
        monster->direction = c.direction;
        const std::vector<Batch::RecordedQuad> quads = Draw();
        ASSERT_EQ(quads.size(), 1u) << c.direction;
        const QuadBatchEntry& quad = quads[0].quad;
        EXPECT_EQ(quads[0].layer, 3);
        EXPECT_EQ(quad.m_texture.GetPtr(), monster->texture.GetPtr());
        EXPECT_FLOAT_EQ(quad.m_size.x, c.width);
        EXPECT_FLOAT_EQ(quad.m_size.y, 32.0f);
        EXPECT_FLOAT_EQ(quad.m_uFrom, 3.0f / 8.0f);
        EXPECT_FLOAT_EQ(quad.m_uTo, 4.0f / 8.0f);
        EXPECT_FLOAT_EQ(quad.m_vFrom, 2.0f / 8.0f);
        EXPECT_FLOAT_EQ(quad.m_vTo, 3.0f / 8.0f);
        EXPECT_EQ(quad.m_colour.PlatformColour(), Colour::White.PlatformColour());
        EXPECT_FLOAT_EQ(quad.m_position.x, monster->GetDrawPosition(run->game).x);
    }
}

TEST_F(MonsterDrawTest, BigHeadIsDoubleSized16HigherOnItsOwnSheetAndTheDeadAreNotDrawn)
{
    monster->bigHead = true;
    // Taken before drawing as the reference height for the 16 pixel lift.
    const float y = monster->GetDrawPosition(run->game).y;
    std::vector<Batch::RecordedQuad> quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].quad.m_texture.GetPtr(), monster->bigTexture.GetPtr());
    EXPECT_FLOAT_EQ(quads[0].quad.m_size.y, 64.0f);
    EXPECT_FLOAT_EQ(quads[0].quad.m_position.y, y + 16.0f);

    // nextState alone is enough: the monster vanishes without a state update in between.
    monster->nextState = Monster::StateDead;
    EXPECT_TRUE(Draw().empty());
}

TEST_F(MonsterDrawTest, HighFivePopStartsWhenTouchedAndFadesPastHalfSize)
{
    Monster::pHighFivePop = GameCoreTest::MakeTexture(64, 64);
    EXPECT_EQ(Draw().size(), 1u) << "no pop before the touch";
    monster->highFiveTouched = true;
    // The pop is the second quad, after the sprite. Size 20 is under half of the full 64, so its
    // alpha, the top byte of the colour, is still 191.
    monster->popSize = 20.0f;
    std::vector<Batch::RecordedQuad> quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].quad.m_size.x, 20.0f);
    EXPECT_EQ(quads[1].quad.m_colour.PlatformColour() >> 24, 191u);
    // 48 lies between half and full size, so the alpha must have dropped below 191 without
    // reaching 0. The test leaves the exact curve open.
    monster->popSize = 48.0f;
    quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    const uint32_t alpha = quads[1].quad.m_colour.PlatformColour() >> 24;
    EXPECT_LT(alpha, 191u);
    EXPECT_GT(alpha, 0u);
    monster->popSize = 64.0f;
    EXPECT_EQ(Draw().size(), 1u) << "gone at full size";
}

TEST_F(MonsterDrawTest, HeldMonsterShowsTheCaptureOverlayFrameByFrame)
{
    Monster::pQuasarCapture = GameCoreTest::MakeTexture(512, 64);
    monster->held = 1;
    // Beam frame 13 is expected to show column 3 of the eight in the overlay sheet.
    monster->beamFrame = 13;
    const std::vector<Batch::RecordedQuad> quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    const Batch::RecordedQuad& overlay = quads[1];
    EXPECT_EQ(overlay.layer, 7);
    EXPECT_FLOAT_EQ(overlay.quad.m_size.x, 64.0f);
    EXPECT_FLOAT_EQ(overlay.quad.m_uFrom, 3.0f / 8.0f);
    EXPECT_FLOAT_EQ(overlay.quad.m_uTo, 4.0f / 8.0f);
    // The overlay's x is checked against the monster's plain position plus the level scroll, not
    // against GetDrawPosition as the sprite's is.
    EXPECT_FLOAT_EQ(overlay.quad.m_position.x, monster->GetPosition().x + run->GetLevel().GetScrollPosition().x);
}
TEST_F(MonsterDrawTest, ContentGivesTheSharedTexturesAndTheHealthBar)
{
    for (const Plinth::SmartPtr<Plinth::Texture2D>* texture :
         {&Monster::pHighFivePop, &Monster::pHighFiveRing, &Monster::pSplatTexture, &Monster::pShadow,
          &Monster::pHealthBar, &Monster::pQuasarCapture})
        EXPECT_TRUE(*texture) << "texture " << (texture - &Monster::pHighFivePop);

    // The bar's frames are the HUD sheet's, which the screens load in the game.
    Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
    // Another test of the program may have loaded the sheet already: its frames are what counts.
    cache->addSpriteFramesWithFile(Plinth::AsciiString("spritesheets/hud.plist"));
    // The expected width is worked out from this frame's rectangle, so the test follows the sheet
    // if the art changes size.
    const Plinth::SmartPtr<Kelm::SpriteFrame> fill = cache->spriteFrameByName("health_bar_01_fill.png");
    ASSERT_TRUE(fill);
    // Health 5 is expected to fill half the bar, the 0.5 in the width below.
    monster->health = 5;
    const std::vector<Batch::RecordedQuad> quads = Draw();
    ASSERT_EQ(quads.size(), 3u) << "sprite, bar back, bar fill";
    // The cuts to whole pixels are part of the expected value: a frame 101 wide gives 50, less 4
    // is 46, and half of that is a fill 23 wide.
    const int half = static_cast<int>((fill->m_rect.x1 - fill->m_rect.x0) / 2.0f);
    EXPECT_FLOAT_EQ(quads[2].quad.m_size.x, static_cast<float>(static_cast<int>(0.5f * static_cast<float>(half - 4))));
    // The bar's back is the second quad and sits 60 above the sprite, as y grows upward here.
    EXPECT_FLOAT_EQ(quads[1].quad.m_position.y, quads[0].quad.m_position.y + 60.0f);
}
} // namespace
