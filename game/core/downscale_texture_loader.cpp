#include "game/core/downscale_texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/parallel_bands.h"
#include "engine/core/work_group.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_loader.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"

#include <bit>
#include <cstring>
#include <new>

using Plinth::SmartPtr;
using Plinth::TextureInfo;
using Plinth::TextureManager;

namespace
{
const char c_neverShrunk[] = "textures/ui_bs_logo";
// Enough rows that a band's work outweighs handing it to a worker.
constexpr unsigned c_rowsPerBand = 64;

unsigned int CacheMountId()
{
    static const unsigned int id = StringHash("cache", 5);
    return id;
}

bool BeginsWithIgnoringCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (*text == '\0' || fold(*text) != fold(*prefix))
            return false;
    }
    return true;
}

enum class Shrinking
{
    None,
    // Three colour bytes and a padding byte.
    ColourAndPadding,
    // Three colour bytes and an alpha byte.
    ColourAndAlpha,
};

// Where a pixel's bytes lie in memory: the description reads a pixel as big-endian, and each of its
// endian groups, when there are several, is stored with the groups reversed. -1 when a group is not
// a whole pixel's part.
int StoredByteOf(const TextureInfo::NumberFormat& numberFormat, unsigned described)
{
    const unsigned count = numberFormat.GetEndianGroupCount();
    const unsigned size = numberFormat.GetEndianGroupSize();
    if (count == 1)
        return int(described);
    if (count * size != 4)
        return -1;
    return int((count - 1 - described / size) * size + described % size);
}

// 32 bits a pixel: an X or A channel first, then three 8-bit ones; or three 8-bit channels and an
// 8-bit A last. alphaByte is where alpha lies in each pixel's four bytes.
Shrinking ShrinkingOf(const TextureInfo::PixelFormat& format, int& alphaByte)
{
    using CD = TextureInfo::ChannelDescription;
    if (format.m_compression.m_kind != TextureInfo::Compression::KIND_RAW || format.GetBitsPerPixel() != 32)
        return Shrinking::None;
    const unsigned first = format.m_channels[0].GetType();
    const unsigned last = format.m_channels[3].GetType();
    if (first == CD::CT_X || first == CD::CT_A)
    {
        for (unsigned c = 1; c < 4; ++c)
        {
            if (format.m_channels[c].m_bits != 8)
                return Shrinking::None;
        }
        if (first == CD::CT_X)
            return Shrinking::ColourAndPadding;
        alphaByte = StoredByteOf(format.m_numberFormat, 0);
        return alphaByte < 0 ? Shrinking::None : Shrinking::ColourAndAlpha;
    }
    if (last != CD::CT_A)
        return Shrinking::None;
    for (unsigned c = 0; c < 4; ++c)
    {
        if (format.m_channels[c].m_bits != 8)
            return Shrinking::None;
    }
    alphaByte = StoredByteOf(format.m_numberFormat, 3);
    return alphaByte < 0 ? Shrinking::None : Shrinking::ColourAndAlpha;
}

// A block's colour is sum(c * a) / sum(a), rounded: (2 * sum(c * a) + sum(a)) / (2 * sum(a)), taken
// as a multiplication by the divisor's reciprocal scaled by 2^c_shift and rounded up. The quotient is
// exact while numerator times divisor stays below 2^c_shift: the numerator is at most 511 * sum(a),
// so that holds for sum(a) up to 5.9 million, blocks of up to 152 by 152 opaque pixels, and the
// product with the reciprocal stays below 2^63.
constexpr unsigned c_shift = 55;
constexpr unsigned c_largestReciprocalFactor = 152;

constexpr uint64_t ReciprocalOf(uint64_t alphaSum)
{
    const uint64_t divisor = 2 * alphaSum;
    return ((uint64_t(1) << c_shift) + divisor - 1) / divisor;
}

