#pragma once

// The GL view the host gives the application: a window's drawable on the windowed host, an
// off-screen one on the headless host.

namespace Plinth
{
namespace Linux
{

// The GL view: a drawable with an OpenGL ES 2.0 context and a 24-bit depth buffer.
class View
{
public:
    virtual ~View() = default;

    // The drawable's size in pixels.
    virtual int GetDrawableWidth() const = 0;
    virtual int GetDrawableHeight() const = 0;
    // The view's size in points; touches are reported in points.
    virtual float GetBoundsWidth() const = 0;
    virtual float GetBoundsHeight() const = 0;
    // The main screen's current mode in pixels. The window stands in for the device's screen, so
    // this is the drawable's size.
    virtual int GetScreenModeWidth() const = 0;
    virtual int GetScreenModeHeight() const = 0;
    // Landscape when the view is wider than tall.
    bool IsLandscape() const { return GetBoundsWidth() > GetBoundsHeight(); }

    // Creates the OpenGL ES 2.0 context with a 24-bit depth buffer and makes it current; false
    // (with a log line) when that is impossible. A second call keeps the first context.
    virtual bool CreateContext() = 0;
    virtual bool HasContext() const = 0;
    virtual bool MakeCurrent() = 0;
    // Clears the current context of the thread when it is this view's.
    virtual void ClearCurrent() = 0;
    // The frame buffer that presents: 0 for a window or a pbuffer.
    virtual unsigned int GetFrameBuffer() const = 0;

    // Where the view stands in the window, in points. At rest it fills the window from the top
    // left, so its centre is half its bounds; raised out of a screen keyboard's way, its centre
    // is higher. The offset from rest is kept, so a resized window keeps the view as far raised.
    void SetCenter(float x, float y)
    {
        m_offsetX = x - GetBoundsWidth() * 0.5f;
        m_offsetY = y - GetBoundsHeight() * 0.5f;
    }
    float GetCenterX() const { return GetBoundsWidth() * 0.5f + m_offsetX; }
    float GetCenterY() const { return GetBoundsHeight() * 0.5f + m_offsetY; }
    // The view's top left in the window (0, 0 at rest; y below 0 when raised).
    float GetFrameX() const { return m_offsetX; }
    float GetFrameY() const { return m_offsetY; }
    // Points to pixels: the drawable's height over the bounds' height (1 without a size).
    float GetContentScale() const
    {
        return GetBoundsHeight() > 0.0f && GetDrawableHeight() > 0
                   ? static_cast<float>(GetDrawableHeight()) / GetBoundsHeight()
                   : 1.0f;
    }

private:
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
};

} // namespace Linux
} // namespace Plinth
