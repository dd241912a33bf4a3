#include "engine/platform/linux/overlay_panels.h"

#include "engine/platform/linux/gl_test_context.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Plinth::Linux;

namespace
{
struct Clicks
{
    int m_count = 0;
    static void Count(void* user) { ++static_cast<Clicks*>(user)->m_count; }
};

OverlayRect Rect(float x, float y, float width, float height)
{
    OverlayRect rect;
    rect.m_x = x;
    rect.m_y = y;
    rect.m_width = width;
    rect.m_height = height;
    return rect;
}
} // namespace

TEST(OverlayPanels, TouchesThatStartOnAPanelAreItsOwnAndClickTheTopmost)
{
    Clicks below;
    Clicks above;
    const uint32_t under = ShowOverlayPanel(Rect(0, 0, 100, 100), &Clicks::Count, &below);
    const uint32_t over = ShowOverlayPanel(Rect(50, 50, 100, 100), &Clicks::Count, &above);
    EXPECT_NE(under, over);

    const struct
    {
        const char* what;
        float downX, downY, upX, upY;
        bool owned;
        int belowClicks, aboveClicks;
    } cases[] = {
        {"on the lower panel alone", 10, 10, 20, 20, true, 1, 0},
        {"where both lie, the upper one takes it", 75, 75, 80, 80, true, 0, 1},
        {"up on the other panel clicks neither", 10, 10, 120, 120, true, 0, 0},
        {"off every panel it is the game's", 200, 10, 200, 10, false, 0, 0},
    };
    uint64_t touch = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        below.m_count = above.m_count = 0;
        ++touch;
        EXPECT_EQ(HandleOverlayTouch(touch, Touch::Began, c.downX, c.downY), c.owned);
        EXPECT_EQ(HandleOverlayTouch(touch, Touch::Moved, c.upX, c.upY), c.owned);
        EXPECT_EQ(HandleOverlayTouch(touch, Touch::Ended, c.upX, c.upY), c.owned);
        EXPECT_EQ(below.m_count, c.belowClicks);
        EXPECT_EQ(above.m_count, c.aboveClicks);
    }

    // A panel taken away under a finger still swallows the rest of that touch, and clicks nothing.
    below.m_count = 0;
    EXPECT_TRUE(HandleOverlayTouch(7, Touch::Began, 10, 10));
    RemoveOverlayPanel(under);
    EXPECT_FALSE(IsOverlayPanelShown(under));
    EXPECT_TRUE(HandleOverlayTouch(7, Touch::Ended, 10, 10));
    EXPECT_EQ(below.m_count, 0);
    // Cancelled touches click nothing either.
    above.m_count = 0;
    EXPECT_TRUE(HandleOverlayTouch(8, Touch::Began, 100, 100));
    EXPECT_TRUE(HandleOverlayTouch(8, Touch::Cancelled, 100, 100));
    EXPECT_EQ(above.m_count, 0);
    RemoveOverlayPanel(over);
    RemoveOverlayPanel(12345);
    EXPECT_EQ(GetOverlayPanelCount(), 0);
}

TEST(OverlayPanels, APanelIsDrawnDarkWithALightPlayMarkAndLeavesTheRestAlone)
{
    HeadlessGLContext context(64, 32);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
    glViewport(0, 0, 64, 32);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The view is 32 x 16 points on a 64 x 32 drawable: two pixels a point.
    const uint32_t panel = ShowOverlayPanel(Rect(8, 0, 16, 16), nullptr, nullptr);
    DrawOverlayPanels(64, 32, 32, 16);
    RemoveOverlayPanel(panel);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "GL state is put back";

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(context.ReadPixels(rgba));
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4]; };
    EXPECT_EQ(pixel(4, 16)[0], 255) << "left of the panel";
    EXPECT_EQ(pixel(60, 16)[0], 255) << "right of the panel";
    EXPECT_LT(pixel(18, 2)[0], 40) << "the panel's corner";
    EXPECT_GT(pixel(30, 16)[1], 200) << "the play mark at the centre";
}
