#pragma once

#include "engine/render/vert_batch_vertex.h"
#include "engine/ui/core/component_visual.h"

namespace Plinth
{
// An untextured rectangle whose four corners have colours of their own, blended across it and
// multiplied by the component's colour.
class ComponentQuad : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentQuad();
    ~ComponentQuad() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override { ComponentVisual::Update(dt); }
    void Draw(VertBatchLayer* layer) override;
    void PostUpdate() override;
    void GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const override;

    const VertBatchBuffer& GetVertices() const { return m_vertexBuffer; }

private:
    UIPropertyMapEntry<Colour>* m_corners[4] = {};
    VertBatchBuffer m_vertexBuffer;
};
} // namespace Plinth