inline uint8_t Unweighted(uint64_t weightedSum, uint64_t alphaSum, uint64_t reciprocal)
{
    return uint8_t(((2 * weightedSum + alphaSum) * reciprocal) >> c_shift);
}

// The reciprocals of every alpha sum a block of four pixels can have, so halving divides nothing.
struct HalvingReciprocals
{
    constexpr HalvingReciprocals()
    {
        m_of[0] = 0;
        for (uint64_t sum = 1; sum <= 4 * 255; ++sum)
            m_of[sum] = ReciprocalOf(sum);
    }
    uint64_t m_of[4 * 255 + 1] = {};
};
constexpr HalvingReciprocals c_halving;

inline uint32_t LoadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// Each output pixel's alpha the rounded mean of its factor-by-factor block of 4-byte pixels, rows of
// sourceWidth pixels without gaps, and its colour the block's mean weighted by alpha, so a block
// drawn smaller shows the colour of the art it covers: a plain mean would pull in the colour of the
// transparent pixels beside the art, black, and rim every sprite dark. A block without any coverage
// is all zero. The bytes need no alignment. Halving, which every small display does to all the art,
// reads the four pixels as words and looks its reciprocals up.
template <unsigned A>
void WeightedMeanOfBlocks(uint8_t* destination, const uint8_t* source, unsigned newWidth, unsigned newHeight,
                          unsigned sourceWidth, unsigned factor)
{
    static_assert(A < 4);
    constexpr unsigned c0 = A == 0 ? 1 : 0;
    constexpr unsigned c1 = A <= 1 ? 2 : 1;
    constexpr unsigned c2 = A <= 2 ? 3 : 2;
    const size_t stride = size_t(sourceWidth) * 4;
    if (factor == 2)
    {
        for (unsigned y = 0; y < newHeight; ++y)
        {
            const uint8_t* top = source + size_t(2 * y) * stride;
            const uint8_t* below = top + stride;
            uint8_t* out = destination + size_t(y) * newWidth * 4;
            for (unsigned x = 0; x < newWidth; ++x, top += 8, below += 8, out += 4)
            {
                const uint32_t words[4] = {LoadWord(top), LoadWord(top + 4), LoadWord(below),
                                           LoadWord(below + 4)};
                // Most of the art is wholly covered or wholly empty. Equal weights make the
                // weighted mean the plain one, taken for all four bytes at once in 16-bit lanes.
                constexpr uint32_t c_alpha = 0xFFu << (8 * A);
                if ((words[0] & words[1] & words[2] & words[3] & c_alpha) == c_alpha)
                {
                    constexpr uint32_t c_lanes = 0x00FF00FFu;
                    constexpr uint32_t c_half = 0x00020002u;
                    uint32_t even = c_half;
                    uint32_t odd = c_half;
                    for (const uint32_t word : words)
                    {
                        even += word & c_lanes;
                        odd += (word >> 8) & c_lanes;
                    }
                    const uint32_t word = ((even >> 2) & c_lanes) | (((odd >> 2) & c_lanes) << 8);
                    std::memcpy(out, &word, 4);
                    continue;
                }
                if (((words[0] | words[1] | words[2] | words[3]) & c_alpha) == 0)
                {
                    std::memset(out, 0, 4);
                    continue;
                }
                uint32_t alphaSum = 0;
                uint32_t sums[3] = {0, 0, 0};
                for (const uint32_t word : words)
                {
                    const uint32_t alpha = (word >> (8 * A)) & 0xFFu;
                    alphaSum += alpha;
                    sums[0] += ((word >> (8 * c0)) & 0xFFu) * alpha;
                    sums[1] += ((word >> (8 * c1)) & 0xFFu) * alpha;
                    sums[2] += ((word >> (8 * c2)) & 0xFFu) * alpha;
                }
                const uint64_t reciprocal = c_halving.m_of[alphaSum];
                uint8_t pixel[4];
                pixel[A] = uint8_t((alphaSum + 2) >> 2);
                pixel[c0] = Unweighted(sums[0], alphaSum, reciprocal);
                pixel[c1] = Unweighted(sums[1], alphaSum, reciprocal);
                pixel[c2] = Unweighted(sums[2], alphaSum, reciprocal);
                std::memcpy(out, pixel, 4);
            }
        }
        return;
    }
    const uint64_t area = uint64_t(factor) * factor;
    const bool byReciprocal = factor <= c_largestReciprocalFactor;
    for (unsigned y = 0; y < newHeight; ++y)
    {
        for (unsigned x = 0; x < newWidth; ++x)
        {
            uint64_t alphaSum = 0;
            uint64_t sums[3] = {0, 0, 0};
            for (unsigned dy = 0; dy < factor; ++dy)
            {
                const uint8_t* pixel = source + size_t(y * factor + dy) * stride + size_t(x) * factor * 4;
                for (unsigned dx = 0; dx < factor; ++dx, pixel += 4)
                {
                    const uint32_t alpha = pixel[A];
                    alphaSum += alpha;
                    sums[0] += uint32_t(pixel[c0]) * alpha;
                    sums[1] += uint32_t(pixel[c1]) * alpha;
                    sums[2] += uint32_t(pixel[c2]) * alpha;
                }
            }
            uint8_t* out = destination + (size_t(y) * newWidth + x) * 4;
            out[A] = uint8_t((alphaSum + area / 2) / area);
            const unsigned colours[3] = {c0, c1, c2};
            if (alphaSum == 0)
            {
                for (const unsigned c : colours)
                    out[c] = 0;
            }
            else if (byReciprocal)
            {
                const uint64_t reciprocal = ReciprocalOf(alphaSum);
                for (unsigned c = 0; c < 3; ++c)
                    out[colours[c]] = Unweighted(sums[c], alphaSum, reciprocal);
            }
            else
            {
                for (unsigned c = 0; c < 3; ++c)
                    out[colours[c]] = uint8_t((2 * sums[c] + alphaSum) / (2 * alphaSum));
            }
        }
    }
}

