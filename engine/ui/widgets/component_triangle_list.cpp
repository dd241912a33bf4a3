/*
 * Turns a list of local triangles into clipped, textured triangles ready to draw, and builds such
 * a list from a polygon's outline. A dirty flag makes Update rebuild the local list through
 * AddTriangles, and marking it also requests new clipping. UpdateClipping then places each
 * triangle with the absolute transform, cuts it against the clip hull and refills the draw queue
 * that Draw sends to a layer. The polygon adds a stage in front: its points are collected first,
 * then cut into triangles by ear clipping, so new points must always mark the triangles dirty too.
 */
#include "engine/ui/widgets/component_triangle_list.h"

#include "engine/ui/core/entity_system.h"

namespace Plinth
{
namespace
{
// Exact comparison is enough here because it looks for repeated corners, not for near ones.
bool SamePosition(const VertBatchVertex& a, const VertBatchVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Twice the signed area of the triangle u, v, p; zero means the three lie on one line. For (0,0),
// (100,0), (100,100) it is 100 * 100 - 100 * 0 = 10000, the positive turn that ClipEars expects.
float Cross(const VertBatchVertex& u, const VertBatchVertex& v, const VertBatchVertex& p)
{
    return (v.x - u.x) * (p.y - u.y) - (p.x - u.x) * (v.y - u.y);
}

// Colour channels run to 255 as floats, so this is opaque white, with the normal along positive z.
VertBatchVertex MakeVertex(float x, float y)
{
    VertBatchVertex vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.z = 0.0f;
    vertex.u = 0.0f;
    vertex.v = 0.0f;
    vertex.r = vertex.g = vertex.b = vertex.a = 255.0f;
    vertex.nx = 0.0f;
    vertex.ny = 0.0f;
    vertex.nz = 1.0f;
    return vertex;
}
} // namespace

namespace TriangleListUtil
{
// Appends to triangles without clearing it; remaining is scratch storage the caller keeps so its
// capacity is reused. Corners must run in the order that makes Cross positive at convex corners: a
// convex polygon given the other way round yields nothing. The square 0, 1, 2, 3 gives 0, 1, 2 and
// then 0, 2, 3.
void ClipEars(const VertBatchBuffer& points, std::vector<Lattice::UIDrawQueue::Triangle>& triangles,
              std::vector<uint32_t>& remaining)
{
    const uint32_t count = points.size();
    if (count == 0)
        return;
    remaining.clear();
    for (uint32_t i = 0; i < count; ++i)
        remaining.push_back(i);

    // A corner's triangle must turn the polygon's way (a reflex corner's turns against it) and hold
    // no corner of the whole polygon other than copies of its own three.
    const auto isEar = [&](uint32_t previous, uint32_t current, uint32_t next)
    {
        const VertBatchVertex& a = points[previous];
        const VertBatchVertex& b = points[current];
        const VertBatchVertex& c = points[next];
        // Zero passes, so a corner on a straight edge is cut off as a flat triangle instead of
        // stopping the loop.
        if (Cross(a, b, c) < 0.0f)
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const VertBatchVertex& p = points[i];
            // Outlines may visit a position twice. Without this skip, such a copy would count as
            // lying inside and block its own ear.
            if (SamePosition(p, a) || SamePosition(p, b) || SamePosition(p, c))
                continue;
            // Points on an edge count as inside, since each test accepts zero.
            if (Cross(a, b, p) >= 0.0f && Cross(b, c, p) >= 0.0f && Cross(c, a, p) >= 0.0f)
                return false;
        }
        return true;
    };

