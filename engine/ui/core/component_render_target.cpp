/*
 * Keeps a named draw layer supplied with the rectangle and matrix it renders with. Each override
 * runs the ComponentVisual step first and then adds its own. Update looks the layer up afresh and
 * keeps no pointer to it, so a changed name or source counts from the next update; when a check
 * fails, the layer is simply not written to.
 */
#include "engine/ui/core/component_render_target.h"

#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_system.h"

#include <cmath>

namespace Plinth
{
namespace
{
const UIPropertyDeclarationHeader<AsciiString>& LayerNameDeclaration()
{
    // Built on first use and shared by all instances, so it is ready even for a component made
    // during static initialization.
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("renderTargetLayerName", AsciiString());
    return s_declaration;
}

// Halves away from zero.
int32_t RoundToPixel(float value)
{
    return static_cast<int32_t>(std::lround(value));
}
} // namespace

UIComponentTypeInfo ComponentRenderTarget::TypeInfo(
    "ComponentRenderTarget", GenerateCustomTypeId(), 1, &ComponentRenderTarget::GetContracts, &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentRenderTarget>("ComponentRenderTarget"));

void ComponentRenderTarget::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentVisual::GetContracts(sets);
}

ComponentRenderTarget::ComponentRenderTarget()
{
    m_renderTargetLayerName.Init(this, LayerNameDeclaration());
}

void ComponentRenderTarget::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    // OnPropertyChanged leaves the flag alone until loading is over, so a value of false from the
    // loaded data is overruled here.
    SetClipsChildren(true);
}

void ComponentRenderTarget::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    // The texture shows only what lies inside the rectangle, so the children are always clipped
    // to it; setting the flag back raises this once more, with the flag already true.
    if (IsLoaded() && !GetClipsChildren())
        SetClipsChildren(true);
}

void ComponentRenderTarget::Update(float dt)
{
    ComponentVisual::Update(dt);
    const AsciiString& name = GetRenderTargetLayerName();
    // Sizes are tested after rounding: a width of 0.4 becomes 0 and stops here, 0.5 becomes 1 and
    // goes on.
    if (!IsVisible() || RoundToPixel(GetWidth()) < 1 || RoundToPixel(GetHeight()) < 1 || name.IsEmpty())
        return;
    Lattice::IComponentDrawLayerSource* source = GetDrawLayerSource();
    ComponentDrawLayer* layer = source != nullptr ? source->GetComponentDrawLayer(name) : nullptr;
    if (layer == nullptr)
        return;
    const PlinthRectangleT<float> client = GetClientBounds();
    layer->SetRenderTargetBounds(PlinthRectangleT<int32_t>(RoundToPixel(client.left), RoundToPixel(client.top),
                                                           RoundToPixel(client.right), RoundToPixel(client.bottom)));
    layer->SetRenderTargetModelMatrix(GetAbsoluteTransformInverse().ToMtx44());
}

void ComponentRenderTarget::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    // The vertical texture coordinate starts at 1 and runs by -1 down to 0.
    Lattice::Clipping::SetConvexHullFromRectangle(GetClientBounds(), _Vector2<float>(0.0f, 1.0f),
                                                  _Vector2<float>(1.0f, -1.0f), hull);
}
} // namespace Plinth
