/*
 * Gives OpenGL ES 2.0 a drawable without any window system. Open picks one of two modes, a pbuffer
 * surface or, failing that, a frame buffer object in a context without a surface, and
 * m_usesFrameBufferObject steers the later calls by that choice. CreateContext must follow Open,
 * because it needs the display and configuration found there and allocates the frame buffer
 * object. HeadlessGLContext wraps both steps in its constructor, keeps the outcome in its State,
 * and binds the right frame buffer after creation, after a resize and before reading pixels.
 */
#include "engine/platform/linux/egl_surfaceless.h"

#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/gl_test_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace Plinth
{
namespace Linux
{

namespace
{

// Matches whole names in a space-separated list, since one extension name can be the start of
// another. Looking for "EGL_EXT_foo" in "EGL_EXT_foo_bar EGL_EXT_foo", the hit at 0 is followed by
// '_' and rejected; the search resumes at 11, and the hit at 16 has a space before it and the
// terminator after it.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length)
    {
        // The test for the list's start comes first, so at[-1] is never read before the string.
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// eglGetError reports the calling thread's latest EGL call and resets the code, so this must run
// right after the failing call, before any other EGL call.
std::string EglErrorText(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04x)", step,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

EGLDisplay OpenSurfacelessDisplay(std::string& error)
{
    // Without a display this asks for the client extensions. EGL returns null where it does not
    // support that query, which HasExtension treats as the extension being absent.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        error = "EGL has no EGL_MESA_platform_surfaceless";
        return EGL_NO_DISPLAY;
    }
    // eglGetPlatformDisplay is EGL 1.5; the EXT entry point serves older loaders.
    using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLAttrib*);
    using GetPlatformDisplayExt = EGLDisplay (*)(EGLenum, void*, const EGLint*);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (auto get = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplay")))
        display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    else if (auto getExt =
                 reinterpret_cast<GetPlatformDisplayExt>(eglGetProcAddress("eglGetPlatformDisplayEXT")))
        display = getExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        error = EglErrorText("eglGetPlatformDisplay");
    return display;
}

} // namespace

EglSurfaceless::~EglSurfaceless()
{
    Close();
}

bool EglSurfaceless::Fail(const std::string& why)
{
    m_error = why;
    return false;
}

// Releases in dependency order: GL objects while their context is current, then the binding, the
// context and the surface. A second call finds no display and does nothing, so the destructor may
// follow an explicit Close.
void EglSurfaceless::Close()
{
    if (m_display == nullptr)
        return;
    EGLDisplay display = m_display;
    // GL names can only be deleted with their context current. In pbuffer mode there are none, and
    // names still 0 are ignored by the delete calls.
    if (m_context != nullptr && m_usesFrameBufferObject &&
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE)
    {
        glDeleteFramebuffers(1, &m_frameBuffer);
        glDeleteRenderbuffers(1, &m_colourBuffer);
        glDeleteRenderbuffers(1, &m_depthBuffer);
    }
    // EGL defers destroying a context that is still current, so it is unbound first. Another
    // user's current context is not touched.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != nullptr)
        eglDestroyContext(display, m_context);
    if (m_surface != nullptr)
        eglDestroySurface(display, m_surface);
    // The display is shared by every user in the process (EGL hands out one per platform), so
    // it is left initialised: terminating it would pull the context from under another user.
    m_display = nullptr;
    m_context = nullptr;
    m_surface = nullptr;
    m_frameBuffer = m_colourBuffer = m_depthBuffer = 0;
    m_usesFrameBufferObject = false;
}

// Chooses the mode and configuration but creates no context. A pbuffer is really created here, not
// just looked up, because a matching configuration alone does not prove that one of this size can
// be made.
bool EglSurfaceless::Open(int width, int height)
{
    if (width <= 0 || height <= 0)
        return Fail("the drawable needs a positive size");
    m_width = width;
    m_height = height;

    std::string why;
    EGLDisplay display = OpenSurfacelessDisplay(why);
    if (display == EGL_NO_DISPLAY)
        return Fail(why);
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
        return Fail(EglErrorText("eglInitialize"));
    // Stored only once initialised, so after an earlier failure Close has nothing to release.
    m_display = display;
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return Fail(EglErrorText("eglBindAPI"));

    // The colour and depth sizes are minimums, so the chosen configuration may have more bits.
    const EGLint pbufferAttributes[] = {EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_ES2_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_ALPHA_SIZE,
                                        8,
                                        EGL_DEPTH_SIZE,
                                        24,
                                        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, pbufferAttributes, &config, 1, &count) == EGL_TRUE && count > 0)
    {
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, size);
        if (surface != EGL_NO_SURFACE)
        {
            m_config = config;
            m_surface = surface;
            return true;
        }
    }

    // No pbuffer: draw into a frame buffer object of a surfaceless context instead.
    const EGLint anyAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    // A surface type of 0 asks for no kind of surface; leaving the attribute out would make EGL
    // default to requiring window support.
    if (eglChooseConfig(display, anyAttributes, &config, 1, &count) != EGL_TRUE || count == 0)
        return Fail("EGL offers no OpenGL ES 2.0 configuration");
    m_config = config;
    m_usesFrameBufferObject = true;
    return true;
}

