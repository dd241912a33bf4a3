/*
 * Tests how components raise events to scripts and listeners, and how the manager creates,
 * converts and deletes components. Script lines reach Trigger, which writes to the running test's
 * log through g_scripted; listeners made by the fixture write to the same log, so one expected
 * list checks what ran and in which order. The trigger is installed in SetUp and taken out in
 * TearDown, and the log pointer is valid only between the two. The conversion tests add a running
 * manager to the same fixture.
 */
#include "engine/ui/core/component.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// A component type whose name has no builder: the manager can only make plain components for it.
class UnbuiltComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
};
// The last argument is null where TrackedComponent passes an entity builder; that is what the
// creation and conversion tests need for a type that cannot be made.
UIComponentTypeInfo UnbuiltComponent::TypeInfo("UnbuiltComponent", GenerateCustomTypeId(), 1, nullptr,
                                               &Component::TypeInfo, nullptr);

// Script lines call into this: "Log" logs its first parameter and goes on, any other name answers
// the verdict the test gave it.
struct Scripted
{
    // Borrowed from the fixture, so Trigger may run only while a test is set up.
    std::vector<std::string>* log = nullptr;
    // As the cases below show, 0 goes on to the next line, 1 ends the script but lets the
    // listeners run, and 2 ends both.
    std::map<std::string, unsigned int> verdicts;
};
// Global because the trigger is a plain function pointer and cannot carry a fixture with it.
Scripted g_scripted;

unsigned int Trigger(Component*, const UIEventCommand::Name& name, const UIEventCommand::Params& params)
{
    const std::string text = name.GetValue()._GetPtr();
    if (text == "Log")
    {
        // A "Log" line without a parameter still leaves a trace, the word "script".
        g_scripted.log->push_back(params.empty() ? std::string("script") : params[0].GetValue()._GetPtr());
        return 0;
    }
    g_scripted.log->push_back(text);
    // Searched with find, since operator[] would insert 0 for an unknown name and so let the
    // script go on. A name without a verdict answers 2 and aborts.
    const auto it = g_scripted.verdicts.find(text);
    return it == g_scripted.verdicts.end() ? 2u : it->second;
}

// Each line is a command name followed by its parameters: {"Log", "script"} becomes the command
// Log with the one parameter "script". A line must have at least the name, as its first entry is
// read unchecked.
void AddLines(UIEventBase& event, const std::vector<std::vector<const char*>>& lines)
{
    for (const auto& line : lines)
    {
        UIEventCommand::Params params;
        for (size_t i = 1; i < line.size(); ++i)
            params.emplace_back(line[i]);
        // The script is asked for inside the loop, so an event given no lines is not given a
        // script either.
        event.GetOrCreateScript()->AddCommand(UIEventCommand(AsciiString(line[0]), params));
    }
}

// Tells when it is really gone: weak references let go as soon as deletion is queued.
class TrackedComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    ~TrackedComponent() override
    {
        // The flag is optional: a tracked component that was not made through MakeTracked has
        // none.
        if (destroyed)
            *destroyed = true;
    }
    // Borrowed from the test and written in the destructor, so the flag has to outlive the
    // component.
    bool* destroyed = nullptr;
};
UIComponentTypeInfo
    TrackedComponent::TypeInfo("TrackedComponent", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                               new Entities::EntityBuilder<TrackedComponent>("TrackedComponent"));

// Needs a parent, and only hands the flag over: the caller sets it to false beforehand.
TrackedComponent* MakeTracked(const char* id, Component* parent, bool& destroyed)
{
    TrackedComponent* c = CreateEntity<TrackedComponent>();
    c->SetId(AsciiString(id));
    c->destroyed = &destroyed;
    parent->AddChild(c, HierarchyChangeReason::Insert);
    return c;
}

// Without a parent the component belongs to no tree, and the test has to destroy it itself.
Component* Make(const char* id, Component* parent = nullptr)
{
    Component* c = CreateEntity<Component>();
    c->SetId(AsciiString(id));
    if (parent)
        parent->AddChild(c, HierarchyChangeReason::Insert);
    return c;
}

// Walks the sibling links, so the result also shows the order of the children. A child marked for
// deletion is expected to be absent even before the delete queue runs.
std::vector<std::string> ChildIds(const Component* parent)
{
    std::vector<std::string> ids;
    for (Component* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->GetId()._GetPtr());
    return ids;
}

class ComponentEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from an empty state so that verdicts of an earlier test cannot decide this one.
        g_scripted = Scripted();
        g_scripted.log = &log;
        Lattice::SetUICallbackTrigger(&Trigger);
    }
    void TearDown() override
    {
        // The trigger goes first, then the pointer to the log, which dies with the fixture.
        Lattice::SetUICallbackTrigger(nullptr);
        g_scripted = Scripted();
    }

    // A touch-down listener that logs its name and, when asked, does more.
    Component::TouchEvent::DelegateType Listener(const char* name, std::function<void(Component*)> also = {})
    {
        // Every call stores a new closure, so two listeners of the same name are still different
        // delegates. A test that wants to remove one must keep the delegate it got, as "early"
        // does below.
        listeners.push_back(
            [this, name, also](Component* c, const _Vector2<float>&, bool& handled)
            {
                log.push_back(name);
                // Samples the raise counter from inside the call; after the raise it is expected
                // to be back at 0.
                calling.push_back(UIEventBase::s_isCalling);
                // Lets the caller's flag show that a listener ran: it stays false when the script
                // aborts or events are suspended.
                handled = true;
                if (also)
                    also(c);
            });
        // Points at the stored closure, not at the local one, and so must come after the
        // push_back.
        return Component::TouchEvent::DelegateType(&listeners.back(), &Closure::operator());
    }

    using Closure = std::function<void(Component*, const _Vector2<float>&, bool&)>;
    std::vector<std::string> log;
    std::vector<int> calling;
    // Delegates point into it, so it must not move what it holds.
    std::deque<Closure> listeners;
};

TEST_F(ComponentEvents, TheScriptRunsFirstAndItsVerdictDecidesWhetherListenersRun)
{
    struct Case
    {
        const char* title;
        std::vector<std::vector<const char*>> lines;
        std::map<std::string, unsigned int> verdicts;
        bool suspended;
        std::vector<std::string> expected;
        bool handled;
    };
    // In the skip case A answers 1: "skipped" is not logged, yet the listener runs and sets
    // handled. In the abort case A answers 2, so neither "after" nor the listener appears. The
    // word "exit" is missing from its expected log because that command does not reach Trigger.
    const Case cases[] = {
        {"no script", {}, {}, false, {"listener"}, true},
        {"script goes on", {{"Log", "script"}}, {}, false, {"script", "listener"}, true},
        {"skip verdict still succeeds",
         {{"A"}, {"Log", "skipped"}},
         {{"A", 1}},
         false,
         {"A", "listener"},
         true},
        {"abort verdict", {{"A"}, {"Log", "after"}}, {{"A", 2}}, false, {"A"}, false},
        {"exit", {{"Log", "script"}, {"exit"}}, {}, false, {"script"}, false},
        {"unknown callback", {{"Nothing"}}, {}, false, {"Nothing"}, false},
        {"suspended", {{"Log", "script"}}, {}, true, {}, false},
    };
    for (const Case& c : cases)
    {
        log.clear();
        // The component of the previous round, whose delegate points into this deque, has been
        // handed to DestroyEntity by now.
        listeners.clear();
        g_scripted.verdicts = c.verdicts;
        Component* component = Make("C");
        AddLines(component->GetOnTouchDownEvent(), c.lines);
        component->GetOnTouchDownEvent().AddDelegate(Listener("listener"));
        {
            // Holding the pointer keeps events suspended. It dies with this block, and the check
            // after the block expects events to be on again.
            SmartPtr<Lattice::Internal::ComponentEventSuspension> suspension;
            if (c.suspended)
                suspension = component->SuspendEvents();
            EXPECT_EQ(component->AreEventsSuspended(), c.suspended) << c.title;
            bool handled = false;
            component->OnTouchDown(_Vector2<float>(1.0f, 2.0f), handled);
            EXPECT_EQ(handled, c.handled) << c.title;
        }
        EXPECT_FALSE(component->AreEventsSuspended()) << c.title;
        EXPECT_EQ(log, c.expected) << c.title;
        EXPECT_EQ(UIEventBase::s_isCalling, 0) << c.title;
        DestroyEntity(component);
    }
}

