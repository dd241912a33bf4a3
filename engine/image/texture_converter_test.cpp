/*
 * Runs pixel data through the texture converter and compares the bytes that come out with bytes
 * worked out by hand or by a second route. A test source supplies a block in a chosen format,
 * TryConvert turns it into a new result, GetLayer exposes the bytes, and TryConvertCleanup takes
 * the result back, so bytes must be read or copied before that call. Single pixels pin down the
 * arithmetic, while whole images check pixel positions, layers and block reuse. Later tests cover
 * the byte swapping on its own and the converter as a source stacked on another source, where lock
 * counts and change events matter.
 */
#include "engine/image/texture_converter.h"

#include "engine/image/texture_test_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

namespace
{
// Channels are listed in the order their bits are read, starting at the top bit of the first byte.
// With no group arguments the stored bytes are taken in that order as they lie, so red is byte 0
// here.
const PF c_rgba8 = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
const PF c_rgb8 = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}});
const PF c_l8 = MakeRawFormat({{CD::CT_L, 8}});
const PF c_a8 = MakeRawFormat({{CD::CT_A, 8}});
// Alpha comes first, so a pixel holds alpha in byte 0 and luminance in byte 1.
const PF c_a8l8 = MakeRawFormat({{CD::CT_A, 8}, {CD::CT_L, 8}});
// Read as a 16-bit value stored little-endian, red in the top five bits.
const PF c_rgb565 = MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2, 1);
// Fields cross the byte boundary: the bytes 0xFC 0x10 read as 1 11111 00000 10000, which is alpha
// 1, red 31, green 0 and blue 16.
const PF c_a1rgb5 = MakeRawFormat({{CD::CT_A, 1}, {CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}});
const PF c_rgba4 = MakeRawFormat({{CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}, {CD::CT_A, 4}});
// What the PNG writer asks for: A R G B in four 1-byte groups, so B G R A in memory.
const PF c_argb8Swapped = MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4, 1);

// Converts a 1 by 1 image and returns the bytes of its only pixel. The pixel must be no longer
// than one pixel of the source format, since it is copied without a check. A declined conversion
// gives an empty vector, which matches no expected pixel and so shows up as a failed comparison.
std::vector<uint8_t> ConvertOnePixel(const PF& from, const std::vector<uint8_t>& pixel, const PF& to)
{
    SmartPtr<TestTextureSource> source(new TestTextureSource(from, 1, 1));
    std::memcpy(source->Pixels(), pixel.data(), pixel.size());
    TextureSource::Data* result = TextureConverter::TryConvert(&source->m_buffer, to);
    if (result == nullptr)
        return {};
    uint32_t size = 0;
    const uint8_t* out = result->GetLayer(0, 0, size);
    // The bytes are copied out because the result's block is given up in the next call.
    std::vector<uint8_t> bytes(out, out + size);
    TextureConverter::TryConvertCleanup(result);
    return bytes;
}
} // namespace

