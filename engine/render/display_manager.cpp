/*
 * Holds the platform-independent part of the display: access to the single instance, the defaults
 * for new textures, and the translation of engine enumerations into GL or Direct3D values. A
 * texture default is looked up first in the calling thread's settings, which TextureDefaultsScope
 * fills and puts back, and then in the display's own fields. The filter translations go through
 * those same getters, so a scope affects the GL values as well. Blend and filter values without a
 * counterpart fall back to a fixed value instead of reporting an error.
 */
#include "engine/render/display_manager.h"

#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"

#include <GLES2/gl2.h>

namespace Plinth
{
DisplayManager* DisplayManager::GetInstance()
{
    // A function-level static: created once even when threads race to it, destroyed at exit.
    static DisplayManagerIphone s_instance;
    // The object is the iPhone subclass, handed out through the base type, so virtual calls made
    // on it reach the platform's overrides.
    return &s_instance;
}

namespace
{
// One copy per thread, so no lock is needed, and a scope on a loader thread is invisible to the
// render thread. All the set flags start false, which means the display's defaults apply.
thread_local TextureDefaultsScope::Settings t_textureDefaults;
} // namespace

// The flag decides, not the filter value, so a scope can ask for any filter, including one equal
// to the display's default.
TextureSamplerSettings::TEXTURE_FILTER_TYPES DisplayManager::GetTextureMagFilter() const
{
    return t_textureDefaults.m_magSet ? t_textureDefaults.m_mag : m_textureMagFilter;
}

TextureSamplerSettings::TEXTURE_FILTER_TYPES DisplayManager::GetTextureMinFilter() const
{
    return t_textureDefaults.m_minSet ? t_textureDefaults.m_min : m_textureMinFilter;
}

bool DisplayManager::AreMipmapsAllowed() const
{
    return t_textureDefaults.m_mipmapsSet ? t_textureDefaults.m_mipmaps : m_mipmapsAllowed;
}

// Saves the whole thread state without changing it; until a setter is called, an inner scope goes
// on using the outer scope's values.
TextureDefaultsScope::TextureDefaultsScope() : m_previous(t_textureDefaults) {}

// Puts back flags and values together. Scopes must end on the thread that made them and in reverse
// order, as locals do; otherwise an older state would overwrite a newer one.
TextureDefaultsScope::~TextureDefaultsScope()
{
    t_textureDefaults = m_previous;
}

// Overrides this one default; the minification filter and the mipmap choice still come from an
// outer scope or the display.
void TextureDefaultsScope::SetMagFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter)
{
    t_textureDefaults.m_magSet = true;
    t_textureDefaults.m_mag = filter;
}

void TextureDefaultsScope::SetMinFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter)
{
    t_textureDefaults.m_minSet = true;
    t_textureDefaults.m_min = filter;
}

void TextureDefaultsScope::SetMipmapsAllowed(bool allowed)
{
    t_textureDefaults.m_mipmapsSet = true;
    t_textureDefaults.m_mipmaps = allowed;
}

bool DisplayManager::IsRenderThread()
{
    // Thread ids are opaque in POSIX, so they are compared with pthread_equal and not with ==.
    return pthread_equal(AbstractGenericThread::GetCurrentThreadID(), s_renderThreadID) != 0;
}

// Each call needs a matching LeaveCriticalSection, on early returns too, or other threads stay
// blocked.
void DisplayManager::EnterCriticalSection()
{
    GetInstance()->m_displayLock.Enter();
}

void DisplayManager::LeaveCriticalSection()
{
    GetInstance()->m_displayLock.Leave();
}

unsigned DisplayManager::GetPlatformMagFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter)
{
    if (filter == TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT)
        filter = GetInstance()->GetTextureMagFilter();
    // GL magnification knows only nearest and linear, so the mipmap filters become linear here,
    // even TEXTURE_FILTER_NEAREST_MIP_NEAREST.
    return filter == TextureSamplerSettings::TEXTURE_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
}

