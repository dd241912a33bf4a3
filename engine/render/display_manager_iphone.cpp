#include "engine/render/display_manager_iphone.h"

#include "engine/platform/device_properties.h"
#include "engine/platform/main_view.h"
#include "engine/render/gl_calls.h"
#include "engine/render/shader_manager.h"

namespace Plinth
{
namespace
{
GLenum _DepthComparisonToGL(DisplayManager::PlinthComparison comparison)
{
    if (comparison < DisplayManager::COMPARE_NEVER || comparison > DisplayManager::COMPARE_ALWAYS)
        return GL_LESS;
    return GL_NEVER + static_cast<GLenum>(comparison);
}

GLenum _WrapToGL(TextureSamplerSettings::TEXTURE_WRAP_TYPES wrap)
{
    return wrap == TextureSamplerSettings::TEXTURE_WRAP_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

void _SetCapability(GLenum capability, bool enabled)
{
    if (enabled)
        GL::Enable(capability);
    else
        GL::Disable(capability);
}
} // namespace

DisplayManagerIphone::DisplayManagerIphone()
{
    m_inFrame = false;
    m_topMatrix = _Matrix44<float>::Identity;
    for (unsigned i = 0; i < 256; ++i)
        m_alphaTable[i] = static_cast<float>(i) * 0.003921569f;
    m_viewport = Viewport{0, 0, GetRenderResolutionWidth(), GetRenderResolutionHeight()};
}

DisplayManagerIphone::~DisplayManagerIphone()
{
    Destroy();
    m_renderQueue.Clear();
}

void DisplayManagerIphone::Init(void*, const char*, bool)
{
    SetClearColour(m_clearColour);
    GL::ClearDepthf(1.0f);
    m_alphaFunc = COMPARE_GREATER;
    // The cache is made to differ first, so the factors reach GL even if they match the cache.
    m_srcBlend = BLEND_ZERO;
    SetSrcDestBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    GL::CullFace(GL_BACK);
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    shaders->LoadProgram("gles1_vertex_unlit", 0, nullptr);
    shaders->LoadProgram("gles1_vertex_unlit_notexture", 2, nullptr);
    shaders->LoadProgram("gles1_vertex_simple2d", 3, nullptr);
}

void DisplayManagerIphone::BeginFrame()
{
    const int width = GetRenderResolutionWidth();
    const int height = GetRenderResolutionHeight();
    // A render target drawing with a rotated top matrix sees the screen on its side.
    bool rotated = false;
    for (unsigned i = 0; i < 16; ++i)
    {
        if (m_topMatrix.m[i] != _Matrix44<float>::Identity.m[i])
        {
            rotated = true;
            break;
        }
    }
    // Written only when it changes: loading workers read the viewport (a vector picture's raster
    // size) while frames begin, and the size stays put from frame to frame.
    const Viewport viewport = rotated ? Viewport{0, 0, height, width} : Viewport{0, 0, width, height};
    if (viewport.x0 != m_viewport.x0 || viewport.y0 != m_viewport.y0 || viewport.x1 != m_viewport.x1 ||
        viewport.y1 != m_viewport.y1)
        m_viewport = viewport;

    // Entered by every call: each BeginFrame is paired with one SwapBuffers, which leaves it.
    m_displayLock.Enter();
    if (m_inFrame)
        return;
    m_inFrame = true;

    GL::DepthMask(GL_TRUE);
    GL::DepthFunc(GL_LEQUAL);
    m_depthFunc = COMPARE_LESS_EQUAL;
    GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GL::Viewport(0, 0, GetViewportWidth(), GetViewportHeight());
    RunPendingAsyncCalls();
}

void DisplayManagerIphone::EndFrame()
{
    m_inFrame = false;
}

void DisplayManagerIphone::SwapBuffers()
{
    // The platform view presents the frame itself once its draw callback returns.
    m_displayLock.Leave();
}

void DisplayManagerIphone::SetDrawColour(Colour colour)
{
    m_drawColour = colour;
}

void DisplayManagerIphone::SetDepthBuffer(bool enabled)
{
    m_depthTest = enabled;
    _SetCapability(GL_DEPTH_TEST, enabled);
}

void DisplayManagerIphone::SetDepthBufferWrite(bool enabled)
{
    m_depthWrite = enabled;
    GL::DepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void DisplayManagerIphone::SetDepthFunc(PlinthComparison comparison)
{
    m_depthFunc = comparison;
    GL::DepthFunc(_DepthComparisonToGL(comparison));
}

void DisplayManagerIphone::SetAlphaTest(bool enabled)
{
    m_alphaTest = enabled;
}

void DisplayManagerIphone::SetAlphaFunc(PlinthComparison comparison, unsigned reference)
{
    m_alphaFunc = comparison;
    m_alphaRef = reference;
    // Only 0 to 255 are meaningful; a larger reference passes nothing above full alpha anyway.
    m_alphaRefValue = m_alphaTable[reference < 256 ? reference : 255];
}

void DisplayManagerIphone::SetCullMode(PlinthCullMode mode)
{
    switch (mode)
    {
    case CULL_NONE:
        m_cullMode = CULL_NONE;
        GL::Disable(GL_CULL_FACE);
        break;
    case CULL_CLOCKWISE:
        GL::Enable(GL_CULL_FACE);
        GL::FrontFace(GL_CW);
        m_cullMode = CULL_CLOCKWISE;
        break;
    case CULL_COUNTER_CLOCKWISE:
        GL::Enable(GL_CULL_FACE);
        GL::FrontFace(GL_CCW);
        m_cullMode = CULL_COUNTER_CLOCKWISE;
        break;
    default:
        break;
    }
}

void DisplayManagerIphone::SetSrcDestBlend(PlinthBlendMode src, PlinthBlendMode dest)
{
    SetSrcDestBlend(src, dest, src, dest);
}

void DisplayManagerIphone::SetSrcDestBlend(PlinthBlendMode src, PlinthBlendMode dest,
                                           PlinthBlendMode srcAlpha, PlinthBlendMode destAlpha)
{
    // The 2D batcher sets the factors for every draw list, so repeats are the common case.
    if (src == m_srcBlend && dest == m_destBlend && srcAlpha == m_srcBlendAlpha &&
        destAlpha == m_destBlendAlpha)
        return;
    m_srcBlend = src;
    m_destBlend = dest;
    m_srcBlendAlpha = srcAlpha;
    m_destBlendAlpha = destAlpha;
    const GLenum glSrc = TranslateBlendModeToGL(src);
    const GLenum glDest = TranslateBlendModeToGL(dest);
    const GLenum glSrcAlpha = TranslateBlendModeToGL(srcAlpha);
    const GLenum glDestAlpha = TranslateBlendModeToGL(destAlpha);
    GL::BlendFuncSeparate(glSrc, glDest, glSrcAlpha, glDestAlpha);
}

void DisplayManagerIphone::SetAlphaBlend(bool enabled)
{
    if (enabled == m_blending)
        return;
    _SetCapability(GL_BLEND, enabled);
    m_blending = enabled;
}

void DisplayManagerIphone::Destroy()
{
    DisplayManager::Destroy();
}

void DisplayManagerIphone::SetWindowSize(int top, int bottom, int left, int right)
{
    m_viewport = Viewport{left, top, right, bottom};
    const Viewport viewport = GetViewport();
    SetFrameBufferSize(viewport.x1 - viewport.x0, viewport.y1 - viewport.y0);
}

int DisplayManagerIphone::GetDeviceDisplaySize() const
{
    return IsOniPad() ? 4 : 2;
}

void DisplayManagerIphone::RunWithRenderContextAsync(const Delegate<void()>& call)
{
    if (IsRenderThread())
    {
        call();
        return;
    }
    // The value is complete before the node is marked ready, and the drain skips unready nodes.
    m_renderQueue.Push(call);
}

void DisplayManagerIphone::RunPendingAsyncCalls()
{
    Delegate<void()> call;
    while (m_renderQueue.Pop(call))
    {
        call();
        // Released before the next call runs, so what it captured goes in queue order too.
        call = Delegate<void()>();
    }
}

void DisplayManagerIphone::ClearDepthBuffer()
{
    GL::Clear(GL_DEPTH_BUFFER_BIT);
}

void DisplayManagerIphone::SetClearColour(Colour colour)
{
    m_clearColour = colour;
    const uint32_t argb = colour.PlatformColour();
    GL::ClearColor(static_cast<GLfloat>(((argb >> 16) & 0xFFu) / 255.0),
                   static_cast<GLfloat>(((argb >> 8) & 0xFFu) / 255.0),
                   static_cast<GLfloat>((argb & 0xFFu) / 255.0),
                   static_cast<GLfloat>(((argb >> 24) & 0xFFu) / 255.0));
}

bool DisplayManagerIphone::ShouldUseHDFonts()
{
    if (m_useHDFonts < 0)
        m_useHDFonts = IsRetinaDisplay() ? 1 : 0;
    return m_useHDFonts != 0;
}

unsigned DisplayManagerIphone::GetPlatformWrapS() const
{
    return _WrapToGL(m_textureWrapS);
}

unsigned DisplayManagerIphone::GetPlatformWrapT() const
{
    return _WrapToGL(m_textureWrapT);
}

unsigned DisplayManagerIphone::TryGetHardwareRenderTarget() const
{
    return GetEAGLViewFrameBuffer();
}

void DisplayManagerIphone::SetTextureWrapS(unsigned, TextureSamplerSettings::TEXTURE_WRAP_TYPES wrap)
{
    m_textureWrapS = wrap;
}

void DisplayManagerIphone::SetTextureWrapT(unsigned, TextureSamplerSettings::TEXTURE_WRAP_TYPES wrap)
{
    m_textureWrapT = wrap;
}
} // namespace Plinth
