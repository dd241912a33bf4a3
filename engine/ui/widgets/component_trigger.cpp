/*
 * Keeps a component switched off for good and turns a fire into a chain of events. A fire comes
 * from a direct call or from the "trigger" property going true, which OnPropertyChanged answers by
 * firing and then resetting the property. The same handler undoes attempts to enable, show or give
 * input to the component, as the end of loading does once.
 */
#include "engine/ui/widgets/component_trigger.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
namespace
{
// Built on first use, so it exists even for a trigger constructed during static initialisation.
const UIPropertyDeclarationHeader<AsciiString>& TriggerPacketDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("triggerPacket", AsciiString());
    return s_declaration;
}

const UIPropertyDeclarationHeader<bool>& TriggerDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("trigger", false);
    return s_declaration;
}
} // namespace

UIComponentTypeInfo ComponentTrigger::TypeInfo("ComponentTrigger", GenerateCustomTypeId(), 1,
                                               &ComponentTrigger::GetContracts, &Component::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<ComponentTrigger>(
                                                   "ComponentTrigger"));

void ComponentTrigger::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    // Cleared first, so the result doesn't depend on what the sets held before.
    sets.provided.clear();
    sets.children.clear();
    sets.provided.insert(UIComponentTypeInfo::ContractName("Component"));
    sets.provided.insert(UIComponentTypeInfo::ContractName("ComponentTrigger"));
}

ComponentTrigger::ComponentTrigger()
{
    AddEvent(UIEventName("OnTrigger"), &m_onTrigger);
    m_triggerPacket.Init(this, TriggerPacketDeclaration());
    m_trigger.Init(this, TriggerDeclaration());
    GetEditorHeader()->m_value1 = 4;
}

void ComponentTrigger::PrepareToSave()
{
    Component::PrepareToSave();
    // Without loaded data there is no stored pulse to erase. The hook is optional too.
    if (GetLoadedData() == nullptr)
        return;
    if (const auto erase = GetUILoadingHooks().EraseLoadedProperty)
        erase(*this, m_trigger.GetEntry()->GetName().GetValue());
}

void ComponentTrigger::ForceInert()
{
    SetEnabled(false);
    SetVisible(false);
    SetInputEnabled(false);
}

void ComponentTrigger::OnFinishedLoading()
{
    Component::OnFinishedLoading();
    ForceInert();
}

void ComponentTrigger::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    Component::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    // Whatever sets them, a trigger stays disabled, hidden and deaf to input.
    const AsciiString& name = entry->GetName().GetValue();
    if (entry == GetEnabledEntry())
    {
        // Reacts to true alone, so the false set here can't start another round.
        if (GetEnabledEntry()->GetValue())
            SetEnabled(false);
    }
    else if (name.Equals(AsciiString("visible")) || name.Equals(AsciiString("inputEnabled")))
    {
        // The cast relies on both names belonging to bool properties.
        const UIPropertyMapEntry<bool>* flag = static_cast<const UIPropertyMapEntry<bool>*>(entry);
        if (flag->GetValue())
        {
            if (name.Equals(AsciiString("visible")))
                SetVisible(false);
            else
                SetInputEnabled(false);
        }
    }
    else if (entry == m_trigger.GetEntry() && GetFinishedLoading() && m_trigger.GetValue())
    {
        // A true that arrives during loading fires nothing. The reset comes after the listeners,
        // and makes the next true a change again; being false, it doesn't fire.
        Fire(nullptr);
        m_trigger.SetValue(false);
    }
}

const UIPropertyMapEntry<bool>* ComponentTrigger::GetPropertyForQuickButton(int button,
                                                                            UIPropertyMapEntry<bool>&)
{
    // Hands out the live entry, so the copy parameter goes unused.
    return button == 4 ? m_trigger.GetEntry() : nullptr;
}

void ComponentTrigger::Fire(Component* sender)
{
    // A listener may remove the screen the trigger lives in (a death answer leaving the run): it is
    // removed at once, but the trigger and its listener lists outlive the dispatch.
    const HoldComponentFrees holdFrees;
    m_onTrigger.Raise(this);
    m_onFired.Dispatch(this, sender);
    // Looked up after the trigger's own listeners have run; without a manager, just the
    // interface-wide events are skipped.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    manager->m_onTriggerFired.Dispatch(this);
    manager->m_onTriggerFiredBy.Dispatch(this, sender);
}
} // namespace Plinth
