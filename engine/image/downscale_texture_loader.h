#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_source.h"

#include <cstdint>

namespace Plinth
{
class TextureLoader;

// Texture data shrunk by an integer factor: each channel of an output pixel is the rounded-down
// mean of a factor-by-factor block. Compressed, tiny or unreadable data is kept at full size.
class DownscaledData : public TextureSource::Data
{
public:
    DownscaledData(const TextureSource::Data* data, unsigned factor);
    ~DownscaledData() override;

    // The one block, whatever layer or level is asked for.
    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override;

    // Writes (width / factor) x (height / factor) pixels of layer 0, level 0 to `output`, which
    // must hold that many. False for compressed data, images under 5 pixels a side, pixel sizes
    // it cannot take apart, and a block shorter than its description.
    static bool DownScale(const TextureSource::Data* data, unsigned factor, uint8_t* output);

private:
    uint8_t* m_block = nullptr;
    uint32_t m_size = 0;
};

// Serves an image shrunk by an integer factor. The shrunk copy is kept on the "cache" mount as a
// Tex3 file beside a ".hash" file holding the digest of the full-size source, and is reused while
// the digest still matches. The full-size file is decoded on every first lock, since the digest
// is taken over it: the cache saves the shrinking, not the decoding.
class DownScaleTextureLoader : public TextureSource
{
public:
    // A downscaled loader when `enabled` and factor > 1 (empty when the file does not exist),
    // else the plain loader of the path.
    static SmartPtr<TextureSource> CreateLoader(const char* path, bool enabled, unsigned factor);

    ~DownScaleTextureLoader() override;

    const Data* LockLayers() override;
    void UnlockLayers(const Data* data) override;
    uint32_t GetHash() override;
    const char* Debug_ToString() override;

    // Whether the hash file on that mount holds the digest of the source's current data.
    static bool HashesMatch(const char* hashPath, unsigned int mountId,
                            const SmartPtr<TextureSource>& source);
    // The digest of the data (its description and its layer 0, level 0 block); nothing for null.
    static void GetDataHash(const TextureSource::Data* data, unsigned char* out);

    const AsciiString& GetCachePath() const { return m_cachePath; }
    // True while the data served comes from the cached copy.
    bool IsServingCachedCopy() const { return static_cast<bool>(m_cachedLoader); }

private:
    DownScaleTextureLoader(const SmartPtr<TextureSource>& base, const char* path, unsigned factor);

    void _WriteCache(const Data* base, unsigned int mountId);

    SmartPtr<TextureSource> m_baseSource;
    SmartPtr<TextureLoader> m_cachedLoader;
    const Data* m_lockedData = nullptr;
    // Set when the data held was shrunk here rather than read from the cached copy.
    DownscaledData* m_ownedData = nullptr;
    int32_t m_lockCount = 0;
    uint32_t m_factor = 0;
    AsciiString m_cachePath;
    AsciiString m_debugText;
};
} // namespace Plinth
