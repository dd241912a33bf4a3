// The game's downscaling loader on memory mounts: the paths that answer the full-size texture, the
// shrunk copy taken from the "cache" mount, and shrinking in memory.

#include "game/core/downscale_texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/texture_writer.h"
#include "engine/render/texture.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/resources/texture_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using Plinth::SmartPtr;
using Plinth::Texture;
using Plinth::TextureInfo;
using Plinth::TextureManager;
using CD = TextureInfo::ChannelDescription;
using Bytes = std::vector<uint8_t>;

namespace
{
constexpr unsigned c_contentMount = 0x6A01u;

const TextureInfo::PixelFormat c_abgr8 =
    Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}}, 4);
// The SVG rasteriser's: blue, green, red and alpha bytes in one group.
const TextureInfo::PixelFormat c_bgra8 =
    Plinth::MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}, {CD::CT_A, 8}}, 1);
const TextureInfo::PixelFormat c_rgb565 =
    Plinth::MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}, {CD::CT_X, 0}}, 1, 2);

Bytes Tex3(const TextureInfo::PixelFormat& format, unsigned width, unsigned height,
           const Bytes& pixels = Bytes())
{
    Plinth::TestTextureSource source(format, width, height);
    uint32_t size = 0;
    uint8_t* block = source.m_buffer.GetLayerWritable(0, 0, size);
    for (uint32_t i = 0; i < size; ++i)
        block[i] = i < pixels.size() ? pixels[i] : uint8_t(i * 7);
    Plinth::FileSystem_BasicMemFS scratch;
    Plinth::File file("t.tex", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    EXPECT_TRUE(file.Open(&scratch));
    EXPECT_TRUE(Plinth::TextureWriter::WriteTex3Format(file, &source.m_buffer));
    EXPECT_TRUE(file.Close());
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData("t.tex"));
    return Bytes(bytes, bytes + scratch.FileSize("t.tex"));
}

// Counts the whole-file loads of each name, which is how a texture file gets read.
class CountingFileSystem : public Plinth::FileSystem_BasicMemFS
{
public:
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override
    {
        m_loads.push_back(name);
        return FileSystem_BasicMemFS::GetFileData(name, data, size, owns);
    }
    void Put(const char* name, const Bytes& bytes)
    {
        void* data = CreateFile(name, int(bytes.size()));
        ASSERT_NE(nullptr, data);
        std::memcpy(data, bytes.data(), bytes.size());
    }
    size_t LoadsOf(const std::string& name) const
    {
        size_t count = 0;
        for (const std::string& loaded : m_loads)
            count += loaded == name;
        return count;
    }
    std::vector<std::string> m_loads;
};

class DownScaleLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_content = new CountingFileSystem();
        m_cache = new CountingFileSystem();
        FileManager::GetInstance()->AddSystem(m_content, c_contentMount, 5);
        FileManager::GetInstance()->AddSystem(m_cache, StringHash("cache", 5), 1);
    }
    void TearDown() override
    {
        FileManager::GetInstance()->RemoveSystem(m_content);
        FileManager::GetInstance()->RemoveSystem(m_cache);
    }

    CountingFileSystem* m_content = nullptr;
    CountingFileSystem* m_cache = nullptr;
};

