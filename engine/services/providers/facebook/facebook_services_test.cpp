// The Facebook provider's sign-in services through the framework, against the loopback online
// service and the social kit's sandbox: the online sign-in carries the session's token and expiry,
// the daily renewal runs on the time service's clock, and the plain sign-in hears its own report.

#include "engine/services/providers/facebook/facebook_services.h"

#include "engine/platform/kits/social/social_test_support.h"
#include "engine/services/providers/facebook/facebook.h"
#include "engine/services/providers/facebook/facebook_deep_link_service.h"
#include "engine/platform/app_events.h"
#include "engine/services/providers/facebook/provider_facebook.h"
#include "online/adapters/aerie/aerie_services_test_support.h"
#include "online/client/user/user.h"
#include "tests/peers/social_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
namespace
{
// A clock that moves only when a test sets m_time, so the day's wait can be crossed in one step.
class TestClock : public ITimeService
{
public:
    const AsciiString& GetProviderName() const override { return m_name; }
    uint64_t GetTime() const override { return m_time; }
    bool IsReliable() const override { return true; }

    uint64_t m_time = 0;

private:
    AsciiString m_name{"Clock"};
};

// Joins the online service's fixture to a sandboxed Facebook session and a graph on the local
// machine. Tests drive time by hand: Frames and PumpUntil move requests and replies along, while
// the clock stands still between assignments.
class FacebookSignInTest : public AerieServicesTest
{
protected:
    std::string ServiceElements() const override { return ""; }
    void SetUp() override
    {
        // The graph's user and the provider's settings are in place before the base SetUp brings
        // the framework up. Both base URLs point to the test's own graph.
        m_graph.AddUser("sandbox-token", "100001", "Ann");
        Write("xml/Services/Provider_Facebook.xml",
              "<provider><facebookAppId value=\"777\"/><graphBaseUrl value=\"" + m_graph.BaseUrl() +
                  "\"/><dialogBaseUrl value=\"" + m_graph.BaseUrl() + "\"/></provider>");
        AerieServicesTest::SetUp();
        // A failed assertion in the base SetUp leaves only that function, so it is checked here
        // before the manager is used.
        if (HasFatalFailure())
            return;
        m_facebook = Manager().GetProvider<Provider_Facebook>();
        ASSERT_NE(m_facebook, nullptr);
        m_service = Manager().GetService<IAuthenticationService>("Provider_Facebook");
        ASSERT_NE(m_service, nullptr);
    }
    void TearDown() override
    {
        // The service list holds a pointer to a member of this fixture, so the clock is taken out
        // before the teardown goes on. The flag covers a SetUp that failed before adding it.
        if (m_clockAdded)
            Backend().RemoveService<ITimeService>(&m_clock);
        AerieServicesTest::TearDown();
    }
    // The test's clock is the first time service, ahead of the online provider's.
    void RegisterPlatformProviders() override
    {
        // Less than a day after zero, so the first renewal cannot come from elapsed time: 1000 is
        // below 0 + 86400. It has to come from the flag that says none has run yet.
        m_clock.m_time = 1000;
        Backend().AddService<ITimeService>(&m_clock);
        m_clockAdded = true;
        ServiceProviders::RegisterProvider_Facebook();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Both halves are needed: the manager's step moves the services, and the pump delivers
            // what the sandboxes have queued.
            Manager().Update(1.0f / 60.0f);
            Kits::PumpSandboxes();
        }
    }
    // The dashboard's page starts the sign-in for the first slot.
    void SignIn(const char* answer)
    {
        // The answer is chosen before the sign-in starts, so it is ready when the prompt's button
        // is pressed. A failed assertion here returns to the test without stopping it, which is
        // why the tests check m_outcome for themselves afterwards.
        m_scope.Login(answer);
        m_service->AuthenticateUserHandle(
            0, IAuthenticationService::AuthenticateCallback(&m_outcome, &AuthenticationOutcome::Heard),
            IAuthenticationService::ConfirmCallback());
        ASSERT_TRUE(SocialSandboxScope::Press(1));
        SocialSandboxScope::TakeSwitches();
        ASSERT_TRUE(PumpUntil([&] { return m_outcome.calls > 0; }));
    }

