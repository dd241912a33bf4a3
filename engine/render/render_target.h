#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/matrix.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/texture.h"
#include "engine/image/texture_data_buffer.h"
#include "engine/image/texture_info.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace Plinth
{
// A texture that can be drawn into and then drawn with like any other, or read back as pixels
// through its texture-source side. A drawing pass is BeginRender, an optional Clear, the drawing and
// EndRender; passes do not nest.
class Texture2DRenderTarget : public Texture2D, public TextureSourceLockTracking
{
public:
    // A new target of that size, made on the render thread (construction creates GL objects).
    static SmartPtr<Texture2DRenderTarget> CreateRenderTargetAbs(unsigned int width, unsigned int height);

    ~Texture2DRenderTarget() override = default;

    virtual void Clear(Colour colour) = 0;
    // False, and nothing changes, when the target has no buffers; callers then skip their drawing.
    virtual bool BeginRender(_Vector3<float> unused) = 0;
    virtual void EndRender() = 0;
    virtual void SaveCurrentFrameForRecreate() = 0;
    virtual bool IsCached() = 0;
    // The owner draws the target again while it is dirty.
    virtual bool IsDirty() = 0;
    virtual void SetDirty() = 0;

protected:
    explicit Texture2DRenderTarget(int32_t extraDelayedAdds) : Texture2D(extraDelayedAdds) {}
};

namespace OpenGL
{
// The display's top matrix while a target is being drawn into.
extern _Matrix44<float> originalTopMatrix;

// An RGBA colour texture with a 16-bit depth renderbuffer behind one framebuffer object.
class Texture2DRenderTarget_OpenGL : public Texture2DRenderTarget
{
public:
    // The channel descriptions are not used: every target is RGBA with 8 bits per channel.
    Texture2DRenderTarget_OpenGL(unsigned int width, unsigned int height,
                                 const TextureInfo::ChannelDescription channels[4]);
    ~Texture2DRenderTarget_OpenGL() override;

    // Texture
    // Binding it flips texture coordinates vertically through the texture matrix until UnSet.
    void Set() override;
    void UnSet(bool restore) override;
    uint32_t GetHash() const override { return 0; }
    AsciiString Debug_ToString() const override { return AsciiString("Texture2D_RenderTarget()"); }
    uint32_t GetHandle() override { return m_colourTexture; }
    void ReleaseCache() override {}
    void Cache() override {}
    bool IsReady() const override { return true; }

    // Texture2DRenderTarget
    void Clear(Colour colour) override;
    bool BeginRender(_Vector3<float> unused) override;
    void EndRender() override;
    // The pixels are not kept: after a device reset the owner redraws the target.
    void SaveCurrentFrameForRecreate() override {}
    bool IsCached() override { return true; }
    bool IsDirty() override { return m_dirty; }
    void SetDirty() override { m_dirty = true; }

    // Texture source: a read-back of the whole target as 8-bit RGBA.
    const Data* GenerateData() override;
    void DestroyData(const Data* data) override;
    uint32_t GetHash() override { return 0; }
    const char* Debug_ToString() override { return "Texture2D_RenderTarget()"; }

    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;

    void CreateBuffers();
    void DestroyBuffers();

    GLuint GetColourTexture() const { return m_colourTexture; }
    GLuint GetFramebuffer() const { return m_framebuffer; }
    GLuint GetDepthBuffer() const { return m_depthBuffer; }

    // The format of the read-back pixels: bytes red, green, blue, alpha in memory.
    static const TextureInfo::PixelFormat c_readBackFormat;

private:
    // The framebuffer bound now, or the platform view's when GL cannot say.
    static GLuint _CurrentFramebuffer();

    GLuint m_colourTexture = 0;
    GLuint m_framebuffer = 0;
    GLuint m_depthBuffer = 0;
    // Saved by BeginRender and by buffer creation; 0 when none is saved.
    GLuint m_previousFramebuffer = 0;
    bool m_dirty = true;
};
} // namespace OpenGL
} // namespace Plinth
