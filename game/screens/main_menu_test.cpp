/*
 * Tests the main menu in two ways: its static rules are called on tables of inputs, and a live
 * menu is driven through its visits, its updates and the triggers of its loaded screens. The
 * shared fixture builds the player's database, the ladder, the screens and the menu, and the later
 * fixtures add rewarded-video and native-ad doubles to it. Results are read from the interface's
 * data sources, the dialog presenter, the static mainMenuAction and the doubles' logs. Much of
 * this state is process-wide, such as singletons, settings and registered services, so a test that
 * swaps a piece in has to put the old one back or clear it before its locals go.
 */
#include "game/screens/main_menu.h"

#include "engine/core/event.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/open_url.h"
#include "engine/platform/dialog.h"
#include "engine/services/dashboard_launch_context.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "engine/shell/system_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/ui_event_command.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/core/settings.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"
#include "game/economy/rewarded_ad_gift_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/native_ad_screen.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/player.h"
#include "game/screens/screens_test_support.h"
#include "game/screens/settings_screen.h"
#include "game/screens/title_screen.h"
#include "game/screens/tutorial.h"
#include "game/screens/unlock_stinger_screen.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

TEST(MainMenuRules, EnergyTimersFollowTheEnergyHeld)
{
    // A pip is 1000 units; the recovery time is the seconds one pip takes.
    struct Case
    {
        int energy;
        bool timerEnabled;
        bool radialEnabled;
        float angle;
        const char* text; // null: not written
    };
    // The radial shows the part of the current pip still to come. At 500 units half a pip is
    // missing, so the angle is 360 * 0.5 = 180 and the wait 300 * 0.5 = 150 seconds, " 2:30". The
    // seconds round up: 999 units leave 0.3 seconds, written " 0:01", and 1 unit leaves 299.7,
    // still " 5:00". From 1000 units a run can be paid for, so the countdown gives way to the
    // currency, and at 5 full pips the radial goes as well.
    const Case cases[] = {
        {0, true, true, 360.0f, " 5:00"},     {1, true, true, 359.64f, " 5:00"},
        {500, true, true, 180.0f, " 2:30"},   {999, true, true, 0.36f, " 0:01"},
        {1000, false, true, 360.0f, nullptr}, {2500, false, true, 180.0f, nullptr},
        {5000, false, false, 360.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.energy);
        const MainMenu::EnergyTimers timers = MainMenu::ComputeEnergyTimers(c.energy, 5, 300.0f);
        EXPECT_EQ(timers.timerEnabled, c.timerEnabled);
        // The countdown and the currency share one place, so exactly one of them shows.
        EXPECT_EQ(timers.showCurrency, !c.timerEnabled);
        EXPECT_EQ(timers.radialEnabled, c.radialEnabled);
        EXPECT_NEAR(timers.radialAngle, c.angle, 0.01f);
        // hasText tells whether the text was written at all, and the text is compared just when
        // the case expects one.
        EXPECT_EQ(timers.hasText, c.text != nullptr);
        if (c.text != nullptr)
        {
            EXPECT_STREQ(timers.text, c.text);
        }
    }
}

TEST(MainMenuRules, OnlyAnEventRunOutsideTheTutorialCostsEnergy)
{
    EXPECT_EQ(MainMenu::EnergyCost(false, false), 0);
    EXPECT_EQ(MainMenu::EnergyCost(false, true), 0);
    EXPECT_EQ(MainMenu::EnergyCost(true, true), 0);
    // 1000 units is one whole pip, the price of an event run. The first argument says that the run
    // is an event run, the second that the tutorial is still on, which makes the run free.
    EXPECT_EQ(MainMenu::EnergyCost(true, false), 1000);
}

TEST(MainMenuRules, NativeAdvertisementsComeAtTheFrequency)
{
    struct Case
    {
        int gameCount;
        int frequency;
        bool tutorialDone;
        bool due;
    };
    // A game is due when its count is a multiple of the frequency, so 20 is due every 10 and 11 is
    // not. Count 0 is due at any frequency listed once the tutorial is done. Frequency 0 leaves
    // game 3 out, and -1 makes game 7 due, as any whole number is a multiple of it.
    const Case cases[] = {
        {0, 10, true, true},   {10, 10, true, true}, {20, 10, true, true}, {5, 10, true, false},
        {11, 10, true, false}, {0, 10, false, false}, {0, 0, true, true},  {3, 0, true, false},
        {7, -1, true, true},   {30, 30, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainMenu::NativeAdDue(c.gameCount, c.frequency, c.tutorialDone), c.due)
            << c.gameCount << " every " << c.frequency;
}

// A menu over a running interface holding the menu's, the play screen's and the pop-up's screen
// components, with a player database and a ladder behind it.
class MainMenuFixture : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since the screens below are loaded into the interface it sets
        // running.
        ScreensFixture::SetUp();
        // With "tute" at 1 and the ladder unlocked to 9 the tutorial counts as done. Tests that
        // need it unfinished set one of the two back.
        player.Database().setAttr("tute", 1);
        ladder.Unlock(9);
        // The order fixes the indices used throughout the tests: 0 is the main menu, 1 the play
        // screen, 2 the content pop-up. A new screen belongs at the end, or Trigger and the direct
        // uses of screens[n] reach the wrong one.
        for (const char* name : {"MainMenu", "PlayScreen", "ContentAvailable"})
            screens.push_back(LoadScreen("ComponentScreen", name));
        // The action is static and outlives any one menu, so a run started by an earlier test
        // would otherwise still read as 1 here.
        MainMenu::mainMenuAction = 0;
        menu = std::make_unique<MainMenu>();
        menu->LoadContent(game);
    }
    void TearDown() override
    {
        // The menu goes before the singletons and the interface it was loaded with, in the reverse
        // of the order in SetUp.
        menu.reset();
        // A test may have set the manager's connection state. Destroying it keeps that from
        // reaching the next test.
        Singleton<LeaderboardManager>::Destroy();
        // The menu's content makes the tutorial; each test starts without a step showing.
        Singleton<Tutorial>::Destroy();
        MainMenu::mainMenuAction = 0;
        ScreensFixture::TearDown();
    }
    ComponentTrigger* Trigger(int screen, const char* id)
    {
        // The index is not checked, so it must be below the number of screens loaded. Callers that
        // assert on the result do so because the cast gives null for a component of another type.
        return Component::TryCast<ComponentTrigger>(screens[screen]->GetCodeTrigger(AsciiString(id)));
    }
    void SetEnergy(int energy)
    {
        // Energy changes by amounts and not by setting a total, so what is held is taken off
        // first. With 1500 held and 999 wanted, the calls add -1500 and then 999.
        GameAddEnergy(-GameEnergy());
        GameAddEnergy(energy);
    }

    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    GameCoreTest::TestGameContext game;
    // Plain pointers in load order, which the fixture itself never deletes.
    std::vector<Component*> screens;
    std::unique_ptr<MainMenu> menu;
};

TEST_F(MainMenuFixture, TheSecondGroupIsBoundOnceOverManyVisits)
{
    // Binding on each visit would leave eight listeners on a trigger, and one press would then act
    // eight times. Eight visits must leave the same single listener as one.
    for (int visit = 0; visit < 8; ++visit)
    {
        menu->Enter(game);
        menu->Exit(game);
    }
    EXPECT_EQ(menu->GetGroupTwoBindings(), 1);
    for (const char* id : {"ClassicSprintPressed", "CinemaPressed", "GiftBounce"})
        EXPECT_EQ(Trigger(0, id)->GetOnFiredEvent().GetListenerCount(), 1u) << id;
    EXPECT_EQ(Trigger(1, "StartSprint")->GetOnFiredEvent().GetListenerCount(), 1u);
    // The first group, bound in the content load, is not bound again by a second load.
    menu->LoadContent(game);
    // A second LoadContent on the same menu must notice that the first group is already bound, or
    // this count would be 2.
    EXPECT_EQ(Trigger(1, "PlayPressed")->GetOnFiredEvent().GetListenerCount(), 1u);
}

