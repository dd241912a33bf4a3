#include "engine/services/providers/google/google_sign_in_url_opener.h"

#include "engine/platform/kits/signin/signin_test_support.h"
#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/plinth_view.h"
#include "engine/services/providers/apple/apple_web_view_service.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/providers/google/provider_google.h"
#include "engine/services/remote_configuration.h"
#include "engine/services/services_test_support.h"
#include "tests/peers/envelope_maker.h"
#include "tests/peers/social_peer.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using Peers::Bytes;
using Peers::EnvelopeMaker;

namespace
{
// A key and cipher pair of the tests' own: no shipped configuration holds the switch.
const char c_testKey[] = "GoogleKey-01234!";
const char c_testIv[] = "GoogleIv-abcdef!";
const char c_address[] = "remote.test.invalid";

EnvelopeMaker& Maker()
{
    static EnvelopeMaker s_maker(65537, c_testKey, c_testIv);
    return s_maker;
}

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text;
    return value;
}
} // namespace

TEST(GoogleSignInSwitch, MembersThatAreMissingWrongOrEmptyTakeTheirDefaults)
{
    const std::string hijack = "https://accounts.example/o/oauth2/auth";
    struct Case
    {
        const char* json; // null: no switch at all
        bool on;
        std::vector<std::string> reject, hijack, finish;
    };
    const std::vector<std::string> reject0 = {"googlechrome-x-callback:"};
    const std::vector<std::string> finish0 = {":/oauth2callback"};
    const Case cases[] = {
        {nullptr, false, reject0, {hijack}, finish0},
        {R"({})", false, reject0, {hijack}, finish0},
        {R"({"on": "true"})", false, reject0, {hijack}, finish0},
        {R"({"on": 1})", false, reject0, {hijack}, finish0},
        {R"({"on": true, "rejectUrls": []})", true, reject0, {hijack}, finish0},
        {R"({"on": true, "rejectUrls": "x:"})", true, reject0, {hijack}, finish0},
        {R"({"on": true, "rejectUrls": ["a:", 3, "b:"], "hijackUrls": ["https://h/"]})",
         true,
         {"a:", "b:"},
         {"https://h/"},
         finish0},
        {R"({"finishUrls": [1, 2]})", false, reject0, {hijack}, finish0},
        {R"({"finishUrls": [":/cb", null]})", false, reject0, {hijack}, {":/cb"}},
        {R"([true])", false, reject0, {hijack}, finish0},
    };
    for (const Case& c : cases)
    {
        Json::Value value;
        if (c.json != nullptr)
            value = Parse(c.json);
        GoogleSignInSwitch read;
        ReadGoogleSignInSwitch(c.json != nullptr ? &value : nullptr, hijack, read);
        const char* name = c.json != nullptr ? c.json : "(none)";
        EXPECT_EQ(read.on, c.on) << name;
        EXPECT_EQ(read.rejectUrls, c.reject) << name;
        EXPECT_EQ(read.hijackUrls, c.hijack) << name;
        EXPECT_EQ(read.finishUrls, c.finish) << name;
    }
}

