#pragma once

#include "engine/image/derived_texture_source.h"

namespace Plinth
{
// Reorders the byte groups of pixels between their stored order and the big-endian order in which
// the converter reads bits. Its own inverse; destination and source may be the same buffer. Bytes
// after the last whole unit of group count x group size bytes are not written.
void SwapBetweenBigEndian(void* destination, const void* source, unsigned length,
                          const TextureInfo::NumberFormat& numberFormat);

// Turns texture data of one pixel format into another by one bit-level rule for every pair of
// uncompressed formats; DXT, ETC1 and ETC1 with an alpha plane are decoded in software first.
// As a source it wraps another source and delivers its pixels in a fixed target format.
class TextureConverter : public DerivedTextureSource
{
public:
    // New data in the target format, or null when the data is in that format already or the pair
    // is not supported. Only level 0 of each layer is converted; the result has one mip level.
    static TextureSource::Data* TryConvert(const TextureSource::Data* data,
                                           const TextureInfo::PixelFormat& target);
    static void TryConvertCleanup(TextureSource::Data* data);

    TextureConverter(const SmartPtr<TextureSource>& base, const TextureInfo::PixelFormat& target);

    void SetFormat(const TextureInfo::PixelFormat& target);
    TextureInfo::PixelFormat GetTargetFormat(const TextureInfo::PixelFormat& baseFormat) const;
    void SetBase(const SmartPtr<TextureSource>& base);

    uint32_t GetHash() override { return 0; }

    const Data* GenerateData() override;

private:
    TextureInfo::PixelFormat m_targetFormat;
    TextureInfo::PixelFormat m_lastBaseFormat;
    TextureInfo::PixelFormat m_lastTargetFormat;
};
} // namespace Plinth
