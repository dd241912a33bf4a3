#pragma once

#include "engine/core/colour.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/core/ui_radio_button_group.h"

namespace Plinth
{
// The check box: a tap flips "checked", and the children "enabledTexture" and "disabledTexture"
// show the checked and the unchecked state. The toggle draws nothing itself; its press look is a
// colour or an animation on itself.
class ComponentButtonToggle : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using CheckChangedEvent = UIEvent<bool&>;
    using CheckChangedExEvent = UIEvent<ComponentButtonToggle&, bool, bool&>;
    using ToggleEvent = UIEvent<ComponentButtonToggle*>;

    ComponentButtonToggle();
    ~ComponentButtonToggle() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;

    void SetStatePressed();
    void SetStateReleased();
    void InitCachedPointers();
    void UpdateCurrentToggleChild();

    bool GetChecked() const { return m_checked.GetValue(); }
    void SetCheckedValue(bool value) { m_checked.SetValue(value); }
    bool IsPressed() const { return m_pressed; }
    Component* GetEnabledChild() const { return m_enabledChild; }
    Component* GetDisabledChild() const { return m_disabledChild; }
    CheckChangedEvent& GetOnCheckChangedEvent() { return m_onCheckChanged; }
    CheckChangedExEvent& GetOnCheckChangedEventEx() { return m_onCheckChangedEx; }
    ToggleEvent& GetOnToggleOnEvent() { return m_onToggleOn; }
    ToggleEvent& GetOnToggleOffEvent() { return m_onToggleOff; }

protected:
    // A tap's flip. A radio that is its group's choice refuses it, so that nothing changes and
    // nothing fires.
    virtual void FlipByTap();
    const UIPropertyMapEntry<bool>* GetCheckedEntry() const { return m_checked.GetEntry(); }

private:
    void TouchDownHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchUpHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchUpOutsideHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchMovedOutsideHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void FocusLostHandler(Component* sender, bool& handled);
    bool AcceptsInput() const;
    void RunChangeSequence();
    void ReadInitStateVar();
    void ReportMissingOnce(int what, const char* name);

    CheckChangedEvent m_onCheckChanged{this};
    CheckChangedExEvent m_onCheckChangedEx{this};
    ToggleEvent m_onToggleOn{this};
    ToggleEvent m_onToggleOff{this};
    UIProperty<bool> m_checked;
    UIProperty<Colour> m_normalStateColour;
    UIProperty<Colour> m_pressedStateColour;
    UIProperty<bool> m_fireToggleEventOnLoad;
    bool m_pressed = false;
    Component* m_enabledChild = nullptr;
    Component* m_disabledChild = nullptr;
    // One bit per missing part already reported for this toggle.
    int m_reportedMissing = 0;
};

// A toggle in one of the manager's numbered radio groups, in which at most one member is checked.
// A negative "groupId" leaves it in no group, a plain toggle.
class ComponentButtonRadio : public ComponentButtonToggle, public RadioButtonGroupMember
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentButtonRadio();
    ~ComponentButtonRadio() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void PostCreate() override;
    virtual void Initialize() {}

    int GetGroupId() const override { return m_groupId.GetValue(); }
    bool GetIsDefault() const override { return m_isDefault.GetValue(); }
    bool GetChecked() const override { return ComponentButtonToggle::GetChecked(); }
    void SetChecked(bool checked) override { SetCheckedValue(checked); }

protected:
    void FlipByTap() override;

private:
    UIProperty<int> m_groupId;
    UIProperty<bool> m_isDefault;
};
} // namespace Plinth
