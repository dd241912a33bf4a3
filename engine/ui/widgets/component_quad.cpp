#include "engine/ui/widgets/component_quad.h"

#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/entity_system.h"

namespace Plinth
{
namespace
{
// In the hull's corner order: left top, right top, right bottom, left bottom.
const char* const c_cornerNames[4] = {"colourTopLeft", "colourTopRight", "colourBottomRight", "colourBottomLeft"};
} // namespace

UIComponentTypeInfo ComponentQuad::TypeInfo("ComponentQuad", GenerateCustomTypeId(), 1, &ComponentQuad::GetContracts,
                                            &ComponentVisual::TypeInfo,
                                            new GameCore::Entities::EntityBuilder<ComponentQuad>("ComponentQuad"));

void ComponentQuad::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentQuad::ComponentQuad()
{
    for (int i = 0; i < 4; ++i)
        GetPropertyMap().SetProperty<Colour>(UIPropertyMap::Name(c_cornerNames[i]), Colour::White, &m_corners[i]);
    m_vertexBuffer.reserve(4);
    SetNeedsClipHull(true);
}

void ComponentQuad::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    for (UIPropertyMapEntry<Colour>* corner : m_corners)
        if (entry == corner)
            MarkClippingChanged();
}

void ComponentQuad::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    Lattice::Clipping::SetConvexHullFromRectangle(GetClientBounds(), _Vector2<float>(0.0f, 0.0f),
                                                  _Vector2<float>(1.0f, 1.0f), hull);
    if (hull.GetVertexCount() != 4)
        return;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const _Vector4<float> colour = m_corners[i] != nullptr ? m_corners[i]->GetValue().AsVector4()
                                                               : Colour::White.AsVector4();
        VertBatchVertex& v = hull[i];
        v.r = colour.x;
        v.g = colour.y;
        v.b = colour.z;
        v.a = colour.w;
    }
}

void ComponentQuad::PostUpdate()
{
    ComponentVisual::PostUpdate();
    const Lattice::Clipping::UIConvexHull& hull = GetConvexHull();
    m_vertexBuffer.clear();
    if (!hull.IsValid())
        return;
    const _Vector4<float> tint = GetAbsoluteColour().AsVector4();
    const uint32_t count = hull.GetVertexCount();
    m_vertexBuffer.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        VertBatchVertex v = hull[count - 1 - i];
        v.r = tint.x * v.r / 255.0f;
        v.g = tint.y * v.g / 255.0f;
        v.b = tint.z * v.b / 255.0f;
        v.a = tint.w * v.a / 255.0f;
        m_vertexBuffer.push_back(v);
    }
}

void ComponentQuad::Draw(VertBatchLayer* layer)
{
    if (layer == nullptr || m_vertexBuffer.size() < 3 || (GetAbsoluteColour().PlatformColour() >> 24) == 0)
        return;
    layer->AddTriFan(m_vertexBuffer.data(), static_cast<int>(m_vertexBuffer.size()), nullptr, nullptr, nullptr,
                     VERTBATCH_BLEND_ALPHA, 0);
}
} // namespace Plinth
