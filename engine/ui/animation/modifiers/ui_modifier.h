#pragma once

#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/ui_event.h"

#include <cstdint>

namespace Plinth
{
namespace Lattice
{
// The base of the modifier components: invisible, input-less components that act on another
// component (their target) every frame while they are enabled, by laying per-frame property
// modifiers over its properties, so that nothing they write is ever stored or saved. A modifier's
// target is its parent, or the first ancestor that is not a group when it sits inside groups.
//
// Enabling starts a run: at the next update pass the modifier becomes active and fires its
// triggered event. Disabling it (or any ancestor) while it is active ends the run with its
// finished event. `Trigger` restarts a run by disabling and enabling it again.
class UIModifier : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // Every modifier type is a component and a modifier, and takes only modifiers as children.
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using ModifierEvent = UIEvent<UIModifier*>;

    // The editor's quick button that starts and stops a modifier.
    static constexpr int c_quickButtonToggle = 4;

    UIModifier();
    ~UIModifier() override = default;

    // Takes the target and applies to it; the plain component's update does not run.
    void Update(float dt) override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void EnabledFirstUpdate() override;
    // The toggle is an editor's button, never part of a saved definition.
    void PrepareToSave() override;
    const UIPropertyMapEntry<bool>* GetPropertyForQuickButton(int button,
                                                              UIPropertyMapEntry<bool>& copyOut) override;
    bool GetQuickButtonState(int button) override;

    // The component to act on; null without one.
    virtual Component* GetTarget() const;
    virtual void Apply(Component* target);
    virtual void Trigger();
    virtual void Stop();
    // Concrete modifiers reset their run state here, then call this base.
    virtual void OnTriggered();
    virtual void OnFinished();
    // The time step this modifier's children step with: the one their modifier ancestors give.
    virtual float GetTimeDeltaOverride(float dt) const;

    bool IsActive() const { return m_isActive == 1; }
    // Not in the component's table of named events: code listens, scripts cannot.
    ModifierEvent& GetTriggeredEvent() { return m_triggeredEvent; }
    ModifierEvent& GetFinishedEvent() { return m_finishedEvent; }
    const UIPropertyMapEntry<bool>* GetToggleEntry() const { return m_toggle.GetEntry(); }

private:
    UIProperty<bool> m_toggle;
    int32_t m_isActive = 0;
    ModifierEvent m_triggeredEvent{this};
    ModifierEvent m_finishedEvent{this};
};

// Gathers modifiers: triggering the group restarts every modifier below it, and the modifiers
// inside step with the time step the group took. A group applies nothing itself.
class UIModifierGroup : public UIModifier
{
public:
    static UIComponentTypeInfo TypeInfo;

    void Trigger() override;
    void Update(float dt) override;
    float GetTimeDeltaOverride(float dt) const override;

private:
    float m_timeDelta = 0.0f;
};

namespace Internal
{
// A modifier's hold on its current target: a weak reference, so a target deleted under a modifier
// that outlives it (one moved elsewhere) is never reached through a stale handle, and a new
// component at the same address is never mistaken for it.
class ModifierTarget
{
public:
    // True when target differs from the one held (then held instead); the caller then takes its
    // handles again.
    bool Change(Component* target)
    {
        if (m_target.Get() == target && target != nullptr)
            return false;
        m_target.Set(target);
        return true;
    }
    void Clear() { m_target.Set(nullptr); }
    Component* Get() const { return m_target.Get(); }

private:
    GameCore::GameCoreEntityWeakPtr<Component> m_target;
};

// Writes value over the entry for this frame and the next.
template <typename T>
void WriteModifier(UIPropertyMapEntry<T>* entry, const T& value)
{
    if (entry != nullptr)
        entry->InitPropertyModifier()->SetValue(value);
}

// The target's property of that name and type, or null.
template <typename T>
UIPropertyMapEntry<T>* TargetProperty(Component* target, const char* name)
{
    return target ? target->GetPropertyMap().GetProperty<T>(AsciiString(name)) : nullptr;
}
} // namespace Internal
} // namespace Lattice
} // namespace Plinth
