/*
 * Checks box growth, the choice of sort axis and the depth order of a draw list. Axes are tested
 * first through the static lookup and then through a surface with its own world matrix. One list
 * is filled, cleared and refilled, so growth and reuse are both seen.
 */
#include "engine/render/scene_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace Plinth::Renderer;
using V3 = _Vector3<float>;

TEST(SceneAABB, StartsEmptyAndGrowsByPoints)
{
    SceneAABB box;
    EXPECT_EQ(box.m_localMin, V3(1e9f, 1e9f, 1e9f));
    EXPECT_EQ(box.m_localMax, V3(-1e9f, -1e9f, -1e9f));
    EXPECT_TRUE(box.m_dirty);
    EXPECT_EQ(box.m_bytes[3], 255);
    box.m_dirty = false;
    box.AddLocalPoint(V3(1, 2, 3));
    EXPECT_EQ(box.m_localMin, V3(1, 2, 3));
    EXPECT_EQ(box.m_localMax, V3(1, 2, 3));
    EXPECT_TRUE(box.m_dirty);
    // Each component is taken on its own: x and z lower the minimum, y raises the maximum.
    box.AddLocalPoint(V3(-1, 5, 0));
    EXPECT_EQ(box.m_localMin, V3(-1, 2, 0));
    EXPECT_EQ(box.m_localMax, V3(1, 5, 3));
    box.BeginAddingLocalPoints();
    EXPECT_TRUE(box.IsEmpty());
}

TEST(Scenegraph, SortAxesByTable)
{
    struct Case
    {
        V3 v;
        int axis;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only y is negative in the first row, so its index is 2. Negative zero counts as positive,
    // and a NaN component gives 0 whatever the signs of the others.
    for (const Case& c : {Case{{0, -0.5f, 2}, 2}, Case{{-1, -1, -1}, 7}, Case{{1, 1, 1}, 0}, Case{{1, 1, -1}, 1},
                          Case{{1, -1, -1}, 3}, Case{{-1, 1, 1}, 4}, Case{{-1, 1, -1}, 5}, Case{{-1, -1, 1}, 6},
                          Case{{-0.0f, 0, 0}, 0}, Case{{nan, -1, -1}, 0}})
    {
        EXPECT_EQ(Scenegraph::GetSortAxisForVector(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z;
        if (c.axis != 0 || c.v == V3(1, 1, 1))
        {
            const V3& d = g_sortAxisDirections[c.axis];
            EXPECT_EQ(Scenegraph::GetSortAxisForVector(d), c.axis);
        }
    }

    Scenegraph scene;
    scene.m_eyeDirection = V3(0.3f, -0.2f, -0.9f);
    DrawSurface_Ref surface;
    // Here y and z are negative: 2 + 1 = 3. Reversing flips all three signs, which leaves only x
    // negative and gives 4.
    EXPECT_EQ(surface.CalculateSorting(&scene), 3);
    surface.m_reverse = true;
    EXPECT_EQ(surface.CalculateSorting(&scene), 4);
    // Rotated a quarter turn about y, the surface sees the eye direction in its own axes.
    surface.m_reverse = false;
    surface.m_worldMatrix = _Matrix44<float>::RotationY(1.5707964f);
    scene.m_eyeDirection = V3(1, -0.2f, 0.01f);
    // The expected axis comes from dot products with the matrix elements, worked out apart from
    // the transpose in CalculateSorting.
    const V3 local(scene.m_eyeDirection.Dot(V3(surface.m_worldMatrix.m[0], surface.m_worldMatrix.m[1], surface.m_worldMatrix.m[2])),
                   scene.m_eyeDirection.Dot(V3(surface.m_worldMatrix.m[4], surface.m_worldMatrix.m[5], surface.m_worldMatrix.m[6])),
                   scene.m_eyeDirection.Dot(V3(surface.m_worldMatrix.m[8], surface.m_worldMatrix.m[9], surface.m_worldMatrix.m[10])));
    EXPECT_EQ(surface.CalculateSorting(&scene), Scenegraph::GetSortAxisForVector(local));
    EXPECT_EQ(surface.m_sortAxis, surface.CalculateSorting(&scene));

    EXPECT_FLOAT_EQ(scene.m_lightDirection0.Dot(scene.m_lightDirection0), 1.0f);
    EXPECT_TRUE(scene.m_drawSkinned);
    EXPECT_TRUE(scene.m_drawStatic);
}

SceneAABB BoxAt(float z)
{
    SceneAABB box;
    // Only the world corners are set, since depth sorting reads no others; the centre lies at (0,
    // 0, z).
    box.m_worldMin = V3(-1, -1, z - 1);
    box.m_worldMax = V3(1, 1, z + 1);
    return box;
}

TEST(DrawList, GrowsByHundredsAndSortsBackToFrontWithSlotOrderForTies)
{
    DrawList list;
    DrawSurface_Ref surface;
    for (int i = 0; i < 100; ++i)
        list.AddDrawSurfaceByMakingACopy(&surface);
    EXPECT_EQ(list.m_capacity, 100u);
    list.AddDrawSurfaceByMakingACopy(&surface);
    EXPECT_EQ(list.m_capacity, 200u);
    EXPECT_EQ(list.m_count, 101u);
    list.Clear();
    EXPECT_EQ(list.m_count, 0u);
    EXPECT_EQ(list.m_capacity, 200u);

    // Looking down -z from the origin: larger distance first, equal distances in slot order, and a
    // box whose distance is not a number neither breaks the sort nor goes anywhere but last.
    const float zs[] = {-5, -20, -5, -1, -20, -5, std::numeric_limits<float>::quiet_NaN(), -10};
    // The cleared list starts again at slot 0, so slot i holds zs[i].
    for (float z : zs)
    {
        surface.m_bounds = BoxAt(z);
        list.AddDrawSurfaceByMakingACopy(&surface);
    }
    // Slot 3 is marked but still takes its place in the order; 5000 is past the count and changes
    // nothing.
    list.Erase(3);
    list.Erase(5000);
    list.DepthSort(V3(0, 0, 0), V3(0, 0, -1));
    // Distances by slot are 5, 20, 5, 1, 20, 5, NaN and 10: the 20s sit in slots 1 and 4, the 10
    // in 7, the 5s in 0, 2 and 5, and the 1 in 3.
    const uint32_t expected[] = {1, 4, 7, 0, 2, 5, 3, 6};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(list.m_order[i], expected[i]) << i;
    EXPECT_TRUE(list.m_surfaces[3].m_erased);
    EXPECT_FALSE(list.m_surfaces[4].m_erased);
}
} // namespace
