/*
 * Keeps a tree of views and mirrors the panel-backed ones as overlay panels on the Linux host.
 * Changes to frame, scale, visibility or parentage go through PlacementChanged, which walks the
 * subtree; PanelView responds by making, replacing or removing its panel, and Button then puts its
 * picture on the new one. Parent and child links are bare pointers without ownership, so a
 * destroyed view clears both ends.
 */
#include "engine/platform/kits/views/view.h"

#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/views/views_sandbox.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/platform_log.h"

#include <algorithm>

namespace Plinth
{
namespace Kits
{
View::~View()
{
    // Runs while the children are still linked, so the placement walk reaches them and their
    // panels come down before their back pointers are cleared.
    RemoveFromSuperview();
    for (View* child : m_subviews)
        child->m_superview = nullptr;
}

void View::SetFrame(const Rect& frame)
{
    m_frame = frame;
    PlacementChanged(false);
}

void View::SetScale(float scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    PlacementChanged(false);
}

void View::SetHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    PlacementChanged(false);
}

void View::SetBackgroundColor(float red, float green, float blue, float alpha)
{
    m_background[0] = red;
    m_background[1] = green;
    m_background[2] = blue;
    m_background[3] = alpha;
}

void View::AddSubview(View* view)
{
    if (view == nullptr || view == this)
        return;
    // The old parent's link is dropped without a notice, as the call at the end tells the subtree
    // once about its new place. Adding a view to its present superview moves it to the front.
    if (view->m_superview != nullptr)
        view->m_superview->m_subviews.erase(
            std::remove(view->m_superview->m_subviews.begin(), view->m_superview->m_subviews.end(), view),
            view->m_superview->m_subviews.end());
    view->m_superview = this;
    m_subviews.push_back(view);
    view->PlacementChanged(true);
}

void View::RemoveFromSuperview()
{
    if (m_superview == nullptr)
        return;
    std::vector<View*>& siblings = m_superview->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_superview = nullptr;
    PlacementChanged(false);
}

void View::BringSubviewToFront(View* view)
{
    auto found = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (found == m_subviews.end())
        return;
    m_subviews.erase(found);
    m_subviews.push_back(view);
    view->PlacementChanged(true);
}

void View::BringToFront()
{
    if (m_superview != nullptr)
        m_superview->BringSubviewToFront(this);
}

View* View::HitTest(float x, float y)
{
    if (m_hidden || !m_interaction || !m_frame.Contains(x, y))
        return nullptr;
    const float localX = x - m_frame.x;
    const float localY = y - m_frame.y;
    // The last subview is the frontmost, so the search runs backwards. With this frame at (40,
    // 20), a point at (50, 25) reaches the children as (10, 5).
    for (auto child = m_subviews.rbegin(); child != m_subviews.rend(); ++child)
    {
        if (View* hit = (*child)->HitTest(localX, localY))
            return hit;
    }
    return this;
}

bool View::IsOnScreen() const
{
    const View* view = this;
    for (; view->m_superview != nullptr; view = view->m_superview)
    {
        if (view->m_hidden)
            return false;
    }
    RootViewController* root = RootViewController::Get();
    // The loop stops at the topmost view without testing it, so its hidden flag is tested here.
    // GetView would not do in place of PeekView, since it may resize the root and start another
    // placement walk.
    return !view->m_hidden && root != nullptr && view == root->PeekView();
}

namespace
{
// A rectangle in a view's superview's points, scaled with the view about the view's centre.
void ScaleAbout(Rect& rect, const Rect& frame, float scale)
{
    if (scale == 1.0f)
        return;
    const float centreX = frame.x + frame.width * 0.5f;
    const float centreY = frame.y + frame.height * 0.5f;
    rect.x = centreX + (rect.x - centreX) * scale;
    rect.y = centreY + (rect.y - centreY) * scale;
    rect.width *= scale;
    rect.height *= scale;
}
} // namespace

Rect View::GetScreenFrame() const
{
    Rect frame = m_frame;
    ScaleAbout(frame, m_frame, m_scale);
    for (const View* above = m_superview; above != nullptr; above = above->m_superview)
    {
        // Adding the superview's origin moves the rectangle one level up, and only then can that
        // view's scale apply about its centre. A child at x 10 in a superview at x 100, 200 wide
        // and scaled 0.5, goes to 110, then to 200 + (110 - 200) * 0.5 = 155.
        frame.x += above->m_frame.x;
        frame.y += above->m_frame.y;
        ScaleAbout(frame, above->m_frame, above->m_scale);
    }
    return frame;
}

void View::PlacementChanged(bool raise)
{
    OnPlacementChanged(raise);
    // A child may take itself out while it is told: walk a copy.
    const std::vector<View*> children = m_subviews;
    for (View* child : children)
        child->PlacementChanged(raise);
}

PanelView::~PanelView()
{
    // The base destructor can no longer reach this class's handler, and the panel holds this
    // object as its click target, so it must go here.
    RemovePanel();
}

void PanelView::OnPlacementChanged(bool raise)
{
    if (!IsOnScreen())
    {
        RemovePanel();
        return;
    }
    const Rect frame = GetScreenFrame();
    const bool moved = frame.x != m_shownAt.x || frame.y != m_shownAt.y || frame.width != m_shownAt.width ||
                       frame.height != m_shownAt.height;
    // A raise remakes the panel even in the same place. If no panel could be made, m_panel stays 0
    // and the next change tries again.
    if (m_panel != 0 && !moved && !raise)
        return;
    RemovePanel();
    Linux::OverlayRect rect;
    rect.m_x = frame.x;
    rect.m_y = frame.y;
    rect.m_width = frame.width;
    rect.m_height = frame.height;
    m_panel = Linux::ShowOverlayPanel(rect, &PanelView::PanelClicked, this);
    m_shownAt = frame;
    if (m_panel != 0)
        PanelShown(m_panel);
}

void PanelView::PanelClicked(void* user)
{
    static_cast<PanelView*>(user)->Clicked();
}

void PanelView::RemovePanel()
{
    if (m_panel != 0)
        Linux::RemoveOverlayPanel(m_panel);
    m_panel = 0;
}

void Button::PanelShown(uint32_t panel)
{
    if (m_image.empty())
        return;
    if (m_readImage != m_image)
    {
        // Noted before the read, so an image that fails is tried and logged once, not for each new
        // panel.
        m_readImage = m_image;
        m_picture.clear();
        const Linux::Application* application = Linux::Application::GetShared();
        std::string error;
        if (application == nullptr ||
            !Linux::ReadPngRGBA(application->GetBundlePath() + "/" + m_image, m_picture, m_pictureWidth,
                                m_pictureHeight, &error))
        {
            PlatformLog(("Views: the button's image " + m_image + " cannot be read; the button shows none (" +
                         error + ")")
                            .c_str());
            m_picture.clear();
        }
        // Multiplies each colour by its alpha; adding 127 rounds to nearest. Colour 200 at alpha
        // 128 gives (25600 + 127) / 255 = 100.
        for (size_t i = 0; i + 3 < m_picture.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                m_picture[i + c] = static_cast<uint8_t>((m_picture[i + c] * m_picture[i + 3] + 127) / 255);
    }
    if (!m_picture.empty() && Linux::SetOverlayPanelPicture(panel, m_picture.data(), m_pictureWidth, m_pictureHeight))
        Linux::SetOverlayPanelMark(panel, Linux::OverlayMark::None);
}

RootViewController* RootViewController::Get()
{
    static RootViewController s_root;
    return ViewsSandbox::Get().GetAnswers().rootView ? &s_root : nullptr;
}

View& RootViewController::GetView()
{
    float width = 0.0f;
    float height = 0.0f;
    Device::GetScreenSize(width, height);
    Rect frame;
    frame.width = width;
    frame.height = height;
    const Rect& now = m_view.GetFrame();
    // SetFrame walks the whole tree, so it is called only when the screen's size has changed.
    if (now.width != frame.width || now.height != frame.height)
        m_view.SetFrame(frame);
    return m_view;
}
} // namespace Kits
} // namespace Plinth
