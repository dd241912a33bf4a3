/*
 * Builds convex outlines from rectangles and ellipses, answers point and box queries on them, and
 * clips polygons against them. Edits mark the cached bounding box and edge planes dirty, and
 * queries rebuild whichever they read. Hull-with-hull clipping passes the polygon between two
 * buffers, one plane at a time, with a tolerance band around each plane, while fan clipping works
 * inside the caller's array with an exact sign test. Both rest on the signed distance from Dot and
 * the blending in Interpolate, and on the clipping hull being clockwise, because the planes of a
 * counter-clockwise one face outwards.
 */
#include "engine/render/ui_convex_hull.h"

#include <cmath>

namespace Plinth
{
namespace Lattice
{
namespace Clipping
{

namespace
{

// Hull-with-hull clipping keeps vertices within this distance of a plane, so that shared edges do
// not produce slivers of new vertices.
constexpr float c_onPlaneTolerance = 1e-5f;

// A difference exactly equal to the tolerance already counts as different. NaN fails both tests
// and comes out as 0, the same as equal.
int CompareFloats(float a, float b, float tolerance)
{
    const float difference = a - b;
    if (difference >= tolerance)
    {
        return 1;
    }
    if (difference <= -tolerance)
    {
        return -1;
    }
    return 0;
}

_Vector2<float> PositionOf(const VertBatchVertex& vertex)
{
    return _Vector2<float>(vertex.x, vertex.y);
}

// One Sutherland-Hodgman step with the on-plane tolerance: a vertex on the plane is kept and never
// makes a crossing point.
void ClipByPlane(const UIConvexHull& input, const UIConvexHull::Plane& plane, UIConvexHull& output)
{
    const uint32_t count = input.GetVertexCount();
    // The output must be a different hull from the input, because this would empty the polygon
    // before it is read.
    output.Clear();
    if (count == 0)
    {
        return;
    }
    output.SetVertexCount(count);
    output.SetVertexCount(0);
    const VertBatchVertex* vertices = input.GetVertexConstPtr();

    uint32_t written = 0;
    auto append = [&](const VertBatchVertex& vertex)
    {
        // Grows the hull before indexing into it, so `written` equals the output's vertex count
        // between calls.
        output.SetVertexCount(written + 1);
        output[written++] = vertex;
    };

    // Starting from the last vertex makes the first pass of the loop handle the closing edge.
    float previousDistance = Dot(plane, PositionOf(vertices[count - 1]));
    for (uint32_t i = 0; i < count; ++i)
    {
        const VertBatchVertex& previous = vertices[i == 0 ? count - 1 : i - 1];
        const VertBatchVertex& current = vertices[i];
        const float distance = Dot(plane, PositionOf(current));
        const bool previousOn =
            previousDistance > -c_onPlaneTolerance && previousDistance < c_onPlaneTolerance;
        const bool currentOn = distance > -c_onPlaneTolerance && distance < c_onPlaneTolerance;
        const bool previousInside = previousDistance >= c_onPlaneTolerance;
        const bool currentInside = distance >= c_onPlaneTolerance;
        // An end inside the band is kept as a vertex itself, so a crossing there would nearly
        // duplicate it. For the plane x <= 10, an edge from x = 5 to x = 15 has distances 5 and -5
        // and crosses at t = 0.5, while one from x = 10 to x = 15 has 0 and -5 and adds nothing.
        if (!previousOn && !currentOn && previousInside != currentInside)
        {
            VertBatchVertex crossing;
            ClipEdge(previous, current, plane, crossing);
            append(crossing);
        }
        // Runs after the crossing is appended, because the crossing lies between the previous
        // vertex and this one and the outline must stay in order.
        if (distance > -c_onPlaneTolerance)
        {
            append(current);
        }
        previousDistance = distance;
    }
}

// The texture corners of a four-vertex hull made from a rectangle; other hulls keep theirs.
void SetCornerUVs(float leftU, float topV, float rightU, float bottomV, UIConvexHull& hull)
{
    // The rectangle functions call this without checking: a rectangle with no area has left the
    // hull empty and ends here.
    if (hull.GetVertexCount() != 4)
    {
        return;
    }
    VertBatchVertex* vertices = hull.GetVertexPtr();
    vertices[UIConvexHull::s_vertIndexTopLeft].u = leftU;
    vertices[UIConvexHull::s_vertIndexTopLeft].v = topV;
    vertices[UIConvexHull::s_vertIndexTopRight].u = rightU;
    vertices[UIConvexHull::s_vertIndexTopRight].v = topV;
    vertices[UIConvexHull::s_vertIndexBottomRight].u = rightU;
    vertices[UIConvexHull::s_vertIndexBottomRight].v = bottomV;
    vertices[UIConvexHull::s_vertIndexBottomLeft].u = leftU;
    vertices[UIConvexHull::s_vertIndexBottomLeft].v = bottomV;
}
} // namespace

const VertBatchVertex UIConvexHull::s_defaultVertex = {0.0f,   0.0f,   0.0f,   0.0f, 0.0f, 255.0f,
                                                       255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f};

// Const does not stop queries from filling the mutable caches, so the rule of one thread at a time
// covers this shared object too.
const UIConvexHull UIConvexHull::Empty;

UIConvexHull::UIConvexHull(uint32_t vertexCount)
{
    m_vertices.resize(vertexCount, s_defaultVertex);
}

// Leaves the caches as they are, unlike both index forms, so reading many vertices through this
// pointer does not force a rebuild.
const VertBatchVertex* UIConvexHull::GetVertexConstPtr() const
{
    return m_vertices.size() == 0 ? nullptr : m_vertices.data();
}

VertBatchVertex* UIConvexHull::GetVertexPtr()
{
    // The caches are marked when the pointer is handed out, not when it is written through. After
    // a query has rebuilt them, fetch the pointer again before writing more, or the box and planes
    // keep describing the old outline.
    _MarkDirty();
    return m_vertices.size() == 0 ? nullptr : m_vertices.data();
}

VertBatchVertex& UIConvexHull::operator[](uint32_t index)
{
    _MarkDirty();
    return m_vertices[index];
}

const VertBatchVertex& UIConvexHull::operator[](uint32_t index) const
{
    // Both index forms count as a change; the caches are recomputed on the next query.
    m_boundsDirty = true;
    m_planesDirty = true;
    return m_vertices[index];
}

void UIConvexHull::SetVertexCount(uint32_t count)
{
    _MarkDirty();
    m_vertices.resize(count, s_defaultVertex);
}

void UIConvexHull::Reserve(uint32_t count)
{
    m_vertices.reserve(count);
    // May reallocate the plane list, which invalidates plane iterators taken earlier.
    m_planes.reserve(count);
}

void UIConvexHull::Clear()
{
    _MarkDirty();
    m_vertices.clear();
}

void UIConvexHull::_UpdateBounds() const
{
    if (!m_boundsDirty)
    {
        return;
    }
    const uint32_t count = m_vertices.size();
    // Without this case an emptied hull would keep the box of its previous outline.
    if (count == 0)
    {
        m_min = _Vector2<float>();
        m_max = _Vector2<float>();
    }
    else
    {
        // Seeding from a real vertex matters: starting at zero would stretch the box of a hull
        // from (5, 5) to (10, 10) back to the origin.
        m_min = PositionOf(m_vertices[0]);
        m_max = m_min;
        for (uint32_t i = 1; i < count; ++i)
        {
            const VertBatchVertex& vertex = m_vertices[i];
            m_min.x = vertex.x < m_min.x ? vertex.x : m_min.x;
            m_min.y = vertex.y < m_min.y ? vertex.y : m_min.y;
            m_max.x = vertex.x > m_max.x ? vertex.x : m_max.x;
            m_max.y = vertex.y > m_max.y ? vertex.y : m_max.y;
        }
    }
    m_boundsDirty = false;
}

void UIConvexHull::_UpdatePlanes() const
{
    if (!m_planesDirty)
    {
        return;
    }
    // Cleared even when too few vertices remain to build new planes, so none survive from an
    // earlier outline.
    m_planes.clear();
    const uint32_t count = m_vertices.size();
    if (count >= 3)
    {
        m_planes.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const VertBatchVertex& from = m_vertices[i];
            const VertBatchVertex& to = m_vertices[i + 1 == count ? 0 : i + 1];
            // The edge direction turned a quarter turn, which points inwards for clockwise outlines.
            _Vector2<float> normal(from.y - to.y, to.x - from.x);
            // Unit length makes Dot return a distance in the units of the vertices, which the
            // fixed tolerance depends on.
            normal.Normalise();
            // For the rectangle (0, 0) to (10, 10), the right edge runs from (10, 0) to (10, 10).
            // Its raw normal (-10, 0) becomes (-1, 0) and the distance is -10, so the point (4, 3)
            // gives -4 + 10 = 6, its distance from that edge.
            m_planes.push_back(Plane(normal, normal.x * from.x + normal.y * from.y));
        }
    }
    m_planesDirty = false;
}

void UIConvexHull::GetMinMax(_Vector2<float>& minimum, _Vector2<float>& maximum) const
{
    _UpdateBounds();
    minimum = m_min;
    maximum = m_max;
}

PlinthRectangleT<float> UIConvexHull::GetBounds() const
{
    _UpdateBounds();
    return PlinthRectangleT<float>(m_min.x, m_min.y, m_max.x, m_max.y);
}

void UIConvexHull::Translate(float dx, float dy)
{
    // The planes go stale too: their normals stay the same under a move, but their distances do
    // not.
    _MarkDirty();
    const uint32_t count = m_vertices.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        m_vertices[i].x += dx;
        m_vertices[i].y += dy;
    }
}

// The iterator points into the cached list, so it holds only until the hull changes and a later
// query rebuilds that list. Fetching begin and end back to back is fine in either order, because
// the second call finds the planes up to date.
UIConvexHull::PlaneIterator UIConvexHull::GetPlanesIterator() const
{
    _UpdatePlanes();
    return m_planes.cbegin();
}

UIConvexHull::PlaneIterator UIConvexHull::GetPlanesIteratorEnd() const
{
    _UpdatePlanes();
    return m_planes.cend();
}

bool UIConvexHull::IsPointInsideAABB(const _Vector2<float>& point) const
{
    _UpdateBounds();
    // An empty hull has a zero box, so the point (0, 0) passes here; IsPointInside turns such
    // hulls away by their vertex count.
    return m_min.x <= point.x && point.x <= m_max.x && m_min.y <= point.y && point.y <= m_max.y;
}

bool UIConvexHull::IsPointInside(const _Vector2<float>& point) const
{
    // The count test is needed because a hull without planes would fall through the loop and
    // report true. The box test is a cheap rejection before the planes are walked.
    if (m_vertices.size() < 3 || !IsPointInsideAABB(point))
    {
        return false;
    }
    for (PlaneIterator plane = GetPlanesIterator(), end = GetPlanesIteratorEnd(); plane != end; ++plane)
    {
        if (Dot(*plane, point) < 0.0f)
        {
            return false;
        }
    }
    return true;
}

void UIConvexHull::GetIntersection(const UIConvexHull& a, const UIConvexHull& b, UIConvexHull& result)
{
    UIConvexHull scratch;
    GetIntersection(a, b, result, scratch);
}

void UIConvexHull::GetIntersection(const UIConvexHull& a, const UIConvexHull& b, UIConvexHull& result,
                                   UIConvexHull& scratch)
{
    // Checked before anything is written, because the first clip overwrites scratch while `a` and
    // `b` are still needed.
    if (&scratch == &result || &scratch == &a || &scratch == &b)
    {
        result = Empty;
        return;
    }
    // A hull clipped by itself is itself, so it is copied without going through the planes. This
    // holds for fewer than three vertices as well.
    if (&a == &b)
    {
        if (&result != &a)
        {
            result = a;
        }
        return;
    }
    // Writing into an input while reading it would clip a half-changed polygon.
    UIConvexHull aliased;
    UIConvexHull& output = (&result == &a || &result == &b) ? aliased : result;

    if (a.IsEmpty() || b.IsEmpty() || !OverlapTestAABB(a, b))
    {
        result = Empty;
        return;
    }

    const PlaneIterator end = a.GetPlanesIteratorEnd();
    PlaneIterator plane = a.GetPlanesIterator();
    // One or two vertices make no planes, and the code below dereferences the first. `b` has no
    // such minimum and is clipped with whatever vertices it has.
    if (plane == end)
    {
        result = Empty;
        return;
    }
    ClipByPlane(b, *plane, scratch);
    const UIConvexHull* latest = &scratch;
    for (++plane; plane != end && !latest->IsEmpty(); ++plane)
    {
        // The buffers swap roles for each plane. With four planes the polygon goes to scratch,
        // output, scratch, output and needs no copy; with three it ends in scratch and is copied
        // below.
        UIConvexHull& next = latest == &scratch ? output : scratch;
        ClipByPlane(*latest, *plane, next);
        latest = &next;
    }
    // Also covers a polygon emptied by the first plane: the empty scratch then replaces whatever
    // the output held before.
    if (latest != &output)
    {
        output = *latest;
    }
    if (&output != &result)
    {
        result = output;
    }
}

void UIConvexHull::GetIntersectionTriFan(VertBatchVertex* vertices, uint32_t capacity, uint32_t& count) const
{
    if (count == 0 || m_vertices.size() < 3 || !vertices)
    {
        return;
    }
    // Vertices beyond the capacity are dropped before any clipping.
    if (count > capacity)
    {
        count = capacity;
    }
    for (PlaneIterator plane = GetPlanesIterator(), end = GetPlanesIteratorEnd(); plane != end && count != 0;
         ++plane)
    {
        // In-place Sutherland-Hodgman: unread vertices lie at or after `read`, and the write index
        // only catches up with it when a crossing and the vertex after it both have to be written;
        // then the unread tail moves up by one. The first vertex is kept aside because the closing
        // edge needs it after it may have been overwritten.
        const uint32_t n = count;
        const VertBatchVertex first = vertices[0];
        const float firstDistance = Dot(*plane, PositionOf(first));
        VertBatchVertex previous = first;
        float previousDistance = firstDistance;
        uint32_t write = 0;
        uint32_t shift = 0;
        uint32_t crossings = 0;
        bool full = false;
        for (uint32_t k = 0; k < n && !full; ++k)
        {
            const uint32_t read = k + shift;
            // Copied by value, because the slot being read can be the one the crossing is written
            // to next.
            const VertBatchVertex current = vertices[read];
            const float distance = Dot(*plane, PositionOf(current));
            // There is no tolerance here, and a distance of 0 is inside. A vertex exactly on the
            // plane followed by an outside one gives a crossing at t = 0, a second vertex in the
            // same place.
            const bool inside = distance >= 0.0f;
            const bool previousInside = previousDistance >= 0.0f;
            // At k = 0 `previous` is the same vertex, and the closing edge is left until after the
            // loop.
            if (k > 0 && inside != previousInside)
            {
                if (write >= capacity)
                {
                    full = true;
                    break;
                }
                // One distance is at least 0 and the other below it, so the divisor cannot be
                // zero. Distances -3 and 5 give t = -3 / -8 = 0.375.
                Interpolate(previous, current, previousDistance / (previousDistance - distance),
                            vertices[write]);
                if (inside)
                {
                    // Take (2, 2), (12, 2), (8, 8), (2, 8) against x <= 10. The second vertex is
                    // replaced by the crossing (10, 2), so write and read are both 2 at the third.
                    // The crossing (10, 5) takes slot 2, (2, 8) moves from slot 3 to 4, and (8, 8)
                    // goes into slot 3, giving five vertices.
                    if (write == read)
                    {
                        const uint32_t tailEnd = n + shift;
                        if (tailEnd >= capacity)
                        {
                            ++write;
                            full = true;
                            break;
                        }
                        // Walks from the end so that no vertex is overwritten before it has moved.
                        // The slot at `read` needs no move, as `current` holds its copy.
                        for (uint32_t i = tailEnd; i > read + 1; --i)
                        {
                            vertices[i] = vertices[i - 1];
                        }
                        ++shift;
                    }
                    if (write + 1 >= capacity)
                    {
                        ++write;
                        full = true;
                        break;
                    }
                    vertices[write + 1] = current;
                    write += 2;
                }
                else
                {
                    ++write;
                }
                ++crossings;
            }
            else if (inside)
            {
                vertices[write++] = current;
            }
            previous = current;
            previousDistance = distance;
            // A polygon that exactly fills the array also stops here; a closing crossing would
            // have no slot anyway.
            if (write >= capacity)
            {
                full = true;
            }
        }
        // A convex outline that crosses a plane does so twice, so a single crossing in the loop
        // puts the other on the closing edge. For (-2, 2), (8, 2), (8, 8), (2, 8) against x >= 0,
        // the loop finds (0, 2), and the edge from (2, 8) back to (-2, 2) gives t = 2 / 4 and the
        // point (0, 5).
        if (!full && crossings == 1 && write > 0)
        {
            const bool lastInside = previousDistance >= 0.0f;
            const bool firstInside = firstDistance >= 0.0f;
            if (lastInside != firstInside && write < capacity)
            {
                Interpolate(previous, first, previousDistance / (previousDistance - firstDistance),
                            vertices[write]);
                ++write;
            }
        }
        // The next plane clips this shorter or longer polygon. Two crossings come with at least
        // one dropped vertex, so a convex polygon grows by at most one vertex per plane.
        count = write;
    }
}

float Dot(const UIConvexHull::Plane& plane, const _Vector2<float>& point)
{
    return plane.x * point.x + plane.y * point.y - plane.distance;
}

// Each output field depends on the same field of the inputs alone, so `out` may be `a` or `b`. The
// fields nx, ny and nz are blended like the rest and not rescaled to unit length.
void Interpolate(const VertBatchVertex& a, const VertBatchVertex& b, float t, VertBatchVertex& out)
{
    const float s = 1.0f - t;
    out.x = a.x * s + b.x * t;
    out.y = a.y * s + b.y * t;
    out.z = a.z * s + b.z * t;
    out.u = a.u * s + b.u * t;
    out.v = a.v * s + b.v * t;
    out.r = a.r * s + b.r * t;
    out.g = a.g * s + b.g * t;
    out.b = a.b * s + b.b * t;
    out.a = a.a * s + b.a * t;
    out.nx = a.nx * s + b.nx * t;
    out.ny = a.ny * s + b.ny * t;
    out.nz = a.nz * s + b.nz * t;
}

bool ClipEdge(const VertBatchVertex& a, const VertBatchVertex& b, const UIConvexHull::Plane& plane,
              VertBatchVertex& out)
{
    const float da = Dot(plane, PositionOf(a));
    const float db = Dot(plane, PositionOf(b));
    if (da - db == 0.0f)
    {
        out = a;
        return false;
    }
    // Nothing limits t to the range 0 to 1, so for ends on the same side the point lies on the
    // edge's extension. ClipByPlane calls this just for ends on opposite sides, and can therefore
    // ignore the return value.
    Interpolate(a, b, da / (da - db), out);
    return true;
}

bool OverlapTestAABB(const UIConvexHull& a, const UIConvexHull& b)
{
    _Vector2<float> aMin;
    _Vector2<float> aMax;
    _Vector2<float> bMin;
    _Vector2<float> bMax;
    a.GetMinMax(aMin, aMax);
    b.GetMinMax(bMin, bMax);
    return !(bMin.x > aMax.x || bMax.x < aMin.x || bMin.y > aMax.y || bMax.y < aMin.y);
}

void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle, UIConvexHull& hull)
{
    // The negated comparison also catches NaN, which a plain `<= 0` would let through.
    if (!(rectangle.right - rectangle.left > 0.0f) || !(rectangle.bottom - rectangle.top > 0.0f))
    {
        hull.Clear();
        return;
    }
    hull.SetVertexCount(4);
    VertBatchVertex* vertices = hull.GetVertexPtr();
    const float xs[4] = {rectangle.left, rectangle.right, rectangle.right, rectangle.left};
    const float ys[4] = {rectangle.top, rectangle.top, rectangle.bottom, rectangle.bottom};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The resize keeps vertices the hull already had, so each is reset, or old colours and
        // texture coordinates would remain.
        vertices[i] = UIConvexHull::s_defaultVertex;
        vertices[i].x = xs[i];
        vertices[i].y = ys[i];
    }
}

