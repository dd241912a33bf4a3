/*
 * Checks the SVG parser by feeding it short documents written in the tests and comparing either
 * the node tree it builds or what that tree draws. Parse and ParseBody turn text into an owned
 * Document; Child and ChildAs then reach into its children by position, while Render plays it into
 * a Recorder that keeps each primitive's state and operations as data. Tree checks cover what was
 * read and resolved, and drawn checks cover what is inherited from groups, uses and the root. The
 * tests share no state, and the pointers they take from a Document are used only while its
 * unique_ptr still holds it.
 */
#include "engine/resources/svg_parser.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth::VectorImageDOM;
using Plinth::PlinthRectangleT;

std::unique_ptr<Document> Parse(const std::string& xml)
{
    // The XML tree is local and is gone when the function returns, so everything the tests look at
    // afterwards has to live in the image document itself.
    TiXmlDocument document;
    document.Parse(xml.c_str());
    return std::unique_ptr<Document>(Plinth::ParseSVG(document.RootElement()));
}

// Both arguments are pasted in unescaped, the attributes inside the start tag and the body after
// it. Test bodies quote their attributes with ' so the C++ strings need no escapes.
std::unique_ptr<Document> ParseBody(const std::string& body, const std::string& rootAttributes = "")
{
    return Parse("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
                 rootAttributes + ">" + body + "</svg>");
}

// One drawn primitive: the state it was begun with and its operations as text.
struct Primitive
{
    // Held by value, so it still shows the cascade as it stood when the primitive was begun,
    // whatever the renderer is given next.
    ValueDrawState state;
    // Stays at the default rectangle for ellipses, because DrawEllipse is given no bounds.
    PlinthRectangleT<float> bounds;
    // One string per call: a letter for the operation, then its points, such as "M0,0" or
    // "L10,10".
    std::vector<std::string> ops;
};

// Two calls open a new entry, BeginPrimitive and DrawEllipse; each path operation is added to the
// newest entry. The size of m_primitives is therefore the number of shapes drawn, in drawing
// order.
class Recorder : public IRenderer
{
public:
    std::vector<Primitive> m_primitives;

    static std::string P(const _Vector2<float>& p)
    {
        char text[64];
        // %g writes at most six significant digits, so a float takes up to 12 characters, as in
        // "-1.17549e-38". Two of them with the comma make 25, well inside the buffer.
        std::snprintf(text, sizeof(text), "%g,%g", double(p.x), double(p.y));
        return text;
    }

    void BeginPrimitive(const ValueDrawState& state, const PlinthRectangleT<float>& bounds) override
    {
        m_primitives.push_back({state, bounds, {}});
    }
    void EndPrimitive() override {}
    void DrawEllipse(const ValueDrawState& state, const _Vector2<float>& centre, float rx, float ry) override
    {
        char text[64];
        // The longest text is E, 25 characters for the centre, a space and 25 for the radii: 52
        // and the terminator, which fits in 64.
        std::snprintf(text, sizeof(text), "E%s %g,%g", P(centre).c_str(), double(rx), double(ry));
        // An ellipse arrives as one call, so it becomes a complete primitive with a single
        // operation instead of waiting for path calls.
        m_primitives.push_back({state, {}, {text}});
    }
    void MoveTo(const _Vector2<float>& p) override { Op("M" + P(p)); }
    void LineTo(const _Vector2<float>& p) override { Op("L" + P(p)); }
    void BezierCurveTo(const _Vector2<float>& c, const _Vector2<float>& e) override
    {
        Op("Q" + P(c) + " " + P(e));
    }
    void BezierCurveTo(const _Vector2<float>& c1, const _Vector2<float>& c2,
                       const _Vector2<float>& e) override
    {
        Op("C" + P(c1) + " " + P(c2) + " " + P(e));
    }
    void EllipseTo(const _Vector2<float>& r, float, bool, bool, const _Vector2<float>& e) override
    {
        // The rotation and the two flags are left out of the text, so arcs that differ only in
        // those record the same string.
        Op("A" + P(r) + " " + P(e));
    }
    void ClosePath() override { Op("Z"); }
    void EndPath() override { Op("E"); }

private:
    void Op(const std::string& op)
    {
        // Calling back() on an empty vector is undefined, so an operation that arrives before any
        // primitive is dropped.
        if (!m_primitives.empty())
            m_primitives.back().ops.push_back(op);
    }
};

