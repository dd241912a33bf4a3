#pragma once

#include "engine/ui/widgets/component_triangle_list.h"

namespace Kelm
{
class SpriteFrame;
}

// A partly filled disc or square for timers, cool-downs and progress rings. Without a texture it
// is a solid sector that grows clockwise from the right-hand side with "drawnSegments" (degrees);
// with a sprite frame it is a square picture of which a radial wipe hides the part swept clockwise
// from straight up.
class ComponentArc : public Plinth::ComponentTriangleList
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    static constexpr int c_totalSegments = 180;

    ComponentArc();
    ~ComponentArc() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const Plinth::UIPropertyMapEntryGeneric* entry) override;
    void OnAbsoluteColourChanged() override;
    // A texture that finishes loading after the last build changes the kind of arc: it is rebuilt.
    void Update(float dt) override;
    // The disc or square lies round the component's origin, from -radius to radius: that square,
    // not the client rectangle below and right of the origin, is what clips it.
    void GetLocalSpaceClippingBounds(Plinth::Lattice::Clipping::UIConvexHull& hull) const override;
    void AddTriangles(std::vector<Triangle>& triangles, float dt) override;
    _Vector2<float> GetUVCoordPos() const override;
    _Vector2<float> GetUVCoordSize() const override;

    // Degrees, negative counting back from 360; kept to whole segments of two degrees, 0 to 180.
    void setDrawn(int degrees);
    void UpdateSpriteFrame();
    void SetSpriteFrame(const Kelm::SpriteFrame* frame);

    int GetDrawnSegments() const { return m_drawn; }
    int GetRadius() const { return m_radius; }

private:
    void AddTexturedTriangles(std::vector<Triangle>& triangles);
    void AddUntexturedTriangles(std::vector<Triangle>& triangles);
    Plinth::VertBatchVertex Vertex(float x, float y, float u, float v) const;

    Plinth::UIProperty<int> m_drawnSegments;
    Plinth::UIProperty<Plinth::AsciiString> m_spriteFrameName;
    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_texCoordRange = nullptr;
    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_texCoordPos = nullptr;
    Plinth::UIPropertyMapEntry<_Vector2<float>>* m_texCoordSize = nullptr;
    int m_drawn = 0;
    int m_radius = 30;
    bool m_builtTextured = false;
    uint32_t m_builtColour = 0;
};
