#include "engine/render/render_target.h"

#include "engine/render/display_manager.h"
#include "engine/render/draw_state_record.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"

#include <cstdio>

namespace Plinth
{
SmartPtr<Texture2DRenderTarget> Texture2DRenderTarget::CreateRenderTargetAbs(unsigned int width,
                                                                             unsigned int height)
{
    const TextureInfo::ChannelDescription rgba[4] = {
        {8, TextureInfo::ChannelDescription::CT_A},
        {8, TextureInfo::ChannelDescription::CT_B},
        {8, TextureInfo::ChannelDescription::CT_G},
        {8, TextureInfo::ChannelDescription::CT_R},
    };
    return SmartPtr<Texture2DRenderTarget>(new OpenGL::Texture2DRenderTarget_OpenGL(width, height, rgba));
}

namespace OpenGL
{
_Matrix44<float> originalTopMatrix = _Matrix44<float>::Identity;

// Four one-byte groups, A8 B8 G8 R8 from the most significant channel: red first in memory, as
// glReadPixels writes GL_RGBA / GL_UNSIGNED_BYTE.
const TextureInfo::PixelFormat Texture2DRenderTarget_OpenGL::c_readBackFormat{
    TextureInfo::Compression::CMP_RAW,
    {0, 0x30},
    {{8, TextureInfo::ChannelDescription::CT_A},
     {8, TextureInfo::ChannelDescription::CT_B},
     {8, TextureInfo::ChannelDescription::CT_G},
     {8, TextureInfo::ChannelDescription::CT_R}}};

namespace
{
// glGetError reports one flag per call; a context in trouble may keep answering, so the drain is
// bounded.
void _DrainGLErrors()
{
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
} // namespace

// One registration step: the target joins the device-resource list when construction is complete.
Texture2DRenderTarget_OpenGL::Texture2DRenderTarget_OpenGL(unsigned int width, unsigned int height,
                                                           const TextureInfo::ChannelDescription[4])
    : Internal::ProfiledResourceInternal(TextureResourceName), Texture2DRenderTarget(1)
{
    m_dataInfo.m_width = static_cast<uint16_t>(width);
    m_dataInfo.m_height = static_cast<uint16_t>(height);
    m_dataInfo.m_imageWidth = width;
    m_dataInfo.m_imageHeight = height;
    m_hasAlpha = 3;
    char name[64];
    std::snprintf(name, sizeof(name), "Texture2DRenderTarget_OpenGL(%ux%u)", width, height);
    Debug_SetDisplayName(name);
    CreateBuffers();
    Debug_FinishedConstructing(0);
    AutoInstanceDecrementDelayedAdd();
}

Texture2DRenderTarget_OpenGL::~Texture2DRenderTarget_OpenGL()
{
    AutoInstanceListRemoveFromList();
    DestroyBuffers();
    // A target destroyed while bound must not stay behind as the current texture.
    if (g_CurrentlySetOpenGLTexture == this)
        g_CurrentlySetOpenGLTexture = nullptr;
    if (iPhone::g__CurrentlySetTexture == this)
        iPhone::g__CurrentlySetTexture = nullptr;
}

GLuint Texture2DRenderTarget_OpenGL::_CurrentFramebuffer()
{
    _DrainGLErrors();
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    if (glGetError() != GL_NO_ERROR)
        return DisplayManager::GetInstance()->TryGetHardwareRenderTarget();
    return static_cast<GLuint>(binding);
}

void Texture2DRenderTarget_OpenGL::CreateBuffers()
{
    if (m_colourTexture != 0 || m_framebuffer != 0)
        return;
    m_previousFramebuffer = _CurrentFramebuffer();
    // Creation binds the new texture; the texture that draw code believes bound stays bound.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);

    glGenTextures(1, &m_colourTexture);
    glBindTexture(GL_TEXTURE_2D, m_colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GetWidth(), GetHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));

    glGenRenderbuffers(1, &m_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, GetWidth(), GetHeight());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colourTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    // An incomplete framebuffer is not reported: drawing into it simply has no effect.
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);

