#include "engine/ui/widgets/ui_screen.h"

#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Lattice::UIScreen;

class NamedCallback : public UICallback
{
public:
    explicit NamedCallback(const char* name, bool* destroyed = nullptr) : m_name(name), m_destroyed(destroyed) {}
    ~NamedCallback() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    AsciiString GetName() const override { return m_name; }
    unsigned int NumParams() const override { return 0xFFFFFFFFu; }
    const AsciiString* ParamTypes(int& count) const override
    {
        count = 0;
        return nullptr;
    }
    unsigned int Call(Component*, const Params&) override { return 0; }
    const std::string& GetDescription() const override { return m_description; }

private:
    AsciiString m_name;
    bool* m_destroyed;
    std::string m_description;
};

// A game screen: counts its bindings the way the game's screens fetch their components.
class CountingScreen : public UIScreen
{
public:
    explicit CountingScreen(const char* name) : UIScreen(AsciiString(name)) {}
    int bound = 0;
    int unbound = 0;

protected:
    void OnScreenPtrBound() override { ++bound; }
    void OnScreenPtrUnbound() override { ++unbound; }
};

class UIScreenFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        s_current = this;
        UIScreen::SetScreenLoader(&Loader);
    }
    void TearDown() override
    {
        UIScreen::SetScreenLoader(nullptr);
        s_current = nullptr;
        WidgetFixture::TearDown();
    }

    // Stands in for the manager's screen loading: a synchronous load of a screen that exists.
    static ComponentScreen* Loader(const AsciiString& name, bool display, bool)
    {
        s_current->loads.push_back(name._GetPtr());
        if (!s_current->loadable)
            return nullptr;
        return s_current->LoadScreen("ComponentScreen", name._GetPtr(),
                                     [display](ComponentScreenWidget& s) { s.SetEnabled(display); });
    }

    // The handle's screen loaded, its removal written into the log.
    ComponentScreenWidget* LoadLoggingRemoval(UIScreen& handle)
    {
        handle.Load(true, false);
        auto* screen = static_cast<ComponentScreenWidget*>(handle.GetScreenPtr());
        if (screen != nullptr)
            screen->GetOnScreenRemovedEvent().AddDelegate(Logger("OnScreenRemoved"));
        return screen;
    }

    static UIScreenFixture* s_current;
    std::vector<std::string> loads;
    bool loadable = true;
};
UIScreenFixture* UIScreenFixture::s_current = nullptr;

TEST_F(UIScreenFixture, AHandleBindsALoadedScreenAtOnceAndTwoHandlesShareIt)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "MainMenu");
    ASSERT_NE(screen, nullptr);
    UIScreen first(AsciiString("mainmenu"));
    EXPECT_EQ(first.GetScreenPtr(), screen);
    EXPECT_TRUE(first.IsLoaded());
    EXPECT_TRUE(first.IsEnabled());
    EXPECT_TRUE(first.IsListeningForRemovals());
    EXPECT_FALSE(first.IsListeningForLoads());

    // Callbacks added to a bound handle go onto the screen at once.
    bool destroyed = false;
    auto* play = new NamedCallback("Play", &destroyed);
    first.GetCallbacks().AddUICallback(play);
    EXPECT_NE(screen->FindUICallback(UIEventCommand::Name(AsciiString("Play"))), nullptr);
    {
        UIScreen second(AsciiString("MainMenu"));
        EXPECT_EQ(second.GetScreenPtr(), screen);
    }
    // The second handle going leaves the first bound.
    EXPECT_EQ(first.GetScreenPtr(), screen);

    first.GetCallbacks().RemoveUICallback(screen->FindUICallback(UIEventCommand::Name(AsciiString("Play"))));
    EXPECT_EQ(screen->FindUICallback(UIEventCommand::Name(AsciiString("Play"))), nullptr);
    // A removed callback is the caller's again.
    EXPECT_FALSE(destroyed);
    delete play;
    EXPECT_TRUE(destroyed);
}

