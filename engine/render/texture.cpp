/*
 * Implements the platform-independent part of a texture: stored filters, the memory estimate given
 * to the profiler, and registration with the device resources. Registration is counted in steps:
 * each constructor adds its own steps to those of the classes derived from it, then takes its own
 * off again.
 */
#include "engine/render/texture.h"

#include <strings.h>

namespace Plinth
{
const char TextureResourceName[] = "Texture";

Texture* g_CurrentlySetOpenGLTexture = nullptr;
namespace iPhone
{
Texture* g__CurrentlySetTexture = nullptr;
}

const char* Texture::Pow2RescaleMethodToString(int method)
{
    switch (method)
    {
    case Pad:
        return "Pad";
    case Scale:
        return "Scale";
    default:
        return "Unknown";
    }
}

Texture::Pow2RescaleMethod Texture::Pow2RescaleMethodFromString(const char* text)
{
    // Null gives Scale too; the test keeps strcasecmp from reading it.
    return text != nullptr && strcasecmp(text, "Pad") == 0 ? Pad : Scale;
}

// Two registration steps belong to this class; the derived ones announce theirs on top.
Texture::Texture(int32_t extraDelayedAdds)
    : Internal::ProfiledResourceInternal(TextureResourceName), DeviceResource<DisplayManager>(
                                                                   extraDelayedAdds + 2)
{
    m_dataInfo.m_textureType = TextureInfo::TEXTURE_TYPE_2D;
    // For Texture2D_iPhone the count starts at 1 + 1 + 2 = 4: two go here, one in Texture2D, the
    // last in OnFirstAddRef.
    AutoInstanceDecrementDelayedAdd();
    AutoInstanceDecrementDelayedAdd();
}

Texture::~Texture()
{
    AutoInstanceListRemoveFromList();
    SetGPUMemoryUsageEstimate(0);
}

void Texture::SetFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES magFilter,
                        TextureSamplerSettings::TEXTURE_FILTER_TYPES minFilter)
{
    m_magFilter = magFilter;
    m_minFilter = minFilter;
}

void Texture::SetGPUMemoryUsageEstimate(uint32_t bytes)
{
    // The old estimate is withdrawn before the new one is added: going from 1000 to 4000 bytes
    // reports -1000, then 4000.
    AdjustMemoryPressure(GetProfilingData(), -static_cast<int>(m_gpuMemoryEstimate), 0);
    m_gpuMemoryEstimate = bytes;
    AdjustMemoryPressure(GetProfilingData(), static_cast<int>(bytes), 0);
    Debug_SetExtraData(Json::StaticString("GPUMemoryUsageEstimate"), Json::Value(bytes));
}

SmartPtr<Texture> Texture::Load(const SmartPtr<TextureSource>& source, Pow2RescaleMethod method)
{
    if (!source)
        return SmartPtr<Texture>();
    // Held for the whole call, so the platform texture's own first lock reuses these pixels
    // instead of decoding the file a second time.
    TextureSource::AutoLock lock(source);
    if (!lock || lock->m_dataInfo.m_textureType != TextureInfo::TEXTURE_TYPE_2D)
        return SmartPtr<Texture>();
    return SmartPtr<Texture>(Texture2D::Load(source, 0, method, true));
}

Texture2D::Texture2D(int32_t extraDelayedAdds) : Texture(extraDelayedAdds + 1)
{
    AutoInstanceDecrementDelayedAdd();
}
} // namespace Plinth
