#pragma once

#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"

#include <cstdint>
#include <memory>

namespace Plinth
{
namespace Lattice
{
// Smooths changes of one property of its target: when the property's stored value changes, what
// the property shows eases from the old value to the new one over "lerpTime" seconds along the
// "lerpMode" curve. The stored value jumps at once; only the shown value is eased. While a move
// runs the target's input can be held off, so a sliding button is not pressed half-way. It never
// finishes by itself: it waits for the next change.
class UIModifierInterpolator : public UIModifier
{
public:
    static UIComponentTypeInfo TypeInfo;

    // The drop-down of "lerpProperty": the target's properties an editor offers.
    static const char* const c_lerpPropertiesSource;

    UIModifierInterpolator();
    ~UIModifierInterpolator() override;

    void Update(float dt) override;
    void Apply(Component* target) override;
    void OnTriggered() override;
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    bool GetPropertyDropDowns(const GameCore::GameCoreEntity& entity, const AsciiString& source,
                              std::vector<AsciiString>& list) const override;

    bool IsRunning() const { return m_isRunning == 1; }
    UIAnimationLerp::UIAnimationLerp GetLerpMode() const { return m_lerpMode; }

    // The start and end values of a move, of the property's own type.
    struct Values
    {
        explicit Values(int valueType) : type(valueType) {}
        virtual ~Values() = default;
        const int type;
    };

private:
    template <typename T>
    void Step(UIPropertyMapEntry<T>& entry);
    void DropValues();

    UIProperty<AsciiString> m_lerpModeName;
    UIProperty<float> m_lerpTime;
    UIProperty<bool> m_disableInputWhileActive;
    UIProperty<AsciiString> m_lerpProperty;

    UIAnimationLerp::UIAnimationLerp m_lerpMode = UIAnimationLerp::Linear;
    Internal::ModifierTarget m_target;
    UIPropertyMapEntryGeneric* m_property = nullptr;
    UIPropertyMapEntry<bool>* m_inputEnabled = nullptr;
    float m_timeDelta = 0.0f;
    float m_elapsed = 0.0f;
    int32_t m_isRunning = 0;
    int32_t m_isChasing = 0;
    std::unique_ptr<Values> m_values;
};
} // namespace Lattice
} // namespace Plinth
