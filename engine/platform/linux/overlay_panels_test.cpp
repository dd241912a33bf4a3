/*
 * Exercises the overlay panels through their public calls, either by feeding touches and settings
 * and checking the answers, or by drawing into a headless GL context and checking pixels or GL
 * state. The panels live in one process-wide list that outlasts a test, so the tests remove the
 * panels they show, and the panel count is checked against zero. The pixel tests bind the
 * context's frame buffer, clear it to red, show a panel, draw, and only then read back, with row 0
 * as the top row. Tests that need a context skip when none can be made. Expected positions are
 * view points times the drawable's scale, cut toward zero.
 */
#include "engine/platform/linux/overlay_panels.h"

#include "engine/platform/linux/gl_quad.h"
#include "engine/platform/linux/gl_test_context.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Plinth::Linux;

namespace
{
// A click counter whose address is handed over as a panel's user pointer. The panel keeps that raw
// pointer, so the counter has to outlive the panel or at least its last click.
struct Clicks
{
    int m_count = 0;
    // Static, so that it fits the plain function pointer OverlayClick; the counter comes back
    // through the user argument.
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
    // Shown second, so it lies on top: the two overlap from 50 to 100 on both axes, and the hit
    // test walks the panels from the last shown to the first.
    const uint32_t over = ShowOverlayPanel(Rect(50, 50, 100, 100), &Clicks::Count, &above);
    EXPECT_NE(under, over);

    // Each case is one whole touch. In the third, the touch goes down on the lower panel at (10,
    // 10) and comes up at (120, 120), which only the upper one covers (50 to 150). The panel under
    // the end differs from the owner, so neither is clicked, yet the touch is still kept from the
    // game.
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
        // A fresh id for each case, because ownership is looked up by touch id.
        ++touch;
        EXPECT_EQ(HandleOverlayTouch(touch, Touch::Began, c.downX, c.downY), c.owned);
        // A move answers by ownership alone, whatever lies under it: the third case has already
        // left its panel here and must still answer true.
        EXPECT_EQ(HandleOverlayTouch(touch, Touch::Moved, c.upX, c.upY), c.owned);
        EXPECT_EQ(HandleOverlayTouch(touch, Touch::Ended, c.upX, c.upY), c.owned);
        EXPECT_EQ(below.m_count, c.belowClicks);
        EXPECT_EQ(above.m_count, c.aboveClicks);
    }

    // A panel taken away under a finger still swallows the rest of that touch, and clicks nothing.
    below.m_count = 0;
    EXPECT_TRUE(HandleOverlayTouch(7, Touch::Began, 10, 10));
    // Removal sets the owner of touch 7 to 0 but keeps its entry, so the end below is still found
    // and swallowed. Had the entry gone too, the end would be passed to the game without the
    // beginning it belongs to.
    RemoveOverlayPanel(under);
    EXPECT_FALSE(IsOverlayPanelShown(under));
    EXPECT_TRUE(HandleOverlayTouch(7, Touch::Ended, 10, 10));
    EXPECT_EQ(below.m_count, 0);
    // Cancelled touches click nothing either.
    above.m_count = 0;
    // The point (100, 100) is inside the upper panel, which reaches to 150. Ending there would
    // have clicked, so only the cancelled phase keeps the count at 0.
    EXPECT_TRUE(HandleOverlayTouch(8, Touch::Began, 100, 100));
    EXPECT_TRUE(HandleOverlayTouch(8, Touch::Cancelled, 100, 100));
    EXPECT_EQ(above.m_count, 0);
    RemoveOverlayPanel(over);
    // An id that names no panel: the call must change nothing.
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
    // No PrepareOverlayPanels came before, so this draw links a program of its own and deletes it
    // afterwards. At two pixels a point the panel covers columns 16 to 47 and the full height.
    DrawOverlayPanels(64, 32, 32, 16);
    // The panel can go before the read back, since its pixels are already in the frame buffer.
    RemoveOverlayPanel(panel);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "GL state is put back";

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(context.ReadPixels(rgba));
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4]; };
    EXPECT_EQ(pixel(4, 16)[0], 255) << "left of the panel";
    EXPECT_EQ(pixel(60, 16)[0], 255) << "right of the panel";
    // The clear left red at 255 and green at 0, so low red here shows the dark ground, and high
    // green at the centre can only come from the light mark, which starts at column 26.
    EXPECT_LT(pixel(18, 2)[0], 40) << "the panel's corner";
    EXPECT_GT(pixel(30, 16)[1], 200) << "the play mark at the centre";
}

namespace
{
// The background a test clears to before drawing panels.
constexpr uint8_t c_background[4] = {255, 0, 0, 255};

bool IsBackground(const uint8_t* pixel)
{
    return pixel[0] == c_background[0] && pixel[1] == c_background[1] && pixel[2] == c_background[2];
}
} // namespace

// At scales that put a panel's sides between pixels, it covers the pixels it covered when it was
// drawn with scissored clears (its ends cut toward zero, on either side of the origin), in the bytes
// such a clear wrote.
TEST(OverlayPanels, APanelCoversTheWholePixelsOfItsRectangleAtAnyScale)
{
    // The first scale is 333 / 480 = 0.69375 across and 217 / 320 = 0.678125 down. The rectangle's
    // sides at -5.3 and 72.4 points become -3.68 and 50.23, cut to -3 and 50; its top and foot at
    // 100.7 and 134 become 68.29 and 90.87, cut to 68 and 90. Columns 0 to 49 and rows 68 to 89
    // are then covered.
    const struct
    {
        int width, height;
        float viewWidth, viewHeight;
    } scales[] = {{333, 217, 480, 320}, {960, 640, 480, 320}, {1024, 768, 568, 320}};
    const OverlayRect rect = Rect(-5.3f, 100.7f, 77.7f, 33.3f);
    for (const auto& scale : scales)
    {
        SCOPED_TRACE(testing::Message() << scale.width << " x " << scale.height);
        HeadlessGLContext context(scale.width, scale.height);
        if (!context.IsValid())
            GTEST_SKIP() << context.GetError();
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Comes after the clear without harm: the quad it draws has no area and so writes no
        // pixel.
        ASSERT_TRUE(PrepareOverlayPanels());
        const uint32_t panel = ShowOverlayPanel(rect, nullptr, nullptr);
        DrawOverlayPanels(scale.width, scale.height, scale.viewWidth, scale.viewHeight);
        RemoveOverlayPanel(panel);
        // Each scale has its own context, which ends with this pass of the loop. The programs
        // belong to it, so they are deleted while it is still current, and the next pass links new
        // ones.
        ReleaseOverlayPanels(true);

        std::vector<uint8_t> rgba;
        ASSERT_TRUE(context.ReadPixels(rgba));
        auto pixel = [&](int x, int y)
        { return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(scale.width) + static_cast<size_t>(x)) * 4]; };
        const float scaleX = static_cast<float>(scale.width) / scale.viewWidth;
        const float scaleY = static_cast<float>(scale.height) / scale.viewHeight;
        // The same cut toward zero as the draw makes. Rounding down instead would turn -3.68 into
        // -4.
        const int left = static_cast<int>(rect.m_x * scaleX);
        const int right = static_cast<int>((rect.m_x + rect.m_width) * scaleX);
        const int top = static_cast<int>(rect.m_y * scaleY);
        const int bottom = static_cast<int>((rect.m_y + rect.m_height) * scaleY);
        const int middleY = (top + bottom) / 2;
        // The rectangle starts left of the drawable: its first whole column is the drawable's.
        EXPECT_FALSE(IsBackground(pixel(0, middleY)));
        // The right and bottom ends are exclusive: the last column drawn is right - 1, and column
        // right keeps the background.
        EXPECT_FALSE(IsBackground(pixel(right - 1, middleY)));
        EXPECT_TRUE(IsBackground(pixel(right, middleY)));
        // Column 2 lies left of the play mark, so this column shows the panel's ground from top to
        // foot.
        EXPECT_FALSE(IsBackground(pixel(2, top)));
        EXPECT_TRUE(IsBackground(pixel(2, top - 1)));
        EXPECT_FALSE(IsBackground(pixel(2, bottom - 1)));
        EXPECT_TRUE(IsBackground(pixel(2, bottom)));
        EXPECT_LT(left, 1) << "the case keeps a side off the drawable";

        // Exact bytes, not a range: the colours go in as normalised bytes with blending off, so
        // they must come out unchanged.
        const uint8_t* corner = pixel(1, top);
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2], corner[3]}),
                  (std::vector<int>{20, 20, 26, 255}));
        // The panel's middle falls inside the play mark. At the first scale that is column (-3 +
        // 50) / 2 = 23 in row 79, where the slab covers columns 19 to 25.
        const uint8_t* mark = pixel((left + right) / 2, middleY);
        EXPECT_EQ((std::vector<int>{mark[0], mark[1], mark[2], mark[3]}), (std::vector<int>{235, 235, 235, 255}));
    }
}

// The renderer caches GL state, so whatever the panels' draw changes must read back as it was:
// a frame's next draw would otherwise run in a state its cache does not know.
TEST(OverlayPanels, DrawingPanelsLeavesTheGLStateAsItFoundIt)
{
    HeadlessGLContext context(64, 32);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
    // Prepared and unprepared cases alternate, and an unprepared draw links and deletes its
    // programs within the draw itself. Both ways have to leave the state alone, with and without a
    // picture.
    const struct
    {
        bool prepared;
        // A panel with a picture also uploads and draws a texture.
        bool pictured;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases)
    {
        const bool prepared = c.prepared;
        SCOPED_TRACE(testing::Message() << (prepared ? "prepared" : "not prepared")
                                        << (c.pictured ? ", pictured" : ""));
        if (prepared)
        {
            ASSERT_TRUE(PrepareOverlayPanels());
        }
        // A state unlike the one the panels draw in, as a frame's draws leave it.
        const GLuint program = GlQuad::LinkProgram();
        ASSERT_NE(program, 0u);
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glUseProgram(program);
        // Neither the panels' viewport of (0, 0, 64, 32) nor a default, so a viewport left behind
        // by the draw would show.
        glViewport(3, 4, 20, 10);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 64, 32);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        // One slot off and the other on, so that switching both off or both on after the draw
        // would fail one of the two checks below.
        glDisableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        GLuint textures[2] = {};
        glGenTextures(2, textures);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        // Unit 1 stays active with a different texture on each unit. A draw that changed the
        // active unit, or a binding on either one, is then caught.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[1]);

        const uint32_t panel = ShowOverlayPanel(Rect(8, 0, 16, 16), nullptr, nullptr);
        // Four by four pixels of four bytes, each 200: colour no larger than alpha, as
        // premultiplied pixels need.
        const std::vector<uint8_t> picture(4 * 4 * 4, 200);
        if (c.pictured)
        {
            ASSERT_TRUE(SetOverlayPanelPicture(panel, picture.data(), 4, 4));
        }
        DrawOverlayPanels(64, 32, 32, 16);
        RemoveOverlayPanel(panel);

        GLint unit = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        // Read first, because the binding query that follows answers for the active unit only.
        EXPECT_EQ(unit, GL_TEXTURE1);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(textures[1]));
        // Needed to read unit 0's binding, and it also leaves unit 0 active, which the next case
        // counts on when it binds its first texture.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(textures[0]));
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(2, textures);

        GLint value = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        EXPECT_EQ(value, static_cast<GLint>(program));
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
        EXPECT_EQ(value, static_cast<GLint>(buffer));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{3, 4, 20, 10}));
        glGetIntegerv(GL_BLEND_SRC_RGB, &value);
        EXPECT_EQ(value, GL_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_DST_RGB, &value);
        EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLfloat clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ((std::vector<GLfloat>(clear, clear + 4)), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        EXPECT_EQ(value, GL_FALSE);
        glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        EXPECT_EQ(value, GL_TRUE);
        // Covers the calls made since the last error check: the setup, the draw and the queries.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // A program in use is only marked for deletion, so it is put aside before it is deleted.
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        glDeleteProgram(program);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        // Forgets the programs as well as deleting them; otherwise the unprepared case that
        // follows would draw with prepared ones. It also deletes the texture that the removed
        // panel left waiting.
        if (prepared)
            ReleaseOverlayPanels(true);
    }
}

