#include "engine/services/providers/gamecenter/dashboard_service_gamecenter.h"

#include "engine/platform/app_events.h"
#include "engine/platform/dialog.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/services/dashboard_launch_context.h"
#include "engine/services/providers/gamecenter/gamecenter_test_support.h"
#include "engine/services/providers/gamecenter/login_service_gamecenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;
using Plinth::Linux::DialogPresenter;

namespace
{
constexpr const char* c_dashboardConfig =
    "<provider><ILoginService/><ILeaderboardService>"
    "<leaderboard id=\"CLASSIC_SPRINT\" providerID=\"gc_classic_sprint\" displayText=\"Classic Sprint\"/>"
    "<leaderboard id=\"WRAITHWARDEN\" providerID=\"gc_wraith_warden\" displayText=\"Wraithwarden\"/>"
    "</ILeaderboardService><IDashboardService/></provider>";

class GameCenterDashboardTest : public Testing::GameCenterTest
{
protected:
    void SetUp() override
    {
        GameCenterTest::SetUp();
        GameKit::SetViewPresenter(&m_presenter);
    }
    void TearDown() override
    {
        while (DialogPresenter::Get().IsPresenting())
            DialogPresenter::Get().Answer(0);
        GameCenterTest::TearDown();
    }
    IDashboardService* Dashboard() const
    {
        return ServiceManager::GetInstance()->GetService<IDashboardService>("Provider_GameCenter");
    }
    DashboardService_GameCenter* Service() const { return Provider()->GetDashboardService(); }
    GameKit::ViewController* Current() const
    {
        return GameCenterProviderDashboardManager::SharedInstance().GetCurrentViewController();
    }
    void ForgetOpened() const { std::filesystem::remove(m_sandbox.CachesFolder() / "opened_apps.txt"); }
    std::string Opened() const
    {
        std::ifstream in(m_sandbox.CachesFolder() / "opened_apps.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Testing::RecordingPresenter m_presenter;
};
} // namespace

// What each screen name opens once the player is signed in, and that the launching touch ends.
TEST_F(GameCenterDashboardTest, EachScreenNameOpensItsView)
{
    struct Case
    {
        const char* screen;
        const char* page;
        int kind; // -1: no view
        const char* category;
        const char* opened;
    };
    const Case cases[] = {
        {"LeaderboardScreen", "", GameKit::ViewController::Leaderboards, "", ""},
        {"LeaderboardScreen", "WRAITHWARDEN", GameKit::ViewController::Leaderboards, "gc_wraith_warden", ""},
        // A page that names no board opens the boards at their first.
        {"LeaderboardScreen", "NO_SUCH_BOARD", GameKit::ViewController::Leaderboards, "", ""},
        {"AchievementScreen", "", GameKit::ViewController::Achievements, "", ""},
        {"AddFriendsScreen", "", GameKit::ViewController::FriendRequest, "", ""},
        {"SomethingElse", "", GameKit::ViewController::Achievements, "", ""},
        {"P2PMatchMakerScreen", "", -1, "", ""},
        {"AccountScreen", "", -1, "", "gamecenter:/me/account\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.screen) + " " + c.page);
        Launch(c_dashboardConfig);
        ForgetOpened();
        ASSERT_NE(Dashboard(), nullptr);
        EXPECT_TRUE(Dashboard()->HasDashboard(AsciiString(c.screen)) ||
                    c.kind == GameKit::ViewController::Achievements);
        Dashboard()->Launch(AsciiString(c.screen), AsciiString(c.page));
        Settle();
        EXPECT_STREQ(Service()->GetLastScreen()._GetPtr(), c.screen);
        EXPECT_STREQ(Service()->GetLastPage()._GetPtr(), c.page);
        if (c.kind < 0)
        {
            EXPECT_EQ(Current(), nullptr);
            EXPECT_TRUE(m_presenter.shown.empty());
        }
        else
        {
            ASSERT_EQ(m_presenter.shown.size(), 1u);
            EXPECT_EQ(m_presenter.shown[0], Current());
            EXPECT_EQ(Current()->GetKind(), c.kind);
            EXPECT_EQ(Current()->Category(), c.category);
        }
        EXPECT_EQ(Opened(), c.opened);
        Dashboard()->Dismiss();
        EXPECT_TRUE(m_presenter.shown.empty());
    }
    EXPECT_FALSE(Dashboard()->HasDashboard(AsciiString("SomethingElse")));
}

// One view at a time: a second launch takes the first down; the player's Done takes it away.
TEST_F(GameCenterDashboardTest, OneViewAtATimeUntilThePlayerIsDone)
{
    Launch(c_dashboardConfig);
    // Before any launch the last screen is the default one, which shows the achievements.
    Dashboard()->LaunchAtLastScreen();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetKind(), GameKit::ViewController::Achievements);
    GameKit::ViewController* first = Current();
    Dashboard()->Launch(AsciiString("LeaderboardScreen"), AsciiString("CLASSIC_SPRINT"));
    ASSERT_EQ(m_presenter.shown.size(), 1u);
    EXPECT_NE(m_presenter.shown[0], first);
    EXPECT_EQ(Current()->Category(), "gc_classic_sprint");
    Current()->Finish(true);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_TRUE(m_presenter.shown.empty());
    Dashboard()->LaunchAtLastScreen();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->Category(), "gc_classic_sprint");
}

// Each context is the caller's: the boards' screen frees the one it launched, so none may be kept
// (and freed again) by the service.
TEST_F(GameCenterDashboardTest, EveryLaunchContextIsTheCallersOwn)
{
    Launch(c_dashboardConfig);
    EXPECT_EQ(Dashboard()->CreateLaunchContext(nullptr), nullptr);
    std::unique_ptr<IDashboardLaunchContext> first(Dashboard()->CreateLaunchContext("LeaderboardScreen"));
    std::unique_ptr<IDashboardLaunchContext> second(Dashboard()->CreateLaunchContext("LeaderboardScreen"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(second->GetScreenName(), "LeaderboardScreen");
    second->SetValue("page", "WRAITHWARDEN");
    EXPECT_TRUE(Dashboard()->Launch(second.get()));
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->Category(), "gc_wraith_warden");
    EXPECT_TRUE(Dashboard()->Launch(first.get()));
    EXPECT_EQ(Current()->Category(), "");
    EXPECT_FALSE(Dashboard()->Launch(nullptr));
    first.reset();
    second.reset();
    // The service goes after its contexts did; a kept one would be freed a second time here.
    Manager().Reset();
}

// Nobody signed in: the launch starts a forced sign-in and shows nothing.
TEST_F(GameCenterDashboardTest, WithoutAPlayerTheLaunchSignsInInstead)
{
    Launch(c_dashboardConfig, R"({"gamekit": {"signIn": "cancel"}})");
    Kits::UserDefaults::Standard().SetInteger(LoginService_GameCenter::c_cancelCountKey, 3);
    Dashboard()->Launch(AsciiString("AchievementScreen"), AsciiString(""));
    Settle();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_STREQ(Service()->GetLastScreen()._GetPtr(), "Default");
    // After three cancels the forced sign-in sends the player to the network's application.
    EXPECT_EQ(Opened(), "gamecenter:\n");
}

// The network off for the game: the dialog offers its application, and only Sign In opens it.
TEST_F(GameCenterDashboardTest, TheDisabledNetworkOffersItsApplication)
{
    for (int button : {0, 1})
    {
        SCOPED_TRACE(button);
        Launch(c_dashboardConfig);
        ForgetOpened();
        Provider()->SetEnabled(false);
        Dashboard()->Launch(AsciiString("AchievementScreen"), AsciiString(""));
        EXPECT_EQ(Current(), nullptr);
        ASSERT_TRUE(DialogPresenter::Get().IsPresenting());
        const auto& dialog = DialogPresenter::Get().GetPresented();
        EXPECT_EQ(dialog.m_title, "Game Center Disabled");
        EXPECT_EQ(dialog.m_message, "Sign in with the Game Center application to enable");
        ASSERT_EQ(dialog.m_buttonCount, 2);
        EXPECT_EQ(dialog.m_buttons[0], "Cancel");
        EXPECT_EQ(dialog.m_buttons[1], "Sign In");
        ASSERT_TRUE(DialogPresenter::Get().Answer(button));
        EXPECT_EQ(Opened(), button == 1 ? "gamecenter://\n" : "");
    }
}

namespace
{
// The engine orientations the game allows in the next test, by bit.
unsigned int s_allowed = 0;
void AllowOnly(Orientation orientation, bool& supported)
{
    if ((s_allowed & (1u << orientation)) == 0)
        supported = false;
}
} // namespace

// The views turn only the way the game allows, asked in the platform's orientations.
TEST(GameCenterDashboardManager, TheViewsTurnOnlyTheWayTheGameAllows)
{
    struct Case
    {
        unsigned int allowed; // engine orientations, by bit
        unsigned int mask;
        bool landscapeRight; // platform orientation 3
        bool portrait;       // platform orientation 1
    };
    const Case cases[] = {
        {0, 24, false, false},
        {1u << Orientation_LandscapeRight, 8, true, false},
        {1u << Orientation_LandscapeLeft, 16, false, false},
        {1u << Orientation_Portrait | 1u << Orientation_PortraitUpsideDown, 6, false, true},
        {15, 30, true, true},
    };
    using Listener = DelegateEvent<void(Orientation, bool&)>::DelegateType;
    AppEvents::GetInstance()->OnIsOrientationSupported.Add(Listener(&AllowOnly));
    const GameCenterProviderDashboardManager& manager = GameCenterProviderDashboardManager::SharedInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.allowed);
        s_allowed = c.allowed;
        EXPECT_EQ(manager.SupportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(manager.ShouldAutorotateToInterfaceOrientation(3), c.landscapeRight);
        EXPECT_EQ(manager.ShouldAutorotateToInterfaceOrientation(1), c.portrait);
    }
    AppEvents::GetInstance()->OnIsOrientationSupported.Remove(Listener(&AllowOnly));
}