void WeightedMeanOfBlocks(uint8_t* destination, const uint8_t* source, unsigned newWidth, unsigned newHeight,
                          unsigned sourceWidth, unsigned factor, int alphaByte)
{
    switch (alphaByte)
    {
    case 0:
        return WeightedMeanOfBlocks<0>(destination, source, newWidth, newHeight, sourceWidth, factor);
    case 1:
        return WeightedMeanOfBlocks<1>(destination, source, newWidth, newHeight, sourceWidth, factor);
    case 2:
        return WeightedMeanOfBlocks<2>(destination, source, newWidth, newHeight, sourceWidth, factor);
    default:
        return WeightedMeanOfBlocks<3>(destination, source, newWidth, newHeight, sourceWidth, factor);
    }
}
} // namespace

// One owned block, answered for every layer and level.
class DownScaleTextureLoader::ShrunkData : public Plinth::TextureSource::Data
{
public:
    ~ShrunkData() override { delete[] m_block; }

    const uint8_t* GetLayer(unsigned, unsigned, uint32_t& size) const override
    {
        size = m_size;
        return m_block;
    }

    uint8_t* m_block = nullptr;
    uint32_t m_size = 0;
};

SmartPtr<Plinth::Texture> DownScaleTextureLoader::LoadImage(const char* path, bool enabled, int factor)
{
    if (path == nullptr || path[0] == '\0')
        return SmartPtr<Plinth::Texture>();
    if (factor <= 1 || !enabled || BeginsWithIgnoringCase(path, c_neverShrunk))
        return TextureManager::GetInstance()->Load(path);

    Plinth::AsciiString shrunkPath("downscaled_textures_");
    shrunkPath.Append(char('0' + factor));
    shrunkPath.Append('/');
    shrunkPath.Append(path);
    if (Plinth::File::Exists(shrunkPath._GetPtr(), CacheMountId()))
        return TextureManager::GetInstance()->Load(shrunkPath._GetPtr(), 0u);

    if (SmartPtr<Plinth::Texture> live = TextureManager::GetInstance()->Find(path))
        return live;

    SmartPtr<Plinth::TextureLoader> base = Plinth::TextureLoader::CreateLoader(path, nullptr);
    // Nothing to shrink: the manager reports the file and answers its placeholder.
    if (!base)
        return TextureManager::GetInstance()->Load(path);
    SmartPtr<Plinth::TextureSource> source(
        new DownScaleTextureLoader(SmartPtr<Plinth::TextureSource>(base), unsigned(factor), shrunkPath));
    if (SmartPtr<Plinth::Texture> shrunk = TextureManager::GetInstance()->Load(shrunkPath._GetPtr(), source))
        return shrunk;
    // A file that opens but does not decode: the manager reports it by its own name and answers
    // its placeholder.
    return TextureManager::GetInstance()->Load(path);
}