namespace
{
// A picture of one premultiplied opaque colour.
std::vector<uint8_t> Solid(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    // Four bytes a pixel, sized in size_t so that the product is not worked out in int. With alpha
    // at 255, premultiplied and plain colours are the same.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t at = 0; at < rgba.size(); at += 4)
    {
        rgba[at] = red;
        rgba[at + 1] = green;
        rgba[at + 2] = blue;
        rgba[at + 3] = 255;
    }
    return rgba;
}

// Leaves alpha out and widens the bytes to int, to compare with the lists of int in the test
// below.
std::vector<int> Colour(const uint8_t* pixel)
{
    return {pixel[0], pixel[1], pixel[2]};
}
} // namespace

// A picture is drawn as large as the panel holds it with its shape kept, centred on the dark
// ground; a bar shows its share along the foot; a close mark is a light cross on grey.
TEST(OverlayPanels, APanelDrawsItsPictureFittedItsBarAndItsCloseMark)
{
    const std::vector<int> ground{20, 20, 26};
    const std::vector<int> picture{0, 200, 0};
    const std::vector<int> background{255, 0, 0};
    // The fit is the smaller of the two side ratios. First case: min(64 / 16, 32 / 16) = 2, a 32 x
    // 32 picture over columns 16 to 47. Second: min(32 / 32, 64 / 16) = 1, over rows 24 to 39.
    // Third: min(32 / 2, 32 / 4) = 8, a 16 x 32 picture over columns 24 to 39.
    const struct
    {
        const char* what;
        OverlayRect rect;
        int pictureWidth, pictureHeight;
        // Points of the 64 x 64 view (one pixel a point) and what each must show.
        int insideX, insideY, besideX, besideY;
    } cases[] = {
        {"a square picture in a wide panel leaves the sides", Rect(0, 0, 64, 32), 16, 16, 32, 16, 4, 16},
        {"a wide picture in a tall panel leaves top and foot", Rect(0, 0, 32, 64), 32, 16, 16, 32, 16, 4},
        {"a small picture is magnified to fit", Rect(16, 16, 32, 32), 2, 4, 32, 20, 18, 32},
    };
    HeadlessGLContext context(64, 64);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const uint32_t panel = ShowOverlayPanel(c.rect, nullptr, nullptr);
        const std::vector<uint8_t> pixels = Solid(c.pictureWidth, c.pictureHeight, 0, 200, 0);
        ASSERT_TRUE(SetOverlayPanelPicture(panel, pixels.data(), c.pictureWidth, c.pictureHeight));
        // A new panel has a play mark, which is drawn over the picture and would cover the inside
        // point of the first case.
        SetOverlayPanelMark(panel, OverlayMark::None);
        DrawOverlayPanels(64, 64, 64, 64);
        RemoveOverlayPanel(panel);
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(context.ReadPixels(rgba));
        auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4]; };
        EXPECT_EQ(Colour(pixel(c.insideX, c.insideY)), picture);
        EXPECT_EQ(Colour(pixel(c.besideX, c.besideY)), ground);
        // The bottom right corner lies outside the panel in each of the three cases.
        EXPECT_EQ(Colour(pixel(63, 63)), background);
    }

    // Uses the frame buffer and clear colour still set from the loop above.
    glClear(GL_COLOR_BUFFER_BIT);
    const uint32_t video = ShowOverlayPanel(Rect(0, 0, 64, 64), nullptr, nullptr);
    SetOverlayPanelMark(video, OverlayMark::None);
    SetOverlayPanelProgress(video, 0.5f);
    // Shown after the video panel and overlapping it, so its grey square and cross are drawn over
    // that panel's ground.
    const uint32_t close = ShowOverlayPanel(Rect(40, 0, 24, 24), nullptr, nullptr);
    SetOverlayPanelMark(close, OverlayMark::Close);
    DrawOverlayPanels(64, 64, 64, 64);
    RemoveOverlayPanel(video);
    RemoveOverlayPanel(close);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(context.ReadPixels(rgba));
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4]; };
    // The bar lies a twentieth of the side above the foot, two points high.
    EXPECT_EQ(Colour(pixel(10, 59)), (std::vector<int>{235, 235, 235})) << "the played half";
    // The margin is 64 * 0.05 = 3.2 and the bar 64 - 6.4 = 57.6 wide, so half of it ends near
    // column 32: column 10 is filled and column 50 is bare track. Its top at 58.8 and foot at 60.8
    // give rows 58 and 59.
    EXPECT_EQ(Colour(pixel(50, 59)), (std::vector<int>{70, 70, 80})) << "the half to come";
    EXPECT_EQ(Colour(pixel(10, 50)), ground) << "above the bar";
    // The cross is 12 points wide from (46, 6), with strokes of 2. The seventh square starts 10 *
    // 6 / 11 = 5.45 along, so it covers columns 51 and 52 and rows 11 and 12. In row 7 the arms
    // are still near the sides, well away from column 52.
    EXPECT_EQ(Colour(pixel(52, 12)), (std::vector<int>{235, 235, 235})) << "the cross's middle";
    EXPECT_EQ(Colour(pixel(52, 7)), (std::vector<int>{48, 48, 56})) << "between the cross's arms";
}

// Needs no GL context: setting a picture only stores its pixels, and the upload waits for a draw.
TEST(OverlayPanels, APictureTooLargeOrOnNoPanelIsRefusedAndAnEmptyOneTakesItAway)
{
    const uint32_t panel = ShowOverlayPanel(Rect(0, 0, 10, 10), nullptr, nullptr);
    const std::vector<uint8_t> pixel = Solid(1, 1, 1, 2, 3);
    OverlayPanelLook look;
    // The too large picture is refused before any of its pixels is read.
    EXPECT_FALSE(SetOverlayPanelPicture(panel, pixel.data(), 5000, 5000));
    // One past the largest side of 4096, with the other side small, so a single side over the
    // limit is enough to refuse.
    EXPECT_FALSE(SetOverlayPanelPicture(panel, pixel.data(), 1, 4097));
    EXPECT_FALSE(SetOverlayPanelPicture(panel + 1000, pixel.data(), 1, 1));
    ASSERT_TRUE(GetOverlayPanelLook(panel, look));
    EXPECT_EQ(look.m_pictureWidth, 0);
    EXPECT_TRUE(SetOverlayPanelPicture(panel, pixel.data(), 1, 1));
    ASSERT_TRUE(GetOverlayPanelLook(panel, look));
    EXPECT_EQ(look.m_pictureWidth, 1);
    EXPECT_TRUE(SetOverlayPanelPicture(panel, nullptr, 0, 0));
    ASSERT_TRUE(GetOverlayPanelLook(panel, look));
    // The look reports 0 because no pixels are held; the panel's stored width itself is not reset
    // when a picture is taken away.
    EXPECT_EQ(look.m_pictureWidth, 0);
    SetOverlayPanelProgress(panel, 7.0f);
    ASSERT_TRUE(GetOverlayPanelLook(panel, look));
    EXPECT_EQ(look.m_progress, 1.0f);
    RemoveOverlayPanel(panel);
    EXPECT_FALSE(GetOverlayPanelLook(panel, look));
}
