#pragma once

#include "engine/ui/core/component_visual.h"

namespace Plinth
{
// Points a draw layer's render target at a place on screen. Its children are queued into the
// named layer instead of its own, and every update gives that layer this component's rectangle
// (rounded to whole pixels) and the inverse of its absolute transform, so the children render into
// a texture of this component's size in its own coordinates. It always clips its children to its
// rectangle, and draws nothing itself.
class ComponentRenderTarget : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentRenderTarget();
    ~ComponentRenderTarget() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void Draw(VertBatchLayer*) override {}
    // The client rectangle, its texture coordinates upside down as a render target's image is.
    void GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const override;

    const AsciiString& GetRenderTargetLayerName() const { return m_renderTargetLayerName.GetValue(); }
    void SetRenderTargetLayerName(const AsciiString& name) { m_renderTargetLayerName.SetValue(name); }

private:
    UIProperty<AsciiString> m_renderTargetLayerName;
};
} // namespace Plinth
