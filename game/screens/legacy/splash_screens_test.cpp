#include "game/screens/legacy/splash_screens.h"

#include "engine/core/string_hash.h"
#include "engine/render/display_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/resources/texture_manager.h"
#include "game/core/game_core_test_support.h"
#include "game/core/logical_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Card = SplashScreens::SplashScreen;
using Quad = Plinth::Simple2DSystem::QuadDrawingCache;

constexpr Colour c_dark(0xFF20212Bu);
constexpr Colour c_warm(0xFF5C5243u);

Card MakeCard(Plinth::SmartPtr<Plinth::Texture2D> texture, Colour colour, float cardTime)
{
    Card card;
    card.texture = std::move(texture);
    card.colour = colour;
    card.fadeTime = 250.0f;
    card.holdTime = 1000.0f;
    card.cardTime = cardTime;
    return card;
}

// The game's two cards: the warm one waits behind the dark one, which shows first.
std::vector<Card> GameCards(Plinth::SmartPtr<Plinth::Texture2D> a, Plinth::SmartPtr<Plinth::Texture2D> b)
{
    return {MakeCard(std::move(a), c_warm, -250.0f), MakeCard(std::move(b), c_dark, 0.0f)};
}

// What one Draw queued into the 2D system, in order.
class SplashDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        white = GameCoreTest::MakeTexture(4, 4);
        Plinth::TextureManager::GetInstance()->Add(FileStringHash("textures/white.tex"),
                                                   Plinth::SmartPtr<Plinth::Texture>(white.GetPtr()));
        const int capacities[] = {16, 16};
        sprites->_Init(2, capacities);
        g_logicalWindowSize = {568.0f, 320.0f};
        gtimer = 0.0f;
    }
    void TearDown() override
    {
        sprites->m_inFrame = false;
        sprites->_Destroy();
    }
    std::vector<Plinth::Simple2DSystem::DrawCache*> Drawn(SplashScreens& splash)
    {
        sprites->_StartFrame();
        splash.Draw(game);
        std::vector<Plinth::Simple2DSystem::DrawCache*> entries;
        Plinth::Simple2DSystem::TransformGroup& group = sprites->m_groups[sprites->m_currentGroup];
        for (int i = 0; i < group.m_nonOpaque.m_count; ++i)
            entries.push_back(&group.m_nonOpaque.m_entries[i]);
        for (int i = 0; i < group.m_opaque.m_count; ++i)
            entries.push_back(&group.m_opaque.m_entries[i]);
        return entries;
    }
    static const Quad& QuadOf(const Plinth::Simple2DSystem::DrawCache* entry)
    {
        return *static_cast<const Quad*>(entry->m_payload);
    }

    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    Plinth::SmartPtr<Plinth::Texture2D> white;
    GameCoreTest::TestGameContext game;
};

// Steps until Update reports the end, with the background colour and gtimer seen on the way.
struct Timeline
{
    int steps = 0;
    std::vector<uint32_t> colours;
    float timerBeforeLast = 0.0f;
    float timerAfterLast = 0.0f;
};

Timeline RunToEnd(SplashScreens& splash, GameContext& game)
{
    Timeline timeline;
    gtimer = 0.0f;
    for (int guard = 0; guard < 1000; ++guard)
    {
        timeline.timerBeforeLast = gtimer;
        ++timeline.steps;
        const bool ended = splash.Update(game);
        timeline.colours.push_back(splash.GetBackgroundColour().PlatformColour());
        if (ended)
            break;
    }
    timeline.timerAfterLast = gtimer;
    return timeline;
}

