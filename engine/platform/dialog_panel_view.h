#pragma once

// The dialog on screen as a view of its own: the panel and its buttons as the host draws them, for
// whoever needs the dialog as a picture rather than over the frame.

#include "engine/platform/ui_image_helper.h"

namespace Plinth
{
class DialogPanelView : public PlinthDrawnView
{
public:
    // The panel of the dialog now presented, laid out in a main view of that size in points.
    DialogPanelView(float viewWidth, float viewHeight);

    float GetFrameWidth() const override;
    float GetFrameHeight() const override;
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    void Sample(float x, float y, uint8_t rgba[4]) const override;

private:
    float m_viewWidth;
    float m_viewHeight;
    bool m_hidden = false;
};
} // namespace Plinth
