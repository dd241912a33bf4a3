/*
 * Checks how modifiers start, finish, restart and find their target and time step, both alone and
 * inside nested groups. An EventLog collects the triggered and finished events as text, and Take
 * empties it, so an expectation covers what fired since the last Take. The tests rely on one
 * timing rule: finishing happens at once, while starting waits for the next update, which Frame
 * runs. That is why many checks come in pairs, one before and one after a Frame.
 */
#include "engine/ui/animation/modifiers/ui_modifier.h"

#include "engine/ui/animation/modifiers/modifier_test_fixture.h"

#include <string>
#include <vector>

namespace
{
using namespace ModifierTest;

// Logs "<id>.triggered" and "<id>.finished" as the modifiers' events fire.
struct EventLog
{
    void Triggered(UIModifier* modifier)
    {
        lines.push_back(std::string(modifier->GetId()._GetPtr()) + ".triggered");
    }
    void Finished(UIModifier* modifier)
    {
        lines.push_back(std::string(modifier->GetId()._GetPtr()) + ".finished");
    }
    // The delegates hold this log's address, so the log must stay in place for as long as the
    // modifier can fire.
    void Listen(UIModifier* modifier)
    {
        modifier->GetTriggeredEvent().AddDelegate(
            UIModifier::ModifierEvent::DelegateType(this, &EventLog::Triggered));
        modifier->GetFinishedEvent().AddDelegate(
            UIModifier::ModifierEvent::DelegateType(this, &EventLog::Finished));
    }
    std::vector<std::string> Take()
    {
        // Swapping with an empty vector returns the lines and clears the log in one step.
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

class Modifiers : public Fixture
{
protected:
    // Uses EXPECT because gtest's fatal assertions need a function that returns void. A failed
    // creation is passed on as null, without listeners, for the caller to assert on.
    UIModifier* Listened(Component* parent, const char* id)
    {
        UIModifier* modifier = Make<UIModifier>(parent, id);
        EXPECT_NE(modifier, nullptr);
        if (modifier)
            log.Listen(modifier);
        return modifier;
    }
    EventLog log;
};

TEST_F(Modifiers, AnEnabledModifierStartsAtItsFirstUpdateAndTriggerAndStopMoveItBetweenIdleAndActive)
{
    UIModifier* m = Listened(target, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsActive());
    Frame();
    EXPECT_TRUE(m->IsActive());
    EXPECT_EQ(log.Take(), Lines({"M.triggered"}));

    // Each step: what to do, what fires during it, what fires at the next update, active after.
    struct Step
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*action)(UIModifier*);
        Lines during;
        Lines next;
        bool active;
    };
    // The rows build on one another: each starts in the state the previous row left, so "stop
    // idle" needs "stop active" before it. Triggering an active modifier finishes it at once and
    // starts it again at the next update; triggering an idle one fires nothing until then.
    const Step steps[] = {
        {"trigger active", [](UIModifier* x) { x->Trigger(); }, {"M.finished"}, {"M.triggered"}, true},
        {"stop active", [](UIModifier* x) { x->Stop(); }, {"M.finished"}, {}, false},
        {"stop idle", [](UIModifier* x) { x->Stop(); }, {}, {}, false},
        {"trigger idle", [](UIModifier* x) { x->Trigger(); }, {}, {"M.triggered"}, true},
        {"disable active", [](UIModifier* x) { x->SetEnabled(false); }, {"M.finished"}, {}, false},
        {"enable idle", [](UIModifier* x) { x->SetEnabled(true); }, {}, {"M.triggered"}, true},
    };
    for (const Step& step : steps)
    {
        step.action(m);
        // Taken before the Frame to keep immediate events apart from those of the next update.
        EXPECT_EQ(log.Take(), step.during) << step.what;
        Frame();
        EXPECT_EQ(log.Take(), step.next) << step.what;
        EXPECT_EQ(m->IsActive(), step.active) << step.what;
        EXPECT_EQ(m->GetQuickButtonState(UIModifier::c_quickButtonToggle), step.active) << step.what;
    }
}

TEST_F(Modifiers, DisablingAnAncestorFinishesTheModifierAndEnablingItRestartsIt)
{
    // A plain component sits between the target and the modifier, so the change has to reach
    // further than direct children.
    Component* holder = Make<Component>(target, "Holder");
    UIModifier* m = Listened(holder, "M");
    ASSERT_NE(m, nullptr);
    Frame();
    ASSERT_TRUE(m->IsActive());
    log.Take();

    target->SetEnabled(false);
    EXPECT_FALSE(m->IsActive());
    EXPECT_EQ(log.Take(), Lines({"M.finished"}));
    Frame();
    EXPECT_EQ(log.Take(), Lines());
    // Its own flag never changed.
    EXPECT_TRUE(m->GetEnabledEntry()->GetValue());

    target->SetEnabled(true);
    // Enabling the ancestor fires nothing by itself; the restart shows up in the next Frame.
    EXPECT_EQ(log.Take(), Lines());
    Frame();
    EXPECT_TRUE(m->IsActive());
    EXPECT_EQ(log.Take(), Lines({"M.triggered"}));
}

TEST_F(Modifiers, TheToggleStartsAndStopsALoadedModifierAndDoesNothingBeforeLoading)
{
    UIModifier* m = Listened(target, "M");
    ASSERT_NE(m, nullptr);
    // Its first update pass finishes its loading.
    Frame();
    // Puts the modifier in the idle state, so that the first toggle below is a start and the
    // second a stop.
    m->Stop();
    ASSERT_TRUE(m->GetFinishedLoading());
    log.Take();
    UIPropertyMapEntry<bool>* toggle = Entry<bool>(m, "toggle");
    ASSERT_NE(toggle, nullptr);

    // The property works like a push button: writing true flips between running and idle, and the
    // value drops back to false, ready for the next press.
    toggle->SetValue(true);
    EXPECT_FALSE(toggle->GetValue());
    Frame();
    EXPECT_TRUE(m->IsActive());
    EXPECT_EQ(log.Take(), Lines({"M.triggered"}));

    toggle->SetValue(true);
    EXPECT_FALSE(toggle->GetValue());
    EXPECT_FALSE(m->IsActive());
    EXPECT_EQ(log.Take(), Lines({"M.finished"}));

    UIPropertyMapEntry<bool> copy;
    // The returned pointer is the modifier's own entry, the same one looked up by name above.
    EXPECT_EQ(m->GetPropertyForQuickButton(UIModifier::c_quickButtonToggle, copy), toggle);
    EXPECT_EQ(m->GetPropertyForQuickButton(1, copy), nullptr);

    // A modifier not yet loaded keeps the value and does not start.
    UIModifier* unloaded = GameCore::CreateEntity<UIModifier>();
    // The modifier has had no update pass, so its loading is not finished. That is the one
    // condition under which the written true stays in place.
    ASSERT_FALSE(unloaded->GetFinishedLoading());
    Entry<bool>(unloaded, "toggle")->SetValue(true);
    EXPECT_TRUE(Stored<bool>(unloaded, "toggle"));
    EXPECT_FALSE(unloaded->IsActive());
    GameCore::DestroyEntity(unloaded);
}

TEST_F(Modifiers, AModifierStaysInvisibleAndDeafToInput)
{
    UIModifier* m = Make<UIModifier>(target, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(Stored<bool>(m, "visible"));
    EXPECT_FALSE(Stored<bool>(m, "inputEnabled"));
    // Both setters are called with true, yet the stored values must still read false afterwards.
    m->SetVisible(true);
    m->SetInputEnabled(true);
    EXPECT_FALSE(Stored<bool>(m, "visible"));
    EXPECT_FALSE(Stored<bool>(m, "inputEnabled"));
}

TEST_F(Modifiers, GroupsHandTheirTargetAndTimeStepDownAndRestartTheirWholeSubtree)
{
    UIModifierGroup* outer = Make<UIModifierGroup>(target, "Outer");
    ASSERT_NE(outer, nullptr);
    UIModifierGroup* inner = Make<UIModifierGroup>(outer, "Inner");
    ASSERT_NE(inner, nullptr);
    UIModifier* deep = Listened(inner, "Deep");
    UIModifier* shallow = Listened(outer, "Shallow");
    // Not a modifier: a group leaves it alone.
    Component* plain = Make<Component>(outer, "Plain");
    ASSERT_NE(plain, nullptr);
    // Disabled beforehand so that a group restarting it by mistake would show: its flag would then
    // read true after the Trigger below.
    plain->SetEnabled(false);
    log.Listen(outer);
    log.Listen(inner);

    EXPECT_EQ(deep->GetTarget(), target);
    EXPECT_EQ(inner->GetTarget(), target);
    EXPECT_EQ(outer->GetTarget(), target);
    // A modifier's time step is the outermost group's, whatever reaches the inner ones.
    outer->Update(0.25f);
    inner->Update(0.5f);
    // The argument is the modifier's own step, used when no group supplies one. Deep must get 0.25
    // from Outer, neither the 0.5 given to Inner nor its own 0.016.
    EXPECT_FLOAT_EQ(deep->GetTimeDeltaOverride(0.016f), 0.25f);
    EXPECT_FLOAT_EQ(shallow->GetTimeDeltaOverride(0.016f), 0.25f);

    Frame();
    ASSERT_TRUE(deep->IsActive() && shallow->IsActive() && inner->IsActive() && outer->IsActive());
    log.Take();

    // Disabling the outer group finishes everything below it at once, innermost first; at the next
    // update all restart, in the update pass's order.
    outer->Trigger();
    // Children finish before their group, and siblings go in the order they were added: Deep and
    // then Inner are done before Shallow, and Outer comes last.
    EXPECT_EQ(log.Take(), Lines({"Deep.finished", "Inner.finished", "Shallow.finished", "Outer.finished"}));
    EXPECT_FALSE(plain->GetEnabledEntry()->GetValue());
    Frame();
    // The update pass visits a group before its children, so Outer starts first, and Inner's
    // subtree is complete before Shallow's turn.
    EXPECT_EQ(log.Take(),
              Lines({"Outer.triggered", "Inner.triggered", "Deep.triggered", "Shallow.triggered"}));
    EXPECT_TRUE(deep->IsActive() && shallow->IsActive());
}

TEST_F(Modifiers, AModifierWithoutATargetAppliesNothing)
{
    UIModifier* loose = GameCore::CreateEntity<UIModifier>();
    EXPECT_EQ(loose->GetTarget(), nullptr);
    // Has no expectation of its own: the update just has to get through without a target.
    loose->Update(0.016f);
    EXPECT_FLOAT_EQ(loose->GetTimeDeltaOverride(0.125f), 0.125f);
    GameCore::DestroyEntity(loose);

    // A group at the top of a tree has no target, nor do the modifiers inside it.
    UIModifierGroup* group = GameCore::CreateEntity<UIModifierGroup>();
    UIModifier* inside = GameCore::CreateEntity<UIModifier>();
    group->AddChild(inside, GameCore::HierarchyChangeReason::Insert);
    // The search for a target passes over groups, as with the nested ones above. Here the group
    // has no parent, so the search ends with null.
    EXPECT_EQ(inside->GetTarget(), nullptr);
    inside->Update(0.016f);
    GameCore::DestroyEntity(group);
}
} // namespace