DownScaleTextureLoader::DownScaleTextureLoader(const SmartPtr<Plinth::TextureSource>& base, unsigned factor,
                                               const Plinth::AsciiString& shrunkPath)
    : m_baseSource(base), m_factor(factor), m_name(shrunkPath)
{
    m_debugText = "(DownScaleTextureLoader)";
    m_debugText.Append(m_baseSource->Debug_ToString());
}

DownScaleTextureLoader::~DownScaleTextureLoader()
{
    delete m_lockedData;
}

const Plinth::TextureSource::Data* DownScaleTextureLoader::LockLayers()
{
    if (m_lockCount++ > 0)
        return m_lockedData;

    Plinth::TextureSource::AutoLock base(m_baseSource);
    if (!base)
    {
        m_lockCount = 0;
        return nullptr;
    }
    const Data* full = base.GetData();
    ShrunkData* data = new (std::nothrow) ShrunkData();
    if (data == nullptr)
    {
        m_lockCount = 0;
        return nullptr;
    }
    data->m_dataInfo = full->m_dataInfo;
    data->m_meshVertices = full->m_meshVertices;
    data->m_meshIndices = full->m_meshIndices;
    data->m_userValue = full->m_userValue;
    data->m_dataInfo.m_layers = 1;
    data->m_dataInfo.m_mipmaps = 1;

    uint32_t size = 0;
    const uint8_t* block = full->GetLayer(0, 0, size);
    const unsigned width = full->m_dataInfo.m_width;
    const unsigned height = full->m_dataInfo.m_height;
    const unsigned newWidth = width / m_factor;
    const unsigned newHeight = height / m_factor;
    // A block shorter than its description, or an image smaller than one block, stays as it is.
    int alphaByte = 3;
    const Shrinking shrinking = ShrinkingOf(full->m_dataInfo.m_pixelFormat, alphaByte);
    if (block != nullptr && shrinking != Shrinking::None && newWidth > 0 && newHeight > 0 &&
        uint64_t(size) >= uint64_t(width) * height * 4)
    {
        const uint32_t shrunkSize = newWidth * newHeight * 4;
        data->m_block = new (std::nothrow) uint8_t[shrunkSize];
        if (data->m_block != nullptr && shrinking == Shrinking::ColourAndAlpha)
        {
            // The art at every start on a small display: straight from the file's bytes, its rows
            // shared with the workers, as each output row reads only its own block of rows.
            uint8_t* const shrunk = data->m_block;
            const unsigned factor = m_factor;
            const auto rows = [&](unsigned first, unsigned end) {
                WeightedMeanOfBlocks(shrunk + size_t(first) * newWidth * 4,
                                     block + size_t(first) * factor * width * 4, newWidth, end - first, width, factor,
                                     alphaByte);
            };
            Plinth::RunInBands(newHeight, c_rowsPerBand, rows, Plinth::WorkGroup::GetInstance());
            data->m_size = shrunkSize;
        }
        else if (data->m_block != nullptr)
        {
            // Words, so the pixels can be read as native 32-bit values whatever the block's alignment.
            uint32_t* source = new (std::nothrow) uint32_t[size_t(width) * height];
            uint32_t* destination = new (std::nothrow) uint32_t[size_t(newWidth) * newHeight];
            if (source != nullptr && destination != nullptr)
            {
                std::memcpy(source, block, size_t(width) * height * 4);
                DownScaleRGB(destination, source, newWidth, newHeight, width, height, m_factor);
                std::memcpy(data->m_block, destination, shrunkSize);
                data->m_size = shrunkSize;
            }
            delete[] source;
            delete[] destination;
        }
        if (data->m_size != 0)
        {
            data->m_dataInfo.m_width = uint16_t(newWidth);
            data->m_dataInfo.m_height = uint16_t(newHeight);
        }
    }
    if (data->m_size == 0 && block != nullptr && size > 0)
    {
        delete[] data->m_block;
        data->m_block = new (std::nothrow) uint8_t[size];
        if (data->m_block != nullptr)
        {
            std::memcpy(data->m_block, block, size);
            data->m_size = size;
        }
    }
    m_lockedData = data;
    return data;
}

