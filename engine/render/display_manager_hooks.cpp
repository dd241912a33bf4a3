#include "engine/render/display_manager_hooks.h"

#include "engine/platform/display_hooks.h"
#include "engine/platform/splash_texture.h"
#include "engine/render/display_manager.h"
#include "engine/render/gl_calls.h"
#include "engine/render/memory_block_texture_source.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Plinth
{
namespace
{
// The splash view's bitmap: red first in memory, as GL_RGBA / GL_UNSIGNED_BYTE takes it, so the
// four one-byte groups run A8 B8 G8 R8 from the most significant channel.
const TextureInfo::PixelFormat c_splashFormat{TextureInfo::Compression::CMP_RAW,
                                              {0, 0x30},
                                              {{8, TextureInfo::ChannelDescription::CT_A},
                                               {8, TextureInfo::ChannelDescription::CT_B},
                                               {8, TextureInfo::ChannelDescription::CT_G},
                                               {8, TextureInfo::ChannelDescription::CT_R}}};

SplashTextureHolder LoadSplashTexture(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    // The description keeps its sides in 16 bits and the source its size in 32.
    if (rgba == nullptr || width == 0 || height == 0 || width > 0xFFFFu || height > 0xFFFFu ||
        uint64_t(width) * height * 4u > 0xFFFFFFFFu)
        return SplashTextureHolder();
    TextureInfo::DataInfo info;
    info.m_pixelFormat = c_splashFormat;
    info.m_width = static_cast<uint16_t>(width);
    info.m_height = static_cast<uint16_t>(height);
    info.m_mipmaps = 1;
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    // Copied: the splash view frees its bitmap at once, while the texture may read its source
    // again whenever it has to upload anew.
    const SmartPtr<TextureSource> source(
        new MemoryBlockTextureSource(info, rgba, width * height * 4u, true, "SplashScreen"));
    return SplashTextureHolder(Texture2D::Load(source, 0, Texture::Scale, true));
}
} // namespace

void InstallDisplayManagerHooks()
{
    SetSplashTextureLoader(&LoadSplashTexture);

    DisplayHooks hooks;
    hooks.SetNativeResolution = [](int width, int height)
    { DisplayManager::GetInstance()->SetNativeResolution(width, height); };
    hooks.BeginFrame = [] { DisplayManager::GetInstance()->BeginFrame(); };
    hooks.EndFrame = [] { DisplayManager::GetInstance()->EndFrame(); };
    hooks.SwapBuffers = [] { DisplayManager::GetInstance()->SwapBuffers(); };
    hooks.AppendFrameStats = [](std::string& line)
    {
        // GL calls the display manager made since the last report, that is in the frame just drawn;
        // the state caches keep repeated state out of this count.
        static uint64_t s_reported = 0;
        const uint64_t total = GL::GetTotalCallCount();
        if (total < s_reported) // the counters were reset meanwhile
            s_reported = 0;
        char text[48];
        std::snprintf(text, sizeof(text), " gl calls %llu",
                      static_cast<unsigned long long>(total - s_reported));
        line.append(text);
        s_reported = total;
    };
    SetDisplayHooks(hooks);
}
} // namespace Plinth