std::vector<Primitive> Render(const Document& document)
{
    Recorder recorder;
    // Drawing starts from a default state. Whatever neither the root nor an element sets, such as
    // the fill of an unstyled shape, comes from that default.
    document.Render(ValueDrawState(), recorder);
    return recorder.m_primitives;
}

IRenderable* Child(GeometryGroup& group, std::size_t index)
{
    // Null stands both for an index past the end and for a reference that has no target, so a
    // missing child fails the caller's ASSERT_NE instead of reading out of range.
    return index < group.GetChildren().size() ? group.GetChildren()[index].GetTarget() : nullptr;
}

// The cast is only guarded by the kind, so T must be the class behind that kind or one of its
// bases. Polygons, for example, are fetched as Polyline with Kind_Polygon. A node of another kind
// gives null.
template <typename T>
T* ChildAs(GeometryGroup& group, std::size_t index, int kind)
{
    IRenderable* node = Child(group, index);
    return node != nullptr && node->IsKindOf(kind) ? static_cast<T*>(node) : nullptr;
}

TEST(SvgParserTest, RootMustBeSvg)
{
    // The root name is compared with regard to case.
    EXPECT_EQ(Parse("<SVG/>"), nullptr);
    // Only the root itself is looked at; an svg element further down is not searched for.
    EXPECT_EQ(Parse("<html><svg/></html>"), nullptr);
    // A null root is what Parse passes on when the text holds no element at all, so it has to be
    // accepted.
    EXPECT_EQ(Plinth::ParseSVG(nullptr), nullptr);

    std::unique_ptr<Document> document = Parse("<svg/>");
    ASSERT_NE(document, nullptr);
    // The defaults every element inherits: a one-unit stroke that is off, a solid black fill.
    const OptionalDrawState& state = document->GetDrawState();
    EXPECT_TRUE(state.m_strokeWidth.m_set);
    EXPECT_FLOAT_EQ(state.m_strokeWidth.m_value, 1.0f);
    // The stroke is set, and set to none, which differs from being unset: it overrides the state
    // the render starts with. The fill below is left unset and so lets that state through.
    EXPECT_TRUE(state.m_stroke.m_set);
    EXPECT_EQ(state.m_stroke.m_value.m_kind, ColouringMode::Kind_None);
    EXPECT_FALSE(state.m_fill.m_set);
    EXPECT_FALSE(state.m_transform.m_set);
    EXPECT_EQ(document->GetViewBox(), PlinthRectangleT<float>());
}

TEST(SvgParserTest, ViewBoxAndRootState)
{
    std::unique_ptr<Document> document =
        ParseBody("", "viewBox=\"10 10 100 50\" width=\"400\" fill=\"red\" style=\"fill:blue\" "
                      "transform=\"scale(2)\"");
    ASSERT_NE(document, nullptr);
    // The attribute gives x, y, width and height while the rectangle holds edges: 10 + 100 = 110
    // on the right and 10 + 50 = 60 at the bottom.
    EXPECT_EQ(document->GetViewBox(), PlinthRectangleT<float>(10, 10, 110, 60));
    // On the root, as on shapes, style wins over the attribute.
    EXPECT_EQ(document->GetDrawState().m_fill.m_value.m_colour.PlatformColour(), 0xFF0000FFu);
    // A single scale number applies to both axes. The last two of the six values are the
    // translation.
    EXPECT_EQ(document->GetDrawState().m_transform.m_value, AffineTransform(2, 0, 0, 2, 0, 0));

    document = ParseBody("", "viewBox=\"0 0 100\"");
    // Three numbers do not make a box, and the result is the default rectangle, not a partly
    // filled one.
    EXPECT_EQ(document->GetViewBox(), PlinthRectangleT<float>());
}