unsigned DisplayManager::GetPlatformMinFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES filter)
{
    // Resolved once only. If the default found is again TEXTURE_FILTER_DISPLAY_DEFAULT, the switch
    // ends in its default case and gives GL_LINEAR, which needs no mip levels.
    if (filter == TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT)
        filter = GetInstance()->GetTextureMinFilter();
    switch (filter)
    {
    case TextureSamplerSettings::TEXTURE_FILTER_NEAREST:
        return GL_NEAREST;
    case TextureSamplerSettings::TEXTURE_FILTER_LINEAR:
        return GL_LINEAR;
    case TextureSamplerSettings::TEXTURE_FILTER_NEAREST_MIP_NEAREST:
        return GL_NEAREST_MIPMAP_NEAREST;
    case TextureSamplerSettings::TEXTURE_FILTER_LINEAR_MIP_NEAREST:
        return GL_LINEAR_MIPMAP_NEAREST;
    case TextureSamplerSettings::TEXTURE_FILTER_NEAREST_MIP_LINEAR:
        return GL_NEAREST_MIPMAP_LINEAR;
    case TextureSamplerSettings::TEXTURE_FILTER_LINEAR_MIP_LINEAR:
        return GL_LINEAR_MIPMAP_LINEAR;
    default:
        return GL_LINEAR;
    }
}

DisplayManager::DisplayManager()
    : m_topMatrix(_Matrix44<float>::Identity), m_clearColour(Colour::Black), m_drawColour(Colour::White)
{
}

DisplayManager::~DisplayManager() = default;

// Also resets the viewport to the full surface: 480 by 320 gives 0, 0, 480, 320 in place of the
// initial 640 by 480. An orthographic camera initialised earlier keeps the rectangle it copied.
void DisplayManager::SetNativeResolution(int width, int height)
{
    m_nativeWidth = width;
    m_nativeHeight = height;
    m_viewport = Viewport{0, 0, width, height};
}

// The separate alpha factors are dropped, and the colour pair goes to the virtual two-argument
// form, so a subclass needs to override only that one for both to work.
void DisplayManager::SetSrcDestBlend(PlinthBlendMode src, PlinthBlendMode dest, PlinthBlendMode,
                                     PlinthBlendMode)
{
    SetSrcDestBlend(src, dest);
}

void DisplayManager::SetWindowSize(int, int, int, int) {}

// Converted before dividing, since 480 / 320 in integers would give 1 and not 1.5. An empty
// viewport height yields infinity or NaN.
float DisplayManager::GetAspectRatio() const
{
    return static_cast<float>(m_viewport.x1 - m_viewport.x0) /
           static_cast<float>(m_viewport.y1 - m_viewport.y0);
}

float DisplayManager::GetInverseAspectRatio() const
{
    return static_cast<float>(m_viewport.y1 - m_viewport.y0) /
           static_cast<float>(m_viewport.x1 - m_viewport.x0);
}

// Unlike the static overload, this asks the object it is called on and not the single instance.
unsigned DisplayManager::GetPlatformMagFilter() const
{
    TextureSamplerSettings::TEXTURE_FILTER_TYPES filter = GetTextureMagFilter();
    return filter == TextureSamplerSettings::TEXTURE_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
}

unsigned DisplayManager::GetPlatformMinFilter() const
{
    TextureSamplerSettings::TEXTURE_FILTER_TYPES filter = GetTextureMinFilter();
    // A display default that itself says "display default" has nothing further to defer to.
    if (filter == TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT)
        return GL_LINEAR;
    // The display default has been ruled out above, so the static overload translates the value
    // without consulting the single instance.
    return GetPlatformMinFilter(filter);
}

// The enumeration already uses Direct3D's numbers, so 5 stays 5. Anything outside 2 to 13 becomes
// BLEND_ZERO, which is 1; that covers BLEND_ZERO itself as well as a stray 0 or 14.
int DisplayManager::TranslateBlendModeToD3D(PlinthBlendMode mode) const
{
    return mode >= BLEND_ONE && mode <= BLEND_BOTH_INV_SRC_ALPHA ? mode : BLEND_ZERO;
}

// GL's constants do not follow the enumeration's numbering, so each factor is mapped by name.
unsigned DisplayManager::TranslateBlendModeToGL(PlinthBlendMode mode) const
{
    switch (mode)
    {
    case BLEND_ZERO:
        return GL_ZERO;
    case BLEND_ONE:
        return GL_ONE;
    case BLEND_SRC_COLOUR:
        return GL_SRC_COLOR;
    case BLEND_INV_SRC_COLOUR:
        return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DEST_ALPHA:
        return GL_DST_ALPHA;
    case BLEND_INV_DEST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DEST_COLOUR:
        return GL_DST_COLOR;
    case BLEND_INV_DEST_COLOUR:
        return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRC_ALPHA_SAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        // Including the two Direct3D-only factors, which GL has no single value for.
        return GL_ZERO;
    }
}

// The same range check for a plain integer, which may hold a number the enumeration does not
// define.
int DisplayManager::TranslateD3DBlendMode(int mode) const
{
    return mode >= BLEND_ONE && mode <= BLEND_BOTH_INV_SRC_ALPHA ? mode : BLEND_ZERO;
}
} // namespace Plinth
