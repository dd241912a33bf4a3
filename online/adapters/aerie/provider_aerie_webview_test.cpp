/*
 * Runs the dashboard service against a local HTTP peer and a sandboxed view, and checks what it
 * requests, what scripts it runs in the page and what it frees. The fixture writes the provider's
 * configuration, starts the provider and hands back its service. Tests then launch pages, let them
 * settle and simulate the navigations a page would make. A recording sign-in service stands behind
 * the bridge, so each test sees which calls got through and can choose when a sign-in ends.
 * Services added to the backend live on the test's stack and are removed before they go out of
 * scope.
 */
#include "online/adapters/aerie/provider_aerie_webview.h"

#include "engine/core/string_table.h"
#include "engine/platform/kits/views/views_test_support.h"
#include "engine/services/authentication_service.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "online/adapters/aerie/aerie_dashboard_bridge.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
namespace
{
// Answers a revoke with what it is told, and records what it is asked.
class RecordingAuthentication : public IAuthenticationService
{
public:
    const AsciiString& GetProviderName() const override { return m_name; }
    // Keeps the callback instead of calling it, so that a test can end the sign-in when it likes,
    // even after the page has been replaced.
    void AuthenticateUserHandle(int slot, const AuthenticateCallback& authenticate, const ConfirmCallback&) override
    {
        calls.push_back("authenticate " + std::to_string(slot));
        signIn = authenticate;
    }
    void ReAuthenticateUser(User*, const ReAuthenticateCallback&) override {}
    void CancelAuthentication(int reason) override { calls.push_back("cancel " + std::to_string(reason)); }
    // Completes inside the call, which covers a service that answers before RevokeAuthentication
    // has returned to the dashboard.
    void RevokeAuthentication(User* user, const RevokeAuthenticationCallback& completion) override
    {
        calls.push_back(std::string("revoke ") + (user != nullptr ? user->GetLocalGUID() : "null"));
        // The quotes in the message are there to show that it is escaped on its way into the
        // script.
        completion(RevokeAuthenticationResult_Failed, AuthenticationState_NotLinked, "not \"linked\"");
    }

