#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/component.h"

namespace Plinth
{
class ComponentTrigger;

// An invisible, disabled component whose children are triggers: it fires one of them, chosen by
// position among the triggers or by name, at once or from the manager's next deferred-call pass.
// A data binding on "triggerIndex" drives it while it stays disabled.
class ComponentTriggerGroup : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // A group is a component and takes triggers as children.
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentTriggerGroup();
    ~ComponentTriggerGroup() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void UpdateDataSourcesWhileDisabled() override;
    void PrepareToSave() override;

    // The trigger child at that position, counting triggers only; false when there is none.
    bool Fire(unsigned index);
    // The direct child of that name, when it is a trigger.
    bool Fire(const AsciiString& name);
    // By "triggerIndex", else by "triggerName"; with "resetOnFire" the index goes back to -1 first.
    bool FireCurrent();

    static void FireNow(ComponentTrigger* trigger);
    // Fires the trigger from the manager's deferred-call pass, unless it is deleted by then.
    static void FireLater(ComponentTrigger* trigger);

private:
    void ForceInert();
    void FireChosen(ComponentTrigger* trigger);

    UIProperty<int> m_triggerIndex;
    UIProperty<AsciiString> m_triggerName;
    UIProperty<bool> m_deferTriggerUntilUpdate;
    UIProperty<bool> m_resetOnFire;
    // Set while FireCurrent puts the index back, so that the reset is not taken for a new choice.
    bool m_resetting = false;
    // Loading applies the bindings once and the first data pass applies them again; that second
    // write of the value just fired is not a new choice.
    bool m_replayPending = false;
    bool m_replaying = false;
    int m_lastFiredIndex = -1;
};
} // namespace Plinth
