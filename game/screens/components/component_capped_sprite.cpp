/*
 * Splits a texture region into nine cells at two cap points and turns them into clipped
 * screen-space triangles. PostUpdate drives this: UpdateSegmentationClipping finds the grid lines,
 * ClipSegmentToFan cuts one cell into the scratch fan, and ConvertFanToList appends that fan to
 * the vertex list. Draw only passes the finished list to the batch, so a size or cap changed after
 * PostUpdate shows once the list is next rebuilt. Grid lines are whole numbers, which lets
 * neighbouring cells meet on the same edge.
 */
#include "game/screens/components/component_capped_sprite.h"

#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/entity_system.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/ui/widgets/component_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Plinth;

namespace Kelm
{
namespace
{
// 9.9 gives 9 and -9.9 gives -9. The range test is written as a negation so that NaN, for which
// every comparison is false, also ends up as 0.
int Trunc(float value)
{
    // Truncation toward zero; what does not fit an int (or is not a number) counts as 0, so absurd
    // caps from a screen file collapse their cells instead of overflowing.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int>(value);
}
} // namespace

UIComponentTypeInfo ComponentCappedSprite::TypeInfo(
    "ComponentCappedSprite", GenerateCustomTypeId(), 1, &ComponentCappedSprite::GetContracts,
    &ComponentTexture::TypeInfo, new GameCore::Entities::EntityBuilder<ComponentCappedSprite>("ComponentCappedSprite"));

void ComponentCappedSprite::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentTexture::GetContracts(sets);
}

ComponentCappedSprite::ComponentCappedSprite()
{
    UIPropertyMap& map = GetPropertyMap();
    // These three entries are created here and later read without a null test. The two texture
    // coordinate entries are looked up instead and may be null; the rebuild then falls back to the
    // whole texture, position 0 and size 1.
    map.SetProperty<_Vector2<float>>(UIPropertyMap::Name("topLeft"), _Vector2<float>(0.0f, 0.0f), &m_topLeft);
    map.SetProperty<_Vector2<float>>(UIPropertyMap::Name("bottomRight"), _Vector2<float>(0.0f, 0.0f), &m_bottomRight);
    map.SetProperty<bool>(UIPropertyMap::Name("drawOnlyEdges"), false, &m_drawOnlyEdges);
    m_texCoordPos = map.GetProperty<_Vector2<float>>(AsciiString("texCoordPos"));
    m_texCoordSize = map.GetProperty<_Vector2<float>>(AsciiString("texCoordSize"));
    m_vertexList.reserve(36);
    m_fan.reserve(16);
}

ComponentCappedSprite::~ComponentCappedSprite() = default;

GameCore::GameCoreEntity* ComponentCappedSprite::Clone() const
{
    return ComponentTexture::Clone();
}

void ComponentCappedSprite::Update(float dt)
{
    ComponentTexture::Update(dt);
}

void ComponentCappedSprite::PostUpdate()
{
    ComponentTexture::PostUpdate();
    UpdateSegmentationClipping();
}

