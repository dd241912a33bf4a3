// While a full-screen ad is up, the menu's or a run's frames go on under it and must stay off the
// heap: the kit's share of such a frame (its answers pumped, the video's bar moved) and the
// panels' draw with the ad's picture allocate nothing once the picture is on the card.

#include "engine/core/testing/allocation_counter.h"
#include "engine/platform/kits/ads/ads_test_support.h"
#include "engine/platform/kits/ads/rewarded_video_client.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/platform/linux/overlay_panels.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace Plinth
{
namespace
{
using namespace Kits::Ads;
using Testing::AdsSandboxScope;

TEST(FullScreenAdFrames, FramesUnderAPicturedAdAllocateNothing)
{
    AdsSandboxScope scope;
    Linux::HeadlessGLContext context(568, 320);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    HouseAd video = AdsSandboxScope::Ad("Default", AdKind::Video);
    video.image = scope.WritePicture("full.png", 480, 320, 40, 60, 50);
    HouseAd interstitial = AdsSandboxScope::Ad("Default", AdKind::Interstitial);
    interstitial.image = video.image;
    AdsSandbox::Get().SetHouseAds({video, interstitial});
    AdsAnswers answers = scope.Answers();
    answers.videoFrames = 40;
    scope.SetAnswers(answers);
    ASSERT_TRUE(Linux::PrepareOverlayPanels());
    RewardedVideoClient::StartWithAppId("sandbox", "", nullptr);
    RewardedVideoClient::CacheInterstitial(RewardedVideoClient::c_defaultLocation);
    AdsSandboxScope::Pump(3);

    auto frame = [&] {
        AdsSandboxScope::Pump();
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
        Linux::DrawOverlayPanels(568, 320, 568.0f, 320.0f);
    };
    const struct
    {
        const char* what;
        void (*show)(const std::string&);
    } shows[] = {{"a video", &RewardedVideoClient::ShowRewardedVideo},
                 {"an interstitial", &RewardedVideoClient::ShowInterstitial}};
    for (const auto& show : shows)
    {
        SCOPED_TRACE(show.what);
        show.show(RewardedVideoClient::c_defaultLocation);
        ASSERT_TRUE(RewardedVideoClient::IsShowingVideo() || RewardedVideoClient::IsShowingInterstitial());
        // The first frames upload the picture and settle what the show posted.
        frame();
        frame();
        const uint64_t before = Testing::AllocationCount();
        for (int i = 0; i < 20; ++i)
            frame();
        EXPECT_EQ(Testing::AllocationCount() - before, 0u);
        ASSERT_TRUE(RewardedVideoClient::IsShowingVideo() || RewardedVideoClient::IsShowingInterstitial());
        RewardedVideoClient::CloseShown();
    }
    Linux::ReleaseOverlayPanels(true);
}
} // namespace
} // namespace Plinth
