/*
 * Runs a crop over an in-memory test source and checks both ends: the pixels and description the
 * crop hands out, and the locks, unlocks and events the base sees. The first two tests cover the
 * block layout and size limits of the pixel buffer on its own, and the last two cover the locking
 * rules. Successful locks taken by hand are paired with an unlock by hand, since the counts are
 * part of what is checked; AutoLock gives its lock back when its scope ends.
 */
#include "engine/image/texture_crop.h"

#include "engine/image/texture_test_source.h"

#include <gtest/gtest.h>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;

namespace
{
// Four channels of 8 bits make 4 bytes a pixel, which is where the row strides in the tests come
// from: 100 pixels are 400 bytes, 128 pixels are 512.
const TextureInfo::PixelFormat c_rgba8 =
    MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});

// Every byte is between 1 and 250, never 0, so a copied pixel cannot be mistaken for zero padding.
// The row term shifts the pattern by 7 per row: pixel (0, 0) holds 1, 2, 3, 4 and pixel (0, 1)
// holds 8, 9, 10, 11, so a copy with the wrong stride shows up.
SmartPtr<TestTextureSource> MakeNumbered(unsigned width, unsigned height)
{
    SmartPtr<TestTextureSource> source(new TestTextureSource(c_rgba8, width, height));
    uint8_t* pixels = source->Pixels();
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 4; ++c)
                pixels[(y * width + x) * 4 + c] = uint8_t(1 + ((x + y * 7 + c) % 250));
    return source;
}
} // namespace

TEST(TextureDataBufferTest, LaysOutLevelsThenLayersOnSixteenByteSteps)
{
    TextureDataBuffer buffer;
    buffer.m_dataInfo.m_pixelFormat = c_rgba8;
    buffer.m_dataInfo.m_width = 3;
    buffer.m_dataInfo.m_height = 3;
    buffer.m_dataInfo.m_mipmaps = 2;
    ASSERT_TRUE(buffer.GenerateLayers());
    uint32_t size0 = 0, size1 = 0;
    const uint8_t* level0 = buffer.GetLayer(0, 0, size0);
    const uint8_t* level1 = buffer.GetLayer(0, 1, size1);
    // 3 x 3 pixels of 4 bytes. Level 1 halves 3 to 1 on both sides, which leaves a single pixel of
    // 4 bytes.
    EXPECT_EQ(size0, 36u);
    EXPECT_EQ(size1, 4u);
    EXPECT_EQ(level1 - level0, 36);

    // A changed description has no effect on the blocks until GenerateLayers runs again, which
    // also frees the earlier allocation; level0 and level1 dangle from here on.
    buffer.m_dataInfo.m_layers = 2;
    ASSERT_TRUE(buffer.GenerateLayers());
    const uint8_t* start = buffer.GetLayer(0, 0, size0);
    uint32_t size = 0;
    // Both layers of level 0 come before either layer of level 1, so the offsets in storage order
    // are 0, 36, 84 and 100.
    EXPECT_EQ(buffer.GetLayer(1, 0, size) - start, 36);
    EXPECT_EQ(buffer.GetLayer(0, 1, size) - start, 84);
    EXPECT_EQ(buffer.GetLayer(1, 1, size) - start, 100);
    EXPECT_EQ(size, 4u);
    // Out of range layers and levels are refused, also after the description changes.
    EXPECT_EQ(buffer.GetLayer(2, 0, size), nullptr);
    EXPECT_EQ(buffer.GetLayer(0, 2, size), nullptr);
    // The lookup is bounded by the counts the blocks were made with, here 2 levels, so raising the
    // description to 9 does not open up level 5.
    buffer.m_dataInfo.m_mipmaps = 9;
    EXPECT_EQ(buffer.GetLayer(0, 5, size), nullptr);
    buffer.Clear();
    EXPECT_EQ(buffer.GetLayer(0, 0, size), nullptr);
}

TEST(TextureDataBufferTest, RefusesSizesBeyondThirtyTwoBits)
{
    TextureDataBuffer buffer;
    // 127 bytes a pixel at 65535 x 65535 does not fit a 32-bit level size.
    buffer.m_dataInfo.m_pixelFormat =
        MakeRawFormat({{CD::CT_R, 255}, {CD::CT_G, 255}, {CD::CT_B, 255}, {CD::CT_A, 255}});
    buffer.m_dataInfo.m_width = 65535;
    buffer.m_dataInfo.m_height = 65535;
    EXPECT_FALSE(buffer.GenerateLayers());
    // Starts at 1 so that a refused lookup has something to overwrite; GetLayerWritable sets the
    // size to 0 when it returns null.
    uint32_t size = 1;
    EXPECT_EQ(buffer.GetLayer(0, 0, size), nullptr);
}

