#pragma once

#include "engine/platform/plinth_view.h"

// A view without a window: a 480 x 320 point landscape view over a retina-sized screen mode.
class FakeView : public PlinthView
{
public:
    int GetDrawableWidth() const override { return 960; }
    int GetDrawableHeight() const override { return 640; }
    float GetBoundsWidth() const override { return 480.0f; }
    float GetBoundsHeight() const override { return 320.0f; }
    // The mode is reported portrait, as a phone's screen is; the view's shape decides.
    int GetScreenModeWidth() const override { return 640; }
    int GetScreenModeHeight() const override { return 960; }
    bool CreateContext() override
    {
        m_hasContext = m_contextPossible;
        return m_hasContext;
    }
    bool HasContext() const override { return m_hasContext; }
    bool MakeCurrent() override
    {
        ++m_makeCurrentCalls;
        return m_hasContext;
    }
    void ClearCurrent() override {}
    unsigned int GetFrameBuffer() const override { return 0; }

    bool m_contextPossible = true;
    bool m_hasContext = false;
    int m_makeCurrentCalls = 0;
};