// A handle moved to another screen, or to none, takes its callbacks along: left behind, the screen
// would hold callbacks the handle deletes, and delete them again itself.
TEST_F(UIScreenFixture, AHandleSetOntoAnotherScreenOrNoneTakesItsCallbacksAlong)
{
    ComponentScreenWidget* first = LoadScreen("ComponentScreen", "Shop");
    ComponentScreenWidget* second = LoadScreen("ComponentScreen", "Shelf");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const UIEventCommand::Name buy(AsciiString("Buy"));
    bool destroyed = false;
    {
        UIScreen handle(AsciiString("Counter"));
        handle.GetCallbacks().AddUICallback(new NamedCallback("Buy", &destroyed));
        handle.SetScreenPtr(first);
        EXPECT_NE(first->FindUICallback(buy), nullptr);
        handle.SetScreenPtr(second);
        EXPECT_EQ(first->FindUICallback(buy), nullptr);
        EXPECT_NE(second->FindUICallback(buy), nullptr);
        handle.SetScreenPtr(nullptr);
        EXPECT_EQ(second->FindUICallback(buy), nullptr);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST_F(UIScreenFixture, AWaitingHandleBindsWhenItsScreenIsAnnouncedAndLetsGoWhenDestroyed)
{
    bool destroyed = false;
    ComponentScreenWidget* screen = nullptr;
    {
        CountingScreen handle("Shop");
        EXPECT_TRUE(handle.IsListeningForLoads());
        handle.GetCallbacks().AddUICallback(new NamedCallback("Buy", &destroyed));
        LoadScreen("ComponentScreen", "Other");
        EXPECT_FALSE(handle.IsLoaded());

        screen = LoadScreen("ComponentScreen", "SHOP");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(handle.GetScreenPtr(), screen);
        EXPECT_EQ(handle.bound, 1);
        EXPECT_EQ(screen->GetScreenInterfacePtr(), &handle);
        EXPECT_NE(screen->FindUICallback(UIEventCommand::Name(AsciiString("Buy"))), nullptr);
        EXPECT_FALSE(handle.IsListeningForLoads());
    }
    // The screen stays loaded, without the handle or its callbacks, which went with the handle.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(screen->GetScreenInterfacePtr(), nullptr);
    EXPECT_EQ(screen->FindUICallback(UIEventCommand::Name(AsciiString("Buy"))), nullptr);
    EXPECT_EQ(manager.m_onScreenLoaded.GetListenerCount(), 0u);
    EXPECT_EQ(manager.m_onScreenRemoved.GetListenerCount(), 0u);
}

TEST_F(UIScreenFixture, EnablingAnUnboundHandleLoadsAtOnceAndDisablingLoadsNothing)
{
    CountingScreen handle("Results");
    handle.SetEnabled(false);
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(handle.IsLoaded());

    handle.Display();
    EXPECT_EQ(loads, std::vector<std::string>({"Results"}));
    ASSERT_TRUE(handle.IsLoaded());
    EXPECT_TRUE(handle.IsEnabled());
    EXPECT_EQ(handle.bound, 1);

    handle.SetEnabled(false);
    EXPECT_FALSE(handle.IsEnabled());
    handle.Load(true, false);
    EXPECT_TRUE(handle.IsEnabled());
    EXPECT_EQ(loads.size(), 1u);

    // A screen that fails to load leaves another handle unbound and still listening.
    loadable = false;
    UIScreen missing(AsciiString("Missing"));
    missing.Display();
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_TRUE(missing.IsListeningForLoads());
}

TEST_F(UIScreenFixture, UnloadingOrDeletingTheScreenLeavesTheHandleListeningForTheNextOne)
{
    // Declared first: the handle's callbacks, which write it, go with the handle.
    bool destroyed = false;
    CountingScreen handle("Pause");
    handle.GetCallbacks().AddUICallback(new NamedCallback("Resume", &destroyed));
    handle.Load(true, false);
    ComponentScreen* first = handle.GetScreenPtr();
    ASSERT_NE(first, nullptr);

    handle.Unload();
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_TRUE(handle.IsListeningForLoads());
    EXPECT_EQ(handle.unbound, 1);
    // Removed through the manager: the screen is no longer among the root's.
    EXPECT_EQ(Component::ComponentSearchByIdRecursive(manager.GetRootComponent(), AsciiString("Pause")), nullptr);
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_FALSE(destroyed);

    ComponentScreenWidget* second = LoadScreen("ComponentScreen", "Pause");
    EXPECT_EQ(handle.GetScreenPtr(), second);
    EXPECT_NE(second->FindUICallback(UIEventCommand::Name(AsciiString("Resume"))), nullptr);

    // A screen destroyed under a bound handle hands the callbacks back before it goes.
    GameCore::DestroyEntity(second);
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_EQ(handle.unbound, 2);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(handle.IsListeningForLoads());
}

// Unloading through one of two handles removes the screen through the manager: it is announced as
// removed, to the screen's own listeners too, and the other handle lets go of it as well, so
// neither points at the screen once it is deleted.
TEST_F(UIScreenFixture, UnloadingThroughOneOfTwoHandlesRemovesTheScreenFromBoth)
{
    CountingScreen first("Pause");
    CountingScreen second("Pause");
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Pause", [this](ComponentScreenWidget& s) {
        s.GetOnScreenRemovedEvent().AddDelegate(Logger("OnScreenRemoved"));
    });
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(first.GetScreenPtr(), screen);
    ASSERT_EQ(second.GetScreenPtr(), screen);
    screenClosures.push_back([this](ComponentScreen* s) { log.push_back(std::string("removed:") + s->GetId()._GetPtr()); });
    manager.m_onScreenRemoved.Add(
        DelegateEvent<void(ComponentScreen*)>::DelegateType(&screenClosures.back(), &ScreenClosure::operator()));

    first.Unload();
    GameCore::Internal::FlushEntityDeleteQueue();
    manager.Update(0.016f);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, std::vector<std::string>({"OnScreenRemoved", "removed:Pause"}));
    for (CountingScreen* handle : {&first, &second})
    {
        EXPECT_EQ(handle->GetScreenPtr(), nullptr);
        EXPECT_FALSE(handle->IsLoaded());
        EXPECT_EQ(handle->unbound, 1);
        EXPECT_TRUE(handle->IsListeningForLoads());
    }
    // Both still work on the next screen of the name.
    ComponentScreenWidget* next = LoadScreen("ComponentScreen", "Pause");
    EXPECT_EQ(first.GetScreenPtr(), next);
    EXPECT_EQ(second.GetScreenPtr(), next);
    second.Unload();
    EXPECT_EQ(first.GetScreenPtr(), nullptr);
}

