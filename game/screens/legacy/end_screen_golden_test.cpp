// The legacy end screen drawn over the built content at the three display sizes against golden
// images in testdata/legacy/: a run of 42 m with its award popping in, a run of 0 m with two
// awards settled, and a run with kills whose second award pops while a post's spinner turns. A
// failed comparison writes <name>_actual.png beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites
// the goldens.
#include "engine/render/render_test_context.h"
#include "game/core/button.h"
#include "game/core/game_utilities.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/screens/legacy/end_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
struct Layout
{
    int width;
    int height;
    const char* name;
};

struct Shot
{
    const char* name;
    int distance;
    int kills;
    bool special;
    float specialTimer;
    bool fallback;
    float fallbackTimer;
    float spinner;
};

void DrawShot(ActorsTest::ActorRunHarness& run, const Layout& layout, const Shot& shot)
{
    Plinth::Testing::ProgramContext(layout.width, layout.height);
    const float zoom = static_cast<float>(layout.height) / 320.0f;
    g_logicalWindowSize = {static_cast<float>(layout.width) / zoom, 320.0f};

    EndScreen screen;
    EndScreen::s_current = &screen;
    EndScreen::m_distance = shot.distance;
    EndScreen::m_monsterCount = shot.kills;
    if (shot.special)
        screen.m_specialAward = LoadTexture2D("textures/award_centurion.tex");
    if (shot.fallback)
        screen.m_defaultAward = LoadTexture2D("textures/award_warm_up.tex");
    screen.m_specialTimer = shot.specialTimer;
    screen.m_defaultTimer = shot.fallbackTimer;
    screen.m_line = "Nobody told me the zombies came in packs.";
    screen.CreateButtons(run.game, false);
    // After the buttons, which start every post afresh on a first visit.
    screen.m_twitSpinner = shot.spinner;
    EndScreen::m_twitwaitingForPost = shot.spinner >= 0.0f;

    ActorsTest::StartSpriteFrame({0.1f, 0.12f, 0.16f}, layout.width, layout.height, zoom);
    screen.Draw(run.game);
    Plinth::Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
    const Plinth::Testing::FrameCheck check{.width = layout.width,
                                            .height = layout.height,
                                            .tolerance = 4,
                                            .subFolder = "legacy/",
                                            .colourOnly = true,
                                            .updatable = true};
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, std::string("end_screen_") + shot.name + "_" + layout.name,
                                                 check),
              "");
    run.game.GetButtonManager()->Clear();
    EndScreen::s_current = nullptr;
    EndScreen::m_twitwaitingForPost = false;
}

TEST(LegacyEndScreenGolden, TheScoreboardAwardsAndSpinnerAtEachDisplaySize)
{
    ASSERT_TRUE(Plinth::Testing::ProgramContext(480, 320).IsValid()) << "no headless GL context";
    auto run = std::make_unique<ActorsTest::ActorRunHarness>();
    ASSERT_TRUE(run->IsStarted());
    EndScreen::LoadContent();
    ASSERT_TRUE(EndScreen::pScoreboard) << "the digits are in the content";
    ASSERT_TRUE(EndScreen::pLoadingTexture);
    const Layout layouts[] = {{480, 320, "480x320"}, {568, 320, "568x320"}, {1024, 768, "1024x768"}};
    const Shot shots[] = {
        // Halfway through its pop, an award is about 1.31 times its size.
        {"42m_award_popping", 42, 0, true, 0.125f, false, 0.0f, -1.0f},
        {"0m_two_awards", 0, 0, true, 0.0f, true, 0.0f, -1.0f},
        {"kills_second_award_popping_spinner", 1234, 21, true, 0.0f, true, 0.0625f, 3.0f},
    };
    for (const Layout& layout : layouts)
        for (const Shot& shot : shots)
        {
            SCOPED_TRACE(std::string(layout.name) + " " + shot.name);
            DrawShot(*run, layout, shot);
        }
    EndScreen::UnloadContent();
    run.reset();
}
} // namespace