TEST(SplashScreens, TheGameSequenceHoldsFadesBlendsAndEndsWithoutAdvancingTheTimerOnItsLastStep)
{
    GameCoreTest::TestGameContext game;
    SplashScreens splash(
        c_dark, GameCards(GameCoreTest::MakeTexture(1024, 1024), GameCoreTest::MakeTexture(2048, 2048)),
        Plinth::SmartPtr<Plinth::Texture2D>());
    const Timeline timeline = RunToEnd(splash, game);

    // Hold 1 s and fade 250 ms, blend about 250 ms, fade in, hold and fade out: about three seconds
    // of 16 ms steps.
    EXPECT_GE(timeline.steps, 185);
    EXPECT_LE(timeline.steps, 192);
    EXPECT_TRUE(splash.GetCards().empty());
    EXPECT_EQ(timeline.timerAfterLast, timeline.timerBeforeLast);
    EXPECT_NEAR(timeline.timerAfterLast, 0.016f * static_cast<float>(timeline.steps - 1), 1e-3f);

    // The dark card matches the background: it spends no step blending. The first change of colour
    // is the first blend step towards the warm card, from the colour it starts at.
    size_t first = 0;
    while (first < timeline.colours.size() && timeline.colours[first] == c_dark.PlatformColour())
        ++first;
    ASSERT_LT(first, timeline.colours.size());
    EXPECT_GE(first, 70u) << "the dark card is held and faded before any blend";
    EXPECT_EQ(timeline.colours[first], 0xFF23242Cu);
    // The blend lands exactly on the warm card's colour, in a quarter of a second.
    size_t landed = first;
    while (landed < timeline.colours.size() && timeline.colours[landed] != c_warm.PlatformColour())
        ++landed;
    ASSERT_LT(landed, timeline.colours.size());
    EXPECT_EQ(landed - first, 15u);
    for (size_t i = landed; i < timeline.colours.size(); ++i)
        EXPECT_EQ(timeline.colours[i], c_warm.PlatformColour()) << "step " << i;
}

// The driver's warm-up runs in the holds' frames. A frame it made overrun counts its measured time,
// up to a quarter of a second, so a slow warm-up does not lengthen the cards; a fixed frame clock's
// interval is no overrun, so the splash keeps its steps there. Fades and blends never count it.
TEST(SplashScreens, AHoldCountsTheTimeOfAFrameItsLoadingWorkOverran)
{
    const struct
    {
        float loadingStep;
        int holdSteps;
    } cases[] = {
        {0.016f, 2 * 63},      // 1 000 ms of 16 ms steps a card (the last one reaching 0)
        {0.016666f, 2 * 63},   // the fixed frame clock's interval
        {0.1f, 2 * 10},        // overran: a tenth of a second a step
        {0.25f, 2 * 4},        // the most a step counts...
        {2.0f, 2 * 4},         // ...however long the frame took
    };
    int baseline = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.loadingStep);
        GameCoreTest::TestGameContext game;
        game.m_loadingStep = c.loadingStep;
        SplashScreens splash(
            c_dark, GameCards(GameCoreTest::MakeTexture(1024, 1024), GameCoreTest::MakeTexture(2048, 2048)),
            Plinth::SmartPtr<Plinth::Texture2D>());
        int steps = 0;
        int holding = 0;
        for (; steps < 1000; ++steps)
        {
            holding += splash.IsHolding() ? 1 : 0;
            if (splash.Update(game))
                break;
        }
        EXPECT_EQ(holding, c.holdSteps);
        EXPECT_FALSE(splash.IsHolding());
        // What is not a hold (the fades, the blend) takes its steps whatever the frames took.
        if (baseline == 0)
            baseline = steps - holding;
        EXPECT_EQ(steps - holding, baseline);
    }
}

TEST(SplashScreens, ACardThatFailedToLoadTakesItsTimeAndAnEmptyListEndsAtOnce)
{
    GameCoreTest::TestGameContext game;
    SplashScreens loaded(
        c_dark, GameCards(GameCoreTest::MakeTexture(1024, 1024), GameCoreTest::MakeTexture(2048, 2048)),
        Plinth::SmartPtr<Plinth::Texture2D>());
    std::vector<Card> cards =
        GameCards(Plinth::SmartPtr<Plinth::Texture2D>(), GameCoreTest::MakeTexture(2048, 2048));
    // Loading by name: a file that is not there leaves the card without a texture.
    Card missing("textures/no_such_card.tex");
    EXPECT_FALSE(missing.texture);
    cards[0].texture = missing.texture;
    SplashScreens unloaded(c_dark, std::move(cards), Plinth::SmartPtr<Plinth::Texture2D>());
    EXPECT_EQ(RunToEnd(unloaded, game).steps, RunToEnd(loaded, game).steps);

    SplashScreens empty(c_dark, {}, Plinth::SmartPtr<Plinth::Texture2D>());
    gtimer = 0.0f;
    EXPECT_TRUE(empty.Update(game));
    EXPECT_EQ(gtimer, 0.0f);
}