// Example: a 200 by 100 sprite over 64 by 64 texels with caps at 10 and 54. The right cap is 64 -
// 54 = 10 wide, so x2 is 200 and both x1 and xc are 190; likewise y2 is 100 and y1 and yc are 90.
// Both cap points are texel positions counted from the region's top left, not thicknesses.
void ComponentCappedSprite::UpdateSegmentationClipping()
{
    ComponentTextureHandler& handler = GetTextureHandler();
    // Without a texture the last frame's triangles stay, and Draw adds nothing.
    if (!handler.IsLoaded() || handler.GetGameTextureContainer() == nullptr)
        return;

    const _Vector2<float> pos = m_texCoordPos != nullptr ? m_texCoordPos->GetValue() : _Vector2<float>(0.0f, 0.0f);
    const _Vector2<float> size = m_texCoordSize != nullptr ? m_texCoordSize->GetValue() : _Vector2<float>(1.0f, 1.0f);
    const float w = GetWidth();
    const float h = GetHeight();
    const float tw = static_cast<float>(handler.GetTextureWidth());
    const float th = static_cast<float>(handler.GetTextureHeight());
    const _Vector3<float> origin = GetOriginFromPosition();
    const int L = Trunc(m_topLeft->GetValue().x);
    const int T = Trunc(m_topLeft->GetValue().y);
    const int R = Trunc(m_bottomRight->GetValue().x);
    const int B = Trunc(m_bottomRight->GetValue().y);

    // A negative size mirrors the picture. Cap sizes need only the magnitude, while the sign stays
    // in the u and v mapping below.
    const float rw = std::fabs(size.x) * tw;
    const float rh = std::fabs(size.y) * th;
    const int rwi = Trunc(rw);
    const int rhi = Trunc(rh);
    // The span is the difference of the two truncated ends, so it can differ by one from rwi: a
    // region from texel 0.5 to 11.0 has uw 11 and rwi 10.
    const int uw = std::abs(Trunc((pos.x + size.x) * tw) - Trunc(pos.x * tw));
    const int uh = std::abs(Trunc((pos.y + size.y) * th) - Trunc(pos.y * th));
    // The far edge gives up the region's fraction of a texel: with rw 63.5, a width of 200 ends at
    // 199.
    const int x2 = Trunc(w - (rw - static_cast<float>(rwi)));
    const int y2 = Trunc(h - (rh - static_cast<float>(rhi)));
    const int x1 = Trunc(static_cast<float>(x2) - static_cast<float>(rwi - R));
    const int y1 = Trunc(static_cast<float>(y2) - static_cast<float>(rhi - B));
    // In a sprite too small for both caps the middle must not turn inside out. At width 15 with
    // caps of 10, 15 - 10 = 5 is raised to L = 10, so the middle column has no width and is
    // dropped. x1 stays 5, and the right cap overlaps the left one at full size.
    const int xc = std::max(Trunc(w - (rw - static_cast<float>(R))), L);
    const int yc = std::max(Trunc(h - (rh - static_cast<float>(B))), T);

    const float dx = static_cast<float>(Trunc(-origin.x));
    const float dy = static_cast<float>(Trunc(-origin.y));
    // Texel 10 of 64 maps to 0.15625. A region with no texel span returns its start rather than
    // dividing by zero.
    const auto u = [&](int x) { return uw != 0 ? pos.x + size.x * static_cast<float>(x) / static_cast<float>(uw) : pos.x; };
    const auto v = [&](int y) { return uh != 0 ? pos.y + size.y * static_cast<float>(y) / static_cast<float>(uh) : pos.y; };
    // The first four numbers are the cell's place in the component, the last four its texels; only
    // the former are shifted by the origin.
    const auto cell = [&](int lx0, int ly0, int lx1, int ly1, int tx0, int ty0, int tx1, int ty1) {
        ClipSegmentToFan(static_cast<float>(lx0) + dx, static_cast<float>(ly0) + dy, static_cast<float>(lx1) + dx,
                         static_cast<float>(ly1) + dy, u(tx0), v(ty0), u(tx1), v(ty1));
    };

    m_vertexList.clear();
    // The centre comes first, then the four edges, then the corners. The tests compare cells by
    // index, so this order is part of what they expect.
    if (!m_drawOnlyEdges->GetValue())
        cell(L, T, xc, yc, L, T, R, B);
    cell(0, T, L, yc, 0, T, L, B);
    cell(L, 0, xc, T, L, 0, R, T);
    cell(x1, T, x2, yc, R, T, rwi, B);
    cell(L, y1, xc, y2, L, B, R, rhi);
    cell(0, 0, L, T, 0, 0, L, T);
    cell(x1, 0, x2, T, R, 0, rwi, T);
    cell(0, y1, L, y2, 0, B, L, rhi);
    cell(x1, y1, x2, y2, R, B, rwi, rhi);
}

void ComponentCappedSprite::ClipSegmentToFan(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                                             float v1)
{
    // Collapsed cells end here. Taking the absolute difference means just the near-empty ones are
    // dropped, whichever way round their edges lie.
    if (std::fabs(y1 - y0) < 0.0001f || std::fabs(x1 - x0) < 0.0001f)
        return;
    // The window's clipper takes the corners in the hull's order and hands back the clipped fan in
    // screen space, coloured; this sprite's triangles run the other way round, as its fans did.
    ComponentWindowUtil::CalculateClippedVertexBuffer(PlinthRectangleT<float>(x0, y0, x1, y1),
                                                      PlinthRectangleT<float>(u0, v0, u1, v1), GetAbsoluteTransform(),
                                                      GetScreenSpaceClippingBounds(), m_fan,
                                                      GetAbsoluteColour().AsVector4());
    // Fewer than three points means the clipping hull left nothing of this cell.
    if (m_fan.size() < 3)
        return;
    std::reverse(m_fan.begin(), m_fan.end());
    ConvertFanToList();
}

// A fan of n points makes n - 2 triangles that share its first point. An uncut cell has four
// points, hence two triangles and six vertices; a cell cut by the hull may give more or fewer.
void ComponentCappedSprite::ConvertFanToList()
{
    for (size_t i = 2; i < m_fan.size(); ++i)
    {
        m_vertexList.push_back(m_fan[0]);
        m_vertexList.push_back(m_fan[i - 1]);
        m_vertexList.push_back(m_fan[i]);
    }
}

// The vertices already carry screen positions and colour, so no transform is passed on here. A
// missing layer, texture or triangle simply draws nothing.
void ComponentCappedSprite::Draw(VertBatchLayer* layer)
{
    const GameTextureContainer* container = GetTextureHandler().GetGameTextureContainer();
    if (layer == nullptr || container == nullptr || m_vertexList.size() < 3)
        return;
    layer->AddTriangles(m_vertexList.data(), static_cast<int>(m_vertexList.size()), container,
                        const_cast<DrawEffectContainer*>(GetDrawEffect()), nullptr, GetBlendMode(), 0);
}
} // namespace Kelm
