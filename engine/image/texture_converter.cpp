#include "engine/image/texture_converter.h"

#include "engine/core/parallel_bands.h"
#include "engine/core/work_group.h"
#include "engine/image/texture_compression.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace Plinth
{
namespace
{
using CD = TextureInfo::ChannelDescription;

// Conversion results are mostly short-lived (converted, uploaded, freed) and come one after another
// while textures load. A fresh block of an image's size comes from the kernel a page at a time, each
// page faulted in and zeroed on first write, and goes back to it when freed: for a large image that
// costs more than the conversion itself. So the block of the last large result freed is kept for the
// next result it fits, at most one block and only within these sizes (up to a 2048 x 2048 RGBA
// image, so what stays held is bounded).
class SpareBlock
{
public:
    static constexpr size_t c_smallest = size_t(256) << 10;
    static constexpr size_t c_largest = size_t(16) << 20;

    // A block of at least `size` bytes, and its capacity.
    static uint8_t* Take(size_t size, size_t& capacity)
    {
        if (size >= c_smallest && size <= c_largest)
        {
            Spare& spare = Get();
            std::lock_guard<std::mutex> lock(spare.m_mutex);
            // A block much larger than the image would hold memory the image does not use.
            if (spare.m_block != nullptr && spare.m_capacity >= size && spare.m_capacity / 2 <= size)
            {
                uint8_t* block = spare.m_block;
                capacity = spare.m_capacity;
                spare.m_block = nullptr;
                spare.m_capacity = 0;
                return block;
            }
        }
        capacity = size;
        return new (std::nothrow) uint8_t[size > 0 ? size : 1];
    }

    static void Give(uint8_t* block, size_t capacity)
    {
        if (block == nullptr)
            return;
        if (capacity >= c_smallest && capacity <= c_largest)
        {
            Spare& spare = Get();
            std::lock_guard<std::mutex> lock(spare.m_mutex);
            std::swap(block, spare.m_block);
            spare.m_capacity = capacity;
        }
        delete[] block;
    }

private:
    struct Spare
    {
        std::mutex m_mutex;
        uint8_t* m_block = nullptr;
        size_t m_capacity = 0;
    };

    // Never destroyed: results may be freed by static destructors after this file's own have run.
    static Spare& Get()
    {
        static Spare* s_spare = new Spare();
        return *s_spare;
    }
};

// The data TryConvert returns: every block in one allocation, layer by layer and, within a
// layer, by mip level.
class ConvertedData : public TextureSource::Data
{
public:
    ConvertedData() = default;
    ~ConvertedData() override { SpareBlock::Give(m_block, m_capacity); }
    ConvertedData(const ConvertedData&) = delete;
    ConvertedData& operator=(const ConvertedData&) = delete;

    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override
    {
        if (layer >= m_layers || level >= m_levels)
        {
            size = 0;
            return nullptr;
        }
        const size_t index = size_t(layer) * m_levels + level;
        size = m_sizes[index];
        return m_block + m_offsets[index];
    }

    uint8_t* GetLayerWritable(unsigned layer, unsigned level, uint32_t& size)
    {
        return const_cast<uint8_t*>(GetLayer(layer, level, size));
    }

    bool Allocate(unsigned layers, unsigned levels, unsigned bytesPerPixel, unsigned width, unsigned height)
    {
        m_layers = layers;
        m_levels = levels;
        m_sizes.resize(size_t(layers) * levels);
        m_offsets.resize(size_t(layers) * levels);
        uint64_t total = 0;
        for (unsigned layer = 0; layer < layers; ++layer)
        {
            for (unsigned level = 0; level < levels; ++level)
            {
                const uint64_t w = std::max(width >> level, 1u);
                const uint64_t h = std::max(height >> level, 1u);
                const uint64_t size = uint64_t(bytesPerPixel) * w * h;
                if (size > 0xFFFFFFFFu || total + size > 0xFFFFFFFFu)
                    return false;
                m_sizes[size_t(layer) * levels + level] = uint32_t(size);
                m_offsets[size_t(layer) * levels + level] = size_t(total);
                total += size;
            }
        }
        // Level 0 of every layer is written whole by the conversion; only the other levels are zeroed,
        // so they hold no stale heap bytes, and a large image is not written twice.
        SpareBlock::Give(m_block, m_capacity);
        m_block = SpareBlock::Take(size_t(total), m_capacity);
        if (m_block == nullptr)
            return false;
        for (unsigned layer = 0; layer < layers; ++layer)
        {
            for (unsigned level = 1; level < levels; ++level)
            {
                const size_t index = size_t(layer) * levels + level;
                std::memset(m_block + m_offsets[index], 0, m_sizes[index]);
            }
        }
        return true;
    }

private:
    uint8_t* m_block = nullptr;
    size_t m_capacity = 0;
    std::vector<uint32_t> m_sizes;
    std::vector<size_t> m_offsets;
    unsigned m_layers = 0;
    unsigned m_levels = 0;
};

// Slots of the per-type values: X, A, R, G, B, L, and one that swallows unknown types.
constexpr unsigned c_slotCount = 7;
constexpr unsigned c_unknownSlot = 6;

unsigned SlotOf(unsigned type)
{
    return type <= CD::CT_L ? type : c_unknownSlot;
}

// Bit of each colour type in the sets of the fill rules.
unsigned ColourBit(unsigned type)
{
    switch (type)
    {
    case CD::CT_R:
        return 1;
    case CD::CT_G:
        return 2;
    case CD::CT_B:
        return 4;
    case CD::CT_L:
        return 8;
    default:
        return 0;
    }
}

enum FillRule : uint8_t
{
    FILL_NONE = 0,
    FILL_LUMINANCE_FROM_RGB = 1,
    FILL_COLOUR_FROM_LUMINANCE = 2,
};

// Keyed by (source colour set << 4) | missing set. A function-static table is built once, and
// safely when two threads convert for the first time together.
const FillRule* GetFillRules()
{
    static const struct Table
    {
        FillRule rules[256] = {};
        Table()
        {
            rules[(0x7 << 4) | 0x8] = FILL_LUMINANCE_FROM_RGB;
            for (unsigned missing = 1; missing <= 7; ++missing)
                rules[(0x8 << 4) | missing] = FILL_COLOUR_FROM_LUMINANCE;
        }
    } table;
    return table.rules;
}

struct ChannelPlan
{
    unsigned slot;
    unsigned bits;
    // Distance of the channel's lowest bit from the pixel value's lowest bit (pixels of up to 8
    // bytes) and of its first bit from the pixel's first bit (all pixels).
    unsigned shift;
    unsigned start;
};

struct ConversionPlan
{
    ChannelPlan from[4];
    ChannelPlan to[4];
    unsigned fromBytes;
    unsigned toBytes;
    FillRule fill;
    unsigned missing;
};

uint64_t MaskOf(unsigned bits)
{
    return bits >= 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1);
}

uint64_t Widen(uint64_t value, unsigned from, unsigned to)
{
    if (from >= to)
        return from - to >= 64 ? 0 : value >> (from - to);
    if (value == 0)
        return 0;
    const unsigned grow = to - from;
    return ((value << grow) | MaskOf(grow)) & MaskOf(to);
}

uint64_t ReadBits(const uint8_t* pixel, unsigned start, unsigned bits)
{
    uint64_t value = 0;
    for (unsigned i = 0; i < bits; ++i)
    {
        const unsigned bit = start + i;
        value = (value << 1) | ((pixel[bit >> 3] >> (7 - (bit & 7))) & 1);
    }
    return value;
}

void WriteBits(uint8_t* pixel, unsigned start, unsigned bits, uint64_t value)
{
    for (unsigned i = 0; i < bits; ++i)
    {
        const unsigned bit = start + i;
        const uint8_t mask = uint8_t(0x80 >> (bit & 7));
        if ((value >> (bits - 1 - i)) & 1)
            pixel[bit >> 3] |= mask;
        else
            pixel[bit >> 3] &= uint8_t(~mask);
    }
}

bool BuildPlan(const TextureInfo::PixelFormat& from, const TextureInfo::PixelFormat& to, ConversionPlan& plan)
{
    unsigned sourceSet = 0;
    unsigned targetSet = 0;
    unsigned position = 0;
    const unsigned fromBits = from.GetBitsPerPixel();
    for (unsigned i = 0; i < 4; ++i)
    {
        const CD& channel = from.m_channels[i];
        if (channel.m_bits > 64)
            return false;
        // An absent channel reads no bits into X.
        plan.from[i] = {channel.m_bits ? SlotOf(channel.GetType()) : unsigned(CD::CT_X), channel.m_bits,
                        fromBits - position - channel.m_bits, position};
        position += channel.m_bits;
        if (channel.m_bits)
            sourceSet |= ColourBit(channel.GetType());
    }
    position = 0;
    const unsigned toBits = to.GetBitsPerPixel();
    for (unsigned i = 0; i < 4; ++i)
    {
        const CD& channel = to.m_channels[i];
        if (channel.m_bits > 64)
            return false;
        plan.to[i] = {SlotOf(channel.GetType()), channel.m_bits, toBits - position - channel.m_bits,
                      position};
        position += channel.m_bits;
        if (channel.m_bits)
            targetSet |= ColourBit(channel.GetType());
    }
    plan.fromBytes = fromBits / 8;
    plan.toBytes = toBits / 8;
    plan.missing = targetSet & ~sourceSet;
    plan.fill = plan.missing ? GetFillRules()[(sourceSet << 4) | plan.missing] : FILL_NONE;
    return true;
}

void FillMissing(const ConversionPlan& plan, uint64_t* values, unsigned* bits)
{
    if (plan.fill == FILL_LUMINANCE_FROM_RGB)
    {
        uint64_t sum = 0;
        for (unsigned slot : {unsigned(CD::CT_R), unsigned(CD::CT_G), unsigned(CD::CT_B)})
        {
            const uint64_t top = bits[slot] == 0 ? 0 : values[slot] << (64 - bits[slot]);
            sum += top / 3;
        }
        values[CD::CT_L] = sum;
        bits[CD::CT_L] = 64;
    }
    else if (plan.fill == FILL_COLOUR_FROM_LUMINANCE)
    {
        for (unsigned slot : {unsigned(CD::CT_R), unsigned(CD::CT_G), unsigned(CD::CT_B)})
        {
            if (plan.missing & ColourBit(slot))
            {
                values[slot] = values[CD::CT_L];
                bits[slot] = bits[CD::CT_L];
            }
        }
    }
}

void ConvertPixels(const ConversionPlan& plan, const uint8_t* source, uint8_t* target, size_t count)
{
    const bool packed = plan.fromBytes <= 8 && plan.toBytes <= 8;
    for (size_t n = 0; n < count; ++n, source += plan.fromBytes, target += plan.toBytes)
    {
        // Every type starts empty, so a target channel that no source channel or fill rule
        // supplies is written as 0; alpha starts opaque.
        uint64_t values[c_slotCount] = {0, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
        unsigned bits[c_slotCount] = {0, 32, 0, 0, 0, 0, 0};
        if (packed)
        {
            uint64_t word = 0;
            for (unsigned i = 0; i < plan.fromBytes; ++i)
                word = (word << 8) | source[i];
            for (const ChannelPlan& channel : plan.from)
            {
                values[channel.slot] =
                    channel.shift >= 64 ? 0 : (word >> channel.shift) & MaskOf(channel.bits);
                bits[channel.slot] = channel.bits;
            }
        }
        else
        {
            for (const ChannelPlan& channel : plan.from)
            {
                values[channel.slot] = ReadBits(source, channel.start, channel.bits);
                bits[channel.slot] = channel.bits;
            }
        }
        if (plan.fill != FILL_NONE)
            FillMissing(plan, values, bits);
        if (packed)
        {
            uint64_t word = 0;
            for (const ChannelPlan& channel : plan.to)
            {
                if (channel.bits == 0 || channel.shift >= 64)
                    continue;
                word |= Widen(values[channel.slot], bits[channel.slot], channel.bits) << channel.shift;
            }
            for (unsigned i = plan.toBytes; i-- > 0; word >>= 8)
                target[i] = uint8_t(word);
        }
        else
        {
            std::memset(target, 0, plan.toBytes);
            for (const ChannelPlan& channel : plan.to)
                WriteBits(target, channel.start, channel.bits,
                          Widen(values[channel.slot], bits[channel.slot], channel.bits));
        }
    }
}

// Most conversions only move whole bytes: formats whose channels are all 8 bits, where the target's
// channels are a subset of the source's. These are planned once as a byte map (folding in the
// endian swaps when a swap unit is one pixel) and run without the bit-level rule; everything else
// takes the general path. What a target byte gets when no source byte supplies it.
struct ByteShuffle
{
    unsigned fromBytes;
    unsigned toBytes;
    // Source byte of each stored target byte, or -1 for the constant below.
    int source[8];
    uint8_t constant[8];
};

// The stored position of each byte of a pixel in the big-endian order the plans use; false when the
// format's swap unit is not exactly one pixel.
bool StoredOrder(const TextureInfo::NumberFormat& numberFormat, unsigned pixelBytes, unsigned* order)
{
    const unsigned count = numberFormat.GetEndianGroupCount();
    const unsigned size = numberFormat.GetEndianGroupSize();
    if (count == 1)
    {
        for (unsigned b = 0; b < pixelBytes; ++b)
            order[b] = b;
        return true;
    }
    if (count * size != pixelBytes)
        return false;
    for (unsigned group = 0; group < count; ++group)
    {
        for (unsigned r = 0; r < size; ++r)
            order[group * size + r] = (count - 1 - group) * size + r;
    }
    return true;
}

bool BuildByteShuffle(const ConversionPlan& plan, const TextureInfo::PixelFormat& from,
                      const TextureInfo::PixelFormat& to, ByteShuffle& shuffle)
{
    if (plan.fill != FILL_NONE || plan.fromBytes == 0 || plan.fromBytes > 8 || plan.toBytes == 0 ||
        plan.toBytes > 8)
        return false;
    for (unsigned i = 0; i < 4; ++i)
    {
        if ((plan.from[i].bits != 0 && plan.from[i].bits != 8) ||
            (plan.to[i].bits != 0 && plan.to[i].bits != 8))
            return false;
    }
    unsigned fromOrder[8];
    unsigned toOrder[8];
    if (!StoredOrder(from.m_numberFormat, plan.fromBytes, fromOrder) ||
        !StoredOrder(to.m_numberFormat, plan.toBytes, toOrder))
        return false;
    shuffle.fromBytes = plan.fromBytes;
    shuffle.toBytes = plan.toBytes;
    for (unsigned t = 0; t < plan.toBytes; ++t)
    {
        shuffle.source[t] = -1;
        shuffle.constant[t] = 0;
    }
    for (const ChannelPlan& target : plan.to)
    {
        if (target.bits == 0)
            continue;
        // The general rule lets a later source channel of the same type win, so the search does too.
        int big = -1;
        for (const ChannelPlan& channel : plan.from)
        {
            if (channel.bits != 0 && channel.slot == target.slot)
                big = int(channel.start / 8);
        }
        const unsigned stored = toOrder[target.start / 8];
        if (big >= 0)
            shuffle.source[stored] = int(fromOrder[big]);
        else
            shuffle.constant[stored] = target.slot == unsigned(CD::CT_A) ? 0xFF : 0;
    }
    return true;
}

template <unsigned FromBytes, unsigned ToBytes>
void ShuffleFixed(const ByteShuffle& shuffle, const uint8_t* source, uint8_t* target, size_t count)
{
    int map[ToBytes];
    uint8_t constant[ToBytes];
    for (unsigned t = 0; t < ToBytes; ++t)
    {
        map[t] = shuffle.source[t];
        constant[t] = shuffle.constant[t];
    }
    for (size_t n = 0; n < count; ++n, source += FromBytes, target += ToBytes)
    {
        for (unsigned t = 0; t < ToBytes; ++t)
            target[t] = map[t] >= 0 ? source[map[t]] : constant[t];
    }
}

// Four bytes to four as whole words: the byte picks become shifts and masks that are the same for
// every pixel, which the compiler turns into vector code where a byte-indexed map stays scalar.
void ShuffleWords(const ByteShuffle& shuffle, const uint8_t* __restrict source, uint8_t* __restrict target,
                  size_t count)
{
    unsigned shift[4];
    uint32_t mask[4];
    uint32_t fill = 0;
    for (unsigned t = 0; t < 4; ++t)
    {
        const bool fromSource = shuffle.source[t] >= 0;
        shift[t] = fromSource ? 8u * unsigned(shuffle.source[t]) : 0u;
        mask[t] = fromSource ? 0xFFu : 0u;
        if (!fromSource)
            fill |= uint32_t(shuffle.constant[t]) << (8 * t);
    }
    const auto pick = [&](auto in)
    {
        return fill | ((in >> shift[0]) & mask[0]) | (((in >> shift[1]) & mask[1]) << 8) |
               (((in >> shift[2]) & mask[2]) << 16) | (((in >> shift[3]) & mask[3]) << 24);
    };
    // Four pixels a step in one vector register; the optimiser at the build's level leaves a plain
    // loop of this shape scalar.
    using Words = uint32_t __attribute__((vector_size(16)));
    size_t n = 0;
    for (; n + 4 <= count; n += 4)
    {
        Words in;
        std::memcpy(&in, source + 4 * n, sizeof(in));
        const Words out = pick(in);
        std::memcpy(target + 4 * n, &out, sizeof(out));
    }
    for (; n < count; ++n)
    {
        uint32_t in;
        std::memcpy(&in, source + 4 * n, 4);
        const uint32_t out = pick(in);
        std::memcpy(target + 4 * n, &out, 4);
    }
}

void ShufflePixels(const ByteShuffle& shuffle, const uint8_t* source, uint8_t* target, size_t count)
{
    // Byte t of a word read from memory is stored byte t only on a little-endian machine.
    if constexpr (std::endian::native == std::endian::little)
    {
        if (shuffle.fromBytes == 4 && shuffle.toBytes == 4)
            return ShuffleWords(shuffle, source, target, count);
    }
    if (shuffle.fromBytes == 4 && shuffle.toBytes == 4)
        return ShuffleFixed<4, 4>(shuffle, source, target, count);
    if (shuffle.fromBytes == 3 && shuffle.toBytes == 4)
        return ShuffleFixed<3, 4>(shuffle, source, target, count);
    if (shuffle.fromBytes == 4 && shuffle.toBytes == 3)
        return ShuffleFixed<4, 3>(shuffle, source, target, count);
    if (shuffle.fromBytes == 3 && shuffle.toBytes == 3)
        return ShuffleFixed<3, 3>(shuffle, source, target, count);
    for (size_t n = 0; n < count; ++n, source += shuffle.fromBytes, target += shuffle.toBytes)
    {
        for (unsigned t = 0; t < shuffle.toBytes; ++t)
            target[t] = shuffle.source[t] >= 0 ? source[shuffle.source[t]] : shuffle.constant[t];
    }
}

// The formats of one or two bytes a pixel (L8, LA8, RGB565, RGBA4444, RGBA5551) and the ones whose
// channels are whole bytes (RGBA8 and its orders) convert pixel by pixel through tables worked out
// once with the bit-level rule itself, so a table gives exactly what the rule gives:
// - indexed: every possible source pixel (256 or 65536 of them) has its target pixel in the table;
// - separable: each target channel comes from one source byte, so the target pixel is a constant
//   (the channels no source byte supplies) or-ed with one table entry per source byte.
// Both need the endian swaps to stay inside one pixel. Tables are kept for the format pairs used
// last, as textures of one format come in runs.
struct PixelTable
{
    bool indexed = false;
    unsigned fromBytes = 0;
    unsigned toBytes = 0;
    uint32_t constant = 0;
    // Target pixels as stored, in the first toBytes bytes of each entry's memory.
    std::vector<uint32_t> entries;
};

constexpr unsigned c_tablePixelMinimum = 64;
// Enough pixels that a run outweighs handing it to a worker.
constexpr unsigned c_pixelsPerBand = 64 * 1024;
constexpr size_t c_cachedTables = 8;

// One pixel through the whole general path: stored source bytes in, stored target bytes out.
void ConvertOnePixel(const ConversionPlan& plan, const TextureInfo::PixelFormat& from,
                     const TextureInfo::PixelFormat& to, const uint8_t* stored, uint32_t& entry)
{
    uint8_t in[8] = {};
    uint8_t out[8] = {};
    uint8_t storedOut[8] = {};
    SwapBetweenBigEndian(in, stored, plan.fromBytes, from.m_numberFormat);
    ConvertPixels(plan, in, out, 1);
    SwapBetweenBigEndian(storedOut, out, plan.toBytes, to.m_numberFormat);
    std::memcpy(&entry, storedOut, sizeof(entry));
}

bool IsSeparable(const ConversionPlan& plan)
{
    if (plan.fill == FILL_LUMINANCE_FROM_RGB)
        return false;
    unsigned slotsSeen = 0;
    for (const ChannelPlan& channel : plan.from)
    {
        if (channel.bits == 0)
            continue;
        if (channel.bits != 8 || channel.start % 8 != 0 || (slotsSeen & (1u << channel.slot)) != 0)
            return false;
        slotsSeen |= 1u << channel.slot;
    }
    return true;
}

std::shared_ptr<const PixelTable> BuildPixelTable(const ConversionPlan& plan, const TextureInfo::PixelFormat& from,
                                                  const TextureInfo::PixelFormat& to)
{
    unsigned order[8];
    if (plan.toBytes > 4 || plan.fromBytes > 4 || !StoredOrder(from.m_numberFormat, plan.fromBytes, order) ||
        !StoredOrder(to.m_numberFormat, plan.toBytes, order))
        return nullptr;
    auto table = std::make_shared<PixelTable>();
    table->fromBytes = plan.fromBytes;
    table->toBytes = plan.toBytes;
    uint8_t stored[4] = {};
    if (plan.fromBytes <= 2)
    {
        table->indexed = true;
        table->entries.resize(size_t(1) << (8 * plan.fromBytes));
        for (uint32_t value = 0; value < table->entries.size(); ++value)
        {
            stored[0] = uint8_t(value);
            stored[1] = uint8_t(value >> 8);
            ConvertOnePixel(plan, from, to, stored, table->entries[value]);
        }
        return table;
    }
    if (!IsSeparable(plan))
        return nullptr;
    ConvertOnePixel(plan, from, to, stored, table->constant);
    table->entries.resize(size_t(plan.fromBytes) * 256);
    for (unsigned byte = 0; byte < plan.fromBytes; ++byte)
    {
        for (unsigned value = 0; value < 256; ++value)
        {
            std::memset(stored, 0, sizeof(stored));
            stored[byte] = uint8_t(value);
            ConvertOnePixel(plan, from, to, stored, table->entries[byte * 256 + value]);
        }
    }
    return table;
}

std::shared_ptr<const PixelTable> FindPixelTable(const ConversionPlan& plan, const TextureInfo::PixelFormat& from,
                                                 const TextureInfo::PixelFormat& to)
{
    struct Cached
    {
        TextureInfo::PixelFormat from;
        TextureInfo::PixelFormat to;
        std::shared_ptr<const PixelTable> table;
    };
    static std::mutex s_lock;
    static std::vector<Cached> s_cache;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        for (const Cached& cached : s_cache)
        {
            if (TextureInfo::PixelFormat::Compare(cached.from, from) == 0 &&
                TextureInfo::PixelFormat::Compare(cached.to, to) == 0)
                return cached.table;
        }
    }
    // Built outside the lock: two threads meeting a new pair both build it, and one copy is kept.
    std::shared_ptr<const PixelTable> table = BuildPixelTable(plan, from, to);
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_cache.size() >= c_cachedTables)
        s_cache.erase(s_cache.begin());
    s_cache.push_back({from, to, table});
    return table;
}

