/*
 * Checks the shrinking arithmetic and the cache behaviour on in-memory file systems. Expected
 * pixels come from ReferenceShrink, a second implementation with its own arithmetic, and most
 * inputs from the repeatable Pattern. The loader tests write a full-size image to the base mount,
 * serve it through a new loader and inspect the copy and digest left on the cache mount. The order
 * of the Serve calls matters there, since one call leaves behind the cache state that the next one
 * meets.
 */
#include "engine/image/downscale_texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/security_sha.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using Bytes = std::vector<uint8_t>;

namespace
{
const TextureInfo::PixelFormat c_rgba8 =
    MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}, 1);
// In the big-endian 16-bit value the second channel takes bits 5 to 10, so it straddles the two
// bytes and would expose a per-byte average.
const TextureInfo::PixelFormat c_rgb565 =
    MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}, {CD::CT_X, 0}}, 1);

constexpr const char* c_image = "img/pic.tex";
// The 2 in the directory is the factor, which Serve passes too, so these names hold for factor 2
// alone.
constexpr const char* c_cachePath = "downscaled_textures_2/img/pic.tex";
constexpr const char* c_hashPath = "downscaled_textures_2/img/pic.tex.hash";

unsigned MountId(const char* name)
{
    // Has to give the same id for "cache" as the loader's own lookup, or the loader would run
    // without its cache.
    return StringHash(name, int(std::strlen(name)));
}

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    // Values wrap at 256. Seed 3 gives 3 at index 0 and 3 + 185 + 11 = 199 at index 5;
    // neighbouring bytes differ, so misplaced pixels show up.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 37 + (i / 5) * 11);
    return bytes;
}

SmartPtr<TestTextureSource> Source(const TextureInfo::PixelFormat& format, unsigned w, unsigned h,
                                   const Bytes& pixels)
{
    SmartPtr<TestTextureSource> source(new TestTextureSource(format, w, h));
    uint32_t size = 0;
    source->m_buffer.GetLayer(0, 0, size);
    std::memcpy(source->Pixels(), pixels.data(), std::min<size_t>(size, pixels.size()));
    return source;
}

Bytes BlockOf(const TextureSource::Data& data)
{
    uint32_t size = 0;
    const uint8_t* block = data.GetLayer(0, 0, size);
    return block != nullptr ? Bytes(block, block + size) : Bytes();
}

// Independent reference: every channel of an n-byte pixel read big-endian, channel 0 lowest.
Bytes ReferenceShrink(const Bytes& in, unsigned w, unsigned h, const unsigned (&bits)[4], unsigned factor)
{
    const unsigned n = (bits[0] + bits[1] + bits[2] + bits[3]) / 8;
    const unsigned ow = w / factor, oh = h / factor;
    Bytes out;
    for (unsigned y = 0; y < oh; ++y)
        for (unsigned x = 0; x < ow; ++x)
        {
            unsigned long long sum[4] = {};
            for (unsigned yy = y * factor; yy < y * factor + factor; ++yy)
                for (unsigned xx = x * factor; xx < x * factor + factor; ++xx)
                {
                    unsigned long long v = 0;
                    for (unsigned i = 0; i < n; ++i)
                        v = v * 256 + in[(yy * w + xx) * n + i];
                    unsigned shift = 0;
                    for (unsigned c = 0; c < 4; ++c)
                    {
                        // A remainder by 2 to the power of the width does the work of a mask. A
                        // width of 0 gives a remainder by 1, which is 0.
                        sum[c] += (v >> shift) % (1ull << bits[c]);
                        shift += bits[c];
                    }
                }
            unsigned long long v = 0;
            unsigned shift = 0;
            for (unsigned c = 0; c < 4; ++c)
            {
                v += (sum[c] / (factor * factor)) << shift;
                shift += bits[c];
            }
            for (unsigned i = n; i-- > 0;)
                out.push_back(uint8_t(v >> (8 * i)));
        }
    return out;
}
} // namespace

