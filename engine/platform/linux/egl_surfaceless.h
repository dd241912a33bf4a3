#pragma once

// An OpenGL ES 2.0 drawable without any display: an EGL pbuffer on Mesa's surfaceless platform,
// or, where that platform offers no pbuffer configuration, a frame buffer object of the same size
// in a surfaceless context. Used by the headless host's view and by HeadlessGLContext.

#include <string>

namespace Plinth
{
namespace Linux
{

class EglSurfaceless
{
public:
    EglSurfaceless() = default;
    ~EglSurfaceless();
    EglSurfaceless(const EglSurfaceless&) = delete;
    EglSurfaceless& operator=(const EglSurfaceless&) = delete;

    // Opens the display and makes the drawable's surface; false with why in GetError().
    bool Open(int width, int height);
    // Creates the ES 2.0 context with a 24-bit depth buffer and makes it current.
    bool CreateContext();
    bool HasContext() const { return m_context != nullptr; }
    bool MakeCurrent();
    void ClearCurrent();
    // Makes the frame visible to a later read: a pbuffer has nothing to present, so only the GL
    // commands are flushed.
    void Present();
    // Gives the drawable another size and keeps the context, with every GL object made in it; the
    // old drawable's pixels are gone.
    bool Resize(int width, int height);
    // Releases the context and the surface; Open may be called again.
    void Close();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    unsigned int GetFrameBuffer() const { return m_frameBuffer; }
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& why);
    bool MakeFrameBufferObject();

    void* m_display = nullptr;
    void* m_config = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    bool m_usesFrameBufferObject = false;
    unsigned int m_frameBuffer = 0;
    unsigned int m_colourBuffer = 0;
    unsigned int m_depthBuffer = 0;
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
};

} // namespace Linux
} // namespace Plinth
