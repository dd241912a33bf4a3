#include "engine/ui/core/ui_radio_button_group.h"

#include "engine/core/timing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

// A radio button reduced to what the group asks of it: its change handling runs only when a write
// changes the value, as property maps notify.
class Radio : public RadioButtonGroupMember
{
public:
    explicit Radio(int group, bool isDefault = false, bool checkedAtLoad = false)
        : m_groupId(group), m_isDefault(isDefault), m_checked(checkedAtLoad)
    {
        UpdateGroup();
    }
    int GetGroupId() const override { return m_groupId; }
    bool GetIsDefault() const override { return m_isDefault; }
    bool GetChecked() const override { return m_checked; }
    void SetChecked(bool checked) override
    {
        if (checked == m_checked && !notifyEveryWrite)
            return;
        m_checked = checked;
        OnCheckedChanged();
    }
    void SetGroupId(int group)
    {
        m_groupId = group;
        UpdateGroup();
    }
    void SetIsDefault(bool isDefault)
    {
        if (isDefault == m_isDefault)
            return;
        m_isDefault = isDefault;
        OnIsDefaultChanged();
    }

    // Some buttons report every write, changed or not.
    bool notifyEveryWrite = false;

private:
    int m_groupId;
    bool m_isDefault;
    bool m_checked;
};

class RadioGroups : public ::testing::Test
{
protected:
    void SetUp() override { manager.Init(LatticeProjectConfiguration(), AsciiString("~base")); }
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    // "1" for each button that is on, "0" for each that is off.
    static std::string States(std::initializer_list<const Radio*> radios)
    {
        std::string out;
        for (const Radio* r : radios)
            out += r->GetChecked() ? '1' : '0';
        return out;
    }

    UserInterfaceManager manager;
};

TEST_F(RadioGroups, TheFirstMemberIsOnAfterTheNextUpdateWhenNoneIsDefault)
{
    // The second was on when it loaded: the group has no current member yet, so nothing corrects
    // it before the update.
    Radio a(3), b(3, false, true), c(3);
    UserInterfaceManager::RadioButtonGroup* group = manager.GetOrCreateRadioGroup(3);
    ASSERT_EQ(a.GetRadioGroup(), group);
    EXPECT_EQ(group->GetMembers().size(), 3u);
    EXPECT_EQ(group->GetCurrentlySelectedMember(), nullptr);
    EXPECT_EQ(States({&a, &b, &c}), "010");

    Frame();
    EXPECT_EQ(group->GetCurrentlySelectedMember(), &a);
    EXPECT_EQ(States({&a, &b, &c}), "100");
}

TEST_F(RadioGroups, ALateDefaultBecomesCurrentAtOnceAndLateOthersJoinOff)
{
    Radio a(1), b(1);
    Frame();
    ASSERT_EQ(States({&a, &b}), "10");

    Radio late(1, false, true);
    EXPECT_EQ(States({&a, &b, &late}), "100");
    Radio preferred(1, true);
    EXPECT_EQ(manager.GetOrCreateRadioGroup(1)->GetCurrentlySelectedMember(), &preferred);
    EXPECT_EQ(States({&a, &b, &late, &preferred}), "0001");
}

TEST_F(RadioGroups, TheCurrentMemberCannotBeTurnedOffAndAnotherTurnedOnTakesOver)
{
    Radio a(0), b(0), c(0);
    Frame();
    a.SetChecked(false);
    EXPECT_EQ(States({&a, &b, &c}), "100");
    c.SetChecked(true);
    EXPECT_EQ(States({&a, &b, &c}), "001");
    EXPECT_EQ(manager.GetOrCreateRadioGroup(0)->GetCurrentlySelectedMember(), &c);
    // Marking a default chooses it again and turns it on, whichever was current.
    b.SetIsDefault(true);
    EXPECT_EQ(States({&a, &b, &c}), "010");
}

