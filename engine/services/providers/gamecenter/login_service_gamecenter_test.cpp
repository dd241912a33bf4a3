/*
 * Drives the login service and its provider through whole launches: a launch takes a provider
 * configuration and a JSON text of the device's and player's answers, and the checks then read the
 * service's state, the player's ids and the user defaults. Answers arrive over the main queue, so
 * a test settles or pumps it between an action and the check of its result, except where it shows
 * that a result is there at once. The cancel count lives in the user defaults and outlasts a
 * launch, so tests that need it to start at zero set it themselves.
 */
#include "engine/services/providers/gamecenter/login_service_gamecenter.h"

#include "engine/services/providers/gamecenter/achievement_service_gamecenter.h"
#include "engine/services/providers/gamecenter/dashboard_service_gamecenter.h"
#include "engine/services/providers/gamecenter/friends_service_gamecenter.h"
#include "engine/services/providers/gamecenter/leaderboard_service_gamecenter.h"

#include "engine/services/providers/gamecenter/gamecenter_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;

namespace
{
class GameCenterLoginTest : public Testing::GameCenterTest
{
protected:
    // Looked up afresh on each call, because every start of the provider replaces the service: a
    // pointer kept from before a launch would dangle.
    LoginService_GameCenter* Login() const { return Provider() != nullptr ? Provider()->GetLoginService() : nullptr; }
    int CancelCount() const
    {
        return Kits::UserDefaults::Standard().IntegerForKey(LoginService_GameCenter::c_cancelCountKey);
    }
    // The whole record of opened applications, one entry per line. A file that is not there yet
    // reads as an empty string, so the result can be used before anything was opened.
    std::string Opened() const
    {
        std::ifstream in(m_sandbox.CachesFolder() / "opened_apps.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // One string of "name=id " pairs in list order, each with a trailing space, so a single
    // comparison checks names, ids, order and count. A user without the component gives an empty
    // string.
    std::string FriendNames() const
    {
        std::string names;
        const UserComponent_GameCenter* component = UserComponent_GameCenter::Of(Player());
        for (int i = 0; component != nullptr && i < component->GetFriendCount(); ++i)
            names += std::string(component->GetFriend(i)->GetDisplayName()) + "=" +
                     component->GetFriend(i)->GetId(GameCenter::c_userIdKey) + " ";
        return names;
    }
};

// A master service of another provider that holds progress, so that each achievement sync shows
// as a SetProgress it hears.
class MasterAchievements : public Testing::Recorded<IAchievementService>
{
public:
    MasterAchievements() : Recorded("Provider_Master") {}
    const AsciiString& ServiceName() const override { return GetServiceName(); }
    void SetProgress(User*, const char*, int) override { ++syncs; }
    bool IsMaster() const override { return true; }
    int GetAchievementCount() const override { return 1; }
    // Progress 1 of a maximum of 3: started but not finished, for whichever user and id is asked.
    bool GetAchievementProgress(User*, const char*, int& progress) const override
    {
        progress = 1;
        return true;
    }
    IAchievement* GetAchievement(int) const override { return m_achievement.get(); }
    IAchievement* GetAchievement(const char*) const override { return m_achievement.get(); }
    float GetPercentageComplete(User*, const char*) const override { return 0.0f; }
    void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback&) override {}
    void CallUnlockedDelegate(const char*) override {}

    // Public so that a test can set it back to zero just before the step whose syncs it wants to
    // count.
    int syncs = 0;

private:
    struct Achievement : IAchievement
    {
        const char* GetName() const override { return "A"; }
        const char* GetID() const override { return "a"; }
        const char* GetProviderID() const override { return "a"; }
        SmartConstValue GetMetaData() const override { return SmartConstValue(); }
        int GetMaxProgress() const override { return 3; }
        bool IsVisible() const override { return true; }
    };
    // Owned here; GetAchievement hands out the bare pointer, which holds as long as this service
    // does.
    std::unique_ptr<Achievement> m_achievement = std::make_unique<Achievement>();
};
} // namespace

// The sign-in at start-up as the run's answers and the device make it go.
TEST_F(GameCenterLoginTest, SignInAtStartUp)
{
    // One launch and what it must leave behind; mapped tells whether the player's network id ends
    // up on the user.
    struct Case
    {
        const char* answers;
        const char* login; // the service's element
        int state;
        int cancelCount;
        bool mapped;
    };
    // Has no initialLogin at all, which counts as "true". The last four rows vary that element:
    // only the exact text "true" signs in, so "TRUE" and an element without a value both leave the
    // service at LoggedOut with nothing counted.
    const char* const plain = "<ILoginService/>";
    const Case cases[] = {
        {"{}", plain, LoginService_GameCenter::LoggedIn, 0, true},
        {R"({"gamekit": {"signIn": "cancel"}})", plain, LoginService_GameCenter::Disabled, 1, false},
        {R"({"gamekit": {"signIn": "error"}})", plain, LoginService_GameCenter::LoggedOut, 0, false},
        {R"({"gamekit": {"machine": "iPod1,1"}})", plain, LoginService_GameCenter::LoggedOut, 0, false},
        {R"({"gamekit": {"machine": "iPhone1,2"}})", plain, LoginService_GameCenter::LoggedOut, 0, false},
        {R"({"gamekit": {"systemVersion": "4.0"}})", plain, LoginService_GameCenter::LoggedOut, 0, false},
        {R"({"gamekit": {"systemVersion": "4.1"}})", plain, LoginService_GameCenter::LoggedIn, 0, true},
        {R"({"gamekit": {"systemVersion": "5.1", "signIn": "cancel"}})", plain, LoginService_GameCenter::Disabled, 1,
         false},
        {"{}", "<ILoginService><initialLogin value=\"false\"/></ILoginService>", LoginService_GameCenter::LoggedOut,
         0, false},
        {"{}", "<ILoginService><initialLogin value=\"TRUE\"/></ILoginService>", LoginService_GameCenter::LoggedOut,
         0, false},
        {"{}", "<ILoginService><initialLogin/></ILoginService>", LoginService_GameCenter::LoggedOut, 0, false},
        {"{}", "<ILoginService><initialLogin value=\"true\"/></ILoginService>", LoginService_GameCenter::LoggedIn, 0,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.answers) + " " + c.login);
        // The count would otherwise carry over from row to row: the second cancelled row expects 1
        // and would find 2.
        Kits::UserDefaults::Standard().SetInteger(LoginService_GameCenter::c_cancelCountKey, 0);
        // An id left by an earlier row would make HasId true in a row that expects none. Before
        // the first launch there may be no player yet, hence the null check.
        Player() != nullptr ? Player()->UnmapId(GameCenter::c_userIdKey) : void();
        Launch(std::string("<provider>") + c.login + "</provider>", c.answers);
        ASSERT_NE(Login(), nullptr);
        ASSERT_NE(Player(), nullptr);
        EXPECT_EQ(Login()->GetLoginState(), c.state);
        // Asked as well as the state, since IsLoggedIn goes to the network where GetLoginState
        // just reads a field.
        EXPECT_EQ(Login()->IsLoggedIn(Player()), c.state == LoginService_GameCenter::LoggedIn);
        EXPECT_EQ(Login()->IsServiceDisabled(Player()), c.state == LoginService_GameCenter::Disabled);
        EXPECT_EQ(CancelCount(), c.cancelCount);
        EXPECT_EQ(Player()->HasId(GameCenter::c_userIdKey), c.mapped);
        // Without a sign-in there is no id, name or friend list to compare.
        if (!c.mapped)
            continue;
        EXPECT_STREQ(Player()->GetId(GameCenter::c_userIdKey), "G:1000000001");
        EXPECT_STREQ(UserComponent_GameCenter::Of(Player())->GetDisplayName(), "Rufus Fan");
        EXPECT_TRUE(UserComponent_GameCenter::Of(Player())->HasLoadedFriends());
        EXPECT_EQ(FriendNames(), "Mara=G:1000000002 Quill=G:1000000003 Ivo=G:1000000004 ");
    }
}

