// The Google sign-in client over the sign-in kit's sandbox: each answer finishes once with its
// message and the values it hands over; the time-out and the returns; forged and late redirects;
// the display name from the loopback people resource; nothing of it is called once it has gone.

#include "engine/services/providers/google/google.h"

#include "engine/platform/app_events.h"
#include "engine/platform/kits/signin/signin_test_support.h"
#include "engine/services/providers/google/google_services.h"
#include "engine/services/service_manager.h"
#include "tests/peers/social_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace
{
using Kits::SignIn::SignInAnswers;
using Testing::SignInSandboxScope;

// One reported end of a sign-in. Success comes as a null message, kept as "<null>" so that it
// differs from an empty one.
struct Finish
{
    unsigned int requestId;
    std::string message; // "<null>" for success
};

// Drives a real Google client over the sandboxed sign-in kit and records what its callbacks
// report. The service manager is shared by the process, so it is reset before and after each test.
class GoogleClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceManager::GetInstance()->Reset();
        HandleOpenURL::NotifyOfOpen();
        Make();
    }
    void TearDown() override
    {
        m_google.reset();
        ServiceManager::GetInstance()->Reset();
    }
    void Make()
    {
        m_google = std::make_unique<Google>("sandbox", m_endpoints);
        m_google->SetRequestTimeout(1);
        m_google->AddLoginCallback(ISocialLogin::LoginCallback(this, &GoogleClient::Finished));
        m_google->AddUserIdCallback(ISocialLogin::UserIdCallback(this, &GoogleClient::UserId));
    }
    // A new launch: the kit and the client afresh, the key store kept.
    void Relaunch()
    {
        // The old client is destroyed before the kit starts afresh, and the new one is made after
        // it, so neither spans two launches of the kit. User id reports are not cleared here.
        m_google.reset();
        m_scope.Relaunch();
        Make();
        m_finishes.clear();
    }
    void Finished(unsigned int requestId, const char* message)
    {
        m_finishes.push_back({requestId, message != nullptr ? message : "<null>"});
    }
    void UserId(const char* message) { m_userIds.push_back(message != nullptr ? message : "<null>"); }

    // Frames of the given length through the client, as the authentication service runs it.
    void Frames(int count, float seconds)
    {
        // The length of a frame is set once; each pass through the loop then counts it again, so
        // Frames(10, 1.0f) adds 10 seconds. Zero seconds delivers waiting answers without moving
        // the count.
        ServiceManager::GetInstance()->Update(seconds);
        for (int i = 0; i < count; ++i)
        {
            m_google->Update();
            Kits::PumpSandboxes();
        }
    }
    // The host's focus changes the kit asked for, delivered as the host would.
    static void DeliverSwitches()
    {
        // true is the game losing the focus, false its getting it back.
        for (bool away : SignInSandboxScope::TakeSwitches())
            (away ? AppEvents::GetInstance()->OnResignActive : AppEvents::GetInstance()->OnBecomeActive).Dispatch();
    }
    // A sign-in through the sandbox's browser, answered with the button.
    unsigned int LogIn(const char* outcome, int button = 1)
    {
        // The outcome is set before the sign-in starts. The switches are delivered twice, once for
        // leaving to the browser and once for coming back after the button; the frame of 0 seconds
        // then lets the finish arrive.
        m_scope.Outcome(outcome);
        unsigned int id = 0;
        m_google->Login(id);
        DeliverSwitches();
        EXPECT_TRUE(SignInSandboxScope::Press(button));
        DeliverSwitches();
        Frames(1, 0.0f);
        return id;
    }
    // The consent page's URL goes to the test instead of the browser; the state it carries is kept.
    void CatchConsentPage()
    {
        // Returns true, as if the page had opened, but nothing answers it: the test sends the
        // redirect itself or lets the sign-in wait.
        Kits::SignIn::SetApplicationUrlOpener([this](const char* url) {
            m_consentUrls.push_back(url);
            return true;
        });
    }
    // The state must be the pending one for the kit to take the redirect, as the test with the
    // forged redirect shows.
    static std::string Redirect(const std::string& state, const char* code = "c-1")
    {
        return std::string(SignInSandboxScope::c_bundleId) + ":/oauth2callback?code=" + code + "&state=" + state;
    }

    SignInSandboxScope m_scope;
    GoogleEndpoints m_endpoints;
    std::unique_ptr<Google> m_google;
    std::vector<Finish> m_finishes;
    std::vector<std::string> m_userIds;
    std::vector<std::string> m_consentUrls;
};

