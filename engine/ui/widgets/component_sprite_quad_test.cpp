#include "engine/ui/widgets/component_quad.h"
#include "engine/ui/widgets/component_sprite.h"
#include "engine/ui/widgets/image_widget_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Plinth;
using ImageTest::ImageFixture;

class SpriteAndQuad : public ImageFixture
{
};

TEST_F(SpriteAndQuad, ASpriteShowsTheCellOfItsFrame)
{
    struct Case
    {
        const char* what;
        int columns, rows, count, frame;
        float l, t, r, b;
    };
    const Case cases[] = {
        {"every cell", 4, 2, -1, 5, 0.25f, 0.5f, 0.5f, 1.0f},
        {"count above the cells", 4, 2, 10, 9, 0.25f, 0.0f, 0.5f, 0.5f},
        {"frame -1", 4, 2, -1, -1, -0.25f, 0.0f, 0.0f, 0.5f},
        {"no columns", 0, 2, -1, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        {"no rows", 4, 0, -1, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        {"count 0", 4, 2, 0, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        {"count -2", 4, 2, -2, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        // Values from a screen file: a grid whose cells do not fit a count is no grid.
        {"65536 x 65536 cells", 65536, 65536, -1, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        {"65536 x 65536 cells, counted", 65536, 65536, 10, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        {"46341 x 46341 cells", 46341, 46341, -1, 5, 0.0f, 0.0f, 1.0f, 1.0f},
        {"0 x 5 cells", 0, 5, -1, 5, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    ComponentSprite* sprite = Make<ComponentSprite>("ComponentSprite", [](ComponentSprite& s) {
        s.SetSize(_Vector2<float>(64, 32));
    });
    for (const Case& c : cases)
    {
        Set(*sprite, "spriteSheetColumns", c.columns);
        Set(*sprite, "spriteSheetRows", c.rows);
        Set(*sprite, "spriteSheetFrameCount", c.count);
        Set(*sprite, "spriteSheetCurrentFrame", c.frame);
        const PlinthRectangleT<float> uv = sprite->GetUVBounds();
        EXPECT_FLOAT_EQ(uv.left, c.l) << c.what;
        EXPECT_FLOAT_EQ(uv.top, c.t) << c.what;
        EXPECT_FLOAT_EQ(uv.right, c.r) << c.what;
        EXPECT_FLOAT_EQ(uv.bottom, c.b) << c.what;
    }
    // A frame change reaches the drawn vertices at the next update.
    Set(*sprite, "spriteSheetColumns", 4);
    Set(*sprite, "spriteSheetRows", 2);
    Set(*sprite, "spriteSheetFrameCount", -1);
    Set(*sprite, "spriteSheetCurrentFrame", 0);
    AddTexture("ui/cells.tex", 64, 32);
    Set(*sprite, "texture", AsciiString("ui/cells.tex"));
    Frame();
    Set(*sprite, "spriteSheetCurrentFrame", 5);
    Frame();
    sprite->PrepareToDraw();
    const VertBatchBuffer& vertices = sprite->GetVertexBuffer().GetVertices();
    ASSERT_EQ(vertices.size(), 4u);
    float minU = 1, maxV = 0;
    for (uint32_t i = 0; i < vertices.size(); ++i)
    {
        minU = std::fmin(minU, vertices[i].u);
        maxV = std::fmax(maxV, vertices[i].v);
    }
    EXPECT_FLOAT_EQ(minU, 0.25f);
    EXPECT_FLOAT_EQ(maxV, 1.0f);
    EXPECT_STREQ(sprite->ToString()._GetPtr(), "ComponentSprite\n{\n  id: \"image\",\n}");
}

TEST_F(SpriteAndQuad, AQuadBlendsItsCornersUnderItsColour)
{
    ComponentQuad* quad = Make<ComponentQuad>("ComponentQuad", [](ComponentQuad& q) {
        q.SetPosition(_Vector3<float>(20, 20, 0));
        q.SetSize(_Vector2<float>(40, 40));
        q.SetColour(Colour(0xFFFF8000u));
    });
    Frame();
    ASSERT_EQ(quad->GetVertices().size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const VertBatchVertex& v = quad->GetVertices()[i];
        EXPECT_EQ(v.r, 255.0f);
        EXPECT_EQ(v.g, 128.0f);
        EXPECT_EQ(v.b, 0.0f);
        EXPECT_EQ(v.a, 255.0f);
    }
    DrawFrame();
    EXPECT_EQ(Pixel(40, 40), 0xFF8000FFu);
    quad->SetColour(Colour(0x00FF8000u));
    Frame();
    DrawFrame();
    EXPECT_EQ(Pixel(40, 40), 0x000000FFu);

    // Clipped by a turned parent into more than four corners, every corner keeps the colour
    // that lies there: red grows with u and green with v.
    ComponentVisual* clip = Make<ComponentVisual>("ComponentVisual", [](ComponentVisual& v) {
        v.SetPosition(_Vector3<float>(200, 150, 0));
        v.SetSize(_Vector2<float>(100, 100));
        v.SetOriginFromCenter(true);
        v.SetRotation(ComponentRotation(0, 0, 30));
        v.SetClipsChildren(true);
    });
    const PlinthRectangleT<float> client = clip->GetClientBounds();
    const _Vector3<float> centre((client.left + client.right) * 0.5f, (client.top + client.bottom) * 0.5f, 0.0f);
    // Two squares about one centre, one turned by 45 degrees: their intersection has eight corners.
    ComponentQuad* clipped = Make<ComponentQuad>(
        "ComponentQuad",
        [&](ComponentQuad& q) {
            q.SetPosition(centre);
            q.SetOriginFromCenter(true);
            q.SetSize(_Vector2<float>(100, 100));
            q.SetRotation(ComponentRotation(0, 0, 45));
            Set(q, "colourTopLeft", Colour(0xFF000000u));
            Set(q, "colourTopRight", Colour(0xFFFF0000u));
            Set(q, "colourBottomLeft", Colour(0xFF00FF00u));
            Set(q, "colourBottomRight", Colour(0xFFFFFF00u));
        },
        clip);
    Frame();
    Frame();
    const VertBatchBuffer& corners = clipped->GetVertices();
    ASSERT_EQ(corners.size(), 8u);
    for (uint32_t i = 0; i < corners.size(); ++i)
    {
        EXPECT_NEAR(corners[i].r, 255.0f * corners[i].u, 0.01f) << i;
        EXPECT_NEAR(corners[i].g, 255.0f * corners[i].v, 0.01f) << i;
        EXPECT_EQ(corners[i].b, 0.0f) << i;
    }
}
} // namespace