TEST_F(ComponentEvents, ChangesToTheListenersDuringARaiseWaitForItsEnd)
{
    Component* component = Make("C");
    Component::TouchEvent& event = component->GetOnTouchDownEvent();
    // Kept in variables because the changer below must pass the very same delegates to remove and
    // add.
    const auto early = Listener("early");
    const auto added = Listener("added");
    event.AddDelegate(early);
    event.AddDelegate(Listener("changer",
                               [&](Component*)
                               {
                                   event.RemoveDelegate(early);
                                   event.AddDelegate(added);
                               }));
    bool handled = false;
    component->OnTouchDown(_Vector2<float>(), handled);
    // "added" is missing although it was added during this raise, and "early" had already run when
    // it was removed.
    EXPECT_EQ(log, (std::vector<std::string>{"early", "changer"}));
    // Both listeners ran inside a single raise, not a nested one, so each saw the counter at 1.
    EXPECT_EQ(calling, (std::vector<int>{1, 1}));

    log.clear();
    component->OnTouchDown(_Vector2<float>(), handled);
    // The changer runs again here and adds "added" a second time. That change also waits for the
    // end of the raise, so the name is logged once.
    EXPECT_EQ(log, (std::vector<std::string>{"changer", "added"}));
    DestroyEntity(component);
}

TEST_F(ComponentEvents, AHandlerMayRaiseEventsAndDeleteItsComponent)
{
    Component* parent = Make("P");
    bool destroyed = false;
    Component* component = MakeTracked("C", parent, destroyed);
    // Counts the entries into the outer listener; without it the nested touch would call the same
    // listener again without end.
    int depth = 0;
    std::vector<int> callingAfterNested;
    component->GetOnTouchDownEvent().AddDelegate(Listener("outer",
                                                          [&](Component* c)
                                                          {
                                                              if (depth++ > 0)
                                                                  return;
                                                              bool handled = false;
                                                              c->OnTouchDown(_Vector2<float>(), handled);
                                                              // The nested raise puts back what it found, so
                                                              // deletes stay deferred here.
                                                              callingAfterNested.push_back(
                                                                  UIEventBase::s_isCalling);
                                                              c->NotifyFocusGained();
                                                              // Runs while the touch event is still being raised,
                                                              // so the component must only be queued: the "second"
                                                              // listener is still to be called on it.
                                                              DestroyEntity(c);
                                                          }));
    component->GetOnTouchDownEvent().AddDelegate(Listener("second"));
    AddLines(component->GetOnFocusGainedEvent(), {{"Log", "focus"}});

    bool handled = false;
    component->OnTouchDown(_Vector2<float>(), handled);
    // The first "outer" raises the touch again, which logs "outer" and "second". Back in the first
    // call the focus script logs "focus", and then the interrupted raise goes on to its own
    // "second".
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "outer", "second", "focus", "second"}));
    EXPECT_EQ(callingAfterNested, (std::vector<int>{1}));
    EXPECT_EQ(UIEventBase::s_isCalling, 0);
    // Still there, marked, until the delete queue runs.
    ASSERT_FALSE(destroyed);
    EXPECT_TRUE(component->IsMarkedForDeletion());
    // The component still answers with the state set before it was deleted, here the focus gained
    // inside the handler.
    EXPECT_TRUE(component->GetHasFocus());
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(ChildIds(parent).empty());
    DestroyEntity(parent);
}