template <unsigned ToBytes>
void RunPixelTable(const PixelTable& table, const uint8_t* __restrict source, uint8_t* __restrict target,
                   size_t count)
{
    const uint32_t* entries = table.entries.data();
    if (table.indexed && table.fromBytes == 1)
    {
        for (size_t n = 0; n < count; ++n, target += ToBytes)
            std::memcpy(target, &entries[source[n]], ToBytes);
        return;
    }
    if (table.indexed)
    {
        for (size_t n = 0; n < count; ++n, source += 2, target += ToBytes)
            std::memcpy(target, &entries[source[0] | unsigned(source[1]) << 8], ToBytes);
        return;
    }
    const unsigned fromBytes = table.fromBytes;
    for (size_t n = 0; n < count; ++n, source += fromBytes, target += ToBytes)
    {
        uint32_t pixel = table.constant;
        for (unsigned byte = 0; byte < fromBytes; ++byte)
            pixel |= entries[byte * 256 + source[byte]];
        std::memcpy(target, &pixel, ToBytes);
    }
}

void RunPixelTable(const PixelTable& table, const uint8_t* source, uint8_t* target, size_t count)
{
    switch (table.toBytes)
    {
    case 1:
        return RunPixelTable<1>(table, source, target, count);
    case 2:
        return RunPixelTable<2>(table, source, target, count);
    case 3:
        return RunPixelTable<3>(table, source, target, count);
    default:
        return RunPixelTable<4>(table, source, target, count);
    }
}

