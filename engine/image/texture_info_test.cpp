/*
 * Pins down how texture descriptions behave: their defaults, their ordering, their packed form in
 * a stream and the score used to choose a conversion. Formats are built from channel lists or
 * taken from predefined constants, and single fields are then altered so that one rule at a time
 * decides the result. The stream tests feed hand-written bytes through a reader and also check its
 * overrun flag, so a change to the serialized layout shows up here.
 */
#include "engine/image/texture_info.h"

#include "engine/core/data_stream.h"
#include "engine/image/texture_test_source.h"

#include <gtest/gtest.h>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

namespace
{
// With this marker the reader takes the low byte first: the pair 100, 0 reads as 100.
constexpr unsigned c_littleEndian = 0x04030201;
}

TEST(TextureInfoTest, NewDescriptionHasUnitSizes)
{
    TextureInfo::DataInfo info;
    EXPECT_EQ(info.m_width, 1);
    EXPECT_EQ(info.m_height, 1);
    EXPECT_EQ(info.m_layers, 1);
    EXPECT_EQ(info.m_mipmaps, 1);
    EXPECT_EQ(info.m_imageWidth, 1u);
    EXPECT_EQ(info.m_imageHeight, 1u);
    EXPECT_EQ(info.m_contentRect, PlinthRectangleT<int32_t>());
    EXPECT_EQ(info.m_textureType, TextureInfo::TEXTURE_TYPE_2D);
    EXPECT_EQ(info.m_pixelFormat.GetBitsPerPixel(), 0u);
}

TEST(TextureInfoTest, CompareOrdersKindVariantBitsChannelsThenNumberFormat)
{
    // A 0-bit channel is absent whatever its type says.
    PF a = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 0}});
    // Differs from `a` only in the type of the 0-bit channel, so an ordering that looked at the
    // type before the width would fail here.
    PF b = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_L, 0}});
    EXPECT_EQ(PF::Compare(a, b), 0);

    EXPECT_LT(PF::Compare(PF::PF_DXT1, PF::PF_DXT3), 0);
    EXPECT_GT(PF::Compare(PF::PF_DXT5, PF::PF_DXT3), 0);
    EXPECT_EQ(PF::Compare(PF::PF_DXT3, PF::PF_DXT3), 0);
    EXPECT_LT(PF::Compare(PF::PF_PVR2, PF::PF_PVR2_ALPHA), 0); // fewer bits

    PF rgba = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
    PF bgra = MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}, {CD::CT_A, 8}});
    EXPECT_LT(PF::Compare(rgba, bgra), 0); // type R (2) before B (4)
    PF signedRgba = rgba;
    // Bit 0x80 holds the sign and the lower bits the type, so R stays R here. With widths and
    // types equal, unsigned sorts before signed.
    signedRgba.m_channels[0].m_typeAndSign |= 0x80;
    EXPECT_LT(PF::Compare(rgba, signedRgba), 0);
    // The channels equal those of `rgba`, which leaves the number format, set by the trailing
    // arguments, to break the tie.
    PF swapped = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}, 4, 1);
    EXPECT_LT(PF::Compare(rgba, swapped), 0);
}

TEST(TextureInfoTest, HasChannelIgnoresAbsentChannelsAndSign)
{
    PF format = MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}, {CD::CT_A, 0}});
    // A lookup that compared the whole byte instead of masking the sign bit would miss this R.
    format.m_channels[0].m_typeAndSign |= 0x80;
    EXPECT_TRUE(format.HasChannel(CD::CT_R));
    EXPECT_TRUE(format.HasChannel(CD::CT_G));
    EXPECT_FALSE(format.HasChannel(CD::CT_A));
    EXPECT_EQ(format.GetBitsPerPixel(), 16u);
    // For compressed formats this is not the storage cost: DXT1 and ETC1 both store 4 bits per
    // pixel, yet report 32 and 24.
    EXPECT_EQ(PF::PF_DXT1.GetBitsPerPixel(), 32u);
    EXPECT_EQ(PF::PF_ETC1.GetBitsPerPixel(), 24u);
}

TEST(TextureInfoTest, NumberFormatStreamByteMapping)
{
    // The two forms hold the same fields in different places. Stream bits 0-3 go to memory bits
    // 4-7 and give the group count less one; stream bits 4-6 go to memory bits 1-3 and give the
    // group size less one; stream bit 7 goes to memory bit 0. So 0x03 becomes 0x30, four groups of
    // one byte, and 0x30 becomes 0x06, one group of four.
    struct Case
    {
        uint8_t stream;
        uint8_t memory;
        unsigned count;
        unsigned size;
    };
    const Case cases[] = {
        {0x30, 0x06, 1, 4}, {0x03, 0x30, 4, 1}, {0x00, 0x00, 1, 1}, {0x80, 0x01, 1, 1}, {0x7F, 0xFE, 16, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.stream));
        TextureInfo::NumberFormat format;
        format.m_packed = TextureInfo::NumberFormat::PackedFromStream(c.stream);
        EXPECT_EQ(format.m_packed, c.memory);
        EXPECT_EQ(format.GetEndianGroupCount(), c.count);
        EXPECT_EQ(format.GetEndianGroupSize(), c.size);
        // The way back must restore the exact byte, or a description read and written again would
        // change.
        EXPECT_EQ(TextureInfo::NumberFormat::PackedToStream(c.memory), c.stream);
    }
}

