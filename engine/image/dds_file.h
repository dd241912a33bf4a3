#pragma once

#include "engine/image/texture_source.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
namespace TextureFileFormat
{
// One channel found in the bit masks of an uncompressed DDS pixel format. Sorting puts the larger
// mask first, which is the order of the channels from the pixel value's most significant bits.
struct ChannelMapping
{
    uint32_t m_mask = 0;
    uint8_t m_bits = 0;
    uint8_t m_type = 0;

    bool operator<(const ChannelMapping& other) const { return m_mask > other.m_mask; }
};

// What the DDS reader returns: its own copy of every mip level, each level's layers back to back.
class DDSTextureData : public TextureSource::Data
{
public:
    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override;

    // Allocates one block of level size x layers bytes per level; false (and no levels) when an
    // allocation fails.
    bool CreateMipLevels(const std::vector<uint32_t>& levelSizes, unsigned layers);
    uint8_t* GetLevelWritable(unsigned level);

private:
    struct MipLevel
    {
        std::unique_ptr<uint8_t[]> m_block;
        uint32_t m_size = 0;
    };
    std::vector<MipLevel> m_levels;
};

// DirectDraw Surface files: "DDS " and a 124-byte header, then every mip level in turn and,
// within a level, every layer. DXT1 to DXT5 data is kept compressed; other files must describe
// their pixels by bit masks.
class DDSFormat
{
public:
    static constexpr uint32_t c_headerEnd = 128;

    // New data with its own copy of the pixels, or null to decline. A file cut short keeps the
    // levels and layers it holds whole, but one without the whole first image of level 0 is
    // declined.
    static TextureSource::Data* Read(const uint8_t* bytes, uint32_t length);

    // The description of the file's pixels, or null when this is no DDS file this reader takes.
    static DDSTextureData* ReadHeader(const uint8_t* bytes, uint32_t length);

    // The bytes of mip level `level` of one layer as the file lays them out.
    static uint64_t GetLevelSize(const TextureInfo::PixelFormat& format, unsigned width, unsigned height,
                                 unsigned level);
};
} // namespace TextureFileFormat
} // namespace Plinth