TEST_F(DownScaleLoading, TheFullSizeTextureWhenShrinkingIsOffOrNotForThisPath)
{
    m_content->Put("textures/sheet.tex", Tex3(c_abgr8, 8, 8));
    m_content->Put("textures/UI_BS_Logo_big.tex", Tex3(c_abgr8, 8, 8));
    m_content->Put("textures/ui_bs_logo.tex", Tex3(c_abgr8, 8, 8));
    const struct
    {
        const char* what;
        const char* path;
        bool enabled;
        int factor;
    } cases[] = {
        {"flag false", "textures/sheet.tex", false, 2},
        {"factor 1", "textures/sheet.tex", true, 1},
        {"factor 0", "textures/sheet.tex", true, 0},
        {"the logo in capitals", "TEXTURES/UI_BS_LOGO_big.tex", true, 2},
        {"the logo", "textures/ui_bs_logo.tex", true, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SmartPtr<Texture> texture = DownScaleTextureLoader::LoadImage(c.path, c.enabled, c.factor);
        ASSERT_TRUE(texture);
        EXPECT_EQ(TextureManager::GetInstance()->Load(c.path).GetPtr(), texture.GetPtr());
        EXPECT_EQ(8u, texture->GetWidth());
    }
    // A file that is not there is drawn as the texture manager's placeholder, shrinking or not.
    EXPECT_TRUE(TextureManager::GetInstance()->IsPlaceholder(
        DownScaleTextureLoader::LoadImage("textures/absent.tex", false, 2).GetPtr()));
    EXPECT_TRUE(TextureManager::GetInstance()->IsPlaceholder(
        DownScaleTextureLoader::LoadImage("textures/absent.tex", true, 2).GetPtr()));
    EXPECT_FALSE(DownScaleTextureLoader::LoadImage(nullptr, true, 2));
}

TEST_F(DownScaleLoading, ACopyInTheCacheIsTakenWithoutReadingTheFullSizeFile)
{
    m_content->Put("textures/hero.tex", Tex3(c_abgr8, 16, 16));
    // The copy's pixels are not what shrinking the full size would give, and no digest vouches for
    // them: this loader takes the copy on trust.
    m_cache->Put("downscaled_textures_2/textures/hero.tex", Tex3(c_abgr8, 4, 2));
    const SmartPtr<Texture> texture = DownScaleTextureLoader::LoadImage("textures/hero.tex", true, 2);
    ASSERT_TRUE(texture);
    EXPECT_EQ(4u, texture->GetWidth());
    EXPECT_EQ(2u, texture->GetHeight());
    EXPECT_EQ(0u, m_content->LoadsOf("textures/hero.tex"));
    EXPECT_EQ(texture.GetPtr(), DownScaleTextureLoader::LoadImage("textures/hero.tex", true, 2).GetPtr());
}

TEST_F(DownScaleLoading, ShrinksEightBitPixelsInMemoryAndServesOthersAtFullSize)
{
    m_content->Put("textures/five.tex", Tex3(c_abgr8, 5, 3));
    m_content->Put("textures/rgb565.tex", Tex3(c_rgb565, 8, 4));
    const SmartPtr<Texture> shrunk = DownScaleTextureLoader::LoadImage("textures/five.tex", true, 2);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(2u, shrunk->GetWidth());
    EXPECT_EQ(1u, shrunk->GetHeight());
    EXPECT_EQ(shrunk.GetPtr(),
              TextureManager::GetInstance()->Find("downscaled_textures_2/textures/five.tex").GetPtr())
        << "registered under the shrunk copy's path";
    EXPECT_EQ(shrunk.GetPtr(), DownScaleTextureLoader::LoadImage("textures/five.tex", true, 2).GetPtr())
        << "the same texture while it lives";

    const SmartPtr<Texture> full = DownScaleTextureLoader::LoadImage("textures/rgb565.tex", true, 2);
    ASSERT_TRUE(full);
    EXPECT_EQ(8u, full->GetWidth());
    EXPECT_EQ(4u, full->GetHeight());

    // A full-size texture already loaded is answered as it is.
    const SmartPtr<Texture> loaded = TextureManager::GetInstance()->Load("textures/rgb565.tex");
    m_content->Put("textures/live.tex", Tex3(c_abgr8, 6, 6));
    const SmartPtr<Texture> live = TextureManager::GetInstance()->Load("textures/live.tex");
    EXPECT_EQ(live.GetPtr(), DownScaleTextureLoader::LoadImage("textures/live.tex", true, 2).GetPtr());
}

Bytes ShrunkBytes(const SmartPtr<Texture>& texture)
{
    const SmartPtr<Plinth::TextureSource>& source =
        static_cast<Plinth::iPhone::Texture2D_iPhone*>(texture.GetPtr())->GetWrappedSource();
    if (!source)
        return Bytes();
    Plinth::TextureSource::AutoLock lock(source);
    if (!lock)
        return Bytes();
    uint32_t size = 0;
    const uint8_t* shrunk = lock.GetData()->GetLayer(0, 0, size);
    return shrunk == nullptr ? Bytes() : Bytes(shrunk, shrunk + size);
}

struct Rgba
{
    uint8_t r, g, b, a;
};

// The art holds straight alpha, so a block's colour is its pixels' weighted by how much of each is
// covered: a half-covered edge keeps the colour of the art, not a mix with the black of the empty
// pixels beside it. In the sprite sheets' order of channels (alpha first, stored R, G, B, A) as in
// the rasteriser's (alpha last, stored B, G, R, A).
TEST_F(DownScaleLoading, ArtWithAlphaHalvesToTheAlphaWeightedColourAndTheMeanAlpha)
{
    const Rgba none = {0, 0, 0, 0};
    const Rgba outline = {0x26, 0x30, 0x4D, 0xFF};
    const Rgba skin = {0xF2, 0xC3, 0x9B, 0xFF};
    const Rgba halfRed = {0xFF, 0, 0, 0x80};
    const struct
    {
        const char* what;
        // A 2 x 2 block: the top row's two pixels, then the bottom row's.
        Rgba block[4];
        Rgba expected;
    } cases[] = {
        {"an opaque block is unchanged", {outline, outline, outline, outline}, outline},
        {"opaque pixels of two colours mix evenly", {outline, skin, outline, skin}, {0x8C, 0x7A, 0x74, 0xFF}},
        {"an outline's edge keeps its colour, half covered",
         {outline, none, outline, none},
         {0x26, 0x30, 0x4D, 0x80}},
        {"half-transparent red beside empty pixels stays red",
         {halfRed, none, halfRed, none},
         {0xFF, 0, 0, 0x40}},
        // Red 255 * 255 / 340 = 191.25, blue 255 * 85 / 340 = 63.75; alpha 340 / 4.
        {"each colour weighted by its alpha",
         {{0xFF, 0, 0, 0xFF}, {0, 0, 0xFF, 0x55}, none, none},
         {191, 0, 64, 85}},
        // Red (100 + 101) / 2 = 100.5 up to 101; alpha 2 / 4 = 0.5 up to 1.
        {"both rounded to the nearest, halves up",
         {{100, 0, 0, 1}, {101, 0, 0, 1}, none, none},
         {101, 0, 0, 1}},
        // Shadow drawn as translucent black does darken, by its share of the coverage.
        {"translucent black beside white",
         {{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x55}, none, none},
         {191, 191, 191, 85}},
        {"colour under no coverage at all is dropped",
         {{0x40, 0x50, 0x60, 0}, {0x40, 0x50, 0x60, 0}, {0xFF, 0xFF, 0xFF, 0}, none},
         none},
    };
    constexpr unsigned c_count = sizeof(cases) / sizeof(cases[0]);
    static_assert(c_count == 8, "the texture pads its sides to a power of two");
    const struct
    {
        const char* name;
        TextureInfo::PixelFormat format;
        // Where red, green, blue and alpha lie in each pixel's bytes.
        unsigned at[4];
    } layouts[] = {
        {"textures/sheet.tex", c_abgr8, {0, 1, 2, 3}},
        {"textures/art.tex", c_bgra8, {2, 1, 0, 3}},
    };
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        const auto put = [&](Bytes& bytes, size_t pixel, const Rgba& colour)
        {
            const uint8_t channels[4] = {colour.r, colour.g, colour.b, colour.a};
            for (unsigned c = 0; c < 4; ++c)
                bytes[pixel * 4 + layout.at[c]] = channels[c];
        };
        // The cases side by side, one block each, in two rows of 2 * c_count pixels; eight cases, as
        // the texture pads its sides to a power of two.
        Bytes pixels(2 * c_count * 2 * 4);
        Bytes expected(c_count * 4);
        for (unsigned i = 0; i < c_count; ++i)
        {
            for (unsigned p = 0; p < 4; ++p)
                put(pixels, (p / 2) * 2 * c_count + 2 * i + p % 2, cases[i].block[p]);
            put(expected, i, cases[i].expected);
        }
        m_content->Put(layout.name, Tex3(layout.format, 2 * c_count, 2, pixels));
        const SmartPtr<Texture> texture = DownScaleTextureLoader::LoadImage(layout.name, true, 2);
        ASSERT_TRUE(texture);
        EXPECT_EQ(c_count, texture->GetWidth());
        EXPECT_EQ(1u, texture->GetHeight());
        const Bytes shrunk = ShrunkBytes(texture);
        ASSERT_EQ(expected.size(), shrunk.size());
        for (unsigned i = 0; i < c_count; ++i)
        {
            EXPECT_EQ(Bytes(expected.begin() + 4 * i, expected.begin() + 4 * i + 4),
                      Bytes(shrunk.begin() + 4 * i, shrunk.begin() + 4 * i + 4))
                << cases[i].what;
        }
    }
}

