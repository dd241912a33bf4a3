#pragma once

#include "engine/core/colour.h"
#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/matrix.h"
#include "engine/render/texture_sampler_settings.h"

#include <cstdint>

namespace Plinth
{
// The render device: every frame is opened and closed through it, it owns the display lock, keeps
// the fixed GL state that draw code sets and reads back, translates the engine's enumerations into
// GL values and carries GL work from other threads to the render thread.
//
// Getters answer from caches and never query GL, so draw passes may save and restore state freely.
class DisplayManager
{
public:
    // Numbered as the Direct3D blend factors, so the Direct3D translations keep the value.
    enum PlinthBlendMode : int
    {
        BLEND_ZERO = 1,
        BLEND_ONE = 2,
        BLEND_SRC_COLOUR = 3,
        BLEND_INV_SRC_COLOUR = 4,
        BLEND_SRC_ALPHA = 5,
        BLEND_INV_SRC_ALPHA = 6,
        BLEND_DEST_ALPHA = 7,
        BLEND_INV_DEST_ALPHA = 8,
        BLEND_DEST_COLOUR = 9,
        BLEND_INV_DEST_COLOUR = 10,
        BLEND_SRC_ALPHA_SAT = 11,
        BLEND_BOTH_SRC_ALPHA = 12,
        BLEND_BOTH_INV_SRC_ALPHA = 13,
    };

    // In GL's order, so value v is GL_NEVER + v.
    enum PlinthComparison : int
    {
        COMPARE_NEVER = 0,
        COMPARE_LESS = 1,
        COMPARE_EQUAL = 2,
        COMPARE_LESS_EQUAL = 3,
        COMPARE_GREATER = 4,
        COMPARE_NOT_EQUAL = 5,
        COMPARE_GREATER_EQUAL = 6,
        COMPARE_ALWAYS = 7,
    };

    // Back faces are the culled side; the mode says which winding is the front.
    enum PlinthCullMode : int
    {
        CULL_NONE = 0,
        CULL_CLOCKWISE = 1,
        CULL_COUNTER_CLOCKWISE = 2,
    };

    // Left, top, right and bottom in pixels.
    struct Viewport
    {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;

        bool operator==(const Viewport&) const = default;
    };

    // The one display, created on first use and destroyed at process exit.
    static DisplayManager* GetInstance();
    // Whether the caller is the thread that owns the GL context (s_renderThreadID).
    static bool IsRenderThread();
    // The display lock of the one display: held from BeginFrame to SwapBuffers, and entered by
    // texture uploads around their GL work so an upload never lands inside a frame.
    static void EnterCriticalSection();
    static void LeaveCriticalSection();

