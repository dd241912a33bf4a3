#pragma once

// The game's client of the account provider's sign-in: it signs the player in through the sign-in
// kit's client, keeps the tokens, code and id a sign-in produced, gives up on a sign-in after 15
// seconds without an answer and when the player comes back without one, reports each sign-in once
// to its listeners, fetches the player's display name from the people resource and hands on the
// installation's deep link. Main thread only.

#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/services/social_login.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Plinth
{
class HttpClient;
class HttpRequest;
class HttpResponse;
class Google;

namespace Kits
{
namespace SignIn
{
struct Authentication;
struct Error;
struct DeepLink;
} // namespace SignIn
} // namespace Kits

// Where the provider's pages and resources live; the provider's configuration sets them.
struct GoogleEndpoints
{
    std::string apiBaseUrl = "https://www.googleapis.com";
    std::string accountsBaseUrl = "https://accounts.google.com";
    std::string shareBaseUrl = "https://plus.google.com";
    // The application's own scheme, which the consent page and the share page return to.
    std::string bundleIdentifier = "net.graverunner.game";
};

// The sign-in client's delegate: it holds what the last successful sign-in handed over and tells
// the Google object of each finish and each deep link.
class GoogleDelegate
{
public:
    GoogleDelegate(Google* google, const char* clientId, const GoogleEndpoints& endpoints);
    ~GoogleDelegate();
    GoogleDelegate(const GoogleDelegate&) = delete;
    GoogleDelegate& operator=(const GoogleDelegate&) = delete;

    const std::optional<std::string>& getAuthCode() const { return m_code; }
    const std::optional<std::string>& getAccessToken() const { return m_accessToken; }
    const std::optional<std::string>& getRefreshToken() const { return m_refreshToken; }
    const std::optional<int64_t>& getExpiresIn() const { return m_expiresIn; }
    const std::optional<std::string>& getGoogleId() const { return m_googleId; }

    // The sign-in client's completion: one of the two is set.
    void Finished(const Kits::SignIn::Authentication* authentication, const Kits::SignIn::Error* error);
    void ReceivedDeepLink(const Kits::SignIn::DeepLink& link);
    // The finish's message for the client's error text: null when the text says nothing.
    static std::string MessageForError(const std::string& description, const std::string& lastOpenedUrl);

private:
    Google* m_google;
    std::optional<std::string> m_code;
    std::optional<std::string> m_accessToken;
    std::optional<std::string> m_refreshToken;
    std::optional<int64_t> m_expiresIn;
    std::optional<std::string> m_googleId;
};

// The one delegate, while a Google object lives.
extern GoogleDelegate* g_googleDelegate;

class Google : public ISocialLogin
{
public:
    static constexpr float c_timeoutSeconds = 15.0f;

    explicit Google(const char* clientId, const GoogleEndpoints& endpoints = GoogleEndpoints());
    ~Google() override;
    Google(const Google&) = delete;
    Google& operator=(const Google&) = delete;

    void AddLoginCallback(const LoginCallback& callback) override { m_loginFinishedEvent.Add(callback); }
    void RemoveLoginCallback(const LoginCallback& callback) override { m_loginFinishedEvent.Remove(callback); }
    void AddUserIdCallback(const UserIdCallback& callback) override { m_userIdEvent.Add(callback); }
    void RemoveUserIdCallback(const UserIdCallback& callback) override { m_userIdEvent.Remove(callback); }
    void Login(unsigned int& requestId) override;
    void ClearCache() override;
    void RequestUserId() override;
    bool HasAuthCode() const override { return !m_authCode.empty(); }
    bool HasToken() const override { return !m_accessToken.empty(); }
    bool HasRefreshToken() const override { return !m_refreshToken.empty(); }
    const char* GetAuthCode() const override { return m_authCode.c_str(); }
    const char* GetToken() const override { return m_accessToken.c_str(); }
    const char* GetRefreshToken() const override { return m_refreshToken.c_str(); }
    const char* GetExpiresIn() const override { return m_expiresIn.c_str(); }
    const char* GetDisplayName() const override { return m_displayName.c_str(); }
    const char* GetUserId() const override { return m_googleId.c_str(); }
    void Update() override;

    // Finishes the sign-in in progress with the message (null for success); a finish while none
    // is in progress is logged and dropped.
    void CallCallback(const char* message);
    // The receiver of deep-link ids; the installation's deep link is asked for now.
    void SetupGPPDeepLink(const Delegate1<void, const char*>& callback);
    void AppLaunchedFromUrl(const char* url);
    void BecameActive();
    void DownloadUserIdResponse(HttpRequest* request, HttpResponse* response);
    // What the delegate hands on.
    void DeliverDeepLink(const char* deepLinkId);

    // The sign-in web view holds the count while the consent page is shown inside the game.
    void SetTimeoutEnabled(bool enabled) { m_timeoutEnabled = enabled; }
    bool IsTimeoutEnabled() const { return m_timeoutEnabled; }
    bool IsLoginInProgress() const { return m_loginInProgress; }
    bool IsUrlReceived() const { return m_urlReceived; }
    unsigned int GetLoginRequestId() const { return m_loginRequestId; }
    float GetTimeoutSeconds() const { return m_timeoutSeconds; }
    const std::string& GetClientId() const { return m_clientId; }
    // The limit of the people request, in seconds.
    void SetRequestTimeout(int seconds) { m_requestTimeoutSeconds = seconds; }
    const GoogleEndpoints& GetEndpoints() const { return m_endpoints; }

    // The people reply's display name: empty when the text is not JSON or the member is no text.
    static std::string ReadDisplayName(const std::string& body);

private:
    std::string m_clientId;
    std::string m_refreshToken;
    std::string m_expiresIn;
    std::string m_accessToken;
    std::string m_authCode;
    std::string m_displayName;
    std::string m_googleId;
    bool m_loginInProgress = false;
    bool m_urlReceived = false;
    bool m_timeoutEnabled = true;
    float m_timeoutSeconds = -1.0f;
    uint32_t m_loginRequestId = 0;
    int m_requestTimeoutSeconds = 30;
    DelegateEvent<void(unsigned int, const char*)> m_loginFinishedEvent;
    DelegateEvent<void(const char*)> m_userIdEvent;
    Delegate1<void, const char*> m_deepLinkCallback;
    std::unique_ptr<HttpClient> m_httpClient;
    GoogleEndpoints m_endpoints;
};
} // namespace Plinth