    for (;;)
    {
        const size_t size = remaining.size();
        // One corner gives nothing; two give their one flat triangle.
        if (size < 2)
            return;
        // The value size is no valid index, so it stands for no ear found yet and also ends the
        // search loop.
        size_t ear = size;
        // The corners after the first, each between its neighbours, then the first itself: a convex
        // polygon keeps its fan from the first corner.
        for (size_t k = 1; k <= size && ear == size; ++k)
        {
            const size_t at = k % size;
            // Adding size before subtracting keeps the unsigned index from wrapping when at is 0.
            const size_t before = (at + size - 1) % size;
            const size_t after = (at + 1) % size;
            if (isEar(remaining[before], remaining[at], remaining[after]))
                ear = at;
        }
        // No corner qualifies, as can happen when the outline crosses itself. The triangles found
        // so far stay in the list and the loop ends rather than spinning.
        if (ear == size)
            return;
        const size_t before = (ear + size - 1) % size;
        const size_t after = (ear + 1) % size;
        Lattice::UIDrawQueue::Triangle triangle;
        triangle.vertices[0] = points[remaining[before]];
        triangle.vertices[1] = points[remaining[ear]];
        triangle.vertices[2] = points[remaining[after]];
        triangles.push_back(triangle);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(ear));
        // After the last real triangle two corners remain. Going round again would add the flat
        // triangle meant for a two-point outline, so n corners, from three up, give at most n - 2
        // triangles.
        if (remaining.size() < 3)
            return;
    }
}
} // namespace TriangleListUtil

UIComponentTypeInfo ComponentTriangleList::TypeInfo(
    "ComponentTriangleList", GenerateCustomTypeId(), 1, &ComponentTriangleList::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentTriangleList>("ComponentTriangleList"));

UIComponentTypeInfo
    ComponentPolygon::TypeInfo("ComponentPolygon", GenerateCustomTypeId(), 1, &ComponentPolygon::GetContracts,
                               &ComponentTriangleList::TypeInfo,
                               new GameCore::Entities::EntityBuilder<ComponentPolygon>("ComponentPolygon"));

void ComponentTriangleList::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

void ComponentPolygon::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentTriangleList::ComponentTriangleList()
{
    m_texture.Init(this, UIPropertyMap::Name("texture"), AsciiString());
    m_textureAtlas.Init(this, UIPropertyMap::Name("textureAtlas"), AsciiString());
    m_texCoordRange.Init(this, UIPropertyMap::Name("texCoordRange"), _Vector2<float>(1.0f, 1.0f));
    m_texCoordPos.Init(this, UIPropertyMap::Name("texCoordPos"), _Vector2<float>(0.0f, 0.0f));
    m_texCoordSize.Init(this, UIPropertyMap::Name("texCoordSize"), _Vector2<float>(1.0f, 1.0f));
    SetNeedsClipHull(true);
    m_textureHandler.SetSupportsSvg(false);
}

// Property changes before loading are ignored by OnPropertyChanged, so the names are handed to the
// texture handler here, ahead of the first load.
void ComponentTriangleList::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    m_textureHandler.SetTextureAtlasName(m_textureAtlas.GetValue());
    m_textureHandler.SetTextureName(m_texture.GetValue());
    m_textureHandler.SetForceNoMipMaps(false);
    m_textureHandler.SetWrappingEnabled(true);
    LoadTexture();
}

void ComponentTriangleList::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    // A new name is only passed on; Update does the loading when the handler reports its texture
    // dirty. Texture coordinate changes rebuild the triangles instead, because the coordinates are
    // stored in the vertices.
    if (entry == m_texture.GetEntry())
        m_textureHandler.SetTextureName(m_texture.GetValue());
    else if (entry == m_textureAtlas.GetEntry())
        m_textureHandler.SetTextureAtlasName(m_textureAtlas.GetValue());
    else if (entry == m_texCoordRange.GetEntry() || entry == m_texCoordPos.GetEntry() ||
             entry == m_texCoordSize.GetEntry())
        SetTrianglesDirty();
}

_Vector2<float> ComponentTriangleList::GetUVCoordPos() const
{
    return UVUtils::GetVector2ToUVSpace(m_texCoordPos.GetValue(), m_texCoordRange.GetValue());
}

