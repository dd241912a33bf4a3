/*
 * Chooses one trigger child and fires it. Both the end of loading and a later change of the index
 * lead to FireCurrent, which copies the selection, puts the index back when asked and calls the
 * Fire overload for a position or a name. Both overloads finish in FireChosen, which fires at once
 * or queues. OnPropertyChanged decides whether an index write counts as a choice, using flags set
 * by FireCurrent and by the data pass.
 */
#include "engine/ui/widgets/component_trigger_group.h"

#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/ui_deferred_work.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"

namespace Plinth
{
namespace
{
// The default of -1 stands for no position, since FireCurrent treats just 0 and above as one.
const UIPropertyDeclarationHeader<int>& TriggerIndexDeclaration()
{
    static const UIPropertyDeclarationHeader<int> s_declaration("triggerIndex", -1);
    return s_declaration;
}

const UIPropertyDeclarationHeader<AsciiString>& TriggerNameDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("triggerName", AsciiString());
    return s_declaration;
}

const UIPropertyDeclarationHeader<bool>& DeferDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("deferTriggerUntilUpdate", false);
    return s_declaration;
}

const UIPropertyDeclarationHeader<bool>& ResetOnFireDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("resetOnFire", true);
    return s_declaration;
}

// A firing queued for the deferred-call pass. The queued delegate holds it alive; it holds the
// trigger only weakly, so a trigger deleted in the meantime is simply not fired.
class DeferredTriggerFire : public virtual ReferenceCounter
{
public:
    explicit DeferredTriggerFire(ComponentTrigger* trigger) : m_trigger(trigger) {}

    // The lock is held until the firing returns. A deleted trigger arrives as null, which FireNow
    // ignores.
    void Invoke()
    {
        ScopedLock scoped(m_lock);
        ComponentTriggerGroup::FireNow(m_trigger.Get());
    }

private:
    CriticalSection m_lock;
    GameCore::GameCoreEntityWeakPtr<ComponentTrigger> m_trigger;
};
} // namespace

UIComponentTypeInfo ComponentTriggerGroup::TypeInfo("ComponentTriggerGroup", GenerateCustomTypeId(), 1,
                                                    &ComponentTriggerGroup::GetContracts, &Component::TypeInfo,
                                                    new GameCore::Entities::EntityBuilder<ComponentTriggerGroup>(
                                                        "ComponentTriggerGroup"));

void ComponentTriggerGroup::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    // Clearing first makes the result the same whatever the caller's sets held: one provided
    // contract and one for children.
    sets.provided.clear();
    sets.children.clear();
    sets.provided.insert(UIComponentTypeInfo::ContractName("Component"));
    sets.children.insert(UIComponentTypeInfo::ContractName("ComponentTrigger"));
}

ComponentTriggerGroup::ComponentTriggerGroup()
{
    // The properties are set up before ForceInert because a change it raises reaches
    // OnPropertyChanged, which compares against their entries.
    m_triggerIndex.Init(this, TriggerIndexDeclaration());
    m_triggerName.Init(this, TriggerNameDeclaration());
    m_deferTriggerUntilUpdate.Init(this, DeferDeclaration());
    m_resetOnFire.Init(this, ResetOnFireDeclaration());
    GetEditorHeader()->m_value1 = 0;
    ForceInert();
}

void ComponentTriggerGroup::ForceInert()
{
    SetEnabled(false);
    SetVisible(false);
    SetInputEnabled(false);
}

void ComponentTriggerGroup::OnFinishedLoading()
{
    Component::OnFinishedLoading();
    // Index writes made before loading ended were ignored by OnPropertyChanged, so the selection
    // they left is fired here.
    m_replayPending = true;
    FireCurrent();
}

void ComponentTriggerGroup::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    Component::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == GetEnabledEntry() || entry == GetVisibleEntry() || entry == GetInputEnabledEntry())
    {
        // Just a true value is pushed back. ForceInert's own writes of false come through here too
        // and stop at this test, so the calls do not recurse.
        if (static_cast<const UIPropertyMapEntry<bool>*>(entry)->GetValue())
            ForceInert();
    }
    else if (entry == m_triggerIndex.GetEntry() && GetFinishedLoading() && !m_resetting)
    {
        // Say a binding gives 1. Loading fires 1 and resets the index to -1, then the first data
        // pass writes 1 again, which equals m_lastFiredIndex and is dropped. Had the data moved on
        // to 0, that pass would fire 0.
        if (m_replaying && m_triggerIndex.GetValue() == m_lastFiredIndex)
            return;
        FireCurrent();
    }
}