// Needs the context current. It leaves the new frame buffer bound, with the viewport covering it.
bool EglSurfaceless::MakeFrameBufferObject()
{
    glGenFramebuffers(1, &m_frameBuffer);
    glGenRenderbuffers(1, &m_colourBuffer);
    glGenRenderbuffers(1, &m_depthBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colourBuffer);
    // Core ES 2.0 promises only 16-bit colour renderbuffers; the 8-bit channels come from an OES
    // extension format.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, m_width, m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, m_width, m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("the off-screen frame buffer is incomplete");
    // A context first made current without a surface starts with an empty viewport, so nothing
    // would be drawn until this is set.
    glViewport(0, 0, m_width, m_height);
    return true;
}

// The two modes differ: a frame buffer object keeps its names and gets new storage, while a
// pbuffer has a fixed size and must be replaced. The old picture is not carried over in either.
bool EglSurfaceless::Resize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return Fail("the drawable needs a positive size");
    if (m_display == nullptr)
        return Fail(m_error.empty() ? "no EGL display" : m_error);
    if (width == m_width && height == m_height)
        return true;
    if (m_usesFrameBufferObject)
    {
        m_width = width;
        m_height = height;
        // No buffers exist yet; CreateContext will allocate them at the size just stored.
        if (m_context == nullptr)
            return true;
        if (!MakeCurrent())
            return false;
        // New storage for the same renderbuffer keeps it attached, so only completeness has to be
        // checked again.
        glBindRenderbuffer(GL_RENDERBUFFER, m_colourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, m_width, m_height);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, m_width, m_height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail("the off-screen frame buffer is incomplete");
        glViewport(0, 0, m_width, m_height);
        return true;
    }
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // The old surface is kept until the new one exists, so a failure here leaves the drawable and
    // its recorded size unchanged.
    EGLSurface surface = eglCreatePbufferSurface(m_display, m_config, size);
    if (surface == EGL_NO_SURFACE)
        return Fail(EglErrorText("eglCreatePbufferSurface"));
    EGLSurface old = m_surface;
    m_surface = surface;
    m_width = width;
    m_height = height;
    // Moves the context to the new surface before the old one is destroyed. Without a context
    // there is nothing to move, and that counts as success.
    const bool current = m_context == nullptr || MakeCurrent();
    if (old != nullptr)
        eglDestroySurface(m_display, old);
    // EGL sets the viewport from the surface only the first time a context is made current, so
    // later sizes must be set by hand.
    if (current && m_context != nullptr)
        glViewport(0, 0, m_width, m_height);
    return current;
}