// Native words, alpha in the top byte. Uses only whole blocks, the rounding of an independent
// floating-point quotient.
std::vector<uint32_t> WeightedMeans(const std::vector<uint32_t>& source, unsigned sourceWidth,
                                    unsigned newWidth, unsigned newHeight, unsigned factor)
{
    std::vector<uint32_t> out;
    for (unsigned y = 0; y < newHeight; ++y)
    {
        for (unsigned x = 0; x < newWidth; ++x)
        {
            double alpha = 0;
            double weighted[3] = {0, 0, 0};
            for (unsigned dy = 0; dy < factor; ++dy)
            {
                for (unsigned dx = 0; dx < factor; ++dx)
                {
                    const uint32_t pixel = source[size_t(y * factor + dy) * sourceWidth + x * factor + dx];
                    alpha += pixel >> 24;
                    for (unsigned c = 0; c < 3; ++c)
                        weighted[c] += double((pixel >> (8 * c)) & 0xFFu) * double(pixel >> 24);
                }
            }
            uint32_t word = uint32_t(std::floor(alpha / (factor * factor) + 0.5)) << 24;
            for (unsigned c = 0; c < 3 && alpha > 0; ++c)
                word |= uint32_t(std::floor(weighted[c] / alpha + 0.5)) << (8 * c);
            out.push_back(word);
        }
    }
    return out;
}

