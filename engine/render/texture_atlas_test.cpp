// The renderer's texture atlas: each page's texture, made from its pixels when pending textures are
// built and dropped whenever the pixels change. The packing and the file reader underneath are
// tested with the image library's atlas layout.

#include "engine/core/thread.h"
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/render/texture_atlas.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using Plinth::SmartPtr;
using Plinth::Texture2D;
using Plinth::TextureAtlas;
using Plinth::TextureAtlasPage;
using Plinth::TextureAtlasRec;
using Plinth::TextureAtlasRecHashType;
using Plinth::iPhone::Texture2D_iPhone;

// One context for the program, made before the display singleton that asks it for its size.
Plinth::RenderTestContext& Context()
{
    // Rasterising on the calling thread without a disk cache keeps the thread sanitizer's report to
    // this program's own threads.
    static const bool s_environment = []
    {
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        return true;
    }();
    (void)s_environment;
    return Plinth::Testing::ProgramContext(16, 16);
}

TextureAtlasRecHashType KeyOf(uint32_t n)
{
    return TextureAtlasRecHashType::FromParts(n, 0);
}

Texture2D_iPhone* AsGL(const SmartPtr<Texture2D>& texture)
{
    // Texture2D::Load makes nothing else on this platform.
    return static_cast<Texture2D_iPhone*>(texture.GetPtr());
}

// The texture's level 0 as GL holds it, read through a frame buffer: 4 bytes a pixel, row 0 first.
std::vector<uint8_t> ReadTexture(GLuint name, int width, int height)
{
    std::vector<uint8_t> bytes(size_t(width) * height * 4, 0);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    }
    else
    {
        bytes.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glDeleteFramebuffers(1, &frameBuffer);
    return bytes;
}

// The page's pixel bytes, read through the source's edit lock.
std::vector<uint8_t> PagePixels(TextureAtlasPage& page)
{
    const uint8_t* pixels = page.BeginUpdate();
    std::vector<uint8_t> copy;
    if (pixels != nullptr)
        copy.assign(pixels, pixels + size_t(page.GetWidth()) * page.GetHeight() * page.GetBytesPerPixel());
    page.EndUpdate();
    return copy;
}

std::vector<uint8_t> DistinctBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

class TextureAtlasTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_savedMipmapsAllowed = Plinth::DisplayManager::GetInstance()->m_mipmapsAllowed;
        Plinth::DisplayManager::GetInstance()->m_mipmapsAllowed = true;
    }

    void TearDown() override
    {
        Plinth::DisplayManager::GetInstance()->m_mipmapsAllowed = m_savedMipmapsAllowed;
    }

    // An 8 x 8 atlas holding a full page and a 4 x 4 image on a second page.
    SmartPtr<TextureAtlas> TwoPageAtlas()
    {
        SmartPtr<TextureAtlas> atlas(
            new TextureAtlas(8, 8, 0, Plinth::TextureAtlasTextureMode_ABGR8888, false, 1));
        EXPECT_NE(atlas->AddTexture(m_pixels.data(), 8, 8, KeyOf(1)), nullptr);
        EXPECT_NE(atlas->AddTexture(m_pixels.data(), 4, 4, KeyOf(2)), nullptr);
        EXPECT_EQ(atlas->GetPageCount(), 2u);
        return atlas;
    }

    const std::vector<uint8_t> m_pixels = DistinctBytes(8 * 8 * 4);
    Plinth::Testing::RenderThreadScope m_renderThread;
    bool m_savedMipmapsAllowed = true;
};

