#pragma once

#include "engine/image/texture_source.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
namespace TextureFileFormat
{
// Readers of the engine's own texture files, all little-endian. Each takes the whole file and
// returns new data that points into those bytes (so they must outlive it), or null to decline.

// The oldest header: a single power-of-two image, recognised only by the file's exact length.
class Tex1Format
{
public:
    static TextureSource::Data* Read(const uint8_t* bytes, uint32_t length);
};

// A single power-of-two image with its mip chain, recognised by its version field 4.
class Tex2Format
{
public:
    static TextureSource::Data* Read(const uint8_t* bytes, uint32_t length);
};

// The self-describing container: a full description, a texture-space mesh, and every layer and
// mip level as its own block.
class Tex3Format
{
public:
    // "TEX" followed by the byte 1.
    static constexpr uint32_t c_magic = 0x01584554u;

    static TextureSource::Data* Read(const uint8_t* bytes, uint32_t length);
};

// What the Tex1 and Tex2 readers return: one block, whatever the layer and level asked for.
class SingleBlockTextureData : public TextureSource::Data
{
public:
    SingleBlockTextureData(const uint8_t* block, uint32_t size) : m_block(block), m_size(size) {}
    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override;

private:
    const uint8_t* m_block;
    uint32_t m_size;
};

// What the Tex3 reader returns: block layer * levels + level of the file.
class Tex3TextureData : public TextureSource::Data
{
public:
    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override;

    std::vector<const uint8_t*> m_blocks;
    std::vector<uint32_t> m_blockSizes;
};

// The fewest bytes a block of that format and size can hold; 0 for a format whose blocks cannot
// be sized (an unknown compression). Consumers read whole levels, so readers hold blocks to it.
uint64_t GetMinimumBlockSize(const TextureInfo::PixelFormat& format, unsigned width, unsigned height);
} // namespace TextureFileFormat
} // namespace Plinth