TEST_F(GoogleClient, EachAnswerFinishesOnceWithItsMessageAndOnlyASuccessHandsOverValues)
{
    struct Case
    {
        const char* outcome;
        int button;
        const char* message;
    };
    // The outcome is what the sandbox's browser does, the button what the player presses there:
    // "allow" with button 0 is still a cancel. Only the incomplete case gets "maybe", since its
    // text does not tell who ended it.
    const Case cases[] = {
        {"allow", 1, "<null>"},
        {"allow", 0, "user cancelled"},
        {"deny", 1, "user cancelled"},
        {"consent-cancelled", 1, "user cancelled"},
        {"incomplete", 1, "user maybe cancelled:The operation couldn't be completed. (sign-in error -1.)"},
        {"error:The service is down", 1, "The service is down"},
        {"leave", 1, "user cancelled"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.outcome) + " button " + std::to_string(c.button));
        // A new client per case, so values from the "allow" case cannot pass for a later one's.
        Relaunch();
        const unsigned int id = LogIn(c.outcome, c.button);
        ASSERT_EQ(m_finishes.size(), 1u);
        EXPECT_EQ(m_finishes[0].requestId, id);
        EXPECT_EQ(m_finishes[0].message, c.message);
        const bool success = m_finishes[0].message == "<null>";
        EXPECT_STREQ(m_google->GetToken(), success ? "sandbox-google-token" : "");
        EXPECT_STREQ(m_google->GetAuthCode(), success ? "sandbox-code-1" : "");
        EXPECT_STREQ(m_google->GetRefreshToken(), success ? "sandbox-google-token-refresh" : "");
        EXPECT_STREQ(m_google->GetExpiresIn(), success ? "3600" : "");
        EXPECT_STREQ(m_google->GetUserId(), success ? "sandbox-google-1" : "");
        EXPECT_FALSE(m_google->IsLoginInProgress());
        // Nothing more is reported later, however long the game runs.
        Frames(20, 1.0f);
        // 20 seconds are more than the 15 of the time-out, so a count left running would show as a
        // second finish.
        EXPECT_EQ(m_finishes.size(), 1u);
    }
}

// The client is not relaunched between failures: the token, code and user id are gone after each
// failed attempt, while the refresh token and expiry from the first success remain through all
// three.
TEST_F(GoogleClient, AFailedSignInAfterASuccessHoldsNoStaleTokenCodeOrIdButKeepsTheRest)
{
    LogIn("allow");
    ASSERT_STREQ(m_google->GetToken(), "sandbox-google-token");
    const struct
    {
        const char* outcome;
        int button;
    } failures[] = {{"error:Boom", 1}, {"allow", 0}, {"leave", 1}};
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.outcome);
        m_finishes.clear();
        LogIn(failure.outcome, failure.button);
        ASSERT_EQ(m_finishes.size(), 1u);
        EXPECT_NE(m_finishes[0].message, "<null>");
        EXPECT_STREQ(m_google->GetToken(), "");
        EXPECT_STREQ(m_google->GetAuthCode(), "");
        EXPECT_STREQ(m_google->GetUserId(), "");
        EXPECT_FALSE(m_google->HasToken());
        EXPECT_FALSE(m_google->HasAuthCode());
        // What a new sign-in does not replace stays.
        EXPECT_STREQ(m_google->GetRefreshToken(), "sandbox-google-token-refresh");
        EXPECT_STREQ(m_google->GetExpiresIn(), "3600");
    }
}

