/*
 * Runs one sign-in at a time over the shared active session. Login arms the flags and opens the
 * session; the session's reports reach SessionStateChanged through the state handler, and it turns
 * an outcome into one call of CallCallback. Update ends a sign-in there too when the time-out runs
 * out, so whichever comes first finishes it and later ones find m_loginInProgress cleared.
 * m_timeoutSeconds is shared by these steps: negative means not counting, BecameActive sets it to
 * zero and Update adds the frame times. The user id and session info requests run beside this and
 * do not touch the sign-in flags.
 */
#include "engine/services/providers/facebook/facebook.h"

#include "engine/platform/app_events.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/kits/social/graph.h"
#include "engine/platform/kits/social/session.h"
#include "engine/platform/kits/social/social_sandbox.h"
#include "engine/platform/kits/views/alert_view.h"
#include "engine/platform/platform_log.h"
#include "engine/services/providers/provider_default.h"
#include "engine/services/service_manager.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
using Kits::Social::ErrorCategory;
using Kits::Social::Session;
using Kits::Social::SessionState;

constexpr const char* c_notFound = "STRING_NOT_FOUND";

// The session's user-facing messages and the keys of our own words for them.
struct AlertKey
{
    const char* message;
    const char* key;
};
// AlertBody compares the whole message, so these texts must match the session's wording to the
// byte, the curly apostrophe included. A message that differs is shown as it came.
constexpr AlertKey c_alertKeys[] = {
    {"Please log into this app again to reconnect your Facebook account.", "FBSDK_ERROR_RECONNECT_APPLICATION"},
    {"Your Facebook password has changed. To confirm your password, open Settings > Facebook and tap your name.",
     "FBSDK_ERROR_PASSWORD_CHANGED_DEVICE"},
    {"Your Facebook password has changed. Please log into this app again to reconnect your Facebook account.",
     "FBSDK_ERROR_PASSWORD_CHANGED"},
    {"Your Facebook account is locked. Please log into www.facebook.com to continue.", "FBSDK_ERROR_WEB_LOGIN"},
    {"This app doesn\u2019t have permission to do this. To change permissions, try logging into the app again.",
     "FBSDK_ERROR_GRANT_PERMISSION"},
    {"To use your Facebook account with this app, open Settings > Facebook and make sure this app is turned on.",
     "FBSDK_ERROR_OAUTH_DEVICE"},
    {"Something went wrong. Please make sure you're connected to the internet and try again.",
     "FBSDK_ERROR_DEVICE_ERROR"},
};

// Turns an error into the text the login listeners hear. The results are string literals, so the
// pointer stays valid after SessionStateChanged has closed the session. Cancellation is tested
// first, by failure reason or by category, so that it wins over the other categories.
const char* LoginMessage(const Kits::Social::Error& error)
{
    if (Kits::Social::ErrorUtility::IsCancellation(error.loginFailureReason) ||
        Kits::Social::ErrorUtility::Category(error) == ErrorCategory::UserCancelled)
        return "user cancelled";
    switch (Kits::Social::ErrorUtility::Category(error))
    {
    case ErrorCategory::Server:
        return "facebook server failure";
    case ErrorCategory::Throttling:
        return "facebook throttling client";
    default:
        return "error";
    }
}
} // namespace

// The app id and the state handler are set before the session is told to become active, so a
// report raised by that call finds both in place. Such a report has no sign-in waiting: its token
// is stored, but no listener is told.
Facebook::Facebook(const char* appId)
    : m_appId(appId != nullptr ? appId : ""), m_httpClient(HttpClient::CreateInstance()),
      m_alive(std::make_shared<bool>(true))
{
    HandleOpenURL::RegisterCallback(Delegate1<void, const char*>(this, &Facebook::AppLaunchedFromUrl));
    AppEvents::GetInstance()->OnBecomeActive.Add(Delegate0<void>(this, &Facebook::BecameActive));
    Session& session = Session::Active();
    session.SetAppId(m_appId);
    session.SetStateHandler([this](Session& reported, SessionState state, const Kits::Social::Error* error) {
        // The record lives for this call alone and borrows the session and the error, so
        // SessionStateChanged must not keep it.
        FacebookSessionState record{&reported, state, error};
        SessionStateChanged(&record);
    });
    // A session the kit restored from its cache resumes and reports.
    session.HandleDidBecomeActive();
}

// Clearing m_alive comes first, so the kit's replies to RequestCurrentSessionInfo can tell that
// the object is going. The registrations made in the constructor are then undone with delegates
// built from the same object and methods, and the state handler, which holds a bare pointer to
// this, is taken off the shared session.
Facebook::~Facebook()
{
    *m_alive = false;
    HandleOpenURL::UnregisterCallback(Delegate1<void, const char*>(this, &Facebook::AppLaunchedFromUrl));
    AppEvents::GetInstance()->OnBecomeActive.Remove(Delegate0<void>(this, &Facebook::BecameActive));
    Session::Active().SetStateHandler(nullptr);
    if (m_httpClient)
        m_httpClient->Destroy();
}