void DownScaleTextureLoader::UnlockLayers(const Data* data)
{
    if (data == nullptr || data != m_lockedData)
        return;
    if (--m_lockCount > 0)
        return;
    m_lockCount = 0;
    delete m_lockedData;
    m_lockedData = nullptr;
}

uint32_t DownScaleTextureLoader::GetHash()
{
    return m_baseSource->GetHash();
}

const char* DownScaleTextureLoader::Debug_ToString()
{
    return m_debugText._GetPtr();
}

void DownScaleTextureLoader::DownScaleRGB(uint32_t* destination, const uint32_t* source, unsigned newWidth,
                                          unsigned newHeight, unsigned sourceWidth, unsigned sourceHeight,
                                          unsigned factor)
{
    if (destination == nullptr || source == nullptr || factor == 0 ||
        uint64_t(newWidth) * factor > sourceWidth || uint64_t(newHeight) * factor > sourceHeight)
        return;
    const uint64_t area = uint64_t(factor) * factor;
    for (unsigned y = 0; y < newHeight; ++y)
    {
        for (unsigned x = 0; x < newWidth; ++x)
        {
            uint64_t sums[3] = {0, 0, 0};
            uint32_t top = 0;
            for (unsigned dy = 0; dy < factor; ++dy)
            {
                const uint32_t* row = source + size_t(y * factor + dy) * sourceWidth + size_t(x) * factor;
                for (unsigned dx = 0; dx < factor; ++dx)
                {
                    const uint32_t pixel = row[dx];
                    sums[0] += pixel & 0xFFu;
                    sums[1] += (pixel >> 8) & 0xFFu;
                    sums[2] += (pixel >> 16) & 0xFFu;
                    if ((pixel >> 24) > top)
                        top = pixel >> 24;
                }
            }
            destination[size_t(y) * newWidth + x] = uint32_t(sums[0] / area) | uint32_t(sums[1] / area) << 8 |
                                                    uint32_t(sums[2] / area) << 16 | top << 24;
        }
    }
}

void DownScaleTextureLoader::DownScaleRGBA(uint32_t* destination, const uint32_t* source, unsigned newWidth,
                                           unsigned newHeight, unsigned sourceWidth, unsigned sourceHeight,
                                           unsigned factor)
{
    if (destination == nullptr || source == nullptr || factor == 0 ||
        uint64_t(newWidth) * factor > sourceWidth || uint64_t(newHeight) * factor > sourceHeight)
        return;
    // The top byte of a native word.
    constexpr int c_alphaByte = std::endian::native == std::endian::little ? 3 : 0;
    WeightedMeanOfBlocks(reinterpret_cast<uint8_t*>(destination), reinterpret_cast<const uint8_t*>(source),
                         newWidth, newHeight, sourceWidth, factor, c_alphaByte);
}