TEST_F(GoogleClient, TheTimeOutFiresAfterFifteenSecondsOfEnabledCountOnlyAndOnce)
{
    CatchConsentPage();
    unsigned int id = 0;
    m_google->Login(id);
    ASSERT_EQ(m_consentUrls.size(), 1u);
    const std::string state = Kits::SignIn::Client::Shared().PendingState();
    Frames(10, 1.0f);
    // Held while the consent page is shown in the game: the count stays where it was.
    m_google->SetTimeoutEnabled(false);
    Frames(100, 1.0f);
    EXPECT_FLOAT_EQ(m_google->GetTimeoutSeconds(), 10.0f);
    m_google->SetTimeoutEnabled(true);
    // 10 + 5 makes exactly 15, which does not fire; the limit must be passed, and the next 0.25
    // does it.
    Frames(5, 1.0f);
    EXPECT_TRUE(m_finishes.empty()) << "15.0 seconds is not yet more than 15";
    Frames(1, 0.25f);
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].requestId, id);
    EXPECT_EQ(m_finishes[0].message, "timeout");

    // The client's answer after the time-out finishes nothing a second time.
    HandleOpenURL::s_url.clear();
    // The redirect carries the state of the real sign-in, so it is the finished attempt, not a
    // wrong state, that makes it ineffective.
    DispatchOpenURL(Redirect(state).c_str(), "com.google.chrome.ios");
    Frames(3, 0.0f);
    EXPECT_EQ(m_finishes.size(), 1u);
    EXPECT_STREQ(m_google->GetToken(), "");
}

TEST_F(GoogleClient, BecomingActiveCancelsWithoutAUrlRestartsTheCountAfterOneAndDoesNothingIdle)
{
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    EXPECT_TRUE(m_finishes.empty());

    CatchConsentPage();
    unsigned int id = 0;
    m_google->Login(id);
    Frames(10, 1.0f);
    // Any URL counts as the player having come back through one.
    DispatchOpenURL("somewhere://else", nullptr);
    EXPECT_TRUE(m_google->IsUrlReceived());
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    // The return after a URL starts the count again from 0 instead of cancelling. Were the earlier
    // 10 seconds kept, the next 15 would time out.
    EXPECT_FLOAT_EQ(m_google->GetTimeoutSeconds(), 0.0f);
    Frames(15, 1.0f);
    EXPECT_TRUE(m_finishes.empty());
    Frames(1, 0.5f);
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].message, "timeout");

    m_finishes.clear();
    // The URL seen during the first sign-in does not carry over: without one of its own, this
    // sign-in is cancelled by the return.
    m_google->Login(id);
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].message, "user cancelled");
    // -1 means no count is running, as opposed to 0, one just started.
    EXPECT_FLOAT_EQ(m_google->GetTimeoutSeconds(), -1.0f);
}

TEST_F(GoogleClient, TwoLoginsReportTheSecondIdOnceAndAForgedRedirectIsIgnored)
{
    CatchConsentPage();
    unsigned int first = 0;
    unsigned int second = 0;
    m_google->Login(first);
    const std::string firstState = Kits::SignIn::Client::Shared().PendingState();
    // The second Login takes the place of the first without a finish for it; the first id is never
    // reported.
    m_google->Login(second);
    const std::string secondState = Kits::SignIn::Client::Shared().PendingState();
    EXPECT_EQ(second, first + 1);
    // The first sign-in's redirect, and one with a made-up state, answer nothing.
    DispatchOpenURL(Redirect(firstState, "old").c_str(), "evil.app");
    DispatchOpenURL(Redirect("guess", "forged").c_str(), "evil.app");
    // Both redirects hold a code, so an accepted one would show as a finish and in GetAuthCode.
    Frames(3, 0.0f);
    EXPECT_TRUE(m_finishes.empty());
    EXPECT_STREQ(m_google->GetAuthCode(), "");

    DispatchOpenURL(Redirect(secondState, "mine").c_str(), "com.google.chrome.ios");
    Frames(3, 0.0f);
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].requestId, second);
    EXPECT_EQ(m_finishes[0].message, "<null>");
    EXPECT_STREQ(m_google->GetAuthCode(), "mine");
}

