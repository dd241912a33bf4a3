#pragma once

// The social network's session as the game's client sees it: opening with read permissions (the
// sign-in), closing and clearing the token, the access token and its expiry, the hand-overs of a
// return to the application and of an opened URL, and the error utility that sorts a failure.
// Its one implementation is the sandbox (social_sandbox.h). Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace Social
{
enum class SessionState
{
    Created,
    Opening,
    Open,
    // Open, with a token renewed in place.
    OpenTokenExtended,
    ClosedLoginFailed,
    Closed,
};

struct AccessTokenData
{
    std::string accessToken;
    // Seconds since the epoch, on the kit's clock (NowSeconds).
    int64_t expirationDate = 0;
};

enum class ErrorCategory
{
    Invalid,
    Retry,
    AuthenticationReopenSession,
    Permissions,
    Server,
    Throttling,
    UserCancelled,
    Other,
};

// Why a sign-in failed, as the session tells it.
enum class LoginFailureReason
{
    None,
    InlineCancelled,
    SystemCancelled,
    UserCancelled,
    SystemDisallowedWithoutError,
    Other,
};

struct Error
{
    ErrorCategory category = ErrorCategory::Other;
    LoginFailureReason loginFailureReason = LoginFailureReason::None;
    // Set when the player is to be shown userMessage.
    bool notifyUser = false;
    std::string userMessage;
};

namespace ErrorUtility
{
bool ShouldNotifyUser(const Error& error);
// Empty when there is nothing to show.
const std::string& UserMessage(const Error& error);
ErrorCategory Category(const Error& error);
// The four reasons that mean the player, not a fault, ended the sign-in.
bool IsCancellation(LoginFailureReason reason);
} // namespace ErrorUtility

// The kit's clock for token expiry: the calendar's seconds unless set (tests).
int64_t NowSeconds();
// Zero goes back to the calendar.
void SetNowForTesting(int64_t seconds);

class Session
{
public:
    // The error is null unless the state came of a failure.
    using StateHandler = std::function<void(Session& session, SessionState state, const Error* error)>;

    // The one session, restored from the token cache on first use.
    static Session& Active();

    void SetStateHandler(StateHandler handler) { m_handler = std::move(handler); }
    // Starts a sign-in; with the login interface allowed the player is asked, without it only a
    // cached token can open the session. The outcome reaches the state handler on a later pump.
    void OpenWithReadPermissions(const std::vector<std::string>& permissions, bool allowLoginUI);
    // Closed, with the token gone from memory and from the cache; reports Closed at once.
    void CloseAndClearTokenInformation();
    // The system's stored account is asked again; done runs on a later pump, whatever came of it.
    static void RenewSystemCredentials(std::function<void()> done);

    SessionState GetState() const { return m_state; }
    bool IsOpen() const { return m_state == SessionState::Open || m_state == SessionState::OpenTokenExtended; }
    // Null when the session holds no token data.
    const AccessTokenData* GetAccessTokenData() const { return m_hasTokenData ? &m_tokenData : nullptr; }

    // The application is in front again: a session restored from the cache opens and reports.
    void HandleDidBecomeActive();
    // An opened URL meant for the session: true when it was one (scheme "fb" + app id).
    bool HandleOpenURL(const char* url, const char* sourceApplication);

    // The sandbox's share: a state reached, reported to the handler.
    void Report(SessionState state, const Error* error);
    void SetTokenData(const AccessTokenData* data);
    void SetAppId(const std::string& appId) { m_appId = appId; }
    const std::string& GetAppId() const { return m_appId; }
    // Forgets everything, as a new launch would; the next use reads the cache again. For tests.
    static void ResetForTesting();

private:
    Session();

    StateHandler m_handler;
    SessionState m_state = SessionState::Created;
    AccessTokenData m_tokenData;
    bool m_hasTokenData = false;
    // A cached token waiting for the application's return to open the session.
    bool m_restored = false;
    std::string m_appId;
};
} // namespace Social
} // namespace Kits
} // namespace Plinth