namespace
{
class GoogleSignInPage : public Testing::ServicesTest
{
protected:
    void SetUp() override
    {
        Testing::ServicesTest::SetUp();
        ASSERT_TRUE(Maker().IsReady());
        const Bytes modulus = Maker().Modulus();
        const Bytes exponent = Maker().Exponent();
        RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()),
                                             exponent.data(), static_cast<unsigned int>(exponent.size()));
        RemoteConfigEnvelope::OverrideCipher(c_testKey, c_testIv);
        Write("xml/Services/ServiceManager.xml",
              std::string("<serviceManager><remoteConfig value=\"") + c_address + "\"/></serviceManager>");
        Write("xml/Services/Provider_Google.xml",
              "<provider><googleClientId value=\"cid\"/><accountsBaseUrl value=\"" + m_peer.BaseUrl() +
                  "\"/></provider>");
        Start();
        // The web views' provider comes first, and every provider starts once.
        auto* apple = new Testing::RecordingProvider(&Backend(), "Provider_Apple");
        m_webViewService = apple->Offer<IWebViewService>(new AppleWebViewService());
        Manager().AddProvider(apple);
        ServiceProviders::RegisterProvider_Google();
        Manager().InitialiseProviders();
        m_opener = std::make_unique<GoogleSignInUrlOpener>(m_peer.BaseUrl());
        Kits::SignIn::SetApplicationUrlOpener([this](const char* url) { return m_opener->OpenURL(url); });
        m_google = Manager().GetProvider<Provider_Google>()->GetGoogle();
        m_google->AddLoginCallback(ISocialLogin::LoginCallback(this, &GoogleSignInPage::Finished));
    }
    void TearDown() override
    {
        Kits::SignIn::SetApplicationUrlOpener(nullptr);
        m_opener.reset();
        m_peer.Stop();
        Testing::ServicesTest::TearDown();
        RemoteConfigEnvelope::RestoreBuildRSAKey();
        RemoteConfigEnvelope::RestoreBuildCipher();
    }

    // Puts a remote configuration holding the switch in place, as a verified cache would.
    void Remote(const std::string& json)
    {
        const Bytes data = Maker().Encrypt(json);
        const Bytes signature = Maker().Sign(data);
        ServiceConfiguration::SaveRemoteConfigCache(c_address, signature.data(),
                                                    static_cast<unsigned int>(signature.size()), data.data(),
                                                    static_cast<unsigned int>(data.size()));
        Manager().GetConfiguration()->LoadRemoteConfigCache(c_address);
        ASSERT_TRUE(Manager().GetConfiguration()->HasRemoteConfig());
    }
    void Finished(unsigned int, const char* message)
    {
        m_finished.push_back(message != nullptr ? message : "(null)");
    }

    IWebViewService& WebViews() { return *m_webViewService; }
    std::string ConsentUrl() const { return m_peer.BaseUrl() + "/o/oauth2/auth?client_id=cid"; }
    static void PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 4000 && !done(); ++i)
        {
            Kits::PumpSandboxes();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Testing::SignInSandboxScope m_signIn;
    Testing::ViewsSandboxScope m_views;
    Peers::SocialPeer m_peer;
    IWebViewService* m_webViewService = nullptr;
    std::unique_ptr<GoogleSignInUrlOpener> m_opener;
    Google* m_google = nullptr;
    std::vector<std::string> m_finished;
};
} // namespace

TEST_F(GoogleSignInPage, WhatTheSwitchRefusesShowsOrLeavesToThePlatform)
{
    struct Case
    {
        const char* name;
        const char* remote; // null: the remote configuration has no switch
        std::string url;
        bool opened;
        bool shown;
    };
    const std::string consent = ConsentUrl();
    const Case cases[] = {
        {"no switch", R"({"version": "1"})", consent, true, false},
        {"switched off", R"({"gpAuthHack": {"on": false}})", consent, true, false},
        {"on given as text", R"({"gpAuthHack": {"on": "true"}})", consent, true, false},
        {"the consent page", R"({"gpAuthHack": {"on": true}})", consent, false, true},
        {"the prefix keeps its case", R"({"gpAuthHack": {"on": true}})",
         m_peer.BaseUrl() + "/O/oauth2/auth?x", true, false},
        {"the default refusal", R"({"gpAuthHack": {"on": true, "rejectUrls": []}})",
         "googlechrome-x-callback://x", false, false},
        {"a refusal of its own", R"({"gpAuthHack": {"on": true, "rejectUrls": ["http://127."]}})", consent,
         false, false},
        {"pages of its own",
         R"({"gpAuthHack": {"on": true, "hijackUrls": [7, "https://elsewhere.example/"]}})",
         "https://elsewhere.example/page", false, true},
        {"another page", R"({"gpAuthHack": {"on": true}})", "https://other.example/", true, false},
    };
    for (const Case& c : cases)
    {
        Remote(c.remote);
        EXPECT_EQ(m_opener->OpenURL(c.url.c_str()), c.opened) << c.name;
        EXPECT_EQ(WebViews().GetSession(GoogleSignInUrlOpener::c_sessionName) != nullptr, c.shown) << c.name;
        EXPECT_EQ(m_opener->GetCloseButton() != nullptr, c.shown) << c.name;
        EXPECT_EQ(m_google->IsTimeoutEnabled(), !c.shown) << c.name;
        if (c.shown)
            m_opener->CloseAndDestroyWebview(m_opener->GetSession(), false);
    }
}