unsigned ProbeCallback(Component*)
{
    // The probe needs a function of the callback's signature. Its result carries no meaning, as
    // the tests register the probe and never trigger it.
    return 0;
}

// A callback name is free when the interface takes a new callback of that name.
bool CallbackFree(UserInterfaceManager& manager, const char* name)
{
    auto* probe = new UICallbackCustom<>(AsciiString(name), &ProbeCallback, "probe");
    // An accepted probe stays registered with the manager, so asking takes the name: a second
    // question about the same name in one test would answer false.
    if (manager.AddUICallback(probe))
        return true;
    // A refused probe was not taken over by the manager and is still this function's to free.
    delete probe;
    return false;
}

// Every button whose service this build lacks says why it does nothing: pressed with the service
// absent, each puts its own notice up in the platform's dialog, one OK closes it, and nothing else
// waits behind it; the news reader with nothing to read says so.
TEST_F(MainMenuFixture, ButtonsWhoseServiceIsMissingSayWhy)
{
    // The privacy link loaded here is the one the notice for "PrivacyPressed" has to quote, which
    // shows that the address comes from the online settings.
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(R"({"links": {"privacy": "https://privacy.example/grave-runner"}})"));
    // The notices read the game's texts, as the built content has them.
    GameServices own;
    // The database may have no services yet. The local object then takes their place, and the test
    // remembers that by comparing the pointers at its end.
    GameServices* services = player.Database().GetGameServices();
    if (services == nullptr)
        player.Database().SetGameServices(services = &own);
    FileSystem_Direct stage;
    stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
    StringTable texts;
    ASSERT_TRUE(texts.Load("StringTables/translations.str", IFileSystemReference{&stage, 0}, "en", "en"));
    // The services get the address of a local table, so the pointer has to be cleared again before
    // this test returns.
    services->SetStringTable(&texts);
    // No program opens the address.
    Plinth::Linux::SetUrlOpenerProgram("/nonexistent/url-opener");
    // The visit comes before any press, because the second group of triggers, "GCLeaderboards"
    // among the menu's buttons, is bound by it and not by the content load.
    menu->Enter(game);
    Component* title = LoadScreen("ComponentScreen", "TitleScreen");
    Component* settings = LoadScreen("ComponentScreen", "SettingsScreen");
    Component* boards = LoadScreen("ComponentScreen", "Leaderboards");
    Component* mainMenu = screens[0];
    struct Case
    {
        Component* screen;
        const char* trigger;
        const char* title;
        const char* message;
    };
    // Titles are compared whole, while the message column is a fragment to be found in the text.
    // The privacy fragment starts with a line break, so the address must begin a line of its own
    // for a player to copy.
    const Case cases[] = {
        {title, "SignInPressed", "Not available", "needs the lab's online service"},
        {settings, "SupportPressed", "Support not available", "Writing to support needs"},
        {settings, "PrivacyPressed", "The page cannot be opened", "\nhttps://privacy.example/grave-runner"},
        // Offline (the test's game has no connection): the connection prompt's texts.
        {settings, "AccountPressed", "No connection", "servers cannot be reached"},
        {boards, "LoadMorePages", "Leaderboards not available", "More rows need"},
        {boards, "LoadMorePagesClassic", "Leaderboards not available", "More rows need"},
        {boards, "GCLeaderboards", "Boards not available", "boards and the awards"},
        {boards, "GCAchievements", "Boards not available", "boards and the awards"},
        {mainMenu, "GCLeaderboards", "Boards not available", "boards and the awards"},
        {mainMenu, "GCAchievements", "Boards not available", "boards and the awards"},
    };
    Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
    // Each case must leave the presenter idle with no dialog waiting, or the next one would read
    // the notice of the button before it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trigger);
        ASSERT_NE(c.screen, nullptr);
        ComponentTrigger* trigger = Component::TryCast<ComponentTrigger>(c.screen->GetCodeTrigger(AsciiString(c.trigger)));
        ASSERT_NE(trigger, nullptr);
        trigger->Fire();
        ASSERT_TRUE(presenter.IsPresenting());
        // This refers to the presenter's own request, so it is read in full before Answer closes
        // the dialog.
        const Plinth::Linux::DialogRequest& shown = presenter.GetPresented();
        EXPECT_EQ(shown.m_title, c.title);
        EXPECT_NE(shown.m_message.find(c.message), std::string::npos) << shown.m_message;
        // An assertion and not an expectation, as the next line reads the first button.
        ASSERT_EQ(shown.m_buttonCount, 1);
        EXPECT_EQ(shown.m_buttons[0], "OK");
        // A count of 1 covers the dialog on show and any that wait behind it, so a button that
        // raised two notices fails here although the first one looks right.
        EXPECT_EQ(Plinth::DialogManager::GetInstance()->GetDialogCount(), 1);
        // Answer takes the index of the button pressed, and 0 is the single OK.
        ASSERT_TRUE(presenter.Answer(0));
        EXPECT_FALSE(presenter.IsPresenting());
        EXPECT_EQ(Plinth::DialogManager::GetInstance()->GetDialogCount(), 0);
    }
    Plinth::Linux::SetUrlOpenerProgram("");

    // A restore without a purchase service fails in the store's own dialog, the platform's left
    // alone.
    ComponentTrigger* restore = Component::TryCast<ComponentTrigger>(settings->GetCodeTrigger(AsciiString("RestorePressed")));
    ASSERT_NE(restore, nullptr);
    restore->Fire();
    EXPECT_FALSE(presenter.IsPresenting());
    // The store's dialog is drawn from the "Store" data source, under "Confirmation", so its texts
    // are read there and not from the platform's presenter.
    const Json::Value& dialog = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetData()["Confirmation"];
    EXPECT_EQ(dialog["Title"].asString(), "Restore failed");
    EXPECT_NE(dialog["Subtitle"].asString().find("could not be restored"), std::string::npos) << dialog["Subtitle"].asString();
    EXPECT_EQ(dialog["Button1Text"].asString(), "OK");

    // With no news to read, the reader says so.
    menu->ShowNews();
    ASSERT_NE(LoadScreen("ComponentScreen", "News"), nullptr);
    const Json::Value& news = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("News"))->GetData();
    // The type is checked as well as the value, so a missing or null "noNews" fails, and so does a
    // number that would merely convert to true.
    EXPECT_TRUE(news["noNews"].isBool() && news["noNews"].asBool()) << news.toStyledString();
    // Undoes the set-up from the inside out: first the table, which is a local, then the services
    // if they are the local object. Services that the database already had stay in place.
    services->SetStringTable(nullptr);
    if (services == &own)
        player.Database().SetGameServices(nullptr);
}

// With the online provider registered, the support button leaves the mail to the program's network
// and puts up no notice.
TEST_F(MainMenuFixture, SupportWithTheOnlineProviderAsksTheNetworkForTheMail)
{
    struct CountingNetwork : GameNetwork
    {
        // Counts the request and reports it as handled, since the incremented count is above 0
        // from the first call on.
        bool ComposeSupportEmail() override { return ++mails > 0; }
        int mails = 0;
    };
    struct OnlineStandIn : IProvider
    {
        bool Initialise() override { return true; }
        // The provider is known by this name alone: the other overrides do nothing, and the test
        // removes it again under the same name.
        const char* GetProviderName() override { return "Provider_Aerie"; }
        void Update() override {}
    };
    ServiceManager* serviceManager = ServiceManager::GetInstance();
    ASSERT_NE(serviceManager, nullptr);
    serviceManager->AddProvider(new OnlineStandIn());
    CountingNetwork network;
    SetGameNetwork(&network);
    menu->Enter(game);
    Component* settings = LoadScreen("ComponentScreen", "SettingsScreen");
    ASSERT_NE(settings, nullptr);
    ComponentTrigger* trigger = Component::TryCast<ComponentTrigger>(settings->GetCodeTrigger(AsciiString("SupportPressed")));
    ASSERT_NE(trigger, nullptr);
    trigger->Fire();
    // One press, one mail: a handler bound twice would give 2.
    EXPECT_EQ(network.mails, 1);
    EXPECT_FALSE(Plinth::Linux::DialogPresenter::Get().IsPresenting());
    // The network and the provider are registered for the whole process, and the network is a
    // local, so both registrations end here before it goes out of scope.
    SetGameNetwork(nullptr);
    serviceManager->RemoveProvider("Provider_Aerie");
}