    SocialSandboxScope m_scope;
    Peers::SocialPeer m_graph;
    Provider_Facebook* m_facebook = nullptr;
    IAuthenticationService* m_service = nullptr;
    AuthenticationOutcome m_outcome;
    TestClock m_clock;
    bool m_clockAdded = false;
};

TEST_F(FacebookSignInTest, TheSessionsTokenAndExpiryLogTheGuestInToTheFacebookAccount)
{
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterProvider("facebook", "sandbox-token", account);
    SignIn("success");
    EXPECT_EQ(m_outcome.calls, 1);
    EXPECT_EQ(m_outcome.result, AuthenticationResult_Success) << m_outcome.message;
    // The latest login call is the one of interest, since others may have been made before this
    // sign-in.
    const std::vector<Json::Value> logins = Calls("auth", "login");
    ASSERT_FALSE(logins.empty());
    const Json::Value& fields = logins.back()["params"][0];
    EXPECT_EQ(fields["method"].asString(), "facebook");
    // Token and expiry are the session's, stored by the client before it reported the sign-in.
    EXPECT_EQ(fields["fbauth"].asString(), "sandbox-token");
    EXPECT_EQ(fields["expires_in"].asString(), "5184000");
}

TEST_F(FacebookSignInTest, AFailedSessionFailsTheSignInOnceAndLogsNothingIn)
{
    // Counted beforehand, so the check at the end is about logins added by the failed sign-in and
    // not about earlier ones.
    const size_t before = Calls("auth", "login").size();
    SignIn("server");
    EXPECT_EQ(m_outcome.result, AuthenticationResult_Failed);
    EXPECT_EQ(m_outcome.message, "facebook server failure");
    // Half a second of frames gives a second report or a late login the chance to show up.
    Frames(30);
    EXPECT_EQ(m_outcome.calls, 1);
    EXPECT_EQ(Calls("auth", "login").size(), before);
}

TEST_F(FacebookSignInTest, TheTokenIsRenewedAtOnceAndThenADayLaterOnTheClock)
{
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterProvider("facebook", "sandbox-token", account);
    SignIn("success");
    ASSERT_EQ(m_outcome.result, AuthenticationResult_Success) << m_outcome.message;
    m_user = ServiceManager::GetDefaultUser();
    ASSERT_NE(m_user, nullptr);
    // The mapped id is what RefreshUsersToken looks for. It matches the graph's user, so the reply
    // passes the comparison in GotCurrentSessionInfoCallback.
    m_user->MapId("facebook", "100001");

    // The clock stands below a day: a wrapped comparison would renew on every frame.
    ASSERT_TRUE(PumpUntil([&] { return Calls("user", "renewToken").size() == 1; }));
    auto* auth = static_cast<FacebookAuthenticationService*>(m_service);
    EXPECT_EQ(auth->GetLastTokenRefresh(), 1000u);
    // The clock has not moved, so thirty more frames must add no renewal: 1000 is below 1000 +
    // 86400.
    Frames(30);
    EXPECT_EQ(Calls("user", "renewToken").size(), 1u);
    const Json::Value renew = Calls("user", "renewToken")[0]["params"];
    // The entries follow the order of RenewToken's arguments: provider, token, a null at index 4,
    // then the expiry.
    EXPECT_EQ(renew[2].asString(), "facebook");
    EXPECT_EQ(renew[3].asString(), "sandbox-token");
    EXPECT_EQ(renew[5].asString(), "5184000");

    // One second short: 87399 is below 87400. The stamp is checked instead of the calls because it
    // is written within Update itself, so no reply has to be waited for.
    m_clock.m_time = 1000 + 86399;
    for (int i = 0; i < 10; ++i)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(auth->GetLastTokenRefresh(), 1000u);
    // At 87400 the comparison holds, as it includes the boundary.
    m_clock.m_time = 1000 + 86400;
    ASSERT_TRUE(PumpUntil([&] { return Calls("user", "renewToken").size() == 2; }));
    EXPECT_EQ(auth->GetLastTokenRefresh(), 1000u + 86400u);

    // A session reply naming another Facebook user renews nothing; nor does a user without an id.
    m_graph.AddUser("sandbox-token", "999", "Other");
    // Waiting for a new graph call proves that the renewal was asked for. The missing renewToken
    // call is then down to the id, "999" against "100001", and not to a request that was never
    // made.
    const size_t asked = m_graph.Calls().size();
    m_clock.m_time += 86400;
    ASSERT_TRUE(PumpUntil([&] { return m_graph.Calls().size() > asked; }));
    // Time for the reply to be read and, were it taken, for the renewal to reach the service.
    for (int i = 0; i < 300; ++i)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Calls("user", "renewToken").size(), 2u);
    m_user->UnmapId("facebook");
    // The refused reply still counted as a renewal, so the stamp reads 173800 here. A day later
    // one is due again, but without an id RefreshUsersToken returns before it writes the time.
    const uint64_t last = auth->GetLastTokenRefresh();
    m_clock.m_time += 86400;
    for (int i = 0; i < 10; ++i)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(auth->GetLastTokenRefresh(), last);
}