TEST(TextureInfoTest, ReadsDataInfoFromStream)
{
    const uint8_t bytes[32] = {
        0,   0,                       // raw
        0,   0x03,                    // four 1-byte groups
        8,   1,    8,  4, 8, 3, 8, 2, // A8 B8 G8 R8
        0,   0,    0,  0,             // 2D
        100, 0,    64, 0, 1, 0, 3, 0, 99, 0, 0, 0, 63, 0, 0, 0,
    };
    DataStreamReader reader(bytes, sizeof(bytes), c_littleEndian);
    TextureInfo::DataInfo info;
    // The stream carries no content rectangle. Filling it first proves that reading resets it
    // instead of leaving the old one in place.
    info.m_contentRect = PlinthRectangleT<int32_t>(1, 2, 3, 4);
    Read(reader, info);
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(info.m_pixelFormat.m_numberFormat.GetEndianGroupCount(), 4u);
    EXPECT_EQ(info.m_pixelFormat.m_channels[0].GetType(), CD::CT_A);
    EXPECT_EQ(info.m_pixelFormat.m_channels[3].GetType(), CD::CT_R);
    EXPECT_EQ(info.m_width, 100);
    EXPECT_EQ(info.m_height, 64);
    EXPECT_EQ(info.m_layers, 1);
    EXPECT_EQ(info.m_mipmaps, 3);
    EXPECT_EQ(info.m_imageWidth, 99u);
    EXPECT_EQ(info.m_imageHeight, 63u);
    EXPECT_EQ(info.m_contentRect, PlinthRectangleT<int32_t>());
}

TEST(TextureInfoTest, TruncatedPixelFormatZeroesTheMissingChannels)
{
    // Compression, number format and two whole channels, then one byte of the third.
    const uint8_t bytes[] = {0, 0, 0, 0, 8, 2, 8, 3, 8};
    DataStreamReader reader(bytes, sizeof(bytes), c_littleEndian);
    // Starts from a compressed format, so the zeros expected below cannot be confused with a
    // freshly made raw description.
    PF format = PF::PF_DXT5;
    Read(reader, format);
    EXPECT_TRUE(reader.HasOverrun());
    EXPECT_EQ(format.m_channels[0].m_bits, 8);
    EXPECT_EQ(format.m_channels[1].GetType(), CD::CT_G);
    // The third channel's width byte, 8, was there but its type was not. The channel is zeroed as
    // a whole, not kept as 8 bits of no type.
    EXPECT_EQ(format.m_channels[2].m_bits, 0);
    EXPECT_EQ(format.m_channels[2].m_typeAndSign, 0);
    EXPECT_EQ(format.m_channels[3].m_bits, 0);
    EXPECT_EQ(format.m_channels[3].m_typeAndSign, 0);
}

TEST(TextureInfoTest, ConversionRanking)
{
    const PF rgba = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
    const PF bgra = MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}, {CD::CT_A, 8}});
    const PF rgb565 = MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}, {CD::CT_X, 0}});
    // Same channels: each matches itself at cost 2^3, so 8/16 = 0 plus 8 x index.
    EXPECT_EQ(PF::GetConversionRanking(rgba.m_channels, rgba.m_channels, 4), 8u * (0 + 1 + 2 + 3));
    // R finds R at index 2, G at 1, B at 0, A at 3.
    EXPECT_EQ(PF::GetConversionRanking(rgba.m_channels, bgra.m_channels, 4), 8u * (2 + 1 + 0 + 3));
    // 8 to 5 bits: 2^(3+3) = 64 -> 4; 8 to 6: 2^5 -> 2; A finds only mismatches, the cheapest
    // being G6 at 2^27 + 2^5 (index 1).
    const uint32_t expected = (4 + 0) + (2 + 8) + (4 + 16) + ((134217728u + 32u) / 16 + 8);
    // The sum is 4 + 10 + 20 + 8388618 = 8388652: one channel without a counterpart outweighs all
    // the width losses together.
    EXPECT_EQ(PF::GetConversionRanking(rgba.m_channels, rgb565.m_channels, 4), expected);
    // A source filler channel converts into anything for free.
    const PF xrgb = MakeRawFormat({{CD::CT_X, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}});
    // X takes index 0 at no cost, then R, G and B match at indexes 0, 1 and 2, giving 24 in all.
    EXPECT_EQ(PF::GetConversionRanking(xrgb.m_channels, rgba.m_channels, 4), 0u + 0 + 8 + 16);
    // Absurd widths saturate instead of shifting past 64 bits.
    PF wide = rgba;
    // Against a 0-bit R the loss is 255 bits, and the 2^(3 + loss) rule would ask for 2^258.
    wide.m_channels[0].m_bits = 255;
    PF narrow = rgba;
    narrow.m_channels[0].m_bits = 0;
    // Turning the other three into A leaves the 0-bit channel as the only R that the wide one
    // could match.
    narrow.m_channels[1].m_typeAndSign = CD::CT_A;
    narrow.m_channels[2].m_typeAndSign = CD::CT_A;
    narrow.m_channels[3].m_typeAndSign = CD::CT_A;
    EXPECT_GT(PF::GetConversionRanking(wide.m_channels, narrow.m_channels, 4), 0u);
}