// A dashboard whose launches open nothing: the contexts it makes stay its own, freed as it goes.
class ClosedDashboard : public IDashboardService
{
public:
    const AsciiString& GetProviderName() const override { return m_name; }
    void Reserved1() override {}
    void SetLaunchDelegate(Delegate0<void>) override {}
    void SetDismissDelegate(Delegate0<void>) override {}
    void SignInDisplay() override {}
    bool HasDashboard(const AsciiString&) override { return false; }
    void Launch(const AsciiString&, const AsciiString&) override {}
    void LaunchAtLastScreen() override {}
    void Dismiss() override {}
    IDashboardLaunchContext* CreateLaunchContext(const char* screen) override
    {
        // A null screen name becomes an empty text. The dashboard keeps the ownership and hands
        // out a plain pointer, which stays good when the vector grows, because growing moves the
        // owning pointers and not the contexts themselves.
        contexts.push_back(std::make_unique<DashboardLaunchContext>(screen != nullptr ? screen : ""));
        return contexts.back().get();
    }
    bool Launch(IDashboardLaunchContext* context) override
    {
        // A missing context and a context without a "trigger" value are both recorded as an empty
        // text, as a std::string must not be made from null.
        const char* trigger = context != nullptr ? context->GetStringValue("trigger") : nullptr;
        triggers.push_back(trigger != nullptr ? trigger : "");
        // False tells the caller that nothing opened, which is the answer this test wants the menu
        // to react to.
        return false;
    }
    void Reserved2() override {}
    void SetMasterLanguageList(const SmartPtr<const AvailableLanguageListing>&) override {}
    int GetNotificationCount() const override { return 0; }
    void AddNotificationCountChangedDelegate(const Delegate1<void, int>&) override {}
    void RemoveNotificationCountChangedDelegate(const Delegate1<void, int>&) override {}
    void SetSupportEmailCallback(Delegate1<void, std::string&>) override {}

    std::vector<std::unique_ptr<DashboardLaunchContext>> contexts;
    std::vector<std::string> triggers;

private:
    // The service is looked up under this name, so it has to match the one passed to GetService in
    // the test below.
    AsciiString m_name{"Provider_AerieWebview"};
};

// SIGN IN hands the dashboard a context for the menu's prompt and leaves it to the dashboard, which
// frees it; a dashboard that opens nothing is the player's to hear of.
TEST_F(MainMenuFixture, SignInLeavesItsContextToTheDashboardAndSaysSoWhenNothingOpens)
{
    ClosedDashboard dashboard;
    ServiceManagerBackend backend(ServiceManager::GetInstance());
    backend.AddService<IDashboardService>(&dashboard);
    // Makes sure that the lookup by name reaches this dashboard. Without it, the notice below
    // could come from a missing service instead of a launch that opened nothing.
    ASSERT_EQ(ServiceManager::GetInstance()->GetService<IDashboardService>("Provider_AerieWebview"), &dashboard);
    menu->Enter(game);
    Component* title = LoadScreen("ComponentScreen", "TitleScreen");
    ASSERT_NE(title, nullptr);
    Component::TryCast<ComponentTrigger>(title->GetCodeTrigger(AsciiString("SignInPressed")))->Fire();
    // Comparing the whole list checks two things, that the launch happened once and that the
    // context named the menu's prompt.
    EXPECT_EQ(dashboard.triggers, (std::vector<std::string>{"prompted_game_start"}));
    Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
    ASSERT_TRUE(presenter.IsPresenting());
    // The key as it stands: this fixture loads no texts.
    EXPECT_EQ(presenter.GetPresented().m_title, "OnlineUnavailable");
    ASSERT_TRUE(presenter.Answer(0));
    // The service manager holds the address of a local, so the registration ends while the
    // dashboard still lives.
    backend.RemoveService<IDashboardService>(&dashboard);
    // The context is freed once, here, with the dashboard.
    EXPECT_EQ(dashboard.contexts.size(), 1u);
}

