/*
 * Computes bounds for a graph of drawing nodes and plays the nodes into an IRenderer. Rendering
 * runs downwards: each group copies the state it inherits, applies its own and hands the result to
 * its children, until shapes issue the drawing calls. Bounds run upwards, with each child's
 * transformed box merged into its group's. Both walks pass through the same thread-local guard,
 * because named references can share groups or form cycles. The Document owns the registered nodes
 * and the paint methods, and resolves ids to them.
 */
#include "engine/resources/vector_image.h"

#include <algorithm>
#include <cstddef>

namespace Plinth
{
namespace VectorImageDOM
{
namespace
{
using Rect = PlinthRectangleT<float>;

// `use` references make the tree a graph: a use inside its own target would recurse without end, a
// long chain of uses would exhaust the stack, and nested uses each naming a group several times
// multiply the work exponentially. Each walk down the tree (a render or a bounds query) therefore
// keeps the groups it is inside, refuses to enter one of them again, stops descending past a depth
// no real drawing reaches, and visits a bounded number of nodes. The walk's state lives on the
// walking thread, so one built document can still be rendered from several threads at once.
constexpr unsigned kMaxGroupDepth = 256;
// This is 1,048,576 child visits for one outermost walk. Children beyond it are skipped without an
// error, so the result is partial.
constexpr size_t kMaxNodeVisits = size_t(1) << 20;

struct GroupWalk
{
    // Only the first depth entries are meaningful; the rest are never read.
    const IRenderable* groups[kMaxGroupDepth];
    unsigned depth = 0;
    size_t visits = 0;
};

// Bounds queries and renders share this one object per thread. A query made in the middle of a
// render therefore adds to the same depth and visit count, and sees the groups being rendered as
// already entered.
thread_local GroupWalk t_walk;

// Held while a group walks its children.
class ScopedGroupEntry
{
public:
    explicit ScopedGroupEntry(const IRenderable* group) : m_entered(t_walk.depth < kMaxGroupDepth)
    {
        // Depth 0 means this is the outermost group, so the budget starts afresh here and not at
        // nested groups.
        if (t_walk.depth == 0)
        {
            t_walk.visits = 0;
        }
        if (m_entered)
        {
            t_walk.groups[t_walk.depth++] = group;
        }
    }
    ~ScopedGroupEntry()
    {
        // A guard that was refused pushed nothing, so popping here would remove its parent's
        // entry.
        if (m_entered)
        {
            --t_walk.depth;
        }
    }
    // A copy would pop the same entry a second time.
    ScopedGroupEntry(const ScopedGroupEntry&) = delete;
    ScopedGroupEntry& operator=(const ScopedGroupEntry&) = delete;

    bool Entered() const { return m_entered; }

