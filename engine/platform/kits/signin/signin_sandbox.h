#pragma once

// The sign-in kit on a machine without the provider's application or browser: the consent page
// opened on the platform goes to the sandbox's browser, which takes the game away as the switch to
// a browser would (the game resigns), asks the player in a dialog (Allow / Cancel), hands the
// redirect to the application's URL opening on Allow, and then lets the game become active again,
// in the order a phone has it. The trade of the redirect's code for tokens answers on a later
// pump. The run's answers (--platform-sandbox, member "signin") decide the outcome, the user, the
// tokens and the install deep link. Tokens are kept in the key store. Main thread only.

#include "engine/platform/kits/signin/sign_in.h"

#include <json/value.h>

#include <cstdint>
#include <string>

namespace Plinth
{
namespace Kits
{
namespace SignIn
{
struct SignInAnswers
{
    // "allow", "deny" (the redirect says "error=access_denied"), "consent-cancelled",
    // "incomplete", "error:TEXT" (the trade fails with TEXT), "leave" (the player comes back
    // without a URL) or "stay" (the player never comes back).
    std::string outcome = "allow";
    std::string userId = "sandbox-google-1";
    std::string token = "sandbox-google-token";
    int64_t expiresIn = 3600;
    // The installation's deep-link id; empty for none.
    std::string deepLink;
};

// The answers in the member; wrong types and unknown words are logged and give the defaults.
SignInAnswers ReadSignInAnswers(const Json::Value& member);

// The error texts the trade ends with for "consent-cancelled", "incomplete" and "deny".
extern const char* const c_consentCancelledText;
extern const char* const c_incompleteText;
extern const char* const c_accessDeniedText;

// The tokens as the key store keeps them: false for anything but their own shape.
struct StoredTokens
{
    std::string accessToken;
    std::string refreshToken;
    int64_t expiresIn = 0;
    std::string userId;
};
bool ParseStoredTokens(const std::string& text, StoredTokens& out);
std::string WriteStoredTokens(const StoredTokens& tokens);

class SignInSandbox
{
public:
    static SignInSandbox& Get();

    // The run's answers are read at first use unless set here.
    void SetAnswers(const SignInAnswers& answers);
    const SignInAnswers& GetAnswers();

    // The browser: the consent page asks the player; any other URL is logged as opened outside.
    bool OpenInBrowser(const char* url);
    // The redirect's code traded, or its error reported, on a later pump.
    void Exchange(const CallbackUrl& callback);
    void ReadInstallDeepLink();

    bool LoadTokens(StoredTokens& out) const;
    void ClearTokens() const;

    // Forgets the answers and drops answers still waiting. For tests.
    void Reset();

private:
    struct DialogAnswer;

    SignInSandbox() = default;
    void Answer(bool allow);
    void SaveTokens(const StoredTokens& tokens) const;

    bool m_answersSet = false;
    SignInAnswers m_answers;
    // The consent page being answered: its redirect and its state.
    std::string m_redirectUri;
    std::string m_state;
    uint64_t m_codes = 0;
    // Raised by Reset, so answers given before it find nothing.
    uint64_t m_generation = 0;
};
} // namespace SignIn
} // namespace Kits
} // namespace Plinth