// The account button's text is the default user's: a guest signs in, a signed-in player manages
// the account. It is written as the settings bind.
TEST_F(MainMenuFixture, TheAccountButtonReadsSignInForAGuestAndManageAccountOnceSignedIn)
{
    // The menu's fixture may run without the framework's users: then they are made for this test alone.
    ServiceManager* services = ServiceManager::GetInstance();
    // Tells whether the users belong to this test. Users that the framework already had are left
    // running, and those made here are taken down by the Reset at the end.
    const bool made = services->GetUserStore() == nullptr;
    if (made)
    {
        services->Initialise("xml/Services/", "1.0", nullptr);
        services->InitialiseProviders();
    }
    UserStore* store = services->GetUserStore();
    ASSERT_NE(store, nullptr);
    ASSERT_GE(store->GetUserSlotCount(), 1);
    // The slot's user is kept, because the loop puts the addresses of two locals into the slot.
    User* before = store->GetUserSlotHandle(0)->GetUser();
    User guest("account-guest", "Guest", true);
    User member("account-member", "Rufus", false);
    struct Case
    {
        User* user;
        const char* text;
    };
    // The last case has no user in the slot at all, which has to read the same as a guest.
    const Case cases[] = {{&guest, "SIGN IN"}, {&member, "MANAGE ACCOUNT"}, {nullptr, "SIGN IN"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        store->SetSlotUser(0, c.user);
        // The handle has to exist before the screen is loaded, as the text is written when the two
        // are bound. A fresh handle in each round makes the binding happen anew for each user.
        SettingsScreen settings(*menu);
        ASSERT_NE(LoadScreen("ComponentScreen", "SettingsScreen"), nullptr);
        const Json::Value& globals =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
        EXPECT_EQ(globals["Settings"]["AeuiText"].asString(), c.text);
        // Takes the screen down again so that the next round loads and binds a new one, and fails
        // loudly if there was none to remove.
        ASSERT_TRUE(UserInterfaceManager::GetCurrent()->RemoveActiveScreen(AsciiString("SettingsScreen")));
    }
    // Must come before guest and member go out of scope, or the slot would keep the address of a
    // dead user.
    store->SetSlotUser(0, before);
    if (made)
        services->Reset();
}

TEST_F(MainMenuFixture, TheDevelopersEventCallbacksWaitForTheirOption)
{
    // This name is taken in any build, which shows that the menu did register its callbacks.
    // Without it the two checks below would also pass for a menu that registered nothing.
    EXPECT_FALSE(CallbackFree(manager, "ScrollEventsNext"));
    EXPECT_TRUE(CallbackFree(manager, "DebugUnlockEvent")) << "no screen script unlocks events in a shipped game";
    EXPECT_TRUE(CallbackFree(manager, "RunTest"));
}

TEST_F(MainMenuFixture, TheDevelopersOptionRegistersTheEventCallbacks)
{
    // The option is read while the content loads, and the fixture's menu has loaded already, so a
    // second menu is loaded with the option on. It is static and is switched off right after the
    // load, so that menus made later do not register the callbacks too.
    MainMenu::debugCallbacks = true;
    MainMenu developers;
    developers.LoadContent(game);
    MainMenu::debugCallbacks = false;
    EXPECT_FALSE(CallbackFree(manager, "DebugUnlockEvent"));
    EXPECT_FALSE(CallbackFree(manager, "RunTest"));
}

TEST_F(MainMenuFixture, LeaderboardsAreRefreshedOnTheSixthVisitOrAfterARun)
{
    // Visits 1 to 5 refresh nothing, visit 6 refreshes and starts the count again, so visit 7 does
    // not. RunLeft then makes the next visit refresh whatever the count: visit 8 would be just the
    // second since the last refresh.
    for (int visit = 1; visit <= 5; ++visit)
        menu->Enter(game);
    EXPECT_EQ(menu->GetLeaderboardRefreshes(), 0);
    menu->Enter(game);
    EXPECT_EQ(menu->GetLeaderboardRefreshes(), 1);
    menu->Enter(game);
    EXPECT_EQ(menu->GetLeaderboardRefreshes(), 1);
    menu->RunLeft(false);
    menu->Enter(game);
    EXPECT_EQ(menu->GetLeaderboardRefreshes(), 2);
}

TEST_F(MainMenuFixture, ABackPressAfterAClosingButtonDoesNotQuit)
{
    menu->Enter(game);
    SettingsScreen settings(*menu);
    // Closing the settings arms the suppression of one back press, the one that may come from the
    // same touch or key.
    settings.OnExitPressed();
    // Nothing else in this program asks to quit.
    ASSERT_NE(SystemManager::m_instance.GetQuitRequest(), SystemManager::c_quitRequested);
    // This press is the one swallowed. It also uses the suppression up, which is why the press
    // made in the child process does ask to quit.
    menu->BackButton();
    EXPECT_NE(SystemManager::m_instance.GetQuitRequest(), SystemManager::c_quitRequested);
    // A quit request is never taken back, so the press that makes one is made in a child process:
    // the request ends with it instead of meeting the tests after this one (or this one repeated).
    EXPECT_EXIT(
        {
            menu->BackButton();
            std::_Exit(SystemManager::m_instance.GetQuitRequest() == SystemManager::c_quitRequested ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's request stays in the child: this process has seen one press, the swallowed one.
    EXPECT_NE(SystemManager::m_instance.GetQuitRequest(), SystemManager::c_quitRequested);
}

TEST_F(MainMenuFixture, ThePlayScreenClosesOnlyOnceTheTutorialAllowsIt)
{
    menu->Enter(game);
    // With "tute" at 0 the tutorial still holds the play screen open. The suppressed back press
    // serves as the sign that a close went through, so a refused close must not set it.
    GameSetAttr("tute", 0);
    menu->OnPlayScreenClosePressed();
    EXPECT_FALSE(menu->IsBackSuppressed());
    GameSetAttr("tute", 1);
    menu->OnPlayScreenClosePressed();
    EXPECT_TRUE(menu->IsBackSuppressed());
}

TEST_F(MainMenuFixture, EnergyDecidesWhetherAnEventRunStarts)
{
    struct Case
    {
        const char* name;
        bool eventRun;
        int highestLevel;
        int energy;
        bool starts;
        int energyLeft;
    };
    // An event run costs 1000: 2500 leaves 1500, 1000 leaves exactly 0 and still starts, and 999
    // is refused with nothing taken. A classic run is free, and so is an event run at level 1,
    // inside the tutorial.
    const Case cases[] = {
        {"classic at 0", false, 9, 0, true, 0},       {"event at 999", true, 9, 999, false, 999},
        {"event at 1000", true, 9, 1000, true, 0},    {"event at 2500", true, 9, 2500, true, 1500},
        {"event in the tutorial", true, 1, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ladder.Unlock(c.highestLevel);
        // Set afresh for each case, since a started event run has already spent from the amount of
        // the case before.
        SetEnergy(c.energy);
        menu->Enter(game);
        // The action stays at 1 after a case that starts a run, so it is cleared before the press.
        // Otherwise a refused run would look started.
        MainMenu::mainMenuAction = 0;
        // The play screen's start trigger stands for the screen's sequence, which ends with it.
        menu->OnNewGamePressed(c.eventRun);
        // Mirrors the cases in which the menu plays its paying sequence: an event run, enough
        // energy, and a level past the tutorial. In the other cases the run has either started at
        // once or been refused, and there is no sequence to end.
        if (c.eventRun && c.energy >= 1000 && c.highestLevel >= 4)
            Trigger(1, "StartSprint")->Fire();
        EXPECT_EQ(MainMenu::mainMenuAction == 1, c.starts);
        EXPECT_EQ(GameEnergy(), c.energyLeft);
        menu->Exit(game);
    }
}

TEST_F(MainMenuFixture, TheSwitchToARunWaitsForTheFade)
{
    game.GetFade().Init(game);
    menu->Enter(game);
    menu->OnNewGamePressed(false);
    // The press records the wish to play and no more. The requested state still equals the current
    // one on the next check.
    EXPECT_EQ(MainMenu::mainMenuAction, 1);
    // The trigger never switches: the update does, once the fade it started has ended.
    EXPECT_EQ(game.GetRequestedState(), game.GetCurrentState());
    // The first update picks the action up, begins the fade and notes the play state as the next
    // task, with the switch still pending.
    menu->Update(game);
    EXPECT_TRUE(menu->IsSwitchPending());
    EXPECT_EQ(menu->GetNextTask(), GameContext::StatePlayGame);
    // Bounded at ten frames of 16, so a fade that never ended would fail the check after the loop
    // and not hang the test. The fade is moved before the menu, so the menu sees its end in the
    // same frame.
    for (int frame = 0; frame < 10 && menu->IsSwitchPending(); ++frame)
    {
        game.GetFade().Update(16.0f);
        menu->Update(game);
    }
    EXPECT_FALSE(menu->IsSwitchPending());
    game.GetFade().Deinit();
}

TEST_F(MainMenuFixture, TheLeaderboardShownFollowsTheConnectionAndTheTutorial)
{
    struct Case
    {
        const char* name;
        bool connected;
        int highestLevel;
        bool classic;
        bool offline;
        const char* buttonColour;
    };
    // The classic board shows when there is no connection or the tutorial is unfinished, and the
    // event board otherwise. Being offline is reported after the tutorial alone: at level 1
    // without a connection the flag stays false and the event button keeps its normal colour,
    // while at level 9 the button turns darker.
    const Case cases[] = {
        {"connected", true, 9, false, false, "119, 46, 132, 255"},
        {"offline", false, 9, true, true, "71, 27, 79, 255"},
        {"connected in the tutorial", true, 1, true, false, "119, 46, 132, 255"},
        {"offline in the tutorial", false, 1, true, false, "119, 46, 132, 255"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ladder.Unlock(c.highestLevel);
        Singleton<LeaderboardManager>::Create()->SetConnected(c.connected);
        menu->DisplayClassicOrEventLeaderboard();
        const Json::Value& globals =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
        EXPECT_EQ(globals["ShowClassicLeaderboard"].asBool(), c.classic);
        EXPECT_EQ(globals["ShowEventLeaderboard"].asBool(), !c.classic);
        EXPECT_EQ(globals["IsOffline"].asBool(), c.offline);
        EXPECT_EQ(globals["IsOnline"].asBool(), !c.offline);
        const Json::Value& events =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("DailyEvent"))->GetData();
        EXPECT_EQ(events["EventButtonColour"].asString(), c.buttonColour);
    }
    // A classic run that beat the best shows the classic board while connected.
    Singleton<LeaderboardManager>::Create()->SetConnected(true);
    menu->RunLeft(true);
    menu->DisplayClassicOrEventLeaderboard();
    EXPECT_TRUE(Lattice::DataSourceManager::GetInstance()
                    .GetSource(AsciiString("Globals"))
                    ->GetData()["ShowClassicLeaderboard"]
                    .asBool());
}

TEST_F(MainMenuFixture, TheContentPopupClosedMakesTheNextBackPressDoNothing)
{
    menu->Enter(game);
    // The pop-up is switched on by hand, so that finding it off after the press can be put down to
    // the press.
    screens[2]->SetEnabled(true);
    Trigger(2, "ClosePressed")->Fire();
    EXPECT_FALSE(screens[2]->IsEnabled());
    EXPECT_TRUE(menu->IsBackSuppressed());
}
} // namespace

namespace
{
// Counts the firings of a trigger.
struct Fired
{
    int count = 0;
    // The signature is the one the fired event's delegate asks for. Neither argument is used, as
    // one counter is bound to one trigger.
    void On(Plinth::ComponentTrigger*, Plinth::Component*) { ++count; }
};

// Opening the settings is their own first discovery (bit 1), never the coin goal's dismissal.
TEST_F(MainMenuFixture, OpeningTheSettingsPostsTheSettingsDiscovery)
{
    std::vector<uint32_t> bits;
    AnalyticsBridge* analytics = Singleton<AnalyticsBridge>::Create();
    analytics->SetFirstTimeTest(
        [&bits](const char* attribute, uint32_t bit)
        {
            // The hook is asked about other attributes as well, so the bits are kept for the
            // discoveries alone.
            if (std::string(attribute) == "discoveryEvent")
                bits.push_back(bit);
            return false;
        });
    menu->Enter(game);
    menu->OnSettingsPressed();
    // The hook holds a reference to the local list, so it is replaced by an empty one before that
    // list is gone.
    analytics->SetFirstTimeTest(AnalyticsBridge::FirstTimeTest());
    // The whole list is compared: a second post, or one with another bit, fails as surely as none.
    EXPECT_EQ(bits, std::vector<uint32_t>{0x1u});
    EXPECT_STREQ(AnalyticsBridge::DiscoveryName(0x1u), "first_settings_screen");
}

TEST_F(MainMenuFixture, TheSettingsShowTheControlLayoutInForceAndSwitchIt)
{
    const float kept = Settings::ALTERNATE_CONTROLS;
    // Changed elsewhere while the settings were closed: they open showing the alternate layout.
    Settings::ALTERNATE_CONTROLS = 1.0f;
    // Made first, the handle binds the screen as its load is announced.
    SettingsScreen settings(*menu);
    Fired alternate;
    Fired standard;
    // The delegate stores the counter's address, so both counters are declared ahead of the screen
    // and live to the end of the test. The trigger is not checked for null here, so the names have
    // to exist on the screen.
    const auto listen = [](Component& screen, const char* id, Fired& fired)
    {
        Component::TryCast<ComponentTrigger>(screen.GetCodeTrigger(AsciiString(id)))
            ->GetOnFiredEvent()
            .Add(ComponentTrigger::FiredByEvent::DelegateType(&fired, &Fired::On));
    };
    // The listeners go on inside the load's own callback, because the layout trigger fires as the
    // screen binds. Added after LoadScreen returned, they would miss that first firing and the
    // count of 1 below would be 0.
    Component* screen = LoadScreen("ComponentScreen", "SettingsScreen",
                                   [&](ComponentScreenWidget& made)
                                   {
                                       listen(made, "SetAlternateControlLayout", alternate);
                                       listen(made, "SetDefaultControlLayout", standard);
                                   });
    ASSERT_EQ(settings.GetScreenPtr(), screen);
    EXPECT_EQ(alternate.count, 1);
    EXPECT_EQ(standard.count, 0);
    // The controls button switches the layout and shows it; twice brings it back.
    Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString("ControlsPressed")))->Fire();
    // The setting is a float used as a switch. It starts at 1, the first press makes it 0 and
    // fires the standard trigger, and the second makes it 1 again and brings the alternate count
    // from 1 to 2.
    EXPECT_EQ(Settings::ALTERNATE_CONTROLS, 0.0f);
    EXPECT_EQ(standard.count, 1);
    Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString("ControlsPressed")))->Fire();
    EXPECT_EQ(Settings::ALTERNATE_CONTROLS, 1.0f);
    EXPECT_EQ(alternate.count, 2);
    // The build line is written as the screen binds, with the game's version and nothing more: the
    // game's version is the build's one (the game's own tests), so no other number may stand beside it.
    const Json::Value& globals = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
    ASSERT_NE(GameContext::GetInstance(), nullptr);
    EXPECT_EQ(globals["BuildString"].asString(), std::string("Build ") + GameContext::GetInstance()->GetVersionText());
    // The layout is a global setting, so the value found at the start goes back for the tests that
    // follow.
    Settings::ALTERNATE_CONTROLS = kept;
}
} // namespace

