#pragma once

#include "engine/core/colour.h"
#include "engine/render/vert_batch_vertex.h"

#include <cstdint>

namespace Plinth
{
namespace Lattice
{
namespace Clipping
{
class UIConvexHull;
}
} // namespace Lattice

// The vertices of a textured widget whose shape is a clipped convex hull. The owner sets the dirty
// flag when the hull or the colour changed and rebuilds before it draws.
class UIVertexBufferHandler
{
public:
    // The hull's vertices in reverse order, all given the colour; none for a hull of fewer than three
    // vertices or a fully transparent colour.
    void UpdateFromHull(const Lattice::Clipping::UIConvexHull& hull, Colour colour);

    const VertBatchBuffer& GetVertices() const { return m_vertices; }
    // Room for count vertices.
    void Reserve(uint32_t count) { m_vertices.reserve(count); }
    bool IsDirty() const { return m_dirty != 0; }
    void SetDirty() { m_dirty = 1; }
    // No vertices and nothing to rebuild: for an owner that draws something else for a while.
    void Clear()
    {
        m_vertices.clear();
        m_dirty = 0;
    }

private:
    VertBatchBuffer m_vertices;
    int32_t m_dirty = 1;
};
} // namespace Plinth
