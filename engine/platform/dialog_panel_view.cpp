/*
 * Answers the size of the dialog now on screen and the colour at a point of it, asking the
 * presenter afresh on every call. Without a dialog the size is zero and each sample is
 * transparent. The layout depends on the view size given at construction.
 */
#include "engine/platform/dialog_panel_view.h"

#include "engine/platform/linux/dialog_presenter.h"

namespace Plinth
{
namespace
{
uint8_t Channel(float value)
{
    // Adding a half rounds to the nearest step: 0.45 gives 114.75 and becomes 115. The value has
    // to lie within 0 to 1 to fit a byte.
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

void Fill(const Linux::DialogColour& colour, uint8_t rgba[4])
{
    rgba[0] = Channel(colour.m_r);
    rgba[1] = Channel(colour.m_g);
    rgba[2] = Channel(colour.m_b);
    rgba[3] = 255;
}
} // namespace

DialogPanelView::DialogPanelView(float viewWidth, float viewHeight) : m_viewWidth(viewWidth), m_viewHeight(viewHeight)
{
}

float DialogPanelView::GetFrameWidth() const
{
    const Linux::DialogPresenter& presenter = Linux::DialogPresenter::Get();
    if (!presenter.IsPresenting())
        return 0.0f;
    return presenter.GetLayout(m_viewWidth, m_viewHeight).m_panel.m_width;
}

float DialogPanelView::GetFrameHeight() const
{
    const Linux::DialogPresenter& presenter = Linux::DialogPresenter::Get();
    if (!presenter.IsPresenting())
        return 0.0f;
    return presenter.GetLayout(m_viewWidth, m_viewHeight).m_panel.m_height;
}

void DialogPanelView::Sample(float x, float y, uint8_t rgba[4]) const
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    const Linux::DialogPresenter& presenter = Linux::DialogPresenter::Get();
    if (!presenter.IsPresenting())
        return;
    const Linux::DialogRequest& request = presenter.GetPresented();
    const Linux::DialogLayout& layout = presenter.GetLayout(m_viewWidth, m_viewHeight);
    // The layout is in the main view's points; the panel's own bounds start at its corner.
    const float viewX = x + layout.m_panel.m_x;
    const float viewY = y + layout.m_panel.m_y;
    // Buttons come before the panel because they lie inside it; the panel test would otherwise
    // take their points. A point in neither keeps the zeros set above.
    for (int i = 0; i < layout.m_buttonCount; ++i)
    {
        if (layout.m_buttons[i].Contains(viewX, viewY))
        {
            Fill(Linux::DialogButtonColour(i == request.m_cancelIndex, i == presenter.GetPressedButton()), rgba);
            return;
        }
    }
    if (layout.m_panel.Contains(viewX, viewY))
        Fill(Linux::DialogPanelColour(), rgba);
}
} // namespace Plinth