TEST_F(RadioGroups, AButtonReportingEveryWriteStillSettles)
{
    Radio a(6), b(6);
    a.notifyEveryWrite = b.notifyEveryWrite = true;
    Frame();
    b.SetChecked(true);
    a.SetChecked(false);
    b.SetChecked(false);
    EXPECT_EQ(States({&a, &b}), "01");
}

TEST_F(RadioGroups, LeavingGivesUpOnlyTheRolesTheLeaverHeld)
{
    struct Case
    {
        const char* name;
        int leaver;             // index into the four buttons; 0 is the default, 2 is current
        const char* afterLeave; // the other three, in order, before the update
        bool currentAfterLeave; // whether the group still has a current member
        const char* afterUpdate;
    };
    const Case cases[] = {
        // Neither default nor current: the group keeps its choice, and the update leaves it be.
        {"bystander", 1, "010", true, "010"},
        // The current member: the default takes over at once.
        {"current", 2, "100", true, "100"},
        // The default: chosen again (the first member marked, else the first); the choice stays.
        {"default", 0, "010", true, "010"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        UserInterfaceManager::RadioButtonGroup* group = manager.GetOrCreateRadioGroup(7);
        auto r0 = std::make_unique<Radio>(7, true);
        auto r1 = std::make_unique<Radio>(7);
        auto r2 = std::make_unique<Radio>(7);
        auto r3 = std::make_unique<Radio>(7);
        Frame();
        r2->SetChecked(true);
        std::unique_ptr<Radio>* all[] = {&r0, &r1, &r2, &r3};
        all[test.leaver]->get()->SetGroupId(-1);
        EXPECT_EQ(all[test.leaver]->get()->GetRadioGroup(), nullptr);
        std::string states;
        for (auto* r : all)
        {
            if (r != all[test.leaver])
                states += r->get()->GetChecked() ? '1' : '0';
        }
        EXPECT_EQ(states, test.afterLeave);
        EXPECT_EQ(group->GetCurrentlySelectedMember() != nullptr, test.currentAfterLeave);
        Frame();
        states.clear();
        for (auto* r : all)
        {
            if (r != all[test.leaver])
                states += r->get()->GetChecked() ? '1' : '0';
        }
        EXPECT_EQ(states, test.afterUpdate);
    }
}

TEST_F(RadioGroups, TheDefaultLeavingWhileCurrentHandsOverAtOnce)
{
    Radio a(2), b(2, true), c(2, true);
    Frame();
    ASSERT_EQ(States({&a, &b, &c}), "010");
    b.SetGroupId(5);
    // The next member marked default takes over without waiting for the update; b now leads
    // group 5 on its own.
    EXPECT_EQ(States({&a, &c}), "01");
    EXPECT_EQ(manager.GetOrCreateRadioGroup(2)->GetCurrentlySelectedMember(), &c);
    EXPECT_EQ(b.GetRadioGroup(), manager.GetOrCreateRadioGroup(5));
}

TEST_F(RadioGroups, ButtonsWithoutAGroupToggleFreely)
{
    Radio a(-1), b(-1);
    Frame();
    EXPECT_EQ(a.GetRadioGroup(), nullptr);
    a.SetChecked(true);
    b.SetChecked(true);
    a.SetChecked(false);
    EXPECT_EQ(States({&a, &b}), "01");
}

TEST_F(RadioGroups, ADestroyedButtonLeavesAndTheGroupsEndWithTheManager)
{
    Radio keep(4);
    {
        Radio gone(4, true);
        Frame();
        ASSERT_EQ(States({&keep, &gone}), "01");
    }
    UserInterfaceManager::RadioButtonGroup* group = manager.GetOrCreateRadioGroup(4);
    EXPECT_EQ(group->GetMembers().size(), 1u);
    EXPECT_EQ(group->GetDefaultMember(), &keep);
    EXPECT_EQ(States({&keep}), "1");

    // A button outliving the manager forgets its group instead of reaching into a deleted one.
    manager.Destroy();
    EXPECT_EQ(keep.GetRadioGroup(), nullptr);
}
} // namespace