bool IsDecodable(unsigned kind)
{
    return kind == TextureInfo::Compression::KIND_RAW || kind == TextureInfo::Compression::KIND_DXT ||
           kind == TextureInfo::Compression::KIND_ETC || kind == TextureInfo::Compression::KIND_ETC1_A8;
}

// The bits per pixel a decoder produces, which the description of compressed data must give, or
// the decoded bytes would be read with the wrong stride; 0 for raw data.
unsigned DecodedBitsPerPixel(unsigned kind)
{
    switch (kind)
    {
    case TextureInfo::Compression::KIND_DXT:
    case TextureInfo::Compression::KIND_ETC1_A8:
        return 32;
    case TextureInfo::Compression::KIND_ETC:
        return 24;
    default:
        return 0;
    }
}

// Decodes level 0 of a compressed layer into width x height pixels of the decoded format; false
// when the block is too short for the image.
bool Decode(const TextureInfo::PixelFormat& format, const uint8_t* block, uint32_t size, unsigned width,
            unsigned height, std::vector<uint8_t>& decoded)
{
    const size_t pixels = size_t(width) * height;
    switch (format.m_compression.m_kind)
    {
    case TextureInfo::Compression::KIND_DXT:
        decoded.resize(pixels * 4);
        return TextureCompression::DXTC::Decompress(block, width, height, size,
                                                    format.m_compression.m_variant, decoded.data());
    case TextureInfo::Compression::KIND_ETC:
        decoded.resize(pixels * 3);
        return TextureCompression::ETC::Decompress(block, width, height, size, decoded.data());
    case TextureInfo::Compression::KIND_ETC1_A8:
    {
        // ETC1 colour blocks, then one alpha byte per pixel, rows top to bottom.
        if (size < pixels)
            return false;
        const uint32_t colourSize = uint32_t(size - pixels);
        const uint8_t* alpha = block + colourSize;
        std::vector<uint8_t> colour(pixels * 3);
        if (!TextureCompression::ETC::Decompress(block, width, height, colourSize, colour.data()))
            return false;
        decoded.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i)
        {
            decoded[i * 4 + 0] = colour[i * 3 + 0];
            decoded[i * 4 + 1] = colour[i * 3 + 1];
            decoded[i * 4 + 2] = colour[i * 3 + 2];
            decoded[i * 4 + 3] = alpha[i];
        }
        return true;
    }
    default:
        return false;
    }
}
} // namespace