// The sign-in view waits for the player while it is up; Sign In signs in, Cancel counts.
TEST_F(GameCenterLoginTest, ThePromptWaitsForThePlayer)
{
    // Sign In goes first: the count is not reset between the rounds, so it is still 0 there and
    // the Cancel round then brings it to 1.
    for (const bool signIn : {true, false})
    {
        SCOPED_TRACE(signIn ? "Sign In" : "Cancel");
        Testing::RecordingPresenter presenter;
        // Has to be in place before the launch, because the sign-in at start-up is what asks for
        // the view.
        GameKit::SetViewPresenter(&presenter);
        Launch(c_config, R"({"gamekit": {"signIn": "prompt"}})");
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0]->GetKind(), GameKit::ViewController::SignIn);
        EXPECT_TRUE(Login()->IsLoggingIn(Player()));
        EXPECT_TRUE(Login()->IsShowingGameCenterView());
        // Plays the player's tap. The outcome comes back through the main queue, so the state is
        // checked after settling.
        presenter.shown[0]->Finish(signIn);
        Settle();
        EXPECT_FALSE(Login()->IsShowingGameCenterView());
        EXPECT_EQ(Login()->GetLoginState(), signIn ? LoginService_GameCenter::LoggedIn : LoginService_GameCenter::Disabled);
        EXPECT_EQ(CancelCount(), signIn ? 0 : 1);
        // The presenter is local to the round, so the kit must let go of it before it is
        // destroyed. This also sets up the launch after the loop, which has no presenter.
        GameKit::SetViewPresenter(nullptr);
    }
    // Nowhere to show the view: the sign-in ends signed out.
    Launch(c_config, R"({"gamekit": {"signIn": "prompt"}})");
    EXPECT_EQ(Login()->GetLoginState(), LoginService_GameCenter::LoggedOut);
}

