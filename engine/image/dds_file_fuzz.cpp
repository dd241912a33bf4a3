// Drives the DDS reader with arbitrary bytes, then decodes what it accepts. Whatever it accepts
// must hold whole levels of the size its description calls for, in blocks of its own.

#include "engine/image/dds_file.h"
#include "engine/image/texture_converter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
unsigned Touch(const Plinth::TextureSource::Data& data)
{
    using Plinth::TextureFileFormat::DDSFormat;
    const Plinth::TextureInfo::DataInfo& info = data.m_dataInfo;
    if (info.m_layers == 0 || info.m_mipmaps == 0)
        std::abort();
    unsigned sum = 0;
    for (unsigned layer = 0; layer < info.m_layers; ++layer)
    {
        for (unsigned level = 0; level < info.m_mipmaps; ++level)
        {
            uint32_t size = 0;
            const uint8_t* block = data.GetLayer(layer, level, size);
            if (block == nullptr ||
                size != DDSFormat::GetLevelSize(info.m_pixelFormat, info.m_width, info.m_height, level))
                std::abort();
            for (uint32_t i = 0; i < size; ++i)
                sum += block[i];
        }
    }
    uint32_t size = 0;
    if (data.GetLayer(info.m_layers, 0, size) != nullptr || data.GetLayer(0, info.m_mipmaps, size) != nullptr)
        std::abort();
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // A copy of exactly the input's length, so any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<Plinth::TextureSource::Data> texture(
        Plinth::TextureFileFormat::DDSFormat::Read(bytes.empty() ? nullptr : bytes.data(), uint32_t(size)));
    if (!texture)
        return 0;
    volatile unsigned sink = Touch(*texture);
    // Decoding and converting level 0 must stay inside the blocks the reader kept.
    using CD = Plinth::TextureInfo::ChannelDescription;
    Plinth::TextureInfo::PixelFormat rgba8;
    const uint8_t types[4] = {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A};
    for (unsigned i = 0; i < 4; ++i)
        rgba8.m_channels[i] = {8, types[i]};
    if (uint64_t(texture->m_dataInfo.m_width) * texture->m_dataInfo.m_height <= (1u << 20))
    {
        Plinth::TextureSource::Data* converted = Plinth::TextureConverter::TryConvert(texture.get(), rgba8);
        if (converted != nullptr)
        {
            uint32_t convertedSize = 0;
            const uint8_t* pixels = converted->GetLayer(0, 0, convertedSize);
            if (pixels != nullptr && convertedSize > 0)
                sink = sink + pixels[convertedSize - 1];
        }
        Plinth::TextureConverter::TryConvertCleanup(converted);
    }
    (void)sink;
    return 0;
}
