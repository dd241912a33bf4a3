#pragma once

#include "engine/ui/widgets/component_triangle_list.h"

#include <cstdint>

namespace Plinth
{
// Draws its texture on a grid of quads whose vertices a ring-shaped ripple pushes outwards; the
// ripple grows from a fixed point and starts again every five seconds.
class ComponentDistortionMesh : public ComponentTriangleList
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    struct DistortionSource
    {
        _Vector2<float> position{0.5f, 0.5f};
        float speed = 250.0f;
        float amplitude = 15.0f;
        float ringWidth = 200.0f;
        float age = 0.0f;
        float radius = 0.0f;
    };

    static constexpr float c_period = 5.0f;

    ComponentDistortionMesh();
    ~ComponentDistortionMesh() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void AddTriangles(std::vector<Triangle>& triangles, float dt) override;

    static void ProcessDistortion(const DistortionSource& source, VertBatchVertex& vertex);
    // The grid's vertex count along one side as used: 2 … 512.
    static uint32_t ClampGrid(uint32_t value);

    const DistortionSource& GetDistortionSource() const { return m_distortionSource; }
    DistortionSource& GetDistortionSource() { return m_distortionSource; }

private:
    UIProperty<unsigned int> m_gridColumns;
    UIProperty<unsigned int> m_gridRows;
    DistortionSource m_distortionSource;
};
} // namespace Plinth