TEST_F(FacebookSignInTest, ThePlainSignInHearsOnlyItsOwnReportAndSignsOutOnlyWhenIdle)
{
    FacebookLoginService* login = m_facebook->GetLoginService();
    ASSERT_NE(login, nullptr);
    std::vector<std::string> heard;
    // Writes success, which arrives as a null message, as visible text, so it can be compared like
    // the others.
    struct Listener
    {
        std::vector<std::string>* heard;
        void Heard(const char* message) { heard->push_back(message != nullptr ? message : "<null>"); }
    } listener{&heard};
    m_scope.Login("success");
    login->Login(m_user, false, Delegate<void(const char*)>(&listener, &Listener::Heard));
    EXPECT_TRUE(login->IsLoggingIn(m_user));
    // The prompt can still be pressed after this call, which shows that the running sign-in was
    // left alone.
    login->Logout(m_user);
    EXPECT_TRUE(SocialSandboxScope::Press(1)) << "a sign-out while signing in does nothing";
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
    // Exactly one entry: the sign-in reported once, and with success.
    EXPECT_EQ(heard, std::vector<std::string>{"<null>"});
    EXPECT_FALSE(login->IsLoggingIn(m_user));
    EXPECT_TRUE(login->IsLoggedIn(m_user));
    EXPECT_FALSE(login->IsServiceDisabled(m_user));

    // A report with id 0 never ends a sign-in.
    m_scope.Login("no-report");
    // This overload brings no completion, so the listener of the first sign-in stays in place.
    // Passing true clears the session's cache before the new sign-in starts.
    login->Login(m_user, true);
    // The client's ids start at 1, so 0 matches no sign-in and the service must go on waiting.
    login->OnLoginFinished(0, "error");
    EXPECT_TRUE(login->IsLoggingIn(m_user));
    ASSERT_TRUE(SocialSandboxScope::Press(1));

    // Signed out, the last token text still counts as signed in.
    m_facebook->GetFacebook()->CallCallback("cancelled");
    login->Logout(m_user);
    EXPECT_FALSE(login->IsLoggingIn(m_user));
}
TEST(FacebookRequestLinks, OnlyANotificationsIdsAreKeptAndTheTokenIsTheUrls)
{
    // ParseURL uses nothing of the client, so a null one is enough here.
    FacebookDeepLinkService service(nullptr);
    EXPECT_EQ(FacebookDeepLinkService::s_instance, &service);
    // The rows run in order on one service, and the ids kept by one are still there for the next.
    // In a row that is not taken, an empty list means the ids were cleared, while {"a"} only marks
    // them as unchanged and is not compared.
    const struct
    {
        const char* url;
        bool taken;
        std::vector<std::string> ids;
        const char* token;
    } cases[] = {
        {"fbsandbox://authorize?ref=notif&request_ids=11,22", true, {"11", "22"}, ""},
        {"fbsandbox://authorize?request_ids=a%2C%2Cb&ref=notif", true, {"a", "", "b"}, ""},
        {"fbsandbox://authorize?ref=notif&request_ids=a,", true, {"a"}, ""},
        {"fbsandbox://authorize?ref=notif&request_ids=7&access_token=T%2541x&y=1", true, {"7"}, "TAx"},
        {"fbsandbox://authorize?ref=notif&request_ids=", false, {}, ""},
        {"fbsandbox://authorize?request_ids=5", false, {"a"}, ""},
        {"fbsandbox://authorize?ref=notif", false, {"a"}, ""},
        {"", false, {"a"}, ""},
    };
    std::vector<std::string> kept;
    for (const auto& c : cases)
    {
        std::string token;
        EXPECT_EQ(service.ParseURL(c.url, token), c.taken) << c.url;
        // The fifth row names a notification with no ids, so it is refused and still empties the
        // list. The last three leave it untouched and are checked against that empty list, not
        // against their own column.
        if (c.taken || c.ids.empty())
            kept = c.ids;
        EXPECT_EQ(service.GetCachedRequestIds(), kept) << c.url;
        EXPECT_EQ(token, c.token) << c.url;
    }
}

