// The record sign in a run over the built content: its caption from the translations, its icon,
// when it counts as on screen and goes, the quads of the sign, and the sign as drawn with its
// texts against a golden image in testdata/marker/ (a failed comparison writes <name>_actual.png
// beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites it).

#include "game/core/batch.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/marker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Both sizes exceed the sign's 150 by 400 quad, which leaves a border of background around it.
constexpr int c_width = 192;
constexpr int c_height = 480;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "marker/",
                                              .colourOnly = true,
                                              .updatable = true};

// Each test has its own run, started in SetUp and torn down before the economy is reset. Make
// builds a marker the way a template would, and SignX lets a test choose where on the screen it
// stands.
class MarkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, before a run is built that would need the
        // context.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        // The icon's frame is the HUD sheet's, which the screens load in the game.
        Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(
            Plinth::AsciiString("spritesheets/hud.plist"));
    }
    void TearDown() override
    {
        // The pointer may still be null when SetUp stopped early; resetting it then does nothing.
        run.reset();
        // Comes after the run has gone, so that an event started by one test does not shape the
        // next.
        EconomyTest::ResetEconomy();
    }

    // Returns null when the manager makes no actor, so each test asserts the result before using
    // it. The tests never delete the marker.
    Marker* Make(int value, bool bestDistance, float x = 0.0f, float y = 0.0f)
    {
        Actor* actor = ActorManager::Create(ActorMarker);
        if (actor == nullptr)
            return nullptr;
        ActorTemplate markerTemplate;
        markerTemplate.value = value;
        markerTemplate.thirdFlag = bestDistance;
        actor->Init(&markerTemplate);
        // Marker's Init leaves the position alone, so it is given here.
        actor->position = _Vector2<float>(x, y);
        // The cast holds because the manager was asked for this very type.
        return static_cast<Marker*>(actor);
    }

    // The sign scroll alone, which places the marker.
    float SignX()
    {
        // The same sum as the marker's own Update uses. A marker placed at x - SignX() therefore
        // ends up at x on the screen: with a scroll of -300, asking for 20 places it at 320, and
        // 320 - 300 is 20 again.
        const Level& level = run->GetLevel();
        return level.GetAllSignOffsets().x - level.GetAllOffsets().x + level.GetScrollPosition().x;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

// All four pairings of record and run are tried, which shows that the caption depends on the
// record alone and the icon on the run alone.
TEST_F(MarkerTest, TheCaptionAndTheIconFollowTheKindOfRecordAndTheRun)
{
    EconomyTest::TestLadder ladder;
    EconomyTest::TestLadder::Event event;
    event.icon = "event_icon_kills.png";
    ladder.Start(event);
    struct Case
    {
        bool bestDistance;
        bool eventRun;
        const char* key;
        const char* icon;
    };
    const Case cases[] = {
        {true, false, "My Best", Marker::c_metreIcon},
        {false, false, "New High Score!", Marker::c_metreIcon},
        {true, true, "My Best", "event_icon_kills.png"},
        {false, true, "New High Score!", "event_icon_kills.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Must precede Make, because Init asks whether this is an event run and picks the icon
        // then.
        run->game.GetServices().SetRunWeapon(0, c.eventRun);
        Marker* marker = Make(321, c.bestDistance);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->value, 321);
        EXPECT_EQ(marker->iconName, c.icon);
        const std::string caption = marker->Caption(run->game);
        EXPECT_EQ(caption, run->game.GetServices().Translate(c.key));
        EXPECT_EQ(caption, c.key) << "the English table holds the key";
    }
    // An event without an icon of its own keeps the metres.
    event.icon.clear();
    ladder.Start(event);
    // The last case left the run an event run, so the metres come from the missing icon and not
    // from an ordinary run.
    Marker* marker = Make(5, true);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->iconName, Marker::c_metreIcon);
}

TEST_F(MarkerTest, TheSignCountsAsOnScreenWithinItsMarginAndGoesPastTheLeftOne)
{
    // Cut to a whole number exactly as Update does it, or the edge cases would miss the limit on
    // an odd width.
    const float h = static_cast<float>(static_cast<int>(g_logicalWindowSize.width / 2.0f));
    struct Case
    {
        float screenX;
        bool onScreen;
        bool kill;
    };
    // Both limits are tried on the last position inside and one unit beyond it. Only the left one
    // sets kill.
    const Case cases[] = {
        {0.0f, true, false},
        {-h - 64.0f, true, false},
        {-h - 65.0f, false, true},
        {h + 64.0f, true, false},
        // Still to come from the right.
        {h + 65.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screenX);
        Marker* marker = Make(100, true, c.screenX - SignX());
        ASSERT_NE(marker, nullptr);
        marker->Update(run->game);
        EXPECT_EQ(marker->onScreen, c.onScreen);
        EXPECT_EQ(marker->kill, c.kill);
        // The recording still holds the previous case's quads, which would hide an empty result.
        run->quads.clear();
        run->game.GetBatch()->Begin();
        marker->Draw(run->game);
        if (!c.onScreen)
        {
            EXPECT_TRUE(run->quads.empty()) << "nothing is drawn off screen";
        }
        // Four of the five cases leave the flag unset, so the marker is retired by hand.
        marker->kill = true;
    }
}