namespace
{
// The store manager's prompts, by name, in call order.
class PromptLog : public StoreManager
{
public:
    void ShowPurchasePowerupPrompt(const std::string& name) override { calls.push_back("powerup " + name); }
    // Writes one line of kind, amount and placement, and drops the callback without running it, so
    // a conversion is recorded but never completed.
    void ShowConvertGemsPrompt(int kind, int amount, std::function<void()>, const std::string& placement) override
    {
        calls.push_back("convert " + std::to_string(kind) + " " + std::to_string(amount) + " " + placement);
    }
    std::vector<std::string> calls;
};

// The menu's reward trigger hands the armour to the stinger, which writes its record without
// showing itself.
TEST_F(MainMenuFixture, TheRewardTriggerWritesTheArmourRecord)
{
    // Starts with no data sources at all, since a "Reward" or "Rewards" entry left by an earlier
    // screen would make the checks below meaningless.
    Lattice::DataSourceManager::GetInstance().Destroy();
    ComponentTrigger* reward = Trigger(0, "RewardUnlocked");
    ASSERT_NE(reward, nullptr);
    reward->Fire();
    const Json::Value& globals = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
    EXPECT_EQ(globals["Reward"]["Image"].asString(), "armour.png");
    EXPECT_FALSE(globals.isMember("Rewards"));
    // An assertion, because the next line goes through the instance pointer.
    ASSERT_TRUE(Singleton<UnlockStingerScreen>::Exists());
    // Writing the record must not load the stinger's screen: the record is for another screen to
    // read.
    EXPECT_FALSE(Singleton<UnlockStingerScreen>::instance->IsLoaded());
    // The trigger brought this singleton into being, so the test removes it again.
    Singleton<UnlockStingerScreen>::Destroy();
}

TEST_F(MainMenuFixture, ThePlayScreensCloseTriggerWaitsForTheTutorial)
{
    menu->Enter(game);
    GameSetAttr("tute", 0);
    Trigger(1, "ExitPressed")->Fire();
    // The same rule as for a direct call of OnPlayScreenClosePressed, reached here through the
    // screen's own trigger, which proves the binding too.
    EXPECT_FALSE(menu->IsBackSuppressed());
    // The menu's input stays as the play screen left it: closed to the player.
    menu->SetMenuInput(false);
    Trigger(1, "ExitPressed")->Fire();
    // A refused close must change nothing. If the handler opened the input before asking the
    // tutorial, the player could press the menu beneath a play screen that is still up.
    EXPECT_FALSE(screens[0]->GetInputEnabledEntry()->GetValue());
    GameSetAttr("tute", 1);
    Trigger(1, "ExitPressed")->Fire();
    EXPECT_TRUE(menu->IsBackSuppressed());
    EXPECT_TRUE(screens[0]->GetInputEnabledEntry()->GetValue());
}

TEST_F(MainMenuFixture, ANativeAdvertisementIsPreparedEveryTenthGameOnceTheTutorialIsDone)
{
    EconomyTest::LoadOnlineSettings(R"({"nativeAds": {"nonPayingFrequency": 10}})");
    struct Case
    {
        int gameCount;
        int highestLevel;
        bool ready;
    };
    // With a frequency of 10 the counts 0, 10 and 20 are due, and 5 and 21 are not. At level 1 the
    // tutorial is unfinished, so even the due counts 0 and 10 prepare nothing.
    const Case cases[] = {{0, 9, true}, {10, 9, true}, {20, 9, true}, {5, 9, false},
                          {21, 9, false}, {0, 1, false}, {10, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.gameCount) + " at level " + std::to_string(c.highestLevel));
        ladder.Unlock(c.highestLevel);
        GameSetAttr("gameCount", c.gameCount);
        menu->Enter(game);
        MainMenu::mainMenuAction = 0;
        menu->OnPlayScreenPlayPressed();
        // The run starts in each case, as preparing an advertisement must never decide whether the
        // player can play.
        EXPECT_EQ(MainMenu::mainMenuAction, 1);
        EXPECT_EQ(menu->IsNativeAdReady(), c.ready);
        menu->Exit(game);
    }
    // The online settings are shared by the whole process, and the frequency loaded here would
    // otherwise hold in later tests.
    EconomyTest::ResetSettings();
}

