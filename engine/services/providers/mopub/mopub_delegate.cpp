/*
 * Loads, shows and reports banners, a full-screen ad and native ads for the engine's ad spaces. A
 * banner lives in m_adViews under its space ID; repeated UpdateTexture calls draw it into a
 * buffer, then upload that buffer to the texture MoPubImpl holds. A native load sets its texts at
 * once and reads its pictures from a file or over HTTP; the bytes are decoded on a worker where
 * there is one, and come back through a locked queue. Nothing in that queue reaches a space until
 * Update runs, so Update has to be called regularly. Load numbers keep late pictures out of a
 * newer load.
 */
#include "engine/services/providers/mopub/mopub_delegate.h"

#include "engine/core/job.h"
#include "engine/core/work_group.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/store_product_view.h"
#include "engine/platform/kits/views/image.h"
#include "engine/platform/kits/views/view.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/web_helpers.h"
#include "engine/render/texture.h"
#include "engine/services/ad_space.h"
#include "engine/services/native_ad.h"
#include "engine/services/providers/mopub/mopub_impl.h"
#include "engine/services/providers/mopub/mopub_links.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace Plinth
{
using namespace Kits::Ads;

// Asked for by name with each native request. The names ending in "image" matter to
// NativeCompleted, which fetches their values as pictures; the others are set on the space as
// plain properties.
const char* const MoPubDelegate::c_nativeAssets[8] = {"title",     "text",       "ctatext",      "iconimage",
                                                      "mainimage", "starrating", "button_image", "close_image"};

// One native ad space's current load: its number, the images still to come and whether it has
// already reported a failure.
struct MoPubDelegate::NativeLoad
{
    // Taken from a counter shared by all spaces, so a completion or picture that carries another
    // number belongs to a load that has been replaced.
    uint64_t m_number = 0;
    // This load's share of the space's own pending counter. Both go up and down together, which
    // lets DropPending take back exactly what this load added.
    int32_t m_pending = 0;
    bool m_failed = false;
    std::unique_ptr<NativeAdRequest> m_request;
    // Owning the clients ties the downloads to the load: destroying the load destroys them too.
    std::vector<std::unique_ptr<HttpClient>> m_fetches;
};

// What a worker hands back for one image: the texture, or nothing for a failure.
struct MoPubDelegate::ImageResult
{
    AsciiString m_spaceId;
    uint64_t m_number = 0;
    AsciiString m_property;
    // Null stands for any failure, be it a missing file, a bad HTTP answer or a refused picture;
    // ApplyResult treats them all alike.
    SmartPtr<Texture2D> m_texture;
};

// Held by shared_ptr, both by the delegate and by each decoding job, so a job that finishes after
// the delegate is gone still has a live queue to write to.
struct MoPubDelegate::ResultQueue
{
    std::mutex m_lock;
    std::vector<ImageResult> m_results;
};

namespace
{
const TextureInfo::PixelFormat c_rgba8{TextureInfo::Compression::CMP_RAW,
                                       {0, 0x30},
                                       {{8, TextureInfo::ChannelDescription::CT_A},
                                        {8, TextureInfo::ChannelDescription::CT_B},
                                        {8, TextureInfo::ChannelDescription::CT_G},
                                        {8, TextureInfo::ChannelDescription::CT_R}}};

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so "ht" does not start with "http" and
    // needs no length test.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length test must come first: "ad" against "image" would give 2 - 5, which wraps to a
    // huge position and makes compare throw.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Seconds an image fetch may take; tests shorten it.
int32_t& ImageTimeout()
{
    static int32_t s_seconds = 20;
    return s_seconds;
}

// Wraps a closure as a Job for the WorkGroup. The closure runs on a worker thread, so whatever it
// captures must stay valid without the delegate.
class DecodeJob : public Job
{
public:
    explicit DecodeJob(std::function<void()> work) : m_work(std::move(work)) {}
    void Begin() override { m_work(); }

private:
    std::function<void()> m_work;
};
} // namespace

// Zero or a negative number restores the default of 20 seconds. The value is read when a fetch is
// built, so requests already begun keep their old limit.
void SetMoPubImageTimeoutForTesting(int32_t seconds)
{
    ImageTimeout() = seconds > 0 ? seconds : 20;
}

// Describes a single-level picture of four 8-bit channels. m_width and m_height hold 16 bits, so a
// side of 65536 would become 0 there; callers bound the sides first, SnapshotBanner at 4096 and
// DecodeNativeImage at c_maxImageSide.
TextureInfo::DataInfo MoPubRgbaInfo(uint32_t width, uint32_t height)
{
    TextureInfo::DataInfo info;
    info.m_pixelFormat = c_rgba8;
    info.m_width = static_cast<uint16_t>(width);
    info.m_height = static_cast<uint16_t>(height);
    info.m_mipmaps = 1;
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    return info;
}

MoPubDelegate::MoPubDelegate() : m_queue(std::make_shared<ResultQueue>())
{
    // Until SetViewportBounds is called, the viewport comes from the root view's frame. Without a
    // root view controller nothing is written here.
    Kits::RootViewController* root = Kits::RootViewController::Get();
    if (root != nullptr)
    {
        const Kits::Rect frame = root->GetView().GetFrame();
        m_viewportBounds[0] = static_cast<int32_t>(frame.x);
        m_viewportBounds[1] = static_cast<int32_t>(frame.y);
        m_viewportBounds[2] = static_cast<int32_t>(frame.width);
        m_viewportBounds[3] = static_cast<int32_t>(frame.height);
    }
}

MoPubDelegate::~MoPubDelegate()
{
    // Dropping the loads destroys their HTTP clients, whose answer callbacks hold a raw pointer to
    // this delegate. Jobs already on a worker are not waited for; they hold the queue and not the
    // delegate.
    m_adViews.clear();
    m_nativeLoads.clear();
    if (m_interstitial != nullptr)
        InterstitialController::RemoveSharedInterstitialAdController(m_interstitial);
    m_interstitial = nullptr;
}

// --- Banners -------------------------------------------------------------------------------------

CustomAdUnit* MoPubDelegate::FindBanner(const AsciiString& spaceId)
{
    auto found = m_adViews.find(spaceId._GetPtr());
    return found != m_adViews.end() ? &found->second : nullptr;
}

// Compares the view itself and not just the ad unit ID: after a reload the same ID leads to a new
// view, and a late callback from the old one must not change the new unit. Returns null in that
// case.
CustomAdUnit* MoPubDelegate::UnitOf(const BannerView& view)
{
    auto found = m_adViews.find(view.GetAdUnitId());
    return found != m_adViews.end() && found->second.m_view.get() == &view ? &found->second : nullptr;
}

// Starts over for the space: any earlier banner is taken off the screen and erased, so its loaded
// flag, scale and buffers do not carry over. The unit keeps the raw space pointer for its
// callbacks, so the space has to outlive the unit.
void MoPubDelegate::LoadBannerAd(AdSpace* space, int32_t width, int32_t height)
{
    if (space == nullptr)
        return;
    HideBannerAd(space);
    CustomAdUnit& unit = m_adViews[space->GetSpaceID()._GetPtr()];
    unit.m_view = std::make_unique<BannerView>(space->GetSpaceID()._GetPtr(), width, height);
    unit.m_adSpace = space;
    // A negative size becomes 0, which PlaceBanner refuses to place.
    unit.m_originalWidth = std::max(width, 0);
    unit.m_originalHeight = std::max(height, 0);
    // The delegate is set before LoadAd, so that an answer finds someone to tell.
    unit.m_view->SetDelegate(this);
    unit.m_view->StopAutomaticallyRefreshingContents();
    // Hidden until shown: ShowBannerAd acts on a hidden view alone, and UpdateTexture skips one.
    unit.m_view->SetHidden(true);
    unit.m_view->SetOpaque(false);
    unit.m_view->SetClearsContextBeforeDrawing(true);
    unit.m_view->LoadAd();
}

bool MoPubDelegate::IsBannerAdLoaded(AdSpace* space) const
{
    if (space == nullptr)
        return false;
    auto found = m_adViews.find(space->GetSpaceID()._GetPtr());
    return found != m_adViews.end() && found->second.m_isLoaded;
}

void MoPubDelegate::ShowBannerAd(AdSpace* space, float x, float y, bool centred, int32_t width, int32_t height)
{
    CustomAdUnit* unit = space != nullptr ? FindBanner(space->GetSpaceID()) : nullptr;
    // A banner already on screen stays where it is; moving is the move operations' work.
    if (unit == nullptr || !unit->m_view->IsHidden())
        return;
    unit->m_view->SetHidden(false);
    PlaceBanner(*unit, x, y, centred, width, height);
    unit->m_view->AddToRootView();
}

// The scale applies to the size given at load and the result is cut to whole units: 320 by 50 at
// 0.5 becomes 160 by 25. The other overload then does the placing.
void MoPubDelegate::ShowBannerAd(AdSpace* space, float x, float y, bool centred, float scale)
{
    CustomAdUnit* unit = space != nullptr ? FindBanner(space->GetSpaceID()) : nullptr;
    if (unit == nullptr || !unit->m_view->IsHidden())
        return;
    ShowBannerAd(space, x, y, centred, static_cast<int32_t>(static_cast<float>(unit->m_originalWidth) * scale),
                 static_cast<int32_t>(static_cast<float>(unit->m_originalHeight) * scale));
}

void MoPubDelegate::MoveBannerAd(AdSpace* space, float x, float y, bool centred)
{
    CustomAdUnit* unit = space != nullptr ? FindBanner(space->GetSpaceID()) : nullptr;
    if (unit != nullptr)
        PlaceBanner(*unit, x, y, centred,
                    static_cast<int32_t>(static_cast<float>(unit->m_originalWidth) * unit->m_scaleWidth),
                    static_cast<int32_t>(static_cast<float>(unit->m_originalHeight) * unit->m_scaleHeight));
}

void MoPubDelegate::MoveBannerAd(AdSpace* space, float x, float y, bool centred, float scale)
{
    CustomAdUnit* unit = space != nullptr ? FindBanner(space->GetSpaceID()) : nullptr;
    if (unit != nullptr)
        PlaceBanner(*unit, x, y, centred, static_cast<int32_t>(static_cast<float>(unit->m_originalWidth) * scale),
                    static_cast<int32_t>(static_cast<float>(unit->m_originalHeight) * scale));
}

void MoPubDelegate::SetBannerAdOpacity(AdSpace* space, float opacity)
{
    CustomAdUnit* unit = space != nullptr ? FindBanner(space->GetSpaceID()) : nullptr;
    if (unit != nullptr)
        unit->m_view->SetAlpha(opacity);
}

// Hiding is final: the unit is erased with its view and buffers, so the space needs a new
// LoadBannerAd before it can be shown again. A space without a banner is ignored.
void MoPubDelegate::HideBannerAd(AdSpace* space)
{
    if (space == nullptr)
        return;
    auto found = m_adViews.find(space->GetSpaceID()._GetPtr());
    if (found == m_adViews.end())
        return;
    // The view leaves its parent before erase destroys it.
    found->second.m_view->RemoveFromSuperview();
    m_adViews.erase(found);
}

void MoPubDelegate::SetViewportBounds(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_viewportBounds[0] = left;
    m_viewportBounds[1] = top;
    m_viewportBounds[2] = right;
    m_viewportBounds[3] = bottom;
}

// Maps viewport coordinates to the root view's and sets the view's scale and centre. With a
// viewport of 0, 0, 1136, 640 on a 568 by 320 screen, a 640 by 100 banner centred at 568, 600
// becomes 320 by 50 at 284, 300; if it was loaded as 320 by 50, both scales are 1. Returns false,
// with the unit unchanged, when there is no root view or a size to divide by is empty.
bool MoPubDelegate::PlaceBanner(CustomAdUnit& unit, float x, float y, bool centred, int32_t width, int32_t height)
{
    Kits::RootViewController* root = Kits::RootViewController::Get();
    if (root == nullptr)
        return false;
    const Kits::Rect frame = root->GetView().GetFrame();
    const float W = frame.width;
    const float H = frame.height;
    const float left = static_cast<float>(m_viewportBounds[0]);
    const float top = static_cast<float>(m_viewportBounds[1]);
    const float vw = static_cast<float>(m_viewportBounds[2]) - left;
    const float vh = static_cast<float>(m_viewportBounds[3]) - top;
    // Both sides divide below: an empty viewport or banner would place at infinity, and casting
    // that to an integer is undefined. Such a banner is not placed at all.
    if (vw == 0.0f || vh == 0.0f || unit.m_originalWidth <= 0 || unit.m_originalHeight <= 0)
        return false;
    // The viewport's own orientation decides which side of the screen is horizontal.
    const float ex = vw > vh ? std::max(W, H) : std::min(W, H);
    const float ey = vw > vh ? std::min(W, H) : std::max(W, H);
    // The absolute extent keeps the size positive when the viewport's bounds are given in reverse.
    const int32_t w = static_cast<int32_t>(static_cast<float>(width) * ex / std::fabs(vw));
    const int32_t h = static_cast<int32_t>(static_cast<float>(height) * ey / std::fabs(vh));
    // The signed extent is kept here, so a reversed viewport flips the axis: with top 320 and
    // bottom 0 on a side of 320, y = 20 lands at 320 * (20 - 320) / -320 = 300.
    const float px = ex * (x - left) / vw;
    const float py = ey * (y - top) / vh;
    // Computed from the size already cut to whole units, so the scale matches w and h and not the
    // exact quotient.
    unit.m_scaleWidth = static_cast<float>(w) / static_cast<float>(unit.m_originalWidth);
    unit.m_scaleHeight = static_cast<float>(h) / static_cast<float>(unit.m_originalHeight);
    // Comes before the centre, because the uncentred case below reads the view's frame size to
    // turn a corner into a centre.
    unit.m_view->SetScale(unit.m_scaleWidth, unit.m_scaleHeight);
    if (centred)
        unit.m_view->SetCenter(px, py);
    else
        unit.m_view->SetCenter(px + unit.m_view->GetFrameWidth() / 2.0f, py + unit.m_view->GetFrameHeight() / 2.0f);
    return true;
}

// Spreads one refresh over two calls: the first draws the banner and raises
// m_textureReadyToUpload, the second uploads and lowers it. When the drawing turns out unchanged,
// the flag is lowered at once and the next call draws again. An unknown or hidden banner costs
// just the lookup.
void MoPubDelegate::UpdateTexture(const AsciiString& name)
{
    CustomAdUnit* unit = FindBanner(name);
    if (unit == nullptr || unit->m_view->IsHidden())
        return;
    if (unit->m_textureReadyToUpload)
    {
        UploadTexture(*unit, name);
        unit->m_textureReadyToUpload = false;
        return;
    }
    SnapshotBanner(*unit, name);
}

// Draws into m_snapshotBuffer and copies to m_textureBuffer only if the picture must be uploaded.
// Keeping the two apart lets the new drawing be compared with the last one handed over.
void MoPubDelegate::SnapshotBanner(CustomAdUnit& unit, const AsciiString& name)
{
    // Drawn as the view stands unscaled and opaque: its own size, not its size on screen.
    BannerView& view = *unit.m_view;
    const uint32_t width = static_cast<uint32_t>(std::max(0.0f, view.GetBoundsWidth()));
    const uint32_t height = static_cast<uint32_t>(std::max(0.0f, view.GetBoundsHeight()));
    // Raised before the size test, so an empty or oversized view also uses up an upload call;
    // UploadTexture sees the zero sizes set below and leaves the texture as it was.
    unit.m_textureReadyToUpload = true;
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
    {
        unit.m_textureWidth = 0;
        unit.m_textureHeight = 0;
        return;
    }
    // A 320 by 50 banner takes 320 * 50 * 4 = 64000 bytes. The buffer is reallocated only when
    // this number changes.
    const size_t bytes = static_cast<size_t>(width) * height * 4u;
    if (unit.m_snapshotBuffer.size() != bytes)
        unit.m_snapshotBuffer.assign(bytes, 0);
    // Samples at pixel centres, so column 0 is read at 0.5, and moves on four bytes per pixel, row
    // by row without padding.
    uint8_t* out = unit.m_snapshotBuffer.data();
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column, out += 4)
            view.Sample(static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f, out);
    const MoPubAdTexture* entry = MoPubImpl::Get().FindTexture(name);
    // Skips the upload when size and pixels are unchanged. The source pointer has to match too: a
    // texture created anew for the same name does not hold the picture yet, even if the pixels
    // equal the last ones.
    if (entry != nullptr && entry->m_source.GetPtr() == unit.m_uploadedTo && unit.m_textureWidth == width &&
        unit.m_textureHeight == height && unit.m_textureBuffer == unit.m_snapshotBuffer)
    {
        unit.m_textureReadyToUpload = false;
        return;
    }
    if (unit.m_textureBuffer.size() != bytes)
        unit.m_textureBuffer.assign(bytes, 0);
    std::copy(unit.m_snapshotBuffer.begin(), unit.m_snapshotBuffer.end(), unit.m_textureBuffer.begin());
    unit.m_textureWidth = width;
    unit.m_textureHeight = height;
}

