#pragma once

#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/core/component_rotation.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"

namespace Plinth
{
namespace Lattice
{
// Spins the target: adds a steadily growing angle to the z of its "rotation", one full turn every
// "animationTime" seconds (a negative time turns the other way, 0 does not turn).
class UIModifierRotate : public UIModifier
{
public:
    static UIComponentTypeInfo TypeInfo;

    UIModifierRotate();

    void Update(float dt) override;
    void Apply(Component* target) override;
    void OnTriggered() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;

    float GetAngle() const { return m_angle; }

private:
    UIProperty<float> m_animationTime;

    Internal::ModifierTarget m_target;
    UIPropertyMapEntry<ComponentRotation>* m_rotation = nullptr;
    float m_elapsed = 0.0f;
    float m_angle = 0.0f;
};

// Swings the target's "position" along x or y on a sine wave around its stored position. The
// offset runs from 2 * "minAmplitude" - "maxAmplitude" to "maxAmplitude" (-30 to 10 with the
// defaults), and a restarted wave goes on where it was.
class UIModifierSineWave : public UIModifier
{
public:
    static UIComponentTypeInfo TypeInfo;

    enum class Axis
    {
        X,
        Y,
    };

    UIModifierSineWave();

    void Update(float dt) override;
    void Apply(Component* target) override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;

    Axis GetAxis() const { return m_axis; }
    float GetOffset() const { return m_offset; }

private:
    UIProperty<AsciiString> m_axisName;
    UIProperty<float> m_maxAmplitude;
    UIProperty<float> m_minAmplitude;
    UIProperty<float> m_frequency;

    Internal::ModifierTarget m_target;
    UIPropertyMapEntry<_Vector3<float>>* m_position = nullptr;
    Axis m_axis = Axis::X;
    float m_elapsed = 0.0f;
    float m_offset = 0.0f;
};

// Shakes the target's "position" along x for "animationTime" seconds (for ever when that is 0 or
// less), its amplitude and frequency dying away along easing curves and the last 0.15 s fading
// out, then switches itself off. The offset, like the sine wave's, runs from 2 * min - max to max.
// It steps with the frame's own time step, also inside a group.
class UIModifierShake : public UIModifier
{
public:
    static UIComponentTypeInfo TypeInfo;

    UIModifierShake();

    void Update(float dt) override;
    void Apply(Component* target) override;
    void OnTriggered() override;
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;

    float GetOffset() const { return m_offset; }

private:
    UIProperty<AsciiString> m_falloffAmplitudeName;
    UIProperty<float> m_animationTime;
    UIProperty<float> m_maxAmplitude;
    UIProperty<float> m_minAmplitude;
    UIProperty<AsciiString> m_falloffFrequencyName;
    UIProperty<float> m_maxFrequency;

    Internal::ModifierTarget m_target;
    UIPropertyMapEntry<_Vector3<float>>* m_position = nullptr;
    UIAnimationLerp::UIAnimationLerp m_amplitudeFalloff = UIAnimationLerp::Snap;
    UIAnimationLerp::UIAnimationLerp m_frequencyFalloff = UIAnimationLerp::Snap;
    float m_elapsed = 0.0f;
    float m_phase = 0.0f;
    float m_offset = 0.0f;
};
} // namespace Lattice
} // namespace Plinth