void SwapBetweenBigEndian(void* destination, const void* source, unsigned length,
                          const TextureInfo::NumberFormat& numberFormat)
{
    const unsigned count = numberFormat.GetEndianGroupCount();
    const unsigned size = numberFormat.GetEndianGroupSize();
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (count == 1)
    {
        if (out != in)
            std::memmove(out, in, length);
        return;
    }
    const unsigned unit = count * size;
    // Byte-sized groups are what textures hold; a whole-texture swap at load time spent tens of
    // milliseconds in the general loop's per-group copies.
    if (size == 1 && (count == 2 || count == 4))
    {
        for (unsigned offset = 0; offset + unit <= length; offset += unit)
        {
            if (count == 4)
            {
                uint32_t word;
                std::memcpy(&word, in + offset, 4);
                word = __builtin_bswap32(word);
                std::memcpy(out + offset, &word, 4);
            }
            else
            {
                uint16_t word;
                std::memcpy(&word, in + offset, 2);
                word = __builtin_bswap16(word);
                std::memcpy(out + offset, &word, 2);
            }
        }
        return;
    }
    if (size == 1 && count == 3)
    {
        for (unsigned offset = 0; offset + unit <= length; offset += unit)
        {
            const uint8_t first = in[offset];
            out[offset + 1] = in[offset + 1];
            out[offset] = in[offset + 2];
            out[offset + 2] = first;
        }
        return;
    }
    uint8_t temporary[16 * 8];
    for (unsigned offset = 0; offset + unit <= length; offset += unit)
    {
        std::memcpy(temporary, in + offset, unit);
        for (unsigned group = 0; group < count; ++group)
            std::memcpy(out + offset + group * size, temporary + (count - 1 - group) * size, size);
    }
}