TEST_F(MainMenuFixture, AForcedWeaponKeepsTheRunsWeaponWhateverIsChosen)
{
    struct Case
    {
        const char* settings;
        float forcedBefore;
        float forcedAfter;
        int weaponBefore;
        int weaponAfter;
    };
    // The value -1 means that no weapon is set. In the second case both end up unset, and the run
    // falls back to weapon 0. In the third the player's choice, 2, is kept.
    const Case cases[] = {
        // The mode names its weapon: neither the forced weapon nor the player's own is touched.
        {R"({"classic": {"ForceWeapon": 3}})", 3.0f, 3.0f, -1, -1},
        // No weapon forced: the forced weapon is cleared and the run takes the chosen one.
        {R"({"classic": {}})", 3.0f, -1.0f, -1, 0},
        {R"({"classic": {}})", 3.0f, -1.0f, 2, 2},
    };
    const float kept = Settings::FORCE_WEAPON;
    const int keptWeapon = Player::defaultWeapon;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        EconomyTest::LoadOnlineSettings(c.settings);
        // The visit applies the event's tuning, so what the run finds is set after it.
        menu->Enter(game);
        Settings::FORCE_WEAPON = c.forcedBefore;
        Player::defaultWeapon = c.weaponBefore;
        MainMenu::mainMenuAction = 0;
        menu->OnNewGamePressed(false);
        EXPECT_EQ(MainMenu::mainMenuAction, 1);
        EXPECT_EQ(Settings::FORCE_WEAPON, c.forcedAfter);
        EXPECT_EQ(Player::defaultWeapon, c.weaponAfter);
        menu->Exit(game);
    }
    Settings::FORCE_WEAPON = kept;
    Player::defaultWeapon = keptWeapon;
    EconomyTest::ResetSettings();
}

TEST_F(MainMenuFixture, APromotionStickerActsByItsName)
{
    PromptLog prompts;
    // The old instance is kept and put back at the end, because the double is a local and the
    // pointer must not outlive it.
    StoreManager* const kept = Singleton<StoreManager>::instance;
    Singleton<StoreManager>::instance = &prompts;
    EconomyTest::Records().clear();
    // Goes through the interface's callback with the name as its one parameter, the way a
    // sticker's command arrives, so the registration of "BuyPromotedPack" is tested along with
    // what it does.
    const auto press = [&](const char* name)
    {
        UIEventCommand::Params params;
        params.emplace_back(AsciiString(name));
        manager.TriggerUICallback(screens[0], UIEventCommand::Name(AsciiString("BuyPromotedPack")), params);
    };
    // The gift is named in any case, and opens the gift's video.
    struct Shows : RewardedAdGiftManager
    {
        void ShowRewardedAdGift() override { ++shown; }
        int shown = 0;
    } gift;
    RewardedAdGiftManager* const keptGift = Singleton<RewardedAdGiftManager>::instance;
    Singleton<RewardedAdGiftManager>::instance = &gift;
    for (const char* name : {"RewardedAdGift", "rewardedadgift", "REWARDEDADGIFT"})
        press(name);
    // One character too many: the name has to match as a whole, so the count stays at 3 for the
    // three spellings before it.
    press("RewardedAdGift2");
    Singleton<RewardedAdGiftManager>::instance = keptGift;
    EXPECT_EQ(gift.shown, 3);
    EXPECT_TRUE(prompts.calls.empty());
    // The blade and the pack are named exactly.
    press("zestrelblade");
    // The lower-case name just before asked for nothing, so the log holds this one prompt.
    press("ZestrelBlade");
    EXPECT_EQ(prompts.calls, std::vector<std::string>{"powerup ZestrelBlade"});
    press("wraithwardenpack1");
    // The pack's character screen opens on its character; the content sells none yet, which the
    // log says rather than opening the screen on no one.
    ::testing::internal::CaptureStderr();
    press("WraithwardenPack1");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no character WraithwardenPack1"), std::string::npos) << log;
    int funnelSteps = 0;
    // The comparison adds 1 for a record that holds the name and 0 for any other. A total of 1
    // means that the exact name posted a funnel step and the lower-case one did not.
    for (const std::string& record : EconomyTest::Records())
        funnelSteps += record.find("WraithwardenPackFunnel") != std::string::npos;
    EXPECT_EQ(funnelSteps, 1);
    Singleton<StoreManager>::instance = kept;
}

// A store whose openness and sales the test sets.
class OpenStore : public StoreManager
{
public:
    bool StoreIsOpen() const override { return open; }
    bool IsItemOnSale(const std::string& name) const override { return sales.count(name) != 0; }
    bool open = false;
    std::set<std::string> sales;
};

// Answers the question of availability with whatever the test has set, so that the sticker's state
// can be switched from one frame to the next.
class ReadyGift : public RewardedAdGiftManager
{
public:
    bool IsGiftAvailable() const override { return ready; }
    bool ready = false;
};

// Listens for as long as the object lives. The destructor takes the listener off again, so no
// event can reach the object once it is gone, even if an assertion ends the test early.
struct AdEvents
{
    AdEvents() { EventManager::GetInstance()->AddListener("ad_mediation", Listener()); }
    ~AdEvents() { EventManager::GetInstance()->RemoveListener("ad_mediation", Listener()); }
    // The placement is copied into a std::string, so it can be read after the event itself is
    // gone.
    void Heard(const Event& event) { placements.push_back(event.AsString("placement")._GetPtr()); }
    // Adding and removing both build the delegate here, so they name the same object and the same
    // method.
    EventManager::Listener Listener() { return EventManager::Listener(this, &AdEvents::Heard); }
    std::vector<std::string> placements;
};

TEST_F(MainMenuFixture, ThePromotionStickerFollowsTheGiftTheBladeAndThePackAndPostsTheGiftOnce)
{
    OpenStore store;
    ReadyGift gift;
    StoreManager* const keptStore = Singleton<StoreManager>::instance;
    RewardedAdGiftManager* const keptGift = Singleton<RewardedAdGiftManager>::instance;
    Singleton<StoreManager>::instance = &store;
    Singleton<RewardedAdGiftManager>::instance = &gift;
    EconomyTest::OwnedItems owned;
    AdEvents ads;
    const Json::Value& data = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("WeaponData"))->GetData();
    menu->Enter(game);
    // Both items stay on sale throughout. The sale flags in the steps therefore change because the
    // player comes to own an item, not because a sale ends.
    store.sales = {"ZestrelBlade", "WraithwardenPack1"};

    struct Step
    {
        bool gift;
        const char* owns;
        int state;
        bool bladeSale;
        bool packSale;
    };
    // The states rank the offers: 3 is the gift, 2 the blade, 1 the pack and 0 none. Owned items
    // add up from step to step, so by the fifth the player has both, nothing is left to offer and
    // both sale flags are off. In the last step the gift comes back and wins again, with the flags
    // still off.
    const Step steps[] = {
        {true, nullptr, 3, true, true},
        {true, nullptr, 3, true, true},
        {false, nullptr, 2, true, true},
        {false, "ZestrelBlade", 1, false, true},
        {false, "WraithwardenPack1", 0, false, false},
        {true, nullptr, 3, false, false},
    };
    for (const Step& step : steps)
    {
        gift.ready = step.gift;
        if (step.owns != nullptr)
            owned.Add(step.owns);
        // Several frames in one step let a post made on each frame show up, as there would then be
        // more than two placements in the end.
        for (int frame = 0; frame < 3; ++frame)
            menu->Update(game);
        const Json::Value& sticker = data["PromoSticker"];
        EXPECT_EQ(sticker["State"].asInt(), step.state);
        EXPECT_EQ(sticker["ZBSale"].asBool(), step.bladeSale) << step.state;
        EXPECT_EQ(sticker["WWPackSale"].asBool(), step.packSale) << step.state;
    }
    // Posted as the sticker turned to the gift, twice in all, not every frame it showed.
    EXPECT_EQ(ads.placements, (std::vector<std::string>{"GIFT", "GIFT"}));
    menu->Exit(game);
    Singleton<StoreManager>::instance = keptStore;
    Singleton<RewardedAdGiftManager>::instance = keptGift;
}

