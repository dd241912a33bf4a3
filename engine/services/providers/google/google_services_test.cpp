// The Google provider's sign-in through the framework, against the loopback online service and the
// sign-in kit's sandbox: an allowed consent logs the guest in to the Google account with the
// token, refresh token and expiry; a player who leaves the consent page fails the sign-in once and
// logs nothing in.

#include "engine/services/providers/google/google_services.h"

#include "engine/platform/app_events.h"
#include "engine/platform/kits/signin/signin_test_support.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/providers/google/provider_google.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_services_test_support.h"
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
class GoogleSignInTest : public AerieServicesTest
{
protected:
    std::string ServiceElements() const override { return ""; }
    void SetUp() override
    {
        m_people.AddPerson("sandbox-google-token", Peers::SocialPeer::PeopleBody("Ann"));
        Write("xml/Services/Provider_Google.xml",
              "<provider><googleClientId value=\"cid\"/><apiBaseUrl value=\"" + m_people.BaseUrl() + "\"/></provider>");
        AerieServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_service = Manager().GetService<IAuthenticationService>("Provider_Google");
        ASSERT_NE(m_service, nullptr);
        // The game hears opened URLs once it is up.
        HandleOpenURL::NotifyOfOpen();
    }
    void RegisterPlatformProviders() override { ServiceProviders::RegisterProvider_Google(); }
    // The dashboard's page starts the sign-in for the first slot; the player answers the consent.
    void SignIn(const char* outcome)
    {
        m_scope.Outcome(outcome);
        m_service->AuthenticateUserHandle(
            0, IAuthenticationService::AuthenticateCallback(&m_outcome, &AuthenticationOutcome::Heard),
            IAuthenticationService::ConfirmCallback());
        ASSERT_TRUE(SignInSandboxScope::Press(1));
        for (bool away : SignInSandboxScope::TakeSwitches())
            (away ? AppEvents::GetInstance()->OnResignActive : AppEvents::GetInstance()->OnBecomeActive).Dispatch();
        ASSERT_TRUE(PumpUntil([&] { return m_outcome.calls > 0; }));
    }

    SignInSandboxScope m_scope;
    Peers::SocialPeer m_people;
    IAuthenticationService* m_service = nullptr;
    AuthenticationOutcome m_outcome;
};

TEST_F(GoogleSignInTest, AnAllowedConsentLogsTheGuestInToTheGoogleAccountWithItsTokens)
{
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterProvider("google", "sandbox-google-token", account);
    SignIn("allow");
    EXPECT_EQ(m_outcome.calls, 1);
    EXPECT_EQ(m_outcome.result, AuthenticationResult_Success) << m_outcome.message;
    const std::vector<Json::Value> logins = Calls("auth", "login");
    ASSERT_FALSE(logins.empty());
    const Json::Value& fields = logins.back()["params"][0];
    EXPECT_EQ(fields["method"].asString(), "oauth");
    EXPECT_EQ(fields["service"].asString(), "google");
    EXPECT_EQ(fields["access_token"].asString(), "sandbox-google-token");
    EXPECT_EQ(fields["refresh_token"].asString(), "sandbox-google-token-refresh");
    EXPECT_EQ(fields["expires_in"].asString(), "3600");
}

TEST_F(GoogleSignInTest, APlayerWhoLeavesTheConsentFailsTheSignInOnceAndLogsNothingIn)
{
    const size_t before = Calls("auth", "login").size();
    SignIn("leave");
    EXPECT_EQ(m_outcome.result, AuthenticationResult_Failed);
    EXPECT_EQ(m_outcome.message, "user cancelled");
    for (int i = 0; i < 30; ++i)
    {
        Manager().Update(1.0f);
        Kits::PumpSandboxes();
    }
    EXPECT_EQ(m_outcome.calls, 1);
    EXPECT_EQ(Calls("auth", "login").size(), before);
    EXPECT_FALSE(ServiceManager::GetDefaultUser()->IsSignedIn());
}
} // namespace
} // namespace Testing
} // namespace Plinth
