#include "engine/image/dds_file.h"

#include "engine/image/texture_compression.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Plinth
{
namespace TextureFileFormat
{
namespace
{
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

// Header fields, as offsets from the start of the file.
constexpr uint32_t c_offsetHeight = 12;
constexpr uint32_t c_offsetWidth = 16;
constexpr uint32_t c_offsetDepth = 24;
constexpr uint32_t c_offsetMipCount = 28;
constexpr uint32_t c_offsetPixelFlags = 80;
constexpr uint32_t c_offsetFourCC = 84;
constexpr uint32_t c_offsetBitCount = 88;
constexpr uint32_t c_offsetRedMask = 92;
constexpr uint32_t c_offsetGreenMask = 96;
constexpr uint32_t c_offsetBlueMask = 100;
constexpr uint32_t c_offsetAlphaMask = 104;
constexpr uint32_t c_offsetCaps2 = 112;

constexpr uint32_t c_pixelFlagFourCC = 0x4;
constexpr uint32_t c_caps2CubeMap = 0x200;
constexpr uint32_t c_caps2Volume = 0x200000;

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The number of bits from the mask's lowest set bit to its highest, gaps included.
uint8_t MaskSpan(uint32_t mask)
{
    if (mask == 0)
        return 0;
    unsigned low = 0;
    while (((mask >> low) & 1) == 0)
        ++low;
    unsigned high = 31;
    while (((mask >> high) & 1) == 0)
        --high;
    return uint8_t(high - low + 1);
}

bool DescribeMasks(const uint8_t* bytes, PF& format)
{
    const uint32_t bitCount = ReadU32(bytes + c_offsetBitCount);
    // A pixel is read as one little-endian word of whole bytes.
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    const uint32_t allOnes = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
    const uint32_t red = ReadU32(bytes + c_offsetRedMask);
    const uint32_t green = ReadU32(bytes + c_offsetGreenMask);
    const uint32_t blue = ReadU32(bytes + c_offsetBlueMask);
    const uint32_t alpha = ReadU32(bytes + c_offsetAlphaMask);
    const uint32_t unused = (red | green | blue | alpha) ^ allOnes;
    ChannelMapping mappings[5] = {
        {red, MaskSpan(red), CD::CT_R},       {green, MaskSpan(green), CD::CT_G},
        {blue, MaskSpan(blue), CD::CT_B},     {alpha, MaskSpan(alpha), CD::CT_A},
        {unused, MaskSpan(unused), CD::CT_X},
    };
    std::stable_sort(mappings, mappings + 5);
    unsigned bits = 0;
    for (unsigned i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_bits = mappings[i].m_bits;
        format.m_channels[i].m_typeAndSign = mappings[i].m_type;
        bits += mappings[i].m_bits;
    }
    // Masks that overlap, reach past the pixel or leave a fifth channel would describe pixels of
    // another size than those stored, and every consumer would read the levels askew.
    if (bits != bitCount || mappings[4].m_bits != 0)
        return false;
    format.m_compression = TextureInfo::Compression::CMP_RAW;
    format.m_numberFormat.m_numberType = 0;
    format.m_numberFormat.m_packed = uint8_t(((bits / 8) - 1) << 4);
    return true;
}

unsigned FullChainLength(unsigned width, unsigned height)
{
    unsigned levels = 1;
    for (unsigned side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}
} // namespace

const uint8_t* DDSTextureData::GetLayer(unsigned layer, unsigned level, uint32_t& size) const
{
    if (layer >= m_dataInfo.m_layers || level >= m_dataInfo.m_mipmaps || level >= m_levels.size())
    {
        size = 0;
        return nullptr;
    }
    size = m_levels[level].m_size;
    return m_levels[level].m_block.get() + size_t(layer) * size;
}

bool DDSTextureData::CreateMipLevels(const std::vector<uint32_t>& levelSizes, unsigned layers)
{
    m_levels.clear();
    std::vector<MipLevel> levels(levelSizes.size());
    for (size_t i = 0; i < levelSizes.size(); ++i)
    {
        const uint64_t bytes = uint64_t(levelSizes[i]) * layers;
        levels[i].m_block.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
        if (!levels[i].m_block)
            return false;
        levels[i].m_size = levelSizes[i];
    }
    m_levels = std::move(levels);
    return true;
}

uint8_t* DDSTextureData::GetLevelWritable(unsigned level)
{
    return level < m_levels.size() ? m_levels[level].m_block.get() : nullptr;
}

uint64_t DDSFormat::GetLevelSize(const TextureInfo::PixelFormat& format, unsigned width, unsigned height,
                                 unsigned level)
{
    const uint64_t w = MipLevelSize(width, level);
    const uint64_t h = MipLevelSize(height, level);
    if (format.m_compression.m_kind == TextureInfo::Compression::KIND_DXT)
        return TextureCompression::DXTC::GetDataSize(unsigned(w), unsigned(h),
                                                     format.m_compression.m_variant);
    return w * h * (format.GetBitsPerPixel() / 8);
}

DDSTextureData* DDSFormat::ReadHeader(const uint8_t* bytes, uint32_t length)
{
    if (bytes == nullptr || length < c_headerEnd || std::memcmp(bytes, "DDS ", 4) != 0)
        return nullptr;
    const uint32_t width = ReadU32(bytes + c_offsetWidth);
    const uint32_t height = ReadU32(bytes + c_offsetHeight);
    const uint32_t depth = ReadU32(bytes + c_offsetDepth);
    // Sizes the 16-bit description cannot hold would be read as other, smaller images.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || depth > 0xFFFF)
        return nullptr;

    std::unique_ptr<DDSTextureData> data(new (std::nothrow) DDSTextureData());
    if (!data)
        return nullptr;
    TextureInfo::DataInfo& info = data->m_dataInfo;
    if (ReadU32(bytes + c_offsetPixelFlags) & c_pixelFlagFourCC)
    {
        const uint8_t* fourCC = bytes + c_offsetFourCC;
        if (std::memcmp(fourCC, "DXT", 3) != 0)
            return nullptr;
        switch (fourCC[3])
        {
        case '1':
            info.m_pixelFormat = PF::PF_DXT1;
            break;
        case '2':
        case '3':
            info.m_pixelFormat = PF::PF_DXT3;
            break;
        case '4':
        case '5':
            info.m_pixelFormat = PF::PF_DXT5;
            break;
        default:
            return nullptr;
        }
    }
    else if (!DescribeMasks(bytes, info.m_pixelFormat))
    {
        return nullptr;
    }

    const uint32_t caps2 = ReadU32(bytes + c_offsetCaps2);
    info.m_textureType = (caps2 & c_caps2CubeMap)  ? TextureInfo::TEXTURE_TYPE_CUBE
                         : (caps2 & c_caps2Volume) ? TextureInfo::TEXTURE_TYPE_VOLUME
                                                   : TextureInfo::TEXTURE_TYPE_2D;
    info.m_width = uint16_t(width);
    info.m_height = uint16_t(height);
    info.m_layers = uint16_t(depth >= 2 ? depth : 1);
    // Levels past the 1 x 1 level belong to no image; counting them could also overflow 16 bits.
    const uint32_t mipCount = ReadU32(bytes + c_offsetMipCount);
    info.m_mipmaps = uint16_t(mipCount > 1 ? std::min(mipCount, FullChainLength(width, height)) : 1);
    // A volume's slices halve with its levels, which one layer count for every level cannot
    // describe; its level 0 comes first in the file and is read alone.
    if (info.m_textureType == TextureInfo::TEXTURE_TYPE_VOLUME && info.m_layers >= 2)
        info.m_mipmaps = 1;
    info.m_contentRect = PlinthRectangleT<int32_t>();
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    return data.release();
}

TextureSource::Data* DDSFormat::Read(const uint8_t* bytes, uint32_t length)
{
    std::unique_ptr<DDSTextureData> data(ReadHeader(bytes, length));
    if (!data)
        return nullptr;
    TextureInfo::DataInfo& info = data->m_dataInfo;
    const unsigned fileLayers = info.m_layers;

    // Everything is sized against the file before anything is allocated: a level or layer that
    // runs past the end ends the texture there.
    std::vector<uint64_t> sizes(info.m_mipmaps);
    unsigned levels = info.m_mipmaps;
    unsigned layers = fileLayers;
    uint64_t offset = c_headerEnd;
    for (unsigned level = 0; level < info.m_mipmaps && levels == info.m_mipmaps; ++level)
    {
        sizes[level] = GetLevelSize(info.m_pixelFormat, info.m_width, info.m_height, level);
        for (unsigned layer = 0; layer < fileLayers; ++layer)
        {
            if (sizes[level] > length - offset)
            {
                if (layer == 0)
                {
                    levels = level;
                }
                else
                {
                    // Earlier levels hold at least as many whole layers as this one.
                    layers = layer;
                    levels = level + 1;
                }
                break;
            }
            offset += sizes[level];
        }
    }
    // Without the first image of level 0 there is nothing a consumer could use.
    if (levels == 0)
        return nullptr;

    std::vector<uint32_t> levelSizes(levels);
    for (unsigned level = 0; level < levels; ++level)
        levelSizes[level] = uint32_t(sizes[level]);
    if (!data->CreateMipLevels(levelSizes, layers))
        return nullptr;
    info.m_mipmaps = uint16_t(levels);
    info.m_layers = uint16_t(layers);

    // The file lays out all of its layers per level, also those no longer kept.
    offset = c_headerEnd;
    for (unsigned level = 0; level < levels; ++level)
    {
        std::memcpy(data->GetLevelWritable(level), bytes + offset, size_t(levelSizes[level]) * layers);
        offset += uint64_t(levelSizes[level]) * fileLayers;
    }
    return data.release();
}
} // namespace TextureFileFormat
} // namespace Plinth