void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle, float leftU, float topV,
                                float rightU, float bottomV, UIConvexHull& hull)
{
    SetConvexHullFromRectangle(rectangle, hull);
    // Must follow the rectangle call, which resets u and v to zero.
    SetCornerUVs(leftU, topV, rightU, bottomV, hull);
}

void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle, const _Vector2<float>& uvPosition,
                                const _Vector2<float>& uvSize, UIConvexHull& hull)
{
    SetConvexHullFromRectangle(rectangle, hull);
    SetConvexHullUVs(uvPosition, uvSize, hull);
}

void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle,
                                const PlinthRectangleT<float>& uvRectangle, UIConvexHull& hull)
{
    SetConvexHullFromRectangle(rectangle, uvRectangle.left, uvRectangle.top, uvRectangle.right,
                               uvRectangle.bottom, hull);
}

void SetConvexHullUVs(const _Vector2<float>& uvPosition, const _Vector2<float>& uvSize, UIConvexHull& hull)
{
    SetCornerUVs(uvPosition.x, uvPosition.y, uvPosition.x + uvSize.x, uvPosition.y + uvSize.y, hull);
}

void SetConvexHullFromEllipse(const PlinthRectangleT<float>& rectangle, uint32_t vertexCount,
                              UIConvexHull& hull)
{
    // A count of 0 gives an empty hull: the pointer below is then null, but the loop does not run.
    hull.SetVertexCount(vertexCount);
    VertBatchVertex* vertices = hull.GetVertexPtr();
    const double centreX = (double(rectangle.left) + double(rectangle.right)) / 2.0;
    const double centreY = (double(rectangle.top) + double(rectangle.bottom)) / 2.0;
    const double radiusX = (double(rectangle.right) - double(rectangle.left)) / 2.0;
    const double radiusY = (double(rectangle.bottom) - double(rectangle.top)) / 2.0;
    const double pi = 3.14159265358979323846;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // Dividing by the full count stops the last vertex one step short of the first, so the
        // start is not repeated. With y pointing down, growing angles run clockwise, as the planes
        // need.
        const double angle = (360.0 * double(i) / double(vertexCount)) * pi / 180.0;
        vertices[i] = UIConvexHull::s_defaultVertex;
        vertices[i].x = static_cast<float>(centreX + radiusX * std::cos(angle));
        vertices[i].y = static_cast<float>(centreY + radiusY * std::sin(angle));
    }
}

