// Triangle lists and what derives from them: the polygon's ear clipping, the clipping of triangles
// to the screen, the distortion mesh's grid and ripple, and the line graph's points, text and joins.
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/ui/widgets/component_distortion_mesh.h"
#include "engine/ui/widgets/component_line_graph.h"
#include "engine/ui/widgets/component_triangle_list.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Plinth;
using Triangle = Lattice::UIDrawQueue::Triangle;
using Points = std::vector<std::pair<float, float>>;

// Fixture for the tests that need a live screen: it loads one, and the helpers create components
// on it, read their properties and step the interface by a fixed time. Tests that compare screen
// positions depend on the window size set here.
class TriangleLists : public WidgetTest::WidgetFixture
{
protected:
    // The window is 1000 wide and 500 high, which is where the later screen coordinates come from:
    // a 10% margin leaves 800 x 400 for a 400 x 200 workspace, so one unit becomes two pixels and
    // the origin lands at (100, 50).
    void SetUp() override
    {
        // The interface reads its viewport from the display at each update.
        DisplayManager::GetInstance()->SetWindowSize(0, 500, 0, 1000);
        // The base fixture has to be set up before a screen can be loaded, and the window size has
        // to be known before the first update reads it.
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "meshes");
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
        Timing::Update();
    }
    // One step of the whole interface with a fixed dt, so results don't hang on how fast the test
    // runs. Tests call it twice where they want a settled state, as some work is picked up one
    // frame after it was asked for.
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    // The type name and T must agree, because the cast is unchecked. A missing parent means the
    // loaded screen. The check is an EXPECT since an ASSERT can't be used in a function that
    // returns a value.
    template <typename T>
    T* Make(const char* type, Component* parent = nullptr)
    {
        Component* made =
            manager.CreateComponent(parent ? parent : screen, AsciiString(type), AsciiString("mesh"));
        EXPECT_NE(made, nullptr) << type;
        return static_cast<T*>(made);
    }
    // The value type must match the one the property was declared with. A property that isn't
    // found fails the test and yields a default value, so the caller goes on without touching a
    // null entry.
    template <typename T>
    static T Get(Component& component, const char* name)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        EXPECT_NE(entry, nullptr) << name;
        return entry != nullptr ? entry->GetValue() : T();
    }

    ComponentScreenWidget* screen = nullptr;
};

// Turns bare corners into white vertices with a normal along z; the braces zero the remaining
// fields, so the texture coordinates start at 0.
VertBatchBuffer Buffer(const Points& points)
{
    VertBatchBuffer buffer;
    for (const auto& p : points)
    {
        VertBatchVertex v{};
        v.x = p.first;
        v.y = p.second;
        v.r = v.g = v.b = v.a = 255.0f;
        v.nz = 1.0f;
        buffer.push_back(v);
    }
    return buffer;
}

// Positive for the winding the polygon is given in (clockwise on a y-down screen).
double TwiceArea(const Points& p)
{
    // Shoelace sum over the edges, with the modulo closing the last corner back to the first. For
    // (0, 0), (10, 0), (10, 10) the terms are 0, 100 and 0: twice the area of 50, positive because
    // y grows downwards. It is summed in double so that float corners lose little.
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        sum += double(a.first) * b.second - double(b.first) * a.second;
    }
    return sum;
}

// Same sign and same scale as the outline's own sum, so triangle areas can be added up and
// compared with it directly.
double TwiceArea(const Triangle& t)
{
    return TwiceArea(Points{{t.vertices[0].x, t.vertices[0].y},
                            {t.vertices[1].x, t.vertices[1].y},
                            {t.vertices[2].x, t.vertices[2].y}});
}

// Even-odd test: a ray runs from the point to the right, and each edge it crosses flips the
// answer. The comparison of the two heights comes first and must stay first, as it rules out
// horizontal edges, for which the division would be by zero. With no corners the loop never runs,
// so the wrapped start value of j is not used.
bool Inside(const Points& polygon, float x, float y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        if ((a.second > y) != (b.second > y) &&
            x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
            inside = !inside;
    }
    return inside;
}