    std::vector<std::string> calls;
    AuthenticateCallback signIn;

private:
    // The name a page has to give in its log-in request to reach this service.
    AsciiString m_name{"Provider_Test"};
};

// Reports whatever language the test last set. Listeners can be ignored because PageLanguage asks
// the source afresh at each call.
class FixedDeviceLanguage : public IDeviceLanguageSource
{
public:
    std::string GetDeviceLanguage() override { return language; }
    void AddLanguageListener(StringTable*) override {}
    void RemoveLanguageListener(StringTable*) override {}
    std::string language;
};

// m_peer serves the dashboard's own origin. m_other is a second server on the same machine, so its
// pages differ from the dashboard's by port.
class DashboardTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_peer.SetFile("/dashboard", "<html>dashboard</html>", "text/html");
        m_peer.SetFile("/missing", "", "text/html");
        // The 404 makes a navigation to this path count as a load that failed, which is what
        // closes the dashboard.
        m_peer.SetFault("/missing", Peers::HttpPeer::Fault::Status, 404);
        m_other.SetFile("/elsewhere", "<html>elsewhere</html>", "text/html");
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        m_peer.Stop();
        m_other.Stop();
    }

    // The provider started over a configuration whose pageUrl is the text given.
    AerieDashboardService* StartWith(const std::string& pageUrl)
    {
        // Written before the providers are initialised below, since Initialise reads pageUrl once
        // and the service keeps it from then on.
        Write("xml/Services/Provider_AerieWebview.xml", "<provider pageUrl=\"" + pageUrl + "\"/>");
        Start();
        ServiceProviders::RegisterProvider_AerieWebview();
        Manager().InitialiseProviders();
        IDashboardService* found = Manager().GetService<IDashboardService>("Provider_AerieWebview");
        Provider_AerieWebview* provider = Manager().GetProvider<Provider_AerieWebview>();
        EXPECT_NE(provider, nullptr);
        // Looking the service up by name and reaching it through its provider must lead to the
        // same object.
        EXPECT_EQ(found, provider != nullptr ? provider->GetDashboardService() : nullptr);
        return provider != nullptr ? provider->GetDashboardService() : nullptr;
    }
    // Lets the page in flight arrive or fail.
    static void Settle(AerieDashboardService& dashboard)
    {
        // The view is fetched again at each check because a failed load closes the page and leaves
        // GetWebView null while this waits.
        ViewsSandboxScope::Settle([&dashboard] { return dashboard.GetWebView() != nullptr && dashboard.GetWebView()->IsLoading(); });
    }
    // The requests the dashboard's server saw, in order, each as method and path with its query,
    // such as "GET /dashboard?screen=SignIn&trigger=&lang=en".
    std::vector<std::string> Gets()
    {
        std::vector<std::string> paths;
        for (const Peers::HttpSeenRequest& seen : m_peer.Seen())
            paths.push_back(seen.m_method + " " + seen.m_path);
        return paths;
    }
    // The dashboard shown at its page, ready to be asked.
    AerieDashboardService* Shown()
    {
        AerieDashboardService* dashboard = StartWith(m_peer.Url("/dashboard"));
        if (dashboard == nullptr)
            return nullptr;
        dashboard->SignInDisplay();
        Settle(*dashboard);
        // An EXPECT rather than an ASSERT, as a fatal assertion cannot be used in a function that
        // returns a value. Callers check only the service for null.
        EXPECT_NE(dashboard->GetWebView(), nullptr);
        return dashboard;
    }
    // Scripts belong to the view, so a newly launched page starts with an empty list, and a closed
    // one reads as empty too.
    static std::vector<std::string> Scripts(AerieDashboardService& dashboard)
    {
        return dashboard.GetWebView() != nullptr ? dashboard.GetWebView()->GetEvaluatedScripts()
                                                 : std::vector<std::string>();
    }

    ViewsSandboxScope m_scope;
    Peers::HttpPeer m_peer;
    Peers::HttpPeer m_other;
};