void Facebook::Login(unsigned int& requestId)
{
    // The first sign-in gets id 1, which leaves 0 to mean none for FacebookLoginService. A second
    // Login before the first has ended replaces its id, and the report that follows carries the
    // new one.
    requestId = ++m_loginRequestId;
    m_accessToken.clear();
    m_loginInProgress = true;
    m_suppressCallbacks = false;
    Session::Active().OpenWithReadPermissions({"public_profile", "user_friends"}, true);
}

void Facebook::AppLaunchedFromUrl(const char* url)
{
    if (url == nullptr)
        return;
    const char* source = HandleOpenURL::s_sourceApp.empty() ? nullptr : HandleOpenURL::s_sourceApp.c_str();
    Session::Active().HandleOpenURL(url, source);
}

void Facebook::BecameActive()
{
    // Time spent in another app or at the log-in page is not counted: the countdown starts at the
    // return to the front, and a further return during the same sign-in starts it again from zero.
    if (m_loginInProgress)
        m_timeoutSeconds = 0.0f;
    Session::Active().HandleDidBecomeActive();
}

void Facebook::Update()
{
    // The test is strict, so a sum of exactly 15 seconds still waits. CallCallback sets the count
    // back to -1, which keeps the time-out from firing again on the next frame. The session is not
    // closed here; a late Open report still stores its token, though its listeners have already
    // heard "timeout".
    if (m_timeoutSeconds >= 0.0f)
    {
        m_timeoutSeconds += ServiceManager::GetInstance()->GetDeltaTime();
        if (m_timeoutSeconds > c_timeoutSeconds)
            CallCallback("timeout");
    }
    m_httpClient->Update();
}

std::string Facebook::AlertBody(const std::string& userMessage)
{
    for (const AlertKey& entry : c_alertKeys)
    {
        if (userMessage != entry.message)
            continue;
        const char* text = GetAerieTableString(entry.key);
        // An empty table text would give an alert with no body, so the session's own words are
        // used instead.
        return text[0] != '\0' ? text : userMessage;
    }
    return userMessage;
}

std::string Facebook::ExpiryText(int64_t expirationDate)
{
    // With an expiration of 6000, the text is "5000" at time 1000 and "0" at time 7000. The
    // longest 64-bit value has 19 digits, so the buffer has room for it and the terminator.
    const int64_t seconds = expirationDate - Kits::Social::NowSeconds();
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, seconds > 0 ? seconds : int64_t{0});
    return text;
}

void Facebook::SessionStateChanged(FacebookSessionState* state)
{
    if (state == nullptr || state->session == nullptr)
        return;
    Session& session = *state->session;
    // An error decides the outcome whatever the state says. The player sees the alert when the kit
    // asks for one, then the session is closed and its token dropped before the listeners hear, so
    // one that retries at once starts from a closed session.
    if (state->error != nullptr)
    {
        const Kits::Social::Error& error = *state->error;
        if (Kits::Social::ErrorUtility::ShouldNotifyUser(error))
        {
            const std::string body = AlertBody(Kits::Social::ErrorUtility::UserMessage(error));
            Kits::AlertView(GetAerieTableString("FACEBOOK_ERROR_DIALOG_TITLE"), body.c_str(),
                            GetAerieTableString("OK"))
                .Show();
        }
        const char* message = LoginMessage(error);
        session.CloseAndClearTokenInformation();
        CallCallback(message);
        return;
    }
    switch (state->state)
    {
    // A failed log-in that comes without an error is reported as a cancellation.
    case SessionState::ClosedLoginFailed:
        CallCallback("user cancelled");
        return;
    case SessionState::Closed:
        CallCallback("session closed");
        return;
    case SessionState::Open:
    {
        const Kits::Social::AccessTokenData* data = session.GetAccessTokenData();
        if (data == nullptr)
        {
            CallCallback("nil accessTokenData");
            return;
        }
        if (data->accessToken.empty())
        {
            CallCallback("nil accessToken");
            return;
        }
        // Token and expiry are stored before CallCallback, so a listener can read GetToken and
        // GetExpiresIn from inside its callback.
        m_accessToken = data->accessToken;
        m_expiresIn = ExpiryText(data->expirationDate);
        CallCallback(nullptr);
        return;
    }
    // These states settle nothing: the sign-in goes on waiting and the countdown is left as it is.
    case SessionState::Created:
    case SessionState::Opening:
    case SessionState::OpenTokenExtended:
        return;
    }
}

