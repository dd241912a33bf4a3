#include "engine/image/texture_compression.h"

#include "engine/image/texture_test_source.h"
#include "engine/image/texture_converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::TextureCompression;
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

namespace
{
using Bytes = std::vector<uint8_t>;

struct Rgba
{
    uint32_t r, g, b, a;
};

Rgba Split(uint32_t pixel)
{
    return {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF, pixel >> 24};
}

std::string Text(const Rgba& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// A DXT colour half: two RGB 5:6:5 endpoints, then sixteen 2-bit indices, pixel 0 lowest.
Bytes ColourHalf(uint16_t c0, uint16_t c1, uint32_t indices)
{
    return {uint8_t(c0),
            uint8_t(c0 >> 8),
            uint8_t(c1),
            uint8_t(c1 >> 8),
            uint8_t(indices),
            uint8_t(indices >> 8),
            uint8_t(indices >> 16),
            uint8_t(indices >> 24)};
}

// Every pixel of a row takes indices 0, 1, 2, 3 from left to right.
constexpr uint32_t c_indicesByColumn = 0xE4E4E4E4u;

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes BigEndianWords(uint32_t first, uint32_t second)
{
    return {uint8_t(first >> 24),  uint8_t(first >> 16),  uint8_t(first >> 8),  uint8_t(first),
            uint8_t(second >> 24), uint8_t(second >> 16), uint8_t(second >> 8), uint8_t(second)};
}

Rgba EtcPixel(const Bytes& rgb, unsigned width, unsigned x, unsigned y)
{
    const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2], 255};
}
} // namespace