// A repeated call makes the existing context current again instead of creating a second one.
bool EglSurfaceless::CreateContext()
{
    if (m_context != nullptr)
        return MakeCurrent();
    if (m_display == nullptr)
        return Fail(m_error.empty() ? "no EGL display" : m_error);
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return Fail(EglErrorText("eglCreateContext"));
    // Stored before MakeCurrent, which reads it, and so that Close destroys the context if a later
    // step fails.
    m_context = context;
    if (!MakeCurrent())
        return false;
    if (m_usesFrameBufferObject && !MakeFrameBufferObject())
        return false;
    return true;
}

bool EglSurfaceless::MakeCurrent()
{
    if (m_context == nullptr)
        return Fail("no context");
    // With no surface, both the draw and read arguments must be EGL_NO_SURFACE; drawing then goes
    // to the frame buffer object.
    EGLSurface surface = m_usesFrameBufferObject ? EGL_NO_SURFACE : m_surface;
    if (eglMakeCurrent(m_display, surface, surface, m_context) != EGL_TRUE)
        return Fail(EglErrorText("eglMakeCurrent"));
    return true;
}

void EglSurfaceless::ClearCurrent()
{
    // Checks the calling thread's binding first, so another user's context stays current.
    if (m_context != nullptr && eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void EglSurfaceless::Present()
{
    if (m_context == nullptr)
        return;
    // Swapping a pbuffer does not flush it, and the driver keeps every unflushed frame's work (and
    // the memory it holds) queued: without the flush a long run grows by a frame's worth each frame.
    glFlush();
    // A frame buffer object has no surface to swap; the flush is all it needs.
    if (!m_usesFrameBufferObject)
        eglSwapBuffers(m_display, m_surface);
}

// ---------------------------------------------------------------------------------------------

struct HeadlessGLContext::State
{
    EglSurfaceless m_surface;
    // True only when both Open and CreateContext succeeded; a failed object still exists so that
    // its error can be read.
    bool m_valid = false;
};

HeadlessGLContext::HeadlessGLContext(int width, int height) : m_state(new State)
{
    // CreateContext runs only if Open succeeded, so the error kept is that of the first step to
    // fail.
    m_state->m_valid = m_state->m_surface.Open(width, height) && m_state->m_surface.CreateContext();
    if (m_state->m_valid)
        glBindFramebuffer(GL_FRAMEBUFFER, m_state->m_surface.GetFrameBuffer());
}

HeadlessGLContext::~HeadlessGLContext()
{
    // Destroying the State runs the EglSurfaceless destructor, which closes the context and its
    // drawable.
    delete m_state;
}

bool HeadlessGLContext::IsValid() const
{
    return m_state->m_valid;
}

const std::string& HeadlessGLContext::GetError() const
{
    return m_state->m_surface.GetError();
}

int HeadlessGLContext::GetWidth() const
{
    return m_state->m_surface.GetWidth();
}

int HeadlessGLContext::GetHeight() const
{
    return m_state->m_surface.GetHeight();
}

bool HeadlessGLContext::Resize(int width, int height)
{
    if (!m_state->m_valid || !m_state->m_surface.Resize(width, height))
        return false;
    // The pbuffer path of Resize binds no frame buffer itself, so the binding is renewed here for
    // both modes.
    glBindFramebuffer(GL_FRAMEBUFFER, m_state->m_surface.GetFrameBuffer());
    return true;
}

bool HeadlessGLContext::MakeCurrent()
{
    return m_state->m_valid && m_state->m_surface.MakeCurrent();
}

unsigned int HeadlessGLContext::GetFrameBuffer() const
{
    return m_state->m_surface.GetFrameBuffer();
}

// Expects this context to be current on the calling thread, as it does not make it so. The bound
// frame buffer is replaced by the drawable's and stays that way.
bool HeadlessGLContext::ReadPixels(std::vector<uint8_t>& rgba) const
{
    if (!m_state->m_valid)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_state->m_surface.GetFrameBuffer());
    return ReadFrameBufferRGBA(GetWidth(), GetHeight(), rgba);
}

} // namespace Linux
} // namespace Plinth
