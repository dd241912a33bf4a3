/*
 * Checks hull building, the cached planes and boxes, the point and rectangle queries, and both
 * ways of clipping, using small shapes whose results can be worked out by hand. Tables of cases
 * carry the expected value beside each input. Clipped outlines are compared by count, box, area
 * and distance from the planes, not by vertex order, so the clipping may start its output at a
 * different corner. The fan tests also place a marker just past the stated capacity to reveal a
 * write beyond it.
 */
#include "engine/render/ui_convex_hull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace Plinth::Lattice::Clipping;
using Plinth::PlinthRectangleT;
using Plinth::VertBatchVertex;
using Point = _Vector2<float>;
using Rect = PlinthRectangleT<float>;

UIConvexHull RectHull(float left, float top, float right, float bottom)
{
    UIConvexHull hull;
    SetConvexHullFromRectangle(Rect(left, top, right, bottom), hull);
    return hull;
}

// A hull from corner points given clockwise on a y-down screen.
UIConvexHull PolygonHull(const std::vector<Point>& points)
{
    // The constructor fills in default vertices, so setting x and y is enough. Counter-clockwise
    // points would turn the planes outwards and make the inside tests fail.
    UIConvexHull hull(static_cast<uint32_t>(points.size()));
    for (uint32_t i = 0; i < points.size(); ++i)
    {
        hull[i].x = points[i].x;
        hull[i].y = points[i].y;
    }
    return hull;
}

// Shoelace formula: the sum is twice the signed area, and dropping the sign makes the direction of
// the outline irrelevant. A 10 by 10 square sums to 200 and gives 100. With no vertices the loop,
// and so the modulo by zero, never runs.
float PolygonArea(const VertBatchVertex* vertices, uint32_t count)
{
    float twice = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const VertBatchVertex& a = vertices[i];
        const VertBatchVertex& b = vertices[(i + 1) % count];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) * 0.5f;
}