TEST_F(ComponentEvents, EachNamedEventIsFoundByNameAndRaisedByItsOperation)
{
    Component* component = Make("C");
    struct Case
    {
        const char* name;
        // Null for events this test does not raise; those are checked only by name, order and
        // owner.
        std::function<void(Component*)> raise;
    };
    const _Vector2<float> point(3.0f, 4.0f);
    bool handled = false;
    const Case cases[] = {
        {"OnPropertyChangedEvent", nullptr},
        {"OnAnimationFinishedEvent", nullptr},
        {"OnFinishedLoadingEvent", [](Component* c) { c->FinishLoading(false); }},
        {"OnBeforeResetEvent", [](Component* c) { c->OnBeforeReset(); }},
        {"OnResetEvent", [](Component* c) { c->OnReset(); }},
        {"OnTouchDownEvent", [&](Component* c) { c->OnTouchDown(point, handled); }},
        {"OnTouchDownObscuredEvent", [&](Component* c) { c->OnTouchDownObscured(point, handled); }},
        {"OnTouchDownOutsideEvent", [&](Component* c) { c->OnTouchDownOutside(point, handled); }},
        {"OnTouchUpEvent", [&](Component* c) { c->OnTouchUp(point, handled); }},
        {"OnTouchUpHeldOutsideEvent", [&](Component* c) { c->OnTouchUpHeldOutside(point, handled); }},
        {"OnTouchMovedEvent", [&](Component* c) { c->OnTouchMoved(point, handled); }},
        {"OnTouchMovedOutsideEvent", [&](Component* c) { c->OnTouchMovedOutside(point, handled); }},
        {"OnFocusLostEvent", [](Component* c) { c->NotifyFocusLost(); }},
        {"OnFocusGainedEvent", [](Component* c) { c->NotifyFocusGained(); }},
        {"OnFirstUpdate", [](Component* c) { c->InvokeFirstUpdate(); }},
        {"OnEnabledFirstUpdate", [](Component* c) { c->InvokeEnabledFirstUpdate(); }},
        {"OnMultiTouchDownEvent", nullptr},
        {"OnMultiTouchMovedEvent", nullptr},
        {"OnMultiTouchUpEvent", nullptr},
    };
    // The map lists exactly these, in this order, each owned by the component.
    ASSERT_EQ(component->GetEvents().size(), sizeof(cases) / sizeof(cases[0]));
    size_t i = 0;
    for (const auto& entry : component->GetEvents())
    {
        EXPECT_STREQ(entry.first.c_str(), cases[i].name);
        EXPECT_EQ(entry.second->GetParent(), component) << cases[i].name;
        // The key event belongs to the component but is kept out of the named map, which the
        // failed lookups below confirm.
        EXPECT_NE(entry.second, &component->GetKeyPressedEvent()) << cases[i].name;
        ++i;
    }
    for (const char* name : {"OnKeyPressedEvent", "KeyPressedEvent", "OnKeyPressed", ""})
        EXPECT_EQ(component->GetEvent(AsciiString(name)), nullptr) << name;
    // Lookup by name ignores case and gives the same object as the getter.
    EXPECT_EQ(component->GetEvent(AsciiString("ontouchdownEVENT")), &component->GetOnTouchDownEvent());

    // Each event's script logs the name it was found under, so an operation that raised a
    // different event would show the wrong name.
    for (const Case& c : cases)
        AddLines(*component->GetEvent(AsciiString(c.name)), {{"Log", c.name}});
    AddLines(component->GetKeyPressedEvent(), {{"Log", "key"}});
    for (const Case& c : cases)
    {
        if (!c.raise)
            continue;
        // Cleared for every case, so the comparison also fails if one operation raises a second
        // event.
        log.clear();
        c.raise(component);
        EXPECT_EQ(log, std::vector<std::string>{c.name});
    }
    log.clear();
    // Raised through its own operation, since no name leads to this event.
    component->OnKeyPressed(13u, handled);
    EXPECT_EQ(log, std::vector<std::string>{"key"});
    DestroyEntity(component);
}

TEST_F(ComponentEvents, ListenersReceiveTheArgumentsAndReturnTheHandledFlag)
{
    Component* component = Make("C");
    std::vector<std::string> seen;
    const auto touch = [&](Component* c, const _Vector2<float>& p, bool& handled)
    {
        // The casts keep the text short: 7.0f and 9.0f become "7,9", where std::to_string on a
        // float would add six decimals.
        seen.push_back(std::string(c->GetId()._GetPtr()) + " " + std::to_string(int(p.x)) + "," +
                       std::to_string(int(p.y)));
        handled = true;
    };
    const auto key = [&](Component*, unsigned int code, bool& handled)
    {
        seen.push_back("key " + std::to_string(code));
        // Writes the flag both ways: code 12 sets it to false and code 13 to true.
        handled = code == 13u;
    };
    component->GetOnTouchUpHeldOutsideEvent().AddDelegate(
        Component::TouchEvent::DelegateType(touch, &decltype(touch)::operator()));
    component->GetKeyPressedEvent().AddDelegate(
        Component::KeyPressedEvent::DelegateType(key, &decltype(key)::operator()));
    bool handled = false;
    component->OnTouchUpHeldOutside(_Vector2<float>(7.0f, 9.0f), handled);
    EXPECT_TRUE(handled);
    handled = false;
    component->OnKeyPressed(12u, handled);
    EXPECT_FALSE(handled);
    component->OnKeyPressed(13u, handled);
    EXPECT_TRUE(handled);
    // Shows that the key listener also ran for code 12, which the false flag alone could not tell
    // apart from no call.
    EXPECT_EQ(seen, (std::vector<std::string>{"C 7,9", "key 12", "key 13"}));
    DestroyEntity(component);
}