// Does nothing without a picture or a texture entry. m_uploadedTo then keeps its old value, so
// SnapshotBanner does not take the picture as delivered to a new source.
void MoPubDelegate::UploadTexture(CustomAdUnit& unit, const AsciiString& name)
{
    if (unit.m_textureBuffer.empty() || unit.m_textureWidth == 0 || unit.m_textureHeight == 0)
        return;
    MoPubAdTexture* entry = MoPubImpl::Get().FindTexture(name);
    if (entry == nullptr || entry->m_source == nullptr)
        return;
    // Fits in 32 bits because SnapshotBanner limits both sides: 4096 * 4096 * 4 is 67108864.
    const uint32_t bytes = unit.m_textureWidth * unit.m_textureHeight * 4u;
    // With the size unchanged only the pixels are replaced. Otherwise the format is replaced along
    // with them, and the entry's size is updated so that the next upload of this size takes the
    // short way.
    if (static_cast<uint32_t>(entry->m_width) == unit.m_textureWidth &&
        static_cast<uint32_t>(entry->m_height) == unit.m_textureHeight)
        entry->m_source->UpdateData(unit.m_textureBuffer.data(), bytes, true);
    else
    {
        entry->m_source->UpdateFormat(MoPubRgbaInfo(unit.m_textureWidth, unit.m_textureHeight),
                                      unit.m_textureBuffer.data(), bytes, true);
        entry->m_width = static_cast<int32_t>(unit.m_textureWidth);
        entry->m_height = static_cast<int32_t>(unit.m_textureHeight);
    }
    unit.m_uploadedTo = entry->m_source.GetPtr();
}

