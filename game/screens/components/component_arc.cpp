/*
 * Turns the arc's properties into a list of triangles, either a fan of slices or a square picture
 * with a wedge wiped away. The setters reduce the properties to m_drawn, m_radius and a texture,
 * and setDrawn and SetSpriteFrame mark the base list dirty. AddTriangles picks the shape by
 * whether a texture is loaded and records that state together with the colour. Update compares
 * both with the present ones, which catches changes no property reported. Property changes before
 * loading are skipped here, and OnFinishedLoading applies the values held by then.
 */
#include "game/screens/components/component_arc.h"

#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/entity_system.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"

#include <cmath>

using namespace Plinth;

namespace
{
// Whole units of a float, 0 for what is no number or does not fit.
int Trunc(float value)
{
    // The negated test also catches NaN, for which both comparisons are false. The limits stay
    // inside the int range because converting a float beyond it is undefined behaviour.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int>(value);
}

float Divide(float value, float range)
{
    return range != 0.0f ? value / range : 0.0f;
}
} // namespace

UIComponentTypeInfo ComponentArc::TypeInfo("ComponentArc", GenerateCustomTypeId(), 1, &ComponentArc::GetContracts,
                                           &ComponentTriangleList::TypeInfo,
                                           new GameCore::Entities::EntityBuilder<ComponentArc>("ComponentArc"));

void ComponentArc::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentTriangleList::GetContracts(sets);
}

ComponentArc::ComponentArc()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    m_drawnSegments.Init(this, Name("drawnSegments"), 0);
    m_spriteFrameName.Init(this, Name("spriteFrameName"), AsciiString());
    // The triangle list's own entries of these names.
    UIPropertyMap& map = GetPropertyMap();
    m_texCoordRange = map.GetProperty<_Vector2<float>>(AsciiString("texCoordRange"));
    m_texCoordPos = map.GetProperty<_Vector2<float>>(AsciiString("texCoordPos"));
    m_texCoordSize = map.GetProperty<_Vector2<float>>(AsciiString("texCoordSize"));
}

ComponentArc::~ComponentArc() = default;

void ComponentArc::setDrawn(int degrees)
{
    // One segment is two degrees, so 90 gives 45. A negative angle counts back from the full
    // circle: -90 becomes -45 and then 135. More than a whole turn back, such as -400, is still
    // negative here (-20) and ends as 0.
    float d = static_cast<float>(degrees) / 360.0f * static_cast<float>(c_totalSegments);
    if (d < 0.0f)
        d = static_cast<float>(c_totalSegments) + d;
    // The fraction is cut, so 1 degree is half a segment and draws nothing. More than a full turn
    // is held at it: 400 gives 200 and then 180.
    int drawn = Trunc(d);
    if (drawn < 1)
        drawn = 0;
    if (drawn > c_totalSegments)
        drawn = c_totalSegments;
    m_drawn = drawn;
    SetTrianglesDirty();
}

_Vector2<float> ComponentArc::GetUVCoordPos() const
{
    const _Vector2<float> range = m_texCoordRange != nullptr ? m_texCoordRange->GetValue() : _Vector2<float>(1.0f, 1.0f);
    const _Vector2<float> pos = m_texCoordPos != nullptr ? m_texCoordPos->GetValue() : _Vector2<float>(0.0f, 0.0f);
    return _Vector2<float>(Divide(pos.x, range.x), Divide(pos.y, range.y));
}

_Vector2<float> ComponentArc::GetUVCoordSize() const
{
    const _Vector2<float> range = m_texCoordRange != nullptr ? m_texCoordRange->GetValue() : _Vector2<float>(1.0f, 1.0f);
    const _Vector2<float> size = m_texCoordSize != nullptr ? m_texCoordSize->GetValue() : _Vector2<float>(1.0f, 1.0f);
    return _Vector2<float>(Divide(size.x, range.x), Divide(size.y, range.y));
}

void ComponentArc::OnFinishedLoading()
{
    ComponentTriangleList::OnFinishedLoading();
    // A timer turns the arc a segment at a time: its storage is made once, for the whole circle.
    ReserveTriangles(c_totalSegments);
    // The width is the radius, not the diameter: a width of 30 draws from -30 to 30 on both axes.
    m_radius = Trunc(GetWidth());
    setDrawn(m_drawnSegments.GetValue());
    SetTrianglesDirty();
    UpdateSpriteFrame();
}