_Vector2<float> ComponentTriangleList::GetUVCoordSize() const
{
    return UVUtils::GetVector2ToUVSpace(m_texCoordSize.GetValue(), m_texCoordRange.GetValue());
}

PlinthRectangleT<float> ComponentTriangleList::GetUVBounds() const
{
    return m_textureHandler.GetCalculatedUVBounds(GetUVCoordPos(), GetUVCoordSize());
}

bool ComponentTriangleList::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    if (ComponentVisual::IsPropertyIncludedInStyle(name))
        return true;
    static const char* const s_names[] = {"texture", "textureAtlas", "texCoordRange", "texCoordPos",
                                          "texCoordSize"};
    for (const char* own : s_names)
    {
        if (name.EqualsI(AsciiString(own)))
            return true;
    }
    return false;
}

// The plain list has no shape of its own and stays empty; a derived class overrides this to append
// triangles in local space.
void ComponentTriangleList::AddTriangles(std::vector<Triangle>&, float) {}

// The list is emptied first, so overrides of AddTriangles need only append. The flag is cleared
// after the call, which means marking the triangles dirty from inside AddTriangles has no effect
// on the next update.
void ComponentTriangleList::UpdateTriLists(float dt)
{
    if (m_trianglesDirty != 1)
        return;
    m_triangles.clear();
    AddTriangles(m_triangles, dt);
    m_trianglesDirty = 0;
    ++m_triangleBuilds;
}

// Three vertices per triangle, so 100 triangles reserve 300. This is no limit: cutting at the hull
// can produce more triangles than went in.
void ComponentTriangleList::ReserveTriangles(size_t count)
{
    m_triangles.reserve(count);
    m_clippedTriangles.reserve(count);
    m_drawQueue.ReserveVertices(static_cast<uint32_t>(count * 3));
}

void ComponentTriangleList::SetTrianglesDirty()
{
    // Both steps are needed: the flag rebuilds the local list, while the clipped list is a
    // separate copy that would otherwise keep the old shape.
    m_trianglesDirty = 1;
    MarkClippingChanged();
}

bool ComponentTriangleList::LoadTexture()
{
    if (m_textureHandler.IsSvg())
    {
        const _Vector3<float> p = GetAbsolutePosition();
        const _Vector3<float>& s = GetWorldScale();
        const _Vector3<float>& o = GetOrigin();
        // The centre of the box: position, less the scaled origin, plus half the scaled size. With
        // position 200, scale 2, origin 10 and width 100 that is 200 - 20 + 100 = 280.
        m_textureHandler.SetSvgTranslation(_Vector2<float>(p.x - s.x * o.x + s.x * GetWidth() * 0.5f,
                                                           p.y - s.y * o.y + s.y * GetHeight() * 0.5f));
        m_textureHandler.SetSvgSize(_Vector2<float>(s.x * GetWidth(), -(s.y * GetHeight())));
        // Degrees become radians with the sign turned, so 90 gives about -1.571.
        m_textureHandler.SetSvgRotation(-GetWorldRotation() * 3.14159265f / 180.0f);
    }
    return m_textureHandler.LoadTexture();
}

// The list and texture are brought up to date before the base update runs.
void ComponentTriangleList::Update(float dt)
{
    UpdateTriLists(dt);
    if (m_textureHandler.IsTextureDirty())
        LoadTexture();
    ComponentVisual::Update(dt);
}

