#pragma once

#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/component_visual.h"

#include <cstdint>

namespace Plinth
{
// The shape a clipper cuts its children to: a rectangle, or an ellipse of a few vertices, sized by
// this component's rectangle and placed by its own transform. It draws nothing.
class ComponentClippingBounds : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    enum Shape : int32_t
    {
        Rectangle = 0,
        Ellipse = 1,
    };

    ComponentClippingBounds();
    ~ComponentClippingBounds() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;

    // The shape in the parent's coordinates; rebuilt on every call.
    const Lattice::Clipping::UIConvexHull& GetClippingConvexHull() const;
    Shape GetHullShape() const { return m_hullShape; }
    int GetVertexCount() const { return m_vertexCount.GetValue(); }

private:
    UIProperty<AsciiString> m_shapeName;
    UIProperty<int> m_vertexCount;
    Shape m_hullShape = Rectangle;
    mutable Lattice::Clipping::UIConvexHull m_clippingHull;
};

// Clips its children (with "clipsChildren" on) to its own rectangle cut by the shape of its first
// clipping-bounds child, while that child is enabled and visible.
class ComponentClipper : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentClipper();
    ~ComponentClipper() override = default;

    using ComponentVisual::OnChildAdded;
    using ComponentVisual::OnChildRemoved;
    void OnCreatedInEditor() override;
    void OnChildAdded(Component* child) override;
    void OnChildRemoved(Component* child) override;
    void GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const override;

    ComponentClippingBounds* GetClippingBounds() const { return m_clippingBounds; }

private:
    ComponentClippingBounds* m_clippingBounds = nullptr;
    mutable Lattice::Clipping::UIConvexHull m_scratch;
};
} // namespace Plinth