void ComponentArc::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTriangleList::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    if (entry == m_drawnSegments.GetEntry())
        setDrawn(m_drawnSegments.GetValue());
    else if (entry == GetPropertyMap().GetProperty<float>(AsciiString("width")))
        m_radius = Trunc(GetWidth());
    else if (entry == m_spriteFrameName.GetEntry() || entry == m_texCoordPos || entry == m_texCoordSize ||
             entry == m_texCoordRange)
        UpdateSpriteFrame();
}

void ComponentArc::OnAbsoluteColourChanged()
{
    ComponentTriangleList::OnAbsoluteColourChanged();
    SetTrianglesDirty();
}

void ComponentArc::UpdateSpriteFrame()
{
    if (!IsLoaded())
        return;
    const AsciiString& name = m_spriteFrameName.GetValue();
    if (name.IsEmpty())
    {
        GetTextureHandler().UnloadTexture();
        return;
    }
    const SmartPtr<Kelm::SpriteFrame> frame = Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName(name._GetPtr());
    SetSpriteFrame(frame.GetPtr());
}

void ComponentArc::SetSpriteFrame(const Kelm::SpriteFrame* frame)
{
    if (frame == nullptr)
    {
        GetTextureHandler().UnloadTexture();
        return;
    }
    // Setting a value a property already holds raises no change, so this does not come back here.
    if (m_texCoordPos != nullptr)
        m_texCoordPos->SetValue(_Vector2<float>(frame->m_uFrom, frame->m_vFrom));
    if (m_texCoordSize != nullptr)
        m_texCoordSize->SetValue(_Vector2<float>(frame->m_uTo - frame->m_uFrom, frame->m_vTo - frame->m_vFrom));
    // The texture goes in after the coordinates. Changing those can lead through OnPropertyChanged
    // to UpdateSpriteFrame, which unloads the texture when no frame name is set, so a frame handed
    // in directly would lose a texture set earlier.
    GetTextureHandler().SetTexturePtr(frame->m_texture);
    SetTrianglesDirty();
}

VertBatchVertex ComponentArc::Vertex(float x, float y, float u, float v) const
{
    const _Vector4<float> colour = GetAbsoluteColour().AsVector4();
    VertBatchVertex vertex = Lattice::Clipping::UIConvexHull::s_defaultVertex;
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
}

void ComponentArc::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    const float r = static_cast<float>(m_radius < 0 ? -m_radius : m_radius);
    Lattice::Clipping::SetConvexHullFromRectangle(PlinthRectangleT<float>(-r, -r, r, r), hull);
}

void ComponentArc::Update(float dt)
{
    // The colour is in the vertices: one that reached the component after the last build (a
    // parent's fade, a colour set before loading) rebuilds them, as a texture that arrived does.
    if (GetTextureHandler().IsLoaded() != m_builtTextured || GetAbsoluteColour().PlatformColour() != m_builtColour)
        SetTrianglesDirty();
    ComponentTriangleList::Update(dt);
}

void ComponentArc::AddTriangles(std::vector<Triangle>& triangles, float)
{
    // Recorded at each build because Update compares against them; left stale, they would make it
    // mark the triangles dirty on every call.
    m_builtTextured = GetTextureHandler().IsLoaded();
    m_builtColour = GetAbsoluteColour().PlatformColour();
    if (m_builtTextured)
        AddTexturedTriangles(triangles);
    else
        AddUntexturedTriangles(triangles);
}

void ComponentArc::AddUntexturedTriangles(std::vector<Triangle>& triangles)
{
    if (m_drawn < 1)
        return;
    const float r = static_cast<float>(m_radius);
    // 6.283 rather than two pi: a full circle keeps a hair-thin gap, as the shipped rings show.
    const auto angle = [](int i) { return static_cast<float>(i) / static_cast<float>(c_totalSegments) * 6.283f; };
    // Triangle i spans the angles of i and i + 1, and neighbours compute their shared edge from
    // the same angle, so no seam opens. With y growing downwards the fan runs clockwise: 45
    // segments start at (r, 0) and end close to (0, r).
    for (int i = 0; i < m_drawn; ++i)
    {
        Triangle t;
        t.vertices[0] = Vertex(0.0f, 0.0f, 0.0f, 0.0f);
        t.vertices[1] = Vertex(r * std::cos(angle(i)), r * std::sin(angle(i)), 0.0f, 0.0f);
        t.vertices[2] = Vertex(r * std::cos(angle(i + 1)), r * std::sin(angle(i + 1)), 0.0f, 0.0f);
        triangles.push_back(t);
    }
}