// A trigger's listener that unloads the trigger's own screen, the way a death answer leaves the
// run: the screen is removed at once, announced and unbound, but it, its trigger and the trigger's
// listener list outlive the dispatch, so a listener after it still runs on live memory.
struct UnloadingListener
{
    UIScreen* handle = nullptr;
    std::vector<std::string>* log = nullptr;
    void Unload(ComponentTrigger*, Component*)
    {
        log->push_back("unload");
        handle->Unload();
    }
    void After(ComponentTrigger* trigger, Component*)
    {
        log->push_back(trigger->IsMarkedForDeletion() ? "after:queued" : "after:live");
    }
};

TEST_F(UIScreenFixture, UnloadingFromATriggerOfTheScreenFreesItOnlyOnceTheTriggerReturns)
{
    CountingScreen handle("EndRun");
    ComponentScreenWidget* screen = LoadLoggingRemoval(handle);
    ASSERT_NE(screen, nullptr);
    auto* trigger = static_cast<ComponentTrigger*>(screen->GetCodeTrigger(AsciiString("NoButtonPressed")));
    ASSERT_NE(trigger, nullptr);
    UnloadingListener listener{&handle, &log};
    trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(&listener, &UnloadingListener::Unload));
    trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(&listener, &UnloadingListener::After));

    EXPECT_TRUE(handle.InvokeCodeTrigger(AsciiString("NoButtonPressed")));
    EXPECT_EQ(log, std::vector<std::string>({"unload", "OnScreenRemoved", "after:queued"}));
    EXPECT_EQ(Component::ComponentSearchByIdRecursive(manager.GetRootComponent(), AsciiString("EndRun")), nullptr);
    EXPECT_EQ(handle.GetScreenPtr(), nullptr);
    EXPECT_EQ(handle.unbound, 1);
    EXPECT_TRUE(handle.IsListeningForLoads());
    EXPECT_TRUE(screen->IsMarkedForDeletion());
    GameCore::Internal::FlushEntityDeleteQueue();

    // Outside a trigger the removal frees at once again.
    ComponentScreen* next = LoadScreen("ComponentScreen", "EndRun");
    EXPECT_EQ(handle.GetScreenPtr(), next);
    handle.Unload();
    EXPECT_EQ(handle.GetScreenPtr(), nullptr);
    EXPECT_EQ(manager.GetShouldHoldComponentFrees(), false);
}

