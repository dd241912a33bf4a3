#pragma once

// Views as the providers' frameworks know them: a tree of rectangles over the game's view, the
// host's root view controller at its root. There are no native views on Linux: a view that shows
// something (a web view, a button) stands on screen as an overlay panel at its frame while it and
// every view above it are shown and its tree hangs from the root view. Main thread only.

#include "engine/core/delegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class View
{
public:
    View() = default;
    explicit View(const Rect& frame) : m_frame(frame) {}
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // Takes itself out of its superview; its subviews are let go, not deleted.
    virtual ~View();

    // In the superview's points.
    void SetFrame(const Rect& frame);
    const Rect& GetFrame() const { return m_frame; }
    void SetHidden(bool hidden);
    bool IsHidden() const { return m_hidden; }
    void SetOpaque(bool opaque) { m_opaque = opaque; }
    bool IsOpaque() const { return m_opaque; }
    void SetClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    bool ClipsToBounds() const { return m_clipsToBounds; }
    // Components 0 to 1.
    void SetBackgroundColor(float red, float green, float blue, float alpha);
    const float* GetBackgroundColor() const { return m_background; }
    void SetUserInteractionEnabled(bool enabled) { m_interaction = enabled; }
    // A scale about the frame's centre that the view and its subviews stand at on screen (a pop-up
    // animation's); hit testing keeps to the frames. 1 unless set.
    void SetScale(float scale);
    float GetScale() const { return m_scale; }
    // 0 to 1; recorded only, as panels are drawn opaque.
    void SetAlpha(float alpha) { m_alpha = alpha; }
    float GetAlpha() const { return m_alpha; }

    // On top of the subviews already there; a view in another superview moves. Not owned.
    void AddSubview(View* view);
    void RemoveFromSuperview();
    // Moves the subview to the top of its siblings.
    void BringSubviewToFront(View* view);
    // The same, asked of the view itself.
    void BringToFront();
    View* GetSuperview() const { return m_superview; }
    const std::vector<View*>& GetSubviews() const { return m_subviews; }

    // The deepest shown view under the point (in the superview's points), the topmost sibling
    // first; null when the point misses the view or it takes no touches.
    virtual View* HitTest(float x, float y);

    // Whether the view and every view above it are shown and the topmost is the root view.
    bool IsOnScreen() const;
    // The frame in the root view's points, with the scales of the view and of the views above it.
    Rect GetScreenFrame() const;

protected:
    // The tree around the view changed: a view with a panel shows, moves or hides it. `raise`
    // puts a shown panel on top again (the view was brought to the front).
    virtual void OnPlacementChanged(bool /*raise*/) {}

private:
    void PlacementChanged(bool raise);

    Rect m_frame;
    bool m_hidden = false;
    bool m_opaque = true;
    bool m_clipsToBounds = false;
    bool m_interaction = true;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    float m_background[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    View* m_superview = nullptr;
    std::vector<View*> m_subviews;
};

// A view that stands on screen as an overlay panel while it is on screen.
class PanelView : public View
{
public:
    ~PanelView() override;
    // The panel's id while it is shown, else 0.
    uint32_t GetPanel() const { return m_panel; }

protected:
    void OnPlacementChanged(bool raise) override;
    // A click on the panel.
    virtual void Clicked() {}
    // The panel has just been put up (again): what it draws is set here.
    virtual void PanelShown(uint32_t /*panel*/) {}

private:
    static void PanelClicked(void* user);
    void RemovePanel();

    uint32_t m_panel = 0;
    Rect m_shownAt;
};

// A push button: a title or a named image, and an action sent on a touch up inside.
class Button : public PanelView
{
public:
    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& GetTitle() const { return m_title; }
    void SetImageNamed(const std::string& name) { m_image = name; }
    const std::string& GetImageName() const { return m_image; }
    void SetAction(const Delegate0<void>& action) { m_action = action; }
    // What a touch up inside does.
    void SendActions() { m_action(); }

protected:
    void Clicked() override { SendActions(); }
    // A named image is a picture of the bundle's root, drawn on the button's panel.
    void PanelShown(uint32_t panel) override;

private:
    std::string m_title;
    std::string m_image;
    Delegate0<void> m_action;
    // The named image's pixels, premultiplied, once read; empty when it could not be.
    std::string m_readImage;
    std::vector<uint8_t> m_picture;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
};

class RootViewController
{
public:
    // The application delegate's root view controller; null when the run's answers ("views"
    // "rootView": false) say the delegate has none.
    static RootViewController* Get();

    // The host's view, sized to the screen in points as the device reports it now.
    View& GetView();
    // The view as it stands, without sizing it to the screen.
    const View* PeekView() const { return &m_view; }
    // 3 (landscape right): the game is held to that orientation.
    int GetStatusBarOrientation() const { return 3; }

    // A sheet presented over the game; one at a time, the last one presented.
    void PresentViewController(void* controller)
    {
        m_presented = controller;
        m_inPopover = false;
    }
    // The same in a popover standing over a rectangle of the view.
    void PresentInPopover(void* controller, const Rect& rect, int arrows)
    {
        m_presented = controller;
        m_inPopover = true;
        m_popoverRect = rect;
        m_popoverArrows = arrows;
    }
    void DismissViewController() { m_presented = nullptr; }
    void* GetPresentedViewController() const { return m_presented; }
    bool IsInPopover() const { return m_inPopover; }
    const Rect& GetPopoverRect() const { return m_popoverRect; }
    int GetPopoverArrows() const { return m_popoverArrows; }

private:
    View m_view;
    void* m_presented = nullptr;
    bool m_inPopover = false;
    Rect m_popoverRect;
    int m_popoverArrows = 0;
};

// UIKit's interface orientations that are landscape (3 and 4).
inline bool IsLandscapeOrientation(int orientation)
{
    return orientation != 1 && orientation != 2;
}
} // namespace Kits
} // namespace Plinth
