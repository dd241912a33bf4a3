#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plinth
{
// The mip levels below level 0 of a power-of-two texture of four 8-bit channels, made on the CPU as
// the GL driver's own generation makes them, so a texture uploaded with these levels samples exactly
// as one whose levels the driver generated. Each texel of a level is the mean of a 2x2 block of the
// level above: the two pairs of a row are averaged first, rounding halves up, then the two results
// the same way; a side already 1 texel long stays 1 and its pairs are the texel with itself.
//
// The driver generates its levels with a draw per level, and waits for each before the next: with
// a few hundred textures loading that wait is most of their upload. These levels are made on any
// thread and uploaded as plain images.
class TextureMipChain
{
public:
    // False, leaving the chain empty, for sides that are 0 or not powers of two, or a pixel block
    // shorter than width x height x 4 bytes.
    bool Build(const uint8_t* pixels, uint32_t size, unsigned width, unsigned height);

    // Levels below 0; level 1 is the first.
    unsigned GetLevelCount() const { return static_cast<unsigned>(m_levels.size()); }
    // Null for a level out of range.
    const uint8_t* GetLevel(unsigned level, unsigned& width, unsigned& height) const;
    uint32_t GetByteCount() const { return static_cast<uint32_t>(m_bytes.size()); }

    // The level below one of 8-bit RGBA texels, rows without gaps; the sides may be 1.
    static void HalveRGBA8(const uint8_t* source, unsigned sourceWidth, unsigned sourceHeight, uint8_t* destination);
    // Only the rows [firstRow, endRow) of the level below.
    static void HalveRGBA8Rows(const uint8_t* source, unsigned sourceWidth, unsigned sourceHeight,
                               uint8_t* destination, unsigned firstRow, unsigned endRow);

private:
    struct Level
    {
        size_t offset = 0;
        unsigned width = 0;
        unsigned height = 0;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Level> m_levels;
};
} // namespace Plinth