TEST(SvgParserTest, Shapes)
{
    std::unique_ptr<Document> document = ParseBody("<rect x='1' y='2' width='10' height='20' rx='3' ry='4'/>"
                                                   "<circle cx='5' cy='6' r='7'/>"
                                                   "<ellipse cx='1' cy='2' rx='3' ry='4'/>"
                                                   "<line x1='1' y1='2' x2='3' y2='4'/>"
                                                   "<line/>"
                                                   "<polyline points='0,0 10,5 -2,8'/>"
                                                   "<polygon points='1 1 2 2 3'/>"
                                                   "<polygon/>"
                                                   "<path d='M0 0 L10 10'/>");
    ASSERT_NE(document, nullptr);
    // Children keep the order of the elements, which is what the indexes below rely on. The bare
    // line and the bare polygon count too.
    ASSERT_EQ(document->GetChildren().size(), 9u);

    Rectangle* rect = ChildAs<Rectangle>(*document, 0, IRenderable::Kind_Rectangle);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetBounds(), PlinthRectangleT<float>(1, 2, 11, 22));
    EXPECT_EQ(rect->m_rx, 3.0f);
    EXPECT_EQ(rect->m_ry, 4.0f);

    Ellipse* circle = ChildAs<Ellipse>(*document, 1, IRenderable::Kind_Ellipse);
    ASSERT_NE(circle, nullptr);
    // A circle is stored as an ellipse with equal radii: 5 - 7 = -2 and 6 - 7 = -1 on one side, 5
    // + 7 = 12 and 6 + 7 = 13 on the other.
    EXPECT_EQ(circle->GetBounds(), PlinthRectangleT<float>(-2, -1, 12, 13));

    Ellipse* ellipse = ChildAs<Ellipse>(*document, 2, IRenderable::Kind_Ellipse);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->m_rx, 3.0f);
    EXPECT_EQ(ellipse->m_ry, 4.0f);

    Line* line = ChildAs<Line>(*document, 3, IRenderable::Kind_Line);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetBounds(), PlinthRectangleT<float>(1, 2, 3, 4));
    Line* point = ChildAs<Line>(*document, 4, IRenderable::Kind_Line);
    ASSERT_NE(point, nullptr);
    // Coordinates that are not given leave a line of no length, which is still kept, unlike a
    // circle without a radius.
    EXPECT_EQ(point->GetBounds(), PlinthRectangleT<float>());

    Polyline* polyline = ChildAs<Polyline>(*document, 5, IRenderable::Kind_Polyline);
    ASSERT_NE(polyline, nullptr);
    // The two kinds must stay distinct in this direction, or an open polyline could be taken for a
    // closed polygon.
    EXPECT_FALSE(polyline->IsKindOf(IRenderable::Kind_Polygon));
    EXPECT_EQ(polyline->m_points.size(), 3u);
    // Each edge comes from a different point: left -2 and bottom 8 from the third, top 0 from the
    // first, right 10 from the second.
    EXPECT_EQ(polyline->GetBounds(), PlinthRectangleT<float>(-2, 0, 10, 8));

    Polyline* polygon = ChildAs<Polyline>(*document, 6, IRenderable::Kind_Polygon);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->m_points.size(), 2u); // the incomplete pair is dropped
    Polyline* empty = ChildAs<Polyline>(*document, 7, IRenderable::Kind_Polygon);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_points.empty());
    EXPECT_EQ(empty->GetBounds(), PlinthRectangleT<float>());

    Path* path = ChildAs<Path>(*document, 8, IRenderable::Kind_Path);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetQueue().GetCommands(),
              (std::vector<uint8_t>{PathCommandQueue::Command_MoveTo, PathCommandQueue::Command_LineTo}));
    EXPECT_EQ(path->GetBounds(), PlinthRectangleT<float>(0, 0, 10, 10));
}

