#pragma once

#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/render/tri_clipper_tree.h"
#include "engine/render/vert_batch_vertex.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
namespace Lattice
{
namespace Clipping
{

// A convex screen-space outline that UI drawing and touch areas are clipped to. The vertices run
// clockwise on a y-down screen (a rectangle: top-left, top-right, bottom-right, bottom-left), which
// makes every edge plane's normal point into the hull. Edge planes and the bounding box are cached
// and recomputed lazily after a change, so even the const queries write to the hull: one thread at a
// time.
class UIConvexHull
{
public:
    using Plane = _Plane<_Vector2<float>>;
    using PlaneIterator = std::vector<Plane>::const_iterator;

    // New vertices start as this: white, opaque, everything else zero.
    static const VertBatchVertex s_defaultVertex;
    static const UIConvexHull Empty;

    static constexpr uint32_t s_vertIndexTopLeft = 0;
    static constexpr uint32_t s_vertIndexTopRight = 1;
    static constexpr uint32_t s_vertIndexBottomRight = 2;
    static constexpr uint32_t s_vertIndexBottomLeft = 3;

    UIConvexHull() = default;
    explicit UIConvexHull(uint32_t vertexCount);
    ~UIConvexHull() = default;

    uint32_t GetVertexCount() const { return m_vertices.size(); }
    // Null when there are no vertices. The writable forms mark the caches dirty.
    const VertBatchVertex* GetVertexConstPtr() const;
    VertBatchVertex* GetVertexPtr();
    VertBatchVertex& operator[](uint32_t index);
    const VertBatchVertex& operator[](uint32_t index) const;
    void SetVertexCount(uint32_t count);
    void Clear();
    // Room for a hull of up to count vertices and its planes, so that setting one later makes nothing.
    void Reserve(uint32_t count);

    bool IsEmpty() const { return m_vertices.size() == 0; }
    bool IsValid() const { return m_vertices.size() >= 3; }

    // A hull without vertices reports a zero box at the origin.
    void GetMinMax(_Vector2<float>& minimum, _Vector2<float>& maximum) const;
    PlinthRectangleT<float> GetBounds() const;

    void Translate(float dx, float dy);

    // One plane per edge (none with fewer than three vertices), normals pointing inwards.
    PlaneIterator GetPlanesIterator() const;
    PlaneIterator GetPlanesIteratorEnd() const;

    // Points on an edge are inside.
    bool IsPointInside(const _Vector2<float>& point) const;
    bool IsPointInsideAABB(const _Vector2<float>& point) const;

    // `b` clipped by the planes of `a`. Vertices within 1e-5 of a plane are kept, so two hulls that
    // only share an edge give that edge (not a valid hull). `scratch` must be a hull of its own:
    // passing `result`, `a` or `b` as scratch gives an empty result.
    static void GetIntersection(const UIConvexHull& a, const UIConvexHull& b, UIConvexHull& result);
    static void GetIntersection(const UIConvexHull& a, const UIConvexHull& b, UIConvexHull& result,
                                UIConvexHull& scratch);

    // Clips the convex polygon in `vertices` (`count` of them, room for `capacity`) in place by every
    // plane of this hull, interpolating all vertex fields and never writing past `capacity`. A quad
    // clipped by an n-sided hull needs room for 4 + n vertices; fewer than three left means nothing
    // to draw. With no vertices, or a hull of fewer than three, the array is left as it is.
    void GetIntersectionTriFan(VertBatchVertex* vertices, uint32_t capacity, uint32_t& count) const;

private:
    void _MarkDirty()
    {
        m_boundsDirty = true;
        m_planesDirty = true;
    }
    void _UpdatePlanes() const;
    void _UpdateBounds() const;

    VertBatchBuffer m_vertices;
    mutable bool m_boundsDirty = true;
    mutable _Vector2<float> m_min;
    mutable _Vector2<float> m_max;
    mutable bool m_planesDirty = true;
    mutable std::vector<Plane> m_planes;
};

// Signed distance of the point from the plane: positive on the inner side.
float Dot(const UIConvexHull::Plane& plane, const _Vector2<float>& point);
// Every field as a * (1 - t) + b * t.
void Interpolate(const VertBatchVertex& a, const VertBatchVertex& b, float t, VertBatchVertex& out);
// Where edge a-b meets the plane, with all fields interpolated; false (and a copy of a) when the
// edge is parallel to the plane.
bool ClipEdge(const VertBatchVertex& a, const VertBatchVertex& b, const UIConvexHull::Plane& plane,
              VertBatchVertex& out);

// Whether the bounding boxes overlap; boxes that only touch count.
bool OverlapTestAABB(const UIConvexHull& a, const UIConvexHull& b);

// A rectangle of no width or height gives an empty hull.
void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle, UIConvexHull& hull);
void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle, float leftU, float topV,
                                float rightU, float bottomV, UIConvexHull& hull);
void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle, const _Vector2<float>& uvPosition,
                                const _Vector2<float>& uvSize, UIConvexHull& hull);
void SetConvexHullFromRectangle(const PlinthRectangleT<float>& rectangle,
                                const PlinthRectangleT<float>& uvRectangle, UIConvexHull& hull);
// Sets the texture coordinates of a four-vertex hull; other hulls are left alone.
void SetConvexHullUVs(const _Vector2<float>& uvPosition, const _Vector2<float>& uvSize, UIConvexHull& hull);
// `vertexCount` points on the ellipse inscribed in the rectangle, starting at angle 0 (the right end).
void SetConvexHullFromEllipse(const PlinthRectangleT<float>& rectangle, uint32_t vertexCount,
                              UIConvexHull& hull);

// How the rectangle lies against the hull or plane: 1 inside, 0 intersecting, 2 outside. Corners
// within 1e-5 of a plane count as on it.
int GetIntersectionResult(const UIConvexHull& hull, const PlinthRectangleT<float>& rectangle);
int GetIntersectionResult(const UIConvexHull::Plane& plane, const PlinthRectangleT<float>& rectangle);

} // namespace Clipping
} // namespace Lattice
} // namespace Plinth
