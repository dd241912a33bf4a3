#pragma once

// For the tests and benchmarks of the renderer only: small stand-ins for the power-of-two adapters
// and the pixel converter of the resources library, which render programs do not link. Sources
// given to textures under these adapters must already have power-of-two sides.

#include "engine/render/texture_data_buffer.h"
#include "engine/render/texture_source_adapters.h"

#include <cstdint>

namespace Plinth
{
namespace TestAdapters
{
inline SmartPtr<TextureSource> PassThrough(const SmartPtr<TextureSource>& base)
{
    return base;
}

// Where each 8-bit channel of a pixel lies in memory. Channel 0 is the most significant; a pixel
// split into one-byte endian groups is stored least significant byte first, otherwise as written.
// False when the format is compressed or has a channel that is not 8 bits wide.
inline bool ByteLayout(const TextureInfo::PixelFormat& format, int (&offsetOfType)[6], unsigned& bytes)
{
    if (format.m_compression.m_kind != TextureInfo::Compression::KIND_RAW)
        return false;
    for (int& offset : offsetOfType)
        offset = -1;
    bytes = 0;
    for (const TextureInfo::ChannelDescription& channel : format.m_channels)
    {
        if (channel.m_bits == 0)
            continue;
        if (channel.m_bits != 8 || channel.GetType() > TextureInfo::ChannelDescription::CT_L)
            return false;
        ++bytes;
    }
    if (bytes == 0)
        return false;
    const bool littleEndian = format.m_numberFormat.GetEndianGroupSize() == 1 &&
                              format.m_numberFormat.GetEndianGroupCount() == bytes && bytes > 1;
    unsigned index = 0;
    for (const TextureInfo::ChannelDescription& channel : format.m_channels)
    {
        if (channel.m_bits == 0)
            continue;
        offsetOfType[channel.GetType()] = static_cast<int>(littleEndian ? bytes - 1 - index : index);
        ++index;
    }
    return true;
}

// Converts between formats whose channels are all 8 bits wide; a channel the source lacks becomes
// 255 for alpha and 0 otherwise.
inline TextureSource::Data* Convert(const TextureSource::Data* data, const TextureInfo::PixelFormat& target)
{
    if (data == nullptr || TextureInfo::PixelFormat::Compare(data->m_dataInfo.m_pixelFormat, target) == 0)
        return nullptr;
    int from[6];
    int to[6];
    unsigned fromBytes = 0;
    unsigned toBytes = 0;
    if (!ByteLayout(data->m_dataInfo.m_pixelFormat, from, fromBytes) || !ByteLayout(target, to, toBytes))
        return nullptr;
    TextureDataBuffer* converted = new TextureDataBuffer();
    converted->m_dataInfo = data->m_dataInfo;
    converted->m_dataInfo.m_pixelFormat = target;
    if (!converted->GenerateLayers())
    {
        delete converted;
        return nullptr;
    }
    for (unsigned layer = 0; layer < data->m_dataInfo.m_layers; ++layer)
    {
        for (unsigned level = 0; level < data->m_dataInfo.m_mipmaps; ++level)
        {
            uint32_t inSize = 0;
            uint32_t outSize = 0;
            const uint8_t* in = data->GetLayer(layer, level, inSize);
            uint8_t* out = converted->GetLayerWritable(layer, level, outSize);
            if (in == nullptr || out == nullptr)
                continue;
            const uint32_t pixels =
                inSize / fromBytes < outSize / toBytes ? inSize / fromBytes : outSize / toBytes;
            for (uint32_t p = 0; p < pixels; ++p)
            {
                for (unsigned type = 1; type < 6; ++type)
                {
                    if (to[type] < 0)
                        continue;
                    const uint8_t missing = type == TextureInfo::ChannelDescription::CT_A ? 255 : 0;
                    out[p * toBytes + to[type]] = from[type] >= 0 ? in[p * fromBytes + from[type]] : missing;
                }
            }
        }
    }
    return converted;
}

inline void ConvertCleanup(TextureSource::Data* data)
{
    delete data;
}

inline void Install()
{
    TextureSourceAdapters adapters;
    adapters.makePad = &PassThrough;
    adapters.makeScale = &PassThrough;
    adapters.tryConvert = &Convert;
    adapters.tryConvertCleanup = &ConvertCleanup;
    SetTextureSourceAdapters(adapters);
}
} // namespace TestAdapters
} // namespace Plinth