// Ten corners around (100, 100), 36 degrees apart, starting at the top tip (100, 0). Even ones lie
// at radius 100 and odd ones at 40, which makes the five inner corners reflex. Growing angles run
// clockwise because y points down.
Points Star()
{
    Points star;
    for (int i = 0; i < 10; ++i)
    {
        const double angle = (-90.0 + 36.0 * i) * 3.14159265358979 / 180.0;
        const double radius = i % 2 == 0 ? 100.0 : 40.0;
        star.emplace_back(float(100.0 + radius * std::cos(angle)), float(100.0 + radius * std::sin(angle)));
    }
    return star;
}

// Four checks together pin down a proper triangulation: the right count, the polygon's winding,
// centroids inside, and areas that add up to the outline's. A triangle bridging a notch would fail
// the centroid check or push the sum too high.
TEST(EarClipping, ConcaveShapesAreCoveredExactlyWithNoTriangleOutside)
{
    struct Case
    {
        const char* what;
        Points points;
    };
    const Case cases[] = {
        {"L", {{0, 0}, {40, 0}, {40, 60}, {100, 60}, {100, 100}, {0, 100}}},
        {"U", {{0, 0}, {30, 0}, {30, 70}, {70, 70}, {70, 0}, {100, 0}, {100, 100}, {0, 100}}},
        {"star", Star()},
        // The reflex corner comes first, where the scan never used to look at it.
        {"L from its inner corner", {{40, 60}, {100, 60}, {100, 100}, {0, 100}, {0, 0}, {40, 0}}},
        {"square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
    };
    // Shared by the cases on purpose, so corners left over from a longer shape would show up in
    // the next one.
    std::vector<uint32_t> scratch;
    for (const Case& c : cases)
    {
        // Guards the table itself: a case typed in the wrong winding would give no ears and look
        // like a fault of the clipping.
        ASSERT_GT(TwiceArea(c.points), 0.0) << c.what;
        std::vector<Triangle> triangles;
        TriangleListUtil::ClipEars(Buffer(c.points), triangles, scratch);
        // Each ear takes one corner away and the last three corners make the final triangle, so n
        // corners give n - 2: the L has 6 and gives 4.
        EXPECT_EQ(triangles.size(), c.points.size() - 2) << c.what;
        double covered = 0.0;
        for (const Triangle& t : triangles)
        {
            const double area = TwiceArea(t);
            EXPECT_GT(area, 0.0) << c.what << ": a triangle against the polygon's winding";
            covered += area;
            const float cx = (t.vertices[0].x + t.vertices[1].x + t.vertices[2].x) / 3.0f;
            const float cy = (t.vertices[0].y + t.vertices[1].y + t.vertices[2].y) / 3.0f;
            EXPECT_TRUE(Inside(c.points, cx, cy)) << c.what << ": a triangle outside at " << cx << "," << cy;
        }
        // For the L both sides are 12800, twice its 6400. The tolerance is for the star, whose
        // corners are rounded to float.
        EXPECT_NEAR(covered, TwiceArea(c.points), 1e-2) << c.what;
    }
}

// Covers input that has no proper triangulation. The exact results are fixed just for the small
// cases; for the rest the test asks that clipping ends and that its output stays within bounds.
TEST(EarClipping, FewPointsAndBadShapesGiveWhatTheyCanAndNoMore)
{
    std::vector<uint32_t> scratch;
    // Hands the same scratch storage to each call, as a component does from frame to frame, but
    // starts with a fresh triangle list because results are compared whole.
    const auto clip = [&scratch](const Points& points)
    {
        std::vector<Triangle> triangles;
        TriangleListUtil::ClipEars(Buffer(points), triangles, scratch);
        return triangles;
    };
    EXPECT_TRUE(clip({}).empty());
    EXPECT_TRUE(clip({{5, 5}}).empty());
    // Two points: one flat triangle, first, second, first.
    const std::vector<Triangle> two = clip({{0, 0}, {10, 0}});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].vertices[0].x, 0.0f);
    EXPECT_EQ(two[0].vertices[1].x, 10.0f);
    EXPECT_EQ(two[0].vertices[2].x, 0.0f);
    // Given the other way round, every corner turns against the polygon: no ear, nothing drawn.
    EXPECT_TRUE(clip({{0, 0}, {0, 100}, {100, 100}, {100, 0}}).empty());

    // Repeated, collinear and self-crossing points end, and what they give lies within the points'
    // box and covers no more than the outline's area.
    const Points bad[] = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}},
        {{0, 0}, {100, 100}, {100, 0}, {0, 100}},
        {{0, 0}, {10, 0}, {20, 0}, {30, 0}},
        {{0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}, {0, 0}},
    };
    // And outlines of random corners, crossing themselves as they like, from a fixed seed.
    std::vector<Points> shapes(std::begin(bad), std::end(bad));
    // A small generator of our own instead of a library one keeps the shapes the same on each
    // platform and run, so a failing shape can be found again by its index.
    uint32_t seed = 12345u;
    const auto next = [&seed]()
    {
        // Unsigned arithmetic wraps by definition, so the overflow here is part of the sequence.
        seed = seed * 1664525u + 1013904223u;
        // The low eight bits are dropped because in such a generator they repeat after short
        // periods. The remainder gives whole numbers from 0 to 100, a grid coarse enough for
        // repeated and collinear corners to turn up.
        return float((seed >> 8) % 101u);
    };
    for (int shape = 0; shape < 300; ++shape)
    {
        // Between 3 and 16 corners. The braces below evaluate left to right, so x is drawn before
        // y whatever the compiler.
        Points points(3 + shape % 14);
        for (auto& p : points)
            p = {next(), next()};
        shapes.push_back(points);
    }
    for (const Points& points : shapes)
    {
        const std::vector<Triangle> triangles = clip(points);
        // A looser bound than n - 2, since two points already give one triangle.
        EXPECT_LE(triangles.size(), points.size());
        for (const Triangle& t : triangles)
        {
            for (const VertBatchVertex& v : t.vertices)
            {
                // Triangles are made of the given corners and no new ones, so the 0 to 100 box of
                // the input must hold for the output as well.
                EXPECT_GE(v.x, 0.0f);
                EXPECT_LE(v.x, 100.0f);
                EXPECT_GE(v.y, 0.0f);
                EXPECT_LE(v.y, 100.0f);
            }
            // Zero is allowed here, unlike in the test above: two points and collinear corners can
            // give flat triangles. A negative value would be a triangle turned against the
            // winding.
            EXPECT_GE(TwiceArea(t), 0.0);
        }
    }
}

