/*
 * Builds a textured grid over the component's client rectangle and bends it with one growing ring.
 * Update ages the source, widens its radius and marks the triangles dirty; AddTriangles
 * interpolates the grid from the four corners and sends vertices through ProcessDistortion. The
 * push changes positions but not texture coordinates, so the picture stretches with the grid.
 * Property changes that affect the grid or its rectangle mark the triangles dirty too.
 */
#include "engine/ui/widgets/component_distortion_mesh.h"

#include "engine/ui/core/entity_system.h"

#include <cmath>

namespace Plinth
{
UIComponentTypeInfo ComponentDistortionMesh::TypeInfo(
    "ComponentDistortionMesh", GenerateCustomTypeId(), 1, &ComponentDistortionMesh::GetContracts,
    &ComponentTriangleList::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentDistortionMesh>("ComponentDistortionMesh"));

void ComponentDistortionMesh::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentDistortionMesh::ComponentDistortionMesh()
{
    m_gridColumns.Init(this, UIPropertyMap::Name("gridColumns"), 8u);
    m_gridRows.Init(this, UIPropertyMap::Name("gridRows"), 8u);
}

// Counts vertices, not quads. One quad needs 2, and AddTriangles divides by the count less one, so
// a count of 1 would divide by zero. 0 gives 2 and 9000 gives 512.
uint32_t ComponentDistortionMesh::ClampGrid(uint32_t value)
{
    return value < 3u ? 2u : value > 511u ? 512u : value;
}

void ComponentDistortionMesh::OnFinishedLoading()
{
    ComponentTriangleList::OnFinishedLoading();
    SetTrianglesDirty();
}

void ComponentDistortionMesh::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTriangleList::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_gridColumns.GetEntry() || entry == m_gridRows.GetEntry())
    {
        SetTrianglesDirty();
        return;
    }
    // These properties are not members of this class, so their entries are recognised by name,
    // ignoring case.
    static const char* const s_names[] = {"width", "height", "origin", "originFromCenter"};
    for (const char* name : s_names)
    {
        if (entry->GetName().GetValue().EqualsI(AsciiString(name)))
        {
            SetTrianglesDirty();
            return;
        }
    }
}

void ComponentDistortionMesh::Update(float dt)
{
    ComponentTriangleList::Update(dt);
    m_distortionSource.age += dt;
    m_distortionSource.radius += m_distortionSource.speed * dt;
    // At a speed of 250 the ring grows to a radius of about 1250 before it starts again. A radius
    // of 0 switches the push off until the next update widens it.
    if (m_distortionSource.age > c_period)
    {
        m_distortionSource.age = 0.0f;
        m_distortionSource.radius = 0.0f;
    }
    SetTrianglesDirty();
}

void ComponentDistortionMesh::ProcessDistortion(const DistortionSource& source, VertBatchVertex& vertex)
{
    if (source.radius == 0.0f)
        return;
    const float dx = vertex.x - source.position.x;
    const float dy = vertex.y - source.position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float inner = source.radius - source.ringWidth * 0.5f;
    const float outer = source.radius + source.ringWidth * 0.5f;
    // A vertex exactly on the source has no direction to be pushed in, and the division by
    // distance below would be by zero.
    if (distance < inner || distance > outer || distance == 0.0f)
        return;
    // Runs from 0 at the inner edge to 1 at the outer. With radius 300, width 200 and amplitude
    // 15, a vertex at distance 300 gets 0.5 and is pushed outwards by 15 * 0.5 * sin(1.57), about
    // 7.5; at distance 400 the push is 0.
    const float f = (distance - inner) / source.ringWidth;
    // 3.14 rather than pi, which leaves the inner edge of the band a sliver of push.
    const float push =
        static_cast<float>(double(source.amplitude) * 0.5 * std::sin((1.0 - double(f)) * 3.14));
    vertex.x += dx / distance * push;
    vertex.y += dy / distance * push;
}

void ComponentDistortionMesh::AddTriangles(std::vector<Triangle>& triangles, float)
{
    const PlinthRectangleT<float> bounds = GetClientBounds();
    const PlinthRectangleT<float> uv = GetUVBounds();
    const _Vector4<float> colour = GetAbsoluteColour().AsVector4();
    const auto corner = [&colour](float x, float y, float u, float v)
    {
        VertBatchVertex vertex{};
        vertex.x = x;
        vertex.y = y;
        vertex.z = 0.0f;
        vertex.u = u;
        vertex.v = v;
        vertex.r = colour.x;
        vertex.g = colour.y;
        vertex.b = colour.z;
        vertex.a = colour.w;
        vertex.nx = 0.0f;
        vertex.ny = 0.0f;
        vertex.nz = 1.0f;
        return vertex;
    };
    const VertBatchVertex topLeft = corner(bounds.left, bounds.top, uv.left, uv.top);
    const VertBatchVertex topRight = corner(bounds.right, bounds.top, uv.right, uv.top);
    const VertBatchVertex bottomLeft = corner(bounds.left, bounds.bottom, uv.left, uv.bottom);
    const VertBatchVertex bottomRight = corner(bounds.right, bounds.bottom, uv.right, uv.bottom);

    const uint32_t columns = ClampGrid(m_gridColumns.GetValue());
    const uint32_t rows = ClampGrid(m_gridRows.GetValue());
    // The default 8 by 8 vertices make 7 by 7 quads, which is 98 triangles.
    triangles.reserve(size_t(2) * (columns - 1) * (rows - 1));
    VertBatchVertex left0 = topLeft;
    VertBatchVertex right0 = topRight;
    for (uint32_t r = 1; r < rows; ++r)
    {
        const float down = float(r) / float(rows - 1);
        VertBatchVertex left1;
        VertBatchVertex right1;
        Lattice::Clipping::Interpolate(topLeft, bottomLeft, down, left1);
        Lattice::Clipping::Interpolate(topRight, bottomRight, down, right1);
        VertBatchVertex previousTop = left0;
        VertBatchVertex previousBottom = left1;
        for (uint32_t c = 1; c < columns; ++c)
        {
            const float across = float(c) / float(columns - 1);
            VertBatchVertex top;
            VertBatchVertex bottom;
            Lattice::Clipping::Interpolate(left0, right0, across, top);
            Lattice::Clipping::Interpolate(left1, right1, across, bottom);
            // The push is applied to these copies, while the row's end points stay undistorted.
            // The next row therefore interpolates its top from the same values as this row's
            // bottom, and shared vertices meet without a gap.
            ProcessDistortion(m_distortionSource, top);
            ProcessDistortion(m_distortionSource, bottom);
            AddQuad(triangles, previousTop, top, bottom, previousBottom);
            previousTop = top;
            previousBottom = bottom;
        }
        left0 = left1;
        right0 = right1;
    }
}
} // namespace Plinth
