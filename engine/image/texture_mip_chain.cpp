#include "engine/image/texture_mip_chain.h"

#include "engine/core/parallel_bands.h"
#include "engine/core/work_group.h"

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace
{
// Enough texels that a band outweighs handing it to a worker.
constexpr unsigned c_texelsPerBand = 64 * 1024;

bool IsPowerOfTwo(unsigned value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The four bytes of two texels averaged byte by byte, halves rounded up: (a + b + 1) / 2 is
// (a | b) - ((a ^ b) >> 1), with the shift kept from carrying a bit into the next byte.
inline uint32_t MeanRoundingUp(uint32_t a, uint32_t b)
{
    return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

inline uint32_t LoadTexel(const uint8_t* at)
{
    uint32_t texel;
    std::memcpy(&texel, at, sizeof(texel));
    return texel;
}
} // namespace

void TextureMipChain::HalveRGBA8(const uint8_t* source, unsigned sourceWidth, unsigned sourceHeight,
                                 uint8_t* destination)
{
    HalveRGBA8Rows(source, sourceWidth, sourceHeight, destination, 0, sourceHeight > 1 ? sourceHeight / 2 : 1);
}

void TextureMipChain::HalveRGBA8Rows(const uint8_t* source, unsigned sourceWidth, unsigned sourceHeight,
                                     uint8_t* destination, unsigned firstRow, unsigned endRow)
{
    const unsigned width = sourceWidth > 1 ? sourceWidth / 2 : 1;
    const size_t rowBytes = size_t(sourceWidth) * 4u;
    // A side of 1 pairs each texel with itself.
    const size_t nextTexel = sourceWidth > 1 ? 4u : 0u;
    const size_t texelStep = sourceWidth > 1 ? 8u : 4u;
    const size_t nextRow = sourceHeight > 1 ? rowBytes : 0u;
    const size_t rowStep = sourceHeight > 1 ? 2u * rowBytes : rowBytes;
    for (unsigned y = firstRow; y < endRow; ++y)
    {
        const uint8_t* top = source + size_t(y) * rowStep;
        const uint8_t* bottom = top + nextRow;
        uint8_t* out = destination + size_t(y) * width * 4u;
        for (unsigned x = 0; x < width; ++x)
        {
            const size_t left = size_t(x) * texelStep;
            const uint32_t upper = MeanRoundingUp(LoadTexel(top + left), LoadTexel(top + left + nextTexel));
            const uint32_t lower = MeanRoundingUp(LoadTexel(bottom + left), LoadTexel(bottom + left + nextTexel));
            const uint32_t mean = MeanRoundingUp(upper, lower);
            std::memcpy(out + size_t(x) * 4u, &mean, sizeof(mean));
        }
    }
}

bool TextureMipChain::Build(const uint8_t* pixels, uint32_t size, unsigned width, unsigned height)
{
    m_bytes.clear();
    m_levels.clear();
    if (pixels == nullptr || !IsPowerOfTwo(width) || !IsPowerOfTwo(height) ||
        uint64_t(size) < uint64_t(width) * uint64_t(height) * 4u)
        return false;

    size_t total = 0;
    for (unsigned w = width, h = height; w > 1 || h > 1;)
    {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        m_levels.push_back(Level{total, w, h});
        total += size_t(w) * h * 4u;
    }
    m_bytes.resize(total);
    const uint8_t* above = pixels;
    unsigned aboveWidth = width;
    unsigned aboveHeight = height;
    for (const Level& level : m_levels)
    {
        uint8_t* destination = m_bytes.data() + level.offset;
        // A level's rows depend only on the level above, so the workers share them; the levels
        // themselves go one after another.
        const auto rows = [&](unsigned first, unsigned end) {
            HalveRGBA8Rows(above, aboveWidth, aboveHeight, destination, first, end);
        };
        RunInBands(level.height, std::max(c_texelsPerBand / level.width, 1u), rows, WorkGroup::GetInstance());
        above = destination;
        aboveWidth = level.width;
        aboveHeight = level.height;
    }
    return true;
}

const uint8_t* TextureMipChain::GetLevel(unsigned level, unsigned& width, unsigned& height) const
{
    if (level == 0 || level > m_levels.size())
        return nullptr;
    const Level& found = m_levels[level - 1];
    width = found.width;
    height = found.height;
    return m_bytes.data() + found.offset;
}
} // namespace Plinth