void MoPubDelegate::AdViewDidLoadAd(BannerView& view)
{
    CustomAdUnit* unit = UnitOf(view);
    if (unit == nullptr)
        return;
    unit->m_isLoaded = true;
    std::string link;
    // The creative's first link is read for the parameters that ReportClick later sends when the
    // banner opens a modal view. A banner without HTML or link still counts as loaded.
    if (!view.GetContentHtml().empty() && MoPubLinks::GetURLFromHTMLContent(view.GetContentHtml(), link))
        MoPubLinks::ReadQueryParameters(link, true, unit->m_trackingParameters);
    AdSpace* space = unit->m_adSpace;
    // The status is set before the event, so a listener that asks the space finds it ready.
    space->SetStatus(AD_STATUS_READY);
    space->TiggerCallbackEvents(AD_EVENT_LOADED);
}

void MoPubDelegate::AdViewDidFailToLoadAd(BannerView& view)
{
    CustomAdUnit* unit = UnitOf(view);
    if (unit == nullptr)
        return;
    // Taken from the unit before the event: a listener that hides the banner erases the unit, so
    // nothing below may touch it.
    AdSpace* space = unit->m_adSpace;
    space->TiggerCallbackEvents(AD_EVENT_LOAD_FAILED);
    space->SetStatus(AD_STATUS_LOAD_FAILED);
}

