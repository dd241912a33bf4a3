#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/image/texture_mip_chain.h"
#include "engine/render/gl_format_finder.h"
#include "engine/render/texture.h"

#include <cstdint>

namespace Plinth
{
namespace iPhone
{
// The OpenGL ES texture of a texture source. Pixels are prepared (locked, and converted to the
// best format the device takes) on whichever thread caches the texture; the GL work always runs
// on the render thread through the display's render-thread queue, under the display lock.
//
// Without a render thread draining that queue (programs with no display running, such as tools
// and the resources tests) a texture is prepared but never gets a GL copy.
class Texture2D_iPhone : public Texture2D
{
public:
    // Cache, ReleaseCache, SetFilter and the destructor may be called on any thread.
    ~Texture2D_iPhone() override;

    // Stores both and reapplies them to the GL copy on the render thread.
    void SetFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES magFilter,
                   TextureSamplerSettings::TEXTURE_FILTER_TYPES minFilter) override;
    void Set() override;
    void UnSet(bool restore) override;
    uint32_t GetHash() const override;
    AsciiString Debug_ToString() const override;
    uint32_t GetHandle() override;
    void ReleaseCache() override;
    void Cache() override;
    bool IsReady() const override;
    void OnFirstAddRef() override;
    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;

    // Replaces the source; flags other than 0 forbid mip levels. The GL copy is dropped.
    void SetSource(const SmartPtr<TextureSource>& source, uint32_t flags, Pow2RescaleMethod method,
                   bool cacheNow);
    // Locks and, where needed, converts the pixels for the next upload; any thread.
    void PreCache();
    // Render thread only.
    void GLUpload();
    void GLFree();
    void UpdateFilter();
    // With this texture bound.
    void UpdateFilterDontBind();
    // Both drop the GL copy so it is rebuilt from the changed source at the next use.
    void SourceDataChanged(PlinthRectangleT<int> region);
    void SourceFormatChanged();

    // The GL texture name, 0 while there is no GL copy.
    uint32_t GetGLName() const { return __atomic_load_n(&m_glName, __ATOMIC_ACQUIRE); }
    const SmartPtr<TextureSource>& GetWrappedSource() const { return m_wrappedSource; }
    bool IsCompressed() const { return m_compressed; }
    // Whether GL may hold mip levels for this texture.
    bool AreMipLevelsAllowed() const;

private:
    friend class Plinth::Texture2D;

    // What PreCache hands to GLUpload.
    struct PrecachedData
    {
        const TextureSource::Data* m_data = nullptr;
        const GLFormatEntry* m_format = nullptr;
        SmartPtr<TextureSource> m_source;
        // The data was made by the converter (and the source's lock already given back).
        bool m_converted = false;
        // The levels below 0 of pixels GL takes as 8-bit RGBA; empty where GL generates its own.
        TextureMipChain m_mipChain;
    };

    // The arguments of Load, kept until the first reference lets the texture finish construction.
    struct PendingConstruction
    {
        SmartPtr<TextureSource> m_source;
        uint32_t m_flags = 0;
        Pow2RescaleMethod m_method = Pad;
        bool m_cacheNow = false;
    };

    Texture2D_iPhone(const SmartPtr<TextureSource>& source, uint32_t flags, Pow2RescaleMethod method,
                     bool cacheNow);

    static void _DestroyPrecachedData(PrecachedData* record);
    void _ApplyWrap();
    void _StopListening();

    uint32_t m_glName = 0;
    uint32_t m_flags = 0;
    volatile unsigned m_ready = 0;
    SmartPtr<TextureSource> m_wrappedSource;
    PrecachedData* m_pendingUpload = nullptr;
    bool m_compressed = false;
    // Made where mip levels were refused (a TextureDefaultsScope on the caching thread): the
    // texture keeps that, as it keeps the filters it was made with, whichever thread uploads it.
    bool m_madeWithoutMipLevels = false;
    PendingConstruction* m_pendingConstruction = nullptr;
};
} // namespace iPhone
} // namespace Plinth
