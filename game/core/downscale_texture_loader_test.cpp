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

// The art's colours are weighted by their coverage. An outline's edge block, two pixels covered and
// two not, halves to a pixel half covered, in the sprite sheets' order of channels (alpha first) as
// in the rasteriser's (alpha last); the largest alpha would make it an opaque dark rim.
TEST_F(DownScaleLoading, ArtWithAlphaHalvesToTheMeanOfEveryByte)
{
    // Two rows of eight pixels: outline, skin, outline, skin, then four empty ones.
    const Bytes outline = {0x26, 0x30, 0x4D, 0xFF};
    const Bytes skin = {0xF2, 0xC3, 0x9B, 0xFF};
    Bytes pixels;
    for (int row = 0; row < 2; ++row)
    {
        for (const Bytes* pixel : {&outline, &skin, &outline, &skin})
            pixels.insert(pixels.end(), pixel->begin(), pixel->end());
        pixels.insert(pixels.end(), 16, 0);
    }
    for (const auto& [name, format] :
         {std::pair{"textures/sheet.tex", c_abgr8}, {"textures/art.tex", c_bgra8}})
    {
        SCOPED_TRACE(name);
        m_content->Put(name, Tex3(format, 8, 2, pixels));
        const SmartPtr<Texture> texture = DownScaleTextureLoader::LoadImage(name, true, 2);
        ASSERT_TRUE(texture);
        EXPECT_EQ(4u, texture->GetWidth());
        EXPECT_EQ(1u, texture->GetHeight());
        const SmartPtr<Plinth::TextureSource>& source =
            static_cast<Plinth::iPhone::Texture2D_iPhone*>(texture.GetPtr())->GetWrappedSource();
        ASSERT_TRUE(source);
        Plinth::TextureSource::AutoLock lock(source);
        ASSERT_TRUE(lock);
        uint32_t size = 0;
        const uint8_t* shrunk = lock.GetData()->GetLayer(0, 0, size);
        ASSERT_EQ(16u, size);
        // Each byte the rounded mean of its block: (0x26 + 0xF2) / 2 = 0x8C and so on; then empty.
        EXPECT_EQ((Bytes{0x8C, 0x7A, 0x74, 0xFF, 0x8C, 0x7A, 0x74, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}),
                  Bytes(shrunk, shrunk + size));
    }
    // An outline's edge: a block of one covered column and one empty.
    Bytes edge;
    for (int row = 0; row < 2; ++row)
    {
        edge.insert(edge.end(), outline.begin(), outline.end());
        edge.insert(edge.end(), 4, 0);
    }
    m_content->Put("textures/edge.tex", Tex3(c_bgra8, 2, 2, edge));
    const SmartPtr<Texture> texture = DownScaleTextureLoader::LoadImage("textures/edge.tex", true, 2);
    ASSERT_TRUE(texture);
    const SmartPtr<Plinth::TextureSource>& source =
        static_cast<Plinth::iPhone::Texture2D_iPhone*>(texture.GetPtr())->GetWrappedSource();
    Plinth::TextureSource::AutoLock lock(source);
    ASSERT_TRUE(lock);
    uint32_t size = 0;
    const uint8_t* shrunk = lock.GetData()->GetLayer(0, 0, size);
    ASSERT_EQ(4u, size);
    EXPECT_EQ((Bytes{0x13, 0x18, 0x27, 0x80}), Bytes(shrunk, shrunk + size)) << "half covered, not opaque";
}

TEST(DownScaleRGBA, TakesTheRoundedMeanOfEveryByteOfEachBlock)
{
    // 3 x 3 native words; factor 2 uses columns 0 and 1 of rows 0 and 1 only.
    const uint32_t source[9] = {
        0xFF000001u, 0x00FF0002u, 0xEEEEEEEEu, 0x01010101u, 0x00000001u,
        0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu,
    };
    uint32_t out[1] = {0xAAAAAAAAu};
    DownScaleTextureLoader::DownScaleRGBA(out, source, 1, 1, 3, 3, 2);
    // Bytes 0 (01, 02, 01, 01) mean 1.25 to 1; bytes 1 (00, 00, 01, 00) 0.25 to 0; bytes 2
    // (00, FF, 01, 00) 64 to 0x40; top bytes (FF, 00, 01, 00) 64 to 0x40.
    EXPECT_EQ(0x40400001u, out[0]);
    // Factor 3 takes all nine: bytes 0 sum 1195, bytes 1 1191, bytes 2 and 3 1446, over 9.
    DownScaleTextureLoader::DownScaleRGBA(out, source, 1, 1, 3, 3, 3);
    EXPECT_EQ(0xA1A18485u, out[0]);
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
