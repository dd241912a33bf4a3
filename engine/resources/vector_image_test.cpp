/*
 * Builds small vector image documents by hand and checks the boxes they report and the calls they
 * make on a renderer. The tests create nodes with new, link them into groups directly or through
 * named references, and render from a starting draw state. One renderer turns the calls into text
 * lines that are compared with an expected list and keeps the states for closer checks, while
 * another merely counts shapes. Nodes belong to their document from construction on, so a test
 * holds the document in a unique_ptr and its raw node pointers are valid while that document
 * lives.
 */
#include "engine/resources/vector_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::VectorImageDOM;

namespace
{
using Rect = PlinthRectangleT<float>;
using V = _Vector2<float>;

// Writes every renderer call as one line of text; a primitive's line shows the paint kinds, the stroke
// width and the bounds it was begun with.
class RecordingRenderer : public IRenderer
{
public:
    void BeginPrimitive(const ValueDrawState& state, const Rect& bounds) override
    {
        // Kept by value, because the state passed in is a reference that need not outlive the
        // call; the tests look at these copies after the render has returned.
        m_states.push_back(state);
        Add("begin fill %g stroke %g width %g [%g %g %g %g]", state.m_fill.m_kind, state.m_stroke.m_kind,
            state.m_strokeWidth, bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    void EndPrimitive() override { m_ops.push_back("end"); }
    void DrawEllipse(const ValueDrawState& state, const V& centre, float rx, float ry) override
    {
        // An ellipse arrives without a BeginPrimitive, so its state is stored here too. That keeps
        // m_states at one entry per primitive, in drawing order, whichever call started it.
        m_states.push_back(state);
        Add("ellipse %g %g %g %g", centre.x, centre.y, rx, ry);
    }
    void MoveTo(const V& p) override { Add("M %g %g", p.x, p.y); }
    void LineTo(const V& p) override { Add("L %g %g", p.x, p.y); }
    void BezierCurveTo(const V& c, const V& e) override { Add("Q %g %g %g %g", c.x, c.y, e.x, e.y); }
    void BezierCurveTo(const V& c1, const V& c2, const V& e) override
    {
        Add("C %g %g %g %g %g %g", c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
    void EllipseTo(const V& r, float rotation, bool largeArc, bool sweep, const V& e) override
    {
        Add("A %g %g %g %g %g %g %g", r.x, r.y, rotation, largeArc, sweep, e.x, e.y);
    }
    void ClosePath() override { m_ops.push_back("Z"); }
    void EndPath() override { m_ops.push_back("E"); }

    std::vector<std::string> m_ops;
    std::vector<ValueDrawState> m_states;

private:
    template <typename... Args>
    void Add(const char* format, Args... args)
    {
        char text[200];
        // The cast turns floats, enums and bools alike into double, which is what %g requires, so
        // a format passed here may use no other conversion. Flags therefore print as 0 or 1, and
        // whole numbers print without decimals: 20.0f becomes "20". Text beyond the buffer is cut
        // off rather than overrun.
        std::snprintf(text, sizeof(text), format, double(args)...);
        m_ops.push_back(text);
    }
};

// Counts primitives only, for documents that draw very many.
class CountingRenderer : public IRenderer
{
public:
    // Ellipses do not pass through BeginPrimitive, so both calls have to count for the total to
    // cover every kind of shape.
    void BeginPrimitive(const ValueDrawState&, const Rect&) override { ++m_primitives; }
    void EndPrimitive() override {}
    void DrawEllipse(const ValueDrawState&, const V&, float, float) override { ++m_primitives; }
    void MoveTo(const V&) override {}
    void LineTo(const V&) override {}
    void BezierCurveTo(const V&, const V&) override {}
    void BezierCurveTo(const V&, const V&, const V&) override {}
    void EllipseTo(const V&, float, bool, bool, const V&) override {}
    void ClosePath() override {}
    void EndPath() override {}

    size_t m_primitives = 0;
};

// A document with the root defaults the SVG reader gives every document.
Document* NewDocument()
{
    Document* document = new Document();
    // Set raises the flag as well as storing the value, so the root overrides the width of 0 and
    // the solid stroke that a default ValueDrawState starts with. The fill is left unflagged,
    // which is why shapes in these tests show "fill 1", the default solid black.
    document->GetDrawState().m_strokeWidth.Set(1.0f);
    ColouringMode none;
    none.m_kind = ColouringMode::Kind_None;
    document->GetDrawState().m_stroke.Set(none);
    return document;
}

// The kind needs no assignment because a default ColouringMode is already solid. The colour is
// given with alpha in the top byte, so 0xFFFF0000 is opaque red.
ColouringMode Solid(uint32_t argb)
{
    ColouringMode mode;
    mode.m_colour = Colour(argb);
    return mode;
}

// Carries just the id: m_paintMethod stays null until ResolveReferences looks the id up in a
// document.
ColouringMode Painted(const char* id)
{
    ColouringMode mode;
    mode.m_kind = ColouringMode::Kind_PaintMethod;
    mode.m_referenceId = id;
    return mode;
}

// The temporary reference is a plain one, so the copy the group stores holds the target itself and
// does not depend on the temporary. The node must have been made for the same document as the
// group, since that document frees it.
template <typename T>
T* AddTo(GeometryGroup& group, T* node)
{
    group.AddRenderable(RenderableReference(node));
    return node;
}

// Models a use element as a group of its own with a single child copied from the named entry.
// Asking for an unknown id creates a propagating entry, so the use may come before its target.
// Draw state set on the returned group affects this one placement and leaves the target alone.
GeometryGroup* AddUse(GeometryGroup& parent, const char* id)
{
    GeometryGroup* use = AddTo(parent, new GeometryGroup(parent.GetDocument()));
    use->AddRenderable(parent.GetDocument().GetNamedRenderable(id));
    return use;
}

// Starts from the default state, so the root's flagged fields are what set width 1 and no stroke
// for the shapes below.
std::vector<std::string> Render(const Document& document)
{
    RecordingRenderer renderer;
    document.Render(ValueDrawState(), renderer);
    return renderer.m_ops;
}

using Ops = std::vector<std::string>;
} // namespace

TEST(VectorImageTest, LinesAreStrokedEvenWhenNothingAboveSetsAStroke)
{
    std::unique_ptr<Document> document(NewDocument());
    GeometryGroup* group = AddTo(*document, new GeometryGroup(*document));
    Line* plain = AddTo(*group, new Line(*document));
    // The x values run backwards on purpose: the box must be sorted to left 5 and right 10, while
    // the outline keeps the given order, from (10, 20) to (5, 30).
    plain->m_x1 = 10, plain->m_y1 = 20, plain->m_x2 = 5, plain->m_y2 = 30;
    // A fill of its own does not make a line fill.
    plain->GetDrawState().m_fill.Set(Solid(0xFFFF0000u));
    Line* unstroked = AddTo(*group, new Line(*document));
    ColouringMode none;
    none.m_kind = ColouringMode::Kind_None;
    unstroked->GetDrawState().m_fill.Set(Solid(0xFF00FF00u));
    unstroked->GetDrawState().m_stroke.Set(none);
    // Clearing the flag leaves green in m_value, but Apply looks at the flag alone. The line thus
    // has no fill of its own and records "fill 0".
    unstroked->GetDrawState().m_fill.m_set = false;

    RecordingRenderer renderer;
    document->Render(ValueDrawState(), renderer);
    // The root's stroke is none, yet the first line records "stroke 1" because a line turns
    // stroking on for itself. The second line sets its own stroke to none, and that wins, giving
    // "stroke 0"; it is still replayed as a primitive.
    EXPECT_EQ(renderer.m_ops,
              (Ops{"begin fill 1 stroke 1 width 1 [5 20 10 30]", "M 10 20", "L 5 30", "E", "end",
                   "begin fill 0 stroke 0 width 1 [0 0 0 0]", "M 0 0", "L 0 0", "E", "end"}));
    ASSERT_EQ(renderer.m_states.size(), 2u);
    // The filled line: its own fill applies after the line's rule, as every own field does.
    EXPECT_EQ(renderer.m_states[0].m_fill.m_kind, ColouringMode::Kind_Solid);
    // The root's none mode still carries the default opaque black in m_colour, and that is the
    // colour the line strokes with once its kind becomes solid.
    EXPECT_EQ(renderer.m_states[0].m_stroke.m_colour.PlatformColour(), 0xFF000000u);
}

TEST(VectorImageTest, OwnStateOverridesOnlyFlaggedFieldsAndTransformsCompose)
{
    std::unique_ptr<Document> document(NewDocument());
    GeometryGroup* group = AddTo(*document, new GeometryGroup(*document));
    group->GetDrawState().m_fill.Set(Solid(0xFF0000FFu));
    group->GetDrawState().m_fillOpacity.Set(0.5f);
    group->GetDrawState().m_transform.Set(AffineTransform(1, 0, 0, 1, 100, 0)); // translate(100)
    Rectangle* rect = AddTo(*group, new Rectangle(*document));
    rect->m_right = 10, rect->m_bottom = 10;
    rect->GetDrawState().m_fillRule.Set(1);
    // As a formula this maps (x, y) to (-y, x + 5).
    rect->GetDrawState().m_transform.Set(AffineTransform(0, 1, -1, 0, 0, 5)); // rotate(90), then down 5

    RecordingRenderer renderer;
    ValueDrawState base;
    // The state handed to Render is the outermost one, so its scale by 2 acts after the transforms
    // of the nodes and also doubles their translations.
    base.m_transform = AffineTransform(2, 0, 0, 2, 0, 0);
    document->Render(base, renderer);
    // ASSERT rather than EXPECT, because the next line indexes the first state and must not run
    // when nothing was drawn.
    ASSERT_EQ(renderer.m_states.size(), 1u);
    const ValueDrawState& state = renderer.m_states[0];
    EXPECT_EQ(state.m_fill.m_colour.PlatformColour(), 0xFF0000FFu);
    EXPECT_EQ(state.m_fillOpacity, 0.5f);
    EXPECT_EQ(state.m_fillRule, 1);
    EXPECT_EQ(state.m_strokeWidth, 1.0f);
    EXPECT_EQ(state.m_stroke.m_kind, ColouringMode::Kind_None);
    // A child point p lands at base(G(C(p))): (1, 0) rotates to (0, 1), moves to (0, 6), then to
    // (100, 6), and doubles to (200, 12).
    const V p = state.m_transform.Apply(V(1, 0));
    EXPECT_FLOAT_EQ(p.x, 200.0f);
    EXPECT_FLOAT_EQ(p.y, 12.0f);
    // The order of the arguments matters: rotating first gives (-y + 100, x + 5), hence tx 100 and
    // ty 5. Swapped, the translation would itself be rotated, giving tx 0 and ty 105.
    EXPECT_EQ(
        AffineTransform::Combine(AffineTransform(0, 1, -1, 0, 0, 5), AffineTransform(1, 0, 0, 1, 100, 0)),
        AffineTransform(0, 1, -1, 0, 100, 5));
}

TEST(VectorImageTest, ShapesReplayTheirOutlines)
{
    struct Case
    {
        const char* name;
        float rx, ry;
        Ops expected;
    };
    // The box is 40 wide and 20 high, so the limits are 20 for rx and 10 for ry. In the last case
    // rx 30 is cut to 20 while ry 4 stays. The top arc then ends at x = 10 + 20 = 30, just where
    // the right corner's arc begins, and the straight edge between them is still sent as a line of
    // zero length.
    const Case rectangles[] = {
        {"square corners",
         0,
         0,
         {"begin fill 1 stroke 0 width 1 [10 20 50 40]", "M 10 20", "L 50 20", "L 50 40", "L 10 40", "Z",
          "end"}},
        {"rx alone keeps square corners",
         5,
         0,
         {"begin fill 1 stroke 0 width 1 [10 20 50 40]", "M 10 20", "L 50 20", "L 50 40", "L 10 40", "Z",
          "end"}},
        {"radii cut to half the size",
         30,
         4,
         {"begin fill 1 stroke 0 width 1 [10 20 50 40]", "M 10 24", "A 20 4 0 0 1 30 20", "L 30 20",
          "A 20 4 0 0 1 50 24", "L 50 36", "A 20 4 0 0 1 30 40", "L 30 40", "A 20 4 0 0 1 10 36", "Z",
          "end"}},
    };
    for (const Case& c : rectangles)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Document> document(NewDocument());
        Rectangle* rect = AddTo(*document, new Rectangle(*document));
        rect->m_left = 10, rect->m_top = 20, rect->m_right = 50, rect->m_bottom = 40;
        rect->m_rx = c.rx, rect->m_ry = c.ry;
        EXPECT_EQ(Render(*document), c.expected);
    }

    std::unique_ptr<Document> document(NewDocument());
    Ellipse* flat = AddTo(*document, new Ellipse(*document));
    // One zero radius is enough to suppress the ellipse, so the expected list has no line for this
    // node.
    flat->m_cx = 5, flat->m_rx = 3, flat->m_ry = 0;
    Ellipse* circle = AddTo(*document, new Ellipse(*document));
    circle->m_cx = 5, circle->m_cy = 6, circle->m_rx = circle->m_ry = 2;
    Polyline* single = AddTo(*document, new Polyline(*document));
    single->m_points = {V(1, 1)};
    // UpdateBounds has to follow each change of m_points, since GetBounds returns the cached box
    // and would otherwise stay all zero.
    single->UpdateBounds();
    Polyline* open = AddTo(*document, new Polyline(*document));
    open->m_points = {V(1, 8), V(-3, 2), V(4, 5)};
    open->UpdateBounds();
    Polygon* closed = AddTo(*document, new Polygon(*document));
    // Two points are enough to draw, and the resulting box of zero height does not suppress the
    // shape.
    closed->m_points = {V(0, 0), V(2, 0)};
    closed->UpdateBounds();
    Path* path = AddTo(*document, new Path(*document));
    path->GetQueue().MoveTo(V(0, 0));
    // The control point's y of 20 is not reached by the curve. At its middle y is 2 · 0.5 · 0.5 ·
    // 20 = 10, so the path's box ends at 10.
    path->GetQueue().BezierCurveTo(V(10, 20), V(20, 0));
    path->GetQueue().ClosePath();
    // The endings differ by shape: an open polyline sends EndPath, a polygon sends ClosePath
    // alone, and the path here sends its queued ClosePath followed by EndPath. The flat ellipse
    // and the single point leave no trace.
    EXPECT_EQ(
        Render(*document),
        (Ops{"ellipse 5 6 2 2", "end", "begin fill 1 stroke 0 width 1 [-3 2 4 8]", "M 1 8", "L -3 2", "L 4 5",
             "E", "end", "begin fill 1 stroke 0 width 1 [0 0 2 0]", "M 0 0", "L 2 0", "Z", "end",
             "begin fill 1 stroke 0 width 1 [0 0 20 10]", "M 0 0", "Q 10 20 20 0", "Z", "E", "end"}));
    // A single point still has a box, of zero size, although it draws nothing.
    EXPECT_EQ(single->GetBounds(), Rect(1, 1, 1, 1));
    EXPECT_TRUE(open->IsKindOf(IRenderable::Kind_Polyline));
    EXPECT_FALSE(open->IsKindOf(IRenderable::Kind_Polygon));
    EXPECT_TRUE(closed->IsKindOf(IRenderable::Kind_Polygon) && closed->IsKindOf(IRenderable::Kind_Polyline));
    EXPECT_TRUE(document->IsKindOf(IRenderable::Kind_Document) &&
                document->IsKindOf(IRenderable::Kind_GeometryGroup));
    EXPECT_FALSE(path->IsKindOf(IRenderable::Kind_GeometryGroup));
}

TEST(VectorImageTest, BoundsUniteTransformedChildrenAndClampTheDocumentAtTheOrigin)
{
    std::unique_ptr<Document> document(NewDocument());
    Rectangle* negative = AddTo(*document, new Rectangle(*document));
    negative->m_left = -20, negative->m_top = -10, negative->m_right = 30, negative->m_bottom = 5;
    GeometryGroup* group = AddTo(*document, new GeometryGroup(*document));
    // Scaled by 2 and sheared: x' = 2x + y + 100, y' = 3y + 7.
    group->GetDrawState().m_transform.Set(AffineTransform(2, 0, 1, 3, 100, 7));
    Line* line = AddTo(*group, new Line(*document));
    line->m_x1 = 0, line->m_y1 = -5, line->m_x2 = 10, line->m_y2 = 5;
    // Empty boxes and dangling references count for nothing, also when moved far away.
    AddTo(*group, new Polyline(*document));
    // If the use without a target counted, its zero box moved to (500, 500) would stretch the
    // group's box out to there.
    AddUse(*group, "nowhere")->GetDrawState().m_transform.Set(AffineTransform(1, 0, 0, 1, 500, 500));
    GeometryGroup* emptyLayer = AddTo(*document, new GeometryGroup(*document));
    emptyLayer->GetDrawState().m_transform.Set(AffineTransform(1, 0, 0, 1, 300, 400));

    EXPECT_EQ(group->GetBounds(), Rect(0, -5, 10, 5));
    // The corner (0, -5) goes to (0 - 5 + 100, -15 + 7) = (95, -8), and (10, 5) goes to (20 + 5 +
    // 100, 15 + 7) = (125, 22).
    EXPECT_EQ(group->GetTransformedBounds(), Rect(95, -8, 125, 22));
    // The union with the first rectangle is (-20, -10, 125, 22); raising the negative left and top
    // to 0 gives the result. The empty layer at (300, 400) adds nothing.
    EXPECT_EQ(document->GetBounds(), Rect(0, 0, 125, 22));

    // A view box is returned as it stands, so its negative left and top are not raised to 0.
    document->SetViewBox(Rect(-5, -5, 15, 15));
    EXPECT_EQ(document->GetBounds(), Rect(-5, -5, 15, 15));

    // The document's own transform does not move its box.
    std::unique_ptr<Document> moved(NewDocument());
    moved->GetDrawState().m_transform.Set(AffineTransform(1, 0, 0, 1, 50, 50));
    Ellipse* circle = AddTo(*moved, new Ellipse(*moved));
    circle->m_cx = circle->m_cy = 10, circle->m_rx = circle->m_ry = 5;
    // The circle spans 10 - 5 to 10 + 5 on both axes. With the root's translation applied it would
    // read 55 to 65.
    EXPECT_EQ(moved->GetBounds(), Rect(5, 5, 15, 15));
}

TEST(VectorImageTest, NamedRenderablesResolveBeforeAndAfterTheirTarget)
{
    std::unique_ptr<Document> document(NewDocument());
    // A use that comes first finds the node registered later, and the first node with an id keeps it.
    AddUse(*document, "dot");
    Ellipse* first = AddTo(*document, new Ellipse(*document));
    first->m_cx = 1, first->m_rx = first->m_ry = 1;
    // Fills in the entry that the earlier use created and copied. That use sees the target because
    // its child follows the entry as holder.
    document->SetNamedRenderable("dot", first);
    Ellipse* second = AddTo(*document, new Ellipse(*document));
    second->m_cx = 9, second->m_rx = second->m_ry = 1;
    document->SetNamedRenderable("dot", second);
    GeometryGroup* after = AddUse(*document, "dot");
    after->GetDrawState().m_transform.Set(AffineTransform(1, 0, 0, 1, 0, 50));

    EXPECT_EQ(document->GetNamedRenderable("dot").GetTarget(), first);
    // Drawing follows child order: the early use, the first ellipse, the second, then the late
    // use. Centres are recorded before any transform, so the use moved down by 50 prints the same
    // line as the others.
    EXPECT_EQ(Render(*document), (Ops{"ellipse 1 0 1 1", "end", "ellipse 1 0 1 1", "end", "ellipse 9 0 1 1",
                                      "end", "ellipse 1 0 1 1", "end"}));
    // The boxes are (0, -1, 2, 1), (8, -1, 10, 1) and, for the moved use, (0, 49, 2, 51). Their
    // union has top -1, which is raised to 0.
    EXPECT_EQ(document->GetBounds(), Rect(0, 0, 10, 51));

    // Copies of copies still follow the shared entry, also after the child lists grew.
    RenderableReference& entry = document->GetNamedRenderable("late");
    // Each copy takes over its source's holder, the map entry, and never points at the previous
    // copy. The vector can therefore reallocate as it grows, and std::map keeps its entries in
    // place, so the shared holder stays valid.
    std::vector<RenderableReference> copies;
    for (int i = 0; i < 100; ++i)
        copies.push_back(i == 0 ? entry : copies.back());
    document->SetNamedRenderable("late", second);
    for (const RenderableReference& copy : copies)
        EXPECT_EQ(copy.GetTarget(), second);
    // A plain reference's copy holds its own target.
    RenderableReference plain(first);
    RenderableReference plainCopy(plain);
    // The copy became its own holder when it was made, so retargeting the source afterwards does
    // not reach it.
    plain.SetTarget(second);
    EXPECT_EQ(plainCopy.GetTarget(), first);
}

TEST(VectorImageTest, GradientsInheritAlongChainsAndCyclesEnd)
{
    std::unique_ptr<Document> document(NewDocument());
    // Makes a linear gradient with the given number of stops and writes that number into x2 as
    // well. Stops and geometry can then be told apart later: a method that inherited three stops
    // but not the geometry still has its own x2.
    auto gradient = [&](const char* id, const char* inherits, int stops)
    {
        ComplexPaintMethod* method = document->CreatePaintMethod(ComplexPaintMethod::Type_Linear);
        for (int i = 0; i < stops; ++i)
            method->m_stops.push_back({float(i), Colour(0xFF000000u + unsigned(i))});
        method->m_inheritedId = inherits;
        method->m_geometry[ComplexPaintMethod::Linear_X2] = float(stops);
        document->SetPaintMethod(id, method);
        return method;
    };
    // "top" inherits from "middle", defined later, which inherits from "base" with the stops.
    ComplexPaintMethod* top = gradient("top", "middle", 0);
    ComplexPaintMethod* middle = gradient("middle", "base", 0);
    middle->m_spread = ComplexPaintMethod::Spread_Repeat;
    ComplexPaintMethod* base = gradient("base", "", 3);
    base->m_units = ComplexPaintMethod::Units_UserSpace;
    base->m_gradientTransform = AffineTransform(2, 0, 0, 2, 0, 0);
    ComplexPaintMethod* self = gradient("self", "self", 2);
    // Two methods that name each other, with no stops in either, so resolving must end without
    // finding any.
    ComplexPaintMethod* loopA = gradient("loopA", "loopB", 0);
    gradient("loopB", "loopA", 0);
    ComplexPaintMethod* dangling = gradient("dangling", "missing", 1);
    // A later gradient with the same id replaces the earlier in the map; both are still freed.
    gradient("dup", "", 1);
    ComplexPaintMethod* dupLater = gradient("dup", "", 2);

    std::vector<ColouringMode> modes = {Painted("top"), Painted("self"),     Painted("loopA"),
                                        Painted("dup"), Painted("dangling"), Painted("absent")};
    // Resolving a mode also resolves the method it finds and, through it, the chain of inherited
    // ones. The methods need no separate call, but all of them must be registered by now.
    for (ColouringMode& mode : modes)
        mode.ResolveReferences(*document);

    EXPECT_EQ(modes[0].m_paintMethod, top);
    // The stops and units come from "base", two steps away, and the spread from "middle", the
    // nearest method that gives one. The gradient transform and the geometry are not inherited:
    // "top" keeps the identity and x2 = 0, although "base" has a scale of 2 and x2 = 3.
    EXPECT_EQ(top->m_stops.size(), 3u);
    EXPECT_EQ(top->m_units, ComplexPaintMethod::Units_UserSpace);
    EXPECT_EQ(top->m_spread, ComplexPaintMethod::Spread_Repeat);
    EXPECT_EQ(top->m_gradientTransform, AffineTransform());
    EXPECT_EQ(top->m_geometry[ComplexPaintMethod::Linear_X2], 0.0f);
    EXPECT_TRUE(top->m_inheritedId.IsEmpty());
    // "middle" was not named by any mode; it was completed on the way to "top".
    EXPECT_EQ(middle->m_stops.size(), 3u);

    EXPECT_EQ(modes[1].m_paintMethod, self);
    EXPECT_EQ(self->m_stops.size(), 2u);
    // Inheriting from itself supplies nothing, so units and spread fall back to their defaults and
    // the method's own two stops remain.
    EXPECT_EQ(self->m_units, ComplexPaintMethod::Units_ObjectBoundingBox);
    EXPECT_EQ(self->m_spread, ComplexPaintMethod::Spread_Pad);

    EXPECT_EQ(modes[2].m_paintMethod, loopA);
    EXPECT_TRUE(loopA->m_stops.empty());
    EXPECT_EQ(modes[3].m_paintMethod, dupLater);
    EXPECT_EQ(modes[4].m_paintMethod, dangling);
    EXPECT_EQ(dangling->m_spread, ComplexPaintMethod::Spread_Pad);
    EXPECT_EQ(modes[5].m_paintMethod, nullptr);
    EXPECT_EQ(document->GetPaintMethod("absent"), nullptr);

    // The optional state resolves only flagged paints.
    OptionalDrawState state;
    // Writing to m_value directly leaves the flag down, so the fill keeps a null paint method even
    // though "base" exists.
    state.m_fill.m_value = Painted("base");
    state.m_stroke.Set(Painted("base"));
    state.ResolveReferences(*document);
    EXPECT_EQ(state.m_fill.m_value.m_paintMethod, nullptr);
    EXPECT_EQ(state.m_stroke.m_value.m_paintMethod, base);
}

TEST(VectorImageTest, UseCyclesDrawEachNodeOnceAndEnd)
{
    std::unique_ptr<Document> document(NewDocument());
    // <g id="a"><circle/><use href="#a"/><g id="b"><use href="#b"/><rect/></g></g>
    GeometryGroup* a = AddTo(*document, new GeometryGroup(*document));
    document->SetNamedRenderable("a", a);
    Ellipse* circle = AddTo(*a, new Ellipse(*document));
    circle->m_cx = 5, circle->m_rx = circle->m_ry = 5;
    GeometryGroup* again = AddUse(*a, "a");
    // The large shift makes a wrong second entry into "a" visible: the circle would be counted
    // again near x = 1000 and widen the document's box.
    again->GetDrawState().m_transform.Set(AffineTransform(1, 0, 0, 1, 1000, 0));
    GeometryGroup* b = AddTo(*a, new GeometryGroup(*document));
    document->SetNamedRenderable("b", b);
    AddUse(*b, "b");
    Rectangle* rect = AddTo(*b, new Rectangle(*document));
    rect->m_right = rect->m_bottom = 2;
    // A use of a use of itself.
    GeometryGroup* loop = AddUse(*document, "loop");
    // The use was built first, so its child follows the empty "loop" entry. Registering the use
    // under that id makes it its own child.
    document->SetNamedRenderable("loop", loop);

    // The repeated use is entered once more (it is a new group) but does not enter "a" again.
    EXPECT_EQ(Render(*document), (Ops{"ellipse 5 0 5 5", "end", "begin fill 1 stroke 0 width 1 [0 0 2 2]",
                                      "M 0 0", "L 2 0", "L 2 2", "L 0 2", "Z", "end"}));
    // The circle's box (0, -5, 10, 5) already contains the rectangle, and its top is raised to 0.
    EXPECT_EQ(document->GetBounds(), Rect(0, 0, 10, 5));
}

TEST(VectorImageTest, RunawayUseGraphsStayBounded)
{
    // Forty levels that each use the level below twice would draw 2^40 shapes.
    std::unique_ptr<Document> wide(NewDocument());
    // The leaf is owned by the document but not added as a child, so it is reached solely through
    // its name.
    Ellipse* leaf = new Ellipse(*wide);
    leaf->m_rx = leaf->m_ry = 1;
    wide->SetNamedRenderable("l0", leaf);
    for (int level = 1; level <= 40; ++level)
    {
        GeometryGroup* group = new GeometryGroup(*wide);
        const std::string below = "l" + std::to_string(level - 1);
        // Both uses share the entry for the level below, so the graph grows by three groups per
        // level while the number of routes to the leaf doubles.
        AddUse(*group, below.c_str());
        AddUse(*group, below.c_str());
        wide->SetNamedRenderable(("l" + std::to_string(level)).c_str(), group);
    }
    AddUse(*wide, "l40");

    // A chain of uses far deeper than any drawing nests.
    std::unique_ptr<Document> deep(NewDocument());
    Ellipse* bottom = new Ellipse(*deep);
    bottom->m_rx = bottom->m_ry = 1;
    deep->SetNamedRenderable("d0", bottom);
    // Each level nests two groups, the named one and the use inside it, so the leaf lies about
    // 40000 groups down. A walk that recursed all the way could exhaust the stack.
    for (int level = 1; level <= 20000; ++level)
    {
        GeometryGroup* group = new GeometryGroup(*deep);
        AddUse(*group, ("d" + std::to_string(level - 1)).c_str());
        deep->SetNamedRenderable(("d" + std::to_string(level)).c_str(), group);
    }
    AddUse(*deep, "d20000");

    // An unbounded walk of either would not end in any time a test run has, and the bounds walk
    // draws nothing to count: its bound is the test's own time limit. (A wall-clock bound failed on
    // a loaded machine under the sanitizers.)
    for (Document* document : {wide.get(), deep.get()})
    {
        CountingRenderer renderer;
        document->Render(ValueDrawState(), renderer);
        // The returned box is not checked; what matters is that the call comes back.
        document->GetBounds();
        // The limit is 2097152 primitives, a ceiling for a cut-off walk. It does not say how many
        // shapes such a walk should draw.
        EXPECT_LT(renderer.m_primitives, size_t(1) << 21);
    }

    // The limits belong to one walk: the next render of a small document is complete again.
    std::unique_ptr<Document> small(NewDocument());
    Ellipse* dot = AddTo(*small, new Ellipse(*small));
    dot->m_rx = dot->m_ry = 1;
    EXPECT_EQ(Render(*small), (Ops{"ellipse 0 0 1 1", "end"}));
}

TEST(VectorImageTest, DocumentOwnsWhatIsRegisteredWithIt)
{
    // Run under the leak checker: everything made here is freed with the document, once.
    std::unique_ptr<Document> document(NewDocument());
    GeometryGroup* defs = new GeometryGroup(*document); // registered, linked nowhere
    Path* path = AddTo(*defs, new Path(*document));
    document->SetNamedRenderable("p", path);
    // Dropping the references unlinks the path but does not delete it: the document's own list
    // still holds it, as the check of GetRenderables below shows.
    defs->GetChildren().clear();
    ComplexPaintMethod* adopted = new ComplexPaintMethod();
    document->SetPaintMethod("g", adopted);
    // The same method under two ids must still be freed once. Ownership is kept in a set of
    // pointers, where a second insertion changes nothing.
    document->SetPaintMethod("alias", adopted);
    // Replacing the entry for "g" changes the map alone. The adopted method stays owned by the
    // document and can still be found as "alias".
    document->SetPaintMethod("g", document->CreatePaintMethod(ComplexPaintMethod::Type_Radial));
    // The nodes appear in creation order, unlinked ones included, and the document does not list
    // itself, which would make it delete itself.
    EXPECT_EQ(document->GetRenderables(), (std::vector<IRenderable*>{defs, path}));
    EXPECT_EQ(&path->GetDocument(), document.get());
    EXPECT_EQ(&document->GetDocument(), document.get());
    // Being registered is not the same as being drawn: the root has no children, so nothing is
    // replayed.
    EXPECT_EQ(Render(*document), Ops{});
}
