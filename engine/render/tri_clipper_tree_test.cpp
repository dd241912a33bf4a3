#include "engine/render/tri_clipper_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using Plinth::UVMeshClipperTree;
using Point = _Vector2<float>;
using Plane = UVMeshClipperTree::Plane;

// A tree over its own pool, counting the vertices-changed notices it raises.
class TreeFixture
{
public:
    TreeFixture()
        : m_pool(new Plinth::StlPoolAllocatorStructs::SharedData(512u, true)),
          m_tree(Plinth::StlPoolAllocator<Point, 512u>(m_pool),
                 Plinth::StlPoolAllocator<unsigned short, 512u>(m_pool),
                 Plinth::StlPoolAllocator<std::pair<const Point, unsigned short>, 512u>(m_pool))
    {
        m_tree.GetVerticesChangedEvent().Add(
            Plinth::Delegate<void(const UVMeshClipperTree&)>(this, &TreeFixture::OnVerticesChanged));
    }

    void OnVerticesChanged(const UVMeshClipperTree&) { ++m_notices; }

    Plinth::StlPoolAllocatorStructs::SharedData* m_pool;
    UVMeshClipperTree m_tree;
    int m_notices = 0;
};

struct Mesh
{
    std::vector<Point> points;
    std::vector<uint16_t> indices;
};

// The unit square as two triangles sharing the diagonal (0,0)-(1,1).
Mesh UnitSquare()
{
    return Mesh{{Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)}, {0, 1, 2, 0, 2, 3}};
}

float TriangleArea(const Point& a, const Point& b, const Point& c)
{
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

float Area(const UVMeshClipperTree& tree, const UVMeshClipperTree::Side& side, size_t from, size_t to)
{
    const auto& vertices = tree.GetVertices();
    float area = 0;
    for (size_t i = from; i + 2 < to; i += 3)
    {
        area += TriangleArea(vertices[side.m_indices[i]], vertices[side.m_indices[i + 1]],
                             vertices[side.m_indices[i + 2]]);
    }
    return area;
}

float Area(const UVMeshClipperTree& tree, const UVMeshClipperTree::Side& side)
{
    return Area(tree, side, 0, side.m_indices.size());
}

// Every result must index the shared vertex list and lie on the front of every plane it was asked for.
void ExpectInside(const UVMeshClipperTree& tree, const UVMeshClipperTree::Side& side, const Plane* planes,
                  unsigned planeCount)
{
    const auto& vertices = tree.GetVertices();
    ASSERT_EQ(side.m_indices.size() % 3, 0u);
    for (uint16_t index : side.m_indices)
    {
        ASSERT_LT(index, vertices.size());
        const Point& p = vertices[index];
        ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y));
        for (unsigned i = 0; i < planeCount; ++i)
        {
            EXPECT_GE(planes[i].DistanceTo(p), -0.0001f) << "point (" << p.x << ", " << p.y << ")";
        }
    }
}

// The crop planes of a texture sub-rectangle, as the 2D renderer makes them.
std::vector<Plane> CropPlanes(float uMin, float vMin, float uMax, float vMax)
{
    return {Plane(1, 0, uMin), Plane(0, -1, -vMax), Plane(-1, 0, -uMax), Plane(0, 1, vMin)};
}

TEST(TriClipperTree, RequestWithoutPlanesIsTheMeshAsGiven)
{
    TreeFixture f;
    const Mesh mesh = UnitSquare();
    f.m_tree.Init(mesh.indices, mesh.points, 3);
    EXPECT_EQ(f.m_notices, 1);

    uint32_t count = 99;
    const auto* root = f.m_tree.GetIndices(nullptr, 0, count);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::vector<uint16_t>(root->m_indices.begin(), root->m_indices.end()), mesh.indices);
    EXPECT_EQ(f.m_tree.GetVertices().size(), 4u);
    EXPECT_EQ(f.m_notices, 1);
}