    glBindFramebuffer(GL_FRAMEBUFFER, m_previousFramebuffer);
    m_previousFramebuffer = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

void Texture2DRenderTarget_OpenGL::DestroyBuffers()
{
    if (m_framebuffer != 0)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_depthBuffer != 0)
        glDeleteRenderbuffers(1, &m_depthBuffer);
    if (m_colourTexture != 0)
        glDeleteTextures(1, &m_colourTexture);
    m_colourTexture = 0;
    m_framebuffer = 0;
    m_depthBuffer = 0;
}

bool Texture2DRenderTarget_OpenGL::BeginRender(_Vector3<float>)
{
    if (m_framebuffer == 0 || m_colourTexture == 0)
        return false;
    DisplayManager* display = DisplayManager::GetInstance();
    originalTopMatrix = display->m_topMatrix;
    display->m_topMatrix = _Matrix44<float>::Identity;
    m_previousFramebuffer = _CurrentFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    DrawStateRecord::Get().EnterRenderTarget();
    GL::Viewport(0, 0, GetWidth(), GetHeight());
    return true;
}

void Texture2DRenderTarget_OpenGL::EndRender()
{
    m_dirty = false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_previousFramebuffer);
    DrawStateRecord::Get().LeaveRenderTarget();
    m_previousFramebuffer = 0;
    DisplayManager* display = DisplayManager::GetInstance();
    GL::Viewport(0, 0, display->GetViewportWidth(), display->GetViewportHeight());
    display->m_topMatrix = originalTopMatrix;
}

void Texture2DRenderTarget_OpenGL::Clear(Colour colour)
{
    DisplayManager* display = DisplayManager::GetInstance();
    const bool depthTest = display->GetDepthBuffer();
    const bool depthWrite = display->GetDepthBufferWrite();
    display->SetDepthBuffer(true);
    display->SetDepthBufferWrite(true);
    // The display caches its clear colour and only sets it again when asked, so the frame's own
    // clear must find GL holding that colour once this clear is done.
    GLfloat displayClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, displayClear);
    const uint32_t argb = colour.PlatformColour();
    GL::ClearColor(static_cast<GLfloat>(((argb >> 16) & 0xFFu) / 255.0),
                   static_cast<GLfloat>(((argb >> 8) & 0xFFu) / 255.0),
                   static_cast<GLfloat>((argb & 0xFFu) / 255.0),
                   static_cast<GLfloat>(((argb >> 24) & 0xFFu) / 255.0));
    GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL::ClearColor(displayClear[0], displayClear[1], displayClear[2], displayClear[3]);
    display->SetDepthBuffer(depthTest);
    display->SetDepthBufferWrite(depthWrite);
}

void Texture2DRenderTarget_OpenGL::Set()
{
    g_CurrentlySetOpenGLTexture = this;
    iPhone::g__CurrentlySetTexture = this;
    if (m_colourTexture == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, m_colourTexture);
    // GL's rows run bottom-up in the target. Whoever samples it turns v (the UI's texture handler
    // does, once), so the bind leaves the texture matrix as it is for any texture.
    MatrixStack& textures = MatrixManager::m_instance.m_textureStack;
    textures.Reset();
    MatrixManager::m_instance._UploadCurrentMatrices(true);
}

void Texture2DRenderTarget_OpenGL::UnSet(bool)
{
    MatrixManager::m_instance.m_textureStack.Reset();
    g_CurrentlySetOpenGLTexture = nullptr;
    iPhone::g__CurrentlySetTexture = nullptr;
    MatrixManager::m_instance._UploadCurrentMatrices(true);
}

const TextureSource::Data* Texture2DRenderTarget_OpenGL::GenerateData()
{
    TextureDataBuffer* buffer = new TextureDataBuffer();
    buffer->m_dataInfo = m_dataInfo;
    buffer->m_dataInfo.m_pixelFormat = c_readBackFormat;
    buffer->m_dataInfo.m_layers = 1;
    buffer->m_dataInfo.m_mipmaps = 1;
    uint32_t size = 0;
    uint8_t* pixels = buffer->GenerateLayers() ? buffer->GetLayerWritable(0, 0, size) : nullptr;
    // Without buffers there is nothing to read: reading would copy whatever framebuffer is bound,
    // and EndRender without BeginRender would restore a top matrix that was never saved.
    if (pixels != nullptr && size >= static_cast<uint32_t>(GetWidth()) * GetHeight() * 4u &&
        BeginRender(_Vector3<float>(1.0f, 1.0f, 1.0f)))
    {
        glReadPixels(0, 0, GetWidth(), GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        EndRender();
    }
    return buffer;
}

void Texture2DRenderTarget_OpenGL::DestroyData(const Data* data)
{
    delete data;
}

void Texture2DRenderTarget_OpenGL::DeviceLost(DisplayManager*)
{
    DestroyBuffers();
}

void Texture2DRenderTarget_OpenGL::DeviceReset(DisplayManager*)
{
    CreateBuffers();
    SetDirty();
}
} // namespace OpenGL
} // namespace Plinth
