#pragma once

#include "engine/render/texture_data_buffer.h"

#include <string>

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
class TextureConverter : public TextureSourceLockTracking
{
public:
    // New data in the target format, or null when the data is in that format already or the pair
    // is not supported. Only level 0 of each layer is converted; the result has one mip level.
    static TextureSource::Data* TryConvert(const TextureSource::Data* data,
                                           const TextureInfo::PixelFormat& target);
    static void TryConvertCleanup(TextureSource::Data* data);

    TextureConverter(const SmartPtr<TextureSource>& base, const TextureInfo::PixelFormat& target);
    ~TextureConverter() override;

    void SetFormat(const TextureInfo::PixelFormat& target);
    TextureInfo::PixelFormat GetTargetFormat(const TextureInfo::PixelFormat& baseFormat) const;
    void SetBase(const SmartPtr<TextureSource>& base);

    uint32_t GetHash() override { return 0; }
    const char* Debug_ToString() override;

    const Data* GenerateData() override;
    void DestroyData(const Data* data) override;

private:
    SmartPtr<TextureSource> m_base;
    TextureInfo::PixelFormat m_targetFormat;
    TextureSource::Data* m_convertedData = nullptr;
    TextureInfo::PixelFormat m_lastBaseFormat;
    TextureInfo::PixelFormat m_lastTargetFormat;
    // The source whose own data is passed through, so it is unlocked even if the base changes
    // while the converter is locked.
    SmartPtr<TextureSource> m_passedThroughFrom;
    std::string m_debugText;
};
} // namespace Plinth
