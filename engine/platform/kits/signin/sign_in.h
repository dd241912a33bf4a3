#pragma once

// The account provider's sign-in client as the game sees it: an OAuth sign-in that leaves for the
// provider's consent page and comes back through a URL opened with the application's own scheme,
// the trade of that URL's code for tokens, signing out, the player's id, and the deep link that
// came with the installation. Its one implementation is the sandbox (signin_sandbox.h).
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace SignIn
{
struct Authentication
{
    std::string authorizationCode;
    std::string accessToken;
    std::string refreshToken;
    // Seconds the access token lives from the trade.
    int64_t expiresIn = 0;
};

struct Error
{
    std::string description;
};

struct DeepLink
{
    std::string deepLinkId;
};

struct Settings
{
    std::string clientId;
    std::vector<std::string> scopes;
    // Where the consent page lives: "<accountsBaseUrl>/o/oauth2/auth".
    std::string accountsBaseUrl = "https://accounts.google.com";
    // The scheme the consent page returns to: "<bundleIdentifier>:/oauth2callback".
    std::string bundleIdentifier;
    bool fetchUserId = true;
    bool attemptSSO = true;
};

// The parts of a returned URL the client reads; the values stay percent-decoded.
struct CallbackUrl
{
    std::string code;
    std::string state;
    std::string error;
};

// False unless the URL begins with the redirect URI (its letters' case aside, as schemes go) and
// goes on with nothing or a query; then the query's "code", "state" and "error" are read.
bool ReadCallbackUrl(const char* url, const std::string& redirectUri, CallbackUrl& out);

// What opens a URL for the client: the application's opener when set (one that may keep the page
// inside the game), the platform's otherwise. An empty opener goes back to the platform's.
using UrlOpener = std::function<bool(const char* url)>;
void SetApplicationUrlOpener(UrlOpener opener);
bool OpenApplicationUrl(const char* url);
// The platform's own opening: the sandbox's browser takes the consent page, anything else is
// logged as opened outside.
bool OpenUrlOnPlatform(const char* url);

class Client
{
public:
    // One of the two is set: the tokens of a sign-in, or why it failed.
    using FinishedHandler = std::function<void(const Authentication* authentication, const Error* error)>;
    using DeepLinkHandler = std::function<void(const DeepLink& link)>;

    static Client& Shared();

    void SetSettings(const Settings& settings) { m_settings = settings; }
    const Settings& GetSettings() const { return m_settings; }
    void SetFinishedHandler(FinishedHandler handler) { m_finished = std::move(handler); }

    // Starts a sign-in: the consent page's URL, with a fresh state, goes to the URL opener. A
    // sign-in still running is replaced, so its redirect no longer counts.
    void Authenticate();
    // Forgets the tokens and the id, here and in the key store.
    void SignOut();
    // A URL the application was opened with. True when it was this client's redirect, taken only
    // during its own sign-in and only with the state it sent; the outcome reaches the finished
    // handler on a later pump.
    bool HandleURL(const char* url, const char* sourceApplication);
    // The last URL handed to HandleURL during the current sign-in, taken or not; empty before one.
    const std::string& LastHandledUrl() const { return m_lastUrl; }
    // The player's id after a successful sign-in; empty otherwise.
    const std::string& UserId() const { return m_userId; }

    // The deep-link component: the handler hears the installation's deep link, read once a launch.
    void SetDeepLinkHandler(DeepLinkHandler handler) { m_deepLink = std::move(handler); }
    void ReadInstallDeepLink();

    // "<bundleIdentifier>:/oauth2callback".
    std::string RedirectUri() const;
    bool IsSigningIn() const { return m_signingIn; }
    // The running sign-in's state, empty when none runs. For the sandbox and tests.
    const std::string& PendingState() const { return m_state; }

    // The sandbox's share: a sign-in ended, reported to the handler.
    void Finish(const Authentication* authentication, const Error* error, const std::string& userId);
    void ReportDeepLink(const DeepLink& link);
    // Forgets everything, as a new launch would. For tests.
    static void ResetForTesting();

private:
    Client() = default;

    Settings m_settings;
    FinishedHandler m_finished;
    DeepLinkHandler m_deepLink;
    bool m_signingIn = false;
    std::string m_state;
    std::string m_userId;
    std::string m_lastUrl;
    bool m_installLinkRead = false;
};
} // namespace SignIn
} // namespace Kits
} // namespace Plinth
