/*
 * Loads a house ad into a drawn view and keeps an overlay region in step with the view's frame.
 * LoadAd holds a ticket until the sandbox answers, then stores picture, link and HTML and tells
 * the delegate. Changes of place, scale or visibility end in UpdateRegion, the one place that
 * creates a region. A click on that region passes RegionAccepts and arrives at Tap through
 * RegionClicked. Both the pending request and the region hold a raw pointer to the view, so the
 * destructor ends both.
 */
#include "engine/platform/kits/ads/banner_view.h"

#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/web_helpers.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
namespace
{
// One test shared by all banners; RegionAccepts consults it, while HitTest does not.
BannerCoveredTest& CoveredTest()
{
    static BannerCoveredTest s_test = nullptr;
    return s_test;
}
} // namespace

void SetBannerCoveredTest(BannerCoveredTest test)
{
    CoveredTest() = test;
}

BannerCoveredTest GetBannerCoveredTest()
{
    return CoveredTest();
}

// Negative sizes become 0, and such a view never gets a region. The centre starts at half the
// size, so a 320 by 50 banner has its centre at (160, 25) and its frame at (0, 0). The centres are
// computed from the bounds members, which must therefore stay declared before them.
BannerView::BannerView(const std::string& adUnitId, int width, int height)
    : m_adUnitId(adUnitId), m_boundsWidth(static_cast<float>(std::max(width, 0))),
      m_boundsHeight(static_cast<float>(std::max(height, 0))), m_centerX(m_boundsWidth / 2.0f),
      m_centerY(m_boundsHeight / 2.0f)
{
}

BannerView::~BannerView()
{
    if (m_ticket != 0)
        AdsSandbox::Get().Cancel(m_ticket);
    if (m_region != 0)
        Linux::RemoveOverlayPanel(m_region);
}

void BannerView::LoadAd()
{
    AdsSandbox& sandbox = AdsSandbox::Get();
    // A new load replaces the pending one; otherwise both would answer and the first would have no
    // ticket left to cancel it by.
    if (m_ticket != 0)
        sandbox.Cancel(m_ticket);
    m_ticket = sandbox.Request(AdKind::Banner, m_adUnitId, [this](const HouseAd* ad) {
        // Cleared before the delegate is called, because the delegate may call LoadAd again and
        // clearing later would wipe the new ticket.
        m_ticket = 0;
        if (ad == nullptr)
        {
            if (m_delegate != nullptr)
                m_delegate->AdViewDidFailToLoadAd(*this);
            return;
        }
        std::unique_ptr<PlinthImage> picture = LoadHousePicture(ad->image);
        if (picture == nullptr)
        {
            PlatformLog(("Sandbox ads: the banner picture " + ad->image + " cannot be read").c_str());
            AdsSandbox::Get().Log(AdKind::Banner, m_adUnitId, "failed");
            if (m_delegate != nullptr)
                m_delegate->AdViewDidFailToLoadAd(*this);
            return;
        }
        // Replaced together, and only once the picture has been read, so after a failed load an
        // earlier ad stays whole with its own link.
        m_picture = std::move(picture);
        m_link = ad->link;
        m_html = HouseAdHtml(*ad);
        if (m_delegate != nullptr)
            m_delegate->AdViewDidLoadAd(*this);
    });
}

void BannerView::SetCenter(float x, float y)
{
    m_centerX = x;
    m_centerY = y;
    UpdateRegion();
}

void BannerView::SetScale(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    UpdateRegion();
}

void BannerView::SetHidden(bool hidden)
{
    m_hidden = hidden;
    UpdateRegion();
}

void BannerView::AddToRootView()
{
    m_inRootView = true;
    // On top of what is there: a region shown again goes last.
    if (m_region != 0)
    {
        Linux::RemoveOverlayPanel(m_region);
        m_region = 0;
    }
    UpdateRegion();
}

void BannerView::RemoveFromSuperview()
{
    m_inRootView = false;
    UpdateRegion();
}

bool BannerView::HitTest(float x, float y) const
{
    if (!m_inRootView || m_hidden)
        return false;
    const float left = GetFrameX();
    const float top = GetFrameY();
    // Left and top edges are inside, right and bottom are not: a 320 wide banner centred at x 284
    // takes 124 but not 444, so views side by side share no point.
    return x >= left && x < left + GetFrameWidth() && y >= top && y < top + GetFrameHeight();
}

void BannerView::Tap()
{
    // Without a link, or before the first ad, a tap is neither logged nor reported.
    if (m_link.empty())
        return;
    AdsSandbox::Get().Log(AdKind::Banner, m_adUnitId, "click");
    if (m_delegate != nullptr)
        m_delegate->WillPresentModalViewForAd(*this);
    Web::OpenUrl(m_link.c_str());
    // Checked again because the delegate may have unset itself in the call above. It hears of the
    // dismissal as soon as OpenUrl returns.
    if (m_delegate != nullptr)
        m_delegate->DidDismissModalViewForAd(*this);
}

PlinthAffineTransform BannerView::GetLayerTransform() const
{
    PlinthAffineTransform transform;
    transform.a = m_scaleX;
    transform.d = m_scaleY;
    return transform;
}

// Takes a point in unscaled bounds, not in the frame; the scale is left to GetLayerTransform, and
// m_alpha is not applied. Outside the bounds, or without a picture, the result is all zeros.
void BannerView::Sample(float x, float y, uint8_t rgba[4]) const
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    // The negated comparisons also turn away NaN, which must not reach the casts to int below.
    if (m_picture == nullptr || !(m_boundsWidth > 0.0f) || !(m_boundsHeight > 0.0f) || !(x >= 0.0f) ||
        !(y >= 0.0f) || x >= m_boundsWidth || y >= m_boundsHeight)
        return;
    // The picture fills the bounds, nearest pixel.
    const int px = std::min(static_cast<int>(x * static_cast<float>(m_picture->GetWidth()) / m_boundsWidth),
                            m_picture->GetWidth() - 1);
    // With a picture 100 pixels high on bounds of 50 points, y 10.5 gives row 21. The min catches
    // a y just under the bound that rounds up to the full height.
    const int py = std::min(static_cast<int>(y * static_cast<float>(m_picture->GetHeight()) / m_boundsHeight),
                            m_picture->GetHeight() - 1);
    const uint8_t* shown = m_picture->ShownPixel(px, py);
    std::copy(shown, shown + 4, rgba);
}

void BannerView::RegionClicked(void* user)
{
    // The pointer is the `this` given to ShowOverlayRegion, so it must be cast back to exactly
    // BannerView.
    static_cast<BannerView*>(user)->Tap();
}

bool BannerView::RegionAccepts(void* user, float x, float y)
{
    (void)user;
    const BannerCoveredTest covered = CoveredTest();
    return covered == nullptr || !covered(x, y);
}

void BannerView::UpdateRegion()
{
    // A scale of zero or below also counts as not shown, since the frame then has no positive
    // size.
    const bool shown = m_inRootView && !m_hidden && GetFrameWidth() > 0.0f && GetFrameHeight() > 0.0f;
    if (!shown)
    {
        if (m_region != 0)
            Linux::RemoveOverlayPanel(m_region);
        // Zero means no region, which is how the next call knows to create one.
        m_region = 0;
        return;
    }
    const Linux::OverlayRect rect{GetFrameX(), GetFrameY(), GetFrameWidth(), GetFrameHeight()};
    if (m_region == 0)
        m_region = Linux::ShowOverlayRegion(rect, &RegionAccepts, &RegionClicked, this);
    else
        Linux::MoveOverlayPanel(m_region, rect);
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth
