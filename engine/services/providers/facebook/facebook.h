#pragma once

// The game's client of the Facebook session: it signs the player in through the social kit's
// session, keeps the token, its expiry and the player's Facebook id and name, gives up on a
// sign-in 15 seconds after the game came back to the front without an answer, reports each sign-in
// once to its listeners, shows the session's user-facing errors in an alert and fetches the
// player's id and name from the graph. Main thread only.

#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/services/social_login.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Plinth
{
class HttpClient;
class HttpRequest;
class HttpResponse;

namespace Kits
{
namespace Social
{
class Session;
enum class SessionState;
struct Error;
} // namespace Social
} // namespace Kits

// What the session hands its state handler.
struct FacebookSessionState
{
    Kits::Social::Session* session = nullptr;
    Kits::Social::SessionState state{};
    // Null when none.
    const Kits::Social::Error* error = nullptr;
};

class Facebook : public ISocialLogin
{
public:
    using SessionInfoCallback = Delegate3<void, const char*, const char*, const char*>;

    static constexpr float c_timeoutSeconds = 15.0f;

    explicit Facebook(const char* appId);
    ~Facebook() override;
    Facebook(const Facebook&) = delete;
    Facebook& operator=(const Facebook&) = delete;

    void AddLoginCallback(const LoginCallback& callback) override { m_loginFinishedEvent.Add(callback); }
    void RemoveLoginCallback(const LoginCallback& callback) override { m_loginFinishedEvent.Remove(callback); }
    void AddUserIdCallback(const UserIdCallback& callback) override { m_userIdEvent.Add(callback); }
    void RemoveUserIdCallback(const UserIdCallback& callback) override { m_userIdEvent.Remove(callback); }
    void Login(unsigned int& requestId) override;
    void ClearCache() override;
    void RequestUserId() override;
    bool HasAuthCode() const override { return false; }
    bool HasToken() const override;
    bool HasRefreshToken() const override { return false; }
    const char* GetAuthCode() const override { return nullptr; }
    const char* GetToken() const override { return m_accessToken.c_str(); }
    const char* GetRefreshToken() const override { return nullptr; }
    const char* GetExpiresIn() const override { return m_expiresIn.c_str(); }
    const char* GetDisplayName() const override { return m_displayName.c_str(); }
    const char* GetUserId() const override { return m_facebookId.c_str(); }
    void Update() override;
    // Reopens the session without asking the player, renews the system's account and fetches the
    // current user: the callback hears its id, the token and the expiry text (nulls on failure).
    // False without a session.
    bool RequestCurrentSessionInfo(const SessionInfoCallback& callback);

    // Finishes the sign-in in progress with the message (null for success); a report while none is
    // in progress is logged and dropped.
    void CallCallback(const char* message);
    void AppLaunchedFromUrl(const char* url);
    void BecameActive();
    void SessionStateChanged(FacebookSessionState* state);
    void DownloadUserIdResponse(HttpRequest* request, HttpResponse* response);

    const std::string& GetAppId() const { return m_appId; }
    bool IsLoginInProgress() const { return m_loginInProgress; }
    unsigned int GetLoginRequestId() const { return m_loginRequestId; }
    float GetTimeoutSeconds() const { return m_timeoutSeconds; }

    // The alert's body for the session's user-facing message, looked up in the "aerie" table.
    static std::string AlertBody(const std::string& userMessage);
    // Whole seconds from now until the expiration, as unsigned decimal; "0" once past.
    static std::string ExpiryText(int64_t expirationDate);

private:
    std::string m_appId;
    // HasToken may pick up the session's token.
    mutable std::string m_accessToken;
    std::string m_expiresIn;
    std::string m_displayName;
    std::string m_facebookId;
    float m_timeoutSeconds = -1.0f;
    uint32_t m_loginRequestId = 0;
    bool m_loginInProgress = false;
    bool m_suppressCallbacks = false;
    DelegateEvent<void(unsigned int, const char*)> m_loginFinishedEvent;
    DelegateEvent<void(const char*)> m_userIdEvent;
    SessionInfoCallback m_sessionInfoCallback;
    std::unique_ptr<HttpClient> m_httpClient;
    // Raised by the destructor's end; what the kit calls back with later finds it changed.
    std::shared_ptr<bool> m_alive;
};
} // namespace Plinth
