#include "engine/ui/core/ui_render_target_container.h"

#include "engine/core/thread.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>

namespace
{
using Plinth::PlinthRectangleT;
using Plinth::SmartPtr;
using Plinth::Texture2DRenderTarget;
using Plinth::UIRenderTargetAtlas;
using Plinth::UIRenderTargetContainer;

Plinth::RenderTestContext& Context()
{
    return Plinth::Testing::ProgramContext(64, 64);
}

TEST(UIRenderTargetContainer, StartsEmptyAndAlwaysDirty)
{
    UIRenderTargetContainer container;
    EXPECT_FALSE(container.HasTexture());
    EXPECT_FALSE(container.IsValid());
    EXPECT_TRUE(container.IsDirty());
    EXPECT_FALSE(container.GetRenderTarget().Lock());
    EXPECT_TRUE(_Matrix44<float>::Equals(container.GetRenderTargetModelMatrix(), _Matrix44<float>::Identity));
    // Nothing to begin, so nothing to end.
    EXPECT_FALSE(container.BeginRender());
    container.EndRender();
    EXPECT_FALSE(container.IsRendering());
}

class UIRenderTargetContainerGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        Plinth::DisplayManager::GetInstance()->Init(nullptr, "", false);
    }
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(UIRenderTargetContainerGL, BoundsChangesDropTheTextureAndRenderingIsBracketed)
{
    UIRenderTargetContainer container;
    container.SetRenderTargetBounds(PlinthRectangleT<int32_t>(4, 8, 36, 24));
    EXPECT_TRUE(container.IsValid());
    EXPECT_EQ(container.GetRenderTargetWidth(), 32);
    EXPECT_EQ(container.GetRenderTargetHeight(), 16);
    SmartPtr<Texture2DRenderTarget> texture = Texture2DRenderTarget::CreateRenderTargetAbs(32, 16);
    ASSERT_TRUE(texture);
    container.SetRenderTarget(texture);
    EXPECT_EQ(container.GetRenderTarget().Lock().GetPtr(), texture.GetPtr());

    // The same bounds again keep the texture.
    container.SetRenderTargetBounds(PlinthRectangleT<int32_t>(4, 8, 36, 24));
    ASSERT_TRUE(container.HasTexture());

    // A made target already wants drawing; the flag goes through the texture.
    EXPECT_TRUE(container.IsDirty());
    container.SetDirty();
    EXPECT_TRUE(texture->IsDirty());

    ASSERT_TRUE(container.BeginRender());
    EXPECT_TRUE(container.IsRendering());
    container.EndRender();
    EXPECT_FALSE(container.IsRendering());
    // A second end without a begin does nothing.
    container.EndRender();
    EXPECT_FALSE(container.IsRendering());

    // A zero width refuses to begin and leaves the flag alone, even with a texture.
    container.SetRenderTargetBounds(PlinthRectangleT<int32_t>(4, 8, 4, 24));
    EXPECT_FALSE(container.HasTexture());
    container.SetRenderTarget(texture);
    EXPECT_FALSE(container.BeginRender());
    EXPECT_FALSE(container.IsRendering());

    // New bounds drop the texture, so nothing is drawn into one of the old size.
    container.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 64, 64));
    EXPECT_FALSE(container.HasTexture());
    EXPECT_FALSE(container.GetRenderTarget().Lock());
    EXPECT_FALSE(container.BeginRender());
}
// Pictures sharing an atlas are each their own: each is dirty until it is drawn, a clear touches
// only its place, a change of size gives its place back, and a copy never takes it over.
TEST_F(UIRenderTargetContainerGL, PicturesInOneAtlasAreKeptApart)
{
    SmartPtr<Texture2DRenderTarget> texture =
        Texture2DRenderTarget::CreateRenderTargetAbs(UIRenderTargetAtlas::c_size, UIRenderTargetAtlas::c_size);
    ASSERT_TRUE(texture);
    SmartPtr<UIRenderTargetAtlas> atlas(new UIRenderTargetAtlas(texture));
    UIRenderTargetContainer first;
    UIRenderTargetContainer second;
    for (UIRenderTargetContainer* container : {&first, &second})
    {
        container->SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 20, 10));
        PlinthRectangleT<int32_t> place;
        ASSERT_TRUE(atlas->Allocate(20, 10, place));
        container->SetAtlasPlace(atlas, place);
        ASSERT_TRUE(container->IsInAtlas());
        EXPECT_EQ(container->GetRenderTarget().Lock().GetPtr(), texture.GetPtr());
    }
    const PlinthRectangleT<int32_t> firstPlace = first.GetAtlasPlace();
    const PlinthRectangleT<int32_t> secondPlace = second.GetAtlasPlace();

    const auto texel = [&](const PlinthRectangleT<int32_t>& place) {
        std::array<uint8_t, 4> rgba = {};
        if (texture->BeginRender(_Vector3<float>(1, 1, 1)))
        {
            glReadPixels(place.left + 5, place.top + 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            texture->EndRender();
        }
        return rgba;
    };
    ASSERT_TRUE(first.BeginRender());
    first.ClearPicture(Colour(0xFFFFFFFFu));
    first.EndRender();
    ASSERT_TRUE(second.BeginRender());
    second.ClearPicture(Colour(0u));
    second.EndRender();
    EXPECT_EQ(texel(firstPlace), (std::array<uint8_t, 4>{255, 255, 255, 255})) << "the second clear reached the first";
    EXPECT_EQ(texel(secondPlace), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // Drawn, both are clean; marking one leaves the other clean, though they share a texture.
    EXPECT_FALSE(first.IsDirty());
    EXPECT_FALSE(second.IsDirty());
    second.SetDirty();
    EXPECT_TRUE(second.IsDirty());
    EXPECT_FALSE(first.IsDirty());

    // A copy draws its own picture.
    UIRenderTargetContainer copy(first);
    EXPECT_FALSE(copy.IsInAtlas());
    EXPECT_FALSE(copy.HasTexture());
    EXPECT_TRUE(copy.IsDirty());

    // New bounds give the place back: with both gone the shelf is empty and the next picture
    // starts where the first stood.
    first.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 30, 10));
    EXPECT_FALSE(first.IsInAtlas());
    EXPECT_FALSE(first.HasTexture());
    second.SetRenderTarget(SmartPtr<Texture2DRenderTarget>());
    PlinthRectangleT<int32_t> place;
    ASSERT_TRUE(atlas->Allocate(30, 10, place));
    EXPECT_EQ(place.left, firstPlace.left);
    EXPECT_EQ(place.top, firstPlace.top);
}
} // namespace
