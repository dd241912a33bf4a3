#pragma once

// Banner ads as the ad network's client makes them: a view of one ad unit, placed over the game's
// view in points by its centre and a scale, that loads an ad and reports to its delegate. The
// sandbox's ad is a house picture inside a link; the view draws it (it is a drawn view, so it can
// be snapshotted) and, while it is on screen, stands as an overlay region that takes a tap at its
// frame, however see-through it is, unless something that takes input lies above it there.
// Main thread only.

#include "engine/platform/ui_image_helper.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
class BannerView;

class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual void AdViewDidLoadAd(BannerView& /*view*/) {}
    virtual void AdViewDidFailToLoadAd(BannerView& /*view*/) {}
    // The player tapped the ad: it is about to leave for the ad's link.
    virtual void WillPresentModalViewForAd(BannerView& /*view*/) {}
    virtual void DidDismissModalViewForAd(BannerView& /*view*/) {}
};

// Asked before a banner takes a touch at a point of the root view: true when something that
// takes input lies above the ad there. Filled by the shell; without it every tap reaches the ad.
using BannerCoveredTest = bool (*)(float x, float y);
void SetBannerCoveredTest(BannerCoveredTest test);
BannerCoveredTest GetBannerCoveredTest();

class BannerView : public PlinthDrawnView
{
public:
    BannerView(const std::string& adUnitId, int width, int height);
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;
    ~BannerView() override;

    const std::string& GetAdUnitId() const { return m_adUnitId; }
    void SetDelegate(BannerViewDelegate* delegate) { m_delegate = delegate; }
    void StopAutomaticallyRefreshingContents() { m_refreshing = false; }
    bool IsAutomaticallyRefreshing() const { return m_refreshing; }
    // Asks the network for an ad; the delegate hears of it after the sandbox's delay.
    void LoadAd();

    // The view's own size (points), as it was made.
    float GetBoundsWidth() const { return m_boundsWidth; }
    float GetBoundsHeight() const { return m_boundsHeight; }
    // Position by the centre, in the root view's points; the frame is the bounds scaled about it.
    void SetCenter(float x, float y);
    float GetCenterX() const { return m_centerX; }
    float GetCenterY() const { return m_centerY; }
    void SetScale(float scaleX, float scaleY);
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetFrameX() const { return m_centerX - GetFrameWidth() / 2.0f; }
    float GetFrameY() const { return m_centerY - GetFrameHeight() / 2.0f; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    float GetAlpha() const { return m_alpha; }
    void SetOpaque(bool opaque) { m_opaque = opaque; }
    bool IsOpaque() const { return m_opaque; }
    void SetClearsContextBeforeDrawing(bool clears) { m_clears = clears; }

    // Onto the root view, on top, and off it again.
    void AddToRootView();
    void RemoveFromSuperview();
    bool IsInRootView() const { return m_inRootView; }

    // Whether a point of the root view falls on the shown view. Transparency does not matter.
    bool HitTest(float x, float y) const;
    // The player's tap: the delegate hears of it and the ad's link opens.
    void Tap();

    // The HTML of the ad's web view ("document.documentElement.outerHTML"); empty before an ad.
    const std::string& GetContentHtml() const { return m_html; }
    bool HasContent() const { return m_picture != nullptr || !m_html.empty(); }

    // PlinthDrawnView: the frame as scaled.
    float GetFrameWidth() const override { return m_boundsWidth * m_scaleX; }
    float GetFrameHeight() const override { return m_boundsHeight * m_scaleY; }
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) override;
    PlinthAffineTransform GetLayerTransform() const override;
    void Sample(float x, float y, uint8_t rgba[4]) const override;

private:
    static void RegionClicked(void* user);
    static bool RegionAccepts(void* user, float x, float y);
    void UpdateRegion();

    std::string m_adUnitId;
    BannerViewDelegate* m_delegate = nullptr;
    bool m_refreshing = true;
    float m_boundsWidth;
    float m_boundsHeight;
    float m_centerX;
    float m_centerY;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_alpha = 1.0f;
    bool m_hidden = false;
    bool m_opaque = true;
    bool m_clears = false;
    bool m_inRootView = false;
    uint32_t m_region = 0;
    uint64_t m_ticket = 0;
    std::string m_link;
    std::string m_html;
    std::unique_ptr<PlinthImage> m_picture;
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth
