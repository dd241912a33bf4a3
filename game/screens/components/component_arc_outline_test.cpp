/*
 * Checks the geometry of the arc and the mesh outline by reading back the triangles they build.
 * The tests make a component through the fixture, set its properties and run Frame(), then look at
 * triangle counts, single vertices or whether chosen points are covered. The arc's coordinates are
 * relative to its own centre, so the position given to it does not enter the expected numbers.
 */
#include "game/screens/components/component_arc.h"
#include "game/screens/components/component_mesh_outline.h"

#include "engine/ui/widgets/image_widget_fixture.h"
#include "game/core/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Plinth;
using Triangle = ComponentTriangleList::Triangle;

class Meshes : public ImageTest::ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        AddTexture("ring", 64, 64);
    }
    ComponentArc* MakeArc(int drawn, const char* texture = nullptr)
    {
        return Make<ComponentArc>("ComponentArc", [&](ComponentArc& arc) {
            arc.SetSize(_Vector2<float>(30.0f, 30.0f));
            arc.SetPosition(_Vector3<float>(100.0f, 100.0f, 0.0f));
            Set(arc, "drawnSegments", drawn);
            if (texture != nullptr)
                Set(arc, "texture", AsciiString(texture));
        });
    }
    // Whether any triangle of the list covers the point.
    static bool Covers(const std::vector<Triangle>& triangles, float x, float y)
    {
        for (const Triangle& t : triangles)
        {
            // The cross product of an edge with the vector to the point; its sign tells on which
            // side of the edge the point lies.
            const auto side = [&](int a, int b) {
                const VertBatchVertex& p = t.vertices[a];
                const VertBatchVertex& q = t.vertices[b];
                return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
            };
            const float s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
            // Either winding counts, and so does a point on an edge. The tests rely on that: (10,
            // -10) lies exactly on a diagonal of the square.
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
            {
                // The three values add up to twice the triangle's area. Without area they differ
                // in sign or are all 0, and this condition rejects the second case.
                if (s0 != 0 || s1 != 0 || s2 != 0)
                    return true;
            }
        }
        return false;
    }
};

TEST_F(Meshes, AnArcWithoutTextureSweepsClockwiseFromTheRight)
{
    struct Case
    {
        int drawn;
        size_t triangles;
    };
    // Each two-degree segment is one triangle: 90 gives 45, -90 counts back to 135, 400 is held at
    // the full 180, and 1 is half a segment, cut to 0.
    for (const Case& c : {Case{90, 45}, Case{-90, 135}, Case{400, 180}, Case{1, 0}, Case{0, 0}, Case{360, 180}})
    {
        ComponentArc* arc = MakeArc(c.drawn);
        Frame();
        EXPECT_EQ(arc->GetTriangles().size(), c.triangles) << c.drawn;
        if (c.drawn == 90)
        {
            // The quarter from 3 o'clock down to 6 o'clock, y growing downwards.
            const std::vector<Triangle>& t = arc->GetTriangles();
            EXPECT_NEAR(t.front().vertices[1].x, 30.0f, 1e-3f);
            EXPECT_NEAR(t.front().vertices[1].y, 0.0f, 1e-3f);
            EXPECT_NEAR(t.back().vertices[2].x, 0.0f, 0.01f);
            EXPECT_NEAR(t.back().vertices[2].y, 30.0f, 1e-3f);
            EXPECT_TRUE(Covers(t, 10.0f, 10.0f));
            EXPECT_FALSE(Covers(t, 10.0f, -10.0f));
            EXPECT_FALSE(Covers(t, -10.0f, 10.0f));
        }
        Component* gone = arc;
        m_manager->DeleteComponent(gone);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

TEST_F(Meshes, ATexturedArcWipesClockwiseFromTwelve)
{
    // The arc's picture is a sprite frame: (0.25, 0.5)-(0.5, 0.75) of a sheet's texture.
    Kelm::SpriteFrame frame;
    frame.m_uFrom = 0.25f;
    frame.m_vFrom = 0.5f;
    frame.m_uTo = 0.5f;
    frame.m_vTo = 0.75f;
    frame.m_texture = SmartPtr<Texture2D>(new ImageTest::FlatTexture(64, 64, PlinthRectangleT<int32_t>(), 0xFFFFFFFFu));
    // This arc has no sprite frame name, so the texture handed over directly has to outlast the
    // property changes that SetSpriteFrame itself makes.
    ComponentArc* arc = MakeArc(90);
    arc->SetSpriteFrame(&frame);
    EXPECT_FLOAT_EQ(Get<_Vector2<float>>(*arc, "texCoordPos").x, 0.25f);
    EXPECT_FLOAT_EQ(Get<_Vector2<float>>(*arc, "texCoordPos").y, 0.5f);
    EXPECT_FLOAT_EQ(Get<_Vector2<float>>(*arc, "texCoordSize").x, 0.25f);
    EXPECT_FLOAT_EQ(Get<_Vector2<float>>(*arc, "texCoordSize").y, 0.25f);
    Frame();
    const std::vector<Triangle>& t = arc->GetTriangles();
    // At 90 degrees the left half of the top, the left side, the bottom and the lower half of the
    // right side remain, one triangle each.
    ASSERT_EQ(t.size(), 4u);
    // 12 to 3 o'clock is hidden; the rest shows.
    EXPECT_FALSE(Covers(t, 10.0f, -10.0f));
    for (const auto& p : {_Vector2<float>(10.0f, 10.0f), _Vector2<float>(-10.0f, 10.0f), _Vector2<float>(-10.0f, -10.0f)})
        EXPECT_TRUE(Covers(t, p.x, p.y)) << p.x << ", " << p.y;
    // The centre samples the middle of the frame.
    EXPECT_NEAR(t[0].vertices[2].u, 0.375f, 1e-6f);
    EXPECT_NEAR(t[0].vertices[2].v, 0.625f, 1e-6f);

    // drawnSegments 0 shows the whole square, 360 nothing.
    Set(*arc, "drawnSegments", 0);
    Frame();
    EXPECT_TRUE(Covers(arc->GetTriangles(), 10.0f, -10.0f));
    // At 360 one triangle is still in the list, but its corners lie almost on a line, so the check
    // is on coverage and not on the count.
    Set(*arc, "drawnSegments", 360);
    Frame();
    EXPECT_FALSE(Covers(arc->GetTriangles(), -10.0f, -10.0f));
    EXPECT_FALSE(Covers(arc->GetTriangles(), 10.0f, 10.0f));
}

TEST_F(Meshes, AnOutlineRepeatsItsTextureAlongTheFrameAndScrolls)
{
    ComponentMeshOutline* outline = Make<ComponentMeshOutline>("ComponentMeshOutline", [](ComponentMeshOutline& o) {
        o.SetSize(_Vector2<float>(200.0f, 100.0f));
        Set(o, "texture", AsciiString("ring"));
        Set(o, "thickness", 8.0f);
        Set(o, "uvscale", 1.0f);
    });
    Frame();
    const std::vector<Triangle>& t = outline->GetTriangles();
    ASSERT_EQ(t.size(), 12u);
    // The last triangle ends at the outer corner where the frame closes: 600 texels of a 64-texel
    // texture.
    EXPECT_NEAR(t.back().vertices[1].u, 600.0f / 64.0f, 1e-4f);
    // The u coordinate counts texture repeats along the frame: 2 * (200 + 100) is 600, and 600 /
    // 64 is 9.375. The v coordinate runs across the thickness from 0 to 1.
    EXPECT_NEAR(t.front().vertices[0].u, 0.0f, 1e-6f);
    EXPECT_EQ(t.front().vertices[0].v, 0.0f);
    EXPECT_EQ(t.front().vertices[2].v, 1.0f);

    // The scroll is expected to stay within one repeat: 0.5 + 0.5 wraps from 1 to 0, and then 0 -
    // 0.25 wraps to 0.75.
    Set(*outline, "scrollSpeed", 0.5f);
    outline->Update(1.0f);
    EXPECT_NEAR(outline->GetScroll(), 0.5f, 1e-6f);
    outline->Update(1.0f);
    EXPECT_NEAR(outline->GetScroll(), 0.0f, 1e-6f);
    Set(*outline, "scrollSpeed", -0.25f);
    outline->Update(1.0f);
    EXPECT_NEAR(outline->GetScroll(), 0.75f, 1e-6f);

    // Thickness 0 leaves every triangle without area.
    Set(*outline, "thickness", 0.0f);
    Set(*outline, "scrollSpeed", 0.0f);
    Frame();
    for (const Triangle& tri : outline->GetTriangles())
    {
        const VertBatchVertex* v = tri.vertices;
        const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
        EXPECT_NEAR(area, 0.0f, 1e-3f);
    }
}

TEST_F(Meshes, AnOutlineFadesAtItsStartAndRemakesItsMultiplyEffect)
{
    ComponentMeshOutline* outline = Make<ComponentMeshOutline>("ComponentMeshOutline", [](ComponentMeshOutline& o) {
        o.SetSize(_Vector2<float>(100.0f, 100.0f));
        Set(o, "thickness", 4.0f);
        Set(o, "fadeAtStart", true);
        Set(o, "blendMode", AsciiString("MultiplyColour"));
    });
    Frame();
    const std::vector<Triangle>& t = outline->GetTriangles();
    ASSERT_EQ(t.size(), 12u);
    // The frame closes at the corner where it starts, so the vertices at both ends have alpha 0,
    // while the first triangle's second vertex keeps the full 255.
    EXPECT_EQ(t.front().vertices[0].a, 0.0f);
    EXPECT_EQ(t.front().vertices[1].a, 255.0f);
    EXPECT_EQ(t.back().vertices[1].a, 0.0f);
    EXPECT_EQ(outline->GetTextureHandler().GetBlendMode(), 4);

    // The effect is expected only while the multiply mode is set: gone under alpha, there again
    // when the mode returns, this time by its lower-case name.
    const DrawEffectContainer* first = outline->GetMultiplyEffect();
    ASSERT_NE(first, nullptr) << "the manager has no multiply effect";
    Set(*outline, "blendMode", AsciiString("alpha"));
    EXPECT_EQ(outline->GetMultiplyEffect(), nullptr);
    EXPECT_EQ(outline->GetTextureHandler().GetBlendMode(), 1);
    Set(*outline, "blendMode", AsciiString("multiplycolour"));
    EXPECT_NE(outline->GetMultiplyEffect(), nullptr);
    // A name no mode has leaves the mode as it was.
    Set(*outline, "blendMode", AsciiString("sparkly"));
    EXPECT_EQ(outline->GetTextureHandler().GetBlendMode(), 4);
}
} // namespace