void MoPubDelegate::WillPresentModalViewForAd(BannerView& view)
{
    if (CustomAdUnit* unit = UnitOf(view))
        ReportClick(unit->m_trackingParameters, "interstitial");
}

// --- Full-screen ads -----------------------------------------------------------------------------

void MoPubDelegate::LoadFullscreenAd(AdSpace* space)
{
    if (space == nullptr)
        return;
    // One full-screen ad is tracked at a time: a new load takes over both the controller and the
    // space, and callbacks from another controller are ignored by the load, failure and disappear
    // handlers.
    m_interstitial = InterstitialController::InterstitialAdControllerForAdUnitId(space->GetSpaceID()._GetPtr());
    m_interstitial->SetDelegate(this);
    m_interstitialAdSpace = space;
    m_interstitial->LoadAd();
}

bool MoPubDelegate::IsFullscreenAdReady() const
{
    return m_interstitial != nullptr && m_interstitial->GetReady();
}

// If the ad is not ready, the space still gets AD_EVENT_DISMISSED, so a caller waiting for the end
// of the ad is not left waiting.
void MoPubDelegate::ShowFullscreenAd()
{
    if (IsFullscreenAdReady())
        m_interstitial->ShowFromRootViewController();
    else
        DismissFullscreenAd();
}

