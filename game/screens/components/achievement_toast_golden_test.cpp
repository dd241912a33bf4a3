// The achievement toast as the game draws it over a run, in its own 2D pass: the achievements'
// banner, the title and the score, part of the way down from the top edge as it slides in.
#include "game/screens/achievement_notification.h"

#include "engine/render/render_test_context.h"
#include "game/economy/achievement_manager.h"
#include "game/run/actors/actor_run_harness.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

namespace
{
constexpr int c_width = 480;
constexpr int c_height = 320;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;

// Sliding in part of the way, and fully shown: the banner whole at the top edge, its plate
// transparent around it.
TEST(AchievementToastPicture, SlidingInAndShown)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    g_logicalWindowSize = {480.0f, 320.0f};
    ASSERT_TRUE(AchievementManager::GetInstance()->GetBannerTexture()) << "the achievements' banner is in the content";
    AchievementNotification::s_game = &run.game;
    // Queued as the achievements queue it; the manager owns it from then on.
    AchievementNotification* toast =
        new AchievementNotification("zap happy", 250, Plinth::SmartPtr<Plinth::Texture2D>());
    AchievementManager::GetInstance()->PushNotification(toast);
    ASSERT_EQ(AchievementManager::GetInstance()->GetQueuedBannerCount(), 1u);
    const struct
    {
        int updates;
        const char* golden;
    } shots[] = {{8, "toast_sliding_in"}, {52, "toast_shown"}};
    for (const auto& shot : shots)
    {
        // Eight updates of the twelve that bring it in, then well into its shown time.
        for (int update = 0; update < shot.updates; ++update)
            toast->Update(run.game);
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, c_width, c_height);
        glClearColor(0.35f, 0.22f, 0.36f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The game's own frame, whose last pass draws the queued toast through the run's camera.
        run.game.Draw(0.0f);
        glFinish();
        const Plinth::Testing::FrameCheck check{
            .width = c_width, .height = c_height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, shot.golden, check), "") << shot.golden;
    }
    AchievementNotification::s_game = nullptr;
}
} // namespace
