/*
 * Checks the fade's alpha update by update, and then the sprite it queues. Expect drives the
 * timing tests on managers without textures, since the alpha does not depend on them. The drawing
 * test registers its own textures, sets the logical window size and reads the queued entries back
 * from the 2D system.
 */
#include "game/core/fade_manager.h"

#include "engine/core/string_hash.h"
#include "engine/render/simple2d_system.h"
#include "engine/resources/texture_manager.h"
#include "game/core/game_core_test_support.h"
#include "game/core/logical_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One update: the milliseconds passed in, then the alpha and running state expected after it.
struct Step
{
    float elapsed;
    int alpha;
    bool running;
};

// The fade keeps its state between calls, so a second list goes on where the first ended.
void Expect(FadeManager& fade, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        fade.Update(steps[i].elapsed);
        EXPECT_EQ(fade.GetAlpha(), steps[i].alpha) << "update " << i + 1;
        EXPECT_EQ(fade.IsRunning(), steps[i].running) << "update " << i + 1;
    }
}

TEST(FadeManager, ThirtyTwoMillisecondsAtSixteenPerUpdateEndsOnTheThirdUpdate)
{
    FadeManager fade;
    fade.FadeToBlack(32.0f);
    EXPECT_TRUE(fade.IsRunning());
    // A step is 32 / 255 ms. With 16 ms left, 127.5 steps truncate to 127, and 255 - 127 is 128.
    // Exactly 0 ms left gives 255 but still runs; only time below zero ends the fade.
    Expect(fade, {{16.0f, 128, true}, {16.0f, 255, true}, {16.0f, 255, false}});
    EXPECT_EQ(fade.GetCompletedCount(), 1);
    // Ended, it keeps its alpha until a fade back.
    Expect(fade, {{16.0f, 255, false}});

    fade.FadeToNormal(32.0f);
    // Each start clears the count, so it tells whether the latest fade has ended, not how many
    // have.
    EXPECT_EQ(fade.GetCompletedCount(), 0);
    // Fading back uses the truncated steps directly, hence 127 here against 128 on the way to
    // black.
    Expect(fade, {{16.0f, 127, true}, {16.0f, 0, true}, {16.0f, 0, false}});
}

TEST(FadeManager, WhiteThenFadeToNormalFadesOutOfWhite)
{
    FadeManager fade;
    fade.SetWhite();
    EXPECT_EQ(fade.GetAlpha(), 255);
    EXPECT_TRUE(fade.IsWhite());
    EXPECT_FALSE(fade.IsRunning());
    fade.FadeToNormal(100.0f);
    EXPECT_TRUE(fade.IsWhite());
    // The second update overshoots by 10 ms, which ends the fade on its exact final alpha.
    Expect(fade, {{50.0f, 127, true}, {60.0f, 0, false}});
    // A fade to black is black again.
    fade.FadeToBlack(10.0f);
    EXPECT_FALSE(fade.IsWhite());
}

TEST(FadeManager, ANewFadeTakesOverFromTheAlphaReached)
{
    FadeManager fade;
    fade.FadeToBlack(100.0f);
    Expect(fade, {{50.0f, 128, true}});
    fade.FadeToNormal(100.0f);
    // Starting a fade with a duration leaves the alpha alone until the next update.
    EXPECT_EQ(fade.GetAlpha(), 128);
    // The alpha follows the new fade's time left, not the 128 reached: 75 of 100 ms are 191.25
    // steps, so 191.
    Expect(fade, {{25.0f, 191, true}});
}

// Without a duration there are no steps to divide it into: the fade is over at once.
TEST(FadeManager, ADurationOfZeroOrLessEndsAtOnceAtTheFinalAlpha)
{
    // Negative zero is not greater than zero, so it takes the same path as 0.
    for (float duration : {0.0f, -5.0f, -0.0f})
    {
        FadeManager fade;
        fade.FadeToBlack(duration);
        EXPECT_FALSE(fade.IsRunning()) << duration;
        EXPECT_EQ(fade.GetAlpha(), 255) << duration;
        EXPECT_EQ(fade.GetCompletedCount(), 1) << duration;
        // An update after the end returns early and must not move the alpha.
        fade.Update(16.0f);
        EXPECT_EQ(fade.GetAlpha(), 255) << duration;

        fade.FadeToNormal(duration);
        EXPECT_FALSE(fade.IsRunning()) << duration;
        EXPECT_EQ(fade.GetAlpha(), 0) << duration;
    }
}

TEST(FadeManager, DrawsTheTextureOfItsColourOverTheLogicalWindow)
{
    Plinth::SmartPtr<Plinth::Texture2D> black = GameCoreTest::MakeTexture(4, 4);
    Plinth::SmartPtr<Plinth::Texture2D> white = GameCoreTest::MakeTexture(4, 4);
    Plinth::TextureManager* textures = Plinth::TextureManager::GetInstance();
    // Stored under the hashes of the paths Init loads, so this has to come before Init.
    textures->Add(FileStringHash("textures/black.tex"), Plinth::SmartPtr<Plinth::Texture>(black.GetPtr()));
    textures->Add(FileStringHash("textures/white.tex"), Plinth::SmartPtr<Plinth::Texture>(white.GetPtr()));
    g_logicalWindowSize = {568.0f, 320.0f};

    GameCoreTest::TestGameContext game;
    FadeManager fade;
    fade.Init(game);
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    const int capacities[] = {16, 16};
    sprites->_Init(2, capacities);

    // Each call starts a new frame and gathers both lists, so the test does not depend on which
    // one the sprite lands in. The pointers lead into the system's own arrays; each result is read
    // before the next call.
    auto drawn = [&]() {
        sprites->_StartFrame();
        fade.Draw(game);
        std::vector<Plinth::Simple2DSystem::DrawCache*> entries;
        Plinth::Simple2DSystem::TransformGroup& group = sprites->m_groups[sprites->m_currentGroup];
        for (int i = 0; i < group.m_nonOpaque.m_count; ++i)
            entries.push_back(&group.m_nonOpaque.m_entries[i]);
        for (int i = 0; i < group.m_opaque.m_count; ++i)
            entries.push_back(&group.m_opaque.m_entries[i]);
        return entries;
    };

    EXPECT_TRUE(drawn().empty()) << "nothing while the alpha is 0";

    // Half of the duration gives alpha 128, the 0x80 in the colour checked below.
    fade.FadeToBlack(32.0f);
    fade.Update(16.0f);
    std::vector<Plinth::Simple2DSystem::DrawCache*> entries = drawn();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_texture.GetPtr(), black.GetPtr());
    const auto* quad = static_cast<Plinth::Simple2DSystem::QuadDrawingCache*>(entries[0]->m_payload);
    EXPECT_EQ(quad->m_x, 0.0f);
    EXPECT_EQ(quad->m_y, 0.0f);
    EXPECT_EQ(quad->m_width, 568.0f);
    EXPECT_EQ(quad->m_height, 320.0f);
    // The 2D system stores the colour with its bytes reversed: alpha in the low byte.
    EXPECT_EQ(quad->m_colour, 0xFFFFFF80u);

    // Takes effect without an update: Draw picks the texture by the white flag.
    fade.SetWhite();
    entries = drawn();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_texture.GetPtr(), white.GetPtr());

    // The last frame is still open, so its flag is cleared by hand before the system is destroyed.
    sprites->m_inFrame = false;
    sprites->_Destroy();
    fade.Deinit();
}
} // namespace
