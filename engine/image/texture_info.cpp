/*
 * Compares, ranks, prints and reads descriptions of texture pixels. The Compare functions give a
 * negative, zero or positive number and build on each other, from channels and number formats up
 * to whole pixel formats. The ranking adds up a cost per channel, where lower means a closer
 * match. The readers are nested in the same way and consume fields in stream order, so reordering
 * their calls changes how the stream is understood.
 */
#include "engine/image/texture_info.h"

#include "engine/core/data_stream.h"
#include "engine/core/value_handles.h"

#include <cstdio>

namespace Plinth
{
namespace
{
// The cost of one unit of channel-type mismatch; large enough to outweigh any width difference.
constexpr uint64_t c_typeMismatch = 134217728u; // 2^27
// Colour to luminance or back is a far smaller step than other type changes: after the division by
// 16 in the ranking it adds 8192, against 8388608 for a full mismatch.
constexpr uint64_t c_colourLuminance = 131072u; // 2^17
// Widths differ by at most 255 bits; exponents past this would only saturate the sum anyway.
constexpr unsigned c_maxCostExponent = 40;

uint64_t TypeCost(unsigned from, unsigned to)
{
    using CD = TextureInfo::ChannelDescription;
    if (from == to)
        return 0;
    const bool toColour = to == CD::CT_R || to == CD::CT_G || to == CD::CT_B;
    switch (from)
    {
    case CD::CT_A:
        return c_typeMismatch;
    case CD::CT_R:
    case CD::CT_G:
    case CD::CT_B:
        return to == CD::CT_L ? c_colourLuminance : c_typeMismatch;
    case CD::CT_L:
        return toColour ? c_colourLuminance : c_typeMismatch;
    // CT_X never gets here with a different target, since ChannelCost returns before that; this
    // covers type numbers above CT_L.
    default:
        return 0;
    }
}

uint64_t ChannelCost(const TextureInfo::ChannelDescription& x, const TextureInfo::ChannelDescription& y)
{
    // An unused source channel has nothing to preserve, so any target of another type is free,
    // whatever the widths.
    if (x.GetType() != y.GetType() && x.GetType() == TextureInfo::ChannelDescription::CT_X)
        return 0;
    const int difference = int(x.m_bits) - int(y.m_bits);
    // The cost doubles with each bit of difference, and once more when the target is wider. Equal
    // widths cost 8, 8 bits to 5 cost 64, and 5 bits to 8 cost 128.
    unsigned exponent = unsigned(difference < 0 ? -difference : difference) + 3;
    if (x.m_bits < y.m_bits)
        ++exponent;
    // Without the cap a difference of 255 would shift a 64-bit value by more than 63, which is
    // undefined.
    if (exponent > c_maxCostExponent)
        exponent = c_maxCostExponent;
    return TypeCost(x.GetType(), y.GetType()) + (uint64_t(1) << exponent);
}

uint8_t ReadByte(DataStreamReader& reader)
{
    uint8_t value = 0;
    reader.ReadValue(value);
    return value;
}
} // namespace

int TextureInfo::ChannelDescription::Compare(const ChannelDescription& a, const ChannelDescription& b)
{
    if (a.m_bits != b.m_bits)
        return int(a.m_bits) - int(b.m_bits);
    // A channel without bits holds nothing, so its type and sign are ignored: CT_X with 0 bits
    // equals CT_A with 0 bits.
    if (a.m_bits == 0)
        return 0;
    if (a.GetType() != b.GetType())
        return int(a.GetType()) - int(b.GetType());
    return int(a.IsSigned()) - int(b.IsSigned());
}

const char* TextureInfo::Compression::GetKindName(unsigned kind)
{
    // The order has to follow the Kind enum, because the kind is used as the index.
    static const char* const names[] = {"Raw", "DXT", "PVR", "ETC", "Palette", "ATI TC", "ETC1_A8"};
    return kind < sizeof(names) / sizeof(names[0]) ? names[kind] : "<Invalid>";
}

// Moves the three fields to their in-memory positions without decoding the minus-one values. For
// example 0xB2 has flag 1, size 3 and count 2 and becomes 0x27, which stands for groups of 4 and a
// count of 3. PackedToStream turns 0x27 back into 0xB2.
uint8_t TextureInfo::NumberFormat::PackedFromStream(uint8_t streamByte)
{
    const unsigned flag = (streamByte >> 7) & 1;
    const unsigned size = (streamByte >> 4) & 0x07;
    const unsigned count = streamByte & 0x0F;
    return uint8_t(flag | (size << 1) | (count << 4));
}

uint8_t TextureInfo::NumberFormat::PackedToStream(uint8_t packed)
{
    const unsigned flag = packed & 1;
    const unsigned size = (packed >> 1) & 0x07;
    const unsigned count = (packed >> 4) & 0x0F;
    return uint8_t((flag << 7) | (size << 4) | count);
}

int TextureInfo::NumberFormat::Compare(const NumberFormat& a, const NumberFormat& b)
{
    if (a.m_numberType != b.m_numberType)
        return int(a.m_numberType) - int(b.m_numberType);
    // Compared field by field rather than as the packed byte, where the group count would weigh
    // most because it sits in the top bits.
    if (a.GetFlag() != b.GetFlag())
        return int(a.GetFlag()) - int(b.GetFlag());
    if (a.GetEndianGroupSize() != b.GetEndianGroupSize())
        return int(a.GetEndianGroupSize()) - int(b.GetEndianGroupSize());
    return int(a.GetEndianGroupCount()) - int(b.GetEndianGroupCount());
}

// Adds up the channel widths and ignores the compression, so PF_DXT1 gives 32.
unsigned TextureInfo::PixelFormat::GetBitsPerPixel() const
{
    return unsigned(m_channels[0].m_bits) + m_channels[1].m_bits + m_channels[2].m_bits +
           m_channels[3].m_bits;
}

bool TextureInfo::PixelFormat::HasChannel(unsigned channelType) const
{
    for (const ChannelDescription& channel : m_channels)
    {
        // A channel of 0 bits is not counted as present: PF_PVR2 lists CT_X with 0 bits and has no
        // such channel, while PF_DXT1 has one of 8 bits.
        if (channel.m_bits != 0 && channel.GetType() == channelType)
            return true;
    }
    return false;
}

int TextureInfo::PixelFormat::Compare(const PixelFormat& a, const PixelFormat& b)
{
    if (a.m_compression.m_kind != b.m_compression.m_kind)
        return int(a.m_compression.m_kind) - int(b.m_compression.m_kind);
    if (a.m_compression.m_variant != b.m_compression.m_variant)
        return int(a.m_compression.m_variant) - int(b.m_compression.m_variant);
    // The total width is decided before single channels are looked at, so formats of the same
    // compression sort by pixel size first.
    const int bits = int(a.GetBitsPerPixel()) - int(b.GetBitsPerPixel());
    if (bits != 0)
        return bits;
    for (unsigned i = 0; i < 4; ++i)
    {
        const int channel = ChannelDescription::Compare(a.m_channels[i], b.m_channels[i]);
        if (channel != 0)
            return channel;
    }
    return NumberFormat::Compare(a.m_numberFormat, b.m_numberFormat);
}

// Finds the cheapest target for each source channel on its own; two source channels may pick the
// same target. Four 8-bit channels R, G, B, A ranked against themselves give 0 + 8 + 16 + 24 = 48,
// so an exact match is not 0: the target's position always adds 8 per index.
uint32_t TextureInfo::PixelFormat::GetConversionRanking(const ChannelDescription* from,
                                                        const ChannelDescription* to, unsigned count)
{
    if (from == nullptr || to == nullptr)
        return 0;
    uint64_t ranking = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        uint64_t best = 0;
        unsigned bestIndex = 0;
        for (unsigned j = 0; j < count; ++j)
        {
            const uint64_t cost = ChannelCost(from[i], to[j]);
            // Strictly less, so the earliest target wins a tie and the position term stays as
            // small as possible.
            if (j == 0 || cost < best)
            {
                best = cost;
                bestIndex = j;
            }
        }
        ranking += best / 16 + 8u * bestIndex;
    }
    // One channel at the exponent cap already adds 2^40 / 16 = 2^36, so the sum is kept in 64 bits
    // and limited here.
    return ranking > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(ranking);
}