TEST_F(DashboardTest, ALaunchAsksForThePageWithTheContextsValuesEncoded)
{
    AerieDashboardService* dashboard = StartWith(m_peer.Url("/dashboard"));
    ASSERT_NE(dashboard, nullptr);
    // The screen's name is not looked at: having a page address is enough.
    EXPECT_TRUE(dashboard->HasDashboard(AsciiString("AnyScreen")));
    struct Case
    {
        const char* screen;
        const char* trigger;
        const char* query;
    };
    // A null screen and an unset trigger still appear, as empty parameters. In the last case the
    // ampersand, equals sign, space and hash become %26, %3D, %20 and %23, so the "lang=xx" inside
    // the screen's name does not become a second language.
    const Case cases[] = {
        {nullptr, "prompted_game_start", "screen=&trigger=prompted_game_start&lang=en"},
        {"SignIn", nullptr, "screen=SignIn&trigger=&lang=en"},
        // What the game puts in a context never adds or splits a parameter.
        {"a&lang=xx", "x y=1#", "screen=a%26lang%3Dxx&trigger=x%20y%3D1%23&lang=en"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        IDashboardLaunchContext* context = dashboard->CreateLaunchContext(c.screen);
        ASSERT_NE(context, nullptr);
        // Left unset rather than set to null, so that the launch meets a context without a
        // trigger.
        if (c.trigger != nullptr)
            context->SetValue("trigger", c.trigger);
        ASSERT_TRUE(dashboard->Launch(context));
        Settle(*dashboard);
        ASSERT_NE(dashboard->GetWebView(), nullptr) << "the page arrived and stays";
        const std::vector<std::string> gets = Gets();
        ASSERT_FALSE(gets.empty());
        EXPECT_EQ(gets.back(), std::string("GET /dashboard?") + c.query);
    }
    // Three launches make exactly three requests: replacing a page asks the server for nothing
    // more.
    EXPECT_EQ(Gets().size(), 3u);

    // SignInDisplay is the page at its screen "SignIn".
    dashboard->SignInDisplay();
    Settle(*dashboard);
    EXPECT_EQ(Gets().back(), "GET /dashboard?screen=SignIn&trigger=&lang=en");
}

TEST_F(DashboardTest, WithoutAUsablePageThereIsNoDashboardAndNothingIsAsked)
{
    const std::string loopbackHost = m_peer.Url("/dashboard");
    const std::string cases[] = {
        "",
        "ftp://127.0.0.1/dashboard",
        // Plain http only to this machine: anyone on the path could rewrite the page.
        "http://dashboard.example/page",
        "http://user@" + loopbackHost.substr(7),
        loopbackHost + "#fragment",
    };
    for (const std::string& pageUrl : cases)
    {
        SCOPED_TRACE(pageUrl);
        // Each address needs a provider of its own, because the service takes its address when it
        // is built.
        Manager().Reset();
        AerieDashboardService* dashboard = StartWith(pageUrl);
        ASSERT_NE(dashboard, nullptr) << "the service stands either way";
        EXPECT_FALSE(dashboard->HasDashboard(AsciiString("SignIn")));
        // A context can still be made without a page; it is the launch that refuses.
        EXPECT_FALSE(dashboard->Launch(dashboard->CreateLaunchContext("SignIn")));
        dashboard->SignInDisplay();
        EXPECT_EQ(dashboard->GetWebView(), nullptr);
    }
    // Gives a request that was wrongly started the time to reach the server before the list is
    // checked for being empty.
    ViewsSandboxScope::Settle();
    EXPECT_TRUE(Gets().empty());
}

TEST_F(DashboardTest, ANullContextOrNoRootViewOpensNothing)
{
    AerieDashboardService* dashboard = StartWith(m_peer.Url("/dashboard"));
    ASSERT_NE(dashboard, nullptr);
    EXPECT_FALSE(dashboard->Launch(nullptr));
    // From here the launch has both a page address and a context, so a missing root view is the
    // one reason left for it to return false.
    m_scope.Answer("ask", "ask", true, false);
    EXPECT_FALSE(dashboard->Launch(dashboard->CreateLaunchContext("SignIn")));
    EXPECT_EQ(dashboard->GetWebView(), nullptr);
    ViewsSandboxScope::Settle();
    EXPECT_TRUE(Gets().empty());
}

TEST_F(DashboardTest, ThePageAsksForTheDeviceLanguageAsTheMasterListShowsIt)
{
    FixedDeviceLanguage device;
    // The source is shared by the whole program and the replacement lives on this stack, so the
    // old one is put back at the end.
    IDeviceLanguageSource* before = StringTable::GetDeviceLanguageSource();
    StringTable::SetDeviceLanguageSource(&device);
    AerieDashboardService* dashboard = StartWith(m_peer.Url("/dashboard"));
    ASSERT_NE(dashboard, nullptr);
    // The order counts: "en" stands first and is therefore the answer when nothing in the list
    // matches.
    SmartPtr<AvailableLanguageListing> listing(new AvailableLanguageListing());
    for (const char* text : {"en", "fr", "pt-BR"})
    {
        Locale::IETF::LanguageTag tag;
        ASSERT_TRUE(tag.Parse(text));
        listing->m_tags.push_back(tag);
    }
    struct Case
    {
        const char* device;
        bool listed;
        const char* lang;
    };
    // "fr-CA" is served by the listed "fr", and "pt" by the listed "pt-BR", so the match works in
    // both directions. "de" matches nothing and gets the first entry. Without a list the device's
    // own language is used as it is, and "en" when that is empty.
    const Case cases[] = {
        {"fr-CA", true, "fr"}, {"pt", true, "pt-BR"}, {"pt-BR", true, "pt-BR"}, {"de", true, "en"}, {"", true, "en"},
        {"de", false, "de"},   {"", false, "en"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.device) + (c.listed ? " listed" : ""));
        device.language = c.device;
        // An empty pointer takes the list away again, which the next call to PageLanguage must
        // notice.
        dashboard->SetMasterLanguageList(c.listed ? SmartPtr<const AvailableLanguageListing>(listing)
                                                  : SmartPtr<const AvailableLanguageListing>());
        EXPECT_EQ(dashboard->PageLanguage(), c.lang);
    }
    device.language = "pt-BR";
    dashboard->SetMasterLanguageList(SmartPtr<const AvailableLanguageListing>(listing));
    // The cases above ask PageLanguage directly; this launch shows that the same choice reaches
    // the request.
    dashboard->SignInDisplay();
    Settle(*dashboard);
    EXPECT_EQ(Gets().back(), "GET /dashboard?screen=SignIn&trigger=&lang=pt-BR");
    StringTable::SetDeviceLanguageSource(before);
}