TEST_F(GoogleClient, TheAuthenticationServiceHoldsTheCountAndCancels)
{
    GoogleAuthenticationService service(m_google.get());
    CatchConsentPage();
    unsigned int id = 0;
    m_google->Login(id);
    service.DisableTimeout();
    EXPECT_FALSE(m_google->IsTimeoutEnabled());
    service.EnableTimeout();
    EXPECT_TRUE(m_google->IsTimeoutEnabled());
    service.CancelLogin();
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].message, "user cancelled");
    // A cancel with nothing running finishes nothing.
    service.CancelLogin();
    EXPECT_EQ(m_finishes.size(), 1u);
}

TEST_F(GoogleClient, SigningOutForgetsTheTokenHereAndInTheKit)
{
    LogIn("allow");
    m_google->ClearCache();
    EXPECT_FALSE(m_google->HasToken());
    // Three places have to forget: this client, the kit's shared client and the stored tokens.
    // Tokens left in storage would survive a relaunch.
    EXPECT_EQ(Kits::SignIn::Client::Shared().UserId(), "");
    Kits::SignIn::StoredTokens stored;
    EXPECT_FALSE(Kits::SignIn::SignInSandbox::Get().LoadTokens(stored));
}

TEST_F(GoogleClient, AGoneClientHearsNoOpenedUrlReturnOrFinish)
{
    CatchConsentPage();
    unsigned int id = 0;
    m_google->Login(id);
    // Taken before the client goes, so that the redirect below carries the state the kit was
    // waiting for.
    const std::string state = Kits::SignIn::Client::Shared().PendingState();
    m_google.reset();
    // The destructor has to take back its registrations, or the calls below could reach a
    // destroyed object.
    EXPECT_TRUE(HandleOpenURL::s_callbacks.empty());
    EXPECT_EQ(g_googleDelegate, nullptr);
    DispatchOpenURL(Redirect(state).c_str(), nullptr);
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    Kits::SignIn::Client::Shared().Finish(nullptr, nullptr, "");
    Kits::PumpSandboxes();
    EXPECT_TRUE(m_finishes.empty());
}