void TextureInfo::PixelFormat::WriteDebugInfo(SmartValue& out) const
{
    char channels[24] = {};
    unsigned length = 0;
    for (const ChannelDescription& channel : m_channels)
    {
        char part[8];
        const unsigned type = channel.GetType();
        const char letter =
            type <= ChannelDescription::CT_L ? ChannelDescription::ChannelTypeCharID[type] : '?';
        const int written = std::snprintf(part, sizeof(part), "%s%c%u", channel.IsSigned() ? "s" : "", letter,
                                          unsigned(channel.m_bits));
        // The longest part is 5 characters, such as sR255, so four channels take at most 20 and
        // the terminator still fits. Plain 8-bit RGBA prints as R8G8B8A8.
        for (int i = 0; i < written && length < 20; ++i)
            channels[length++] = part[i];
    }
    channels[length] = '\0';
    out["Channels"] = channels;
    SmartValue compression = out["Compression"];
    if (IValue* node = compression.GetPtr())
    {
        node->PushBack(Compression::GetKindName(m_compression.m_kind));
        node->PushBack(int(m_compression.m_variant));
    }
    out["EndianGroupCount"] = int(m_numberFormat.GetEndianGroupCount());
    out["EndianGroupSize"] = int(m_numberFormat.GetEndianGroupSize());
}

