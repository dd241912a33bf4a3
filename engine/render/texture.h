#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/profiling.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/device_resource.h"
#include "engine/image/texture_info.h"
#include "engine/render/texture_sampler_settings.h"
#include "engine/image/texture_source.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class DisplayManager;

// The name under which the profiler counts textures.
extern const char TextureResourceName[];

// A texture's mesh in texture space: the points and triangles of the part of the image worth
// drawing, split into a leading part that is not fully opaque and the opaque rest.
class UVMesh
{
public:
    UVMesh() = default;
    virtual ~UVMesh() = default;

    // The key under which the UV-list cache keeps what it derives from this mesh.
    virtual uint32_t GetUVMeshId() const = 0;
    // Two indices or fewer make no triangle, so they count as no mesh.
    bool HasMesh() const { return m_meshIndices.size() > 2; }

    std::vector<_Vector2<float>> m_meshPoints;
    std::vector<uint16_t> m_meshIndices;
    // Length of the leading, not fully opaque part of the index list.
    uint32_t m_meshSplitCount = 0;
};

// The engine's abstract GPU texture. It remembers the description of the data it was made from,
// its sampler settings and an estimate of the GPU memory it takes.
class Texture : public virtual Internal::ProfiledResourceInternal, public DeviceResource<DisplayManager>
{
public:
    // How a source whose sides are not powers of two is brought to them.
    enum Pow2RescaleMethod : int
    {
        Pad = 0,
        Scale = 1,
    };
    static const char* Pow2RescaleMethodToString(int method);
    // "Pad" in any letter case is Pad; every other text is Scale.
    static Pow2RescaleMethod Pow2RescaleMethodFromString(const char* text);

    // Empty when the source is empty, yields no data or is not a 2D texture.
    static SmartPtr<Texture> Load(const SmartPtr<TextureSource>& source, Pow2RescaleMethod method);

    ~Texture() override;

    virtual void SetFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES magFilter,
                           TextureSamplerSettings::TEXTURE_FILTER_TYPES minFilter);
    virtual void Set() = 0;
    virtual void UnSet(bool restore) = 0;
    virtual uint32_t GetHash() const = 0;
    virtual AsciiString Debug_ToString() const
    {
        return AsciiString("<Texture base class>(Not overloaded!)");
    }
    virtual uint32_t GetHandle() = 0;
    virtual void ReleaseCache() {}
    virtual void Cache() {}
    virtual uint32_t GetGPUMemoryEstimate() const { return m_gpuMemoryEstimate; }

    void DeviceLost(DisplayManager*) override {}
    void DeviceReset(DisplayManager*) override {}

    void SetGPUMemoryUsageEstimate(uint32_t bytes);

    unsigned GetWidth() const { return m_dataInfo.m_width; }
    unsigned GetHeight() const { return m_dataInfo.m_height; }

    // The data as uploaded: the source's description with the pixel format actually sent to GL.
    TextureInfo::DataInfo m_dataInfo;
    // 1 when the uploaded format carries alpha, 0 when not; render targets store 3.
    uint32_t m_hasAlpha = 1;
    // Set by code that changes a wrap mode so the platform texture applies it again.
    bool m_samplerChanged = false;
    // 0 repeats, anything else clamps to the edge.
    uint32_t m_wrapS = 0;
    uint32_t m_wrapT = 0;
    bool m_noMipLevels = false;
    uint32_t m_gpuMemoryEstimate = 0;
    TextureSamplerSettings::TEXTURE_FILTER_TYPES m_magFilter =
        TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT;
    TextureSamplerSettings::TEXTURE_FILTER_TYPES m_minFilter =
        TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT;

protected:
    // extraDelayedAdds: the registration steps the derived classes will still take; the texture
    // joins the device-resource list when the last of them is taken.
    explicit Texture(int32_t extraDelayedAdds);
};

// A 2D texture made from a texture source.
class Texture2D : public Texture, public UVMesh
{
public:
    // The platform texture holding the source; empty for an empty source. Flags other than 0
    // forbid mip levels. With cacheNow the pixels are prepared at once.
    static SmartPtr<Texture2D> Load(const SmartPtr<TextureSource>& source, uint32_t flags,
                                    Pow2RescaleMethod method, bool cacheNow);

    ~Texture2D() override = default;

    uint32_t GetUVMeshId() const override { return GetHash(); }
    virtual bool IsReady() const { return false; }

protected:
    explicit Texture2D(int32_t extraDelayedAdds);
};

// The texture (or render target) bound last through Set, null after UnSet. Meshes read it to
// choose between their textured and untextured programs. Render thread only.
extern Texture* g_CurrentlySetOpenGLTexture;
namespace iPhone
{
extern Texture* g__CurrentlySetTexture;
}
} // namespace Plinth