TEST(SvgParserTest, DegenerateShapesAddNothing)
{
    // A size that is missing, zero, negative, not a number or infinite makes the parser drop the
    // whole shape, and so does path data that is missing or empty.
    std::unique_ptr<Document> document =
        ParseBody("<circle cx='5' cy='5'/><circle r='0'/><circle r='-1'/><circle r='abc'/><circle r='nan'/>"
                  "<ellipse rx='0' ry='5'/><ellipse rx='5'/>"
                  "<rect width='0' height='5'/><rect width='5' height='-1'/><rect width='5'/><rect "
                  "width='inf' height='1'/>"
                  "<path/><path d=''/>");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetChildren().empty());
    // GetRenderables also covers nodes that are not direct children, so an empty list shows that
    // no dropped shape was left behind in the document.
    EXPECT_TRUE(document->GetRenderables().empty());

    // Path data that yields no operation still makes its (empty) path.
    document = ParseBody("<path d='#'/>");
    Path* path = ChildAs<Path>(*document, 0, IRenderable::Kind_Path);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->GetQueue().IsEmpty());
}

TEST(SvgParserTest, ShapeNumbersTakeTheLeadingNumber)
{
    std::unique_ptr<Document> document = ParseBody("<rect x=' 5px' y='junk' width='10.5e1' height='2mm'/>");
    Rectangle* rect = ChildAs<Rectangle>(*document, 0, IRenderable::Kind_Rectangle);
    ASSERT_NE(rect, nullptr);
    // Text after the number is ignored and units are not converted: " 5px" reads as 5 and "2mm" as
    // 2, while "junk" gives 0. The width 10.5e1 is 105, so the right edge is 5 + 105 = 110.
    EXPECT_EQ(rect->GetBounds(), PlinthRectangleT<float>(5, 0, 110, 2));
}

TEST(SvgParserTest, UnknownElementsAreSkippedWithTheirContent)
{
    std::unique_ptr<Document> document =
        ParseBody("<title>t</title><text><rect width='1' height='1'/></text><image width='5' height='5'/>"
                  "<pattern id='p'><rect id='hidden' width='1' height='1'/></pattern>"
                  "<symbol id='s'><rect id='insymbol' width='1' height='1'/></symbol>"
                  "<svg><rect id='nested' width='1' height='1'/></svg>"
                  "<Rect width='1' height='1'/>"
                  "<use xlink:href='#insymbol'/><use xlink:href='#nested'/><use xlink:href='#hidden'/>");
    ASSERT_NE(document, nullptr);
    // Only the three use groups; their targets were never read.
    ASSERT_EQ(document->GetChildren().size(), 3u);
    // Ids inside skipped elements are not registered, so the three uses find no target and draw
    // nothing. The capitalised Rect is skipped as well.
    EXPECT_TRUE(Render(*document).empty());
}

TEST(SvgParserTest, StyleWinsOnShapesAttributesWinOnGroups)
{
    // Both elements carry the same two fills, yet the rect ends up red from its style and the
    // group passes down blue from its attribute.
    std::unique_ptr<Document> document =
        ParseBody("<rect width='1' height='1' fill='blue' style='fill:red'/>"
                  "<g fill='blue' style='fill:red'><rect width='1' height='1'/></g>");
    std::vector<Primitive> drawn = Render(*document);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].state.m_fill.m_colour.PlatformColour(), 0xFFFF0000u);
    EXPECT_EQ(drawn[1].state.m_fill.m_colour.PlatformColour(), 0xFF0000FFu);
}

