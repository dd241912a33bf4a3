/*
 * Keeps one button on in each radio group. A button joins through UpdateGroup, which gets the
 * group from the manager and calls AddButton; the member list and the button's own group pointer
 * change together. Writing a button's checked value runs OnCheckedChanged, which may call
 * SetCurrentlySelectedMember, which writes checked values again, so these methods re-enter each
 * other and rely on the current member being set first. A group that has no current member gets
 * one from UpdateRadioGroups.
 */
#include "engine/ui/core/ui_radio_button_group.h"

#include <algorithm>

namespace Plinth
{
// --- The button's side ---------------------------------------------------------------------------

RadioButtonGroupMember::~RadioButtonGroupMember()
{
    if (m_radioGroup == nullptr)
        return;
    // RemoveButton takes this button off the list before it asks the remaining members anything,
    // so no virtual accessor is called on an object whose derived part is already gone.
    if (UserInterfaceManager::GetCurrent() != nullptr)
        m_radioGroup->RemoveButton(this);
    else
        m_radioGroup->Forget(this);
}

void RadioButtonGroupMember::UpdateGroup()
{
    const int groupId = GetGroupId();
    // The sign is tested before the cast, since -1 would turn into 4294967295 and could pass for a
    // group number.
    if (m_radioGroup != nullptr && groupId >= 0 &&
        m_radioGroup->GetGroupNumber() == static_cast<uint32_t>(groupId))
        return;
    LeaveGroup();
    if (groupId < 0)
        return;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    manager->GetOrCreateRadioGroup(static_cast<uint32_t>(groupId))->AddButton(this);
}

void RadioButtonGroupMember::LeaveGroup()
{
    if (m_radioGroup != nullptr)
        m_radioGroup->RemoveButton(this);
}

void RadioButtonGroupMember::OnCheckedChanged()
{
    UserInterfaceManager::RadioButtonGroup* group = m_radioGroup;
    if (group == nullptr)
        return;
    // The current member is already the only one on: selecting it again would only write the
    // same values back, and a button that reports unchanged writes would never stop.
    const bool current = group->GetCurrentlySelectedMember() == this;
    if (GetChecked())
    {
        if (!current)
            group->SetCurrentlySelectedMember(this);
    }
    else if (current)
    {
        // The write can come back into this method, which then finds the current member on and
        // does nothing more.
        SetChecked(true);
    }
}

void RadioButtonGroupMember::OnIsDefaultChanged()
{
    UserInterfaceManager::RadioButtonGroup* group = m_radioGroup;
    if (group == nullptr)
        return;
    // Clearing a mark moves the choice too: with a, b and c joined in that order, b alone marked
    // and c on, unmarking b turns a on.
    group->ReSelectDefaultMember();
    if (group->GetDefaultMember() != nullptr)
        group->SetCurrentlySelectedMember(group->GetDefaultMember());
}

// --- The group -------------------------------------------------------------------------------------

UserInterfaceManager::RadioButtonGroup::~RadioButtonGroup()
{
    // Buttons destroyed after the group then find a null pointer and skip leaving.
    for (RadioButtonGroupMember* member : m_members)
        member->m_radioGroup = nullptr;
}

bool UserInterfaceManager::RadioButtonGroup::IsMember(const RadioButtonGroupMember* button) const
{
    return button != nullptr && std::find(m_members.begin(), m_members.end(), button) != m_members.end();
}

void UserInterfaceManager::RadioButtonGroup::AddButton(RadioButtonGroupMember* button)
{
    if (button == nullptr || IsMember(button))
        return;
    // A button moving here from another group leaves that one first: it tracks one group only.
    if (button->m_radioGroup != nullptr && button->m_radioGroup != this)
        button->m_radioGroup->RemoveButton(button);
    m_members.push_back(button);
    button->m_radioGroup = this;
    if (m_currentMember != nullptr && m_currentMember != button)
        button->SetChecked(false);
    ReSelectDefaultMember();
    // After the re-selection the newcomer is the default only if it is marked and no earlier
    // member is, so a second marked button does not take over.
    if (m_currentMember != nullptr && m_currentMember != button && m_defaultMember == button)
        SetCurrentlySelectedMember(button);
}

void UserInterfaceManager::RadioButtonGroup::RemoveButton(RadioButtonGroupMember* button)
{
    const auto it = std::find(m_members.begin(), m_members.end(), button);
    if (button == nullptr || it == m_members.end())
        return;
    m_members.erase(it);
    button->m_radioGroup = nullptr;
    // Only the roles the leaver held are given up: a bystander leaving must not switch the
    // group's choice off, or the next update would move it back to the default.
    const bool wasDefault = m_defaultMember == button;
    const bool wasCurrent = m_currentMember == button;
    if (wasDefault)
    {
        m_defaultMember = nullptr;
        ReSelectDefaultMember();
    }
    // The default is settled before this because the leaver may hold both roles: the choice must
    // pass to the new default, not back to the leaver. When the last member leaves, both roles end
    // up null.
    if (wasCurrent)
    {
        m_currentMember = nullptr;
        if (m_defaultMember != nullptr)
            SetCurrentlySelectedMember(m_defaultMember);
    }
}

void UserInterfaceManager::RadioButtonGroup::Forget(RadioButtonGroupMember* button)
{
    m_members.erase(std::remove(m_members.begin(), m_members.end(), button), m_members.end());
    button->m_radioGroup = nullptr;
    if (m_defaultMember == button)
        m_defaultMember = nullptr;
    if (m_currentMember == button)
        m_currentMember = nullptr;
}

void UserInterfaceManager::RadioButtonGroup::ReSelectDefaultMember()
{
    m_defaultMember = m_members.empty() ? nullptr : m_members.front();
    for (RadioButtonGroupMember* member : m_members)
    {
        if (member->GetIsDefault())
        {
            m_defaultMember = member;
            return;
        }
    }
}

void UserInterfaceManager::RadioButtonGroup::SetCurrentlySelectedMember(RadioButtonGroupMember* button)
{
    if (!IsMember(button))
        return;
    // Set before any write: the old member's change handling compares itself with this field, and
    // would turn itself back on if it were still current.
    m_currentMember = button;
    // By index: turning a member off runs its change handling, which may change the list.
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        if (m_members[i] != button)
            m_members[i]->SetChecked(false);
    }
    button->SetChecked(true);
}

void UserInterfaceManager::RadioButtonGroup::SelectDefaultIfNoneCurrent()
{
    if (m_currentMember != nullptr)
        return;
    ReSelectDefaultMember();
    if (m_defaultMember != nullptr)
        SetCurrentlySelectedMember(m_defaultMember);
}

// --- The manager's groups ------------------------------------------------------------------------------

UserInterfaceManager::RadioButtonGroup* UserInterfaceManager::GetOrCreateRadioGroup(uint32_t groupNumber)
{
    // Indexing inserts a null entry for a new number, and the reference lets the new group be
    // stored in that same entry.
    RadioButtonGroup*& group = m_radioGroups[groupNumber];
    if (group == nullptr)
        group = new RadioButtonGroup(groupNumber);
    return group;
}

void UserInterfaceManager::UpdateRadioGroups()
{
    for (auto& entry : m_radioGroups)
        entry.second->SelectDefaultIfNoneCurrent();
}

void UserInterfaceManager::DestroyRadioGroups()
{
    for (auto& entry : m_radioGroups)
        delete entry.second;
    m_radioGroups.clear();
}
} // namespace Plinth