TEST_F(SplashDraw, TheCardsTexelSizeChoosesBetweenHalfSizeAndFillingTheWindow)
{
    struct Case
    {
        float width, height;
        unsigned texWidth, texHeight;
        float uLeft, uRight, vLow, vHigh;
    };
    const Case cases[] = {
        // At most 1024 texels: centred at half its texel size.
        {568.0f, 320.0f, 1024, 1024, 0.5f - 568.0f / 1024.0f, 0.5f + 568.0f / 1024.0f,
         0.5f - 320.0f / 1024.0f, 0.5f + 320.0f / 1024.0f},
        {512.0f, 384.0f, 1024, 512, 0.0f, 1.0f, 0.5f - 0.75f, 0.5f + 0.75f},
        // Beyond it in either direction: the window filled, the texture's aspect kept.
        {568.0f, 320.0f, 2048, 2048, 0.0f, 1.0f, (1.0f - 320.0f / 568.0f) / 2.0f,
         1.0f - (1.0f - 320.0f / 568.0f) / 2.0f},
        {480.0f, 320.0f, 1025, 1024, 0.0f, 1.0f, 0.0f, 0.0f},
        {512.0f, 384.0f, 1024, 1025, 0.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        g_logicalWindowSize = {c.width, c.height};
        SplashScreens splash(c_dark,
                             {MakeCard(GameCoreTest::MakeTexture(c.texWidth, c.texHeight), c_dark, 0.0f)},
                             Plinth::SmartPtr<Plinth::Texture2D>());
        const auto entries = Drawn(splash);
        ASSERT_EQ(entries.size(), 2u);
        const Quad& background = QuadOf(entries[0]);
        EXPECT_EQ(entries[0]->m_texture.GetPtr(), white.GetPtr());
        EXPECT_EQ(background.m_width, c.width);
        const Quad& card = QuadOf(entries[1]);
        const SplashQuad fill =
            RecalculateDisplayQuad(static_cast<int>(c.texWidth), static_cast<int>(c.texHeight));
        const bool halfSize = c.texWidth <= 1024 && c.texHeight <= 1024;
        const float vLow = halfSize || c.vHigh != 0.0f ? c.vLow : fill.vBottom;
        const float vHigh = halfSize || c.vHigh != 0.0f ? c.vHigh : fill.vTop;
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " " << c.texWidth << "x" << c.texHeight);
        EXPECT_FLOAT_EQ(card.m_uLeft, halfSize ? c.uLeft : fill.uLeft);
        EXPECT_FLOAT_EQ(card.m_uRight, halfSize ? c.uRight : fill.uRight);
        EXPECT_FLOAT_EQ(card.m_vTop, vLow);
        EXPECT_FLOAT_EQ(card.m_vBottom, vHigh);
        EXPECT_EQ(card.m_width, c.width);
        EXPECT_EQ(card.m_height, c.height);
        EXPECT_EQ(card.m_colour, 0xFFFFFFFFu) << "a held card is opaque";
    }
}