// Runs both components through the full path from local triangles to clipped ones to the draw
// queue. The plain list must leave each stage empty even though it has a size.
TEST_F(TriangleLists, APlainListDrawsNothingAndTheDefaultPolygonIsTwoWhiteTriangles)
{
    ComponentTriangleList* list = Make<ComponentTriangleList>("ComponentTriangleList");
    list->SetSize(_Vector2<float>(50, 50));
    Frame();
    Frame();
    EXPECT_TRUE(list->GetTriangles().empty());
    EXPECT_TRUE(list->GetClippedTriangles().empty());
    EXPECT_TRUE(list->GetDrawQueue().IsEmpty());
    // The range is set to zero on both axes; the results must be exactly 0, and an infinity or a
    // NaN from a division by it would fail the comparison.
    Set(*list, "texCoordRange", _Vector2<float>(0, 0));
    EXPECT_EQ(list->GetUVCoordPos().x, 0.0f);
    EXPECT_EQ(list->GetUVCoordSize().y, 0.0f);

    ComponentPolygon* polygon = Make<ComponentPolygon>("ComponentPolygon");
    polygon->SetSize(_Vector2<float>(100, 100));
    Frame();
    Frame();
    const std::vector<Triangle>& triangles = polygon->GetTriangles();
    ASSERT_EQ(triangles.size(), 2u);
    // Indexed by triangle, vertex, then x and y. The first corner is tried last, so the ear at
    // (100, 0) is cut first, and the remaining three corners make the second triangle.
    const float expected[2][3][2] = {{{0, 0}, {100, 0}, {100, 100}}, {{0, 0}, {100, 100}, {0, 100}}};
    for (int t = 0; t < 2; ++t)
    {
        for (int v = 0; v < 3; ++v)
        {
            const VertBatchVertex& vertex = triangles[t].vertices[v];
            EXPECT_EQ(vertex.x, expected[t][v][0]) << t << v;
            EXPECT_EQ(vertex.y, expected[t][v][1]) << t << v;
            EXPECT_EQ(vertex.z, 0.0f);
            EXPECT_EQ(vertex.u, 0.0f);
            EXPECT_EQ(vertex.v, 0.0f);
            EXPECT_EQ(vertex.r, 255.0f);
            EXPECT_EQ(vertex.a, 255.0f);
        }
    }
    // On the screen (a 400 x 200 workspace shown twice as large inside a 10% margin) both
    // triangles lie inside, and go to the layer as one run of six vertices.
    ASSERT_EQ(polygon->GetClippedTriangles().size(), 2u);
    // Local 100 lands at 100 + 2 * 100 = 300 across and 50 + 2 * 100 = 250 down.
    EXPECT_NEAR(polygon->GetClippedTriangles()[0].vertices[1].x, 300.0f, 1e-3f);
    EXPECT_NEAR(polygon->GetClippedTriangles()[0].vertices[2].y, 250.0f, 1e-3f);
    ASSERT_EQ(polygon->GetDrawQueue().GetItems().size(), 1u);
    // Both triangles share one texture and so one item; a second item would mean a needless extra
    // run.
    EXPECT_EQ(polygon->GetDrawQueue().GetItems()[0].vertexCount, 6u);
}