int GetIntersectionResult(const UIConvexHull::Plane& plane, const PlinthRectangleT<float>& rectangle)
{
    const _Vector2<float> corners[4] = {_Vector2<float>(rectangle.left, rectangle.top),
                                        _Vector2<float>(rectangle.right, rectangle.top),
                                        _Vector2<float>(rectangle.right, rectangle.bottom),
                                        _Vector2<float>(rectangle.left, rectangle.bottom)};
    bool anyInside = false;
    bool anyOutside = false;
    for (const _Vector2<float>& corner : corners)
    {
        const int side = CompareFloats(Dot(plane, corner), 0.0f, c_onPlaneTolerance);
        anyInside = anyInside || side == 1;
        anyOutside = anyOutside || side == -1;
    }
    // Corners on the plane do not count as outside, so a rectangle lying along it from within is
    // still 1. Touching from outside gives 2: against x <= 10, a rectangle from x = 10 to 14 has
    // distances 0 and -4.
    if (!anyOutside)
    {
        return 1;
    }
    return anyInside ? 0 : 2;
}

int GetIntersectionResult(const UIConvexHull& hull, const PlinthRectangleT<float>& rectangle)
{
    // A hull without planes skips the loop and reports 1 for every rectangle.
    int result = 1;
    for (UIConvexHull::PlaneIterator plane = hull.GetPlanesIterator(), end = hull.GetPlanesIteratorEnd();
         plane != end; ++plane)
    {
        const int side = GetIntersectionResult(*plane, rectangle);
        if (side == 2)
        {
            return 2;
        }
        // Does not end the loop, because a later plane may still put the rectangle wholly outside.
        if (side == 0)
        {
            result = 0;
        }
    }
    return result;
}

} // namespace Clipping
} // namespace Lattice
} // namespace Plinth