// Expected values follow the published S3TC formats: endpoints widen by repeating their top bits,
// DXT1 picks three colours and a transparent black when colour0 <= colour1, DXT3 and DXT5 colour
// halves always interpolate four colours.
TEST(TextureCompressionTest, DecodesColourBlocksAsPublished)
{
    struct Case
    {
        const char* name;
        int kind; // 1 DXT1, 3 DXT3 (alpha half all 15), 5 DXT5 (alpha endpoints 255)
        uint16_t c0, c1;
        Rgba expected[4]; // the pixels of indices 0 to 3 (columns 0 to 3 of every row)
    };
    const Case cases[] = {
        {"DXT1 four colours, red over blue",
         1,
         0xF800,
         0x001F,
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1 three colours and punch-through",
         1,
         0x001F,
         0xF800,
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT1 equal colours use three colours",
         1,
         0xFFFF,
         0xFFFF,
         {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
        {"DXT1 widening repeats the top bits",
         1,
         0x8420, // red 16, green 33, blue 0
         0x0000,
         {{132, 134, 0, 255}, {0, 0, 0, 255}, {88, 89, 0, 255}, {44, 44, 0, 255}}},
        {"DXT3 colour0 below colour1 still interpolates",
         3,
         0x001F,
         0xF800,
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}}},
        {"DXT5 equal colours interpolate to themselves",
         5,
         0x07E0,
         0x07E0,
         {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes colour = ColourHalf(c.c0, c.c1, c_indicesByColumn);
        uint32_t pixels[16];
        if (c.kind == 1)
            DecodeDXT1Block(colour.data(), pixels);
        else if (c.kind == 3)
            DecodeDXT3Block(Concat(Bytes(8, 0xFF), colour).data(), pixels);
        else
            DecodeDXT5Block(Concat({255, 255, 0, 0, 0, 0, 0, 0}, colour).data(), pixels);
        for (unsigned k = 0; k < 16; ++k)
            EXPECT_EQ(Text(Split(pixels[k])), Text(c.expected[k % 4])) << "pixel " << k;
    }
}

TEST(TextureCompressionTest, DecodesDxt3ExplicitAlpha)
{
    // Byte i: pixel 2i in the low nibble, 2i + 1 in the high one; nibbles widen by times 17.
    const Bytes alpha = {0x80, 0x88, 0xF0, 0x1F, 0x00, 0x00, 0x00, 0x00};
    uint32_t pixels[16];
    DecodeDXT3Block(Concat(alpha, ColourHalf(0xFFFF, 0xFFFF, 0)).data(), pixels);
    const uint32_t expected[16] = {0, 136, 136, 136, 0, 255, 255, 17, 0, 0, 0, 0, 0, 0, 0, 0};
    for (unsigned k = 0; k < 16; ++k)
    {
        EXPECT_EQ(pixels[k] >> 24, expected[k]) << "pixel " << k;
        EXPECT_EQ(pixels[k] & 0xFFFFFF, 0xFFFFFFu) << "pixel " << k;
    }
}

TEST(TextureCompressionTest, DecodesDxt5AlphaInBothModes)
{
    // Pixel k takes index k % 8: the 48-bit field 0o7654321076543210 in little-endian bytes.
    const Bytes indices = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    struct Case
    {
        const char* name;
        uint8_t a0, a1;
        uint32_t expected[8];
    };
    const Case cases[] = {
        {"eight values", 255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {"six values", 0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        // Equal endpoints are not above each other, so indices 6 and 7 are still 0 and 255.
        {"equal endpoints", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes block = {c.a0, c.a1};
        block.insert(block.end(), indices.begin(), indices.end());
        block = Concat(block, ColourHalf(0, 0, 0));
        uint32_t pixels[16];
        DecodeDXT5Block(block.data(), pixels);
        for (unsigned k = 0; k < 16; ++k)
            EXPECT_EQ(pixels[k] >> 24, c.expected[k % 8]) << "pixel " << k;
    }
    // Indices all 2: the repeating bit pattern 010 gives these bytes.
    const Bytes allTwo = {0x00, 0xFF, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49};
    uint32_t pixels[16];
    DecodeDXT5Block(Concat(allTwo, ColourHalf(0, 0, 0)).data(), pixels);
    for (unsigned k = 0; k < 16; ++k)
        EXPECT_EQ(pixels[k] >> 24, 51u) << "pixel " << k;
}

TEST(TextureCompressionTest, DecodesEtc1Modes)
{
    struct Pixel
    {
        unsigned x, y;
        Rgba rgb;
    };
    struct Case
    {
        const char* name;
        uint32_t block1, block2;
        Rgba others[2]; // pixels of index 0 in the first and the second half
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        // Individual: 4-bit bases (8,4,0) and (2,6,15) times 17, tables 0 and 7, halves side by side.
        {"individual, halves side by side",
         0x82460F1Cu,
         0x81018011u,
         {{138, 70, 2, 255}, {81, 149, 255, 255}},
         {{0, 0, {128, 60, 0, 255}},
          {1, 0, {144, 76, 8, 255}},
          {2, 0, {0, 55, 208, 255}},
          {3, 3, {0, 0, 72, 255}}}},
        // Differential: base (20,10,31) and offsets (-4,+3,-1), tables 1 and 2, halves stacked.
        {"differential, halves stacked",
         0xA453FF2Bu,
         0x00081000u,
         {{170, 87, 255, 255}, {141, 116, 255, 255}},
         {{0, 3, {123, 98, 238, 255}}, {3, 0, {182, 99, 255, 255}}}},
        {"differential, halves side by side",
         0xA453FF2Au,
         0x00000000u,
         {{170, 87, 255, 255}, {141, 116, 255, 255}},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes rgb(4 * 4 * 3, 0);
        ASSERT_TRUE(ETC::Decompress(BigEndianWords(c.block1, c.block2).data(), 4, 4, 8, rgb.data()));
        const bool flip = (c.block1 & 1) != 0;
        for (unsigned y = 0; y < 4; ++y)
        {
            for (unsigned x = 0; x < 4; ++x)
            {
                Rgba expected = c.others[flip ? y / 2 : x / 2];
                for (const Pixel& p : c.pixels)
                    if (p.x == x && p.y == y)
                        expected = p.rgb;
                EXPECT_EQ(Text(EtcPixel(rgb, 4, x, y)), Text(expected)) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(TextureCompressionTest, PlacesBlocksAndDecodesPartialEdgeBlocksInsideTheImage)
{
    // DXT1 of 6 x 5: 2 x 2 blocks, each a flat colour of its own, so the placement shows.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
    Bytes dxt;
    for (uint16_t colour : colours)
        dxt = Concat(dxt, ColourHalf(colour, 0, 0));
    const unsigned width = 6, height = 5;
    // Exactly the image's size: a write outside it is caught by the sanitiser build.
    Bytes out(width * height * 4, 0xCD);
    ASSERT_TRUE(DXTC::Decompress(dxt.data(), width, height, uint32_t(dxt.size()), 1, out.data()));
    const uint32_t expected[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            uint32_t pixel = 0;
            std::memcpy(&pixel, out.data() + (y * width + x) * 4, 4);
            EXPECT_EQ(pixel, expected[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
    }

    // ETC1 of 8 x 4 decodes two blocks, the second from column 4; one of 5 x 6 decodes the
    // partial blocks at its edges.
    const Bytes red = BigEndianWords(0xFF000000u, 0), blue = BigEndianWords(0x0000FF00u, 0);
    const Bytes twoBlocks = Concat(red, blue);
    Bytes rgb(8 * 4 * 3, 0xCD);
    ASSERT_TRUE(ETC::Decompress(twoBlocks.data(), 8, 4, 16, rgb.data()));
    EXPECT_EQ(Text(EtcPixel(rgb, 8, 3, 3)), "255,2,2,255");
    EXPECT_EQ(Text(EtcPixel(rgb, 8, 4, 0)), "2,2,255,255");
    const Bytes fourBlocks = Concat(twoBlocks, Concat(blue, red));
    Bytes edge(5 * 6 * 3, 0xCD);
    ASSERT_TRUE(ETC::Decompress(fourBlocks.data(), 5, 6, 32, edge.data()));
    EXPECT_EQ(Text(EtcPixel(edge, 5, 4, 0)), "2,2,255,255");
    EXPECT_EQ(Text(EtcPixel(edge, 5, 0, 5)), "2,2,255,255");
    EXPECT_EQ(Text(EtcPixel(edge, 5, 4, 5)), "255,2,2,255");
}

TEST(TextureCompressionTest, RefusesShortInputAndUnknownVariantsWithoutWriting)
{
    const Bytes blocks(64, 0x11);
    Bytes out(8 * 8 * 4, 0xCD);
    const Bytes untouched = out;
    EXPECT_FALSE(DXTC::Decompress(blocks.data(), 8, 8, 31, 1, out.data()));
    EXPECT_FALSE(DXTC::Decompress(blocks.data(), 8, 4, 31, 5, out.data()));
    EXPECT_FALSE(DXTC::Decompress(blocks.data(), 4, 4, 64, 0, out.data()));
    EXPECT_FALSE(DXTC::Decompress(blocks.data(), 4, 4, 64, 6, out.data()));
    EXPECT_FALSE(ETC::Decompress(blocks.data(), 9, 8, 47, out.data()));
    EXPECT_FALSE(ETC::Decompress(nullptr, 4, 4, 8, out.data()));
    EXPECT_EQ(out, untouched);
    EXPECT_TRUE(DXTC::Decompress(blocks.data(), 8, 8, 32, 1, out.data()));
    EXPECT_TRUE(ETC::Decompress(blocks.data(), 9, 8, 48, out.data()));
    EXPECT_EQ(DXTC::GetDataSize(5, 5, 1), 32u);
    EXPECT_EQ(DXTC::GetDataSize(5, 5, 2), 64u);
    EXPECT_EQ(ETC::GetDataSize(1, 1), 8u);
}

namespace
{
// One level 0 block of exactly the bytes given, as files hand compressed data over.
class BlockData : public TextureSource::Data
{
public:
    BlockData(const PF& format, unsigned width, unsigned height, Bytes block) : m_block(std::move(block))
    {
        m_dataInfo.m_pixelFormat = format;
        m_dataInfo.m_width = uint16_t(width);
        m_dataInfo.m_height = uint16_t(height);
        m_dataInfo.m_mipmaps = 3;
    }
    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override
    {
        size = layer == 0 && level == 0 ? uint32_t(m_block.size()) : 0;
        return size != 0 ? m_block.data() : nullptr;
    }

private:
    Bytes m_block;
};
} // namespace

// The converter decodes compressed level 0 before converting; DXT1 is described without alpha,
// so its punch-through pixels convert as opaque black, as the RGB form of DXT1 uploads.
TEST(TextureCompressionTest, ConverterDecodesCompressedSources)
{
    const PF rgba8 = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
    struct Case
    {
        const char* name;
        PF format;
        Bytes block;
        Bytes firstPixel;
        Bytes lastPixel;
    };
    Bytes etcA8 = BigEndianWords(0x0000FF00u, 0);
    for (unsigned i = 0; i < 16; ++i)
        etcA8.push_back(uint8_t(i * 16));
    const Case cases[] = {
        {"DXT1", PF::PF_DXT1, ColourHalf(0x001F, 0xF800, 0xC0000000u), {0, 0, 255, 255}, {0, 0, 0, 255}},
        {"DXT5",
         PF::PF_DXT5,
         Concat({0, 255, 0, 0, 0, 0, 0, 0xE0}, ColourHalf(0xF800, 0, 0)),
         {255, 0, 0, 0},
         {255, 0, 0, 255}},
        {"ETC1", PF::PF_ETC1, BigEndianWords(0xFF000000u, 0), {255, 2, 2, 255}, {255, 2, 2, 255}},
        {"ETC1 with alpha plane", PF::PF_ETC1_A8, etcA8, {2, 2, 255, 0}, {2, 2, 255, 240}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlockData data(c.format, 4, 4, c.block);
        TextureSource::Data* result = TextureConverter::TryConvert(&data, rgba8);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_dataInfo.m_mipmaps, 1);
        uint32_t size = 0;
        const uint8_t* out = result->GetLayer(0, 0, size);
        ASSERT_EQ(size, 64u);
        EXPECT_EQ(Bytes(out, out + 4), c.firstPixel);
        EXPECT_EQ(Bytes(out + 60, out + 64), c.lastPixel);
        TextureConverter::TryConvertCleanup(result);
    }

    // Blocks too short for the image, and a description whose decoded size is not the decoder's.
    const BlockData shortDxt(PF::PF_DXT5, 8, 8, Bytes(63));
    const BlockData shortColour(PF::PF_ETC1_A8, 4, 4, Bytes(16 + 7));
    const BlockData shortAlpha(PF::PF_ETC1_A8, 4, 4, Bytes(10));
    PF etcWithAlpha = PF::PF_ETC1;
    etcWithAlpha.m_channels[3] = {8, CD::CT_A};
    const BlockData oddFormat(etcWithAlpha, 4, 4, Bytes(8));
    for (const BlockData* data : {&shortDxt, &shortColour, &shortAlpha, &oddFormat})
        EXPECT_EQ(TextureConverter::TryConvert(data, rgba8), nullptr);
}