// Traces the half-out case: the panel's edge cuts the square at its local x = 50. The triangle (0,
// 0), (100, 0), (100, 100) shrinks to (0, 0), (50, 0), (50, 50). The other one becomes (0, 0),
// (50, 50), (50, 100), (0, 100), which needs two triangles, so three come out.
TEST_F(TriangleLists, TrianglesAreClippedToWhatHoldsThem)
{
    struct Case
    {
        const char* what;
        float x;
        size_t clipped;
    };
    // The square at x within a 100 x 100 clipping panel: half inside, its first triangle keeps a
    // corner (one triangle), its second a quadrilateral (two).
    const Case cases[] = {{"inside", 0, 2}, {"half out", 50, 3}, {"outside", 200, 0}};
    for (const Case& c : cases)
    {
        ComponentVisual* panel = Make<ComponentVisual>("ComponentVisual");
        panel->SetSize(_Vector2<float>(100, 100));
        panel->SetClipsChildren(true);
        ComponentPolygon* polygon = Make<ComponentPolygon>("ComponentPolygon", panel);
        polygon->SetSize(_Vector2<float>(100, 100));
        polygon->SetPosition(_Vector3<float>(c.x, 0, 0));
        Frame();
        Frame();
        EXPECT_EQ(polygon->GetClippedTriangles().size(), c.clipped) << c.what;
        Component* done = panel;
        manager.DeleteComponent(done);
    }
}

// The count lags a frame behind the touch: a held update marks the corners for the next one. From
// 1 build, the three held frames show 1, 2 and 3; the mark left by the last of them is used up in
// the first frame after the release, giving 4, and then the count stands still.
TEST_F(TriangleLists, AHeldPolygonAsksForItsPointsEachFrameAndOnceAfterTheTouch)
{
    ComponentPolygon* polygon = Make<ComponentPolygon>("ComponentPolygon");
    Frame();
    Frame();
    const uint32_t settled = polygon->GetPointBuilds();
    EXPECT_EQ(settled, 1u);
    bool handled = false;
    polygon->HandleTouchDown(polygon, _Vector2<float>(5, 5), handled);
    EXPECT_TRUE(polygon->IsTouched());
    for (int frame = 1; frame <= 3; ++frame)
    {
        Frame();
        EXPECT_EQ(polygon->GetPointBuilds(), settled + uint32_t(frame) - 1u) << frame;
    }
    polygon->HandleTouchUp(polygon, _Vector2<float>(5, 5), handled);
    Frame();
    const uint32_t after = polygon->GetPointBuilds();
    Frame();
    Frame();
    EXPECT_EQ(polygon->GetPointBuilds(), after);
    EXPECT_EQ(after, settled + 3u);
}