TEST_F(SplashDraw, RecalculateDisplayQuadCropsTheSidesOrTheTopAndBottomForEachLayout)
{
    struct Case
    {
        float width, height;
        int texWidth, texHeight;
        SplashQuad expected;
    };
    const float wide = (1.0f - 320.0f / 568.0f) / 2.0f;
    const Case cases[] = {
        // Square art in every layout is wider-windowed: its top and bottom go.
        {568.0f, 320.0f, 2048, 2048, {0.0f, wide, 1.0f, 1.0f - wide}},
        {480.0f,
         320.0f,
         2048,
         2048,
         {0.0f, (1.0f - 320.0f / 480.0f) / 2.0f, 1.0f, 1.0f - (1.0f - 320.0f / 480.0f) / 2.0f}},
        {512.0f, 384.0f, 2048, 2048, {0.0f, 0.125f, 1.0f, 0.875f}},
        // Art wider than the window: its sides go.
        {512.0f,
         384.0f,
         4096,
         1024,
         {(1.0f - 1.0f / 3.0f) / 2.0f, 0.0f, 1.0f - (1.0f - 1.0f / 3.0f) / 2.0f, 1.0f}},
        // The window's own shape: nothing is cropped.
        {512.0f, 384.0f, 2048, 1536, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        g_logicalWindowSize = {c.width, c.height};
        const SplashQuad quad = RecalculateDisplayQuad(c.texWidth, c.texHeight);
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " " << c.texWidth << "x" << c.texHeight);
        EXPECT_NEAR(quad.uLeft, c.expected.uLeft, 1e-6f);
        EXPECT_NEAR(quad.vBottom, c.expected.vBottom, 1e-6f);
        EXPECT_NEAR(quad.uRight, c.expected.uRight, 1e-6f);
        EXPECT_NEAR(quad.vTop, c.expected.vTop, 1e-6f);
    }
}

TEST_F(SplashDraw, TheDotsShareTheFadingCardsAlphaAndAnUnloadedCardDrawsNothingButTheBackground)
{
    const Plinth::SmartPtr<Plinth::Texture2D> dot = GameCoreTest::MakeTexture(12, 12);
    // Half way through its fade-in, half a second in: two dots at the card's alpha.
    SplashScreens fading(c_warm, {MakeCard(GameCoreTest::MakeTexture(1024, 1024), c_warm, -125.0f)}, dot);
    gtimer = 0.5f;
    auto entries = Drawn(fading);
    ASSERT_EQ(entries.size(), 4u);
    // The 2D system keeps the colour with its bytes reversed.
    EXPECT_EQ(QuadOf(entries[0]).m_colour, 0x43525CFFu) << "the background in the card's colour";
    EXPECT_EQ(QuadOf(entries[1]).m_colour, 0xFFFFFF7Fu);
    for (size_t i = 2; i < 4; ++i)
    {
        EXPECT_EQ(entries[i]->m_texture.GetPtr(), dot.GetPtr());
        EXPECT_EQ(QuadOf(entries[i]).m_colour, 0xFFFFFF7Fu);
        EXPECT_EQ(QuadOf(entries[i]).m_x, -12.0f + 12.0f * static_cast<float>(i - 2));
        EXPECT_EQ(QuadOf(entries[i]).m_y, -100.0f);
        EXPECT_EQ(QuadOf(entries[i]).m_width, 12.0f);
    }
    gtimer = 1.0f;
    EXPECT_EQ(Drawn(fading).size(), 2u) << "the row starts again each quarter second";

    SplashScreens unloaded(c_warm, {MakeCard(Plinth::SmartPtr<Plinth::Texture2D>(), c_warm, 0.0f)}, dot);
    gtimer = 0.75f;
    entries = Drawn(unloaded);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_texture.GetPtr(), white.GetPtr());
}

TEST_F(SplashDraw, FromTheFirstStepAnOpaqueBackgroundIsLeftToTheFramesClear)
{
    ASSERT_NE(Plinth::DisplayManager::GetInstance(), nullptr);
    const Plinth::SmartPtr<Plinth::Texture2D> card = GameCoreTest::MakeTexture(1024, 1024);
    SplashScreens splash(c_warm, {MakeCard(card, c_warm, 0.0f)}, Plinth::SmartPtr<Plinth::Texture2D>());
    // The loading frame is drawn before any step, over the interface: the quad covers it.
    auto entries = Drawn(splash);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->m_texture.GetPtr(), white.GetPtr());
    sprites->m_inFrame = false;

    ASSERT_FALSE(splash.Update(game));
    entries = Drawn(splash);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_texture.GetPtr(), card.GetPtr());
    sprites->m_inFrame = false;

    // A background that lets something through is still drawn: the clear could not stand for it.
    SplashScreens seeThrough(Colour(0x805C5243u), {MakeCard(card, Colour(0x805C5243u), 0.0f)},
                             Plinth::SmartPtr<Plinth::Texture2D>());
    ASSERT_FALSE(seeThrough.Update(game));
    EXPECT_EQ(Drawn(seeThrough).size(), 2u);
}
} // namespace
