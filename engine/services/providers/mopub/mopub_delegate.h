#pragma once

// The one object through which the MoPub provider talks to the ads kit: the banner views (one per
// ad unit id), their snapshots into the texture cache, the shared interstitial of the current
// full-screen ad space, native ad requests and their images, the product page of a native ad and
// the click reports to the analytics services. Main thread only, but for the native images, which
// are decoded on the worker group and handed back through a locked queue that Update drains.

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_info.h"
#include "engine/platform/kits/ads/banner_view.h"
#include "engine/platform/kits/ads/interstitial_controller.h"
#include "engine/platform/kits/ads/native_ad_request.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
class Image;
}
class AdSpace;
class BannerAd;
class HttpClient;
class NativeAd;
class Texture2D;

// Tests let an image fetch give up sooner than a player's device would.
void SetMoPubImageTimeoutForTesting(int32_t seconds);
// An RGBA picture of 8 bits a channel, one level, as the banner and native textures hold them.
TextureInfo::DataInfo MoPubRgbaInfo(uint32_t width, uint32_t height);

// A banner view and what the delegate keeps beside it.
struct CustomAdUnit
{
    std::unique_ptr<Kits::Ads::BannerView> m_view;
    AdSpace* m_adSpace = nullptr;
    bool m_isLoaded = false;
    int32_t m_originalWidth = 0;
    int32_t m_originalHeight = 0;
    float m_scaleWidth = 1.0f;
    float m_scaleHeight = 1.0f;
    bool m_textureReadyToUpload = false;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
    // Kept from snapshot to snapshot while the size holds, so the refresh allocates nothing.
    std::vector<uint8_t> m_textureBuffer;
    // A refresh draws the banner here first and uploads only a picture that differs from the one
    // last uploaded to this source: an upload has the texture made again, which allocates.
    std::vector<uint8_t> m_snapshotBuffer;
    const void* m_uploadedTo = nullptr;
    std::map<std::string, std::string> m_trackingParameters;
};