TEST_F(ComponentEvents, OnlyClonesRaiseThePropertyChangedEvent)
{
    Component* original = Make("T");
    // Gives the original a child, so that the test can check that cloning reaches below the root.
    Make("Child", original);
    AddLines(original->GetOnTouchDownEvent(), {{"Log", "cloned script"}});
    std::vector<std::string> changes;
    const auto changed = [&](Component* c, const UIPropertyMapEntryGeneric* entry, bool&)
    { changes.push_back(std::string(c->GetId()._GetPtr()) + "." + entry->GetName().GetValue()._GetPtr()); };
    const Component::PropertyChangedEvent::DelegateType listener(changed, &decltype(changed)::operator());
    original->GetOnPropertyChangedEvent().AddDelegate(listener);
    // The listener is attached and a value changes, yet nothing is told, because the original is
    // not a clone. It also gives the clone a value to copy.
    original->SetVisible(false);
    EXPECT_TRUE(changes.empty());

    Component* clone = Component::TryCast<Component>(original->Clone());
    ASSERT_NE(clone, nullptr);
    // Cloning copies the values before the clone starts telling.
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_TRUE(clone->GetFirePropertyChangedEvent());
    // Listeners stay with the original, so the test has to attach its own to the clone. Scripts do
    // travel along, as the touch at the end shows.
    EXPECT_FALSE(clone->GetOnPropertyChangedEvent().HasDelegateList());
    clone->GetOnPropertyChangedEvent().AddDelegate(listener);
    // The clone took over visible as false, so this is a real change of its value.
    clone->SetVisible(true);
    clone->SetInputEnabled(true);
    EXPECT_EQ(changes, (std::vector<std::string>{"T.visible", "T.inputEnabled"}));

    Component* childClone = clone->GetFirstChild();
    ASSERT_NE(childClone, nullptr);
    // A cloned child tells its changes just as the cloned root does, but needs a listener of its
    // own.
    childClone->GetOnPropertyChangedEvent().AddDelegate(listener);
    childClone->SetLayer(4);
    EXPECT_EQ(changes.back(), "Child.layer");

    bool handled = false;
    clone->OnTouchDown(_Vector2<float>(), handled);
    // The script was added to the original only; its line in the log proves that the clone got it
    // too.
    EXPECT_EQ(log, std::vector<std::string>{"cloned script"});
    DestroyEntity(clone);
    DestroyEntity(original);
}

TEST_F(ComponentEvents, MemoryCountsAFixedSizePerDelegateList)
{
    Component* component = Make("C");
    // The baseline is measured first, so the test depends only on what the delegate lists add.
    const unsigned int before = component->GetMemoryAllocationsSize();
    // Removing from an event that has no listeners must not create a list, so the size stays the
    // same.
    component->GetKeyPressedEvent().RemoveDelegate(Component::KeyPressedEvent::DelegateType());
    EXPECT_EQ(component->GetMemoryAllocationsSize(), before);
    component->GetOnTouchUpEvent().AddDelegate(Listener("a"));
    // The first listener brings the list into being and adds 32. The second joins the same list,
    // so the total is still 32 above the baseline and not 64.
    EXPECT_EQ(component->GetMemoryAllocationsSize(), before + 32u);
    component->GetOnTouchUpEvent().AddDelegate(Listener("b"));
    EXPECT_EQ(component->GetMemoryAllocationsSize(), before + 32u);
    EXPECT_EQ(component->GetMemoryFootprint(), sizeof(Component) + before + 32u);
    DestroyEntity(component);
}

// --- Creating and converting through the manager ---------------------------------------------------

