#pragma once

#include "engine/ui/widgets/component_triangle_list.h"

#include <memory>

namespace Plinth
{
class DrawEffectContainer;
}

// A textured band of fixed thickness along the inside of the component's rectangle, like a
// picture frame, whose texture can run along the frame (a marching or glowing border around a
// highlighted panel). Twelve triangles; the multiply blend brings its own vertex-multiply effect.
class ComponentMeshOutline : public Plinth::ComponentTriangleList
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    ComponentMeshOutline();
    ~ComponentMeshOutline() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const Plinth::UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void Draw(Plinth::VertBatchLayer* layer) override;
    void AddTriangles(std::vector<Triangle>& triangles, float dt) override;

    void ParseBlendMode();
    void SetColourBoostToEffect();

    float GetScroll() const { return m_scroll; }
    const Plinth::DrawEffectContainer* GetMultiplyEffect() const { return m_multiplyEffect.get(); }

private:
    Plinth::UIProperty<float> m_thickness;
    Plinth::UIProperty<float> m_scrollSpeed;
    Plinth::UIProperty<float> m_uvscale;
    Plinth::UIProperty<bool> m_fadeAtStart;
    Plinth::UIProperty<Plinth::AsciiString> m_blendMode;
    float m_scroll = 0.0f;
    std::unique_ptr<Plinth::DrawEffectContainer> m_multiplyEffect;
};