TEST(TextureCropTest, PadsToNextPowerOfTwoWithZeroPixels)
{
    SmartPtr<TestTextureSource> base = MakeNumbered(100, 64);
    SmartPtr<TextureCrop> crop(new TextureCrop(base, TextureCrop::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = crop->LockLayers();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 128);
    EXPECT_EQ(data->m_dataInfo.m_height, 64);
    EXPECT_EQ(data->m_dataInfo.m_contentRect, PlinthRectangleT<int32_t>(0, 0, 100, 64));
    uint32_t size = 0;
    const uint8_t* pixels = data->GetLayer(0, 0, size);
    ASSERT_EQ(size, 128u * 64 * 4);
    const uint8_t* source = base->Pixels();
    bool same = true, zero = true;
    for (unsigned y = 0; y < 64; ++y)
    {
        // Rows are compared one by one because the strides differ: the crop's row is 512 bytes and
        // the base's 400. The 112 bytes after the copied part are the 28 padded pixels.
        same = same && std::memcmp(pixels + y * 512, source + y * 400, 400) == 0;
        for (unsigned x = 400; x < 512; ++x)
            zero = zero && pixels[y * 512 + x] == 0;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(zero);
    // The base is only held while the crop generates.
    EXPECT_EQ(base->m_locks, 1);
    EXPECT_EQ(base->m_unlocks, 1);
    // A nested lock returns the same data without generating again, so the base's lock count is
    // still 1 at the end. Two locks on the crop need two unlocks.
    EXPECT_EQ(crop->LockLayers(), data);
    crop->UnlockLayers(data);
    crop->UnlockLayers(data);
    EXPECT_EQ(crop->GetLockCount(), 0u);
    EXPECT_EQ(base->m_locks, 1);
}

// With both sides already a power of two there is nothing to pad or cut, and the crop hands out
// the base's own data. The base must then stay locked as long as the crop is, and the last unlock
// passes the same pointer back to it.
TEST(TextureCropTest, PowerOfTwoBaseIsPassedThroughAndStaysLocked)
{
    SmartPtr<TestTextureSource> base = MakeNumbered(64, 64);
    SmartPtr<TextureCrop> crop(new TextureCrop(base, TextureCrop::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = crop->LockLayers();
    EXPECT_EQ(data, &base->m_buffer);
    EXPECT_EQ(base->m_unlocks, 0);
    crop->UnlockLayers(data);
    EXPECT_EQ(base->m_unlocks, 1);
    EXPECT_EQ(base->m_lastUnlocked, &base->m_buffer);
}

TEST(TextureCropTest, CutsToPreviousPowerOfTwoAndClampsContentRect)
{
    SmartPtr<TestTextureSource> base = MakeNumbered(100, 70);
    SmartPtr<TextureCrop> crop(new TextureCrop(base, TextureCrop::RESIZE_PREVIOUS_POW2));
    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named crop, not a lock.
    TextureSource::AutoLock lock{SmartPtr<TextureSource>(crop)};
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->m_dataInfo.m_width, 64);
    EXPECT_EQ(lock->m_dataInfo.m_height, 64);
    uint32_t size = 0;
    const uint8_t* pixels = lock->GetLayer(0, 0, size);
    bool corner = true;
    // 100 x 70 is cut to 64 x 64, so each row keeps its first 256 of 400 bytes and the last 6 rows
    // are dropped.
    for (unsigned y = 0; y < 64; ++y)
        corner = corner && std::memcmp(pixels + y * 256, base->Pixels() + y * 400, 256) == 0;
    EXPECT_TRUE(corner);

    struct Case
    {
        PlinthRectangleT<int32_t> in, out;
    };
    // The limits are the base's 100 x 64, not the padded 128 x 64: a right edge of 300 becomes
    // 100. A rectangle that is unset or has no part inside the image is replaced by the whole
    // image.
    const Case cases[] = {
        {{10, 10, 300, 20}, {10, 10, 100, 20}},
        {{-5, -5, 50, 30}, {0, 0, 50, 30}},
        {{0, 0, 0, 0}, {0, 0, 100, 64}},
        {{100, 0, 120, 10}, {0, 0, 100, 64}}, // starts right of the image
        {{0, 0, 50, 0}, {0, 0, 100, 64}},     // ends above the image
        {{40, 30, 20, 50}, {40, 30, 40, 50}}, // right below left is raised to it
    };
    for (const Case& c : cases)
    {
        SmartPtr<TestTextureSource> source = MakeNumbered(100, 64);
        source->m_buffer.m_dataInfo.m_contentRect = c.in;
        SmartPtr<TextureCrop> padded(new TextureCrop(source, TextureCrop::RESIZE_NEXT_POW2));
        TextureSource::AutoLock padLock{SmartPtr<TextureSource>(padded)};
        ASSERT_TRUE(padLock);
        EXPECT_EQ(padLock->m_dataInfo.m_contentRect, c.out) << c.in.left << "," << c.in.right;
    }
}

TEST(TextureCropTest, PadsEveryMipLevelAndLayer)
{
    SmartPtr<TestTextureSource> base(new TestTextureSource(c_rgba8, 3, 2, 2, 2));
    for (unsigned layer = 0; layer < 2; ++layer)
        for (unsigned level = 0; level < 2; ++level)
        {
            uint32_t size = 0;
            // Each block gets its own fill value, 0x40 to 0x43, so data taken from the wrong layer
            // or level is noticed. Layer 1, level 1 is 0x43.
            uint8_t* block = base->m_buffer.GetLayerWritable(layer, level, size);
            std::memset(block, 0x40 + layer * 2 + level, size);
        }
    SmartPtr<TextureCrop> crop(new TextureCrop(base, TextureCrop::RESIZE_NEXT_POW2));
    TextureSource::AutoLock lock{SmartPtr<TextureSource>(crop)};
    ASSERT_TRUE(lock);
    uint32_t size = 0;
    const uint8_t* level1 = lock->GetLayer(1, 1, size);
    // Level 1 of 4 x 2 is 2 x 1; the base's level 1 is 1 x 1.
    ASSERT_EQ(size, 8u);
    // One copied pixel followed by one padded pixel. Padding is worked out per level, from that
    // level's own width.
    const uint8_t expected[8] = {0x43, 0x43, 0x43, 0x43, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(level1, expected, 8), 0);
}

// A refused lock returns null and leaves nothing to undo: the crop's count is back at 0, and a
// base that was locked has been unlocked again.
TEST(TextureCropTest, RefusesMissingDataShortBlocksAndUnrepresentableSizes)
{
    SmartPtr<TestTextureSource> empty = MakeNumbered(10, 10);
    empty->m_empty = true;
    SmartPtr<TextureCrop> crop(new TextureCrop(empty, TextureCrop::RESIZE_NEXT_POW2));
    EXPECT_EQ(crop->LockLayers(), nullptr);
    EXPECT_EQ(crop->GetLockCount(), 0u);
    empty->m_empty = false;
    const TextureSource::Data* data = crop->LockLayers();
    EXPECT_NE(data, nullptr); // the next lock tries again
    crop->UnlockLayers(data);

    // A description larger than its block.
    SmartPtr<TestTextureSource> lying = MakeNumbered(10, 10);
    // The block was allocated for 10 x 10 pixels, 400 bytes, while the description now asks for 10
    // x 200, 8000 bytes. The crop has to compare the two before copying.
    lying->m_buffer.m_dataInfo.m_height = 200;
    SmartPtr<TextureCrop> lyingCrop(new TextureCrop(lying, TextureCrop::RESIZE_NEXT_POW2));
    EXPECT_EQ(lyingCrop->LockLayers(), nullptr);
    EXPECT_EQ(lying->m_locks, lying->m_unlocks);

    // 40000 would go up to 65536, one more than a 16-bit dimension can hold, hence 0. Exact powers
    // such as 32768 stay as they are in this direction.
    EXPECT_EQ(TextureCrop::GetTargetDimension(TextureCrop::RESIZE_NEXT_POW2, 40000), 0u);
    EXPECT_EQ(TextureCrop::GetTargetDimension(TextureCrop::RESIZE_NEXT_POW2, 32768), 32768u);
    EXPECT_EQ(TextureCrop::GetTargetDimension(TextureCrop::RESIZE_PREVIOUS_POW2, 1), 1u);
    EXPECT_EQ(TextureCrop::GetTargetDimension(TextureCrop::RESIZE_PREVIOUS_POW2, 65535), 32768u);
}

TEST(TextureCropTest, ForwardsChangesAndNames)
{
    SmartPtr<TestTextureSource> base = MakeNumbered(100, 64);
    SmartPtr<TextureCrop> crop(new TextureCrop(base, TextureCrop::RESIZE_NEXT_POW2));
    struct Listener
    {
        int formats = 0;
        PlinthRectangleT<int> region;
        void OnFormat() { ++formats; }
        void OnData(PlinthRectangleT<int> r) { region = r; }
    } listener;
    crop->m_formatChanged.Add(Delegate<void()>(&listener, &Listener::OnFormat));
    crop->m_dataChanged.Add(Delegate<void(PlinthRectangleT<int>)>(&listener, &Listener::OnData));
    base->NotifyRegionChanged(PlinthRectangleT<int>(1, 2, 3, 4));
    base->NotifyFormatChanged();
    // The base reported only the region (1, 2, 3, 4), but the crop passes a pixel change on as one
    // of the whole image.
    EXPECT_EQ(listener.region, TextureSource::c_wholeImage);
    EXPECT_EQ(listener.formats, 1);
    EXPECT_STREQ(crop->Debug_ToString(), "Crop(test)");
    EXPECT_STREQ(crop->Debug_GetDisplayName(), "test");
    EXPECT_EQ(crop->GetHash(), base->GetHash()) << "a padded texture keeps its image's identity";
    // Once the crop is gone the base no longer calls it.
    crop.Clear();
    EXPECT_EQ(base->m_formatChanged.GetListenerCount(), 0u);
}

TEST(TextureAutoLockTest, LocksNewSourceBeforeUnlockingOld)
{
    std::vector<std::string> log;
    SmartPtr<TestTextureSource> a = MakeNumbered(4, 4);
    SmartPtr<TestTextureSource> b = MakeNumbered(4, 4);
    a->m_name = "a";
    b->m_name = "b";
    a->m_log = b->m_log = &log;
    {
        TextureSource::AutoLock lock{SmartPtr<TextureSource>(a)};
        // Setting the source that is already held leaves no entry in the log: it is neither locked
        // again nor unlocked.
        lock.Set(SmartPtr<TextureSource>(a));
        lock.Set(SmartPtr<TextureSource>(b));
        EXPECT_EQ(lock.GetData(), &b->m_buffer);
    }
    // Taking b before giving up a means that data shared by the two would not be destroyed and
    // generated again in between. The final entry comes from the end of the scope.
    const std::vector<std::string> expected = {"lock a", "lock b", "unlock a", "unlock b"};
    EXPECT_EQ(log, expected);

    // Released control leaves the source locked for the caller.
    TextureSource::AutoLock lock{SmartPtr<TextureSource>(a)};
    const TextureSource::Data* data = lock.ReleaseControl();
    EXPECT_EQ(data, &a->m_buffer);
    // The lock no longer owns anything after ReleaseControl, so setting an empty source must not
    // unlock a. The caller owes that unlock.
    lock.Set(SmartPtr<TextureSource>());
    EXPECT_EQ(a->m_locks, a->m_unlocks + 1);
    a->UnlockLayers(data);
}

TEST(TextureLockTrackingTest, IgnoresForeignAndNullUnlocks)
{
    SmartPtr<TestTextureSource> base = MakeNumbered(100, 64);
    SmartPtr<TextureCrop> crop(new TextureCrop(base, TextureCrop::RESIZE_NEXT_POW2));
    const TextureSource::Data* data = crop->LockLayers();
    crop->UnlockLayers(nullptr);
    // Only the pointer that the crop handed out counts. The base's buffer is different data here,
    // because a 100 x 64 image has to be padded.
    crop->UnlockLayers(&base->m_buffer);
    EXPECT_EQ(crop->GetLockCount(), 1u);
    crop->UnlockLayers(data);
    EXPECT_EQ(crop->GetLockCount(), 0u);
    crop->UnlockLayers(data); // stale pointer: ignored
    EXPECT_EQ(crop->GetLockCount(), 0u);
}