TEST_F(DashboardTest, TheBridgeRevokesThroughTheAggregateOrAnswersThatThereIsNone)
{
    AerieDashboardService* dashboard = Shown();
    ASSERT_NE(dashboard, nullptr);
    // No sign-in service has been added yet, so there is no aggregate and the revoke below must be
    // answered by the dashboard itself.
    ASSERT_EQ(Manager().GetServiceAggregate<IAuthenticationService>(), nullptr);
    dashboard->GetWebView()->SimulateNavigation("aerie-bridge:revoke");
    EXPECT_EQ(Scripts(*dashboard), (std::vector<std::string>{
                                       "window.aerieBridge && aerieBridge.answer(\"revoke\", 600, "
                                       "\"IAuthenticationServiceAggregate is NULL\");"}));
    EXPECT_EQ(dashboard->GetWebView()->GetRequestUrl().find("aerie-bridge"), std::string::npos)
        << "a bridge request is never loaded";

    RecordingAuthentication authentication;
    authentication.SetInitialised(true);
    Backend().AddService<IAuthenticationService>(&authentication);
    // Upper case, slashes and a query do not change which request this is.
    dashboard->GetWebView()->SimulateNavigation("AERIE-BRIDGE://revoke/?id=2");
    dashboard->GetWebView()->SimulateNavigation("aerie-bridge:cancel");
    // An unknown request is neither loaded nor answered, so the calls and the script count below
    // stay at two each.
    dashboard->GetWebView()->SimulateNavigation("aerie-bridge:unheard-of");
    User* user = ServiceManager::GetDefaultUser();
    ASSERT_NE(user, nullptr);
    // A revoke is made for the default user, and the cancel passes on the 0 that Handle gives it.
    EXPECT_EQ(authentication.calls,
              (std::vector<std::string>{std::string("revoke ") + user->GetLocalGUID(), "cancel 0"}));
    // The service's message reaches the page as a string, whatever it holds.
    ASSERT_EQ(Scripts(*dashboard).size(), 2u);
    EXPECT_EQ(Scripts(*dashboard)[1],
              "window.aerieBridge && aerieBridge.answer(\"revoke\", 1, \"not \\u0022linked\\u0022\");");
    Backend().RemoveService<IAuthenticationService>(&authentication);
}

