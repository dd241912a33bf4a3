#pragma once

namespace Plinth
{
// The rotation of a component: three angles in degrees, in order.
struct ComponentRotation
{
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr ComponentRotation() = default;
    constexpr ComponentRotation(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    static const ComponentRotation Zero;
};
} // namespace Plinth