TEST(SvgParserTest, PresentationAttributesAndTransformsCascade)
{
    std::unique_ptr<Document> document =
        ParseBody("<g stroke='#00f' stroke-width='3' fill-opacity='50%' fill-rule='evenodd' "
                  "transform='translate(10 20)'>"
                  "<path d='M0 0 L1 1' transform='scale(2)' stroke-linecap='round' fill='none'/>"
                  "<path d='M0 0 L1 1' transform='rotate(45 1 1)'/>"
                  "</g>");
    std::vector<Primitive> drawn = Render(*document);
    ASSERT_EQ(drawn.size(), 2u);
    const ValueDrawState& first = drawn[0].state;
    EXPECT_EQ(first.m_stroke.m_kind, ColouringMode::Kind_Solid);
    EXPECT_EQ(first.m_stroke.m_colour.PlatformColour(), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(first.m_strokeWidth, 3.0f);
    // A percentage is stored as a fraction, so 50% becomes 0.5.
    EXPECT_FLOAT_EQ(first.m_fillOpacity, 0.5f);
    EXPECT_EQ(first.m_fillRule, 1);
    EXPECT_EQ(first.m_fill.m_kind, ColouringMode::Kind_None);
    // The child's scale applies first, then the group's translation.
    EXPECT_EQ(first.m_transform, AffineTransform(2, 0, 0, 2, 10, 20));
    // A malformed transform leaves the element untransformed.
    EXPECT_EQ(drawn[1].state.m_transform, AffineTransform(1, 0, 0, 1, 10, 20));
    // The first path's fill of none belongs to that path alone; its sibling still has the solid
    // fill.
    EXPECT_EQ(drawn[1].state.m_fill.m_kind, ColouringMode::Kind_Solid);
}

TEST(SvgParserTest, LinesAreStrokedEvenWhenNoStrokeIsSet)
{
    std::unique_ptr<Document> document =
        ParseBody("<g><line x2='10'/></g><line x2='10' stroke='none'/><line x2='5' style='stroke:red'/>");
    std::vector<Primitive> drawn = Render(*document);
    ASSERT_EQ(drawn.size(), 3u);
    // The root's stroke of none would hide this line. A line without a stroke of its own is
    // therefore given solid black, even inside a group.
    EXPECT_EQ(drawn[0].state.m_stroke.m_kind, ColouringMode::Kind_Solid);
    EXPECT_EQ(drawn[0].state.m_stroke.m_colour.PlatformColour(), 0xFF000000u);
    EXPECT_FLOAT_EQ(drawn[0].state.m_strokeWidth, 1.0f);
    EXPECT_EQ(drawn[0].state.m_fill.m_kind, ColouringMode::Kind_None);
    // A none written on the line itself is respected: the primitive is still recorded, but with no
    // stroke.
    EXPECT_EQ(drawn[1].state.m_stroke.m_kind, ColouringMode::Kind_None);
    EXPECT_EQ(drawn[2].state.m_stroke.m_colour.PlatformColour(), 0xFFFF0000u);
}

TEST(SvgParserTest, UseDefsAndIds)
{
    std::unique_ptr<Document> document =
        ParseBody("<use xlink:href='#later' x='1'/>"
                  "<defs><rect id='box' width='2' height='2' fill='green'/></defs>"
                  "<g transform='translate(100 0)'><use xlink:href='#box' x='10' y='5' fill='red'/></g>"
                  "<rect id='later' x='0' width='4' height='4'/>"
                  "<circle id='later' r='1'/>"
                  "<use xlink:href='#nothing'/><use xlink:href='box'/><use/>");
    ASSERT_NE(document, nullptr);
    // The first use, the group, the rect, the circle and the dangling use; the uses without '#'
    // add nothing.
    ASSERT_EQ(document->GetChildren().size(), 5u);

    std::vector<Primitive> drawn = Render(*document);
    // In order: the rect through the first use, the box through the use in the group, then the
    // rect and the circle in their own places. The dangling use draws nothing.
    ASSERT_EQ(drawn.size(), 4u);
    // A use that comes before the element it names draws it; the first element with an id keeps it.
    EXPECT_EQ(drawn[0].bounds, PlinthRectangleT<float>(0, 0, 4, 4));
    EXPECT_EQ(drawn[0].state.m_transform, AffineTransform(1, 0, 0, 1, 1, 0));
    // The use inside a group translated by 100 places its target 110 to the right; the target's
    // own fill overrides the use's.
    EXPECT_EQ(drawn[1].bounds, PlinthRectangleT<float>(0, 0, 2, 2));
    EXPECT_EQ(drawn[1].state.m_transform, AffineTransform(1, 0, 0, 1, 110, 5));
    EXPECT_EQ(drawn[1].state.m_fill.m_colour.PlatformColour(), 0xFF008000u);
    // The rect and circle themselves; children of defs are drawn only through use.
    EXPECT_EQ(drawn[2].bounds, PlinthRectangleT<float>(0, 0, 4, 4));
    // The use's offset of 1 applies only while drawing through the use; the shared target itself
    // is not moved.
    EXPECT_EQ(drawn[2].state.m_transform, AffineTransform());
    EXPECT_EQ(drawn[3].ops.size(), 1u);
}

TEST(SvgParserTest, UseOffsetAppliesUnderItsOwnTransform)
{
    std::unique_ptr<Document> document =
        ParseBody("<rect id='r' width='1' height='1'/><use xlink:href='#r' x='10' transform='scale(2)'/>");
    std::vector<Primitive> drawn = Render(*document);
    ASSERT_EQ(drawn.size(), 2u);
    // The offset is scaled along with the target, 10 * 2 = 20. Applied in the other order it would
    // stay at 10.
    EXPECT_EQ(drawn[1].state.m_transform, AffineTransform(2, 0, 0, 2, 20, 0));
}

TEST(SvgParserTest, GradientStopsAndAttributes)
{
    std::unique_ptr<Document> document =
        ParseBody("<linearGradient id='lin' x1='10%' y2=' 0.5' x2='junk' gradientUnits='USERSPACEONUSE' "
                  "spreadMethod='Reflect' gradientTransform='scale(2) bogus(1)' fill='red'>"
                  "<stop offset='0.25' stop-color='#f00'/>"
                  "<stop offset=' 50 %' stop-opacity='0.5' stop-color='blue'/>"
                  "<stop stop-color='blue' stop-opacity='50%'/>"
                  "<stop style='stop-color: lime ; stop-opacity:0.2' offset='2'/>"
                  "<stop stop-opacity='x'/>"
                  "<notastop offset='1'/>"
                  "</linearGradient>"
                  "<radialGradient id='rad' cx='0.2' fy='0.9'><stop offset='1'/></radialGradient>"
                  "<radialGradient id='defaults'/>"
                  "<rect width='1' height='1' fill='url(#lin)' stroke='url(#rad)'/>");
    ASSERT_NE(document, nullptr);
    ComplexPaintMethod* lin = document->GetPaintMethod("lin");
    ASSERT_NE(lin, nullptr);
    EXPECT_EQ(lin->m_type, ComplexPaintMethod::Type_Linear);
    // Keywords for units and spread are matched without regard to case.
    EXPECT_EQ(lin->m_units, ComplexPaintMethod::Units_UserSpace);
    EXPECT_EQ(lin->m_spread, ComplexPaintMethod::Spread_Reflect);
    // The list that failed part-way keeps the scale it read first.
    EXPECT_EQ(lin->m_gradientTransform, AffineTransform(2, 0, 0, 2, 0, 0));
    EXPECT_FLOAT_EQ(lin->m_geometry[ComplexPaintMethod::Linear_X1], 0.1f);
    EXPECT_FLOAT_EQ(lin->m_geometry[ComplexPaintMethod::Linear_Y1], 0.0f);
    EXPECT_FLOAT_EQ(lin->m_geometry[ComplexPaintMethod::Linear_X2], 0.0f); // present without a number
    EXPECT_FLOAT_EQ(lin->m_geometry[ComplexPaintMethod::Linear_Y2], 0.5f);

    // Five of the six child elements count, since one that is not named stop is skipped.
    ASSERT_EQ(lin->m_stops.size(), 5u);
    struct Expected
    {
        float offset;
        uint32_t argb;
    };
    // One entry per stop, in document order, with alpha in the top byte. An offset of -1.0e38 is
    // what a stop without an offset attribute holds. Opacity becomes a byte by cutting off the
    // fraction: 0.5 * 255 = 127.5 gives 0x7F, and 0.2 * 255 = 51 gives 0x33.
    const Expected stops[] = {
        {0.25f, 0xFFFF0000u},                         // colours are opaque
        {0.5f, 0xFF0000FFu},                          // the colour after the opacity resets the alpha
        {-1.0e38f, 0x7F0000FFu}, {2.0f, 0x3300FF00u}, // the offset is not clamped
        {-1.0e38f, 0x00FFFFFFu},                      // no number reads as opacity 0 over the default white
    };
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(lin->m_stops[i].m_offset, stops[i].offset) << i;
        EXPECT_EQ(lin->m_stops[i].m_colour.PlatformColour(), stops[i].argb) << i;
    }

    ComplexPaintMethod* rad = document->GetPaintMethod("rad");
    ASSERT_NE(rad, nullptr);
    EXPECT_EQ(rad->m_type, ComplexPaintMethod::Type_Radial);
    // The fourth value is the focus x. It was not given and follows cx to 0.2 instead of taking
    // the default 0.5, while the focus y keeps its own 0.9.
    const float radial[] = {0.2f, 0.5f, 0.5f, 0.2f, 0.9f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(rad->m_geometry[i], radial[i]) << i;
    // Units and spread not given resolve to bounding box and pad.
    EXPECT_EQ(rad->m_units, ComplexPaintMethod::Units_ObjectBoundingBox);
    EXPECT_EQ(rad->m_spread, ComplexPaintMethod::Spread_Pad);
    ComplexPaintMethod* defaults = document->GetPaintMethod("defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->m_stops.empty());

    // Paint references on shapes are resolved by the time the parse returns.
    Rectangle* rect = ChildAs<Rectangle>(*document, 0, IRenderable::Kind_Rectangle);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetDrawState().m_fill.m_value.m_paintMethod, lin);
    EXPECT_EQ(rect->GetDrawState().m_stroke.m_value.m_paintMethod, rad);
}

TEST(SvgParserTest, GradientInheritanceAndLateReferences)
{
    std::unique_ptr<Document> document = ParseBody(
        "<g fill='url(#child)'><rect width='1' height='1'/></g>"
        "<linearGradient id='child' xlink:href='#middle' x1='0.3'/>"
        "<linearGradient id='middle' xlink:href=' #base'/>"
        "<linearGradient id='base' spreadMethod='repeat' gradientUnits='userSpaceOnUse' x1='0.9' x2='0.7'>"
        "<stop offset='0'/><stop offset='1' stop-color='red'/></linearGradient>"
        "<linearGradient id='self' xlink:href='#self'><stop offset='0.5'/></linearGradient>"
        "<linearGradient id='dup'><stop offset='0'/></linearGradient>"
        "<linearGradient id='dup'><stop offset='0'/><stop offset='1'/></linearGradient>",
        "fill='url(#dup)'");
    ASSERT_NE(document, nullptr);
    ComplexPaintMethod* child = document->GetPaintMethod("child");
    ASSERT_NE(child, nullptr);
    // The child names a gradient that has no stops either, and both are declared before the one
    // that does. The stops, spread and units must come through the whole chain, whatever the order
    // of declaration.
    EXPECT_EQ(child->m_stops.size(), 2u);
    EXPECT_EQ(child->m_spread, ComplexPaintMethod::Spread_Repeat);
    EXPECT_EQ(child->m_units, ComplexPaintMethod::Units_UserSpace);
    // The inherited id is cleared once it has been resolved.
    EXPECT_TRUE(child->m_inheritedId.IsEmpty());
    // Geometry is never inherited.
    EXPECT_FLOAT_EQ(child->m_geometry[ComplexPaintMethod::Linear_X1], 0.3f);
    // The base gives x2 as 0.7, but the child still has the default of 1.
    EXPECT_FLOAT_EQ(child->m_geometry[ComplexPaintMethod::Linear_X2], 1.0f);
    EXPECT_EQ(document->GetPaintMethod("middle")->m_stops.size(), 2u);
    // A gradient that inherits from itself must end the lookup and keep its one stop, neither
    // looping nor adding the stop twice.
    EXPECT_EQ(document->GetPaintMethod("self")->m_stops.size(), 1u);

    // A root fill naming a gradient paints every element inheriting the fill; the later gradient
    // with a shared id is the one found.
    EXPECT_EQ(document->GetDrawState().m_fill.m_value.m_paintMethod, document->GetPaintMethod("dup"));
    EXPECT_EQ(document->GetPaintMethod("dup")->m_stops.size(), 2u);
    std::vector<Primitive> drawn = Render(*document);
    ASSERT_EQ(drawn.size(), 1u);
    // The group's own fill wins over the root's, so the rect is painted with child and not with
    // dup.
    EXPECT_EQ(drawn[0].state.m_fill.m_paintMethod, child);
}

TEST(SvgParserTest, ReferencesReachedOnlyThroughUseAreResolved)
{
    // The rect is reached only through the uses, as defs are not drawn, and its gradient is
    // declared last. Resolving just the directly drawn children would leave its fill without a
    // gradient.
    std::unique_ptr<Document> document =
        ParseBody("<defs><g id='icon'><rect width='1' height='1' fill='url(#grad)'/></g></defs>"
                  "<use xlink:href='#icon'/><use xlink:href='#icon' x='5'/>"
                  "<linearGradient id='grad'><stop offset='0'/><stop offset='1'/></linearGradient>");
    std::vector<Primitive> drawn = Render(*document);
    ASSERT_EQ(drawn.size(), 2u);
    for (const Primitive& primitive : drawn)
        EXPECT_EQ(primitive.state.m_fill.m_paintMethod, document->GetPaintMethod("grad"));
}

TEST(SvgParserTest, UseCyclesAndFanOutParseQuickly)
{
    // A group that uses itself, two that use each other, and a use that names itself.
    std::unique_ptr<Document> document =
        ParseBody("<g id='a'><use xlink:href='#a'/></g>"
                  "<g id='b'><use xlink:href='#c'/></g><g id='c'><use xlink:href='#b'/></g>"
                  "<use id='u' xlink:href='#u'/>");
    ASSERT_NE(document, nullptr);
    // Cycles do not cause elements to be rejected: the three groups and the use are all kept.
    EXPECT_EQ(document->GetChildren().size(), 4u);

    // Forty levels that each use the next twice: walking every path would take 2^40 steps.
    std::string body = "<defs><rect id='l40' width='1' height='1' fill='url(#none)'/>";
    // Levels are added from 39 down to 0, so each group comes after the one it uses, with the rect
    // l40 as the innermost target.
    for (int level = 39; level >= 0; --level)
        body += "<g id='l" + std::to_string(level) + "'><use xlink:href='#l" + std::to_string(level + 1) +
                "'/><use xlink:href='#l" + std::to_string(level + 1) + "'/></g>";
    body += "</defs><use xlink:href='#l0'/>";
    const auto start = std::chrono::steady_clock::now();
    // The document is only parsed, not rendered, because drawing really would visit the rect once
    // for each of the 2^40 paths.
    document = ParseBody(body);
    ASSERT_NE(document, nullptr);
    // The limit leaves ample room for a walk that visits each node once. At a billion steps a
    // second, 2^40 steps would take about 18 minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SvgParserTest, DeepNestingIsCutOff)
{
    // Builds the given number of nested groups with a single rect in the innermost one, so whether
    // anything is drawn tells whether the parser got to the bottom.
    auto nested = [](int depth)
    {
        std::string body;
        for (int i = 0; i < depth; ++i)
            body += "<g>";
        body += "<rect width='1' height='1'/>";
        for (int i = 0; i < depth; ++i)
            body += "</g>";
        return body;
    };
    std::unique_ptr<Document> shallow = ParseBody(nested(200));
    ASSERT_NE(shallow, nullptr);
    // Two hundred levels must stay within the limit, so lowering it below that breaks this check.
    EXPECT_EQ(Render(*shallow).size(), 1u);

    // Elements below the nesting limit are skipped; the groups above them stay.
    std::unique_ptr<Document> deep = ParseBody(nested(1000));
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(Render(*deep).empty());
    // These two bounds place the cut-off between 200 and 1000 nodes without fixing its exact
    // value. Reading everything would give 1001 nodes, the groups and the rect.
    EXPECT_GT(deep->GetRenderables().size(), 200u);
    EXPECT_LT(deep->GetRenderables().size(), 1000u);
}
} // namespace