void ComponentTriangleList::UpdateClipping()
{
    ComponentVisual::UpdateClipping();
    // The slots of the last clip are written over rather than emptied and made again, so a steady
    // list neither clears nor grows its storage.
    size_t used = 0;
    // The reference is good only until the next call, which may grow the vector and move its
    // contents.
    const auto slot = [this, &used]() -> Triangle&
    {
        if (used == m_clippedTriangles.size())
            m_clippedTriangles.emplace_back();
        return m_clippedTriangles[used++];
    };
    const Lattice::Clipping::UIConvexHull& clip = GetScreenSpaceClippingBounds();
    // With no triangles or no valid hull, used stays 0, so the old clipped list is dropped and
    // nothing is queued.
    if (!m_triangles.empty() && clip.IsValid())
    {
        const UIComponentTransform& transform = GetAbsoluteTransform();
        const float* m = transform.ToMtx44().m;
        const Lattice::Clipping::UIConvexHull::PlaneIterator planes = clip.GetPlanesIterator();
        const Lattice::Clipping::UIConvexHull::PlaneIterator planesEnd = clip.GetPlanesIteratorEnd();
        const auto insideAt = [&planes, &planesEnd](float x, float y)
        {
            for (Lattice::Clipping::UIConvexHull::PlaneIterator plane = planes; plane != planesEnd; ++plane)
            {
                // A negative result lies outside that plane. A point exactly on it counts as
                // inside, so triangles touching the border are not cut.
                if (plane->x * x + plane->y * y - plane->distance < 0.0f)
                    return false;
            }
            return true;
        };
        const auto inside = [&insideAt](const VertBatchVertex& v) { return insideAt(v.x, v.y); };
        // When the corners of the box round every local triangle land in the hull, so does every
        // triangle, and no corner needs a test of its own.
        float left = m_triangles[0].vertices[0].x;
        float top = m_triangles[0].vertices[0].y;
        float right = left;
        float bottom = top;
        for (const Triangle& triangle : m_triangles)
        {
            for (const VertBatchVertex& v : triangle.vertices)
            {
                left = v.x < left ? v.x : left;
                right = v.x > right ? v.x : right;
                top = v.y < top ? v.y : top;
                bottom = v.y > bottom ? v.y : bottom;
            }
        }
        bool allInside = true;
        const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (const auto& corner : corners)
        {
            _Vector3<float> at(corner[0], corner[1], 0.0f);
            UIComponentTransform::Transform(transform, at, at);
            allInside = allInside && insideAt(at.x, at.y);
        }
        m_clippedTriangles.reserve(m_triangles.size());
        for (const Triangle& triangle : m_triangles)
        {
            Triangle& placed = slot();
            // The transform's own arithmetic for a point, written out here for the thousands of
            // corners a graph or a fine mesh carries every time it changes.
            for (uint32_t i = 0; i < 3; ++i)
            {
                const VertBatchVertex& local = triangle.vertices[i];
                const float x = local.x;
                const float y = local.y;
                const float z = local.z;
                const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
                // A w of zero would divide by zero, so the point is then left undivided. For a
                // transform without perspective w is 1 and the division changes nothing.
                const float f = w == 0.0f ? 1.0f : 1.0f / w;
                VertBatchVertex& v = placed.vertices[i];
                // Copying the whole vertex first carries colour, texture coordinates and normal
                // over unchanged; only the position is then replaced.
                v = local;
                v.x = f * (m[12] + (x * m[0] + y * m[4] + z * m[8]));
                v.y = f * (m[13] + (x * m[1] + y * m[5] + z * m[9]));
                v.z = f * (m[14] + (x * m[2] + y * m[6] + z * m[10]));
            }
            // The hull is convex: a triangle whose corners all lie in it lies in it whole, which is
            // most triangles of most lists, and needs no cutting.
            if (allInside ||
                (inside(placed.vertices[0]) && inside(placed.vertices[1]) && inside(placed.vertices[2])))
                continue;
            // The corners must be copied out before the slot is given back, because the first
            // piece of the fan writes over that same slot.
            for (uint32_t i = 0; i < 3; ++i)
                m_triangleHull[i] = placed.vertices[i];
            --used;
            Lattice::Clipping::UIConvexHull::GetIntersection(clip, m_triangleHull, m_clippedHull,
                                                             m_scratchHull);
            const uint32_t corners = m_clippedHull.GetVertexCount();
            // Fans the cut shape from its first corner: five corners give 0,1,2 then 0,2,3 then
            // 0,3,4. Fewer than three give nothing, and writing the test as i + 1 avoids an
            // unsigned wrap when the count is 0.
            for (uint32_t i = 1; i + 1 < corners; ++i)
            {
                Triangle& fan = slot();
                fan.vertices[0] = m_clippedHull[0];
                fan.vertices[1] = m_clippedHull[i];
                fan.vertices[2] = m_clippedHull[i + 1];
            }
        }
    }
    // Cuts off slots left over from a longer list: if the last pass used 10 and this one 7, the
    // final three would otherwise still be drawn.
    m_clippedTriangles.resize(used);
    UpdateDrawQueue();
}