TEST_F(GoogleSignInPage, TheConsentPageShowsInsideWithItsButtonAndItsRedirectFinishesTheSignIn)
{
    Remote(R"({"gpAuthHack": {"on": true}})");
    unsigned int id = 0;
    m_google->Login(id);
    IWebViewSession* session = WebViews().GetSession(GoogleSignInUrlOpener::c_sessionName);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(m_google->IsTimeoutEnabled());
    // 90 percent of the 480 x 320 view, from 5 percent in; the button at its top right corner.
    float width = 0, height = 0, x = 0, y = 0;
    ASSERT_TRUE(session->GetSize(width, height));
    ASSERT_TRUE(session->GetPosition(x, y));
    EXPECT_FLOAT_EQ(width, 432.0f);
    EXPECT_FLOAT_EQ(height, 288.0f);
    EXPECT_FLOAT_EQ(x, 24.0f);
    EXPECT_FLOAT_EQ(y, 16.0f);
    const Kits::Button* button = m_opener->GetCloseButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetImageName(), "btnClose32.png");
    EXPECT_FLOAT_EQ(button->GetFrame().x, 440.0f);
    EXPECT_FLOAT_EQ(button->GetFrame().y, 0.0f);
    EXPECT_NE(button->GetPanel(), 0u) << "the button stands as a panel";

    // The peer's consent page redirects to the application with the sign-in's state: the session,
    // told inside its own loading callback, is destroyed there, and the sign-in completes.
    PumpUntil([&] { return !m_finished.empty(); });
    EXPECT_EQ(m_finished, (std::vector<std::string>{"(null)"}));
    EXPECT_EQ(WebViews().GetSession(GoogleSignInUrlOpener::c_sessionName), nullptr);
    EXPECT_EQ(m_opener->GetCloseButton(), nullptr);
    EXPECT_TRUE(m_google->IsTimeoutEnabled());
    EXPECT_TRUE(m_google->HasToken());
}

TEST_F(GoogleSignInPage, AFinishUrlInOtherLettersOrOfItsOwnHandsTheRedirectOn)
{
    struct Case
    {
        const char* remote;
        std::string url;
        bool finishes;
    };
    const std::string bundle = Testing::SignInSandboxScope::c_bundleId;
    const Case cases[] = {
        {R"({"gpAuthHack": {"on": true}})", "NET.GraveRunner.Game:/OAuth2Callback?code=x&state=y", true},
        {R"({"gpAuthHack": {"on": true, "finishUrls": [4, 5]}})", bundle + ":/oauth2callback?code=x", true},
        {R"({"gpAuthHack": {"on": true, "finishUrls": ["://done"]}})", bundle + "://done?code=x", true},
        {R"({"gpAuthHack": {"on": true, "finishUrls": ["://done"]}})", bundle + ":/oauth2callback?code=x",
         false},
        {R"({"gpAuthHack": {"on": true}})", "other.app:/oauth2callback?code=x", false},
    };
    for (const Case& c : cases)
    {
        Remote(c.remote);
        unsigned int id = 0;
        m_google->Login(id);
        IWebViewSession* session = m_opener->GetSession();
        ASSERT_NE(session, nullptr);
        m_opener->UrlChanged(session, c.url.c_str());
        EXPECT_EQ(Kits::SignIn::Client::Shared().LastHandledUrl() == c.url, c.finishes) << c.url;
        EXPECT_EQ(WebViews().GetSession(GoogleSignInUrlOpener::c_sessionName) == nullptr, c.finishes)
            << c.url;
        EXPECT_EQ(m_google->IsTimeoutEnabled(), c.finishes) << c.url;
        if (!c.finishes)
            m_opener->CloseAndDestroyWebview(session, false);
    }
}

TEST_F(GoogleSignInPage, TheCloseButtonCancelsTheSignInAndASecondPageIsLeftToThePlatform)
{
    Remote(R"({"gpAuthHack": {"on": true}})");
    // Nothing is pumped before the button: the page is not yet fetched, so only the button ends it.
    unsigned int id = 0;
    m_google->Login(id);
    IWebViewSession* session = m_opener->GetSession();
    ASSERT_NE(session, nullptr);

    // A second page while the first is shown: the platform opens it, and the time-out stays held.
    EXPECT_TRUE(m_opener->OpenURL((ConsentUrl() + "&again").c_str()));
    EXPECT_EQ(m_opener->GetSession(), session);
    EXPECT_FALSE(m_google->IsTimeoutEnabled());

    const Kits::Rect frame = m_opener->GetCloseButton()->GetScreenFrame();
    EXPECT_TRUE(Linux::HandleOverlayTouch(5, PlinthTouch::Began, frame.x + 16, frame.y + 20));
    EXPECT_TRUE(Linux::HandleOverlayTouch(5, PlinthTouch::Ended, frame.x + 16, frame.y + 20));
    EXPECT_EQ(m_finished, (std::vector<std::string>{"user cancelled"}));
    EXPECT_EQ(WebViews().GetSession(GoogleSignInUrlOpener::c_sessionName), nullptr);
    EXPECT_EQ(m_opener->GetCloseButton(), nullptr);
    EXPECT_TRUE(m_google->IsTimeoutEnabled());
    EXPECT_FALSE(m_google->HasToken());

    // The redirect that might still come has no sign-in to finish.
    for (int i = 0; i < 100; ++i)
        Kits::PumpSandboxes();
    EXPECT_EQ(m_finished.size(), 1u);
}