TextureSource::Data* TextureConverter::TryConvert(const TextureSource::Data* data,
                                                  const TextureInfo::PixelFormat& target)
{
    if (data == nullptr)
        return nullptr;
    const TextureInfo::DataInfo& info = data->m_dataInfo;
    const TextureInfo::PixelFormat& from = info.m_pixelFormat;
    if (TextureInfo::PixelFormat::Compare(from, target) == 0)
        return nullptr;
    if (!IsDecodable(from.m_compression.m_kind) ||
        target.m_compression.m_kind != TextureInfo::Compression::KIND_RAW)
        return nullptr;
    const unsigned fromBits = from.GetBitsPerPixel();
    const unsigned toBits = target.GetBitsPerPixel();
    const unsigned decodedBits = DecodedBitsPerPixel(from.m_compression.m_kind);
    if (decodedBits != 0 && fromBits != decodedBits)
        return nullptr;
    // Targets are refused, like sources, unless their pixels are whole bytes: nothing then needs
    // truncating to fit the result.
    if (fromBits == 0 || fromBits % 8 != 0 || toBits == 0 || toBits % 8 != 0)
        return nullptr;
    ConversionPlan plan;
    if (!BuildPlan(from, target, plan))
        return nullptr;

    const unsigned width = std::max<unsigned>(info.m_width, 1);
    const unsigned height = std::max<unsigned>(info.m_height, 1);
    std::unique_ptr<ConvertedData> result(new ConvertedData());
    result->m_dataInfo = info;
    result->m_dataInfo.m_pixelFormat = target;
    result->m_meshVertices = data->m_meshVertices;
    result->m_meshIndices = data->m_meshIndices;
    result->m_userValue = data->m_userValue;
    if (!result->Allocate(info.m_layers, info.m_mipmaps, plan.toBytes, info.m_width, info.m_height))
        return nullptr;
    if (info.m_layers > 0)
        result->m_dataInfo.m_mipmaps = 1;

    const uint64_t pixels = uint64_t(width) * height;
    const uint64_t sourceBytes = pixels * plan.fromBytes;
    const bool swapIn = from.m_numberFormat.GetEndianGroupCount() > 1;
    const bool swapOut = target.m_numberFormat.GetEndianGroupCount() > 1;
    const bool compressed = decodedBits != 0;
    ByteShuffle shuffle{};
    const bool shuffled = BuildByteShuffle(plan, from, target, shuffle);
    // Small images are not worth a table; they take the general rule.
    const std::shared_ptr<const PixelTable> table =
        shuffled || pixels < c_tablePixelMinimum ? nullptr : FindPixelTable(plan, from, target);
    std::vector<uint8_t> decoded;
    std::vector<uint8_t> scratchIn;
    std::vector<uint8_t> scratchOut;
    for (unsigned layer = 0; layer < info.m_layers && info.m_mipmaps > 0; ++layer)
    {
        uint32_t size = 0;
        const uint8_t* block = data->GetLayer(layer, 0, size);
        uint32_t targetSize = 0;
        uint8_t* out = result->GetLayerWritable(layer, 0, targetSize);
        if (block == nullptr || out == nullptr || targetSize < pixels * plan.toBytes)
            return nullptr;
        if (compressed)
        {
            // The decoders refuse blocks too short for the image.
            if (!Decode(from, block, size, width, height, decoded))
                return nullptr;
            block = decoded.data();
            size = uint32_t(decoded.size());
        }
        // A block shorter than its description would be read past its end.
        if (size < sourceBytes)
            return nullptr;
        // Each pixel converts on its own, so the workers take runs of them.
        if (shuffled)
        {
            const auto run = [&](unsigned first, unsigned end) {
                ShufflePixels(shuffle, block + size_t(first) * plan.fromBytes, out + size_t(first) * plan.toBytes,
                              end - first);
            };
            RunInBands(unsigned(pixels), c_pixelsPerBand, run, WorkGroup::GetInstance());
            continue;
        }
        if (table)
        {
            const PixelTable& pixelTable = *table;
            const auto run = [&](unsigned first, unsigned end) {
                RunPixelTable(pixelTable, block + size_t(first) * plan.fromBytes, out + size_t(first) * plan.toBytes,
                              end - first);
            };
            RunInBands(unsigned(pixels), c_pixelsPerBand, run, WorkGroup::GetInstance());
            continue;
        }
        const uint8_t* in = block;
        if (swapIn)
        {
            scratchIn.resize(sourceBytes);
            SwapBetweenBigEndian(scratchIn.data(), block, unsigned(sourceBytes), from.m_numberFormat);
            in = scratchIn.data();
        }
        if (swapOut)
        {
            scratchOut.resize(targetSize);
            ConvertPixels(plan, in, scratchOut.data(), pixels);
            SwapBetweenBigEndian(out, scratchOut.data(), targetSize, target.m_numberFormat);
        }
        else
        {
            ConvertPixels(plan, in, out, pixels);
        }
    }
    return result.release();
}