class ComponentConversion : public ComponentEvents
{
protected:
    void SetUp() override
    {
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        // A failed fatal assertion leaves SetUp here, and the test body is then not run without a
        // root component.
        ASSERT_NE(manager.GetRootComponent(), nullptr);
        // After Init, which installs the manager's own trigger.
        ComponentEvents::SetUp();
    }
    // Tests hang their trees under its root component and destroy by hand only what has no parent.
    UserInterfaceManager manager;
};

TEST_F(ComponentConversion, CreateComponentMakesTheTypeOrNothing)
{
    Component* parent = Make("P", manager.GetRootComponent());
    // The state of the parent decides that of the new child: the screen made below is expected to
    // have finished loading, while the component made without a parent has not.
    parent->FinishLoading(true);

    ComponentScreen* screen = manager.CreateComponent<ComponentScreen>(parent, AsciiString("S"));
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->GetId()._GetPtr(), "S");
    EXPECT_EQ(screen->GetParent(), parent);
    EXPECT_TRUE(screen->GetFinishedLoading());
    EXPECT_TRUE(screen->GetFirePropertyChangedEvent());

    Component* loose = manager.CreateComponent<Component>(nullptr, AsciiString("Loose"));
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(loose->GetFinishedLoading());

    struct Case
    {
        const char* type;
        // Compared by address with the type info of the result, so a type that merely inherits
        // from the expected one would not pass.
        const UIComponentTypeInfo* made;
    };
    // Names without a component builder of their own make plain components.
    for (const Case& c :
         {Case{"ComponentScreen", &ComponentScreen::TypeInfo},
          Case{"componentscreen", &ComponentScreen::TypeInfo}, Case{"NoSuchType", &Component::TypeInfo},
          Case{"UnbuiltComponent", &Component::TypeInfo}, Case{"DrawLayer", &Component::TypeInfo},
          Case{"SceneRoot", &Component::TypeInfo}})
    {
        // Created by name, a plain component is an acceptable result. The typed call further down
        // asks for an UnbuiltComponent, which a plain component is not, and so gets null.
        Component* made = manager.CreateComponent(nullptr, AsciiString(c.type), AsciiString("X"));
        ASSERT_NE(made, nullptr) << c.type;
        EXPECT_EQ(made->GetTypeInfo(), c.made) << c.type;
        DestroyEntity(made);
    }

    // Refused before anything is made: the parent gains no child.
    EXPECT_EQ(manager.CreateComponent<UnbuiltComponent>(parent, AsciiString("U")), nullptr);
    // Only the screen from the start of the test is there: the refused call left nothing behind.
    EXPECT_EQ(ChildIds(parent), std::vector<std::string>{"S"});
    DestroyEntity(loose);
}

