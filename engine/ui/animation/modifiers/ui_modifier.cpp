/*
 * Runs the life cycle that modifiers share. Enabling one leads to EnabledFirstUpdate, which marks
 * it active and raises the triggered event, and Update then hands the target, when there is one,
 * to the virtual Apply. Disabling comes back through OnPropertyChanged, which clears the active
 * flag and raises the finished event, so Trigger and Stop only need to switch the enabled flag. A
 * group forwards a trigger to its child modifiers and caches the time step that they read through
 * GetTimeDeltaOverride.
 */
#include "engine/ui/animation/modifiers/ui_modifier.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_loading_hooks.h"

namespace Plinth
{
namespace Lattice
{
namespace
{
const UIPropertyDeclarationHeader<bool>& ToggleDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("toggle", false);
    return s_declaration;
}
} // namespace

UIComponentTypeInfo UIModifier::TypeInfo("UIModifier", GenerateCustomTypeId(), 1, &UIModifier::GetContracts,
                                         &Component::TypeInfo,
                                         new GameCore::Entities::EntityBuilder<UIModifier>("UIModifier"));

UIComponentTypeInfo
    UIModifierGroup::TypeInfo("UIModifierGroup", GenerateCustomTypeId(), 1, &UIModifier::GetContracts,
                              &UIModifier::TypeInfo,
                              new GameCore::Entities::EntityBuilder<UIModifierGroup>("UIModifierGroup"));

void UIModifier::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.clear();
    sets.children.clear();
    sets.provided.insert(UIComponentTypeInfo::ContractName("Component"));
    sets.provided.insert(UIComponentTypeInfo::ContractName("UIModifier"));
    sets.children.insert(UIComponentTypeInfo::ContractName("UIModifier"));
}

UIModifier::UIModifier()
{
    m_toggle.Init(this, ToggleDeclaration());
    SetVisible(false);
    SetInputEnabled(false);
}

void UIModifier::Update(float)
{
    if (Component* target = GetTarget())
        Apply(target);
}

void UIModifier::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    Component::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == GetEnabledEntry())
    {
        // Reported both for its own flag and when an ancestor's change flips whether it is enabled.
        if (m_isActive == 1 && !IsEnabled())
        {
            // Cleared before OnFinished so that a listener asking IsActive already gets false, and
            // a repeated notification cannot raise the event twice.
            m_isActive = 0;
            SetEditorHeaderDirty();
            OnFinished();
        }
        return;
    }
    if (entry == GetVisibleEntry())
    {
        if (GetVisibleEntry()->GetValue())
            SetVisible(false);
        return;
    }
    if (entry == GetInputEnabledEntry())
    {
        if (GetInputEnabledEntry()->GetValue())
            SetInputEnabled(false);
        return;
    }
    // Ignored until loading has finished, so a toggle value that arrives with loaded data starts
    // nothing.
    if (entry == m_toggle.GetEntry() && GetFinishedLoading() && m_toggle.GetValue())
    {
        if (m_isActive == 1)
            Stop();
        else
            Trigger();
        // Put back to false so the next press is a change again; a notification for this write
        // fails the value test above.
        m_toggle.SetValue(false);
    }
}

void UIModifier::EnabledFirstUpdate()
{
    m_isActive = 1;
    SetEditorHeaderDirty();
    OnTriggered();
}

void UIModifier::PrepareToSave()
{
    Component::PrepareToSave();
    if (GetLoadedData() == nullptr)
        return;
    if (const auto erase = GetUILoadingHooks().EraseLoadedProperty)
        erase(*this, m_toggle.GetEntry()->GetName().GetValue());
}

const UIPropertyMapEntry<bool>* UIModifier::GetPropertyForQuickButton(int button,
                                                                      UIPropertyMapEntry<bool>& copyOut)
{
    if (button != c_quickButtonToggle)
        return nullptr;
    const UIPropertyMapEntry<bool>* entry = m_toggle.GetEntry();
    copyOut.SetName(entry->GetName());
    copyOut.SetValueSilently(entry->GetValue());
    copyOut.SetBackupSilently(entry->GetBackupValue());
    return entry;
}

bool UIModifier::GetQuickButtonState(int button)
{
    return button == c_quickButtonToggle && m_isActive == 1;
}

Component* UIModifier::GetTarget() const
{
    Component* parent = GetParent();
    if (parent == nullptr)
        return nullptr;
    // Groups pass their own target on, so nested groups resolve to the first ancestor beyond them.
    if (UIModifierGroup* group = TryCast<UIModifierGroup>(parent))
        return group->GetTarget();
    return parent;
}

void UIModifier::Apply(Component*) {}

void UIModifier::Trigger()
{
    // The disable has to come first: on an active modifier it ends the current run with
    // OnFinished, and the enable then sets up a new one. An idle modifier raises no finished event
    // here, because its m_isActive is 0.
    SetEnabled(false);
    SetEnabled(true);
}

void UIModifier::Stop()
{
    SetEnabled(false);
}

void UIModifier::OnTriggered()
{
    m_triggeredEvent.Raise(this);
}

void UIModifier::OnFinished()
{
    m_finishedEvent.Raise(this);
}

float UIModifier::GetTimeDeltaOverride(float dt) const
{
    // Climbs through modifier parents until one answers for itself, as a group does; with none, dt
    // comes back unchanged.
    if (const UIModifier* parent = TryCast<UIModifier>(GetParent()))
        return parent->GetTimeDeltaOverride(dt);
    return dt;
}

// --- Group ---------------------------------------------------------------------------------------

void UIModifierGroup::Trigger()
{
    // The group goes off before its children restart, so they are re-enabled under a disabled
    // parent and wait for the last call to switch the group back on. A child group passes the
    // trigger further down through its own override.
    SetEnabled(false);
    for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (UIModifier* modifier = TryCast<UIModifier>(child))
            modifier->Trigger();
    }
    UIModifier::Trigger();
}

void UIModifierGroup::Update(float dt)
{
    // The call is qualified because the group's own override would just return the old
    // m_timeDelta, while the base version asks the ancestors. The base Update is not called, so a
    // group does not reach Apply.
    m_timeDelta = UIModifier::GetTimeDeltaOverride(dt);
}

float UIModifierGroup::GetTimeDeltaOverride(float) const
{
    return m_timeDelta;
}
} // namespace Lattice
} // namespace Plinth