    // Whether the walk may go into this child: not a group it is already inside, and not past the
    // visit budget.
    static bool MayVisit(const IRenderable* child)
    {
        if (t_walk.visits >= kMaxNodeVisits)
        {
            return false;
        }
        // Counted before the cycle test, so refused groups use up the budget too.
        ++t_walk.visits;
        if (child->IsKindOf(IRenderable::Kind_GeometryGroup))
        {
            // Looks only at groups now being walked. A group used twice side by side is drawn
            // twice; one that is its own ancestor is refused.
            for (unsigned i = 0; i < t_walk.depth; ++i)
            {
                if (t_walk.groups[i] == child)
                {
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool m_entered;
};
} // namespace

// The result applies c first and then p, with x' = sx * x + shx * y + tx. If c moves by 10 in x
// and p scales by 2, tx becomes 20 and x = 1 maps to 22, the same as (1 + 10) * 2.
AffineTransform AffineTransform::Combine(const AffineTransform& c, const AffineTransform& p)
{
    AffineTransform r;
    r.sx = c.sx * p.sx + c.shy * p.shx;
    r.shy = c.sx * p.shy + c.shy * p.sy;
    r.shx = c.shx * p.sx + c.sy * p.shx;
    r.sy = c.shx * p.shy + c.sy * p.sy;
    r.tx = p.tx + c.tx * p.sx + c.ty * p.shx;
    r.ty = p.ty + c.tx * p.shy + c.ty * p.sy;
    return r;
}

void ColouringMode::ResolveReferences(Document& document)
{
    if (m_kind != Kind_PaintMethod)
    {
        return;
    }
    // An id that was not found leaves the pointer null, so a later call looks it up again.
    if (m_paintMethod == nullptr)
    {
        m_paintMethod = document.GetPaintMethod(m_referenceId);
    }
    if (m_paintMethod != nullptr)
    {
        m_paintMethod->ResolveReferences(document);
    }
}

void ComplexPaintMethod::ResolveReferences(Document& document)
{
    if (!m_inheritedId.IsEmpty())
    {
        ComplexPaintMethod* found = document.GetPaintMethod(m_inheritedId);
        // Emptied before the recursion, so a cycle of inherited ids ends.
        m_inheritedId = AsciiString();
        if (found != nullptr)
        {
            // Resolved first, so what is copied below already includes whatever the inherited
            // method took from its own chain and its defaults.
            found->ResolveReferences(document);
            // An id can name its own method, in which case there is nothing to copy.
            if (m_stops.empty() && found != this)
            {
                m_stops = found->m_stops;
            }
            if (m_units == Units_NotGiven)
            {
                m_units = found->m_units;
            }
            if (m_spread == Spread_NotGiven)
            {
                m_spread = found->m_spread;
            }
        }
    }
    // Reached with no value only when there was no inherited method, as a resolved one always has
    // units and spread set. The defaults must come last, or they would hide inherited values.
    if (m_units == Units_NotGiven)
    {
        m_units = Units_ObjectBoundingBox;
    }
    if (m_spread == Spread_NotGiven)
    {
        m_spread = Spread_Pad;
    }
}

// ---- BasicRenderable

BasicRenderable::BasicRenderable(Document& document) : BasicRenderable(document, true) {}

BasicRenderable::BasicRenderable(Document& document, bool registerWithDocument) : m_document(document)
{
    // Registration hands ownership to the document, so such nodes must come from new and must not
    // be deleted elsewhere. Document passes false for itself: it would otherwise delete itself,
    // and its list is not yet constructed when this base constructor runs.
    if (registerWithDocument)
    {
        document.m_renderables.push_back(this);
    }
}

Rect BasicRenderable::GetTransformedBounds() const
{
    const Rect b = GetBounds();
    // Moving "no box" somewhere must not make it a point there: an empty transformed group would
    // otherwise stretch its parent's box to its translation.
    if (!m_drawState.m_transform.m_set || IsEmptyBounds(b))
    {
        return b;
    }
    const AffineTransform& t = m_drawState.m_transform.m_value;
    Rect r;
    // Each product is smallest at one of the two edges, so taking the minimum per term gives the
    // extreme without computing four corners. With sx = -2, tx = 10, no shear and x from 1 to 3,
    // left is 4 and right is 8.
    r.left = t.tx + std::min(t.sx * b.left, t.sx * b.right) + std::min(t.shx * b.top, t.shx * b.bottom);
    r.right = t.tx + std::max(t.sx * b.left, t.sx * b.right) + std::max(t.shx * b.top, t.shx * b.bottom);
    r.top = t.ty + std::min(t.shy * b.left, t.shy * b.right) + std::min(t.sy * b.top, t.sy * b.bottom);
    r.bottom = t.ty + std::max(t.shy * b.left, t.shy * b.right) + std::max(t.sy * b.top, t.sy * b.bottom);
    return r;
}

// ---- GeometryGroup

GeometryGroup::GeometryGroup(Document& document) : BasicRenderable(document) {}

GeometryGroup::GeometryGroup(Document& document, bool registerWithDocument)
    : BasicRenderable(document, registerWithDocument)
{
}

void GeometryGroup::AddRenderable(const RenderableReference& reference)
{
    // Insertion order is drawing order. A reference may still have no target at this point; both
    // walks skip it until it has one.
    m_children.push_back(reference);
}

Rect GeometryGroup::GetBounds() const
{
    Rect bounds;
    ScopedGroupEntry entry(this);
    // At the depth limit the group reports an empty box, which its parent then ignores.
    if (!entry.Entered())
    {
        return bounds;
    }
    for (const RenderableReference& child : m_children)
    {
        const IRenderable* target = child.GetTarget();
        if (target == nullptr || !ScopedGroupEntry::MayVisit(target))
        {
            continue;
        }
        // This box is in the group's own coordinates. The group's transform is left to
        // GetTransformedBounds, so it is applied once.
        const Rect box = target->GetTransformedBounds();
        if (!IsEmptyBounds(box))
        {
            ExtendBounds(bounds, box);
        }
    }
    return bounds;
}

void GeometryGroup::Render(const ValueDrawState& inherited, IRenderer& renderer) const
{
    // Works on a copy, so changes made for this group do not reach its siblings.
    ValueDrawState state = inherited;
    state.Apply(m_drawState);
    ScopedGroupEntry entry(this);
    if (!entry.Entered())
    {
        return;
    }
    for (const RenderableReference& child : m_children)
    {
        const IRenderable* target = child.GetTarget();
        if (target != nullptr && ScopedGroupEntry::MayVisit(target))
        {
            target->Render(state, renderer);
        }
    }
}

// ---- Document

Document::Document() : GeometryGroup(*this, false) {}

Document::~Document()
{
    for (IRenderable* renderable : m_renderables)
    {
        delete renderable;
    }
    // Goes through the ownership collection and not the id map, where two ids may share a method
    // and an entry may be null.
    for (ComplexPaintMethod* method : m_ownedPaintMethods)
    {
        delete method;
    }
}

Rect Document::GetBounds() const
{
    if (!IsEmptyBounds(m_viewBox))
    {
        return m_viewBox;
    }
    // The qualified name is needed, as a plain call would come back to this function.
    Rect bounds = GeometryGroup::GetBounds();
    // Only the left and top edges are clamped: content from -5 to 20 reports 0 to 20.
    bounds.left = std::max(bounds.left, 0.0f);
    bounds.top = std::max(bounds.top, 0.0f);
    return bounds;
}

ComplexPaintMethod* Document::CreatePaintMethod(int32_t type)
{
    ComplexPaintMethod* method = new ComplexPaintMethod();
    method->m_type = type;
    // Owned from creation, so a method that never receives an id is still deleted.
    m_ownedPaintMethods.insert(method);
    return method;
}

void Document::SetPaintMethod(const AsciiString& id, ComplexPaintMethod* method)
{
    if (method != nullptr)
    {
        m_ownedPaintMethods.insert(method);
    }
    // The latest method given for an id wins. The one it replaces stays owned until the document
    // goes, so pointers to it remain valid.
    m_paintMethods[id] = method;
}

ComplexPaintMethod* Document::GetPaintMethod(const AsciiString& id)
{
    // An unknown id returns null, but operator[] also adds an empty entry for it, so even a lookup
    // modifies the document.
    return m_paintMethods[id];
}

void Document::SetNamedRenderable(const AsciiString& id, IRenderable* renderable)
{
    RenderableReference& entry = GetNamedRenderable(id);
    // The first target given for an id wins. An entry made earlier by a reference has no target
    // yet, and filling it here is what makes forward references work.
    if (entry.GetTarget() == nullptr)
    {
        entry.SetTarget(renderable);
    }
}

RenderableReference& Document::GetNamedRenderable(const AsciiString& id)
{
    auto found = m_namedRenderables.find(id);
    if (found == m_namedRenderables.end())
    {
        // Built in place: the entry is its own holder, and copies taken from it follow its address.
        found = m_namedRenderables.try_emplace(id, nullptr, true).first;
    }
    return found->second;
}

// ---- Shapes

Rect Line::GetBounds() const
{
    // The end points may come in either order, while a box needs left <= right and top <= bottom.
    return Rect(std::min(m_x1, m_x2), std::min(m_y1, m_y2), std::max(m_x1, m_x2), std::max(m_y1, m_y2));
}

void Line::Render(const ValueDrawState& inherited, IRenderer& renderer) const
{
    ValueDrawState state = inherited;
    // Both adjustments come before Apply, so the line's own settings are applied after them.
    state.m_fill.m_kind = ColouringMode::Kind_None;
    if (state.m_stroke.m_kind == ColouringMode::Kind_None)
    {
        state.m_stroke.m_kind = ColouringMode::Kind_Solid;
    }
    state.Apply(m_drawState);
    renderer.BeginPrimitive(state, GetBounds());
    renderer.MoveTo(_Vector2<float>(m_x1, m_y1));
    renderer.LineTo(_Vector2<float>(m_x2, m_y2));
    renderer.EndPath();
    renderer.EndPrimitive();
}

Rect Rectangle::GetBounds() const
{
    return Rect(m_left, m_top, m_right, m_bottom);
}

void Rectangle::Render(const ValueDrawState& inherited, IRenderer& renderer) const
{
    ValueDrawState state = inherited;
    state.Apply(m_drawState);
    renderer.BeginPrimitive(state, GetBounds());
    // One zero radius is enough to make all corners square. ClosePath below draws the left side in
    // both branches.
    if (m_rx == 0.0f || m_ry == 0.0f)
    {
        renderer.MoveTo(_Vector2<float>(m_left, m_top));
        renderer.LineTo(_Vector2<float>(m_right, m_top));
        renderer.LineTo(_Vector2<float>(m_right, m_bottom));
        renderer.LineTo(_Vector2<float>(m_left, m_bottom));
    }
    else
    {
        // Limits each radius to half the side: with a width of 10, an rx of 8 becomes 5 and the
        // straight part of the top shrinks to nothing.
        const float rx = std::min(m_rx, (m_right - m_left) / 2.0f);
        const float ry = std::min(m_ry, (m_bottom - m_top) / 2.0f);
        const _Vector2<float> radii(rx, ry);
        // Starts below the top-left corner; each arc and line pair then covers one corner and the
        // side after it.
        renderer.MoveTo(_Vector2<float>(m_left, m_top + ry));
        renderer.EllipseTo(radii, 0.0f, false, true, _Vector2<float>(m_left + rx, m_top));
        renderer.LineTo(_Vector2<float>(m_right - rx, m_top));
        renderer.EllipseTo(radii, 0.0f, false, true, _Vector2<float>(m_right, m_top + ry));
        renderer.LineTo(_Vector2<float>(m_right, m_bottom - ry));
        renderer.EllipseTo(radii, 0.0f, false, true, _Vector2<float>(m_right - rx, m_bottom));
        renderer.LineTo(_Vector2<float>(m_left + rx, m_bottom));
        renderer.EllipseTo(radii, 0.0f, false, true, _Vector2<float>(m_left, m_bottom - ry));
    }
    renderer.ClosePath();
    renderer.EndPrimitive();
}

Rect Ellipse::GetBounds() const
{
    return Rect(m_cx - m_rx, m_cy - m_ry, m_cx + m_rx, m_cy + m_ry);
}

void Ellipse::Render(const ValueDrawState& inherited, IRenderer& renderer) const
{
    // Written as a negated test so that a NaN radius is rejected too, which a <= 0 comparison
    // would let through.
    if (!(m_rx > 0.0f && m_ry > 0.0f))
    {
        return;
    }
    ValueDrawState state = inherited;
    state.Apply(m_drawState);
    renderer.DrawEllipse(state, _Vector2<float>(m_cx, m_cy), m_rx, m_ry);
    renderer.EndPrimitive();
}

// Has to run after m_points changes, because RenderPoints passes the stored box to the renderer
// without recomputing it.
void Polyline::UpdateBounds()
{
    m_bounds = Rect();
    if (m_points.empty())
    {
        return;
    }
    // Seeded from the first point, so no default edge can take part in the minimum and maximum.
    m_bounds = Rect(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
    for (const _Vector2<float>& point : m_points)
    {
        m_bounds.left = std::min(m_bounds.left, point.x);
        m_bounds.top = std::min(m_bounds.top, point.y);
        m_bounds.right = std::max(m_bounds.right, point.x);
        m_bounds.bottom = std::max(m_bounds.bottom, point.y);
    }
}

void Polyline::Render(const ValueDrawState& state, IRenderer& renderer) const
{
    RenderPoints(state, renderer, false);
}

void Polyline::RenderPoints(const ValueDrawState& inherited, IRenderer& renderer, bool closed) const
{
    // A single point draws nothing, although UpdateBounds still gives it a box of zero size.
    if (m_points.size() < 2)
    {
        return;
    }
    ValueDrawState state = inherited;
    state.Apply(m_drawState);
    renderer.BeginPrimitive(state, m_bounds);
    renderer.MoveTo(m_points[0]);
    for (size_t i = 1; i < m_points.size(); ++i)
    {
        renderer.LineTo(m_points[i]);
    }
    // The only difference between a polygon and a polyline: closing adds the edge from the last
    // point back to the first.
    if (closed)
    {
        renderer.ClosePath();
    }
    else
    {
        renderer.EndPath();
    }
    renderer.EndPrimitive();
}

void Polygon::Render(const ValueDrawState& state, IRenderer& renderer) const
{
    RenderPoints(state, renderer, true);
}

void Path::Render(const ValueDrawState& inherited, IRenderer& renderer) const
{
    ValueDrawState state = inherited;
    state.Apply(m_drawState);
    // The queue supplies both the box and the path calls, so this shape adds only the state and
    // the calls around them.
    renderer.BeginPrimitive(state, m_queue.GetBounds());
    m_queue.Replay(renderer);
    renderer.EndPath();
    renderer.EndPrimitive();
}
} // namespace VectorImageDOM
} // namespace Plinth