// Removes the ad without telling the space; callers add the event that fits, dismissed or load
// failed. m_interstitialAdSpace is left set because they need it afterwards.
void MoPubDelegate::HideFullscreenAd()
{
    if (m_interstitial == nullptr)
        return;
    m_interstitial->DismissAnimated();
    InterstitialController::RemoveSharedInterstitialAdController(m_interstitial);
    m_interstitial = nullptr;
}

void MoPubDelegate::DismissFullscreenAd()
{
    HideFullscreenAd();
    if (m_interstitialAdSpace != nullptr)
        m_interstitialAdSpace->TiggerCallbackEvents(AD_EVENT_DISMISSED);
}

void MoPubDelegate::InterstitialDidLoadAd(InterstitialController& controller)
{
    if (&controller != m_interstitial)
        return;
    std::string link;
    if (!controller.GetResponseHtml().empty() && MoPubLinks::GetURLFromHTMLContent(controller.GetResponseHtml(), link))
    {
        // Unlike a banner's, the interstitial's "&amp;" stays as it is.
        MoPubLinks::ReadQueryParameters(link, false, m_interstitialURLParams);
        PlatformLog(("Mopub fullscreen click url: " + link).c_str());
    }
    // Attribution is reported at most once per loaded ad, so each new load opens it again.
    m_intersitialAttributionTracked = false;
    if (m_interstitialAdSpace != nullptr)
    {
        m_interstitialAdSpace->SetStatus(AD_STATUS_READY);
        m_interstitialAdSpace->TiggerCallbackEvents(AD_EVENT_LOADED);
    }
}

void MoPubDelegate::InterstitialDidFailToLoadAd(InterstitialController& controller)
{
    if (&controller != m_interstitial)
        return;
    HideFullscreenAd();
    if (m_interstitialAdSpace != nullptr)
        m_interstitialAdSpace->TiggerCallbackEvents(AD_EVENT_LOAD_FAILED);
}

void MoPubDelegate::InterstitialDidAppear(InterstitialController& controller)
{
    controller.SetPageDelegate(this);
}

void MoPubDelegate::InterstitialWillDisappear(InterstitialController& controller)
{
    if (&controller == m_interstitial)
        DismissFullscreenAd();
}

void MoPubDelegate::InterstitialDidDisappear(InterstitialController& controller)
{
    // HideFullscreenAd has cleared m_interstitial once the ad is dismissed, so a disappear
    // callback that comes after that does not match and sends no second event.
    if (&controller == m_interstitial)
        DismissFullscreenAd();
}

// Asked when the interstitial's page is about to follow a link; the link is let through in every
// case. The flag goes up only if ReportClick really sent something, so a link followed while no
// analytics service exists leaves the report open for the next one.
bool MoPubDelegate::ShouldStartLoad(const std::string& url)
{
    if (!m_intersitialAttributionTracked && ReportClick(m_interstitialURLParams, "interstitial"))
        m_intersitialAttributionTracked = true;
    PlatformLog(("URL that was clicked is " + url).c_str());
    return true;
}

// Returns true only when a click was sent, which takes an analytics service and a non-empty
// "attributionTarget". A missing "provider" or "content" does not stop it and goes out as an empty
// string.
bool MoPubDelegate::ReportClick(const std::map<std::string, std::string>& parameters, const char* kind)
{
    IAnalyticsServiceAggregate* analytics = ServiceManager::GetInstance()->GetServiceAggregate<IAnalyticsService>();
    if (analytics == nullptr)
        return false;
    auto read = [&parameters](const char* key) {
        auto found = parameters.find(key);
        return found != parameters.end() ? found->second : std::string();
    };
    const std::string target = read("attributionTarget");
    if (target.empty())
        return false;
    // The strings from read are temporaries, so these pointers are valid only until the call
    // returns.
    analytics->SendAttributionTrackingClick(target.c_str(), read("provider").c_str(), kind, read("content").c_str());
    return true;
}

// --- Native ads ----------------------------------------------------------------------------------

NativeAd* MoPubDelegate::FindNativeSpace(const AsciiString& spaceId) const
{
    for (const auto& [alias, space] : MoPubImpl::Get().GetAdSpaces())
        if (space != nullptr && space->GetAdType() == AD_TYPE_NATIVE && space->GetSpaceID() == spaceId)
            return static_cast<NativeAd*>(space);
    return nullptr;
}