TEST(TextureConverterTest, ConvertsPixelsAsComputedByHand)
{
    struct Case
    {
        const char* name;
        PF from;
        std::vector<uint8_t> in;
        PF to;
        std::vector<uint8_t> out;
    };
    // Luminance is the mean of the three colours: (255 + 0 + 0) / 3 = 85. Widening five bits to
    // eight shifts the value up by three and sets the low bits unless the value is 0, so 16
    // becomes 128 + 7 = 135, 31 becomes 255 and 0 stays 0. Narrowing drops low bits: 0x80, 0xFF,
    // 0x08 become 10000 111111 00001, or 0x87E1, which is stored low byte first as 0xE1 0x87.
    const Case cases[] = {
        {"L8 to RGBA8 copies L and is opaque", c_l8, {0x40}, c_rgba8, {0x40, 0x40, 0x40, 0xFF}},
        {"pure red to L8 is a third", c_rgb8, {255, 0, 0}, c_l8, {85}},
        {"white to L8 stays white", c_rgb8, {255, 255, 255}, c_l8, {255}},
        {"565 red 16 widens to 135", c_rgb565, {0x00, 0x80}, c_rgba8, {135, 0, 0, 255}},
        {"565 full green and blue", c_rgb565, {0xFF, 0x07}, c_rgba8, {0, 255, 255, 255}},
        {"1-bit alpha and 5-bit fields", c_a1rgb5, {0xFC, 0x10}, c_rgba8, {255, 0, 135, 255}},
        {"zero alpha bit stays 0", c_a1rgb5, {0x7C, 0x00}, c_rgba8, {255, 0, 0, 0}},
        {"alpha is dropped", c_rgba8, {10, 20, 30, 40}, c_rgb8, {10, 20, 30}},
        {"narrowing keeps the top bits", c_rgba8, {0xF0, 0x80, 0x10, 0xFF}, c_rgba4, {0xF8, 0x1F}},
        {"byte-swapped target", c_rgba8, {1, 2, 3, 4}, c_argb8Swapped, {3, 2, 1, 4}},
        {"byte-swapped source", c_argb8Swapped, {3, 2, 1, 4}, c_rgba8, {1, 2, 3, 4}},
        {"RGBA8 to 565 stored little-endian", c_rgba8, {0x80, 0xFF, 0x08, 0}, c_rgb565, {0xE1, 0x87}},
        // No rule supplies luminance from alpha alone: it is written as 0.
        {"channel without a fill rule is 0", c_a8, {0x7F}, c_a8l8, {0x7F, 0x00}},
    };
    for (const Case& c : cases)
    {
        // Adds the case name to a failure message, as all cases share one comparison.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertOnePixel(c.from, c.in, c.to), c.out);
    }
}

TEST(TextureConverterTest, DeclinesSameFormatAndUnsupportedPairs)
{
    // This source is valid and serves several checks below, so that each refusal comes from the
    // one thing that was changed.
    SmartPtr<TestTextureSource> source(new TestTextureSource(c_rgba8, 2, 2));
    EXPECT_EQ(TextureConverter::TryConvert(&source->m_buffer, c_rgba8), nullptr);
    EXPECT_EQ(TextureConverter::TryConvert(nullptr, c_rgb8), nullptr);
    TextureConverter::TryConvertCleanup(nullptr);
    // Compressed targets, compressed sources without a decoder, odd-bit formats.
    EXPECT_EQ(TextureConverter::TryConvert(&source->m_buffer, PF::PF_DXT5), nullptr);
    SmartPtr<TestTextureSource> pvr(new TestTextureSource(PF::PF_PVR4_ALPHA, 2, 2));
    EXPECT_EQ(TextureConverter::TryConvert(&pvr->m_buffer, c_rgba8), nullptr);
    const PF r3 = MakeRawFormat({{CD::CT_R, 3}});
    EXPECT_EQ(TextureConverter::TryConvert(&source->m_buffer, r3), nullptr);
    // The block is allocated as 8-bit red and relabelled afterwards, so the source has real memory
    // behind it and the 3-bit description is what gets refused.
    SmartPtr<TestTextureSource> r3source(new TestTextureSource(MakeRawFormat({{CD::CT_R, 8}}), 2, 2));
    r3source->m_buffer.m_dataInfo.m_pixelFormat = r3;
    EXPECT_EQ(TextureConverter::TryConvert(&r3source->m_buffer, c_rgba8), nullptr);
    // A description claiming more pixels than its block holds.
    source->m_buffer.m_dataInfo.m_width = 300;
    // The block was made for 2 by 2 pixels, 16 bytes, while the description now asks for 300 by 2
    // at 4 bytes, 2400 in all. The check stands last because the changed width spoils the source
    // for further use.
    EXPECT_EQ(TextureConverter::TryConvert(&source->m_buffer, c_rgb8), nullptr);
}

TEST(TextureConverterTest, ConvertsLevelZeroOfEveryLayer)
{
    SmartPtr<TestTextureSource> source(new TestTextureSource(c_l8, 8, 4, 4, 2));
    // Level 0 of each layer is 8 by 4 one-byte pixels, 32 bytes. The different fill values reveal
    // a result that repeats layer 0 in layer 1.
    std::memset(source->Pixels(0, 0), 10, 32);
    std::memset(source->Pixels(1, 0), 20, 32);
    TextureSource::Data* result = TextureConverter::TryConvert(&source->m_buffer, c_rgb8);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_dataInfo.m_mipmaps, 1);
    EXPECT_EQ(result->m_dataInfo.m_layers, 2);
    EXPECT_EQ(PF::Compare(result->m_dataInfo.m_pixelFormat, c_rgb8), 0);
    uint32_t size = 0;
    const uint8_t* layer1 = result->GetLayer(1, 0, size);
    // Three bytes per pixel now, so 96. Looking at the first and the last byte shows that the
    // layer was filled to its end.
    ASSERT_EQ(size, 8u * 4 * 3);
    EXPECT_EQ(layer1[0], 20);
    EXPECT_EQ(layer1[size - 1], 20);
    // Layers count from 0, so index 2 is one past the last of two layers and must give null rather
    // than an address beyond the block.
    EXPECT_EQ(result->GetLayer(2, 0, size), nullptr);
    TextureConverter::TryConvertCleanup(result);
}

// A large result's block is handed on to the next result it fits: what the earlier image left in
// it must not show through in the later one.
TEST(TextureConverterTest, AReusedBlockShowsNothingOfTheImageBefore)
{
    SmartPtr<TestTextureSource> first(new TestTextureSource(c_l8, 512, 512));
    // Each converted pixel becomes AB AB AB FF, so the earlier image leaves no zero byte behind
    // and any remnant is visible in the zero check on level 1.
    std::memset(first->Pixels(), 0xAB, 512 * 512);
    TextureSource::Data* earlier = TextureConverter::TryConvert(&first->m_buffer, c_rgba8);
    ASSERT_NE(earlier, nullptr);
    uint32_t size = 0;
    // Kept only as an address to compare later; it must not be read through once the result has
    // been cleaned up.
    const uint8_t* earlierPixels = earlier->GetLayer(0, 0, size);
    TextureConverter::TryConvertCleanup(earlier);

    // Two levels, together a little smaller than the first image: the second level lies where the
    // first image's pixels were.
    SmartPtr<TestTextureSource> second(new TestTextureSource(c_l8, 512, 384, 2));
    std::memset(second->Pixels(), 0x11, 512 * 384);
    TextureSource::Data* later = TextureConverter::TryConvert(&second->m_buffer, c_rgba8);
    ASSERT_NE(later, nullptr);
    const uint8_t* level0 = later->GetLayer(0, 0, size);
    // The first result took 512 x 512 x 4 = 1048576 bytes. This level takes 786432 and level 1
    // another 196608, together 983040, so both lie inside the old block.
    ASSERT_EQ(size, 512u * 384 * 4);
    EXPECT_EQ(level0, earlierPixels) << "the block was not reused, so this checks nothing";
    for (uint32_t i = 0; i < size; i += 4)
        ASSERT_EQ(level0[i], 0x11) << i;
    // Only level 0 is converted, so level 1 has no pixels of its own and must read as zeros in
    // every byte.
    const uint8_t* level1 = later->GetLayer(0, 1, size);
    ASSERT_EQ(size, 256u * 192 * 4);
    for (uint32_t i = 0; i < size; ++i)
        ASSERT_EQ(level1[i], 0) << i;
    TextureConverter::TryConvertCleanup(later);
}

TEST(TextureConverterTest, SwapBetweenBigEndianReversesGroupsOfWholeUnits)
{
    // Each value equals its own index, so the expected arrays read directly as the source position
    // of every byte.
    const uint8_t in[6] = {0, 1, 2, 3, 4, 5};
    // The nines mark bytes that were not written. Six bytes hold one whole unit of four, so the
    // last two must keep their nines.
    uint8_t out[6] = {9, 9, 9, 9, 9, 9};
    TextureInfo::NumberFormat fourBytes;
    // The group count less one sits from bit 4 up and the group size less one from bit 1 up. 0x30
    // is therefore four groups of one byte, which reverses all four.
    fourBytes.m_packed = 0x30;
    SwapBetweenBigEndian(out, in, 6, fourBytes);
    const uint8_t expected[6] = {3, 2, 1, 0, 9, 9};
    EXPECT_EQ(std::memcmp(out, expected, 6), 0);

    // Two groups of two bytes change places while the bytes within each keep their order: 0 1 and
    // 2 3 become 2 3 and 0 1. Using one buffer for both arguments fails if a byte is overwritten
    // before it has been read.
    uint8_t inPlace[4] = {0, 1, 2, 3};
    TextureInfo::NumberFormat twoWords;
    twoWords.m_packed = uint8_t((1 << 4) | (1 << 1));
    SwapBetweenBigEndian(inPlace, inPlace, 4, twoWords);
    const uint8_t words[4] = {2, 3, 0, 1};
    EXPECT_EQ(std::memcmp(inPlace, words, 4), 0);

    // Byte groups of two and three, in place and not, with a partial unit left as it was.
    uint8_t pairs[5] = {0, 1, 2, 3, 4};
    TextureInfo::NumberFormat twoBytes;
    twoBytes.m_packed = uint8_t(1 << 4);
    SwapBetweenBigEndian(pairs, pairs, 5, twoBytes);
    const uint8_t swappedPairs[5] = {1, 0, 3, 2, 4};
    EXPECT_EQ(std::memcmp(pairs, swappedPairs, 5), 0);
    uint8_t triples[6] = {9, 9, 9, 9, 9, 9};
    TextureInfo::NumberFormat threeBytes;
    threeBytes.m_packed = uint8_t(2 << 4);
    // Length 5 holds one unit of three, so input bytes 3 and 4 are left out and the output keeps
    // its nines from index 3 on.
    SwapBetweenBigEndian(triples, in, 5, threeBytes);
    const uint8_t swappedTriples[6] = {2, 1, 0, 9, 9, 9};
    EXPECT_EQ(std::memcmp(triples, swappedTriples, 6), 0);
    uint8_t inPlaceTriple[3] = {0, 1, 2};
    SwapBetweenBigEndian(inPlaceTriple, inPlaceTriple, 3, threeBytes);
    const uint8_t reversedTriple[3] = {2, 1, 0};
    EXPECT_EQ(std::memcmp(inPlaceTriple, reversedTriple, 3), 0);

    // A default number format has nothing to reorder, but the bytes must still be copied to the
    // destination.
    uint8_t copy[3] = {};
    SwapBetweenBigEndian(copy, in, 3, TextureInfo::NumberFormat());
    EXPECT_EQ(std::memcmp(copy, in, 3), 0);
}

TEST(TextureConverterTest, AsSourceConvertsOrPassesThroughAndForwardsEvents)
{
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_l8, 2, 2));
    std::memset(base->Pixels(), 0x33, 4);
    SmartPtr<TextureConverter> converter(new TextureConverter(base, c_rgba8));
    EXPECT_STREQ(converter->Debug_ToString(), "FormatConversion(test)");

    const TextureSource::Data* data = converter->LockLayers();
    ASSERT_NE(data, nullptr);
    // A different address proves that the converter delivers data of its own and not the base's
    // block.
    EXPECT_NE(data, &base->m_buffer);
    EXPECT_EQ(base->m_unlocks, 1); // the base is let go once converted
    uint32_t size = 0;
    EXPECT_EQ(data->GetLayer(0, 0, size)[3], 0xFF);
    converter->UnlockLayers(data);

    // Counts events; the delegates below hold its address, so it has to exist whenever the
    // converter raises one of them.
    struct Listener
    {
        int formats = 0;
        int regions = 0;
        void OnFormat() { ++formats; }
        void OnData(PlinthRectangleT<int>) { ++regions; }
    } listener;
    converter->m_formatChanged.Add(Delegate<void()>(&listener, &Listener::OnFormat));
    converter->m_dataChanged.Add(Delegate<void(PlinthRectangleT<int>)>(&listener, &Listener::OnData));
    converter->SetFormat(c_l8);
    EXPECT_EQ(listener.formats, 1);
    converter->SetFormat(c_l8);
    // The base raises the event, but the listener is attached to the converter, so the count rises
    // only if the converter passes it on.
    base->NotifyRegionChanged(PlinthRectangleT<int>(0, 0, 1, 1));
    EXPECT_EQ(listener.regions, 1);

    // Now the target is the base's own format: its data is handed out and stays locked.
    data = converter->LockLayers();
    EXPECT_EQ(data, &base->m_buffer);
    // The data handed out belongs to the base, so the base's lock must last until the caller
    // unlocks the converter. Releasing it earlier would leave the caller with data nobody holds
    // locked.
    EXPECT_EQ(base->m_locks, base->m_unlocks + 1);
    converter->UnlockLayers(data);
    EXPECT_EQ(base->m_locks, base->m_unlocks);

    // A base that has no data to give makes the converter return null, and there is then nothing
    // to unlock.
    base->m_empty = true;
    EXPECT_EQ(converter->LockLayers(), nullptr);
    converter->SetBase(SmartPtr<TextureSource>());
    // Letting go of the base must also remove the converter's listener from it, because the base
    // lives on here and would go on calling the converter.
    EXPECT_EQ(base->m_formatChanged.GetListenerCount(), 0u);
    EXPECT_EQ(listener.formats, 3); // the format change of SetFormat, then of SetBase
}

// Whole images of byte-moving conversions, with and without swapped storage, against a per-pixel
// mapping worked out here: every pixel lands in its own place, none is skipped or doubled.
TEST(TextureConverterTest, ByteMovingConversionsKeepEveryPixelInPlace)
{
    const PF c_bgra8 = MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}, {CD::CT_A, 8}});
    const PF c_bgr8 = MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}});
    const PF c_xrgb8 = MakeRawFormat({{CD::CT_X, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}});
    struct Case
    {
        const char* name;
        PF from;
        unsigned fromBytes;
        PF to;
        // For each target byte, the source byte it takes, or -1 for opaque alpha.
        std::vector<int> map;
    };
    const Case cases[] = {
        {"BGRA8 to RGBA8", c_bgra8, 4, c_rgba8, {2, 1, 0, 3}},
        {"RGB8 to RGBA8 adds opaque alpha", c_rgb8, 3, c_rgba8, {0, 1, 2, -1}},
        {"BGR8 to RGB8", c_bgr8, 3, c_rgb8, {2, 1, 0}},
        {"RGBA8 to swapped ARGB8", c_rgba8, 4, c_argb8Swapped, {2, 1, 0, 3}},
        {"swapped ARGB8 to RGB8", c_argb8Swapped, 4, c_rgb8, {2, 1, 0}},
        {"XRGB8 to RGBA8 drops the padding and adds opaque alpha", c_xrgb8, 4, c_rgba8, {1, 2, 3, -1}},
    };
    // 21 pixels is not a multiple of 2, 4 or 8, so a loop that takes pixels in such blocks has a
    // remainder to finish, and unequal sides expose swapped width and height.
    constexpr unsigned width = 7;
    constexpr unsigned height = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SmartPtr<TestTextureSource> source(new TestTextureSource(c.from, width, height));
        uint8_t* pixels = source->Pixels();
        // At most 84 bytes are filled, and steps of 7 modulo 256 do not repeat within 256 steps,
        // so every source byte is different. None of them is 0xFF either, so opaque alpha cannot
        // be mistaken for a copied byte.
        for (unsigned i = 0; i < width * height * c.fromBytes; ++i)
            pixels[i] = uint8_t(i * 7 + 1);
        TextureSource::Data* result = TextureConverter::TryConvert(&source->m_buffer, c.to);
        ASSERT_NE(result, nullptr);
        uint32_t size = 0;
        const uint8_t* out = result->GetLayer(0, 0, size);
        // The map has one entry per target byte, so its length is also the target's pixel size.
        const size_t toBytes = c.map.size();
        ASSERT_EQ(size, width * height * toBytes);
        for (unsigned p = 0; p < width * height; ++p)
        {
            for (size_t t = 0; t < toBytes; ++t)
            {
                const uint8_t expected = c.map[t] < 0 ? 0xFF : pixels[p * c.fromBytes + unsigned(c.map[t])];
                ASSERT_EQ(out[p * toBytes + t], expected) << "pixel " << p << " byte " << t;
            }
        }
        TextureConverter::TryConvertCleanup(result);
    }
}

// Images large enough to convert through the planned paths give, pixel for pixel, what the bit-level
// rule gives one pixel at a time.
TEST(TextureConverterTest, PlannedPathsAgreeWithTheBitLevelRuleOnRandomPixels)
{
    const struct
    {
        const char* name;
        PF format;
    } formats[] = {
        {"L8", c_l8},         {"A8", c_a8},       {"A8L8", c_a8l8}, {"RGB565", c_rgb565},
        {"A1RGB5", c_a1rgb5}, {"RGBA4", c_rgba4}, {"RGBA8", c_rgba8}, {"RGB8", c_rgb8},
        {"ARGB8 swapped", c_argb8Swapped},
    };
    constexpr unsigned c_side = 16;
    // A fixed start makes every run use the same pixels. The state is carried on from format to
    // format, so each source image gets different bytes.
    uint32_t state = 0x9E3779B9u;
    for (const auto& from : formats)
    {
        const unsigned fromBytes = from.format.GetBitsPerPixel() / 8;
        SmartPtr<TestTextureSource> source(new TestTextureSource(from.format, c_side, c_side));
        uint8_t* pixels = source->Pixels();
        for (unsigned i = 0; i < c_side * c_side * fromBytes; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after very few
            // steps; the lowest bit has a period of at most two.
            pixels[i] = uint8_t(state >> 24);
        }
        for (const auto& to : formats)
        {
            // Equal formats are declined with null, which the assertion below would report as a
            // failure.
            if (PF::Compare(from.format, to.format) == 0)
                continue;
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            TextureSource::Data* whole = TextureConverter::TryConvert(&source->m_buffer, to.format);
            ASSERT_NE(whole, nullptr);
            uint32_t size = 0;
            const uint8_t* out = whole->GetLayer(0, 0, size);
            const unsigned toBytes = to.format.GetBitsPerPixel() / 8;
            ASSERT_EQ(size, c_side * c_side * toBytes);
            unsigned wrong = 0;
            // Stops after three wrong pixels, so that a broken pair does not flood the log with
            // 256 failures.
            for (unsigned p = 0; p < c_side * c_side && wrong < 3; ++p)
            {
                const std::vector<uint8_t> pixel(pixels + p * fromBytes, pixels + (p + 1) * fromBytes);
                // The reference is the same converter given one pixel at a time. This test
                // therefore compares two routes through it, and it relies on the hand-computed
                // cases above to show that the single-pixel route is right.
                const std::vector<uint8_t> expected = ConvertOnePixel(from.format, pixel, to.format);
                const std::vector<uint8_t> actual(out + p * toBytes, out + (p + 1) * toBytes);
                if (actual != expected)
                {
                    ++wrong;
                    ADD_FAILURE() << "pixel " << p;
                }
            }
            TextureConverter::TryConvertCleanup(whole);
        }
    }
}
