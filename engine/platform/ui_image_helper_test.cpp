/*
 * Small views are drawn into bitmaps through UIImageHelper, and the tests read back the sizes and
 * single pixels. CellView gives each whole-point cell a colour worked out from its position, so a
 * pixel tells which cell landed on it, and it also records how its hidden flag was handled during
 * the drawing. Each returned block goes straight into a Bitmap, which frees it even when an
 * assertion ends the test early. The last test draws a real dialog panel instead; its dialog lives
 * in a shared presenter, so it must be up while the view is drawn and withdrawn afterwards.
 */
#include "engine/platform/ui_image_helper.h"

#include "engine/platform/dialog_panel_view.h"
#include "engine/platform/linux/dialog_presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// The helper's blocks are to be released with free(), so unique_ptr's default delete would not
// match them.
struct BitmapFree
{
    void operator()(uint8_t* data) const { std::free(data); }
};
using Bitmap = std::unique_ptr<uint8_t, BitmapFree>;

// A view of whole-point cells, each its own colour: red grows to the right, green downwards, and
// the alpha halves in the right-hand half, so position, scale and premultiplying all show.
class CellView : public PlinthDrawnView
{
public:
    CellView(float width, float height) : m_width(width), m_height(height) {}

    float GetFrameWidth() const override { return m_width; }
    float GetFrameHeight() const override { return m_height; }
    bool IsHidden() const override { return m_hidden; }
    // Counts calls, not real changes of the flag: showing a hidden view and hiding it again adds
    // two.
    void SetHidden(bool hidden) override
    {
        m_hidden = hidden;
        ++m_hiddenChanges;
    }
    PlinthAffineTransform GetLayerTransform() const override { return m_transform; }
    void Sample(float x, float y, uint8_t rgba[4]) const override
    {
        // Stays true once a single sample has been taken while hidden. It is mutable because
        // Sample is const.
        m_sampledWhileHidden = m_sampledWhileHidden || m_hidden;
        // The coordinate is cut to its cell, so x = 1.5 gives 40 and x = 3.5 gives 120. From cell
        // 7 on the product passes 255 and wraps (280 becomes 24), so colours tell cells apart only
        // in small views; the large ones here are checked for size alone.
        rgba[0] = static_cast<uint8_t>(40 * static_cast<int>(x));
        rgba[1] = static_cast<uint8_t>(40 * static_cast<int>(y));
        rgba[2] = 200;
        // In a view 4 wide, x = 1.5 is opaque and x = 2.5 has alpha 128.
        rgba[3] = x < m_width / 2 ? 255 : 128;
    }

    float m_width;
    float m_height;
    bool m_hidden = false;
    int m_hiddenChanges = 0;
    mutable bool m_sampledWhileHidden = false;
    PlinthAffineTransform m_transform;
};

// Takes the rows as packed, width * 4 bytes each: in a bitmap 4 wide, pixel (3, 1) starts at byte
// (4 + 3) * 4 = 28.
const uint8_t* PixelAt(const Bitmap& bitmap, int width, int x, int y)
{
    return bitmap.get() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
}
} // namespace

TEST(ViewBitmaps, SidesFollowTheFrameAndRoundUpToPowersOfTwoWhenAsked)
{
    // An exact power stays as it is (64) while one more goes to the next (65 to 128). Without
    // rounding the fraction is dropped, so 2.7 gives 2.
    const struct
    {
        float width, height;
        bool powTwo;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {300, 200, true, 512, 256}, {300, 200, false, 300, 200}, {1, 1, true, 1, 1},
        {64, 65, true, 64, 128},    {2.7f, 3.2f, false, 2, 3},   {0, 10, false, 0, 0},
        // Rounding starts at 1, so an empty side still makes a bitmap when rounded.
        {10, -1, true, 16, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CellView view(c.width, c.height);
        // A value no bitmap can have, so an untouched size can be told from a stored one.
        int width = -1;
        int height = -1;
        Bitmap bitmap(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height, c.powTwo));
        // An expected width of 0 marks the case in which no bitmap can be made.
        if (c.expectedWidth == 0)
        {
            EXPECT_EQ(bitmap, nullptr);
            EXPECT_EQ(width, -1) << "no sizes without data";
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
    CellView view(300, 200);
    int width = 0;
    int height = 0;
    Bitmap shortForm(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height));
    EXPECT_EQ(width, 512) << "the short form rounds to powers of two";
    EXPECT_EQ(UIImageHelper::convertUIViewToBitmapRGBA8(nullptr, &width, &height), nullptr);
}

TEST(ViewBitmaps, TheLayerIsDrawnTopLeftUnderItsTransformWithAlphaPremultiplied)
{
    struct Case
    {
        const char* name;
        PlinthAffineTransform transform;
        // Where the layer's cell (1, 1) lands, and a pixel left empty (-1 for none).
        int cellX, cellY, emptyX, emptyY;
    };
    const Case cases[] = {
        {"identity", {}, 1, 1, -1, -1},
        {"moved", {1, 0, 0, 1, 2, 1}, 3, 2, 0, 0},
        {"doubled", {2, 0, 0, 2, 0, 0}, 2, 2, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sides of 4 are already powers of two, so rounding adds no empty border and the pixel
        // positions depend on the transform alone.
        CellView view(4, 4);
        view.m_transform = c.transform;
        int width = 0;
        int height = 0;
        Bitmap bitmap(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height, true));
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(width, 4);
        ASSERT_EQ(height, 4);
        // Cell (1, 1) lies in the opaque left half, so premultiplying leaves its colour at 40, 40,
        // 200. The move by (2, 1) takes it to pixel (3, 2); doubled, it covers pixels 2 to 3 each
        // way, and (2, 2) is the first of them.
        const uint8_t* cell = PixelAt(bitmap, width, c.cellX, c.cellY);
        EXPECT_EQ(cell[0], 40);
        EXPECT_EQ(cell[1], 40);
        EXPECT_EQ(cell[2], 200);
        EXPECT_EQ(cell[3], 255);
        if (c.emptyX >= 0)
        {
            // The moved layer begins at x = 2, y = 1, so nothing covers pixel (0, 0).
            EXPECT_EQ(PixelAt(bitmap, width, c.emptyX, c.emptyY)[3], 0);
        }
    }

    // The right-hand half is half transparent: its colour is premultiplied, as the bitmap keeps it.
    CellView view(4, 2);
    int width = 0;
    int height = 0;
    Bitmap bitmap(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height, false));
    ASSERT_NE(bitmap, nullptr);
    const uint8_t* right = PixelAt(bitmap, width, 3, 1);
    // Cell 3 has red 120: (15360 + 127) / 255 is 60 in whole numbers, and blue 200 comes to 100 in
    // the same way. The alpha itself stays 128.
    EXPECT_EQ(right[0], (120 * 128 + 127) / 255);
    EXPECT_EQ(right[2], (200 * 128 + 127) / 255);
    EXPECT_EQ(right[3], 128);

    // A transform that flattens the layer leaves nothing to draw.
    view.m_transform = {0, 0, 0, 0, 0, 0};
    // A matrix of zeros has no inverse, so no pixel can be traced back to a point of the layer. A
    // bitmap of the full 4 x 2 pixels is still expected, with zero alpha throughout.
    Bitmap flat(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height, false));
    ASSERT_NE(flat, nullptr);
    for (int i = 0; i < width * height; ++i)
        EXPECT_EQ(flat.get()[i * 4 + 3], 0);
}

TEST(ViewBitmaps, AHiddenViewIsShownForTheDrawingAndHiddenAgain)
{
    CellView hidden(2, 2);
    // Set directly rather than through SetHidden, so the count still starts at 0 and holds only
    // the helper's own calls.
    hidden.m_hidden = true;
    int width = 0;
    int height = 0;
    Bitmap bitmap(UIImageHelper::convertUIViewToBitmapRGBA8(&hidden, &width, &height, false));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(hidden.m_sampledWhileHidden);
    EXPECT_TRUE(hidden.m_hidden);
    EXPECT_EQ(hidden.m_hiddenChanges, 2);

    CellView shown(2, 2);
    Bitmap other(UIImageHelper::convertUIViewToBitmapRGBA8(&shown, &width, &height, false));
    EXPECT_EQ(shown.m_hiddenChanges, 0) << "a shown view is left alone";
}

TEST(ViewBitmaps, TheDialogPanelIsDrawnWithItsButtonsAsTheHostDrawsThem)
{
    Plinth::Linux::DialogRequest request;
    request.m_title = "Leave the crypt?";
    request.m_buttons[0] = "Stay";
    request.m_buttons[1] = "Leave";
    request.m_buttonCount = 2;
    request.m_cancelIndex = 0;
    // Only its address matters: it is the same key for presenting and for withdrawing the dialog.
    int user = 0;
    Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
    presenter.Present(request, [](void*, int) {}, &user);

    Plinth::DialogPanelView view(480, 320);
    // Laid out for the same two buttons and the same 480 x 320 area as the view, so its rectangles
    // can be compared with what was drawn.
    const Plinth::Linux::DialogLayout layout = Plinth::Linux::LayoutDialog(2, 480, 320);
    int width = 0;
    int height = 0;
    Bitmap bitmap(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height, false));
    // Withdrawn before the first assertion, because a failing ASSERT leaves the test at once and
    // would keep the dialog up in the shared presenter with a pointer to a local that is gone. The
    // check at the end also needs it gone.
    presenter.Withdraw(&user);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, static_cast<int>(layout.m_panel.m_width));
    EXPECT_EQ(height, static_cast<int>(layout.m_panel.m_height));

    auto expectColour = [&](float viewX, float viewY, const Plinth::Linux::DialogColour& colour)
    {
        // The layout is in view coordinates while the bitmap holds just the panel, so the panel's
        // origin is taken off first.
        const uint8_t* pixel = PixelAt(bitmap, width, static_cast<int>(viewX - layout.m_panel.m_x),
                                       static_cast<int>(viewY - layout.m_panel.m_y));
        // Channels from 0 to 1 become bytes rounded to nearest: 0.5 gives 127.5 + 0.5 = 128.
        EXPECT_EQ(pixel[0], static_cast<uint8_t>(colour.m_r * 255.0f + 0.5f));
        EXPECT_EQ(pixel[2], static_cast<uint8_t>(colour.m_b * 255.0f + 0.5f));
        EXPECT_EQ(pixel[3], 255);
    };
    const Plinth::Linux::DialogRect& stay = layout.m_buttons[0];
    const Plinth::Linux::DialogRect& leave = layout.m_buttons[1];
    expectColour(layout.m_panel.m_x + 2, layout.m_panel.m_y + 2, Plinth::Linux::DialogPanelColour());
    expectColour(stay.m_x + stay.m_width / 2, stay.m_y + stay.m_height / 2,
                 Plinth::Linux::DialogButtonColour(true, false));
    expectColour(leave.m_x + leave.m_width / 2, leave.m_y + leave.m_height / 2,
                 Plinth::Linux::DialogButtonColour(false, false));

    // With no dialog up the panel has no size and gives no bitmap.
    EXPECT_EQ(UIImageHelper::convertUIViewToBitmapRGBA8(&view, &width, &height, false), nullptr);
}
