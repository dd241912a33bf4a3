/*
 * Stands a full-screen ad up as two overlay panels, one for the picture and one for the close
 * mark, and turns their clicks into the callbacks given to Show. The panels hold a pointer to this
 * object, so they must be removed before it goes, which the destructor does through Hide. A panel
 * id of 0 means there is none.
 */
#include "engine/platform/kits/ads/modal_overlay.h"

#include "engine/platform/kits/views/view.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/ui_image_helper.h"

#include <algorithm>
#include <cstdlib>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
namespace
{
constexpr float c_closeMarkSide = 44.0f;
}

bool ModalOverlay::Show(std::function<void()> followed, std::function<void()> closed, const PlinthImage* picture)
{
    // Any earlier panels go first, even if this show then fails.
    Hide();
    RootViewController* root = RootViewController::Get();
    if (root == nullptr)
        return false;
    const Rect frame = root->GetView().GetFrame();
    // Written as a negated comparison so that a NaN size is refused as well.
    if (!(frame.width > 0.0f) || !(frame.height > 0.0f))
        return false;
    m_followed = std::move(followed);
    m_closed = std::move(closed);
    m_panel = Linux::ShowOverlayPanel(Linux::OverlayRect{0.0f, 0.0f, frame.width, frame.height}, &PanelClicked, this);
    // The mark shrinks to fit a small view: a width of 320 puts a 44 wide mark at x 276, while a
    // width of 30 gives a 30 wide mark at x 0.
    const float side = std::min({c_closeMarkSide, frame.width, frame.height});
    m_closeMark = Linux::ShowOverlayPanel(Linux::OverlayRect{frame.width - side, 0.0f, side, side}, &CloseClicked, this);
    Linux::SetOverlayPanelMark(m_closeMark, Linux::OverlayMark::Close);
    int width = 0;
    int height = 0;
    uint8_t* pixels = picture != nullptr ? UIImageHelper::convertUIImageToBitmapRGBA8(picture, &width, &height) : nullptr;
    // The mark is removed once the picture is accepted; otherwise the panel keeps the one it has.
    if (pixels != nullptr && Linux::SetOverlayPanelPicture(m_panel, pixels, width, height))
        Linux::SetOverlayPanelMark(m_panel, Linux::OverlayMark::None);
    std::free(pixels);
    return true;
}

void ModalOverlay::SetProgress(float share)
{
    if (m_panel != 0)
        Linux::SetOverlayPanelProgress(m_panel, share);
}

void ModalOverlay::Hide()
{
    if (m_closeMark != 0)
        Linux::RemoveOverlayPanel(m_closeMark);
    if (m_panel != 0)
        Linux::RemoveOverlayPanel(m_panel);
    m_panel = 0;
    m_closeMark = 0;
}

void ModalOverlay::PanelClicked(void* user)
{
    // A copy: what it runs may hide the overlay and drop the original.
    const std::function<void()> followed = static_cast<ModalOverlay*>(user)->m_followed;
    if (followed)
        followed();
}

void ModalOverlay::CloseClicked(void* user)
{
    // Copied because closing may lead straight to another Show, which assigns m_closed while the
    // old callback is still running.
    const std::function<void()> closed = static_cast<ModalOverlay*>(user)->m_closed;
    if (closed)
        closed();
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth
