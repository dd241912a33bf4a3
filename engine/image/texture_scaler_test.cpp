/*
 * Checks power-of-two rescaling against pixel values that can be worked out by hand. A
 * TestTextureSource is filled with a pattern, wrapped in a TextureSourceScaler and locked; At then
 * reads single pixels from the Data, and the same pointer goes back through UnlockLayers. Two
 * tests drive TextureLayerScaler directly, where Prepare has to succeed before Rescale. The lock
 * counters on the base show whether its pixels were resampled or passed through, and whether a
 * refused lock left the counts balanced. The last test covers events and names instead of pixels.
 */
#include "engine/image/texture_scaler.h"

#include "engine/image/texture_test_source.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;

namespace
{
const TextureInfo::PixelFormat c_rgba8 =
    MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
// Stored as little-endian 16-bit words.
const TextureInfo::PixelFormat c_rgb565 = MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2);

using Pixel = std::array<uint8_t, 4>;

// Reads one pixel, using the level's own width as the row stride: a 4-wide image has rows of 2
// pixels at level 1, and the width stops at 1. It holds only for 4-byte pixels in tightly packed
// rows and for x and y inside the level, since neither is checked.
Pixel At(const TextureSource::Data* data, unsigned x, unsigned y, unsigned layer = 0, unsigned level = 0)
{
    uint32_t size = 0;
    const uint8_t* block = data->GetLayer(layer, level, size);
    const unsigned width = std::max(1u, unsigned(data->m_dataInfo.m_width) >> level);
    const uint8_t* p = block + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Red takes the top five bits and blue the lowest five, so Rgb565(31, 63, 16) is 0xFFF0. Values
// are not masked: green above 63 would spill into red.
uint16_t Rgb565(unsigned r, unsigned g, unsigned b)
{
    return uint16_t((r << 11) | (g << 5) | b);
}
} // namespace

TEST(TextureScalerTest, EnlargingBlendsNeighboursAndRepeatsTheLastPixel)
{
    // Red varies by column, green by row: 3 x 3 to 4 x 4 samples at 0, 0.75, 1.5 and 2.25.
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 3, 3));
    // The peak in the middle tells blending from copying: column 2 lies halfway between 200 and
    // 100 and gives 150, while column 3 has no right neighbour and gives a plain 100.
    const uint8_t ramp[3] = {0, 200, 100};
    uint8_t* pixels = base->Pixels();
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 3; ++x)
        {
            uint8_t* p = pixels + (y * 3 + x) * 4;
            p[0] = ramp[x];
            p[1] = ramp[y];
            p[2] = 255;
            p[3] = 7;
        }
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(base, TextureSourceScaler::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = scaler->LockLayers();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 4);
    EXPECT_EQ(data->m_dataInfo.m_height, 4);
    EXPECT_EQ(data->m_dataInfo.m_imageWidth, 3u);
    // Column 1 is 0.75 of the way to column 1, column 3 a quarter past the last column.
    const uint8_t expected[4] = {0, 150, 150, 100};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(At(data, x, y), (Pixel{expected[x], expected[y], 255, 7})) << x << "," << y;
    // The base was only borrowed for the resampling.
    EXPECT_EQ(base->m_locks, 1);
    EXPECT_EQ(base->m_unlocks, 1);
    scaler->UnlockLayers(data);
    EXPECT_EQ(scaler->GetLockCount(), 0u);
    // The scaler's own buffer was being held, so giving it back must not reach the base a second
    // time.
    EXPECT_EQ(base->m_unlocks, 1);
}

TEST(TextureScalerTest, WidensOneHundredColumnsToOneHundredAndTwentyEight)
{
    // The same picture the crop pads to 128 x 64 is stretched instead; rows stay as they are.
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 100, 64));
    uint8_t* pixels = base->Pixels();
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 100; ++x)
        {
            uint8_t* p = pixels + (y * 100 + x) * 4;
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y);
            p[2] = 0;
            p[3] = 255;
        }
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(base, TextureSourceScaler::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = scaler->LockLayers();
    ASSERT_NE(data, nullptr);
    // 100 is rounded up to 128, but 64 is already a power of two and is its own next one, so only
    // the width changes.
    EXPECT_EQ(data->m_dataInfo.m_width, 128);
    EXPECT_EQ(data->m_dataInfo.m_height, 64);
    // Steps of 100/128: column 1 sits at 0.78125 (red 1.5625, kept as 1), column 64 at 50 exactly,
    // and column 127 at 99.22, past the last pixel.
    EXPECT_EQ(At(data, 1, 5), (Pixel{1, 5, 0, 255}));
    EXPECT_EQ(At(data, 64, 63), (Pixel{100, 63, 0, 255}));
    EXPECT_EQ(At(data, 127, 0), (Pixel{198, 0, 0, 255}));
    scaler->UnlockLayers(data);
}

TEST(TextureScalerTest, NarrowingAveragesTheCoveredInterval)
{
    // 3 x 2 to 2 x 2: each output pixel covers one and a half source pixels.
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 3, 2));
    // The middle 30 is split evenly between both outputs, which picking the nearest pixel could
    // not reproduce: that would give 90 and 30 instead of 70 and 50.
    const uint8_t row[3] = {90, 30, 60};
    uint8_t* pixels = base->Pixels();
    for (unsigned i = 0; i < 6; ++i)
    {
        pixels[i * 4 + 0] = row[i % 3];
        pixels[i * 4 + 1] = 255;
        pixels[i * 4 + 2] = 0;
        // Alpha differs by row and must come out unchanged, because the height of 2 is kept and
        // averaging runs along rows only.
        pixels[i * 4 + 3] = uint8_t(i < 3 ? 10 : 20);
    }
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(base, TextureSourceScaler::RESIZE_PREVIOUS_POW2));
    const TextureSource::Data* data = scaler->LockLayers();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_dataInfo.m_width, 2);
    // (90 + 30 / 2) / 1.5 and (30 / 2 + 60) / 1.5.
    EXPECT_EQ(At(data, 0, 0), (Pixel{70, 255, 0, 10}));
    EXPECT_EQ(At(data, 1, 0), (Pixel{50, 255, 0, 10}));
    EXPECT_EQ(At(data, 0, 1), (Pixel{70, 255, 0, 20}));
    EXPECT_EQ(At(data, 1, 1), (Pixel{50, 255, 0, 20}));
    scaler->UnlockLayers(data);
}

TEST(TextureScalerTest, ShrinkingHeightPicksPixelsWithoutBlending)
{
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 100, 70));
    uint8_t* pixels = base->Pixels();
    for (unsigned y = 0; y < 70; ++y)
        for (unsigned x = 0; x < 100; ++x)
        {
            uint8_t* p = pixels + (y * 100 + x) * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // Blue combines both coordinates, so a blend or a mismatched row and column would
            // show. It can pass 255 and wrap: source pixel (98, 68) gives 264, stored as 8, and
            // the expected value is cast the same way.
            p[2] = uint8_t(x * 2 + y);
            p[3] = 1;
        }
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(base, TextureSourceScaler::RESIZE_PREVIOUS_POW2));
    const TextureSource::Data* data = scaler->LockLayers();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 64);
    EXPECT_EQ(data->m_dataInfo.m_height, 64);
    // Steps of 100/64 = 1.5625 columns and 70/64 = 1.09375 rows, rounded down.
    const struct
    {
        unsigned x, y, sourceX, sourceY;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {10, 20, 15, 21}, {63, 63, 98, 68}, {33, 7, 51, 7}};
    // Target (63, 63) lies at column 98.4375 and row 68.90625, so rounding down picks (98, 68)
    // where rounding to nearest would pick row 69.
    for (const auto& c : cases)
        EXPECT_EQ(At(data, c.x, c.y),
                  (Pixel{uint8_t(c.sourceX), uint8_t(c.sourceY), uint8_t(c.sourceX * 2 + c.sourceY), 1}))
            << c.x << "," << c.y;
    scaler->UnlockLayers(data);
}

TEST(TextureScalerTest, SixteenBitFieldsStayInPlaceAcrossBytes)
{
    // Green spans both bytes of the little-endian word; 2 x 1 to 4 x 1 samples at 0, 0.5, 1, 1.5.
    TextureInfo::DataInfo info;
    info.m_pixelFormat = c_rgb565;
    TextureLayerScaler scaler;
    ASSERT_TRUE(scaler.Prepare(info, 2, 1, 4, 1));
    // Red is equal in both pixels and must stay 31; green and blue change, so each has to be
    // blended without carrying into the field beside it.
    const uint16_t source[2] = {Rgb565(31, 0, 0), Rgb565(31, 63, 16)};
    uint16_t out[4] = {};
    // Viewing the words as bytes gives the order the format expects only on a little-endian host.
    ASSERT_TRUE(scaler.Rescale(reinterpret_cast<const uint8_t*>(source), sizeof(source),
                               reinterpret_cast<uint8_t*>(out), sizeof(out)));
    // Half of 63 is 31.5, and the field keeps its top six bits: 31.
    EXPECT_EQ(out[0], Rgb565(31, 0, 0));
    EXPECT_EQ(out[1], Rgb565(31, 31, 8));
    EXPECT_EQ(out[2], Rgb565(31, 63, 16));
    // Position 1.5 lies past the last pixel, so that pixel is repeated instead of reading beyond
    // the row.
    EXPECT_EQ(out[3], Rgb565(31, 63, 16));
}

TEST(TextureScalerTest, ScalesEveryLayerAndLevel)
{
    // 3 x 3 with a 1 x 1 second level, two layers: level 1 grows to 2 x 2 from its single pixel.
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 3, 3, 2, 2));
    for (unsigned layer = 0; layer < 2; ++layer)
    {
        uint8_t* level0 = base->Pixels(layer, 0);
        // Flat fills of 40 and 140 tell the layers apart, so a block read from or written to the
        // wrong layer shows at any position.
        for (unsigned i = 0; i < 9 * 4; ++i)
            level0[i] = uint8_t(40 + layer * 100);
        uint8_t* level1 = base->Pixels(layer, 1);
        // Each channel gets its own value, 11 to 14 in layer 1, so swapped channels show as well
        // as swapped layers.
        for (unsigned c = 0; c < 4; ++c)
            level1[c] = uint8_t(layer * 10 + c + 1);
    }
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(base, TextureSourceScaler::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = scaler->LockLayers();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_layers, 2);
    EXPECT_EQ(data->m_dataInfo.m_mipmaps, 2);
    for (unsigned layer = 0; layer < 2; ++layer)
    {
        const uint8_t fill = uint8_t(40 + layer * 100);
        EXPECT_EQ(At(data, 3, 3, layer, 0), (Pixel{fill, fill, fill, fill}));
        EXPECT_EQ(At(data, 1, 2, layer, 0), (Pixel{fill, fill, fill, fill}));
        const uint8_t l = uint8_t(layer * 10);
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 2; ++x)
                EXPECT_EQ(At(data, x, y, layer, 1),
                          (Pixel{uint8_t(l + 1), uint8_t(l + 2), uint8_t(l + 3), uint8_t(l + 4)}));
    }
    scaler->UnlockLayers(data);
}

TEST(TextureScalerTest, PowerOfTwoBaseIsPassedThroughAndUnlockedWithTheScaler)
{
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 64, 64));
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(base, TextureSourceScaler::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = scaler->LockLayers();
    // Nothing needs resampling, so the base's own Data comes back, and the pointer comparison
    // proves that no copy was made.
    EXPECT_EQ(data, &base->m_buffer);
    // The nested lock shares the first one's Data, and the base stays locked just once until the
    // last unlock.
    EXPECT_EQ(scaler->LockLayers(), data);
    scaler->UnlockLayers(data);
    EXPECT_EQ(base->m_unlocks, 0);
    scaler->UnlockLayers(data);
    EXPECT_EQ(base->m_locks, 1);
    EXPECT_EQ(base->m_unlocks, 1);
    EXPECT_EQ(base->m_lastUnlocked, &base->m_buffer);
}

TEST(TextureScalerTest, RefusalsLeaveNoLockBehind)
{
    // A base without pixels.
    SmartPtr<TestTextureSource> empty(new TestTextureSource(c_rgba8, 3, 3));
    empty->m_empty = true;
    SmartPtr<TextureSourceScaler> scaler(
        new TextureSourceScaler(empty, TextureSourceScaler::RESIZE_NEXT_POW2));
    EXPECT_EQ(scaler->LockLayers(), nullptr);
    EXPECT_EQ(scaler->GetLockCount(), 0u);

    // Compressed data goes through the converter first; without a block decoder for it the lock
    // is refused, and every lock taken on the base has been given back.
    SmartPtr<TestTextureSource> dxt(new TestTextureSource(TextureInfo::PixelFormat::PF_PVR4_ALPHA, 100, 100));
    SmartPtr<TextureSourceScaler> dxtScaler(
        new TextureSourceScaler(dxt, TextureSourceScaler::RESIZE_NEXT_POW2));
    EXPECT_EQ(dxtScaler->LockLayers(), nullptr);
    EXPECT_EQ(dxtScaler->GetLockCount(), 0u);
    // How many locks a refusal costs is left open; what matters is that at least one was taken and
    // that the counts match.
    EXPECT_GE(dxt->m_locks, 1);
    EXPECT_EQ(dxt->m_locks, dxt->m_unlocks);

    // 12-bit pixels are not whole bytes, so the bit-field rule cannot step through them.
    SmartPtr<TestTextureSource> odd(
        new TestTextureSource(MakeRawFormat({{CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}}), 3, 3));
    SmartPtr<TextureSourceScaler> oddScaler(
        new TextureSourceScaler(odd, TextureSourceScaler::RESIZE_NEXT_POW2));
    EXPECT_EQ(oddScaler->LockLayers(), nullptr);
    EXPECT_EQ(odd->m_locks, odd->m_unlocks);
}

TEST(TextureScalerTest, LayerScalerRefusesBlocksShorterThanTheirSize)
{
    TextureInfo::DataInfo info;
    info.m_pixelFormat = c_rgba8;
    TextureLayerScaler scaler;
    ASSERT_TRUE(scaler.Prepare(info, 3, 3, 4, 4));
    // 3 x 3 and 4 x 4 pixels of four bytes need exactly 36 and 64 bytes, so 35 and 63 are the
    // closest sizes that must be refused. The 0xEE fill shows whether a refused call wrote to the
    // start of the target.
    std::vector<uint8_t> source(3 * 3 * 4, 9), target(4 * 4 * 4, 0xEE);
    EXPECT_FALSE(scaler.Rescale(source.data(), 35, target.data(), 64));
    EXPECT_FALSE(scaler.Rescale(source.data(), 36, target.data(), 63));
    EXPECT_EQ(target[0], 0xEE);
    EXPECT_TRUE(scaler.Rescale(source.data(), 36, target.data(), 64));
    // A flat source of 9 blends to 9, and byte 63 is the last one, so the write reached the end of
    // the block.
    EXPECT_EQ(target[63], 9);
}

TEST(TextureScalerTest, ForwardsChangesAsWholeImageAndNamesItsBase)
{
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 3, 3));
    base->m_name = "file.png";
    std::vector<PlinthRectangleT<int>> regions;
    int formats = 0;
    {
        SmartPtr<TextureSourceScaler> scaler(
            new TextureSourceScaler(base, TextureSourceScaler::RESIZE_NEXT_POW2));
        EXPECT_STREQ(scaler->Debug_ToString(), "TextureLayerScaler(file.png)");
        EXPECT_STREQ(scaler->Debug_GetDisplayName(), "file.png");
        EXPECT_EQ(scaler->GetHash(), base->GetHash()) << "a rescaled texture keeps its image's identity";
        struct Listener
        {
            std::vector<PlinthRectangleT<int>>* regions;
            int* formats;
            void Region(PlinthRectangleT<int> r) { regions->push_back(r); }
            void Format() { ++*formats; }
        } listener{&regions, &formats};
        scaler->m_dataChanged.Add(Delegate<void(PlinthRectangleT<int>)>(&listener, &Listener::Region));
        scaler->m_formatChanged.Add(Delegate<void()>(&listener, &Listener::Format));
        // A changed source pixel also affects blended pixels around it, so the scaler reports the
        // whole image instead of passing on a rectangle measured in the base's size.
        base->NotifyRegionChanged(PlinthRectangleT<int>(1, 1, 2, 2));
        base->NotifyFormatChanged();
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions[0], TextureSource::c_wholeImage);
        EXPECT_EQ(formats, 1);
    }
    // A destroyed scaler no longer listens.
    base->NotifyRegionChanged(PlinthRectangleT<int>(1, 1, 2, 2));
    EXPECT_EQ(regions.size(), 1u);
}