TEST(DownscaledData, ShrinksRawImagesAndKeepsOthersAtFullSize)
{
    struct Case
    {
        const char* what;
        TextureInfo::PixelFormat format;
        unsigned bits[4];
        unsigned w, h, factor;
        unsigned expectW, expectH;
    };
    // In the second case 10 / 3 = 3 and 7 / 3 = 2, so column 9 and row 6 contribute to no output
    // pixel. The last two cases expect the full size back because DownScale refuses them.
    const Case cases[] = {
        {"6x6 by 2", c_rgba8, {8, 8, 8, 8}, 6, 6, 2, 3, 3},
        {"10x7 by 3 drops the last column and row", c_rgba8, {8, 8, 8, 8}, 10, 7, 3, 3, 2},
        {"16-bit channels across byte edges", c_rgb565, {5, 6, 5, 0}, 8, 6, 2, 4, 3},
        {"4x4 is under the minimum side", c_rgba8, {8, 8, 8, 8}, 4, 4, 2, 4, 4},
        {"compressed", TextureInfo::PixelFormat::PF_DXT1, {8, 8, 8, 8}, 8, 8, 2, 8, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const unsigned n = c.format.GetBitsPerPixel() / 8;
        const Bytes in = Pattern(size_t(c.w) * c.h * n, 3);
        SmartPtr<TestTextureSource> source = Source(c.format, c.w, c.h, in);
        source->m_buffer.m_userValue = 1234;
        DownscaledData shrunk(&source->m_buffer, c.factor);
        EXPECT_EQ(shrunk.m_dataInfo.m_width, c.expectW);
        EXPECT_EQ(shrunk.m_dataInfo.m_height, c.expectH);
        // The picture's own size is the full-size one either way.
        EXPECT_EQ(shrunk.m_dataInfo.m_imageWidth, c.w);
        EXPECT_EQ(shrunk.m_userValue, 1234u);
        // An unchanged width marks a refused shrink, where the block must equal the source byte
        // for byte and `bits` is not used.
        if (c.expectW == c.w)
            EXPECT_EQ(BlockOf(shrunk), BlockOf(source->m_buffer));
        else
            EXPECT_EQ(BlockOf(shrunk), ReferenceShrink(in, c.w, c.h, c.bits, c.factor));
    }
}

TEST(DownscaledData, ABlockShorterThanItsDescriptionIsNotReadPast)
{
    // A source whose block is smaller than its description claims.
    class ShortData : public TextureSource::Data
    {
    public:
        const uint8_t* GetLayer(unsigned, unsigned, uint32_t& size) const override
        {
            size = uint32_t(m_bytes.size());
            return m_bytes.data();
        }
        // Forty bytes, where the 8x8 description with 4 bytes a pixel set below asks for 256.
        Bytes m_bytes = Bytes(40, 7);
    } data;
    data.m_dataInfo.m_pixelFormat = c_rgba8;
    data.m_dataInfo.m_width = 8;
    data.m_dataInfo.m_height = 8;
    // Room for the 4x4 result of 4-byte pixels that a successful shrink by 2 would write.
    uint8_t out[64];
    EXPECT_FALSE(DownscaledData::DownScale(&data, 2, out));
    DownscaledData shrunk(&data, 2);
    EXPECT_EQ(shrunk.m_dataInfo.m_width, 8);
    EXPECT_EQ(BlockOf(shrunk), Bytes(40, 7));
}

// Gives each test a new image mount and a new cache mount, with helpers to write a source image,
// serve it and read back the cache's files.
class DownScaleLoaderTest : public ::testing::Test
{
protected:
    // The cache's writes can be refused by name ending, to stand for a full disk.
    class CacheFS : public FileSystem_BasicMemFS
    {
    public:
        IFile* OpenFile(const char* name, unsigned int mode) override
        {
            const std::string n(name);
            // Reads pass, so an old copy stays visible while its replacement is refused. The
            // ending ".tex" stops the copy but not its ".tex.hash" file, whose name ends
            // differently.
            if (mode != FileOpenMode::Read && !m_refuseEnding.empty() && n.size() >= m_refuseEnding.size() &&
                n.compare(n.size() - m_refuseEnding.size(), m_refuseEnding.size(), m_refuseEnding) == 0)
                return nullptr;
            return FileSystem_BasicMemFS::OpenFile(name, mode);
        }
        std::string m_refuseEnding;
    };

    void SetUp() override
    {
        // The file manager is one shared instance, so systems left by an earlier test must go
        // first.
        FileManager::GetInstance()->ClearSystems();
        m_base = new FileSystem_BasicMemFS();
        m_cache = new CacheFS();
        FileManager::GetInstance()->AddSystem(m_base, MountId("base"), 1);
        FileManager::GetInstance()->AddSystem(m_cache, MountId("cache"), 1);
    }
    void TearDown() override { FileManager::GetInstance()->ClearSystems(); }

    void WriteImage(unsigned w, unsigned h, const Bytes& pixels)
    {
        SmartPtr<TestTextureSource> source = Source(c_rgba8, w, h, pixels);
        // Opened on m_base itself, so the image does not land on the cache mount. A failing ASSERT
        // leaves this helper only; the calling test goes on.
        File file(c_image, FileOpenMode::Write | FileOpenMode::Truncate);
        ASSERT_TRUE(file.Open(m_base));
        ASSERT_TRUE(TextureWriter::WriteTex3Format(file, SmartPtr<TextureSource>(source)));
        ASSERT_TRUE(file.Close());
    }

    Bytes CacheFile(const char* name)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(m_cache->GetContiguousFileData(name));
        return bytes != nullptr ? Bytes(bytes, bytes + m_cache->FileSize(name)) : Bytes();
    }

    // What a fresh loader serves, and whether it came from the cached copy.
    Bytes Serve(bool* fromCache = nullptr, unsigned* width = nullptr)
    {
        // A new loader each time, so what carries over between calls does so through the files.
        SmartPtr<TextureSource> source = DownScaleTextureLoader::CreateLoader(c_image, true, 2);
        // EXPECT with an early return, because the fatal ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(source);
        if (!source)
            return Bytes();
        DownScaleTextureLoader* loader = static_cast<DownScaleTextureLoader*>(source.GetPtr());
        TextureSource::AutoLock lock(source);
        EXPECT_TRUE(lock);
        if (!lock)
            return Bytes();
        // Has to be asked while the lock is held: the last unlock clears the cached loader, and
        // the answer would then be false.
        if (fromCache != nullptr)
            *fromCache = loader->IsServingCachedCopy();
        if (width != nullptr)
            *width = lock->m_dataInfo.m_width;
        return BlockOf(*lock.GetData());
    }

    FileSystem_BasicMemFS* m_base = nullptr;
    CacheFS* m_cache = nullptr;
};