// Pixels of every kind the art has, empty, opaque and partly covered, with colour under empty
// pixels too; and in the first row of blocks every alpha sum a halved block can have.
std::vector<uint32_t> MixedArt(unsigned width, unsigned height, unsigned factor)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    uint32_t state = 0x2545F491u;
    for (uint32_t& pixel : pixels)
    {
        state = state * 1664525u + 1013904223u;
        const uint32_t kind = (state >> 28) % 4;
        const uint32_t alpha = kind == 0 ? 0u : kind == 1 ? 255u : (state >> 20) & 0xFFu;
        pixel = (state & 0x00FFFFFFu) | alpha << 24;
    }
    for (unsigned block = 0; block < width / factor && block <= 4 * 255; ++block)
    {
        unsigned left = block;
        for (unsigned p = 0; p < factor * factor; ++p)
        {
            const unsigned alpha = left < 255 ? left : 255;
            left -= alpha;
            uint32_t& pixel = pixels[size_t(p / factor) * width + block * factor + p % factor];
            pixel = (pixel & 0x00FFFFFFu) | uint32_t(alpha) << 24;
        }
    }
    return pixels;
}

TEST(DownScaleRGBA, EachBlockIsItsAlphaWeightedColourAndMeanAlphaAtEveryFactor)
{
    for (const unsigned factor : {2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(factor);
        // Whole blocks and a ragged edge of pixels, which are not read, on the right and below.
        const unsigned newWidth = factor == 2 ? 1021 : 37;
        const unsigned newHeight = 9;
        const unsigned width = newWidth * factor + factor - 1;
        const unsigned height = newHeight * factor + 1;
        const std::vector<uint32_t> source = MixedArt(width, height, factor);
        std::vector<uint32_t> out(size_t(newWidth) * newHeight, 0xAAAAAAAAu);
        DownScaleTextureLoader::DownScaleRGBA(out.data(), source.data(), newWidth, newHeight, width, height,
                                              factor);
        const std::vector<uint32_t> expected = WeightedMeans(source, width, newWidth, newHeight, factor);
        size_t wrong = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (out[i] != expected[i] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << i << ": " << std::hex << out[i] << ", not " << expected[i];
        }
        EXPECT_EQ(0u, wrong);
    }
}

// Halving has a path of its own. Each pixel of a picture repeated over 2 x 2 makes a block of 4 x 4
// whose sums are four times a halved block's, so the general path's quarters must be the halving
// path's halves exactly, over every alpha sum a halved block can have.
TEST(DownScaleRGBA, HalvingAgreesWithTheGeneralPathOnTheSamePixels)
{
    const unsigned width = 2 * 1021;
    const unsigned height = 6;
    const std::vector<uint32_t> picture = MixedArt(width, height, 2);
    std::vector<uint32_t> doubled(size_t(width) * height * 4);
    for (unsigned y = 0; y < 2 * height; ++y)
    {
        for (unsigned x = 0; x < 2 * width; ++x)
            doubled[size_t(y) * 2 * width + x] = picture[size_t(y / 2) * width + x / 2];
    }
    std::vector<uint32_t> halved(size_t(width / 2) * (height / 2), 0xAAAAAAAAu);
    std::vector<uint32_t> quartered(halved.size(), 0x55555555u);
    DownScaleTextureLoader::DownScaleRGBA(halved.data(), picture.data(), width / 2, height / 2, width, height,
                                          2);
    DownScaleTextureLoader::DownScaleRGBA(quartered.data(), doubled.data(), width / 2, height / 2, 2 * width,
                                          2 * height, 4);
    EXPECT_TRUE(halved == quartered);
}

TEST(DownScaleRGB, AveragesTheLowBytesAndKeepsTheLargestTopByte)
{
    // 5 x 3 native words; factor 2 uses columns 0 to 3 of rows 0 and 1 only.
    const uint32_t source[15] = {
        0x10203040u, 0x80224446u, 0x01000000u, 0xFF0000FFu, 0x7F7F7F7Fu,
        0x40406080u, 0x20000002u, 0x02FF0000u, 0x03000001u, 0x7F7F7F7Fu,
        0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    };
    uint32_t out[2] = {0xAAAAAAAAu, 0xAAAAAAAAu};
    DownScaleTextureLoader::DownScaleRGB(out, source, 2, 1, 5, 3, 2);
    // Left block: bytes 0 (40, 46, 80, 02) mean 42, bytes 1 (30, 44, 60, 00) 35, bytes 2
    // (20, 22, 40, 00) 20, top bytes (10, 80, 40, 20) at most 80. Right block likewise.
    EXPECT_EQ(0x80203542u, out[0]);
    EXPECT_EQ(0xFF3F0040u, out[1]);
}
} // namespace