// Clearing a parent's children hands each to the manager: a screen among them is removed as a
// screen, announced to its own listeners and its handle, and the other children go with it.
TEST_F(UIScreenFixture, ClearingChildrenRemovesAScreenAmongThemThroughTheManager)
{
    CountingScreen handle("Shop");
    ComponentScreenWidget* screen = LoadLoggingRemoval(handle);
    ASSERT_NE(screen, nullptr);
    manager.CreateComponent(manager.GetRootComponent(), AsciiString("Component"), AsciiString("Plain"));

    manager.GetRootComponent()->ClearChildren();
    EXPECT_EQ(log, std::vector<std::string>({"OnScreenRemoved"}));
    EXPECT_EQ(handle.GetScreenPtr(), nullptr);
    EXPECT_EQ(handle.unbound, 1);
    EXPECT_EQ(manager.GetRootComponent()->GetFirstChild(), nullptr);
}

TEST_F(UIScreenFixture, HidingAndUnloadingWithATransitionGoThroughTheScreen)
{
    UIScreen handle(AsciiString("Menu"));
    handle.Load(true, false);
    ComponentScreenWidget* screen = static_cast<ComponentScreenWidget*>(handle.GetScreenPtr());
    ASSERT_NE(screen, nullptr);
    screen->UpdateScreen(0.1f);

    handle.HideTransitionOut();
    EXPECT_TRUE(screen->IsTransitioningOut());
    screen->UpdateScreen(0.1f);
    EXPECT_FALSE(handle.IsEnabled());
    EXPECT_FALSE(screen->IsMarkedForDeletion());
    // Hidden already: hiding again does nothing, unloading removes it at once.
    handle.HideTransitionOut();
    EXPECT_FALSE(screen->IsTransitioningOut());
    handle.UnloadTransitionOut();
    EXPECT_EQ(handle.GetScreenPtr(), nullptr);
    EXPECT_FALSE(handle.IsLoaded());
}

TEST_F(UIScreenFixture, CodeTriggersAreMadeByGetAndOnlyFiredByInvoke)
{
    UIScreen handle(AsciiString("Store"));
    EXPECT_EQ(handle.GetCodeTrigger(AsciiString("Buy")), nullptr);
    handle.Load(true, false);
    ComponentScreen* screen = handle.GetScreenPtr();
    ASSERT_NE(screen, nullptr);

    EXPECT_FALSE(handle.InvokeCodeTrigger(AsciiString("Buy")));
    EXPECT_EQ(screen->FindChildComponent(AsciiString("triggers")), nullptr);

    ComponentTrigger* trigger = handle.GetCodeTrigger(AsciiString("Buy"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(screen->GetComponent(AsciiString("triggers.code.Buy")), trigger);
    EXPECT_FALSE(trigger->GetCanDelete());
    EXPECT_FALSE(screen->FindChildComponent(AsciiString("triggers"))->GetCanDelete());
    EXPECT_EQ(handle.GetCodeTrigger(AsciiString("buy")), trigger);

    int fired = 0;
    std::function<void(ComponentTrigger*)> count = [&fired](ComponentTrigger*) { ++fired; };
    trigger->GetOnTriggerEvent().AddDelegate(
        ComponentTrigger::TriggerEvent::DelegateType(&count, &std::function<void(ComponentTrigger*)>::operator()));
    EXPECT_TRUE(handle.InvokeCodeTrigger(AsciiString("Buy")));
    EXPECT_EQ(fired, 1);

    // A plain component in the trigger's place becomes a trigger.
    Component* code = screen->GetComponent(AsciiString("triggers.code"));
    manager.CreateComponent(code, AsciiString("Component"), AsciiString("Sell"));
    EXPECT_FALSE(handle.InvokeCodeTrigger(AsciiString("Sell")));
    ComponentTrigger* converted = handle.GetCodeTrigger(AsciiString("Sell"));
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(handle.InvokeCodeTrigger(AsciiString("Sell")));
}

TEST_F(UIScreenFixture, AHandleWithoutANameDoesNothing)
{
    LoadScreen("ComponentScreen", "");
    UIScreen handle{AsciiString()};
    handle.Display();
    handle.Load(true, true);
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_FALSE(handle.IsListeningForLoads());
    EXPECT_FALSE(handle.IsListeningForRemovals());
}
} // namespace
