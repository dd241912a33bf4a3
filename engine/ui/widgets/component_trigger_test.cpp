/*
 * Fires a trigger directly, through its host component and through its own property, and checks
 * which listeners hear it and in what order. ListenToEveryStage hooks four events that write to
 * one log, so a complete firing leaves four entries and a silent one leaves none. The tests clear
 * the log between firings, and the remaining ones check the inert state and the type's contracts.
 */
#include "engine/ui/widgets/component_trigger.h"

#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;

class TriggerFixture : public WidgetTest::WidgetFixture
{
protected:
    // A trigger made by name; it finishes loading under the root unless told otherwise.
    ComponentTrigger* MakeTrigger(const char* id, bool load = true)
    {
        // Made without a parent and attached to the root further down, so that a test can write
        // properties before FinishLoading runs. A null result is caught by the caller's assert.
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentTrigger"), AsciiString(id));
        EXPECT_NE(made, nullptr);
        if (made == nullptr || !made->GetInheritsFrom(ComponentTrigger::TypeInfo))
            return nullptr;
        manager.GetRootComponent()->AddChild(made, GameCore::HierarchyChangeReason::Detach);
        if (load)
            made->FinishLoading(true);
        return static_cast<ComponentTrigger*>(made);
    }

    // Logs every stage of a firing with the sender's id.
    void ListenToEveryStage(ComponentTrigger& trigger)
    {
        // Each delegate points at the closure pushed just before it, so every push must be
        // followed by its own registration before the next push to that deque.
        triggerClosures.push_back([this](ComponentTrigger*) { log.push_back("OnTrigger"); });
        trigger.GetOnTriggerEvent().AddDelegate(
            ComponentTrigger::TriggerEvent::DelegateType(&triggerClosures.back(), &TriggerClosure::operator()));
        senderClosures.push_back([this](ComponentTrigger*, Component* s) { log.push_back("code:" + Id(s)); });
        trigger.GetOnFiredEvent().Add(
            ComponentTrigger::FiredByEvent::DelegateType(&senderClosures.back(), &SenderClosure::operator()));
        triggerClosures.push_back([this](ComponentTrigger*) { log.push_back("manager"); });
        // This event and the next belong to the manager, not to the given trigger. Calling this
        // helper twice in one test would log both twice for a single firing.
        manager.m_onTriggerFired.Add(
            DelegateEvent<void(ComponentTrigger*)>::DelegateType(&triggerClosures.back(), &TriggerClosure::operator()));
        senderClosures.push_back([this](ComponentTrigger*, Component* s) { log.push_back("managerBy:" + Id(s)); });
        manager.m_onTriggerFiredBy.Add(
            ComponentTrigger::FiredByEvent::DelegateType(&senderClosures.back(), &SenderClosure::operator()));
    }

    // A firing without a sender shows up in the log as none.
    static std::string Id(const Component* c) { return c ? c->GetId()._GetPtr() : "none"; }

    using TriggerClosure = std::function<void(ComponentTrigger*)>;
    using SenderClosure = std::function<void(ComponentTrigger*, Component*)>;
    // Deques, because push_back leaves existing elements where they are and the delegates keep
    // their addresses. There are two since the events come in two signatures, with and without a
    // sender.
    std::deque<TriggerClosure> triggerClosures;
    std::deque<SenderClosure> senderClosures;
};

TEST_F(TriggerFixture, FiringRunsTheUIEventThenTheCodeEventsThenTheManagersEvents)
{
    ComponentTrigger* trigger = MakeTrigger("Buy");
    ASSERT_NE(trigger, nullptr);
    ListenToEveryStage(*trigger);
    Component* button = manager.CreateComponent(manager.GetRootComponent(), AsciiString("Component"),
                                                AsciiString("BuyButton"));
    // Two of the four events carry the sender, so just the code and managerBy entries name the
    // button.
    trigger->Fire(button);
    EXPECT_EQ(log, std::vector<std::string>({"OnTrigger", "code:BuyButton", "manager", "managerBy:BuyButton"}));

    // A script that stops early silences only the UI event's listeners.
    log.clear();
    // The script's only command names a callback that does not exist, so the script stops there
    // and OnTrigger drops out of the log. The other three stages still run, in the same order.
    trigger->GetOnTriggerEvent().GetOrCreateScript()->AddCommand(UIEventCommand(AsciiString("NoSuchCallback"), {}));
    trigger->Fire();
    EXPECT_EQ(log, std::vector<std::string>({"code:none", "manager", "managerBy:none"}));
}