TEST_F(MainMenuFixture, TheOpenStoreCountsAsADialogAndItsClosingTakesTheNewPurchases)
{
    OpenStore store;
    StoreManager* const kept = Singleton<StoreManager>::instance;
    Singleton<StoreManager>::instance = &store;
    menu->Enter(game);
    EXPECT_TRUE(menu->NoDialogShowing());
    store.open = true;
    // The store's openness is asked each time and not remembered from the visit, so opening it in
    // the middle of one is noticed.
    EXPECT_FALSE(menu->NoDialogShowing());
    store.open = false;

    player.Database().AddNewPurchase("CoinMagnet");
    // Tells the menu that the store has closed. It is then expected to take the waiting purchase,
    // which empties the list.
    manager.TriggerUICallback(screens[0], UIEventCommand::Name(AsciiString("StoreDidDismiss")), UIEventCommand::Params());
    EXPECT_TRUE(player.Database().GetNewPurchases().empty());
    menu->Exit(game);
    Singleton<StoreManager>::instance = kept;
}
// Rewarded videos the menu asks for, in order.
class PreparedVideos : public RewardedAdManager
{
public:
    // Records the name and does not call the base, so no video is requested.
    void PreparePlacement(const std::string& placement) override { prepared.push_back(placement); }
    std::vector<std::string> prepared;
};

// Counts the preparations and lets the test say whether a gift is on offer. The two are
// independent here: a preparation does not make the gift available.
class GiftLog : public RewardedAdGiftManager
{
public:
    void PrepareGift() override { ++prepares; }
    bool IsGiftAvailable() const override { return available; }
    int prepares = 0;
    bool available = false;
};

// Runs the menu with both advertisement managers replaced by recording ones. They go in after the
// base set-up, so what the menu did while loading is not in their logs, and come out before the
// base teardown, so the menu ends with the managers it began with.
class MenuGiftFixture : public MainMenuFixture
{
protected:
    void SetUp() override
    {
        MainMenuFixture::SetUp();
        m_keptVideos = Singleton<RewardedAdManager>::instance;
        Singleton<RewardedAdManager>::instance = &videos;
        m_keptGift = Singleton<RewardedAdGiftManager>::instance;
        Singleton<RewardedAdGiftManager>::instance = &gift;
    }
    void TearDown() override
    {
        Singleton<RewardedAdGiftManager>::instance = m_keptGift;
        Singleton<RewardedAdManager>::instance = m_keptVideos;
        MainMenuFixture::TearDown();
    }
    PreparedVideos videos;
    GiftLog gift;

private:
    RewardedAdManager* m_keptVideos = nullptr;
    RewardedAdGiftManager* m_keptGift = nullptr;
};

TEST_F(MenuGiftFixture, EachShowingPreparesTheFiveVideosInOrderUnlessToldToSkipOnce)
{
    // The order counts as well as the names, since whole lists are compared.
    const std::vector<std::string> five = {"REVIVE", "CONVERT_GEMS_ENERGY", "CONVERT_GEMS_AMMO_COIN",
                                           "CONVERT_GEMS_WEAPON_COIN", "CONVERT_GEMS_LEVELUP_COIN"};
    menu->OnShowMainMenu();
    EXPECT_EQ(videos.prepared, five);
    videos.prepared.clear();
    // The skip is a one-time flag on the game: the showing that honours it also clears it, so the
    // third showing prepares all five again.
    game.m_skipMainMenuRefresh = true;
    menu->OnShowMainMenu();
    EXPECT_TRUE(videos.prepared.empty());
    EXPECT_FALSE(game.m_skipMainMenuRefresh) << "skipped once only";
    EXPECT_FALSE(menu->IsInputLocked()) << "the input comes back even when the rest is skipped";
    menu->OnShowMainMenu();
    EXPECT_EQ(videos.prepared, five);
}

TEST_F(MenuGiftFixture, PlayRenewsTheGiftOfferAndItsVideo)
{
    menu->Enter(game);
    // Withdraws the offer first, so that finding it allowed afterwards must come from the press on
    // Play.
    menu->ClearGiftAllowed();
    ASSERT_FALSE(menu->IsGiftAllowed());
    ComponentTrigger* play = Trigger(1, "PlayPressed");
    ASSERT_NE(play, nullptr);
    play->Fire();
    EXPECT_TRUE(menu->IsGiftAllowed());
    EXPECT_EQ(gift.prepares, 1);
    menu->Exit(game);
}