void TextureConverter::TryConvertCleanup(TextureSource::Data* data)
{
    delete data;
}

TextureConverter::TextureConverter(const SmartPtr<TextureSource>& base,
                                   const TextureInfo::PixelFormat& target)
    : DerivedTextureSource(base, "FormatConversion", false), m_targetFormat(target)
{
}

void TextureConverter::SetFormat(const TextureInfo::PixelFormat& target)
{
    m_targetFormat = target;
    if (TextureInfo::PixelFormat::Compare(GetTargetFormat(m_lastBaseFormat), m_lastTargetFormat) != 0)
        NotifyFormatChanged();
}

TextureInfo::PixelFormat TextureConverter::GetTargetFormat(const TextureInfo::PixelFormat&) const
{
    return m_targetFormat;
}

void TextureConverter::SetBase(const SmartPtr<TextureSource>& base)
{
    if (base == m_base)
        return;
    ReplaceBase(base);
    NotifyFormatChanged();
}

const TextureSource::Data* TextureConverter::GenerateData()
{
    AutoLock lock(m_base);
    if (!lock)
        return nullptr;
    m_lastBaseFormat = lock->m_dataInfo.m_pixelFormat;
    m_lastTargetFormat = GetTargetFormat(m_lastBaseFormat);
    if (TextureInfo::PixelFormat::Compare(m_lastBaseFormat, m_lastTargetFormat) != 0)
    {
        return Own(TryConvert(lock.GetData(), m_lastTargetFormat));
    }
    return PassThrough(lock.ReleaseControl());
}


} // namespace Plinth