void Facebook::CallCallback(const char* message)
{
    m_timeoutSeconds = -1.0f;
    // The state is reset before the listeners are called, so one of them may start a new Login
    // from its callback without having it undone here. The reset also happens while callbacks are
    // suppressed: the sign-in then ends without a report.
    const bool inProgress = m_loginInProgress;
    m_loginInProgress = false;
    if (m_suppressCallbacks)
        return;
    // A sign-in finishes once: a session report after its time-out, or one nobody asked for
    // (a cached session resuming), tells no listener again.
    if (!inProgress)
    {
        PlatformLog((std::string("Facebook: a session report with no sign-in waiting is dropped (") +
                     (message != nullptr ? message : "success") + ")")
                        .c_str());
        return;
    }
    // A failed sign-in leaves no token behind. Dropped and suppressed reports return earlier and
    // leave m_accessToken as it was.
    if (message != nullptr)
        m_accessToken.clear();
    m_loginFinishedEvent.Dispatch(m_loginRequestId, message);
}

void Facebook::ClearCache()
{
    // Closing the session may itself report a state, which must not reach the listeners as the
    // result of a sign-in. m_accessToken is not cleared here, so HasToken goes on answering from
    // it until the next Login.
    m_suppressCallbacks = true;
    Session::Active().CloseAndClearTokenInformation();
    Session::RenewSystemCredentials(nullptr);
    m_suppressCallbacks = false;
}

bool Facebook::HasToken() const
{
    // The stored token wins; the session's is copied only when there is none. Callers of GetToken
    // ask here first, since that getter reads the stored copy alone. The expiry text is not filled
    // on this path.
    if (!m_accessToken.empty())
        return true;
    const Kits::Social::AccessTokenData* data = Session::Active().GetAccessTokenData();
    if (data == nullptr || data->accessToken.empty())
        return false;
    m_accessToken = data->accessToken;
    return true;
}

void Facebook::RequestUserId()
{
    // Uses the stored token as it stands, so a sign-in or a successful HasToken must come before.
    const std::string url = Kits::Social::SocialSandbox::Get().GetGraphBaseUrl() + "/me";
    HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
    // The token travels in the header, never in the URL, where logs and caches would keep it.
    const std::string authorization = "Authorization: Bearer " + m_accessToken;
    request.AddHeader(authorization.c_str());
    request.SetRequestTimeout(Kits::Social::SocialSandbox::Get().GetRequestTimeout());
    request.SetResponseCallback(HttpRequest::ResponseCallback(this, &Facebook::DownloadUserIdResponse));
    m_httpClient->BeginRequest(request);
}

void Facebook::DownloadUserIdResponse(HttpRequest* /*request*/, HttpResponse* response)
{
    if (response == nullptr)
    {
        m_userIdEvent.Dispatch("response is NULL");
        return;
    }
    std::string body;
    response->GetResponseAsString(body);
    // Id and name are read before the dispatch, so listeners can fetch them with GetUserId and
    // GetDisplayName. The status code decides only the message they get.
    Kits::Social::ReadCurrentUser(body, m_facebookId, m_displayName);
    m_userIdEvent.Dispatch(response->GetResponseCode() == 200 ? nullptr : "response code not 200");
}

bool Facebook::RequestCurrentSessionInfo(const SessionInfoCallback& callback)
{
    // There is one slot: a second request replaces the callback, and replies still on their way go
    // to the new one.
    m_sessionInfoCallback = callback;
    Session& session = Session::Active();
    if (!session.IsOpen())
        session.OpenWithReadPermissions({"public_profile", "user_friends"}, false);
    // Both lambdas below can run after this object is gone. They hold a weak pointer and test it
    // before touching any member.
    const std::weak_ptr<bool> alive = m_alive;
    Session::RenewSystemCredentials([this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        Kits::Social::CurrentUserRequest::Start(
            Session::Active(), [this, alive](bool error, const std::string& id, const std::string& /*name*/) {
                if (alive.expired() || !*alive.lock() || m_sessionInfoCallback.IsEmpty())
                    return;
                if (error)
                {
                    m_sessionInfoCallback(nullptr, nullptr, nullptr);
                    return;
                }
                const Kits::Social::AccessTokenData* data = Session::Active().GetAccessTokenData();
                // The expiry text is a local, so the pointers passed on are good only during the
                // callback; a receiver that needs them longer must copy. Without token data the id
                // still goes out, with null for the other two.
                const std::string expiry = data != nullptr ? ExpiryText(data->expirationDate) : "";
                m_sessionInfoCallback(id.c_str(), data != nullptr ? data->accessToken.c_str() : nullptr,
                                      data != nullptr ? expiry.c_str() : nullptr);
            });
    });
    return true;
}
} // namespace Plinth
