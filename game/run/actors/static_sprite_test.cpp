// The static sprite in a run over the built content: its frame cycle, the quad it queues, and a
// sprite placed in the world fading in, scrolling with the level and leaving off the left edge.

#include "game/core/batch.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/static_sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;
constexpr const char* c_scorch = "effect_beam_scorch_01.png";

class StaticSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
    }
    void TearDown() override { run.reset(); }

    StaticSprite* Make(const std::string& name, int frames, float x = 0.0f, float y = 0.0f)
    {
        Actor* actor = ActorManager::Create(ActorStaticSprite);
        if (actor == nullptr)
            return nullptr;
        StaticSprite* sprite = static_cast<StaticSprite*>(actor);
        sprite->Init(name, frames);
        sprite->position = _Vector2<float>(x, y);
        return sprite;
    }

    // The HUD sheet, which the screens load in the game.
    static Plinth::SmartPtr<Kelm::SpriteFrame> Frame(const char* name)
    {
        Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
        cache->addSpriteFramesWithFile(Plinth::AsciiString("spritesheets/hud.plist"));
        return cache->spriteFrameByName(name);
    }

    // The quads one draw of the sprite queues.
    std::vector<Batch::RecordedQuad> Draw(StaticSprite& sprite)
    {
        run->quads.clear();
        run->game.GetBatch()->Begin();
        sprite.Draw(run->game);
        return run->quads;
    }

    float Scroll() { return run->GetLevel().GetScrollPosition().x; }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

TEST_F(StaticSpriteTest, NumberedFramesCycleOnePerDraw)
{
    struct Case
    {
        const char* name;
        int frames;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"glow", 3, {"glow1", "glow2", "glow0", "glow1", "glow2"}},
        {"spin", 1, {"spin0", "spin0"}},
        {"lab_magnet", 0, {"lab_magnet", "lab_magnet"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StaticSprite* sprite = Make(c.name, c.frames);
        ASSERT_NE(sprite, nullptr);
        for (const std::string& expected : c.shown)
        {
            // A frame the sheets lack draws nothing, yet the cycle goes on.
            EXPECT_TRUE(Draw(*sprite).empty());
            EXPECT_EQ(sprite->CurrentFrameName(), expected);
        }
    }
}

TEST_F(StaticSpriteTest, TheQuadIsTheFrameAtHalfItsPixelsWithTheSpritesAlpha)
{
    const Plinth::SmartPtr<Kelm::SpriteFrame> frame = Frame(c_scorch);
    ASSERT_TRUE(frame);
    StaticSprite* sprite = Make(c_scorch, 0, 30.0f, -12.0f);
    ASSERT_NE(sprite, nullptr);
    sprite->SetAlpha(128.0f);
    sprite->scale = 2.0f;

    std::vector<Batch::RecordedQuad> quads = Draw(*sprite);
    ASSERT_EQ(quads.size(), 1u);
    const QuadBatchEntry& quad = quads[0].quad;
    EXPECT_EQ(quads[0].layer, 0);
    EXPECT_EQ(quad.m_texture, frame->m_texture);
    EXPECT_FLOAT_EQ(quad.m_size.x, frame->m_sourceSize.x);
    EXPECT_FLOAT_EQ(quad.m_size.y, frame->m_sourceSize.y);
    EXPECT_FLOAT_EQ(quad.m_position.x, 30.0f + frame->m_offset.x);
    EXPECT_FLOAT_EQ(quad.m_position.y, -12.0f + frame->m_offset.y);
    EXPECT_FLOAT_EQ(quad.m_uFrom, frame->m_uFrom);
    EXPECT_FLOAT_EQ(quad.m_vTo, frame->m_vTo);
    EXPECT_EQ(quad.m_colour.PlatformColour(), 0x80FFFFFFu);

    sprite->BringToFront();
    quads = Draw(*sprite);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].layer, StaticSprite::c_frontLayer);

    // A disabled sprite draws nothing but goes on fading in.
    sprite->PlaceInWorld(run->game);
    sprite->SetEnabled(false);
    EXPECT_TRUE(Draw(*sprite).empty());
    sprite->Update(run->game);
    EXPECT_FLOAT_EQ(sprite->alpha, 32.0f);
    sprite->SetEnabled(true);
    quads = Draw(*sprite);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].layer, StaticSprite::c_worldLayer);
    EXPECT_EQ(quads[0].quad.m_colour.PlatformColour(), 0x20FFFFFFu);
}

TEST_F(StaticSpriteTest, AWorldSpriteFadesInScrollsWithTheLevelAndLeavesOffTheLeftEdge)
{
    const float edge = static_cast<float>(-static_cast<int>(g_logicalWindowSize.width / 2.0f) - 64);
    const float startScroll = Scroll();
    StaticSprite* mark = Make(c_scorch, 0, edge + 40.0f, 0.0f);
    StaticSprite* prop = Make(c_scorch, 0, edge + 40.0f, 0.0f);
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(prop, nullptr);
    mark->PlaceInWorld(run->game);
    EXPECT_FLOAT_EQ(mark->position.x, edge + 40.0f - startScroll);
    EXPECT_EQ(mark->alpha, 0.0f);
    EXPECT_EQ(mark->layer, StaticSprite::c_worldLayer);

    // Full in eight updates.
    const float alphas[] = {32.0f, 64.0f, 96.0f, 128.0f, 160.0f, 192.0f, 224.0f, 255.0f, 255.0f};
    for (float alpha : alphas)
    {
        run->Step();
        ASSERT_TRUE(ActorManager::IsValidActor(mark));
        EXPECT_FLOAT_EQ(mark->alpha, alpha);
    }

    // Drawn where the level has taken it.
    const Plinth::SmartPtr<Kelm::SpriteFrame> frame = Frame(c_scorch);
    ASSERT_TRUE(frame);
    const std::vector<Batch::RecordedQuad> quads = Draw(*mark);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].quad.m_position.x,
                    mark->position.x + frame->m_offset.x + run->GetLevel().GetAllOffsets().x);

    // The level scrolls it off; it goes in the first update that finds it past the edge (the
    // update comes before the step's scroll). The sprite placed on the screen stays.
    const float levelX = mark->position.x;
    int steps = 0;
    while (ActorManager::IsValidActor(mark) && steps < 3000)
    {
        const float seen = levelX + Scroll();
        run->Step();
        ++steps;
        EXPECT_EQ(ActorManager::IsValidActor(mark), seen >= edge) << "step " << steps;
    }
    EXPECT_FALSE(ActorManager::IsValidActor(mark)) << "the level never scrolled the sprite off";
    EXPECT_TRUE(ActorManager::IsValidActor(prop));
}
} // namespace
