// Named states, reset to the initial values, and the final load of a finished tree.

#include "engine/ui/core/component.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/lattice_comms_base.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>

namespace Plinth
{
namespace
{
using StateName = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;

float FontSizeOf(Component* text)
{
    // A component without a fontSize counts as 0, which puts it last in a sort by descending size.
    const UIPropertyMapEntry<float>* size = text->GetPropertyMap().GetProperty<float>(AsciiString("fontSize"));
    return size ? size->GetValue() : 0.0f;
}

// FinalLoad's tests of a component it meets: shown and enabled unless the flags include the others.
bool FinalLoadReaches(const Component& component, int flags)
{
    if ((flags & Lattice::LoadContentFlags::IncludeInvisible) == 0 && !component.IsVisible())
        return false;
    if ((flags & Lattice::LoadContentFlags::IncludeDisabled) == 0 && !component.IsEnabled())
        return false;
    return true;
}
} // namespace

const AsciiString& Component::GetStateNameDefault()
{
    // Built on the first call, so it can be used from static initialisers, and the returned
    // reference stays valid after the call.
    static const StateName s_default(AsciiString("~default"));
    return s_default.GetValue();
}

SmartPtr<Lattice::ComponentState> Component::SetStateData(const AsciiString& name,
                                                          const Lattice::LoadedPropertyMap& properties)
{
    SmartPtr<Lattice::ComponentState> state(new Lattice::ComponentState(name));
    for (auto it = properties.Begin(); it != properties.End(); ++it)
    {
        if (it->second)
            state->GetProperties().SetOrCreateProperty(*it->second);
    }
    // Replaces an earlier state of the same name. A component already in that state keeps the old
    // object in m_currentState until SetCurrentState looks the name up again.
    m_states[StateName(name)] = state;
    return state;
}

SmartPtr<Lattice::ComponentState> Component::GetState(const AsciiString& name) const
{
    // An unknown name gives a null pointer, which SetCurrentState takes as nothing to apply.
    const auto it = m_states.Find(StateName(name));
    return it == m_states.end() ? SmartPtr<Lattice::ComponentState>() : it->second;
}

void Component::ClearStates()
{
    // The current state's name and the property values stay as they are; only the state objects
    // are let go.
    m_states.clear();
    m_currentState = SmartPtr<Lattice::ComponentState>();
}

void Component::SetCurrentState(const AsciiString& name)
{
    // Without a definition the walk ends here, so the children are not visited either.
    if (m_definition == nullptr)
        return;
    // The name is kept even when this component has no state called that, and it is the name the
    // editor is told below.
    m_currentStateName = StateName(name);
    if (name.EqualsI(GetStateNameDefault()))
    {
        m_currentState = SmartPtr<Lattice::ComponentState>();
        if (IsLoaded())
            GetPropertyMap().RestoreBackupProperties();
    }
    else
    {
        // A component without the named state keeps its present property values, but its children
        // are still switched, since they may have a state of that name.
        m_currentState = GetState(name);
        if (m_currentState)
            ApplyCurrentState();
    }
    NotifyEditorOfStateChange();
    // Collected first: a state may change what the children are.
    std::vector<Component*> children;
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    for (Component* c : children)
        c->SetCurrentState(name);
}

void Component::NotifyEditorOfStateChange()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || !manager->IsEditorConnected() || !manager->ShouldNotifyEditorOfStateChanges())
        return;
    Lattice::Comms::LatticeCommsBase* editor = manager->GetComms();
    const AsciiString& path = GetPathFromRoot();
    if (editor != nullptr && !path.IsEmpty())
        editor->MessageSetCurrentState(path, GetCurrentStateName());
}

void Component::ApplyCurrentState()
{
    if (!m_currentState)
        return;
    // Held: a property change below may switch states again.
    const SmartPtr<Lattice::ComponentState> state = m_currentState;
    const UIPropertyMap& values = state->GetProperties();
    UIPropertyMap& own = GetPropertyMap();
    // Values the new state does not name go back to their backups first, so nothing of the
    // previous state lingers: after a state that set layer, one that names only visible restores
    // layer and then copies visible. While loading, this pass is left out and the state is laid
    // over the present values.
    if (IsLoaded() && !IsFinishingLoading())
    {
        // A screen's state never hides or shows the screen unless it says so.
        const bool isScreen = GetInheritsFrom(ComponentScreen::TypeInfo);
        for (auto it = own.Begin(); it != own.End(); ++it)
        {
            UIPropertyMapEntryGeneric* entry = it->second.entry;
            if (entry == nullptr || values.GetPropertyInternal(it->first) != nullptr)
                continue;
            if (isScreen && entry == GetEnabledEntry())
                continue;
            entry->RestoreBackupValue();
        }
    }
    for (auto it = values.Begin(); it != values.End(); ++it)
    {
        if (it->second.entry == nullptr)
            continue;
        // A state value for a property this component does not have is ignored.
        if (UIPropertyMapEntryGeneric* entry = own.GetPropertyInternal(it->first))
            entry->CopyValueFrom(*it->second.entry);
    }
}

void Component::ResetComponent()
{
    StopAllAnimations(false);
    OnBeforeReset();
    GetPropertyMap().RestoreBackupProperties();
    std::vector<Component*> children;
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    for (Component* c : children)
        c->ResetComponent();
    // Called after the children, so in a subtree OnReset runs from the leaves up, while
    // OnBeforeReset and the restoring of values run from the top down.
    OnReset();
}

bool Component::ResetProperty(const AsciiString& name)
{
    UIPropertyMapEntryGeneric* entry = GetPropertyMap().GetProperty(name);
    if (entry == nullptr)
        return false;
    entry->RestoreBackupValue();
    return true;
}

void Component::FinalLoad(int flags)
{
    std::vector<Component*> texts;
    FinalLoad(Lattice::LoadContentFlags::All, texts);
    // Larger text first; equal sizes in no particular order.
    std::sort(texts.begin(), texts.end(), [](Component* a, Component* b) { return FontSizeOf(a) > FontSizeOf(b); });
    for (Component* text : texts)
        text->FinishFinalLoad(flags);
}

void Component::FinalLoad(int flags, std::vector<Component*>& texts)
{
    if (!FinalLoadReaches(*this, flags))
        return;
    if (!IsLoaded())
        FinishLoading(false);
    // Called for its side effect: the path is worked out now and kept, and the result is dropped.
    if (flags & Lattice::LoadContentFlags::CachePathFromRoot)
        GetPathFromRoot();
    if ((flags & Lattice::LoadContentFlags::ComputeAbsoluteTransforms) &&
        (GetInheritsFrom(ComponentScreen::TypeInfo) || HasParent()))
        (void)CalculateAbsoluteTransform();
    if ((flags & Lattice::LoadContentFlags::Recursive) == 0)
        return;
    // Listed after FinishLoading, so children it adds are included, and listed up front so that
    // the sibling links are not followed while the children load.
    std::vector<Component*> children;
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (!c->IsMarkedForDeletion())
            children.push_back(c);
    }
    for (Component* c : children)
    {
        if (FinalLoadReaches(*c, flags))
            c->FinalLoad(flags, texts);
    }
}
} // namespace Plinth
