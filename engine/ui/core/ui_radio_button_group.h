#pragma once

#include "engine/ui/core/user_interface_manager.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
// What a radio group asks of a radio button: its "groupId", "isDefault" and "checked" properties,
// and joining and leaving the group its "groupId" names. The radio button widget implements the
// four accessors over its properties and calls UpdateGroup when it is created, loaded or updated,
// and the two change reactions from its own property-change handling.
class RadioButtonGroupMember
{
public:
    RadioButtonGroupMember() = default;
    RadioButtonGroupMember(const RadioButtonGroupMember&) = delete;
    RadioButtonGroupMember& operator=(const RadioButtonGroupMember&) = delete;
    // Leaves the group while the manager runs; during the manager's shutdown the button only takes
    // itself off the member list, since the others may be going too.
    virtual ~RadioButtonGroupMember();

    // Negative: the button belongs to no group.
    virtual int GetGroupId() const = 0;
    virtual bool GetIsDefault() const = 0;
    virtual bool GetChecked() const = 0;
    // Writes "checked"; the implementation calls OnCheckedChanged when the value changed, and only
    // then, so that the group's writes settle.
    virtual void SetChecked(bool checked) = 0;

    // Leaves the group it is in when "groupId" names another, and joins the running manager's group
    // of "groupId" when that is 0 or more. Without a manager it stays out and tries again next time.
    void UpdateGroup();
    void LeaveGroup();
    // The current member cannot be turned off; any member turned on becomes the current one.
    void OnCheckedChanged();
    // The group's default is chosen again and made current.
    void OnIsDefaultChanged();

    UserInterfaceManager::RadioButtonGroup* GetRadioGroup() const { return m_radioGroup; }

private:
    friend class UserInterfaceManager::RadioButtonGroup;
    UserInterfaceManager::RadioButtonGroup* m_radioGroup = nullptr;
};

// The buttons of one group number, in joining order, with the default member and the one that is
// on. Owned by the manager; buttons on different screens may share a group.
class UserInterfaceManager::RadioButtonGroup
{
public:
    explicit RadioButtonGroup(uint32_t groupNumber) : m_groupNumber(groupNumber) {}
    RadioButtonGroup(const RadioButtonGroup&) = delete;
    RadioButtonGroup& operator=(const RadioButtonGroup&) = delete;
    // The members that outlive the group forget it.
    ~RadioButtonGroup();

    uint32_t GetGroupNumber() const { return m_groupNumber; }
    const std::vector<RadioButtonGroupMember*>& GetMembers() const { return m_members; }
    RadioButtonGroupMember* GetDefaultMember() const { return m_defaultMember; }
    RadioButtonGroupMember* GetCurrentlySelectedMember() const { return m_currentMember; }
    bool IsMember(const RadioButtonGroupMember* button) const;

    void AddButton(RadioButtonGroupMember* button);
    // The group keeps its default and its current member unless the leaver was one of them: a
    // leaving default is chosen again at once, and a leaving current member hands over to the
    // default at once.
    void RemoveButton(RadioButtonGroupMember* button);
    // The first member marked default, else the first member.
    void ReSelectDefaultMember();
    // A button that is not a member is refused: the group would keep a pointer it does not track.
    void SetCurrentlySelectedMember(RadioButtonGroupMember* button);
    // The update's step: a group without a current member turns its default on.
    void SelectDefaultIfNoneCurrent();

private:
    friend class RadioButtonGroupMember;
    // Off the list and out of both roles, nothing else: for a member going during shutdown.
    void Forget(RadioButtonGroupMember* button);

    uint32_t m_groupNumber;
    std::vector<RadioButtonGroupMember*> m_members;
    RadioButtonGroupMember* m_defaultMember = nullptr;
    RadioButtonGroupMember* m_currentMember = nullptr;
};
} // namespace Plinth