void ComponentTriangleList::UpdateDrawQueue()
{
    // Cleared even when nothing is left to queue, so a fully clipped list stops drawing. Texture
    // and blend mode are read here, not in Draw.
    m_drawQueue.Clear();
    if (!m_clippedTriangles.empty())
        m_drawQueue.QueueDrawTriBuffer(m_clippedTriangles, m_textureHandler.GetGameTextureContainer(),
                                       m_textureHandler.GetBlendMode());
}

void ComponentTriangleList::Draw(VertBatchLayer* layer)
{
    if (layer == nullptr || m_drawQueue.IsEmpty())
        return;
    m_drawQueue.Draw(layer, nullptr);
}

// The corners must go round the quad in order, since it is split along the diagonal from a to c.
// Both halves then turn the same way as the quad.
void ComponentTriangleList::AddQuad(std::vector<Triangle>& triangles, const VertBatchVertex& a,
                                    const VertBatchVertex& b, const VertBatchVertex& c,
                                    const VertBatchVertex& d)
{
    Triangle first;
    first.vertices[0] = a;
    first.vertices[1] = b;
    first.vertices[2] = c;
    triangles.push_back(first);
    Triangle second;
    second.vertices[0] = a;
    second.vertices[1] = c;
    second.vertices[2] = d;
    triangles.push_back(second);
}

ComponentPolygon::ComponentPolygon()
{
    GetOnTouchDownEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentPolygon::HandleTouchDown));
    GetOnTouchUpEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentPolygon::HandleTouchUp));
}

// The base update has already run with the old points, so after collecting new ones the list is
// marked dirty and rebuilt here, in the same call. Without the mark UpdateTriLists would return at
// once.
void ComponentPolygon::Update(float dt)
{
    ComponentTriangleList::Update(dt);
    if (m_pointsDirty == 1)
    {
        m_points.clear();
        AddPolygonPoints(m_points);
        ++m_pointBuilds;
        m_pointsDirty = 0;
        SetTrianglesDirty();
        UpdateTriLists(dt);
    }
    // While touched, the points are collected again on every following update. One more rebuild
    // can come after release, as the flag may already be set.
    if (m_touched == 1)
        m_pointsDirty = 1;
}

void ComponentPolygon::AddTriangles(std::vector<Triangle>& triangles, float)
{
    // Passes a member as scratch storage, so repeated rebuilds during a touch can reuse its
    // capacity.
    TriangleListUtil::ClipEars(m_points, triangles, m_remaining);
}

// The default outline is a square of side 100, in the order ClipEars needs. The caller has emptied
// the buffer, so an override only appends.
void ComponentPolygon::AddPolygonPoints(VertBatchBuffer& points)
{
    points.push_back(MakeVertex(0.0f, 0.0f));
    points.push_back(MakeVertex(100.0f, 0.0f));
    points.push_back(MakeVertex(100.0f, 100.0f));
    points.push_back(MakeVertex(0.0f, 100.0f));
}

// Focus is requested for as long as the touch lasts; HandleTouchUp clears the flag and drops it
// again.
void ComponentPolygon::HandleTouchDown(Component*, const _Vector2<float>&, bool&)
{
    m_touched = 1;
    RequestFocus();
}

void ComponentPolygon::HandleTouchUp(Component*, const _Vector2<float>&, bool&)
{
    m_touched = 0;
    DropFocus();
}
} // namespace Plinth