void MoPubDelegate::LoadNativeAd(NativeAd* space)
{
    if (space == nullptr)
        return;
    const AsciiString spaceId = space->GetSpaceID();
    // A new load replaces the old one whole: its request, its fetches, and so its late images.
    std::unique_ptr<NativeLoad>& load = m_nativeLoads[spaceId._GetPtr()];
    // The old load's outstanding pictures come off the space's counter first, because replacing
    // the load would lose the number needed to do so.
    if (load != nullptr)
        DropPending(*space, *load);
    load = std::make_unique<NativeLoad>();
    load->m_number = m_nextLoadNumber++;
    const uint64_t number = load->m_number;
    load->m_request = std::make_unique<NativeAdRequest>(spaceId._GetPtr());
    load->m_request->SetDesiredAssets(std::vector<std::string>(std::begin(c_nativeAssets), std::end(c_nativeAssets)));
    // Started last, since NativeCompleted looks the load up by space ID and number and ignores an
    // answer it cannot match.
    load->m_request->StartWithCompletionHandler(
        [this, spaceId, number](NativeAdRequest&, std::shared_ptr<NativeAdContent> content, const std::string& error) {
            NativeCompleted(spaceId, number, std::move(content), error);
        });
}

// Takes the network's answer for one load: texts go to the space at once, pictures are counted and
// then fetched, and AD_EVENT_LOADED waits for the last picture. An answer for a replaced load or a
// removed space is dropped without an event.
void MoPubDelegate::NativeCompleted(const AsciiString& spaceId, uint64_t number, std::shared_ptr<NativeAdContent> content,
                                    const std::string& error)
{
    auto found = m_nativeLoads.find(spaceId._GetPtr());
    NativeAd* space = FindNativeSpace(spaceId);
    if (found == m_nativeLoads.end() || found->second->m_number != number || space == nullptr)
        return;
    NativeLoad& load = *found->second;
    if (content == nullptr)
    {
        PlatformLog(("MoPub: Error loading native ad: " + error).c_str());
        space->TiggerCallbackEvents(AD_EVENT_LOAD_FAILED);
        space->SetStatus(AD_STATUS_LOAD_FAILED);
        load.m_failed = true;
        return;
    }
    space->ClearTextures();
    // Replaced only on success: after a failed load the space keeps its previous content, and
    // impressions and clicks go on counting against that.
    m_nativeAds[spaceId._GetPtr()] = content;
    space->SetClickURL(content->GetDefaultActionUrl());
    std::vector<std::pair<std::string, std::string>> images;
    for (const auto& [name, value] : content->GetProperties())
    {
        if (EndsWith(name, "image") && (StartsWith(value, "http") || StartsWith(value, "house:")))
            images.emplace_back(name, value);
        else
            space->SetProperty(AsciiString(name.c_str()), AsciiString(value.c_str()));
    }
    // An ad without pictures has nothing to wait for.
    if (images.empty())
    {
        space->SetStatus(AD_STATUS_READY);
        space->TiggerCallbackEvents(AD_EVENT_LOADED);
        return;
    }
    // The whole number is counted before the first fetch: two pictures raise both counters to 2,
    // so the first to arrive cannot complete the ad alone.
    for (size_t count = 0; count < images.size(); ++count)
    {
        space->IncrementPendingTexture();
        ++load.m_pending;
    }
    for (const auto& [name, url] : images)
        FetchImage(spaceId, number, name, url);
}

// Gets one picture's bytes and passes them to DecodeOnWorker. Failures are posted as empty results
// and not handled here, so the space hears of them from Update, outside NativeCompleted's loop.
void MoPubDelegate::FetchImage(const AsciiString& spaceId, uint64_t number, const std::string& property,
                               const std::string& url)
{
    // Only the network's own schemes, verified, or a plain picture of the house.
    const bool web = StartsWith(url, "http://") || StartsWith(url, "https://");
    if (!web)
    {
        const std::string path = HouseFilePath(url);
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        bool read = false;
        if (!path.empty())
        {
            // Opened at the end so that tellg gives the size, which is checked against
            // c_maxImageBytes before memory is taken. A file that cannot be opened gives -1 and
            // counts as unread.
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
            if (size >= 0 && static_cast<size_t>(size) <= c_maxImageBytes)
            {
                bytes->resize(static_cast<size_t>(size));
                in.seekg(0);
                read = static_cast<bool>(in.read(reinterpret_cast<char*>(bytes->data()), size));
            }
        }
        if (!read)
        {
            PostResult(ImageResult{spaceId, number, AsciiString(property.c_str()), SmartPtr<Texture2D>()});
            return;
        }
        DecodeOnWorker(spaceId, number, property, std::move(bytes));
        return;
    }
    auto found = m_nativeLoads.find(spaceId._GetPtr());
    if (found == m_nativeLoads.end())
        return;
    std::unique_ptr<HttpClient> client(HttpClient::CreateInstance());
    if (client == nullptr)
    {
        PostResult(ImageResult{spaceId, number, AsciiString(property.c_str()), SmartPtr<Texture2D>()});
        return;
    }
    client->Initialize();
    HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
    request.SetRequestTimeout(ImageTimeout());
    // The client belongs to the load: a later load drops it, and its answer with it.
    struct Answer
    {
        MoPubDelegate* delegate;
        AsciiString spaceId;
        uint64_t number;
        std::string property;
        void operator()(HttpRequest*, HttpResponse* response) const
        {
            // Accepts only a complete answer with status 200 and a body within the size limit;
            // anything else, a null response included, becomes an empty result.
            const bool ok = response != nullptr && response->IsComplete() && response->GetResponseCode() == 200 &&
                            response->GetResponseBufferSize() <= c_maxImageBytes;
            if (!ok)
            {
                delegate->PostResult(ImageResult{spaceId, number, AsciiString(property.c_str()), SmartPtr<Texture2D>()});
                return;
            }
            auto bytes = std::make_shared<std::vector<uint8_t>>(response->GetResponseBufferSize());
            response->ReadFromResponseBuffer(bytes->data(), static_cast<unsigned>(bytes->size()), false);
            delegate->DecodeOnWorker(spaceId, number, property, std::move(bytes));
        }
    };
    request.SetResponseCallback(HttpRequest::ResponseCallback(Answer{this, spaceId, number, property}, &Answer::operator()));
    client->BeginRequest(request);
    // Kept so that Update can drive the request. A finished client also stays in the list until
    // the load fails or is replaced.
    found->second->m_fetches.push_back(std::move(client));
}