TEST(GoogleErrorMessage, TheClientsTextSaysWhetherThePlayerCancelled)
{
    // An access_denied in the last URL means cancelled whatever the text says. Otherwise the text
    // decides: "cancelled by the user" within it is a cancel, the vague "operation couldn't be
    // completed" gets the "maybe" prefix, and other text passes unchanged, also when empty.
    const struct
    {
        const char* description;
        const char* lastUrl;
        const char* message;
    } cases[] = {
        {"Consent view was cancelled by the user", "", "user cancelled"},
        {"x: Consent view was cancelled by the user.", "", "user cancelled"},
        {"The operation couldn't be completed. (e 1.)", "", "user maybe cancelled:The operation couldn't be completed. (e 1.)"},
        {"The operation couldn't be completed.", "app:/cb?error=access_denied", "user cancelled"},
        {"Network down", "", "Network down"},
        {"Network down", "app:/cb?error=access_denied&state=s", "user cancelled"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleDelegate::MessageForError(c.description, c.lastUrl), c.message) << c.description;
}

TEST(GoogleDisplayName, TheMemberIsReadWithCommentsAndOnlyAsText)
{
    // The body may be anything a server sends: a name that is a number or null, a missing member,
    // an array, a cut text or HTML all give an empty name. Comments around the JSON are accepted.
    const struct
    {
        const char* body;
        const char* name;
    } cases[] = {
        {R"({"displayName":"Ann"})", "Ann"},
        {"// the people resource\n{\"displayName\": /* kept */ \"Ann\"}", "Ann"},
        {R"({"displayName":7})", ""},
        {R"({"displayName":null})", ""},
        {R"({"name":"Ann"})", ""},
        {R"(["Ann"])", ""},
        {R"({"displayName":"An)", ""},
        {"<html>maintenance</html>", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Google::ReadDisplayName(c.body), c.name) << c.body;
}

class GooglePeople : public GoogleClient
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, whose Make hands the endpoints to the client.
        m_endpoints.apiBaseUrl = m_peer.BaseUrl();
        GoogleClient::SetUp();
    }
    bool WaitForUserId(size_t count)
    {
        // Real time, because the answer comes over a connection to the peer. 8 seconds leave room
        // for the short request time-out that Make sets, which the Stall case runs into.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (m_userIds.size() < count && std::chrono::steady_clock::now() < deadline)
        {
            m_google->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_userIds.size() >= count;
    }
    Peers::SocialPeer m_peer;
};

TEST_F(GooglePeople, TheDisplayNameComesWithTheBearerTokenAndFaultsReadAsEmpty)
{
    LogIn("allow");
    m_peer.AddPerson("sandbox-google-token", "/* me */ {\"displayName\":\"Ann\"}");
    // A bad status or a broken transfer is reported as a failure, but NotJson is a success with an
    // empty name: the response arrived and only its body could not be read.
    const struct
    {
        Peers::SocialPeer::MeFault fault;
        const char* message;
        const char* name;
    } cases[] = {
        {Peers::SocialPeer::MeFault::None, "<null>", "Ann"},
        {Peers::SocialPeer::MeFault::Unauthorized, "response code not 200", ""},
        {Peers::SocialPeer::MeFault::NotJson, "<null>", ""},
        {Peers::SocialPeer::MeFault::Cut, "response code not 200", ""},
        {Peers::SocialPeer::MeFault::Reset, "response code not 200", ""},
        {Peers::SocialPeer::MeFault::Stall, "response code not 200", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.fault));
        m_peer.SetPeopleFault(c.fault);
        m_peer.AddPerson("sandbox-google-token", "/* me */ {\"displayName\":\"Ann\"}");
        m_userIds.clear();
        m_google->RequestUserId();
        ASSERT_TRUE(WaitForUserId(1));
        EXPECT_EQ(m_userIds[0], c.message);
        // The first case leaves "Ann" behind, so the empty name after it shows that a fault clears
        // the old one.
        EXPECT_STREQ(m_google->GetDisplayName(), c.name);
    }
    // Run before ClearCache below, as a request made after that has no such token to send.
    for (const Peers::SocialSeenCall& call : m_peer.Calls())
    {
        EXPECT_EQ(call.m_path, "/plus/v1/people/me?fields=displayName");
        EXPECT_EQ(call.m_bearer, "sandbox-google-token");
    }

    // An expired token: the resource no longer knows it.
    m_peer.SetPeopleFault(Peers::SocialPeer::MeFault::None);
    m_peer.AddPerson("sandbox-google-token", "{\"displayName\":7}");
    m_userIds.clear();
    m_google->RequestUserId();
    ASSERT_TRUE(WaitForUserId(1));
    EXPECT_EQ(m_userIds[0], "<null>");
    EXPECT_STREQ(m_google->GetDisplayName(), "");
    // With the token cleared the peer refuses the request, which the caller sees as any other bad
    // response.
    m_google->ClearCache();
    m_userIds.clear();
    m_google->RequestUserId();
    ASSERT_TRUE(WaitForUserId(1));
    EXPECT_EQ(m_userIds[0], "response code not 200");

    // No response at all leaves the name as it was.
    m_peer.AddPerson("sandbox-google-token", "{\"displayName\":\"Ann\"}");
    LogIn("allow");
    m_userIds.clear();
    m_google->RequestUserId();
    ASSERT_TRUE(WaitForUserId(1));
    // Called directly to give a null response. The "Ann" held from the request above stays, unlike
    // after a bad response code.
    m_google->DownloadUserIdResponse(nullptr, nullptr);
    ASSERT_EQ(m_userIds.size(), 2u);
    EXPECT_EQ(m_userIds[1], "response is NULL");
    EXPECT_STREQ(m_google->GetDisplayName(), "Ann");
}
} // namespace
} // namespace Plinth