TEST_F(DownScaleLoaderTest, CreateLoaderChoosesByFlagAndFactor)
{
    WriteImage(6, 6, Pattern(144, 1));
    SmartPtr<TextureSource> plainByFlag = DownScaleTextureLoader::CreateLoader(c_image, false, 2);
    SmartPtr<TextureSource> plainByFactor = DownScaleTextureLoader::CreateLoader(c_image, true, 1);
    ASSERT_TRUE(plainByFlag);
    ASSERT_TRUE(plainByFactor);
    EXPECT_STREQ(plainByFlag->Debug_ToString(), "(TextureLoader)img/pic.tex");
    EXPECT_STREQ(plainByFactor->Debug_ToString(), "(TextureLoader)img/pic.tex");

    SmartPtr<TextureSource> shrinking = DownScaleTextureLoader::CreateLoader(c_image, true, 2);
    ASSERT_TRUE(shrinking);
    EXPECT_STREQ(shrinking->Debug_ToString(), "(DownScaleTextureLoader)(TextureLoader)img/pic.tex");
    EXPECT_EQ(shrinking->GetHash(), plainByFlag->GetHash());
    EXPECT_STREQ(static_cast<DownScaleTextureLoader*>(shrinking.GetPtr())->GetCachePath()._GetPtr(),
                 c_cachePath);

    EXPECT_FALSE(DownScaleTextureLoader::CreateLoader("img/missing.tex", true, 2));
}

