#pragma once

#include "engine/core/vector.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/widgets/component_texture.h"

#include <vector>

namespace Kelm
{
// A textured rectangle drawn as a nine-slice: the corners keep their size in texels, the edges
// stretch along one axis and the centre along both, so a button picture of any size keeps crisp
// caps. The cells are rebuilt in screen space every frame and clipped to the component's clipping
// hull before they are batched.
class ComponentCappedSprite : public Plinth::ComponentTexture
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    ComponentCappedSprite();
    ~ComponentCappedSprite() override;

    Plinth::GameCore::GameCoreEntity* Clone() const override;
    void Update(float dt) override;
    void PostUpdate() override;
    void Draw(Plinth::VertBatchLayer* layer) override;

    // Rebuilds the frame's triangles from the texture, the caps and the clipping hull.
    void UpdateSegmentationClipping();
    // The finished triangles, three vertices each.
    const std::vector<Plinth::VertBatchVertex>& GetVertexList() const { return m_vertexList; }

private:
    void ClipSegmentToFan(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
    void ConvertFanToList();
    void PropertyChangedHandler(Plinth::Component* sender, const Plinth::UIPropertyMapEntryGeneric* entry,
                                bool& handled);
    void FinishedLoadingHandler(Plinth::Component* sender, bool& handled);

    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_topLeft = nullptr;
    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_bottomRight = nullptr;
    Plinth::UIPropertyMapEntry<bool>* m_drawOnlyEdges = nullptr;
    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_texCoordPos = nullptr;
    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_texCoordSize = nullptr;

    std::vector<Plinth::VertBatchVertex> m_vertexList;
    std::vector<Plinth::VertBatchVertex> m_fan;
};
} // namespace Kelm