void ComponentTriggerGroup::UpdateDataSourcesWhileDisabled()
{
    Component::UpdateDataSourcesWhileDisabled();
    // The group never updates, so its loading is finished here, where its bindings are first read.
    if (!GetFinishedLoading() && !IsFinishingLoading())
        FinishLoading(true);
    // This must follow FinishLoading, since OnFinishedLoading raises m_replayPending. The flag
    // covers a single pass; afterwards the same index counts as a new choice again.
    m_replaying = m_replayPending;
    m_replayPending = false;
    UpdateDataSources();
    m_replaying = false;
}

void ComponentTriggerGroup::PrepareToSave()
{
    Component::PrepareToSave();
    if (GetLoadedData() == nullptr)
        return;
    // The hook may be unset, and then the loaded index stays. Just that property is erased from
    // the loaded data.
    if (const auto erase = GetUILoadingHooks().EraseLoadedProperty)
        erase(*this, m_triggerIndex.GetEntry()->GetName().GetValue());
}

bool ComponentTriggerGroup::Fire(unsigned index)
{
    Component* child = GetFirstChild();
    while (child != nullptr && !child->GetInheritsFrom(ComponentTrigger::TypeInfo))
        child = child->GetNextSibling();
    // The loop above stopped at trigger 0, and each step moves on one trigger. With children A,
    // caption, B, index 1 passes over caption to B, and index 2 runs off the end and gives false.
    for (unsigned step = 0; child != nullptr && step < index; ++step)
    {
        child = child->GetNextSibling();
        while (child != nullptr && !child->GetInheritsFrom(ComponentTrigger::TypeInfo))
            child = child->GetNextSibling();
    }
    if (child == nullptr)
        return false;
    FireChosen(static_cast<ComponentTrigger*>(child));
    return true;
}

bool ComponentTriggerGroup::Fire(const AsciiString& name)
{
    // An unknown name and a child of another type both end as null here.
    ComponentTrigger* trigger = TryCast<ComponentTrigger>(GetChild(name));
    if (trigger == nullptr)
        return false;
    FireChosen(trigger);
    return true;
}

bool ComponentTriggerGroup::FireCurrent()
{
    // Both values are copied before the reset overwrites the index.
    const int index = m_triggerIndex.GetValue();
    const AsciiString name = m_triggerName.GetValue();
    m_lastFiredIndex = index;
    if (m_resetOnFire.GetValue())
    {
        // The reset is the group's own bookkeeping, not a second choice: one change of the index
        // fires the indexed trigger alone, never the named one on the way.
        m_resetting = true;
        m_triggerIndex.SetValue(-1);
        m_resetting = false;
    }
    // A position without a trigger gives false and does not fall back to the name: index 5 with
    // two triggers fires nothing even when a name is set.
    if (index >= 0)
        return Fire(static_cast<unsigned>(index));
    if (name.IsEmpty())
        return false;
    return Fire(name);
}

void ComponentTriggerGroup::FireChosen(ComponentTrigger* trigger)
{
    // When deferred, the caller's true means that a trigger was found and queued, not that it has
    // fired.
    if (m_deferTriggerUntilUpdate.GetValue())
        FireLater(trigger);
    else
        trigger->Fire(nullptr);
}

void ComponentTriggerGroup::FireNow(ComponentTrigger* trigger)
{
    if (trigger != nullptr)
        trigger->Fire(nullptr);
}

void ComponentTriggerGroup::FireLater(ComponentTrigger* trigger)
{
    SmartPtr<DeferredTriggerFire> deferred(new DeferredTriggerFire(trigger));
    Lattice::PostInvokeLater(Delegate<void()>(deferred, &DeferredTriggerFire::Invoke));
}
} // namespace Plinth