    // GL filter values; TEXTURE_FILTER_DISPLAY_DEFAULT takes the display's default first.
    static unsigned GetPlatformMagFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter);
    static unsigned GetPlatformMinFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter);

    DisplayManager();
    virtual ~DisplayManager();

    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    virtual void Init(void* platformHandle, const char* windowTitle, bool flag) = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void SwapBuffers() = 0;

    virtual void SetDrawColour(Colour colour) = 0;
    // Only stored: the shader layer hands it to the display-colour uniform.
    virtual Colour GetDrawColour() const { return m_drawColour; }
    virtual void SetNativeResolution(int width, int height);

    virtual void SetDepthBuffer(bool enabled) = 0;
    virtual void SetDepthBufferWrite(bool enabled) = 0;
    virtual void SetDepthFunc(PlinthComparison) {}
    virtual void SetAlphaTest(bool) {}
    virtual void SetAlphaFunc(PlinthComparison, unsigned) {}
    virtual bool GetDepthBuffer() const { return false; }
    virtual bool GetDepthBufferWrite() const { return false; }
    virtual PlinthComparison GetDepthFunc() const { return COMPARE_LESS_EQUAL; }
    virtual bool GetAlphaTest() const { return false; }
    virtual PlinthComparison GetAlphaFunc() const { return COMPARE_GREATER; }
    virtual unsigned GetAlphaRef() const { return 0; }
    virtual void SetCullMode(PlinthCullMode) {}
    virtual PlinthCullMode GetCullMode() const { return CULL_COUNTER_CLOCKWISE; }

    virtual void SetSrcDestBlend(PlinthBlendMode, PlinthBlendMode) {}
    virtual void SetSrcDestBlend(PlinthBlendMode src, PlinthBlendMode dest, PlinthBlendMode srcAlpha,
                                 PlinthBlendMode destAlpha);
    virtual PlinthBlendMode GetSrcBlend() const { return BLEND_SRC_ALPHA; }
    virtual PlinthBlendMode GetDestBlend() const { return BLEND_INV_SRC_ALPHA; }
    virtual PlinthBlendMode GetSrcBlendAlpha() const { return BLEND_SRC_ALPHA; }
    virtual PlinthBlendMode GetDestBlendAlpha() const { return BLEND_INV_SRC_ALPHA; }
    virtual void SetAlphaBlend(bool) {}
    virtual bool GetAlphaBlend() const { return false; }

    virtual void Destroy() {}
    virtual void SetWindowSize(int top, int bottom, int left, int right);

    virtual Viewport GetViewport() const { return m_viewport; }
    virtual float GetAspectRatio() const;
    virtual float GetInverseAspectRatio() const;
    virtual int GetDeviceDisplaySize() const { return 2; }
    virtual int GetNativeWidth() const { return m_nativeWidth; }
    virtual int GetNativeHeight() const { return m_nativeHeight; }
    virtual void EditorRequestResolutionChange(int, int) {}
    virtual int GetViewportWidth() const { return m_viewport.x1 - m_viewport.x0; }
    virtual int GetViewportHeight() const { return m_viewport.y1 - m_viewport.y0; }

    // Runs the call with the GL context current: here and now by default.
    virtual void RunWithRenderContextAsync(const Delegate<void()>& call) { call(); }
    virtual void RunPendingAsyncCalls() {}

    virtual void ClearDepthBuffer() {}
    virtual void SetClearColour(Colour colour) = 0;
    virtual void SetGlobalAmbience(uint32_t colour) { m_globalAmbience = colour; }
    virtual uint32_t GetGlobalAmbience() const { return m_globalAmbience; }
    virtual bool ShouldUseHDFonts() { return false; }

    virtual void SetTextureMagFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter)
    {
        m_textureMagFilter = filter;
    }
    virtual void SetTextureMinFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter)
    {
        m_textureMinFilter = filter;
    }
    // The defaults a texture made now on the calling thread takes: a TextureDefaultsScope's while
    // one is held on this thread, the display's otherwise.
    virtual TextureSamplerSettings::TEXTURE_FILTER_TYPES GetTextureMagFilter() const;
    virtual TextureSamplerSettings::TEXTURE_FILTER_TYPES GetTextureMinFilter() const;
    bool AreMipmapsAllowed() const;
    // This display's default filters in GL terms.
    virtual unsigned GetPlatformMagFilter() const;
    virtual unsigned GetPlatformMinFilter() const;
    virtual unsigned GetPlatformWrapS() const { return 0; }
    virtual unsigned GetPlatformWrapT() const { return 0; }
    // The frame buffer object of the platform view, 0 when the view draws to the default one.
    virtual unsigned TryGetHardwareRenderTarget() const { return 0; }

    virtual int TranslateBlendModeToD3D(PlinthBlendMode mode) const;
    virtual unsigned TranslateBlendModeToGL(PlinthBlendMode mode) const;
    virtual int TranslateD3DBlendMode(int mode) const;
    virtual void SetTextureWrapS(unsigned, TextureSamplerSettings::TEXTURE_WRAP_TYPES) {}
    virtual void SetTextureWrapT(unsigned, TextureSamplerSettings::TEXTURE_WRAP_TYPES) {}

    bool IsInFrame() const { return m_inFrame; }

    // Draw code reaches these three directly: the display-wide default magnification filter,
    // whether textures may build mip levels, and the top matrix, which a render target replaces
    // while it is drawn into.
    TextureSamplerSettings::TEXTURE_FILTER_TYPES m_textureMagFilter =
        TextureSamplerSettings::TEXTURE_FILTER_LINEAR;
    bool m_mipmapsAllowed = true;
    _Matrix44<float> m_topMatrix;

protected:
    Colour m_clearColour;
    Colour m_drawColour;
    Viewport m_viewport{0, 0, 640, 480};
    uint32_t m_globalAmbience = 0xFF000000u;
    bool m_inFrame = false;
    CriticalSection m_displayLock;
    TextureSamplerSettings::TEXTURE_FILTER_TYPES m_textureMinFilter =
        TextureSamplerSettings::TEXTURE_FILTER_LINEAR_MIP_NEAREST;
    TextureSamplerSettings::TEXTURE_WRAP_TYPES m_textureWrapS = TextureSamplerSettings::TEXTURE_WRAP_REPEAT;
    TextureSamplerSettings::TEXTURE_WRAP_TYPES m_textureWrapT = TextureSamplerSettings::TEXTURE_WRAP_REPEAT;
    int m_nativeWidth = 0;
    int m_nativeHeight = 0;
};

// Other texture defaults (filters, mip levels) for the textures the calling thread makes while this
// lives. A loader that wants its own defaults holds one instead of changing the display's: textures
// made on other threads at the same moment (a worker loading a screen, the render thread caching a
// picture) read the display's defaults, and a change there would reach them by the timing of the
// threads. Scopes nest; each restores what its thread had before.
class TextureDefaultsScope
{
public:
    TextureDefaultsScope();
    ~TextureDefaultsScope();
    TextureDefaultsScope(const TextureDefaultsScope&) = delete;
    TextureDefaultsScope& operator=(const TextureDefaultsScope&) = delete;

    void SetMagFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter);
    void SetMinFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter);
    void SetMipmapsAllowed(bool allowed);

    struct Settings
    {
        bool m_magSet = false;
        bool m_minSet = false;
        bool m_mipmapsSet = false;
        TextureSamplerSettings::TEXTURE_FILTER_TYPES m_mag = TextureSamplerSettings::TEXTURE_FILTER_LINEAR;
        TextureSamplerSettings::TEXTURE_FILTER_TYPES m_min = TextureSamplerSettings::TEXTURE_FILTER_LINEAR;
        bool m_mipmaps = true;
    };

private:
    Settings m_previous;
};
} // namespace Plinth