// --- Distortion mesh -----------------------------------------------------------------------------

TEST_F(TriangleLists, ADistortionMeshBuildsItsGridAndRipplesIt)
{
    // Pairs of the grid size asked for and the one kept. The limits are 2 and 512, tested on both
    // sides and at the largest unsigned value.
    const unsigned int clamps[][2] = {{0, 2},     {1, 2},     {2, 2},     {3, 3},
                                      {511, 511}, {512, 512}, {600, 512}, {0xFFFFFFFFu, 512}};
    for (const auto& c : clamps)
        EXPECT_EQ(ComponentDistortionMesh::ClampGrid(c[0]), c[1]) << c[0];

    ComponentDistortionMesh* mesh = Make<ComponentDistortionMesh>("ComponentDistortionMesh");
    mesh->SetSize(_Vector2<float>(100, 100));
    mesh->Update(0.0f);
    mesh->Update(0.0f);
    // Counts are grid points, not cells: 98 is 7 x 7 cells of two triangles, so 8 points each way.
    // Updating with dt 0 keeps the ripple's radius at 0.
    EXPECT_EQ(mesh->GetTriangles().size(), 98u);
    // No ripple yet: the grid is regular.
    EXPECT_NEAR(mesh->GetTriangles()[0].vertices[1].x, 100.0f / 7.0f, 1e-3f);
    // One column is raised to the minimum of 2, which leaves 1 x 7 cells and 14 triangles.
    Set(*mesh, "gridColumns", 1u);
    mesh->Update(0.0f);
    EXPECT_EQ(mesh->GetTriangles().size(), 14u);

    ComponentDistortionMesh::DistortionSource source;
    source.position = _Vector2<float>(0, 0);
    struct Case
    {
        const char* what;
        float radius, x, movedTo;
    };
    // The source sits at the origin, so x is the distance from it. A vertex on the ring at 250 is
    // pushed out by 7.5, while those at 149 and 351, each 101 away from the ring, stay put. At the
    // centre there is no direction to push along, and the vertex must not move or turn into a NaN.
    const Case cases[] = {
        {"no ripple yet", 0.0f, 250.0f, 250.0f},     {"the band's middle", 250.0f, 250.0f, 257.5f},
        {"inside the band", 250.0f, 149.0f, 149.0f}, {"outside the band", 250.0f, 351.0f, 351.0f},
        {"the centre", 50.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        source.radius = c.radius;
        VertBatchVertex vertex{};
        vertex.x = c.x;
        ComponentDistortionMesh::ProcessDistortion(source, vertex);
        EXPECT_NEAR(vertex.x, c.movedTo, 1e-3f) << c.what;
        // The push is radial, so a vertex on the x axis may move along that axis and nowhere else.
        EXPECT_EQ(vertex.y, 0.0f) << c.what;
    }

    // The ripple grows by 250 a second and starts again in the update that passes five seconds.
    ComponentDistortionMesh* timed = Make<ComponentDistortionMesh>("ComponentDistortionMesh");
    // Five whole seconds reach 5 * 250 = 1250 without a restart, since the limit has to be passed
    // and not just met. The sixth update passes it and goes back to exactly 0; the extra second
    // isn't carried over.
    for (int second = 1; second <= 5; ++second)
        timed->Update(1.0f);
    EXPECT_FLOAT_EQ(timed->GetDistortionSource().radius, 1250.0f);
    timed->Update(1.0f);
    EXPECT_EQ(timed->GetDistortionSource().radius, 0.0f);
    EXPECT_EQ(timed->GetDistortionSource().age, 0.0f);
}

// --- Line graph ----------------------------------------------------------------------------------

class LineGraphs : public TriangleLists
{
protected:
    // Local y runs from 0 at the top to the height at the bottom, so the sizes given here are the
    // scale for the expected positions.
    ComponentLineGraph* MakeGraph(float width, float height)
    {
        ComponentLineGraph* graph = Make<ComponentLineGraph>("ComponentLineGraph");
        graph->SetSize(_Vector2<float>(width, height));
        return graph;
    }
    // Updates the graph directly with no time passing. The result is a reference to the graph's
    // own list, so the next Build of the same graph changes it: check one shape before building
    // another.
    static const std::vector<Triangle>& Build(ComponentLineGraph& graph)
    {
        graph.Update(0.0f);
        return graph.GetTriangles();
    }
    static void Text(ComponentLineGraph& graph, const std::string& text)
    {
        Set(graph, "DataPointsCSV", AsciiString(text.c_str(), static_cast<unsigned int>(text.size())));
    }
};

// Points are spaced for the full count of 32, which makes 31 gaps, and the newest sits on the
// right edge. With two points the first is therefore at 100 * 30 / 31, about 96.8. A single point
// has no segment and draws nothing.
TEST_F(LineGraphs, PointsRunToTheRightEdgeBetweenTheRangeValues)
{
    ComponentLineGraph* graph = MakeGraph(100, 50);
    EXPECT_TRUE(Build(*graph).empty());
    Text(*graph, "1");
    EXPECT_TRUE(Build(*graph).empty());
    Text(*graph, "1, 0");
    const std::vector<Triangle>& triangles = Build(*graph);
    ASSERT_EQ(triangles.size(), 2u);
    // The first point has no thickness; the second's two offsets straddle it.
    EXPECT_NEAR(triangles[0].vertices[0].x, 100.0f * 30.0f / 31.0f, 1e-3f);
    EXPECT_NEAR(triangles[0].vertices[0].y, 0.0f, 1e-4f);
    // These two vertices are the offsets to either side of the last point, so their mean is the
    // point itself: the value 0 at the bottom right, (100, 50).
    EXPECT_NEAR((triangles[1].vertices[0].x + triangles[1].vertices[1].x) * 0.5f, 100.0f, 1e-3f);
    EXPECT_NEAR((triangles[1].vertices[0].y + triangles[1].vertices[1].y) * 0.5f, 50.0f, 1e-3f);
    EXPECT_EQ(triangles[0].vertices[0].r, 255.0f);

    // With no range the line lies at mid-height.
    Set(*graph, "GraphRangeBottom", 5.0f);
    // Top and bottom are now equal, so there is no range to divide by. The tolerance of 2.5 leaves
    // room for half the line's thickness, which is 2.
    Set(*graph, "GraphRangeTop", 5.0f);
    for (const Triangle& t : Build(*graph))
        for (const VertBatchVertex& v : t.vertices)
            EXPECT_NEAR(v.y, 25.0f, 2.5f);
}

// Checks the text property in both directions: what is parsed from it, and what is written back
// from the parsed points.
TEST_F(LineGraphs, TheTextIsReadAsTokensAndReadBackWithSixDecimals)
{
    ComponentLineGraph* graph = MakeGraph(100, 50);
    struct Case
    {
        const char* what;
        std::string text;
        unsigned int points;
        std::vector<float> values;
    };
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += std::to_string(i % 7) + ",";
    // Runs of separators count as one and make no empty points, and a word that isn't a number
    // still takes a place, as 0. Past the point count the first values are kept: of ten thousand
    // tokens, 32 remain.
    const Case cases[] = {
        {"mixed separators", "1,\t2;;\n3 \r abc ,4", 32, {1, 2, 3, 0, 4}},
        {"surplus values", "1 2 3 4 5", 3, {1, 2, 3}},
        {"empty", "", 32, {}},
        {"ten thousand tokens", many, 32, {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1,
                                           2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3}},
        {"a number's own letters", "1e2 0x10 -.5", 32, {100, 16, -0.5f}},
    };
    for (const Case& c : cases)
    {
        // The count goes in before the text, as it decides how many values are kept.
        Set(*graph, "GraphRangePoints", c.points);
        Text(*graph, c.text);
        EXPECT_EQ(graph->GetDataPoints(), c.values) << c.what;
    }

    Set(*graph, "GraphRangePoints", 32u);
    Text(*graph, "0.5 2");
    EXPECT_STREQ(Get<AsciiString>(*graph, "DataPointsCSV")._GetPtr(), "0.500000, 2.000000");
    // A new text set before anything read the old one still wins.
    Text(*graph, "3 4");
    Text(*graph, "5 6 7");
    EXPECT_EQ(graph->GetDataPoints(), (std::vector<float>{5, 6, 7}));

    // Lowering the point count keeps the oldest points.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += std::to_string(i) + " ";
    Text(*graph, twenty);
    Set(*graph, "GraphRangePoints", 10u);
    // Of 0 to 19 the first ten stay, so the last one is 9, and the text read back shrinks with
    // them.
    ASSERT_EQ(graph->GetDataPoints().size(), 10u);
    EXPECT_EQ(graph->GetDataPoints().back(), 9.0f);
    EXPECT_STREQ(
        Get<AsciiString>(*graph, "DataPointsCSV")._GetPtr(),
        "0.000000, 1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000, 7.000000, 8.000000, 9.000000");

    // Values past a float's range draw nothing where they are, and nothing breaks.
    Text(*graph, "inf nan 1 -inf 0 1e400");
    // 1 and 0 stand between the bad values, so a finite point has neighbours that are not; a join
    // worked out from such a neighbour would show up here as a vertex that isn't finite.
    for (const Triangle& t : Build(*graph))
        for (const VertBatchVertex& v : t.vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

// Both shapes share the middle point's x, so the vertices where the two segments meet can be
// compared with offsets worked out by hand.
TEST_F(LineGraphs, StraightJoinsTakeTheNormalAndCornersTheMiter)
{
    // Three points across 100 x 50, thickness 4: (0, 50), (50, 25), (100, 0) in a straight line,
    // then (0, 50), (50, 0), (100, 50) turning a right angle at the top.
    ComponentLineGraph* graph = MakeGraph(100, 50);
    // With three points there are two gaps, which puts them at x = 0, 50 and 100.
    Set(*graph, "GraphRangePoints", 3u);
    Text(*graph, "0 0.5 1");
    const std::vector<Triangle>& straight = Build(*graph);
    ASSERT_EQ(straight.size(), 4u);
    // Along (50, -25) the normal is (-25, -50) normalised, times half the thickness.
    const float length = std::sqrt(25.0f * 25.0f + 50.0f * 50.0f);
    // The length is about 55.9, so the offset is about (-0.89, -1.79) and the vertex lies near
    // (49.11, 23.21).
    EXPECT_NEAR(straight[0].vertices[2].x - 50.0f, 2.0f * -25.0f / length, 1e-4f);
    EXPECT_NEAR(straight[0].vertices[2].y - 25.0f, 2.0f * -50.0f / length, 1e-4f);

    Text(*graph, "0 1 0");
    const std::vector<Triangle>& corner = Build(*graph);
    ASSERT_EQ(corner.size(), 4u);
    // The two segments' normals lean 45 degrees to either side of straight up, so the miter points
    // straight up. Its length is half the thickness over cos 45°, or 2 * sqrt(2), about 2.83. The
    // upper vertex is above the graph's own box, as local triangles aren't clipped yet.
    EXPECT_NEAR(corner[0].vertices[2].x, 50.0f, 1e-4f);
    EXPECT_NEAR(corner[0].vertices[2].y, -2.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(corner[1].vertices[1].y, 2.0f * std::sqrt(2.0f), 1e-4f);
}
} // namespace