class MoPubDelegate : private Kits::Ads::BannerViewDelegate,
                      private Kits::Ads::InterstitialControllerDelegate,
                      private Kits::Ads::InterstitialPageDelegate
{
public:
    // The native assets asked of the network.
    static const char* const c_nativeAssets[8];
    // Bodies and pictures of native images past these are refused before decoding.
    static constexpr size_t c_maxImageBytes = 4u << 20;
    static constexpr int c_maxImageSide = 4096;

    MoPubDelegate();
    ~MoPubDelegate() override;
    MoPubDelegate(const MoPubDelegate&) = delete;
    MoPubDelegate& operator=(const MoPubDelegate&) = delete;

    // Banners.
    void LoadBannerAd(AdSpace* space, int32_t width, int32_t height);
    bool IsBannerAdLoaded(AdSpace* space) const;
    void ShowBannerAd(AdSpace* space, float x, float y, bool centred, int32_t width, int32_t height);
    void ShowBannerAd(AdSpace* space, float x, float y, bool centred, float scale);
    void MoveBannerAd(AdSpace* space, float x, float y, bool centred);
    void MoveBannerAd(AdSpace* space, float x, float y, bool centred, float scale);
    void SetBannerAdOpacity(AdSpace* space, float opacity);
    void HideBannerAd(AdSpace* space);
    void SetViewportBounds(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Snapshots the banner of that ad unit id, or uploads the snapshot waiting.
    void UpdateTexture(const AsciiString& name);
    CustomAdUnit* FindBanner(const AsciiString& spaceId);

    // Full-screen ads.
    void LoadFullscreenAd(AdSpace* space);
    bool IsFullscreenAdReady() const;
    void ShowFullscreenAd();
    void HideFullscreenAd();
    void DismissFullscreenAd();
    Kits::Ads::InterstitialController* GetInterstitial() const { return m_interstitial; }
    AdSpace* GetInterstitialAdSpace() const { return m_interstitialAdSpace; }
    const std::map<std::string, std::string>& GetInterstitialURLParams() const { return m_interstitialURLParams; }

    // Native ads.
    void LoadNativeAd(NativeAd* space);
    void ShowNativeAd(AdSpace* space);
    void ClickNativeAd(AdSpace* space);
    void OpenNativeAdURL(AdSpace* space);
    Kits::Ads::NativeAdContent* GetNativeAdContent(const AsciiString& spaceId) const;
    // Drains the image results; polls the HTTP client while images are on their way.
    void Update();
    // Whether a native image is still on its way or waiting to be drained.
    bool HasPendingImages();

    // A native image's PNG bytes decoded; null for bytes past the limits or not a PNG picture.
    static std::unique_ptr<Kits::Image> DecodeNativeImage(const uint8_t* bytes, size_t size);
    // Sends the click report for a link's parameters; false when none went out.
    static bool ReportClick(const std::map<std::string, std::string>& parameters, const char* kind);

private:
    struct ImageResult;
    struct NativeLoad;

    // BannerViewDelegate.
    void AdViewDidLoadAd(Kits::Ads::BannerView& view) override;
    void AdViewDidFailToLoadAd(Kits::Ads::BannerView& view) override;
    void WillPresentModalViewForAd(Kits::Ads::BannerView& view) override;
    // InterstitialControllerDelegate.
    void InterstitialDidLoadAd(Kits::Ads::InterstitialController& controller) override;
    void InterstitialDidFailToLoadAd(Kits::Ads::InterstitialController& controller) override;
    void InterstitialDidAppear(Kits::Ads::InterstitialController& controller) override;
    void InterstitialWillDisappear(Kits::Ads::InterstitialController& controller) override;
    void InterstitialDidDisappear(Kits::Ads::InterstitialController& controller) override;
    // InterstitialPageDelegate.
    bool ShouldStartLoad(const std::string& url) override;

    bool PlaceBanner(CustomAdUnit& unit, float x, float y, bool centred, int32_t width, int32_t height);
    void SnapshotBanner(CustomAdUnit& unit, const AsciiString& name);
    void UploadTexture(CustomAdUnit& unit, const AsciiString& name);
    CustomAdUnit* UnitOf(const Kits::Ads::BannerView& view);

    void NativeCompleted(const AsciiString& spaceId, uint64_t number,
                         std::shared_ptr<Kits::Ads::NativeAdContent> content, const std::string& error);
    void FetchImage(const AsciiString& spaceId, uint64_t number, const std::string& property, const std::string& url);
    void DecodeOnWorker(const AsciiString& spaceId, uint64_t number, const std::string& property,
                        std::shared_ptr<std::vector<uint8_t>> bytes);
    void PostResult(ImageResult result);
    void ApplyResult(ImageResult& result);
    void NativeImageFailed(NativeAd& space, NativeLoad& load);
    void DropPending(NativeAd& space, NativeLoad& load);
    NativeAd* FindNativeSpace(const AsciiString& spaceId) const;

    std::map<std::string, CustomAdUnit> m_adViews;
    std::map<std::string, std::shared_ptr<Kits::Ads::NativeAdContent>> m_nativeAds;
    std::map<std::string, std::string> m_interstitialURLParams;
    Kits::Ads::InterstitialController* m_interstitial = nullptr;
    AdSpace* m_interstitialAdSpace = nullptr;
    bool m_intersitialAttributionTracked = false;
    int32_t m_viewportBounds[4] = {0, 0, 0, 0};

    std::map<std::string, std::unique_ptr<NativeLoad>> m_nativeLoads;
    uint64_t m_nextLoadNumber = 1;
    // Shared with the workers decoding pictures: one that finishes after the delegate went still
    // finds the queue whole, and what it posts goes with it.
    struct ResultQueue;
    std::shared_ptr<ResultQueue> m_queue;
    // The results being applied, kept so their room is reused.
    std::vector<ImageResult> m_applying;
};
} // namespace Plinth