std::unique_ptr<Kits::Image> MoPubDelegate::DecodeNativeImage(const uint8_t* bytes, size_t size)
{
    uint32_t width = 0;
    uint32_t height = 0;
    // The header is read first: a picture too large is refused before anything is decoded.
    if (size > c_maxImageBytes || !Kits::Image::HasPngHeader(bytes, size, &width, &height) ||
        width > static_cast<uint32_t>(c_maxImageSide) || height > static_cast<uint32_t>(c_maxImageSide))
        return nullptr;
    // Callers must test for null, which is also what the refusals above return.
    return Kits::Image::FromPngData(bytes, size);
}

void MoPubDelegate::DecodeOnWorker(const AsciiString& spaceId, uint64_t number, const std::string& property,
                                   std::shared_ptr<std::vector<uint8_t>> bytes)
{
    // The job captures the queue and copies of its inputs but not this, so it does not depend on
    // the delegate's lifetime.
    std::shared_ptr<ResultQueue> queue = m_queue;
    auto work = [queue, spaceId, number, property, bytes]() {
        // Starts out as a failure; the texture is filled in only if decoding succeeds, so a result
        // is queued either way and the load is not left waiting.
        ImageResult result{spaceId, number, AsciiString(property.c_str()), SmartPtr<Texture2D>()};
        {
            std::unique_ptr<Kits::Image> image = DecodeNativeImage(bytes->data(), bytes->size());
            if (image != nullptr)
            {
                const uint32_t w = static_cast<uint32_t>(image->GetWidth());
                const uint32_t h = static_cast<uint32_t>(image->GetHeight());
                SmartPtr<TextureSource> source(new MemoryBlockTextureSource(
                    MoPubRgbaInfo(w, h), image->GetPixels().data(), w * h * 4u, true, "MoPubNativeImage"));
                result.m_texture = Texture2D::Load(source, 1, Texture::Scale, true);
            }
        }
        // Locked only for the push, so decoding does not hold up the thread that drains the queue.
        std::lock_guard<std::mutex> hold(queue->m_lock);
        queue->m_results.push_back(std::move(result));
    };
    WorkGroup* workers = WorkGroup::GetInstance();
    // Without worker threads the picture is decoded right here on the caller's thread; its result
    // still goes through the queue and is applied by Update.
    if (workers == nullptr || workers->GetNumberOfWorkerThreads() == 0)
    {
        work();
        return;
    }
    workers->QueueJob(SmartPtr<Job>(new DecodeJob(std::move(work))));
}

void MoPubDelegate::PostResult(ImageResult result)
{
    std::lock_guard<std::mutex> hold(m_queue->m_lock);
    m_queue->m_results.push_back(std::move(result));
}

// True while a result waits in the queue or a load that has not failed still expects pictures. The
// lock covers the queue alone, since the decoding jobs do not touch m_nativeLoads.
bool MoPubDelegate::HasPendingImages()
{
    {
        std::lock_guard<std::mutex> hold(m_queue->m_lock);
        if (!m_queue->m_results.empty())
            return true;
    }
    for (const auto& [id, load] : m_nativeLoads)
        if (load->m_pending > 0 && !load->m_failed)
            return true;
    return false;
}

void MoPubDelegate::Update()
{
    // The answers run here only queue results or jobs. Applying them inside this loop would let a
    // listener start a load and destroy the clients being walked over.
    for (auto& [id, load] : m_nativeLoads)
        for (std::unique_ptr<HttpClient>& client : load->m_fetches)
            client->Update();
    {
        std::lock_guard<std::mutex> hold(m_queue->m_lock);
        if (m_queue->m_results.empty())
            return;
        // Swapping with the emptied m_applying keeps the lock short and lets both vectors reuse
        // their memory. The results are applied after the lock is released, because listeners
        // called from there may load again and post to the same queue.
        m_applying.swap(m_queue->m_results);
    }
    for (ImageResult& result : m_applying)
        ApplyResult(result);
    m_applying.clear();
}

