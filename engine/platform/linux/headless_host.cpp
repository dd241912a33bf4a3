// The headless host: no display, an EGL drawable of the layout's size (one pixel per point), and
// no events of its own; the frame loop feeds it the timeline.

#include "engine/platform/linux/egl_surfaceless.h"
#include "engine/platform/linux/host_backend.h"

#include <cstdio>

namespace Plinth
{
namespace Linux
{

namespace
{

// One size serves as drawable, bounds and screen mode, since a point is a pixel here. Open has to
// succeed before CreateContext can make anything; the rest is passed on to the surface.
class HeadlessView : public View
{
public:
    int GetDrawableWidth() const override { return m_width; }
    int GetDrawableHeight() const override { return m_height; }
    float GetBoundsWidth() const override { return static_cast<float>(m_width); }
    float GetBoundsHeight() const override { return static_cast<float>(m_height); }
    int GetScreenModeWidth() const override { return m_width; }
    int GetScreenModeHeight() const override { return m_height; }

    bool CreateContext() override
    {
        // A repeated call makes the existing context current again instead of creating a second
        // one, which would lose the objects made in the first.
        if (m_surface.HasContext())
            return m_surface.MakeCurrent();
        // The test of m_opened comes first, so the surface is not asked for a context after a
        // failed Open or before one.
        if (!m_opened || !m_surface.CreateContext())
        {
            std::fprintf(stderr, "grave-runner: no OpenGL ES 2.0 context: %s\n",
                         m_surface.GetError().c_str());
            return false;
        }
        return true;
    }
    bool HasContext() const override { return m_surface.HasContext(); }
    bool MakeCurrent() override { return m_surface.MakeCurrent(); }
    void ClearCurrent() override { m_surface.ClearCurrent(); }
    unsigned int GetFrameBuffer() const override { return m_surface.GetFrameBuffer(); }

    bool Open(int width, int height, std::string& error)
    {
        // The size is stored before the surface is tried, so the getters give the requested size
        // even when opening fails; error is written only in that case.
        m_width = width;
        m_height = height;
        m_opened = m_surface.Open(width, height);
        if (!m_opened)
            error = m_surface.GetError();
        return m_opened;
    }
    void Present() { m_surface.Present(); }
    void Close()
    {
        m_surface.Close();
        m_opened = false;
    }

private:
    EglSurfaceless m_surface;
    bool m_opened = false;
    int m_width = 0;
    int m_height = 0;
};

class HeadlessHost : public IHost
{
public:
    bool Open(const Options& options, std::string& error) override
    {
        return m_view.Open(options.m_layoutWidth, options.m_layoutHeight, error);
    }
    View& GetView() override { return m_view; }
    void PollEvents(IBackendEvents&) override {}
    // The timeline attaches them.
    bool SupportsGamePads() const override { return true; }
    void Present() override { m_view.Present(); }
    void Close() override { m_view.Close(); }

private:
    // The view lives inside the host, so the reference from GetView is good only as long as the
    // host is.
    HeadlessView m_view;
};

} // namespace

// The class is private to this file: callers own the host through IHost, and nothing is opened
// until they call Open.
std::unique_ptr<IHost> CreateHeadlessHost()
{
    return std::make_unique<HeadlessHost>();
}

} // namespace Linux
} // namespace Plinth