TEST_F(MarkerTest, TheSignItsFootAndTheIconBesideTheNumber)
{
    // Neither coordinate is zero, so a quad that ignored the marker's position would show up.
    Marker* marker = Make(1234, true, 20.0f - SignX(), 30.0f);
    ASSERT_NE(marker, nullptr);
    marker->Update(run->game);
    ASSERT_TRUE(marker->onScreen);
    ASSERT_TRUE(Marker::pTexture) << "the sign's art is in the content";
    const Plinth::SmartPtr<Kelm::SpriteFrame> icon =
        Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName(Marker::c_metreIcon);
    ASSERT_TRUE(icon);
    run->quads.clear();
    run->game.GetBatch()->Begin();
    marker->Draw(run->game);
    // Sign, foot, icon: the checks below index the quads in the order Draw adds them.
    ASSERT_EQ(run->quads.size(), 3u);
    // The anchor uses the full sign offsets, as BasePoint does, and not the scroll alone that
    // placed the marker.
    const _Vector2<float> b(marker->position.x + run->GetLevel().GetAllSignOffsets().x,
                            30.0f + run->GetLevel().GetAllSignOffsets().y);
    const QuadBatchEntry& sign = run->quads[0].quad;
    EXPECT_FLOAT_EQ(sign.m_position.x, b.x);
    EXPECT_FLOAT_EQ(sign.m_position.y, b.y - 60.0f);
    EXPECT_FLOAT_EQ(sign.m_size.x, 150.0f);
    EXPECT_FLOAT_EQ(sign.m_size.y, 400.0f);
    const QuadBatchEntry& foot = run->quads[1].quad;
    const int halfHeight = static_cast<int>(Marker::pTexture->GetHeight()) / 2;
    EXPECT_FLOAT_EQ(foot.m_position.y, b.y - static_cast<float>(halfHeight + 32));
    EXPECT_FLOAT_EQ(foot.m_size.x, 128.0f);
    EXPECT_FLOAT_EQ(foot.m_size.y, 64.0f);
    EXPECT_FLOAT_EQ(foot.m_vFrom, 0.896f);
    EXPECT_FLOAT_EQ(foot.m_vTo, 1.0f);
    const QuadBatchEntry& mark = run->quads[2].quad;
    EXPECT_EQ(mark.m_texture, icon->m_texture);
    EXPECT_FLOAT_EQ(mark.m_size.x, (icon->m_rect.x1 - icon->m_rect.x0) * 0.5f);
    EXPECT_FLOAT_EQ(mark.m_position.y, b.y + 74.0f);
    // Right of the centre by half the number's width at size 40.
    EXPECT_GT(mark.m_position.x, b.x + 20.0f);
    for (const Batch::RecordedQuad& quad : run->quads)
        EXPECT_EQ(quad.layer, 0);
}

// "My Best", the number and the metre icon on the sign, as the level draws them: the sign's layer,
// then the texts over it.
TEST_F(MarkerTest, TheSignAsDrawn)
{
    Marker* marker = Make(1234, true, -SignX(), 0.0f);
    ASSERT_NE(marker, nullptr);
    marker->Update(run->game);
    ASSERT_TRUE(marker->onScreen);
    ASSERT_TRUE(Marker::pTexture) << "the sign's art is in the content";
    const _Vector2<float> offsets = run->GetLevel().GetAllSignOffsets();
    const float centreX = marker->position.x + offsets.x;
    // The view is centred 90 below the anchor and the sign's quad 60 below it, so the foot has
    // more room than the top.
    const float centreY = offsets.y - 90.0f;

    ActorsTest::StartSpriteFrame({0.2f, 0.4f, 0.3f}, c_width, c_height, 1.0f, centreX, centreY);
    Batch* batch = run->game.GetBatch();
    // Draw only queues quads; batch->Draw(0) puts them on the target. The texts must come after
    // that, or the board would cover them.
    batch->Begin();
    marker->Draw(run->game);
    batch->Draw(0);
    marker->DrawString(run->game);
    // The frame has to be finished before its pixels are compared.
    Plinth::Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "marker_best_distance", c_check), "");
}
} // namespace