void MoPubDelegate::ApplyResult(ImageResult& result)
{
    auto found = m_nativeLoads.find(result.m_spaceId._GetPtr());
    // An earlier load's picture: the space has moved on.
    if (found == m_nativeLoads.end() || found->second->m_number != result.m_number)
        return;
    NativeLoad& load = *found->second;
    NativeAd* space = FindNativeSpace(result.m_spaceId);
    // Pictures that arrive after the load has failed are dropped, as its pending count has already
    // been cleared.
    if (space == nullptr || load.m_failed)
        return;
    if (result.m_texture == nullptr)
    {
        NativeImageFailed(*space, load);
        return;
    }
    // The texture is in place before the space says it is ready, so a listener finds it.
    space->SetElementTexture(result.m_property, result.m_texture);
    --load.m_pending;
    // Ready when the space's count reaches zero: with two pictures the first leaves 1 and does
    // nothing, the second leaves 0 and sends the event. The load is not touched after the event,
    // since a listener may have replaced it.
    if (space->DecrementPendingTexture() < 1)
    {
        space->SetStatus(AD_STATUS_READY);
        space->TiggerCallbackEvents(AD_EVENT_LOADED);
    }
}

void MoPubDelegate::DropPending(NativeAd& space, NativeLoad& load)
{
    // The space counts pictures across loads: what this load still waited for is taken off, so
    // the next load counts from nothing.
    for (; load.m_pending > 0; --load.m_pending)
        space.DecrementPendingTexture();
}

void MoPubDelegate::NativeImageFailed(NativeAd& space, NativeLoad& load)
{
    // Once per load: the other pictures of a failed load change nothing more.
    load.m_failed = true;
    // Ends the downloads still running. This is possible here because Update has finished its loop
    // over the clients before any result is applied.
    load.m_fetches.clear();
    DropPending(space, load);
    PlatformLog("MoPub: Error loading native ad: an image could not be fetched");
    // The load's own state is settled before this point, as a listener may start a new load for
    // the space and thereby destroy this one.
    space.TiggerCallbackEvents(AD_EVENT_LOAD_FAILED);
    space.SetStatus(AD_STATUS_LOAD_FAILED);
}

// Counts the impression only. Without content from a completed load nothing is tracked.
void MoPubDelegate::ShowNativeAd(AdSpace* space)
{
    if (NativeAdContent* content = space != nullptr ? GetNativeAdContent(space->GetSpaceID()) : nullptr)
        content->TrackImpression();
}

// Counts the click only; following the link is left to OpenNativeAdURL.
void MoPubDelegate::ClickNativeAd(AdSpace* space)
{
    if (NativeAdContent* content = space != nullptr ? GetNativeAdContent(space->GetSpaceID()) : nullptr)
        content->TrackClick();
}

// The pointer belongs to m_nativeAds and may dangle once a later load of the same space completes,
// so callers use it at once and do not store it.
NativeAdContent* MoPubDelegate::GetNativeAdContent(const AsciiString& spaceId) const
{
    auto found = m_nativeAds.find(spaceId._GetPtr());
    return found != m_nativeAds.end() ? found->second.get() : nullptr;
}

namespace
{
// The product page's delegate: the page lets itself go when it is dismissed.
class ProductPageCloser : public Kits::IStoreProductViewDelegate
{
public:
    void ProductViewDidFinish(Kits::StoreProductView* view) override { view->Dismiss(); }
};
} // namespace

// A link with an App Store ID opens a product page inside the app and reports its outcome through
// click events. Any other link goes to Web::OpenUrl and sends no event from here.
void MoPubDelegate::OpenNativeAdURL(AdSpace* space)
{
    NativeAdContent* content = space != nullptr ? GetNativeAdContent(space->GetSpaceID()) : nullptr;
    if (content == nullptr)
        return;
    const std::string url = content->GetDefaultActionUrl();
    std::string id;
    if (!MoPubLinks::GetAppStoreIDFromURL(url, id))
    {
        Web::OpenUrl(url.c_str());
        return;
    }
    // Static because the page keeps using its delegate after this method has returned; the closer
    // has no state, so one serves every page.
    static ProductPageCloser s_closer;
    Kits::StoreProductView* page = Kits::StoreProductView::Create();
    page->SetDelegate(&s_closer);
    // The callback keeps the alias and looks the space up again, because the product may finish
    // loading after the space has been removed; the page is then still presented, without events.
    const AsciiString alias = space->GetSpaceAlias();
    page->LoadProduct(id, [page, alias](bool loaded) {
        AdSpace* now = MoPubImpl::Get().FindAdSpace(alias);
        if (!loaded)
        {
            PlatformLog("Mopub Native: error when clicking native ad - the product could not be loaded");
            if (now != nullptr)
                now->TiggerCallbackEvents(AD_EVENT_CLICK_FAILED);
            return;
        }
        if (now != nullptr)
            now->TiggerCallbackEvents(AD_EVENT_CLICKED);
        page->Present();
        if (now != nullptr)
            now->TiggerCallbackEvents(AD_EVENT_CLICK_COMPLETE);
    });
}

} // namespace Plinth