void ComponentArc::AddTexturedTriangles(std::vector<Triangle>& triangles)
{
    // Five at the most; the count changes with the angle, which a timer moves every frame.
    if (triangles.capacity() < 5)
        triangles.reserve(5);
    const _Vector2<float> pos = GetUVCoordPos();
    const _Vector2<float> size = GetUVCoordSize();
    const float r = static_cast<float>(m_radius);
    const float uL = pos.x, vT = pos.y, du = size.x, dv = size.y;
    const float uR = uL + du, vB = vT + dv;
    const float uc = (uL + uR) / 2.0f, vc = (vT + vB) / 2.0f;
    const VertBatchVertex C = Vertex(0.0f, 0.0f, uc, vc);
    const VertBatchVertex T = Vertex(0.0f, -r, uc, vT);
    const VertBatchVertex TR = Vertex(r, -r, uR, vT);
    const VertBatchVertex BR = Vertex(r, r, uR, vB);
    const VertBatchVertex BL = Vertex(-r, r, uL, vB);
    const VertBatchVertex TL = Vertex(-r, -r, uL, vT);

    // With m_drawn from 0 to 180, U is an even number of degrees from 0 to 360, so it never equals
    // the corner angles 45, 135, 225 and 315 tested below.
    const float U = static_cast<float>(m_drawn) * 360.0f / static_cast<float>(c_totalSegments);
    const float t = std::tan(U * 0.017453292f);
    // At the directions where tan is 0 the side edges are not used; a zero stays out of the divisor.
    const float ti = t != 0.0f ? 1.0f / t : 0.0f;
    // Where the ray at U degrees clockwise from straight up would meet each side's line; only the
    // point on the side it really crosses is used. U = 30 has a tangent of 0.577, so Etop lies at
    // x = 0.577 r, and its u moves by 0.289 du to keep the picture undistorted.
    const VertBatchVertex Etop = Vertex(r * t, -r, uc + du * t / 2.0f, vT);
    const VertBatchVertex Eright = Vertex(r, -r * ti, uR, vc - dv * ti / 2.0f);
    const VertBatchVertex Ebottom = Vertex(-r * t, r, uc - du * t / 2.0f, vB);
    const VertBatchVertex Eleft = Vertex(-r, r * ti, uL, vc + dv * ti / 2.0f);

    const auto add = [&triangles](const VertBatchVertex& a, const VertBatchVertex& b, const VertBatchVertex& c) {
        Triangle tri;
        tri.vertices[0] = a;
        tri.vertices[1] = b;
        tri.vertices[2] = c;
        triangles.push_back(tri);
    };
    // The visible part runs clockwise from the ray to straight up, and is built backwards from the
    // top. Past 315 only a sliver of the top edge is left; at 360 Etop falls on T and the sliver
    // has practically no area.
    if (U >= 315.0f)
        add(Etop, T, C);
    else
        add(TL, T, C);
    // Each further side is added until the ray has passed its far corner, either whole or cut at
    // the ray. At U = 270 the left side runs from TL to Eleft at about (-r, 0), and nothing of the
    // bottom or right is added.
    if (U <= 315.0f)
    {
        if (U >= 225.0f)
            add(TL, C, Eleft);
        else
            add(TL, C, BL);
    }
    if (U <= 225.0f)
    {
        if (U >= 135.0f)
            add(BL, C, Ebottom);
        else
            add(BL, C, BR);
    }
    if (U <= 135.0f)
    {
        if (U >= 45.0f)
            add(Eright, BR, C);
        else
            add(TR, BR, C);
    }
    // Before 45 the ray crosses the right half of the top edge, which adds a fifth triangle; at U
    // = 0 Etop equals T and the square is complete.
    if (U <= 45.0f)
        add(Etop, TR, C);
}
