#include "engine/ui/core/ui_render_target_container.h"

#include "engine/core/thread.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

namespace
{
using Plinth::PlinthRectangleT;
using Plinth::SmartPtr;
using Plinth::Texture2DRenderTarget;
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
} // namespace