TEST_F(TriggerFixture, CodeAndPathTriggersFireTheTriggerWithTheirSource)
{
    // Builds Host, triggers, code, Buy as a chain, with BuyButton directly under Host.
    // InvokeCodeTrigger is given the bare id Buy and finds it below triggers.code, while
    // InvokeTrigger takes the dotted path from the host.
    Component* host = manager.CreateComponent(manager.GetRootComponent(), AsciiString("Component"), AsciiString("Host"));
    Component* triggers = manager.CreateComponent(host, AsciiString("Component"), AsciiString("triggers"));
    Component* code = manager.CreateComponent(triggers, AsciiString("Component"), AsciiString("code"));
    Component* made = manager.CreateComponent(code, AsciiString("ComponentTrigger"), AsciiString("Buy"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->GetInheritsFrom(ComponentTrigger::TypeInfo));
    made->FinishLoading(true);
    auto* trigger = static_cast<ComponentTrigger*>(made);
    ListenToEveryStage(*trigger);
    Component* button = manager.CreateComponent(host, AsciiString("Component"), AsciiString("BuyButton"));

    EXPECT_TRUE(host->InvokeCodeTrigger(AsciiString("Buy"), button));
    EXPECT_EQ(log, std::vector<std::string>({"OnTrigger", "code:BuyButton", "manager", "managerBy:BuyButton"}));
    log.clear();
    // The path form takes no source, so its listeners see none where the call above passed on the
    // button.
    EXPECT_TRUE(host->InvokeTrigger(AsciiString("triggers.code.Buy")));
    EXPECT_EQ(log, std::vector<std::string>({"OnTrigger", "code:none", "manager", "managerBy:none"}));
    log.clear();
    // Anything that is not a trigger stays silent.
    EXPECT_FALSE(host->InvokeCodeTrigger(AsciiString("Missing"), button));
    // The component exists at this path but is not a trigger, so the call gives false, just as for
    // the missing id.
    EXPECT_FALSE(host->InvokeTrigger(AsciiString("BuyButton")));
    EXPECT_TRUE(log.empty());
}

TEST_F(TriggerFixture, TheTriggerPropertyFiresOnceAndTurnsItselfOff)
{
    ComponentTrigger* trigger = MakeTrigger("Pulse");
    ASSERT_NE(trigger, nullptr);
    ListenToEveryStage(*trigger);
    // The write fires and the property is false again by the time Set returns. Four entries mean
    // one firing: turning itself off adds nothing to the log.
    WidgetFixture::Set(*trigger, "trigger", true);
    EXPECT_EQ(log, std::vector<std::string>({"OnTrigger", "code:none", "manager", "managerBy:none"}));
    EXPECT_FALSE(trigger->GetPropertyMap().GetProperty<bool>(AsciiString("trigger"))->GetValue());
    // The editor's quick button is the same property.
    UIPropertyMapEntry<bool> copy;
    // Compared by address: the quick button must hand out the live entry of the property map, not
    // the copy passed in. Index 1 has no such property and gives null.
    EXPECT_EQ(trigger->GetPropertyForQuickButton(4, copy),
              trigger->GetPropertyMap().GetProperty<bool>(AsciiString("trigger")));
    EXPECT_EQ(trigger->GetPropertyForQuickButton(1, copy), nullptr);
}

TEST_F(TriggerFixture, APulseSetBeforeLoadingDoesNotFireUntilItIsTurnedOnAgain)
{
    // Left unloaded, so that the pulse can be set first.
    ComponentTrigger* trigger = MakeTrigger("Early", false);
    ASSERT_NE(trigger, nullptr);
    ListenToEveryStage(*trigger);
    WidgetFixture::Set(*trigger, "trigger", true);
    // Finishing the loading neither fires the waiting pulse nor clears it, which is why the next
    // write of true changes nothing.
    trigger->FinishLoading(true);
    EXPECT_TRUE(log.empty());
    // Still true, so setting true again is no change; only off and on fires.
    WidgetFixture::Set(*trigger, "trigger", true);
    EXPECT_TRUE(log.empty());
    WidgetFixture::Set(*trigger, "trigger", false);
    WidgetFixture::Set(*trigger, "trigger", true);
    // Four listeners heard one firing, so turning the property off logged nothing.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(TriggerFixture, ALoadedTriggerStaysDisabledHiddenAndDeafToInput)
{
    ComponentTrigger* trigger = MakeTrigger("Inert");
    ASSERT_NE(trigger, nullptr);
    for (const char* name : {"enabled", "visible", "inputEnabled"})
    {
        EXPECT_FALSE(trigger->GetPropertyMap().GetProperty<bool>(AsciiString(name))->GetValue()) << name;
        WidgetFixture::Set(*trigger, name, true);
        // The write of true did not last, and no update was needed to undo it.
        EXPECT_FALSE(trigger->GetPropertyMap().GetProperty<bool>(AsciiString(name))->GetValue()) << name;
    }
    // The packet is an ordinary string property that can be set on a loaded trigger and read back
    // unchanged.
    WidgetFixture::Set(*trigger, "triggerPacket", AsciiString("coins_100"));
    EXPECT_STREQ(trigger->GetTriggerPacket()._GetPtr(), "coins_100");
}

TEST_F(TriggerFixture, ATriggerIsAComponentAndATriggerAndTakesNoChildren)
{
    const UIComponentTypeInfo::EntityContractSets& sets = ComponentTrigger::TypeInfo.GetContracts();
    // A trigger provides its own contract besides Component's, and the first is the one a trigger
    // group names for its children.
    EXPECT_EQ(sets.provided.size(), 2u);
    EXPECT_TRUE(sets.provided.count(UIComponentTypeInfo::ContractName("ComponentTrigger")) == 1);
    EXPECT_TRUE(sets.provided.count(UIComponentTypeInfo::ContractName("Component")) == 1);
    EXPECT_TRUE(sets.children.empty());
}
} // namespace
