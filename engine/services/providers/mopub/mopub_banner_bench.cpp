// The banner refresh's frames: a snapshot frame (the banner drawn into its buffer), an upload frame
// (the buffer into the texture source) and the other 88 frames of 90, which only count; and the
// main thread's share of a native picture (draining one decoded result).

#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/ads/banner_view.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/services/ad_space.h"
#include "engine/services/providers/mopub/mopub_delegate.h"
#include "engine/services/providers/mopub/mopub_impl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// A shown house banner with its texture cached, in a temporary bundle.
struct BannerFixture
{
    BannerFixture()
    {
        char pattern[] = "/tmp/mopub-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/ads");
        std::vector<uint8_t> rgba(320 * 50 * 4, 200);
        std::string error;
        Linux::WritePngRGBA(folder + "/ads/banner.png", rgba.data(), 320, 50, &error);
        Kits::Ads::SetHouseBundleFolder(folder);
        Kits::Device::SetScreenSizeForTesting(568.0f, 320.0f);
        Kits::Ads::HouseAd ad;
        ad.unit = "house-banner";
        ad.kind = Kits::Ads::AdKind::Banner;
        ad.image = "house:ads/banner.png";
        ad.link = "https://www.corvane.example/grave-runner/";
        Kits::Ads::AdsSandbox::Get().SetHouseAds({ad});
        MoPubImpl& impl = MoPubImpl::Get();
        impl.Clear();
        space = new BannerAd(AsciiString("MENU_BANNER"), AsciiString("house-banner"));
        impl.AddAdSpace(space);
        impl.GetDelegate().SetViewportBounds(0, 0, 568, 320);
        impl.GetDelegate().LoadBannerAd(space, 320, 50);
        Kits::Ads::AdsSandbox::Get().AnswerAllNow();
        impl.GetDelegate().ShowBannerAd(space, 284.0f, 300.0f, true, 320, 50);
        texture = impl.GetAdAsTexture(AsciiString("house-banner"));
    }
    ~BannerFixture()
    {
        texture = SmartPtr<Texture2D>();
        MoPubImpl::Get().Clear();
        Kits::Ads::AdsSandbox::Get().Reset();
        Kits::Ads::SetHouseBundleFolder("");
        Kits::Device::SetScreenSizeForTesting(0.0f, 0.0f);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    BannerAd* space = nullptr;
    SmartPtr<Texture2D> texture;
};

void BM_BannerSnapshotFrame(benchmark::State& state)
{
    BannerFixture fixture;
    CustomAdUnit* unit = MoPubImpl::Get().GetDelegate().FindBanner(AsciiString("house-banner"));
    for (auto _ : state)
    {
        unit->m_textureReadyToUpload = false;
        MoPubImpl::Get().GetDelegate().UpdateTexture(AsciiString("house-banner"));
    }
}
BENCHMARK(BM_BannerSnapshotFrame);

void BM_BannerUploadFrame(benchmark::State& state)
{
    BannerFixture fixture;
    MoPubDelegate& delegate = MoPubImpl::Get().GetDelegate();
    CustomAdUnit* unit = delegate.FindBanner(AsciiString("house-banner"));
    for (auto _ : state)
    {
        unit->m_textureReadyToUpload = true;
        delegate.UpdateTexture(AsciiString("house-banner"));
    }
}
BENCHMARK(BM_BannerUploadFrame);

// The frames between two refreshes: the counter only.
void BM_BannerOtherFrame(benchmark::State& state)
{
    BannerFixture fixture;
    MoPubImpl& impl = MoPubImpl::Get();
    // Mirrors the refresh's counter, so the frame that refreshes runs outside the timing.
    int calls = 0;
    for (auto _ : state)
    {
        if ((calls + 1) % MoPubImpl::c_refreshEvery == 0)
        {
            state.PauseTiming();
            impl.RefreshTextures();
            ++calls;
            state.ResumeTiming();
        }
        impl.RefreshTextures();
        ++calls;
    }
}
BENCHMARK(BM_BannerOtherFrame);

// The main thread's frame while nothing of a native ad is on its way.
void BM_NativeIdleUpdate(benchmark::State& state)
{
    BannerFixture fixture;
    MoPubDelegate& delegate = MoPubImpl::Get().GetDelegate();
    for (auto _ : state)
        delegate.Update();
}
BENCHMARK(BM_NativeIdleUpdate);
} // namespace