// Three cancelled launches count 3; from then on a launch is off without asking, and a forced
// sign-in opens the network's application instead. Below 6.0 the same holds for the forced one.
TEST_F(GameCenterLoginTest, AfterThreeCancelsAForcedSignInOpensTheNetworksApplication)
{
    for (const char* system : {"7.0", "5.1"})
    {
        SCOPED_TRACE(system);
        // The second round would otherwise start with the first round's cancels, already past the
        // limit, and its first launch would not ask.
        Kits::UserDefaults::Standard().SetInteger(LoginService_GameCenter::c_cancelCountKey, 0);
        // For "7.0" this gives {"gamekit": {"signIn": "cancel", "systemVersion": "7.0"}}.
        const std::string answers =
            std::string(R"({"gamekit": {"signIn": "cancel", "systemVersion": ")") + system + "\"}}";
        // The limit is more than two, so the launches that find 0, 1 and 2 still ask, and each
        // adds one cancel.
        for (int launch = 1; launch <= 3; ++launch)
        {
            Launch(c_config, answers.c_str());
            EXPECT_EQ(CancelCount(), launch);
            EXPECT_EQ(Login()->GetLoginState(), LoginService_GameCenter::Disabled);
        }
        // The fourth launch finds a count of 3 and ends Disabled.
        Launch(c_config, answers.c_str());
        EXPECT_EQ(Login()->GetLoginState(), LoginService_GameCenter::Disabled);
        // The record grows over both rounds, so the check is for one line more than before and not
        // for the whole text. It has to be read ahead of the forced sign-in.
        const std::string before = Opened();
        Login()->Login(Player(), true);
        Settle();
        EXPECT_EQ(Opened(), before + "gamecenter:\n");
    }
}