TEST_F(MenuGiftFixture, TheGiftBounceSoundsOnlyOverTheBareMenuWhileTheGiftIsOffered)
{
    menu->Enter(game);
    struct Case
    {
        const char* what;
        bool offered;
        std::function<void()> cover;
        std::function<void()> uncover;
        int sounds;
    };
    Component* playScreen = screens[1];
    // Each case brings its own way to cover the menu and to uncover it. The gift screen is loaded
    // for its case and appended to the screens, then destroyed and dropped again. Deletion is
    // queued, so the queue is flushed at once, or the screen would still be there for whatever
    // runs next.
    const Case cases[] = {
        {"bare menu", true, [] {}, [] {}, 1},
        {"no gift", false, [] {}, [] {}, 0},
        {"play screen", true, [&] { playScreen->SetEnabled(true); }, [&] { playScreen->SetEnabled(false); }, 0},
        {"gift screen", true,
         [&] { screens.push_back(LoadScreen("ComponentScreen", "RewardedAdGift", [](ComponentScreenWidget& s) { s.SetEnabled(true); })); },
         [&] { GameCore::DestroyEntity(screens.back()); screens.pop_back(); GameCore::Internal::FlushEntityDeleteQueue(); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The offer is changed before the updates, so the menu has run three frames under it by
        // the time the sticker bounces.
        gift.available = c.offered;
        for (int frame = 0; frame < 3; ++frame)
            menu->Update(game);
        // Each case starts from the bare menu, whatever the visit or the case before did to the
        // play screen.
        playScreen->SetEnabled(false);
        c.cover();
        // The result tells whether the sound was played: an offered gift is not enough while
        // another screen covers the sticker.
        EXPECT_EQ(menu->OnGiftBounce(), c.sounds == 1);
        c.uncover();
    }
    menu->Exit(game);
}
} // namespace

namespace
{
// A native-ad screen that records what the menu asks of it; ready as the test says.
struct NativeAdLog
{
    // The log stands apart from the screen that fills it, because the screen's own destruction is
    // one of the things recorded.
    std::vector<std::string> calls;
    bool ready = true;
};

class RecordingNativeAd : public NativeAdScreen
{
public:
    explicit RecordingNativeAd(NativeAdLog& log) : NativeAdScreen(AsciiString()), m_log(log) {}
    // Makes it visible when the menu drops its ad screen, which the menu's own getters could not
    // tell from never having had one.
    ~RecordingNativeAd() override { m_log.calls.push_back("destroyed"); }
    bool IsNativeAdReady() const override { return m_log.ready; }
    bool ShowAd() override
    {
        m_log.calls.push_back("show");
        // Reports the ad as shown, which is what makes the menu hold back an immediate replay.
        return true;
    }
    void PreLoadNativeAd(const std::string& placement) override { m_log.calls.push_back("preload " + placement); }

private:
    NativeAdLog& m_log;
};

// Whether the player pays, as the online provider's monetization status answers it.
class PayingStatus : public Testing::Recorded<IMonetizationStatusService>
{
public:
    // The provider's name has to match the one under which OfferStatus registers the service.
    PayingStatus() : Recorded("Provider_Aerie") {}
    int GetIapStatus(User*) const override { return 0; }
    int GetAdStatus(User*) const override { return 0; }
    bool IsAdvertisingEnabled(User*) const override { return true; }
    bool IsIapCheat(User*) const override { return false; }
    bool IsIapPaying(User*) const override { return paying; }
    // Kept as the exact opposite of the answer above, so a player is never both or neither.
    bool IsIapNonPaying(User*) const override { return !paying; }
    bool paying = false;
};

class MainMenuNativeAd : public MainMenuFixture
{
protected:
    void SetUp() override
    {
        MainMenuFixture::SetUp();
        // Set after the base set-up, which has already loaded the menu, so the menu asks the
        // factory when a later visit needs a screen. The lambda captures the fixture to reach its
        // log.
        MainMenu::SetNativeAdScreenFactory([this](MainMenu&) { return std::make_unique<RecordingNativeAd>(log); });
    }
    void TearDown() override
    {
        // The menu has to go first: destroying it destroys its ad screen, which still writes to
        // the log. After that the factory, which holds a pointer to this fixture, the status
        // service and the settings can be cleared.
        MainMenuFixture::TearDown();
        MainMenu::SetNativeAdScreenFactory(nullptr);
        m_status.reset();
        EconomyTest::ResetSettings();
    }
    // The returned pointer belongs to m_status and is good until TearDown. A test that never calls
    // this runs without a monetization status.
    PayingStatus* OfferStatus()
    {
        m_status = std::make_unique<Testing::OfferedService<PayingStatus>>("Provider_Aerie", new PayingStatus());
        return m_status->service;
    }
    // A visit that ends in a run's start: the native advertisement is prepared, or not.
    void VisitAndPlay(int gameCount)
    {
        GameSetAttr("gameCount", gameCount);
        menu->Enter(game);
        // Cleared on both sides of the press: before it, so that the 1 comes from this press, and
        // after it, so that the finished visit leaves no run waiting for the next.
        MainMenu::mainMenuAction = 0;
        menu->OnPlayScreenPlayPressed();
        ASSERT_EQ(MainMenu::mainMenuAction, 1);
        MainMenu::mainMenuAction = 0;
        menu->Exit(game);
    }

    NativeAdLog log;
    std::unique_ptr<Testing::OfferedService<PayingStatus>> m_status;
};

// The frequency is the paying or the non-paying one by the player's status; a due game preloads
// the ad, any other drops the screen, and the next visit makes a new one.
TEST_F(MainMenuNativeAd, TheFrequencyFollowsWhetherThePlayerPays)
{
    EconomyTest::LoadOnlineSettings(R"({"nativeAds": {"nonPayingFrequency": 10, "payingFrequency": 30}})");
    PayingStatus* status = OfferStatus();
    struct Case
    {
        bool paying;
        int gameCount;
        bool ready;
    };
    // The count 30 is a multiple of both frequencies, while 10 and 20 are due for the non-paying
    // player alone. Those two counts with different answers show that the status is read anew on
    // each visit.
    const Case cases[] = {{false, 0, true}, {false, 10, true}, {false, 20, true}, {false, 30, true}, {false, 15, false},
                          {true, 0, true},  {true, 30, true},  {true, 60, true},  {true, 10, false}, {true, 20, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.gameCount) + (c.paying ? " paying" : " not paying"));
        status->paying = c.paying;
        log.calls.clear();
        VisitAndPlay(c.gameCount);
        EXPECT_EQ(menu->IsNativeAdReady(), c.ready);
        // The visit shows what the one before prepared; only the play's preparation is looked at.
        std::vector<std::string> prepared = log.calls;
        // A ready ad left by the case before is shown on entering, and that entry is taken out so
        // that what remains is the work of the press on Play.
        prepared.erase(std::remove(prepared.begin(), prepared.end(), "show"), prepared.end());
        // A count that is not due drops the screen. The two such cases at the end both log
        // "destroyed", because the visit between them made a new screen to drop.
        EXPECT_EQ(prepared, c.ready ? std::vector<std::string>{"preload NATIVE_AD"} : std::vector<std::string>{"destroyed"});
        EXPECT_EQ(menu->GetNativeAdScreen() != nullptr, c.ready);
    }
}

// A frequency of 0 prepares only the first game, -1 every game, and none before the tutorial ends.
TEST_F(MainMenuNativeAd, FrequenciesZeroAndMinusOneAndTheTutorial)
{
    struct Case
    {
        const char* settings;
        int gameCount;
        int highestLevel;
        bool ready;
    };
    // No monetization status is offered in this test, and the non-paying frequency is the one that
    // applies. With 0, game 0 is due and games 1 and 10 are not; with -1, game 7 is. Settings
    // without a frequency still make game 20 due, so a default is in force, and level 1 overrules
    // both that default and -1.
    const Case cases[] = {
        {R"({"nativeAds": {"nonPayingFrequency": 0}})", 0, 9, true},
        {R"({"nativeAds": {"nonPayingFrequency": 0}})", 1, 9, false},
        {R"({"nativeAds": {"nonPayingFrequency": 0}})", 10, 9, false},
        {R"({"nativeAds": {"nonPayingFrequency": -1}})", 7, 9, true},
        {R"({"nativeAds": {"nonPayingFrequency": -1}})", 7, 1, false},
        {R"({})", 20, 9, true},
        {R"({})", 20, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.settings) + " " + std::to_string(c.gameCount));
        EconomyTest::LoadOnlineSettings(c.settings);
        ladder.Unlock(c.highestLevel);
        VisitAndPlay(c.gameCount);
        EXPECT_EQ(menu->IsNativeAdReady(), c.ready);
    }
}

// The menu shows a prepared, ready ad unless something else comes first; a shown ad holds an
// immediate replay back until it closes.
TEST_F(MainMenuNativeAd, EnterShowsAPreparedReadyAdUnlessSomethingComesFirst)
{
    struct Case
    {
        const char* name;
        int gameCount;
        bool ready;
        bool tieIn;
        bool powerUpPrompt;
        // The run left was an event run whose best went from 50 to this (goals 100, 200, 1000).
        int eventBest;
        bool shown;
    };
    // One thing changes at a time against the first case. The event runs start from a best of 50:
    // 90 stays below the first goal of 100 and lets the ad through, 100 reaches it exactly, and
    // 1500 passes all three. Crossing a goal means that a medal comes first.
    const Case cases[] = {
        {"prepared and ready", 0, true, false, false, 0, true},
        {"not ready", 0, false, false, false, 0, false},
        {"not prepared", 5, true, false, false, 0, false},
        {"the tie-in's announcement", 0, true, true, false, 0, false},
        {"a power-up prompt", 0, true, false, true, 0, false},
        {"an event run that crossed no medal", 0, true, false, false, 90, true},
        {"an event run that crossed bronze", 0, true, false, false, 100, false},
        {"an event run that crossed gold", 0, true, false, false, 1500, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the visit that prepares the ad, since the screen reads this value whenever it
        // is asked.
        log.ready = c.ready;
        EconomyTest::TestLadder::Event event;
        event.best = 50;
        ladder.Start(event, 9);
        // The run's start takes the event's best as the progress before it.
        VisitAndPlay(c.gameCount);
        // A best of 0 in the table marks a case in which the run left was not an event run. The
        // event's score then stays at 50.
        game.SetEventRun(c.eventBest != 0);
        if (c.eventBest != 0)
            ladder.Ladder().Events()[0].bestScore = c.eventBest;
        // Written in each case, 0 as well as 1, so the announcement of one case does not carry
        // into the next.
        GameSetAttr("WraithwardenPack1Available", c.tieIn ? 1 : 0);
        menu->RunLeft(false, c.powerUpPrompt ? 1 : 0);
        // Asked for just before the visit, so the state read after Enter shows whether the visit
        // used the request up or kept it.
        menu->SetImmediatePlay(true);
        // The visit that prepared the ad may have shown the one before it, so the log is emptied
        // and a "show" found below belongs to this Enter.
        log.calls.clear();
        menu->Enter(game);
        const bool shown = std::find(log.calls.begin(), log.calls.end(), "show") != log.calls.end();
        EXPECT_EQ(shown, c.shown);
        // With a shown ad the replay is still waiting after Enter. Without one it has been dealt
        // with in the same call and the flag is down.
        EXPECT_EQ(menu->IsImmediatePlay(), c.shown) << "the replay waits only for a shown ad";
        // A replay held back by the ad would otherwise start in the next case's visit.
        menu->SetImmediatePlay(false);
        // The visit's pop-ups and flags go before the next case.
        menu->OnShowMainMenu();
        menu->Exit(game);
    }
}
} // namespace