TEST(TriClipperTree, NoTreeBeforeInit)
{
    TreeFixture f;
    uint32_t count = 7;
    EXPECT_EQ(f.m_tree.GetIndices(nullptr, 0, count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(TriClipperTree, CropKeepsTheInsideAndSharesCrossingPointsOfSharedEdges)
{
    TreeFixture f;
    const Mesh mesh = UnitSquare();
    f.m_tree.Init(mesh.indices, mesh.points, 6);

    // A vertical cut crosses the top edge, the bottom edge and the shared diagonal: the diagonal's
    // crossing is produced by both triangles but must become one vertex.
    const Plane cut(1, 0, 0.5f);
    uint32_t count = 0;
    const auto* right = f.m_tree.GetIndices(&cut, 1, count);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(f.m_tree.GetVertices().size(), 7u);
    EXPECT_EQ(f.m_notices, 2) << "one notice per growing request";
    ExpectInside(f.m_tree, *right, &cut, 1);
    EXPECT_NEAR(Area(f.m_tree, *right), 0.5f, 1e-5f);
    EXPECT_EQ(count, right->m_indices.size()) << "everything was in the leading part";

    // The part behind the cut was cached with the same request: asking for it adds nothing.
    const Plane behind = -cut;
    const auto* left = f.m_tree.GetIndices(&behind, 1, count);
    ASSERT_NE(left, nullptr);
    EXPECT_NE(left, right);
    EXPECT_EQ(f.m_tree.GetVertices().size(), 7u);
    EXPECT_EQ(f.m_notices, 2);
    ExpectInside(f.m_tree, *left, &behind, 1);
    EXPECT_NEAR(Area(f.m_tree, *left), 0.5f, 1e-5f);

    const auto crop = CropPlanes(0.25f, 0.2f, 0.75f, 0.6f);
    const auto* cropped = f.m_tree.GetIndices(crop.data(), 4, count);
    ASSERT_NE(cropped, nullptr);
    ExpectInside(f.m_tree, *cropped, crop.data(), 4);
    EXPECT_NEAR(Area(f.m_tree, *cropped), 0.5f * 0.4f, 1e-5f);
    EXPECT_EQ(f.m_notices, 3);
}

TEST(TriClipperTree, SamePlaneSetIsClippedOnce)
{
    TreeFixture f;
    const Mesh mesh = UnitSquare();
    f.m_tree.Init(mesh.indices, mesh.points, 6);
    const auto crop = CropPlanes(0.1f, 0.3f, 0.8f, 0.9f);
    uint32_t count = 0;
    const auto* first = f.m_tree.GetIndices(crop.data(), 4, count);
    ASSERT_NE(first, nullptr);
    const size_t vertexCount = f.m_tree.GetVertices().size();
    const int notices = f.m_notices;

    struct Case
    {
        const char* what;
        std::vector<Plane> planes;
    };
    const Case cases[] = {
        {"same order", crop},
        {"reversed", {crop[3], crop[2], crop[1], crop[0]}},
        {"shuffled", {crop[2], crop[0], crop[3], crop[1]}},
        {"within the tolerance",
         {Plane(1.000004f, 0, 0.1000004f), Plane(0, -1, -0.9f), Plane(-1, 0.000004f, -0.8f),
          Plane(0, 1, 0.3f)}},
    };
    for (const Case& c : cases)
    {
        uint32_t again = 0;
        EXPECT_EQ(f.m_tree.GetIndices(c.planes.data(), 4, again), first) << c.what;
        EXPECT_EQ(again, count) << c.what;
    }
    // Every run of the sorted request that was built on the way is cached as well.
    const Plane run[] = {crop[1], crop[2], crop[0]};
    uint32_t runCount = 0;
    const auto* partial = f.m_tree.GetIndices(run, 3, runCount);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(f.m_tree.GetVertices().size(), vertexCount);
    EXPECT_EQ(f.m_notices, notices);

    // Planes apart by more than the tolerance are another request.
    const Plane other[] = {Plane(1, 0, 0.1001f)};
    const auto* moved = f.m_tree.GetIndices(other, 1, runCount);
    EXPECT_NE(moved, first);
    EXPECT_GT(f.m_tree.GetVertices().size(), vertexCount);
}

TEST(TriClipperTree, ExtendingACachedRunOnEitherSideMatchesAFreshClip)
{
    const Mesh mesh{{Point(0, 0), Point(1, 0), Point(0.5f, 1), Point(1, 1), Point(0, 1)},
                    {0, 1, 2, 1, 3, 2, 0, 2, 4}};
    const auto crop = CropPlanes(0.15f, 0.1f, 0.7f, 0.85f);

    TreeFixture fresh;
    fresh.m_tree.Init(mesh.indices, mesh.points, 3);
    uint32_t freshCount = 0;
    const auto* expected = fresh.m_tree.GetIndices(crop.data(), 4, freshCount);
    ASSERT_NE(expected, nullptr);

    // Sorted by distance the crop is (-0.85, -0.7, 0.1, 0.15); starting from the middle pair makes the
    // full request extend the cached run on both ends.
    TreeFixture grown;
    grown.m_tree.Init(mesh.indices, mesh.points, 3);
    const Plane middle[] = {crop[2], crop[3]};
    uint32_t count = 0;
    ASSERT_NE(grown.m_tree.GetIndices(middle, 2, count), nullptr);
    const int notices = grown.m_notices;
    const auto* result = grown.m_tree.GetIndices(crop.data(), 4, count);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(grown.m_notices, notices + 1);
    ExpectInside(grown.m_tree, *result, crop.data(), 4);
    EXPECT_NEAR(Area(grown.m_tree, *result), Area(fresh.m_tree, *expected), 1e-5f);
    EXPECT_NEAR(Area(grown.m_tree, *result, 0, count), Area(fresh.m_tree, *expected, 0, freshCount), 1e-5f);
}

// One triangle against the plane x = 0 (front: x >= 0), with the number of triangles on each side.
TEST(TriClipperTree, TrianglesOnAndThroughThePlane)
{
    struct Case
    {
        const char* what;
        Point a, b, c;
        size_t front;
        size_t back;
    };
    const Case cases[] = {
        {"wholly in front", Point(1, 0), Point(2, 0), Point(1, 1), 1, 0},
        {"wholly behind", Point(-1, 0), Point(-2, 0), Point(-1, 1), 0, 1},
        {"edge on the plane, rest in front", Point(0, 0), Point(0, 1), Point(1, 0), 1, 0},
        {"vertex touching from behind", Point(0.00000005f, 0), Point(-1, 1), Point(-1, -1), 0, 1},
        {"vertex on the plane, others either side", Point(0, 1), Point(-1, 0), Point(1, 0), 1, 1},
        {"lone vertex in front", Point(1, 0), Point(-1, 1), Point(-1, -1), 1, 2},
        {"lone vertex behind", Point(-1, 0), Point(1, 1), Point(1, -1), 2, 1},
        {"collinear, crossing", Point(-1, 0), Point(0.5f, 0), Point(2, 0), 2, 1},
        {"two corners the same", Point(-1, 0), Point(-1, 0), Point(1, 1), 1, 2},
    };
    for (const Case& c : cases)
    {
        TreeFixture f;
        const std::vector<Point> points = {c.a, c.b, c.c};
        const std::vector<uint16_t> indices = {0, 1, 2};
        f.m_tree.Init(indices, points, 3);
        const Plane front(1, 0, 0);
        const Plane back = -front;
        uint32_t count = 0;
        const auto* inFront = f.m_tree.GetIndices(&front, 1, count);
        ASSERT_NE(inFront, nullptr) << c.what;
        const auto* behind = f.m_tree.GetIndices(&back, 1, count);
        ASSERT_NE(behind, nullptr) << c.what;
        EXPECT_EQ(inFront->m_indices.size(), 3 * c.front) << c.what;
        EXPECT_EQ(behind->m_indices.size(), 3 * c.back) << c.what;
        ExpectInside(f.m_tree, *inFront, &front, 1);
        ExpectInside(f.m_tree, *behind, &back, 1);
        EXPECT_NEAR(Area(f.m_tree, *inFront) + Area(f.m_tree, *behind), TriangleArea(c.a, c.b, c.c), 1e-5f)
            << c.what;
    }
}

TEST(TriClipperTree, ClippingKeepsTheSplitBetweenBlendedAndOpaqueTriangles)
{
    // Three side-by-side triangles; a split of 4 is not a multiple of 3, so the second triangle, which
    // straddles it, belongs to the opaque rest.
    TreeFixture f;
    const Mesh mesh{{Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1), Point(2, 0), Point(2, 1)},
                    {0, 1, 2, 1, 3, 2, 1, 4, 3}};
    f.m_tree.Init(mesh.indices, mesh.points, 4);
    uint32_t count = 0;
    ASSERT_NE(f.m_tree.GetIndices(nullptr, 0, count), nullptr);
    EXPECT_EQ(count, 4u) << "the root reports the split as given";

    const Plane keepAll(1, 0, -5);
    const auto* all = f.m_tree.GetIndices(&keepAll, 1, count);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(all->m_indices.size(), 9u);

    // y <= 0.5 cuts every triangle: the leading part holds only pieces of the first one.
    const Plane lower(0, -1, -0.5f);
    const auto* cut = f.m_tree.GetIndices(&lower, 1, count);
    ASSERT_NE(cut, nullptr);
    ExpectInside(f.m_tree, *cut, &lower, 1);
    EXPECT_NEAR(Area(f.m_tree, *cut, 0, count), 0.375f, 1e-5f);
    EXPECT_NEAR(Area(f.m_tree, *cut, count, cut->m_indices.size()), 0.125f + 0.375f, 1e-5f);

    // The negated plane reaches the back part, whose split was kept the same way.
    const Plane upper = -lower;
    const auto* rest = f.m_tree.GetIndices(&upper, 1, count);
    ASSERT_NE(rest, nullptr);
    EXPECT_NEAR(Area(f.m_tree, *rest, 0, count), 0.125f, 1e-5f);
    EXPECT_NEAR(Area(f.m_tree, *rest, count, rest->m_indices.size()), 0.375f + 0.125f, 1e-5f);
}

TEST(TriClipperTree, DuplicatePointsMapToTheirLastIndex)
{
    TreeFixture f;
    const std::vector<Point> points = {Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 0.000001f)};
    const std::vector<uint16_t> indices = {0, 1, 2};
    f.m_tree.Init(indices, points, 3);
    uint16_t index = 0;
    ASSERT_TRUE(f.m_tree.AddVertex(Point(1, 0), index));
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(f.m_tree.AddVertex(Point(0.000005f, 1.000005f), index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(f.m_notices, 1);

    // Outside a request every new vertex is announced at once.
    ASSERT_TRUE(f.m_tree.AddVertex(Point(5, 5), index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(f.m_notices, 2);
}

TEST(TriClipperTree, BrokenMeshDataIsNotReadPastItsEnd)
{
    // Indices past the points and a split past the index list.
    TreeFixture f;
    const std::vector<Point> points = {Point(-1, 0), Point(1, 0), Point(1, 1)};
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 1, 9, 2, 1};
    f.m_tree.Init(indices, points, 100);
    uint32_t count = 0;
    ASSERT_NE(f.m_tree.GetIndices(nullptr, 0, count), nullptr);
    EXPECT_EQ(count, indices.size());

    const Plane front(1, 0, 0);
    const auto* clipped = f.m_tree.GetIndices(&front, 1, count);
    ASSERT_NE(clipped, nullptr);
    ExpectInside(f.m_tree, *clipped, &front, 1);
    EXPECT_EQ(count, clipped->m_indices.size());
    EXPECT_NEAR(Area(f.m_tree, *clipped), 0.75f, 1e-5f);
}

TEST(TriClipperTree, AFullVertexListDropsWhatNeedsNewPoints)
{
    // 65536 points fill the 16-bit index range: triangles that need a crossing point are dropped
    // rather than given an index that wraps round to another vertex.
    TreeFixture f;
    // Only the list's length matters, so the filler points are all one point and the map stays small.
    std::vector<Point> points(65536, Point(100, 100));
    for (int i : {0, 1, 2, 3, 256, 258})
    {
        points[i] = Point(float(i % 256), float(i / 256));
    }
    // One triangle crossed by x = 0.5, one wholly in front of it.
    const std::vector<uint16_t> indices = {0, 1, 256, 2, 3, 258};
    f.m_tree.Init(indices, points, 0);
    const Plane cut(1, 0, 0.5f);
    uint32_t count = 0;
    const auto* clipped = f.m_tree.GetIndices(&cut, 1, count);
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(f.m_tree.GetVertices().size(), 65536u);
    ExpectInside(f.m_tree, *clipped, &cut, 1);
    EXPECT_EQ(std::vector<uint16_t>(clipped->m_indices.begin(), clipped->m_indices.end()),
              (std::vector<uint16_t>{2, 3, 258}));
}

TEST(TriClipperTree, InitStartsOver)
{
    TreeFixture f;
    const Mesh mesh = UnitSquare();
    f.m_tree.Init(mesh.indices, mesh.points, 6);
    const Plane cut(1, 0, 0.5f);
    uint32_t count = 0;
    ASSERT_NE(f.m_tree.GetIndices(&cut, 1, count), nullptr);
    ASSERT_EQ(f.m_tree.GetVertices().size(), 7u);

    const std::vector<Point> points = {Point(0, 0), Point(2, 0), Point(0, 2)};
    const std::vector<uint16_t> indices = {0, 1, 2};
    f.m_tree.Init(indices, points, 0);
    EXPECT_EQ(f.m_tree.GetVertices().size(), 3u);
    const auto* clipped = f.m_tree.GetIndices(&cut, 1, count);
    ASSERT_NE(clipped, nullptr);
    EXPECT_NEAR(Area(f.m_tree, *clipped), 2.0f - 0.875f, 1e-5f);
    EXPECT_EQ(count, 0u);
}

} // namespace