// Signing in again while signed in is applied at once: the state does not hang at LoggingIn.
TEST_F(GameCenterLoginTest, LoginWhileSignedInIsAppliedAtOnce)
{
    Launch();
    ASSERT_EQ(Login()->GetLoginState(), LoginService_GameCenter::LoggedIn);
    // Deliberately not followed by settling: the checks below hold only if the state is back at
    // LoggedIn by the time Login returns.
    Login()->Login(Player(), false);
    EXPECT_EQ(Login()->GetLoginState(), LoginService_GameCenter::LoggedIn);
    EXPECT_FALSE(Login()->IsLoggingIn(Player()));
    EXPECT_TRUE(Login()->IsLoggedIn(Player()));
}

// A sign-in that ends with no player takes the network id off the user.
TEST_F(GameCenterLoginTest, SigningOutForgetsThePlayersId)
{
    Launch();
    // Shows that the id was there, so that its absence at the end means it was taken off.
    ASSERT_TRUE(Player()->HasId(GameCenter::c_userIdKey));
    GameKit::Sandbox::Get().SignOut();
    Settle();
    EXPECT_EQ(Login()->GetLoginState(), LoginService_GameCenter::LoggedOut);
    EXPECT_FALSE(Player()->HasId(GameCenter::c_userIdKey));
}

// A new player id brings the achievements of the master services over once; the same id again
// does not.
TEST_F(GameCenterLoginTest, ANewPlayerIdSyncsTheAchievementsOnce)
{
    MasterAchievements master;
    struct Case
    {
        const char* known;
        int syncs;
    };
    // No known id and another player's id both count as new and sync once; the id the sign-in
    // itself brings syncs nothing.
    const Case cases[] = {{nullptr, 1}, {"G:1000000999", 1}, {"G:1000000001", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.known != nullptr ? c.known : "none");
        Launch();
        // Added after the launch, so the sync of the start-up sign-in does not reach it.
        Backend().AddService<IAchievementService>(&master);
        master.SetInitialised(true);
        // Signing out takes the launch's id off the user; settling first matters, as a late
        // sign-out would also remove the id mapped next.
        GameKit::Sandbox::Get().SignOut();
        Settle();
        if (c.known != nullptr)
            Player()->MapId(GameCenter::c_userIdKey, c.known);
        // Leaves just the syncs of the coming sign-in in the count.
        master.syncs = 0;
        Login()->Login(Player(), false);
        Settle();
        EXPECT_EQ(master.syncs, c.syncs);
        // Whatever was known before, the user ends with the signed-in player's id: "G:1000000999"
        // is replaced.
        EXPECT_STREQ(Player()->GetId(GameCenter::c_userIdKey), "G:1000000001");
        // The next round adds the same object again, and the backend must not keep a pointer to it
        // once the test returns.
        Backend().RemoveService<IAchievementService>(&master);
    }
}

// The friends answer for the user signed in; when slot 0 holds another user by then, neither gets
// them.
TEST_F(GameCenterLoginTest, FriendsGoOnlyToTheUserStillInSlotZero)
{
    Launch();
    User* first = Player();
    User second("other-guid", "Other", true);
    UserComponent_GameCenter component;
    second.AttachComponent(&component);
    GameKit::Sandbox::Get().SignOut();
    Settle();
    Login()->Login(first, false);
    // The sign-in is answered on the main queue (the kit's answer, then the service's); the
    // friends come after it.
    Kits::MainQueue::Get().Pump();
    // Exactly two pumps stop between the sign-in's outcome and the friends' answer. Settling here
    // would deliver the friends before slot 0 changes hands.
    Kits::MainQueue::Get().Pump();
    ASSERT_EQ(Login()->GetLoginState(), LoginService_GameCenter::LoggedIn);
    Manager().GetUserStore()->SetSlotUser(0, &second);
    Settle();
    EXPECT_FALSE(component.HasLoadedFriends());
    EXPECT_EQ(component.GetFriendCount(), 0);
    EXPECT_EQ(UserComponent_GameCenter::Of(first)->GetFriendCount(), 0);
    // The second user lives on this stack frame, so the store gets its own user back before that
    // one goes.
    Manager().GetUserStore()->SetSlotUser(0, first);
    // The component is declared after its user and so destroyed first; detaching keeps the user
    // from holding a dead pointer.
    second.DetachComponent(&component);
}

