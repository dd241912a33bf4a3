#pragma once

#include "engine/core/delegate_event.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/ui_event.h"

namespace Plinth
{
// A named, invisible, disabled, input-less component whose only job is to be fired: by game code,
// by scripts, or by turning its "trigger" property on. Screens keep the ones game code listens to
// under "triggers" / "code" / name.
class ComponentTrigger : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // A trigger is a component and a trigger, and takes no children.
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using TriggerEvent = UIEvent<ComponentTrigger*>;
    using FiredByEvent = DelegateEvent<void(ComponentTrigger*, Component*)>;

    ComponentTrigger();
    ~ComponentTrigger() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    // Quick button 4 of an editor fires the trigger.
    const UIPropertyMapEntry<bool>* GetPropertyForQuickButton(int button,
                                                              UIPropertyMapEntry<bool>& copyOut) override;
    // The pulse is never written out.
    void PrepareToSave() override;

    // In order: "OnTrigger" (its script, then its listeners when the script ran to its end), this
    // trigger's code-level listeners, then the manager's two trigger-fired events. The code-level
    // events run whatever the script decided.
    void Fire() { Fire(nullptr); }
    void Fire(Component* sender);
    // How code and trigger paths fire it (Component::InvokeCodeTrigger, InvokeTrigger).
    void FireTrigger(Component* sender) override { Fire(sender); }

    TriggerEvent& GetOnTriggerEvent() { return m_onTrigger; }
    FiredByEvent& GetOnFiredEvent() { return m_onFired; }
    // A payload for the handlers; the trigger never reads it.
    const AsciiString& GetTriggerPacket() const { return m_triggerPacket.GetValue(); }
    void SetTriggerPacket(const AsciiString& packet) { m_triggerPacket.SetValue(packet); }

private:
    void ForceInert();

    TriggerEvent m_onTrigger{this};
    FiredByEvent m_onFired;
    UIProperty<AsciiString> m_triggerPacket;
    UIProperty<bool> m_trigger;
};
} // namespace Plinth