TEST(UIConvexHull, RectangleHullCornersPlanesAndBounds)
{
    UIConvexHull hull;
    SetConvexHullFromRectangle(Rect(0, 0, 10, 10), 0.1f, 0.2f, 0.3f, 0.4f, hull);
    ASSERT_EQ(hull.GetVertexCount(), 4u);
    EXPECT_TRUE(hull.IsValid());
    struct Corner
    {
        uint32_t index;
        float x, y, u, v;
    };
    const Corner corners[] = {{UIConvexHull::s_vertIndexTopLeft, 0, 0, 0.1f, 0.2f},
                              {UIConvexHull::s_vertIndexTopRight, 10, 0, 0.3f, 0.2f},
                              {UIConvexHull::s_vertIndexBottomRight, 10, 10, 0.3f, 0.4f},
                              {UIConvexHull::s_vertIndexBottomLeft, 0, 10, 0.1f, 0.4f}};
    const VertBatchVertex* vertices = hull.GetVertexConstPtr();
    for (const Corner& c : corners)
    {
        EXPECT_EQ(vertices[c.index].x, c.x);
        EXPECT_EQ(vertices[c.index].y, c.y);
        EXPECT_FLOAT_EQ(vertices[c.index].u, c.u);
        EXPECT_FLOAT_EQ(vertices[c.index].v, c.v);
        EXPECT_EQ(vertices[c.index].a, 255.0f);
    }

    // In edge order: top, right, bottom, left. The bottom edge runs from (10, 10) to (0, 10), so
    // its normal is (0, -1) and its distance -10, which reads as y <= 10.
    const UIConvexHull::Plane expected[] = {{0, 1, 0}, {-1, 0, -10}, {0, -1, -10}, {1, 0, 0}};
    std::vector<UIConvexHull::Plane> planes(hull.GetPlanesIterator(), hull.GetPlanesIteratorEnd());
    ASSERT_EQ(planes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(planes[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(planes[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(planes[i].distance, expected[i].distance) << i;
    }

    // A change through the hull refreshes both caches.
    hull.Translate(5, -2);
    EXPECT_EQ(hull.GetBounds(), Rect(5, -2, 15, 8));
    // The planes were already cached before the move, so a stale list would still report 0 here.
    EXPECT_FLOAT_EQ(hull.GetPlanesIterator()->distance, -2.0f);
    // This point is inside the moved hull but outside the old one, and the next is the other way
    // round, so neither passes by accident.
    EXPECT_TRUE(hull.IsPointInside(Point(14, 7)));
    EXPECT_FALSE(hull.IsPointInside(Point(4, 7)));

    // The position-and-size form.
    SetConvexHullFromRectangle(Rect(0, 0, 4, 4), Point(0.5f, 0.25f), Point(0.25f, 0.5f), hull);
    // The right and bottom coordinates are position plus size: 0.5 + 0.25 and 0.25 + 0.5.
    EXPECT_FLOAT_EQ(hull[UIConvexHull::s_vertIndexBottomRight].u, 0.75f);
    EXPECT_FLOAT_EQ(hull[UIConvexHull::s_vertIndexBottomRight].v, 0.75f);
}

TEST(UIConvexHull, EmptyRectanglesGiveEmptyHulls)
{
    // Zero width, zero height, right edge left of the left edge, and a NaN coordinate.
    const Rect rects[] = {Rect(0, 0, 0, 10), Rect(0, 0, 10, 0), Rect(5, 5, 1, 10), Rect(0, NAN, 10, 10)};
    for (const Rect& r : rects)
    {
        // Starting from a filled hull shows that a rejected rectangle removes the old vertices
        // instead of leaving them.
        UIConvexHull hull = RectHull(0, 0, 3, 3);
        SetConvexHullFromRectangle(r, 0, 0, 1, 1, hull);
        EXPECT_TRUE(hull.IsEmpty());
        EXPECT_FALSE(hull.IsValid());
        EXPECT_EQ(hull.GetVertexConstPtr(), nullptr);
        // The origin lies in the zero box of an empty hull, so it takes the vertex count check to
        // make this false.
        EXPECT_FALSE(hull.IsPointInside(Point(0, 0)));
        EXPECT_EQ(hull.GetBounds(), Rect(0, 0, 0, 0));
        EXPECT_EQ(hull.GetPlanesIterator(), hull.GetPlanesIteratorEnd());
    }
}

TEST(UIConvexHull, PointInside)
{
    const UIConvexHull square = RectHull(0, 0, 10, 10);
    // A square turned 45 degrees, corners on the axes through (5, 5).
    const UIConvexHull diamond = PolygonHull({Point(5, 0), Point(10, 5), Point(5, 10), Point(0, 5)});
    UIConvexHull ellipse;
    SetConvexHullFromEllipse(Rect(0, 0, 20, 10), 64, ellipse);

    struct Case
    {
        const UIConvexHull* hull;
        Point point;
        bool inside;
    };
    // Points on an edge or corner count as inside. (1, 1) and (9, 9) are within the diamond's box
    // but beyond its slanted edges, so they test the planes and not the box. (19, 1) does the same
    // for the ellipse: 0.81 + 0.64 is more than 1.
    const Case cases[] = {
        {&square, Point(5, 5), true},        {&square, Point(0, 5), true},
        {&square, Point(10, 10), true},      {&square, Point(-0.001f, 5), false},
        {&square, Point(5, 10.001f), false}, {&diamond, Point(5, 5), true},
        {&diamond, Point(3, 3), true},       {&diamond, Point(1, 1), false},
        {&diamond, Point(9, 9), false},      {&ellipse, Point(10, 5), true},
        {&ellipse, Point(19.5f, 5), true},   {&ellipse, Point(19, 1), false},
        {&ellipse, Point(20.01f, 5), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.hull->IsPointInside(c.point), c.inside) << c.point.x << ", " << c.point.y;
    }
    EXPECT_TRUE(diamond.IsPointInsideAABB(Point(1, 1)));
}

TEST(UIConvexHull, EllipseVertices)
{
    UIConvexHull hull;
    SetConvexHullFromEllipse(Rect(0, 0, 10, 20), 4, hull);
    ASSERT_EQ(hull.GetVertexCount(), 4u);
    // Angles 0, 90, 180 and 270 degrees. With y pointing down, 90 degrees is the lowest point on
    // the screen.
    const Point expected[] = {Point(10, 10), Point(5, 20), Point(0, 10), Point(5, 0)};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Compared with a margin because the cosine and sine of these rounded angles are not
        // exactly zero.
        EXPECT_NEAR(hull[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(hull[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_EQ(hull[i].r, 255.0f);
    }
}

TEST(UIConvexHull, RectangleClassification)
{
    const UIConvexHull hull = RectHull(0, 0, 10, 10);
    struct Case
    {
        const char* what;
        Rect rect;
        int result;
    };
    // The hull itself has corners on the planes but none outside, so it is 1. The covering
    // rectangle has corners on both sides of every plane, so it is 0.
    const Case cases[] = {
        {"inside", Rect(2, 2, 8, 8), 1},
        {"the hull itself", Rect(0, 0, 10, 10), 1},
        {"crossing one edge", Rect(8, 2, 12, 8), 0},
        {"covering the hull", Rect(-5, -5, 15, 15), 0},
        {"touching from outside", Rect(10, 2, 14, 8), 2},
        {"outside", Rect(11, 11, 14, 14), 2},
        {"one corner inside", Rect(9, 9, 20, 20), 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetIntersectionResult(hull, c.rect), c.result) << c.what;
    }
    EXPECT_EQ(GetIntersectionResult(UIConvexHull::Empty, Rect(0, 0, 1, 1)), 1) << "no planes";
}

TEST(UIConvexHull, OverlapOfBoundingBoxes)
{
    const UIConvexHull a = RectHull(0, 0, 10, 10);
    struct Case
    {
        Rect other;
        bool overlaps;
    };
    // (10, 0, 20, 10) shares an edge with the hull and (-5, 10, 0, 20) just the corner (0, 10);
    // both count as overlapping. A gap of 0.01 is enough to separate the boxes.
    const Case cases[] = {
        {Rect(5, 5, 15, 15), true},       {Rect(2, 2, 3, 3), true},         {Rect(10, 0, 20, 10), true},
        {Rect(-5, 10, 0, 20), true},      {Rect(10.01f, 0, 20, 10), false}, {Rect(0, -5, 10, -0.01f), false},
        {Rect(-20, -20, -10, 30), false},
    };
    for (const Case& c : cases)
    {
        const UIConvexHull b = RectHull(c.other.left, c.other.top, c.other.right, c.other.bottom);
        EXPECT_EQ(OverlapTestAABB(a, b), c.overlaps) << c.other.left << ", " << c.other.top;
        // The test must not depend on which hull comes first.
        EXPECT_EQ(OverlapTestAABB(b, a), c.overlaps);
    }
}

TEST(UIConvexHull, IntersectionOfHulls)
{
    UIConvexHull a;
    SetConvexHullFromRectangle(Rect(0, 0, 10, 10), 0, 0, 1, 1, a);
    UIConvexHull b;
    SetConvexHullFromRectangle(Rect(5, -5, 15, 5), 0, 0, 1, 1, b);
    UIConvexHull scratch;
    UIConvexHull result;
    UIConvexHull::GetIntersection(a, b, result, scratch);
    ASSERT_TRUE(result.IsValid());
    // The overlap runs from x = 5 to 10 and y = 0 to 5, hence the area of 25 below.
    EXPECT_EQ(result.GetBounds(), Rect(5, 0, 10, 5));
    EXPECT_NEAR(PolygonArea(result.GetVertexConstPtr(), result.GetVertexCount()), 25.0f, 1e-4f);
    // New corners carry interpolated attributes of b: (10, 0) lies half-way along b's top edge's
    // height, so its v is 0.5.
    bool found = false;
    for (uint32_t i = 0; i < result.GetVertexCount(); ++i)
    {
        const VertBatchVertex& v = result.GetVertexConstPtr()[i];
        // Found by position, since the index of this corner depends on the clipping order. It
        // takes two cuts: the top plane of `a` makes (15, 0) with v = 0.5, then the right plane
        // cuts that new edge half-way, where u is 0.5.
        if (std::fabs(v.x - 10) < 1e-4f && std::fabs(v.y) < 1e-4f)
        {
            found = true;
            EXPECT_NEAR(v.u, 0.5f, 1e-5f);
            EXPECT_NEAR(v.v, 0.5f, 1e-5f);
        }
    }
    EXPECT_TRUE(found);

    // A rotated clip: the diamond inside the square keeps its own shape.
    const UIConvexHull diamond = PolygonHull({Point(5, 0), Point(10, 5), Point(5, 10), Point(0, 5)});
    UIConvexHull::GetIntersection(a, diamond, result);
    // The diamond's diagonals are both 10 long, so its area is 10 * 10 / 2 = 50.
    EXPECT_NEAR(PolygonArea(result.GetVertexConstPtr(), result.GetVertexCount()), 50.0f, 1e-4f);
    // Here the diamond is the clipping hull, so its slanted planes do the cutting; the rectangle's
    // left side at x = 5 leaves half of it.
    UIConvexHull::GetIntersection(diamond, RectHull(5, 0, 20, 20), result);
    EXPECT_NEAR(PolygonArea(result.GetVertexConstPtr(), result.GetVertexCount()), 25.0f, 1e-4f);
}

TEST(UIConvexHull, IntersectionEdgeCases)
{
    const UIConvexHull a = RectHull(0, 0, 10, 10);
    UIConvexHull result;
    UIConvexHull scratch;

    // Sharing an edge leaves that edge: two vertices, not a hull.
    UIConvexHull::GetIntersection(a, RectHull(10, 0, 20, 10), result, scratch);
    // Both shared corners are on the plane and kept, and no edge leaving them adds a crossing.
    // Crossings there would make four vertices.
    ASSERT_EQ(result.GetVertexCount(), 2u);
    EXPECT_FALSE(result.IsValid());
    EXPECT_EQ(result.GetBounds(), Rect(10, 0, 10, 10));

    UIConvexHull::GetIntersection(a, RectHull(20, 0, 30, 10), result, scratch);
    EXPECT_TRUE(result.IsEmpty());

    UIConvexHull::GetIntersection(a, a, result, scratch);
    EXPECT_EQ(result.GetVertexCount(), 4u);
    EXPECT_EQ(result.GetBounds(), a.GetBounds());

    // Filled first, so that an empty result afterwards shows it was really cleared.
    result = RectHull(1, 1, 2, 2);
    UIConvexHull::GetIntersection(a, RectHull(5, 5, 6, 6), result, result);
    EXPECT_TRUE(result.IsEmpty()) << "the result as scratch";

    // The points (0, 0) and (5, 5) give a box that overlaps `a`, so the call gets past the box
    // test and ends at the check for missing planes.
    UIConvexHull twoPoints(2);
    twoPoints[1].x = 5;
    twoPoints[1].y = 5;
    UIConvexHull::GetIntersection(twoPoints, a, result, scratch);
    EXPECT_TRUE(result.IsEmpty());
    UIConvexHull::GetIntersection(a, UIConvexHull::Empty, result, scratch);
    EXPECT_TRUE(result.IsEmpty());

    // The result may be one of the inputs.
    UIConvexHull b = RectHull(5, 5, 15, 15);
    // `b` is both the polygon being clipped and the result; the next case does the same with the
    // clipping hull.
    UIConvexHull::GetIntersection(a, b, b, scratch);
    EXPECT_EQ(b.GetBounds(), Rect(5, 5, 10, 10));
    UIConvexHull c = RectHull(0, 0, 10, 10);
    UIConvexHull::GetIntersection(c, RectHull(-5, 2, 5, 20), c, scratch);
    EXPECT_EQ(c.GetBounds(), Rect(0, 2, 5, 10));
    EXPECT_TRUE(c.IsPointInside(Point(2, 5)));
    // This point was inside `c` before the call, so a box or planes left over from the old outline
    // would fail here.
    EXPECT_FALSE(c.IsPointInside(Point(7, 5)));
}

// Crossing points are interpolated in floats, so they may land a rounding error outside.
bool NearlyInside(const UIConvexHull& hull, const Point& point)
{
    for (auto plane = hull.GetPlanesIterator(); plane != hull.GetPlanesIteratorEnd(); ++plane)
    {
        if (Dot(*plane, point) < -1e-4f)
        {
            return false;
        }
    }
    return true;
}

// A quad as a fan with room to grow, and a sentinel past the capacity that must never change.
struct Fan
{
    // Allocates one vertex more than the capacity passed on, to hold the marker. `room` must be at
    // least the number of corners, because the constructor fills them without checking.
    explicit Fan(const std::vector<Point>& corners, uint32_t room)
        : vertices(room + 1, UIConvexHull::s_defaultVertex), count(static_cast<uint32_t>(corners.size())),
          capacity(room)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            vertices[i].x = corners[i].x;
            vertices[i].y = corners[i].y;
            // Ties u linearly to x, so every interpolated vertex must still satisfy u = x / 10
            // wherever the cut falls.
            vertices[i].u = corners[i].x / 10.0f;
        }
        // The other vertices have z = 0, so copying or interpolating one into this slot would
        // change the value.
        vertices[room].z = 1234.0f;
    }

    std::vector<VertBatchVertex> vertices;
    uint32_t count;
    uint32_t capacity;
};

TEST(UIConvexHull, FanClipping)
{
    const UIConvexHull clip = RectHull(0, 0, 10, 10);
    struct Case
    {
        const char* what;
        std::vector<Point> quad;
        uint32_t count;
        float area;
    };
    // The areas come from cutting off triangles. The first cut-off quad has an area of 48 and
    // loses one of 2 * 3 / 2 = 3. The diamond has 16 * 16 / 2 = 128 and loses four tips of 9 each,
    // which leaves 92, and each plane adds one vertex to take it from 4 to 8.
    const Case cases[] = {
        {"inside", {Point(2, 2), Point(8, 2), Point(8, 8), Point(2, 8)}, 4, 36},
        // The closing edge makes the second crossing.
        {"first corner cut off", {Point(-2, 2), Point(8, 2), Point(8, 8), Point(2, 8)}, 5, 45},
        // The crossing and the vertex after it both land where nothing was dropped yet.
        {"second corner cut off", {Point(2, 2), Point(12, 2), Point(8, 8), Point(2, 8)}, 5, 45},
        {"across one edge", {Point(5, 2), Point(15, 2), Point(15, 8), Point(5, 8)}, 4, 30},
        {"covering the hull", {Point(-5, -5), Point(15, -5), Point(15, 15), Point(-5, 15)}, 4, 100},
        {"outside", {Point(20, 2), Point(30, 2), Point(30, 8), Point(20, 8)}, 0, 0},
        {"diamond over the corners", {Point(5, -3), Point(13, 5), Point(5, 13), Point(-3, 5)}, 8, 92},
    };
    for (const Case& c : cases)
    {
        // Room for one extra vertex per plane, which the diamond case uses up completely.
        Fan fan(c.quad, 4 + clip.GetVertexCount());
        clip.GetIntersectionTriFan(fan.vertices.data(), fan.capacity, fan.count);
        EXPECT_EQ(fan.count, c.count) << c.what;
        EXPECT_EQ(fan.vertices[fan.capacity].z, 1234.0f) << c.what;
        for (uint32_t i = 0; i < fan.count; ++i)
        {
            const VertBatchVertex& v = fan.vertices[i];
            EXPECT_TRUE(NearlyInside(clip, Point(v.x, v.y))) << c.what << " vertex " << i;
            EXPECT_NEAR(v.u, v.x / 10.0f, 1e-5f) << c.what << ": attributes follow the position";
        }
        if (c.area > 0)
        {
            EXPECT_NEAR(PolygonArea(fan.vertices.data(), fan.count), c.area, 1e-3f) << c.what;
        }
    }
}

TEST(UIConvexHull, FanClippingLimits)
{
    const UIConvexHull clip = RectHull(0, 0, 10, 10);
    const std::vector<Point> diamond = {Point(5, -3), Point(13, 5), Point(5, 13), Point(-3, 5)};
    // Too little room: the result is cut short but nothing is written past the capacity.
    for (uint32_t room = 4; room < 8; ++room)
    {
        Fan fan(diamond, room);
        clip.GetIntersectionTriFan(fan.vertices.data(), fan.capacity, fan.count);
        EXPECT_LE(fan.count, room);
        EXPECT_EQ(fan.vertices[fan.capacity].z, 1234.0f) << room;
    }

    // A hull of two vertices leaves the fan alone, an empty fan stays empty.
    UIConvexHull line(2);
    line[1].x = 10;
    Fan fan(diamond, 8);
    line.GetIntersectionTriFan(fan.vertices.data(), fan.capacity, fan.count);
    EXPECT_EQ(fan.count, 4u);
    EXPECT_EQ(fan.vertices[0].x, 5.0f);
    // The array still holds the old corners; a count of zero alone must make the call return.
    fan.count = 0;
    clip.GetIntersectionTriFan(fan.vertices.data(), fan.capacity, fan.count);
    EXPECT_EQ(fan.count, 0u);
}

} // namespace