// The page's log-in asks the provider it names to sign in the first slot's user, and hears how it
// ended; a provider without a sign-in service is answered at once, and a sign-in that ends after
// its page has gone tells the next page nothing.
TEST_F(DashboardTest, TheBridgeSignsInWithTheNamedProviderAndAnswersThePage)
{
    AerieDashboardService* dashboard = Shown();
    ASSERT_NE(dashboard, nullptr);
    RecordingAuthentication authentication;
    authentication.SetInitialised(true);
    Backend().AddService<IAuthenticationService>(&authentication);
    // The 2 is AuthenticationResult_Failed as a number. All the refused cases below share this one
    // answer.
    const char* unanswered = "window.aerieBridge && aerieBridge.answer(\"log-in\", 2, "
                             "\"no sign-in service for the provider\");";
    struct Case
    {
        const char* url;
        bool asked;
    };
    // The second address shows that other parameters and a fragment are ignored and that %5F is
    // decoded to an underscore. The third shows that a provider's name is matched by case, and the
    // last that a parameter after the hash is not read.
    const Case cases[] = {
        {"aerie-bridge:log-in?provider=Provider_Test", true},
        {"aerie-bridge://log-in/?x=1&provider=Provider%5FTest#top", true},
        {"aerie-bridge:log-in?provider=provider_test", false},
        {"aerie-bridge:log-in?provider=Provider_Other", false},
        {"aerie-bridge:log-in?provider=", false},
        {"aerie-bridge:log-in", false},
        {"aerie-bridge:log-in#?provider=Provider_Test", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // Emptied for each case, so a call or callback left by an earlier one cannot make a later
        // one pass.
        authentication.calls.clear();
        authentication.signIn = IAuthenticationService::AuthenticateCallback();
        // The same page stays open through all the cases and its scripts add up, so each case
        // checks the growth and not the total.
        const size_t before = Scripts(*dashboard).size();
        dashboard->GetWebView()->SimulateNavigation(c.url);
        ASSERT_NE(dashboard->GetWebView(), nullptr);
        if (!c.asked)
        {
            EXPECT_TRUE(authentication.calls.empty());
            ASSERT_EQ(Scripts(*dashboard).size(), before + 1);
            EXPECT_EQ(Scripts(*dashboard).back(), unanswered);
            continue;
        }
        EXPECT_EQ(authentication.calls, (std::vector<std::string>{"authenticate 0"}));
        EXPECT_EQ(Scripts(*dashboard).size(), before) << "nothing is answered before the sign-in ends";
        ASSERT_FALSE(authentication.signIn.IsEmpty());
        // Ends the sign-in by hand. The cancelled result reaches the page as 1, and the message's
        // quotes are escaped as they are for a revoke.
        authentication.signIn(AuthenticationResult_Cancelled, MergeResult_Declined, AuthenticationState_NotLinked,
                              "player \"cancelled\"", SmartConstValue(), nullptr);
        ASSERT_EQ(Scripts(*dashboard).size(), before + 1);
        EXPECT_EQ(Scripts(*dashboard).back(),
                  "window.aerieBridge && aerieBridge.answer(\"log-in\", 1, \"player \\u0022cancelled\\u0022\");");
    }

    // The page asks, then another page takes its place before the sign-in ends.
    dashboard->GetWebView()->SimulateNavigation("aerie-bridge:log-in?provider=Provider_Test");
    ASSERT_FALSE(authentication.signIn.IsEmpty());
    // Opening another page raises the page counter, while the pending sign-in still carries the
    // earlier page's number.
    dashboard->SignInDisplay();
    Settle(*dashboard);
    ASSERT_NE(dashboard->GetWebView(), nullptr);
    authentication.signIn(AuthenticationResult_Success, MergeResult_Declined, AuthenticationState_Linked, nullptr,
                          SmartConstValue(), nullptr);
    // The list is the new view's own, so any script in it could only be the late answer arriving
    // at the wrong page.
    EXPECT_TRUE(Scripts(*dashboard).empty());
    Backend().RemoveService<IAuthenticationService>(&authentication);
}

TEST_F(DashboardTest, AnotherOriginsBridgeRequestsAreIgnored)
{
    RecordingAuthentication authentication;
    authentication.SetInitialised(true);
    const std::string ours = m_peer.Url("/dashboard");
    // Same machine, other port; and the same port under another host's name.
    const std::string elsewhere[] = {m_other.Url("/elsewhere"),
                                     "http://localhost:" + ours.substr(ours.rfind(':') + 1) + "/dashboard"};
    for (const std::string& page : elsewhere)
    {
        SCOPED_TRACE(page);
        // Starts from a new manager, so the dashboard of the previous round and its view are not
        // carried over.
        Manager().Reset();
        AerieDashboardService* dashboard = Shown();
        ASSERT_NE(dashboard, nullptr);
        Backend().AddService<IAuthenticationService>(&authentication);
        // An ordinary navigation, which the dashboard allows. The view now shows another origin,
        // while the service still holds the origin of its configured page.
        dashboard->GetWebView()->SimulateNavigation(page);
        ASSERT_NE(dashboard->GetWebView(), nullptr);
        // Makes sure the view's address really has changed; otherwise the requests below would
        // come from the dashboard's own page and be obeyed.
        ASSERT_EQ(dashboard->GetWebView()->GetRequestUrl(), page);
        for (const char* request : {"aerie-bridge:revoke", "aerie-bridge:cancel", "aerie-bridge:close"})
            dashboard->GetWebView()->SimulateNavigation(request);
        // The service was added before the navigation, so an empty list means the requests were
        // stopped before reaching it, not that there was nobody to call.
        EXPECT_TRUE(authentication.calls.empty());
        EXPECT_TRUE(Scripts(*dashboard).empty());
        EXPECT_NE(dashboard->GetWebView(), nullptr) << "nor may it close the dashboard";
        Backend().RemoveService<IAuthenticationService>(&authentication);
    }
}

TEST_F(DashboardTest, ContextsAreFreedWithTheirPageOrAtTheNextLaunch)
{
    AerieDashboardService* dashboard = StartWith(m_peer.Url("/dashboard"));
    ASSERT_NE(dashboard, nullptr);
    std::vector<std::string> heard;
    // A named object because the callback is bound to its address. It and the list it fills must
    // outlive the contexts that refer to them.
    auto dismissed = [&heard](IDashboardLaunchContext* context) { heard.push_back(context->GetScreenName()); };
    auto Made = [&](const char* screen)
    {
        IDashboardLaunchContext* context = dashboard->CreateLaunchContext(screen);
        context->SetDelegate("dismiss", IDashboardLaunchContext::Callback(dismissed, &decltype(dismissed)::operator()));
        return context;
    };

    // One never launched goes with the next launch; the shown one with the launch after, once it
    // has heard "dismiss".
    Made("unused");
    // Two contexts are held when this launch begins, and the one that is not being launched is
    // dropped, leaving one.
    ASSERT_TRUE(dashboard->Launch(Made("first")));
    Settle(*dashboard);
    EXPECT_EQ(dashboard->GetContextCount(), 1u);
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(dashboard->Launch(Made("second")));
    // "first" is told as its page closes and freed straight after, so the count stays at one with
    // "second" now on show. The unused context was freed without hearing anything.
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    EXPECT_EQ(dashboard->GetContextCount(), 1u);
    Settle(*dashboard);

    // The page closing itself, the game dismissing it and a page that does not arrive.
    dashboard->GetWebView()->SimulateNavigation("aerie-bridge:close");
    EXPECT_EQ(dashboard->GetWebView(), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(dashboard->GetContextCount(), 0u);

    ASSERT_TRUE(dashboard->Launch(Made("third")));
    // Dismissed without waiting, so this also covers closing a page whose request may still be in
    // flight.
    dashboard->Dismiss();
    EXPECT_EQ(heard.back(), "third");
    EXPECT_EQ(dashboard->GetContextCount(), 0u);

    ASSERT_TRUE(dashboard->Launch(Made("fourth")));
    Settle(*dashboard);
    // The page is already up and navigates to an address that fails. The failed load then closes
    // the dashboard just as a dismissal does.
    dashboard->GetWebView()->SimulateNavigation(m_peer.Url("/missing"));
    Settle(*dashboard);
    EXPECT_EQ(dashboard->GetWebView(), nullptr);
    EXPECT_EQ(heard.back(), "fourth");
    EXPECT_EQ(dashboard->GetContextCount(), 0u);

    // Held at the end, freed with the provider.
    ASSERT_TRUE(dashboard->Launch(Made("fifth")));
    // Frees the provider while its page is still shown, inside the scope of the listener and its
    // list, so the context goes while both still exist.
    Manager().Reset();
}
} // namespace
} // namespace Testing
} // namespace Plinth
