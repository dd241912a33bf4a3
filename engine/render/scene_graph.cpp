/*
 * Supplies the geometry behind draw order: growing boxes, choosing one of eight sort axes for a
 * surface, and ordering surface copies by depth. The list copies a surface's axis as it stands, so
 * working it out again on the source does not reach the copy. Adding appends in slot order, so
 * DepthSort has to run after the last add.
 */
#include "engine/render/scene_graph.h"

#include <algorithm>
#include <limits>

namespace Plinth
{
namespace Renderer
{
// The index adds 4 for a negative x, 2 for y and 1 for z, so entry 5 is (-1, 1, -1).
// GetSortAxisForVector must keep to the same numbering.
const _Vector3<float> g_sortAxisDirections[8] = {
    {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1},
};

SceneAABB::SceneAABB() : m_localMin(1e9f, 1e9f, 1e9f), m_localMax(-1e9f, -1e9f, -1e9f) {}

void SceneAABB::BeginAddingLocalPoints()
{
    // Minimum above maximum marks an empty box, and lets the first point set both corners.
    m_localMin = _Vector3<float>(1e9f, 1e9f, 1e9f);
    m_localMax = _Vector3<float>(-1e9f, -1e9f, -1e9f);
    m_dirty = true;
}

void SceneAABB::AddLocalPoint(const _Vector3<float>& p)
{
    m_localMax.x = p.x > m_localMax.x ? p.x : m_localMax.x;
    m_localMax.y = p.y > m_localMax.y ? p.y : m_localMax.y;
    m_localMax.z = p.z > m_localMax.z ? p.z : m_localMax.z;
    m_localMin.x = p.x < m_localMin.x ? p.x : m_localMin.x;
    m_localMin.y = p.y < m_localMin.y ? p.y : m_localMin.y;
    m_localMin.z = p.z < m_localMin.z ? p.z : m_localMin.z;
    m_dirty = true;
}

bool SceneAABB::IsNearestToView(const SceneAABB& other, const _Vector3<float>& eye,
                                const _Vector3<float>& direction, unsigned a, unsigned b) const
{
    // Adding local points does not move the world corners, so they must be up to date before a
    // sort.
    const _Vector3<float> mine = (m_worldMin + m_worldMax) * 0.5f;
    const _Vector3<float> theirs = (other.m_worldMin + other.m_worldMax) * 0.5f;
    // A distance that is not a number would make the order intransitive (and std::sort may then run
    // off the array), so it counts as the nearest possible.
    float d0 = (mine - eye).Dot(direction);
    float d1 = (theirs - eye).Dot(direction);
    d0 = d0 != d0 ? -std::numeric_limits<float>::infinity() : d0;
    d1 = d1 != d1 ? -std::numeric_limits<float>::infinity() : d1;
    if (d0 < d1)
        return true;
    if (d0 > d1)
        return false;
    return a < b;
}

int DrawSurface_Ref::CalculateSorting(Scenegraph* scene)
{
    _Vector3<float> v = scene ? scene->m_eyeDirection : _Vector3<float>();
    if (m_reverse)
        v = v * -1.0f;
    _Matrix44<float> t;
    _Matrix44<float>::Transpose44(m_worldMatrix, t);
    // This is v dotted with world elements 0 to 2, 4 to 6 and 8 to 10. Translation plays no part,
    // and a positive scale changes lengths but not the signs that pick the axis.
    const _Vector3<float> local(v.x * t.m[0] + v.y * t.m[4] + v.z * t.m[8], v.x * t.m[1] + v.y * t.m[5] + v.z * t.m[9],
                                v.x * t.m[2] + v.y * t.m[6] + v.z * t.m[10]);
    m_sortAxis = Scenegraph::GetSortAxisForVector(local);
    return m_sortAxis;
}

void DrawList::Clear()
{
    m_count = 0;
}

void DrawList::AddDrawSurfaceByMakingACopy(DrawSurface_Ref* surface)
{
    if (!surface)
        return;
    if (m_count + 1 > m_capacity)
    {
        // Resizing can move the slots, so pointers into m_surfaces may not outlast an add.
        m_capacity += m_growthStep;
        m_surfaces.resize(m_capacity);
        m_order.resize(m_capacity);
    }
    DrawSurface_Ref& slot = m_surfaces[m_count];
    slot.m_flag = surface->m_flag;
    slot.m_reverse = surface->m_reverse;
    slot.m_bounds = surface->m_bounds;
    slot.m_userData = surface->m_userData;
    slot.m_worldMatrix = surface->m_worldMatrix;
    slot.m_sortAxis = surface->m_sortAxis;
    slot.m_erased = surface->m_erased;
    slot.m_omniLights = surface->m_omniLights;
    m_order[m_count] = m_count;
    ++m_count;
}

void DrawList::DepthSort(const _Vector3<float>& eye, const _Vector3<float>& direction)
{
    // The operands are swapped: u comes first when v is the nearer, which puts the farthest first.
    // Erased slots are sorted along with the rest.
    std::sort(m_order.begin(), m_order.begin() + m_count, [&](uint32_t u, uint32_t v) {
        return m_surfaces[v].m_bounds.IsNearestToView(m_surfaces[u].m_bounds, eye, direction, u, v);
    });
}

void DrawList::Erase(unsigned index)
{
    if (index < m_count)
        m_surfaces[index].m_erased = true;
}

Scenegraph::Scenegraph()
{
    m_lightDirection0 = _Vector3<float>(1.0f, -1.0f, 0.2f);
    m_lightDirection0.Normalise();
    m_lightDirection1 = _Vector3<float>(-0.0f, 0.5f, -1.0f);
    m_lightDirection1.Normalise();
}

int Scenegraph::GetSortAxisForVector(const _Vector3<float>& v)
{
    // Checked first because comparisons with NaN are false, which below would count as negative.
    if (v.x != v.x || v.y != v.y || v.z != v.z)
        return 0;
    // Negative zero counts as positive; (0.3, -0.2, -0.9) gives 0 + 2 + 1 = 3.
    const int x = v.x >= 0.0f ? 0 : 4;
    const int y = v.y >= 0.0f ? 0 : 2;
    const int z = v.z >= 0.0f ? 0 : 1;
    return x + y + z;
}
} // namespace Renderer
} // namespace Plinth