TEST_F(TextureAtlasTextures, PagesAreTheRenderersAndMakeTheirTexturesFromTheirPixels)
{
    SmartPtr<TextureAtlas> atlas = TwoPageAtlas();
    for (uint32_t n : {1u, 2u})
    {
        const TextureAtlasRec* node = atlas->FindItem(KeyOf(n));
        ASSERT_NE(node, nullptr);
        TextureAtlasPage* page = TextureAtlasPage::Of(*node);
        EXPECT_EQ(page, atlas->GetPage(n - 1));
        EXPECT_EQ(page->GetAtlas(), atlas.GetPtr());
        EXPECT_FALSE(page->GetTexture()) << "no texture before pending textures are built";
    }

    const std::vector<uint8_t> pixels[2] = {PagePixels(*atlas->GetPage(0)), PagePixels(*atlas->GetPage(1))};
    ASSERT_EQ(pixels[0], m_pixels);

    // Building inside a batch ends the batch's edit locks and the changes in progress.
    atlas->BeginTextureChanges();
    EXPECT_TRUE(atlas->AreChangesInProgress());
    atlas->BuildPendingTextures();
    EXPECT_FALSE(atlas->AreChangesInProgress());
    for (unsigned p = 0; p < 2; ++p)
    {
        TextureAtlasPage* page = atlas->GetPage(p);
        EXPECT_EQ(page->GetEditPixels(), nullptr) << p;
        const SmartPtr<Texture2D>& texture = page->GetTexture();
        ASSERT_TRUE(texture) << p;
        EXPECT_EQ(texture->GetWidth(), 8u);
        EXPECT_EQ(texture->GetHeight(), 8u);
        texture->Cache();
        ASSERT_NE(AsGL(texture)->GetGLName(), 0u) << p;
        EXPECT_EQ(ReadTexture(AsGL(texture)->GetGLName(), 8, 8), pixels[p]) << "page " << p;
    }
    atlas->EndTextureChanges();
}

TEST_F(TextureAtlasTextures, PackingReleaseAndNewPixelsDropOnlyTheAffectedTextures)
{
    SmartPtr<TextureAtlas> atlas = TwoPageAtlas();
    atlas->BuildPendingTextures();
    const SmartPtr<Texture2D> full = atlas->GetPage(0)->GetTexture();
    ASSERT_TRUE(full);
    ASSERT_TRUE(atlas->GetPage(1)->GetTexture());

    // Only the page packed into loses its texture; the next build makes it anew.
    ASSERT_NE(atlas->AddTexture(m_pixels.data(), 4, 4, KeyOf(3)), nullptr);
    EXPECT_EQ(atlas->GetPage(0)->GetTexture(), full);
    EXPECT_FALSE(atlas->GetPage(1)->GetTexture());
    atlas->BuildPendingTextures();
    EXPECT_TRUE(atlas->GetPage(1)->GetTexture());
    EXPECT_EQ(atlas->GetPage(0)->GetTexture(), full);

    // Backing a page with other pixels drops its texture too.
    atlas->GetPage(0)->CopyTextureSource(
        SmartPtr<Plinth::TextureSource>(atlas->GetPage(1)->GetPixelSource()));
    EXPECT_FALSE(atlas->GetPage(0)->GetTexture());
    atlas->BuildPendingTextures();
    EXPECT_TRUE(atlas->GetPage(0)->GetTexture());

    // Release drops every texture and keeps the pixels, from which the textures come back.
    atlas->Release();
    for (unsigned p = 0; p < 2; ++p)
    {
        EXPECT_FALSE(atlas->GetPage(p)->GetTexture()) << p;
        EXPECT_TRUE(atlas->GetPage(p)->GetPixelSource()) << p;
    }
    atlas->BuildPendingTextures();
    for (unsigned p = 0; p < 2; ++p)
        EXPECT_TRUE(atlas->GetPage(p)->GetTexture()) << p;
}

TEST_F(TextureAtlasTextures, ForcingNoMipMapsReachesTexturesMadeBeforeAndAfter)
{
    SmartPtr<TextureAtlas> atlas = TwoPageAtlas();
    atlas->BuildPendingTextures();
    const SmartPtr<Texture2D> before = atlas->GetPage(0)->GetTexture();
    ASSERT_TRUE(before);
    EXPECT_TRUE(AsGL(before)->AreMipLevelsAllowed());

    atlas->SetForceNoMipMaps(true);
    EXPECT_TRUE(atlas->GetForceNoMipMaps());
    EXPECT_TRUE(before->m_noMipLevels);
    EXPECT_FALSE(AsGL(before)->AreMipLevelsAllowed());

    ASSERT_NE(atlas->AddTexture(m_pixels.data(), 4, 4, KeyOf(3)), nullptr);
    atlas->BuildPendingTextures();
    const SmartPtr<Texture2D> after = atlas->GetPage(1)->GetTexture();
    ASSERT_TRUE(after);
    EXPECT_FALSE(AsGL(after)->AreMipLevelsAllowed());

    atlas->SetForceNoMipMaps(false);
    EXPECT_FALSE(before->m_noMipLevels);
    EXPECT_TRUE(AsGL(before)->AreMipLevelsAllowed());
}
} // namespace