TEST_F(ComponentConversion, ConvertKeepsThePlaceTheChildrenAndTheValues)
{
    Component* parent = Make("P", manager.GetRootComponent());
    Make("A", parent);
    bool oldDestroyed = false;
    Component* old = MakeTracked("X", parent, oldDestroyed);
    // A sibling on each side makes the place visible: a replacement put at the end would read A,
    // B, X.
    Make("B", parent);
    for (const char* id : {"c1", "c2", "c3"})
        Make(id, old);
    old->SetVisible(false);
    old->SetLayer(7);
    // A component that must not be deleted is refused by MarkComponentForDelete, as a later test
    // shows, yet conversion still has to queue the old one. The new one takes the restriction
    // over.
    old->SetCanDelete(false);
    old->SetCanRename(false);
    AddLines(old->GetOnTouchUpEvent(), {{"Log", "converted script"}});
    parent->FinishLoading(true);

    // The manager's passes restrict changes to the attached tree; the conversion may still run.
    Lattice::SetRestrictedModification(true);
    ComponentScreen* screen = Component::ConvertComponentToType<ComponentScreen>(old);
    // The conversion must leave the restriction as it found it, or later steps of the same pass
    // would run without it.
    EXPECT_TRUE(Lattice::IsRestrictedModification());
    Lattice::SetRestrictedModification(false);

    ASSERT_NE(screen, nullptr);
    ASSERT_NE(static_cast<Component*>(screen), old);
    EXPECT_STREQ(screen->GetId()._GetPtr(), "X");
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"A", "X", "B"}));
    // Two components carry the id "X" at this moment, the new one and the old one waiting for
    // deletion; the lookup must give the new one.
    EXPECT_EQ(parent->FindChildComponent(AsciiString("X")), screen);
    EXPECT_EQ(ChildIds(screen), (std::vector<std::string>{"c1", "c2", "c3"}));
    // The children must have moved upwards as well as downwards: each has to name the screen as
    // its parent.
    for (Component* c = screen->GetFirstChild(); c; c = c->GetNextSibling())
        EXPECT_EQ(c->GetParent(), screen);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(screen->GetLayer(), 7);
    EXPECT_FALSE(screen->GetCanDelete());
    EXPECT_FALSE(screen->GetCanRename());
    EXPECT_TRUE(screen->GetFinishedLoading());
    bool handled = false;
    // The script was written for the old component, so its line in the log shows that conversion
    // carries event scripts over.
    screen->OnTouchUp(_Vector2<float>(), handled);
    EXPECT_EQ(log, std::vector<std::string>{"converted script"});

    // The old one waits in the delete queue, childless, then goes.
    ASSERT_FALSE(oldDestroyed);
    EXPECT_TRUE(old->IsMarkedForDeletion());
    // The children have to be gone from the old component before the queue deletes it, as they now
    // belong to the screen.
    EXPECT_FALSE(old->HasChildren());
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_TRUE(oldDestroyed);
    // Checked again after the flush: deleting the old component must not take the new one of the
    // same id or disturb the order.
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"A", "X", "B"}));

    // Already the type: the same object, nothing queued.
    EXPECT_EQ(Component::ConvertComponentToType<ComponentScreen>(screen), screen);
    // A screen already is a component, so converting to the base type returns it unchanged too.
    EXPECT_EQ(Component::ConvertComponentToType<Component>(screen), screen);
    EXPECT_FALSE(screen->IsMarkedForDeletion());
    EXPECT_EQ(GameCore::Internal::GetEntityDeleteQueue().Size(), 0u);
    EXPECT_EQ(Component::ConvertComponentToType<ComponentScreen>(nullptr), nullptr);

    // A type the manager cannot make leaves the component as it was.
    Component* a = parent->FindChildComponent(AsciiString("A"));
    // Fails before anything is moved or marked, so the caller can go on using the component after
    // a null result.
    EXPECT_EQ(Component::ConvertComponentToType<UnbuiltComponent>(a), nullptr);
    EXPECT_FALSE(a->IsMarkedForDeletion());
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"A", "X", "B"}));
}

TEST_F(ComponentConversion, MarkComponentForDeleteTellsWhetherItWasMarkedAlready)
{
    Component* parent = Make("P", manager.GetRootComponent());
    Component* kept = Make("Kept", parent);
    Component* gone = Make("Gone", parent);
    kept->SetCanDelete(false);
    // False does not mean that the component was marked by this call: a protected component, a
    // first marking and a null pointer all give false. Only the second call on "Gone" gives true.
    EXPECT_FALSE(manager.MarkComponentForDelete(kept));
    EXPECT_FALSE(kept->IsMarkedForDeletion());
    EXPECT_FALSE(manager.MarkComponentForDelete(gone));
    EXPECT_TRUE(gone->IsMarkedForDeletion());
    EXPECT_TRUE(manager.MarkComponentForDelete(gone));
    EXPECT_FALSE(manager.MarkComponentForDelete(nullptr));
    // Read before the queue runs: a marked child is already left out of the sibling walk.
    EXPECT_EQ(ChildIds(parent), std::vector<std::string>{"Kept"});
    GameCore::Internal::FlushEntityDeleteQueue();
    // After the flush the parent's own child list holds one entry as well.
    EXPECT_EQ(parent->GetChildren().size(), 1u);
}

// Uses no fixture, because the fixture for conversions would start a manager. Without one the
// result is null, and the component stays unmarked for the test to destroy.
TEST(ComponentConversionWithoutManager, ConvertNeedsARunningManager)
{
    Component* component = CreateEntity<Component>();
    EXPECT_EQ(Component::ConvertComponentToType<ComponentScreen>(component), nullptr);
    EXPECT_FALSE(component->IsMarkedForDeletion());
    DestroyEntity(component);
}
} // namespace