TEST_F(DownScaleLoaderTest, TheCacheIsWrittenReusedAndRebuiltWhenTheSourceChanges)
{
    const Bytes first = Pattern(144, 1);
    const unsigned rgba[4] = {8, 8, 8, 8};
    WriteImage(6, 6, first);

    // First run: shrunk here, both cache files written.
    bool fromCache = true;
    unsigned width = 0;
    // The cache is still empty, so the image has to be shrunk here; 6 / 2 gives the width of 3
    // checked below.
    EXPECT_EQ(Serve(&fromCache, &width), ReferenceShrink(first, 6, 6, rgba, 2));
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(width, 3u);
    Bytes copy = CacheFile(c_cachePath);
    const Bytes hash = CacheFile(c_hashPath);
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(hash.size(), 32u);

    // Second run: the copy is what is served. Marking a pixel in it proves the pixels come from
    // the file, not from shrinking again; neither file is rewritten.
    uint8_t* cached = static_cast<uint8_t*>(m_cache->GetContiguousFileData(c_cachePath));
    // The shrunk pixels take 3 * 3 * 4 = 36 bytes at the end of the file, so this flips the first
    // byte of the first pixel, matching expected[0] below. The digest is taken over the source, so
    // the edit does not invalidate the copy.
    cached[copy.size() - 36] ^= 0xFF;
    Bytes expected = ReferenceShrink(first, 6, 6, rgba, 2);
    expected[0] ^= 0xFF;
    EXPECT_EQ(Serve(&fromCache, &width), expected);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(width, 3u);
    // A cache hit returns before _WriteCache, so the digest file is left alone.
    EXPECT_EQ(CacheFile(c_hashPath), hash);

    // The full-size pixels change: the digest no longer matches, the copy is rebuilt and both
    // files are rewritten.
    const Bytes second = Pattern(144, 90);
    WriteImage(6, 6, second);
    EXPECT_EQ(Serve(&fromCache), ReferenceShrink(second, 6, 6, rgba, 2));
    EXPECT_FALSE(fromCache);
    EXPECT_NE(CacheFile(c_hashPath), hash);
    EXPECT_EQ(CacheFile(c_hashPath).size(), 32u);
    EXPECT_EQ(Serve(&fromCache), ReferenceShrink(second, 6, 6, rgba, 2));
    EXPECT_TRUE(fromCache);
}

TEST_F(DownScaleLoaderTest, AStaleCopyIsNeverServed)
{
    const unsigned rgba[4] = {8, 8, 8, 8};
    const Bytes pixels = Pattern(144, 5);
    WriteImage(6, 6, pixels);
    Serve();

    // Same bytes, another shape: a digest of the pixels alone would still match.
    WriteImage(12, 3, pixels);
    // The digest also covers width and height, so 12x3 does not match the 6x6 entry although both
    // take 144 bytes.
    bool fromCache = true;
    unsigned width = 0;
    EXPECT_EQ(Serve(&fromCache, &width), pixels);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(width, 12u) << "3 rows are under the minimum side, so the image is served whole";

    // The source changes while the copy cannot be replaced: the old copy stays on disk, and its
    // digest must not be made to vouch for the new pixels.
    WriteImage(6, 6, pixels);
    Serve();
    const Bytes changed = Pattern(144, 200);
    WriteImage(6, 6, changed);
    // Emptying the digest file still succeeds, then opening the copy for writing fails. The old
    // copy is left beside an empty digest.
    m_cache->m_refuseEnding = ".tex";
    EXPECT_EQ(Serve(&fromCache), ReferenceShrink(changed, 6, 6, rgba, 2));
    m_cache->m_refuseEnding.clear();
    // The empty digest is rejected on its size, so the image is shrunk again, and this time both
    // files are written.
    EXPECT_EQ(Serve(&fromCache), ReferenceShrink(changed, 6, 6, rgba, 2));
    EXPECT_FALSE(fromCache);

    // A file of the copy's name on another mount is not the copy the digest vouches for.
    Serve();
    File decoy(c_cachePath, FileOpenMode::Write | FileOpenMode::Truncate);
    ASSERT_TRUE(decoy.Open(m_base));
    // Same 3x3 size as the real copy, so the 0xAB pixels are what would give the decoy away.
    SmartPtr<TestTextureSource> other = Source(c_rgba8, 3, 3, Bytes(36, 0xAB));
    ASSERT_TRUE(TextureWriter::WriteTex3Format(decoy, SmartPtr<TextureSource>(other)));
    ASSERT_TRUE(decoy.Close());
    EXPECT_EQ(Serve(&fromCache), ReferenceShrink(changed, 6, 6, rgba, 2));
    EXPECT_TRUE(fromCache);
}