// A user's component goes when the user does, and nothing of it stays attached.
TEST_F(GameCenterLoginTest, TheComponentLeavesWithItsUser)
{
    Launch();
    User user("leaving-guid", "Leaving", true);
    // Called directly, as this user is in no slot and the test itself reports its coming and
    // going.
    Provider()->OnUserCreated(&user);
    ASSERT_NE(UserComponent_GameCenter::Of(&user), nullptr);
    Provider()->OnUserDestroyed(&user);
    EXPECT_EQ(UserComponent_GameCenter::Of(&user), nullptr);
    // The count checks the user's own list, beyond the lookup by name.
    EXPECT_EQ(user.GetComponentCount(), 0);
}

// Without its configuration the provider does not start and none of its services stand.
TEST_F(GameCenterLoginTest, NoConfigurationNoServices)
{
    // Starts by hand in place of Launch, which would supply a configuration.
    Manager().Reset();
    Start();
    ServiceProviders::RegisterProvider_GameCenter();
    Manager().InitialiseProviders();
    EXPECT_FALSE(Provider()->IsInitialised());
    EXPECT_EQ(Manager().GetService<ILoginService>("Provider_GameCenter"), nullptr);
    // The provider itself starts, since its element exists, but a disabled login service is not
    // handed out, and the achievement service has no element and is not made.
    Launch("<provider><ILoginService enabled=\"false\"/></provider>");
    EXPECT_TRUE(Provider()->IsInitialised());
    EXPECT_EQ(Manager().GetService<ILoginService>("Provider_GameCenter"), nullptr);
    EXPECT_EQ(Manager().GetService<IAchievementService>("Provider_GameCenter"), nullptr);
    Launch();
    EXPECT_EQ(Manager().GetService<ILoginService>("Provider_GameCenter"), Login());
    EXPECT_NE(Manager().FindRegisteredService(AsciiString("Provider_GameCenter/ILeaderboardService")), nullptr);
}

// A provider joining later starts every provider again: the manager then finds only the services
// of the new start, each of them working, and the player keeps the one component it had.
TEST_F(GameCenterLoginTest, StartedAgainItFilesOnlyTheNewServicesAndKeepsOneComponent)
{
    std::string config = c_config;
    // The dashboard is made only when its element is present; adding it puts all five services
    // under test.
    config.insert(config.rfind("</provider>"), "<IDashboardService/>");
    Launch(config);
    ASSERT_NE(Player(), nullptr);
    // Makes sure the component exists before counting; it does nothing if the player already has
    // one.
    Provider()->OnUserCreated(Player());
    const int components = Player()->GetComponentCount();
    Manager().InitialiseProviders();
    Settle();
    ASSERT_NE(Login(), nullptr);
    // Reports the same user again after the restart, which must not add a second component.
    Provider()->OnUserCreated(Player());
    EXPECT_EQ(Player()->GetComponentCount(), components);
    // Filled after the restart, so the pointers are those of the new services. The old ones were
    // freed by it and must not be compared.
    const struct
    {
        const char* key;
        const IService* service;
    } cases[] = {
        {"Provider_GameCenter/ILoginService", Provider()->GetLoginService()},
        {"Provider_GameCenter/IAchievementService", Provider()->GetAchievementService()},
        {"Provider_GameCenter/ILeaderboardService", Provider()->GetLeaderboardService()},
        {"Provider_GameCenter/IFriendsService", Provider()->GetFriendsService()},
        {"Provider_GameCenter/IDashboardService", Provider()->GetDashboardService()},
    };
    for (const auto& c : cases)
    {
        // Checked first because a service missing on both sides would compare equal as null.
        ASSERT_NE(c.service, nullptr) << c.key;
        EXPECT_EQ(Manager().FindRegisteredService(AsciiString(c.key)), c.service) << c.key;
    }
    EXPECT_EQ(Manager().GetService<ILoginService>("Provider_GameCenter"), Login());
    EXPECT_TRUE(Login()->IsLoggedIn(Player()));
}