void TextureInfo::DataInfo::WriteDebugInfo(SmartValue& out) const
{
    // Held in a named variable because WriteDebugInfo takes a non-const reference, which cannot
    // bind to a temporary.
    SmartValue format = out["PixelFormat"];
    m_pixelFormat.WriteDebugInfo(format);
    out["width"] = int(m_width);
    out["height"] = int(m_height);
    out["layers"] = int(m_layers);
    out["mipmaps"] = int(m_mipmaps);
}

void Read(DataStreamReader& reader, TextureInfo::Compression& value)
{
    value.m_kind = ReadByte(reader);
    value.m_variant = ReadByte(reader);
}

void Read(DataStreamReader& reader, TextureInfo::NumberFormat& value)
{
    value.m_numberType = ReadByte(reader);
    // The stream packs this byte in another bit order than memory, so it cannot be stored as read.
    value.m_packed = TextureInfo::NumberFormat::PackedFromStream(ReadByte(reader));
}

void Read(DataStreamReader& reader, TextureInfo::ChannelDescription& value)
{
    value.m_bits = ReadByte(reader);
    value.m_typeAndSign = ReadByte(reader);
}

void Read(DataStreamReader& reader, TextureInfo::TextureType& value)
{
    uint32_t raw = 0;
    reader.ReadValue(raw);
    value = TextureInfo::TextureType(raw);
}

void Read(DataStreamReader& reader, TextureInfo::PixelFormat& value)
{
    Read(reader, value.m_compression);
    Read(reader, value.m_numberFormat);
    bool cut = false;
    for (TextureInfo::ChannelDescription& channel : value.m_channels)
    {
        if (!cut)
        {
            Read(reader, channel);
            // The overrun flag is tested after each channel, so one that was only partly read is
            // reset together with all that follow. If the stream ended before the channels, all
            // four end up empty.
            cut = reader.HasOverrun();
        }
        if (cut)
            channel = TextureInfo::ChannelDescription{};
    }
}

void Read(DataStreamReader& reader, TextureInfo::DataInfo& value)
{
    Read(reader, value.m_pixelFormat);
    Read(reader, value.m_textureType);
    reader.ReadValue(value.m_width);
    reader.ReadValue(value.m_height);
    reader.ReadValue(value.m_layers);
    reader.ReadValue(value.m_mipmaps);
    reader.ReadValue(value.m_imageWidth);
    reader.ReadValue(value.m_imageHeight);
    // The content rectangle is not read from the stream. Resetting it to unset keeps a reused
    // value from carrying over the rectangle of an earlier image.
    value.m_contentRect = PlinthRectangleT<int32_t>();
}
} // namespace Plinth