TEST_F(DownScaleLoaderTest, WithoutACacheMountTheShrunkDataIsStillServed)
{
    // With no system under the cache id, LockLayers skips both the lookup and the write.
    FileManager::GetInstance()->RemoveSystem(m_cache);
    m_cache = nullptr;
    const Bytes pixels = Pattern(144, 9);
    WriteImage(6, 6, pixels);
    const unsigned rgba[4] = {8, 8, 8, 8};
    bool fromCache = true;
    EXPECT_EQ(Serve(&fromCache), ReferenceShrink(pixels, 6, 6, rgba, 2));
    EXPECT_FALSE(fromCache);
}

TEST(DownScaleTextureLoaderHash, HashesMatchReadsTheDigestOfTheCurrentData)
{
    FileManager::GetInstance()->ClearSystems();
    FileSystem_BasicMemFS* fs = new FileSystem_BasicMemFS();
    FileManager::GetInstance()->AddSystem(fs, MountId("cache"), 1);
    SmartPtr<TestTextureSource> source = Source(c_rgba8, 6, 6, Pattern(144, 2));

    unsigned char digest[32];
    DownScaleTextureLoader::GetDataHash(&source->m_buffer, digest);
    // It covers the pixels: cross-checked against SHA-256 being sensitive to them.
    unsigned char other[32];
    // One flipped bit must change the digest; flipping it back below makes the first digest
    // current again.
    source->Pixels()[0] ^= 1;
    DownScaleTextureLoader::GetDataHash(&source->m_buffer, other);
    EXPECT_NE(std::memcmp(digest, other, 32), 0);
    source->Pixels()[0] ^= 1;

    EXPECT_FALSE(
        DownScaleTextureLoader::HashesMatch("x.hash", MountId("cache"), SmartPtr<TextureSource>(source)));
    std::memcpy(fs->CreateFile("x.hash", 32), digest, 32);
    EXPECT_TRUE(
        DownScaleTextureLoader::HashesMatch("x.hash", MountId("cache"), SmartPtr<TextureSource>(source)));
    // The digest was put on the cache mount alone, so asking on another mount must fail.
    EXPECT_FALSE(
        DownScaleTextureLoader::HashesMatch("x.hash", MountId("save"), SmartPtr<TextureSource>(source)));
    // An empty source is refused before the file is looked at.
    EXPECT_FALSE(DownScaleTextureLoader::HashesMatch("x.hash", MountId("cache"), SmartPtr<TextureSource>()));
    // A short digest file never matches.
    std::memcpy(fs->CreateFile("y.hash", 31), digest, 31);
    // The 31 bytes are all correct, so it is the size check that refuses them.
    EXPECT_FALSE(
        DownScaleTextureLoader::HashesMatch("y.hash", MountId("cache"), SmartPtr<TextureSource>(source)));
    FileManager::GetInstance()->ClearSystems();
}
