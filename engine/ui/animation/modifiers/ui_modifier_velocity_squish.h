#pragma once

#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/core/component_rotation.h"

#include <cstdint>

namespace Plinth
{
namespace Lattice
{
// A cartoon squash and stretch for a moving target: speed along one axis narrows it along the
// other, sharp acceleration squashes it along the axis of the push and stretches it across, and the
// position shifts so the squashed target stays against its origin. It waits for the target's first
// movement after a trigger and then writes scale, rotation and position every frame.
class UIModifierVelocitySquish : public UIModifier
{
public:
    static UIComponentTypeInfo TypeInfo;

    static constexpr int c_historyLength = 5;

    UIModifierVelocitySquish();

    void Update(float dt) override;
    void Apply(Component* target) override;
    void OnTriggered() override;

    const _Vector3<float>& GetSquish() const { return m_squish; }

private:
    UIProperty<bool> m_squishX;
    UIProperty<bool> m_squishY;
    UIProperty<bool> m_velocitySquish;
    UIProperty<bool> m_accelerationSquish;
    UIProperty<float> m_minScale;
    UIProperty<float> m_maxScale;

    Internal::ModifierTarget m_target;
    UIPropertyMapEntry<_Vector3<float>>* m_position = nullptr;
    UIPropertyMapEntry<ComponentRotation>* m_rotation = nullptr;
    UIPropertyMapEntry<_Vector3<float>>* m_scale = nullptr;
    float m_timeDelta = 0.0f;
    int32_t m_hasMoved = 0;
    _Vector3<float> m_lastPosition;
    ComponentRotation m_heldRotation;
    _Vector3<float> m_squish{1.0f, 1.0f, 1.0f};
    // Oldest first, in units per second.
    _Vector2<float> m_velocities[c_historyLength];
};
} // namespace Lattice
} // namespace Plinth