TEST_F(FacebookSignInTest, ARequestLinkSendsItsIdsWithTheBestTokenAndWaitsForALogInWithoutOne)
{
    HandleOpenURL::NotifyOfOpen();
    FacebookDeepLinkService* links = FacebookDeepLinkService::s_instance;
    ASSERT_NE(links, nullptr);
    // No token anywhere, and no dashboard here to log in through: nothing goes out.
    DispatchOpenURL("fbsandbox://authorize?ref=notif&request_ids=11,22", nullptr);
    Frames(5);
    EXPECT_TRUE(Calls("user", "processNotifications").empty());
    EXPECT_EQ(links->GetCachedRequestIds(), (std::vector<std::string>{"11", "22"}));

    // The log-in page dismissed after a sign-in sends the ids it kept, each time.
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterProvider("facebook", "sandbox-token", account);
    SignIn("success");
    ASSERT_EQ(m_outcome.result, AuthenticationResult_Success) << m_outcome.message;
    // A page without the trigger must send nothing. Were it taken, the ids would go out twice here
    // and the wait for exactly one call could be missed.
    DashboardLaunchContext other("social-log-in");
    links->AEUIDismissed(&other);
    DashboardLaunchContext page("social-log-in");
    page.SetValue("trigger", "facebookRequest");
    links->AEUIDismissed(&page);
    ASSERT_TRUE(PumpUntil([&] { return Calls("user", "processNotifications").size() == 1; }));
    // The same dismissal sends again because the ids are not emptied after the first time.
    links->AEUIDismissed(&page);
    ASSERT_TRUE(PumpUntil([&] { return Calls("user", "processNotifications").size() == 2; }));
    const Json::Value sent = Calls("user", "processNotifications")[0]["params"][3];
    EXPECT_EQ(sent["provider"].asString(), "facebook");
    EXPECT_EQ(sent["accessToken"].asString(), "sandbox-token");
    EXPECT_EQ(sent["notifications"].size(), 2u);
    EXPECT_EQ(sent["notifications"][0].asString(), "11");
    EXPECT_EQ(sent["notifications"][1].asString(), "22");

    // With a token in the link, that token goes.
    DispatchOpenURL("fbsandbox://authorize?ref=notif&request_ids=33&access_token=from-link", nullptr);
    // The client still holds "sandbox-token" from the sign-in, so finding "from-link" in the third
    // call shows that the link's token goes first.
    ASSERT_TRUE(PumpUntil([&] { return Calls("user", "processNotifications").size() == 3; }));
    EXPECT_EQ(Calls("user", "processNotifications")[2]["params"][3]["accessToken"].asString(), "from-link");
}
} // namespace
} // namespace Testing
} // namespace Plinth
