/*
 * Checks the triangles a capped sprite builds in a frame, and then the pixels they produce. Each
 * test makes a sprite and runs a frame before reading the vertex list, because the list is filled
 * during the frame's update and not when properties are set. Cells turns the list back into
 * rectangles on the assumption of six vertices per cell, which holds while nothing is clipped. The
 * test with a clipping parent therefore looks at single vertices instead.
 */
#include "game/screens/components/component_capped_sprite.h"

#include "engine/ui/widgets/component_clipper.h"
#include "engine/ui/widgets/image_widget_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using namespace Plinth;
using Kelm::ComponentCappedSprite;

// Capped sprites on a 480 × 320 screen whose space is the screen's, over a 64 × 64 texel texture.
class CappedSprite : public ImageTest::ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        AddTexture("stone", 64, 64);
    }

    // The cap points sit 10 texels in from each side of the 64 texel texture, since 64 - 54 = 10.
    // Every expected rectangle below follows from that.
    ComponentCappedSprite* MakeSprite(float w, float h, Component* parent = nullptr, bool onlyEdges = false)
    {
        return Make<ComponentCappedSprite>(
            "ComponentCappedSprite",
            [&](ComponentCappedSprite& sprite) {
                sprite.SetTextureName(AsciiString("stone"));
                sprite.SetSize(_Vector2<float>(w, h));
                Set(sprite, "topLeft", _Vector2<float>(10.0f, 10.0f));
                Set(sprite, "bottomRight", _Vector2<float>(54.0f, 54.0f));
                Set(sprite, "drawOnlyEdges", onlyEdges);
            },
            parent);
    }

    struct Cell
    {
        float x0, y0, x1, y1;
        bool operator<(const Cell& o) const
        {
            return std::tie(x0, y0, x1, y1) < std::tie(o.x0, o.y0, o.x1, o.y1);
        }
    };
    // The bounding rectangle of each pair of triangles, in the order the cells were built.
    static std::vector<Cell> Cells(const std::vector<VertBatchVertex>& list)
    {
        std::vector<Cell> cells;
        // The bound keeps the inner loop inside the list: a remainder of fewer than six vertices
        // is left out instead of being read past the end.
        for (size_t i = 0; i + 6 <= list.size(); i += 6)
        {
            // The box starts inside out, so the first vertex replaces all four limits.
            Cell c{1e9f, 1e9f, -1e9f, -1e9f};
            for (size_t k = i; k < i + 6; ++k)
            {
                c.x0 = std::min(c.x0, list[k].x);
                c.y0 = std::min(c.y0, list[k].y);
                c.x1 = std::max(c.x1, list[k].x);
                c.y1 = std::max(c.y1, list[k].y);
            }
            cells.push_back(c);
        }
        return cells;
    }
};

TEST_F(CappedSprite, NineCellsKeepTheirCapsOnAnyRectangle)
{
    ComponentCappedSprite* sprite = MakeSprite(200.0f, 100.0f);
    Frame();
    const std::vector<VertBatchVertex>& list = sprite->GetVertexList();
    // Nine cells of two triangles with three vertices each make 54.
    ASSERT_EQ(list.size(), 54u);
    const std::vector<Cell> cells = Cells(list);
    // Centre, left, top, right, bottom, then the four corners.
    const Cell expected[9] = {{10, 10, 190, 90}, {0, 10, 10, 90},  {10, 0, 190, 10},
                              {190, 10, 200, 90}, {10, 90, 190, 100}, {0, 0, 10, 10},
                              {190, 0, 200, 10},  {0, 90, 10, 100},  {190, 90, 200, 100}};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(cells[i].x0, expected[i].x0, 1e-3f) << i;
        EXPECT_NEAR(cells[i].y0, expected[i].y0, 1e-3f) << i;
        EXPECT_NEAR(cells[i].x1, expected[i].x1, 1e-3f) << i;
        EXPECT_NEAR(cells[i].y1, expected[i].y1, 1e-3f) << i;
    }
    // The caps map texel for texel: x 10 is u 10/64 and x 190 is u 54/64.
    for (const VertBatchVertex& v : list)
    {
        // Vertices at this x belong to cells on both sides of the seam. Both sides must carry the
        // same u, or the picture would jump where the cap meets the stretched part.
        if (std::fabs(v.x - 10.0f) < 1e-3f)
        {
            EXPECT_NEAR(v.u, 10.0f / 64.0f, 1e-5f);
        }
        if (std::fabs(v.x - 190.0f) < 1e-3f)
        {
            EXPECT_NEAR(v.u, 54.0f / 64.0f, 1e-5f);
        }
    }

    // Drawn, the texture shows over the whole rectangle.
    DrawFrame();
    // One point in the stretched centre, one in a corner cap, and one 5 pixels past the right
    // edge, where the background has to show.
    EXPECT_EQ(Pixel(100, 50), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(205, 50), 0x000000FFu);
}

TEST_F(CappedSprite, ASpriteSmallerThanItsCapsKeepsOnlyItsCorners)
{
    // At 15 units the right caps start at 15 - 10 = 5, while the middle would have to start at 10.
    // The centre and all four edge cells have no area left, so four of the nine remain.
    ComponentCappedSprite* sprite = MakeSprite(15.0f, 15.0f);
    Frame();
    const std::vector<Cell> cells = Cells(sprite->GetVertexList());
    // The middle column and row collapse; the right and bottom corners keep their 10 texels and
    // overlap the left and top ones.
    ASSERT_EQ(cells.size(), 4u);
    const Cell expected[4] = {{0, 0, 10, 10}, {5, 0, 15, 10}, {0, 5, 10, 15}, {5, 5, 15, 15}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(cells[i].x0, expected[i].x0, 1e-3f) << i;
        EXPECT_NEAR(cells[i].y0, expected[i].y0, 1e-3f) << i;
        EXPECT_NEAR(cells[i].x1, expected[i].x1, 1e-3f) << i;
        EXPECT_NEAR(cells[i].y1, expected[i].y1, 1e-3f) << i;
    }
}

TEST_F(CappedSprite, OnlyEdgesLeavesTheCentreOpen)
{
    MakeSprite(200.0f, 100.0f, nullptr, true);
    // The sprite is fetched back as the screen's first child, which works as long as nothing else
    // is added to the screen ahead of it.
    ComponentCappedSprite* sprite = static_cast<ComponentCappedSprite*>(m_screen->GetFirstChild());
    Frame();
    // Eight cells of six vertices: the centre is missing from the list itself, not just invisible.
    EXPECT_EQ(sprite->GetVertexList().size(), 48u);
    DrawFrame();
    // The middle shows the background, while points inside the 10 unit bands at the left and at
    // the bottom still show the texture.
    EXPECT_EQ(Pixel(100, 50), 0x000000FFu);
    EXPECT_EQ(Pixel(5, 50), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(100, 95), 0xFFFFFFFFu);
}

TEST_F(CappedSprite, ARotatedClippingParentCutsTheCells)
{
    // The clipper is a square with sides of 100, centred on the screen and turned by 45 degrees.
    // The sprite inside is 200 wide, so it must be cut.
    ComponentClipper* clipper = Make<ComponentClipper>("ComponentClipper", [](ComponentClipper& c) {
        c.SetSize(_Vector2<float>(100.0f, 100.0f));
        c.SetOriginFromCenter(true);
        c.SetPosition(_Vector3<float>(240.0f, 160.0f, 0.0f));
        c.SetRotation(ComponentRotation(0, 0, 45));
    });
    ComponentCappedSprite* sprite = MakeSprite(200.0f, 100.0f, clipper);
    Frame();
    Frame();
    const std::vector<VertBatchVertex>& list = sprite->GetVertexList();
    // How many vertices remain depends on how the hull cuts each cell, so the test asks only for
    // at least one triangle and no partial ones.
    ASSERT_GE(list.size(), 3u);
    ASSERT_EQ(list.size() % 3, 0u);
    // Every vertex lies inside the clipper's turned square, and some lie on its slanted sides.
    bool slanted = false;
    for (const VertBatchVertex& v : list)
    {
        // Going back to the clipper's own space undoes the turn, and the slanted limits become a
        // plain 0 to 100 on both axes. The 0.05 on either side allows for float rounding.
        const _Vector2<float> local = clipper->ScreenToClient(_Vector2<float>(v.x, v.y));
        EXPECT_GE(local.x, -0.05f);
        EXPECT_LE(local.x, 100.05f);
        EXPECT_GE(local.y, -0.05f);
        EXPECT_LE(local.y, 100.05f);
        if (std::fabs(v.x - std::round(v.x)) > 0.01f)
            slanted = true;
    }
    EXPECT_TRUE(slanted);
}
} // namespace
