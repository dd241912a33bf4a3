/*
 * Holds the one session's state, token and handler; Report sets the state and then calls the
 * handler. Opening finds the session open already, uses a token restored from the cache, gives up
 * without the login interface, or hands a sign-in to the sandbox. The first two post their report
 * to the main queue, while closing reports inside the call. Posted work checks the session again
 * when it runs, since it may have changed meanwhile.
 */
#include "engine/platform/kits/social/session.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/social/social_sandbox.h"

#include <atomic>
#include <ctime>

namespace Plinth
{
namespace Kits
{
namespace Social
{
namespace
{
// Zero means no time is set, so zero itself cannot be used as a test time.
std::atomic<int64_t> s_now{0};
// UserMessage returns a reference, so its empty text has to outlive the call.
const std::string s_noMessage;
} // namespace

int64_t NowSeconds()
{
    const int64_t now = s_now.load(std::memory_order_relaxed);
    return now != 0 ? now : static_cast<int64_t>(std::time(nullptr));
}

void SetNowForTesting(int64_t seconds)
{
    s_now.store(seconds, std::memory_order_relaxed);
}

namespace ErrorUtility
{
bool ShouldNotifyUser(const Error& error)
{
    return error.notifyUser && !error.userMessage.empty();
}

const std::string& UserMessage(const Error& error)
{
    return error.notifyUser ? error.userMessage : s_noMessage;
}

ErrorCategory Category(const Error& error)
{
    return error.category;
}

bool IsCancellation(LoginFailureReason reason)
{
    switch (reason)
    {
    case LoginFailureReason::InlineCancelled:
    case LoginFailureReason::SystemCancelled:
    case LoginFailureReason::UserCancelled:
    case LoginFailureReason::SystemDisallowedWithoutError:
        return true;
    case LoginFailureReason::None:
    case LoginFailureReason::Other:
        break;
    }
    return false;
}
} // namespace ErrorUtility

Session::Session()
{
    std::string token;
    int64_t expirationDate = 0;
    // A spent token is not worth restoring: the player signs in again.
    if (SocialSandbox::Get().LoadCache(token, expirationDate) && expirationDate > NowSeconds())
    {
        m_tokenData.accessToken = token;
        m_tokenData.expirationDate = expirationDate;
        m_hasTokenData = true;
        // The state stays Created: a restored token opens nothing until the next open call uses
        // it.
        m_restored = true;
    }
}

Session& Session::Active()
{
    static Session s_session;
    return s_session;
}

void Session::ResetForTesting()
{
    // Assigns over the same object, so references to it stay valid, but the handler and the app id
    // are lost.
    Active() = Session();
}

void Session::OpenWithReadPermissions(const std::vector<std::string>& /*permissions*/, bool allowLoginUI)
{
    // An open session reports itself open again, as a sign-in that had nothing to do.
    if (IsOpen())
    {
        MainQueue::Get().Post([] {
            Session& session = Active();
            if (session.IsOpen())
                session.Report(session.GetState(), nullptr);
        });
        return;
    }
    // A token the cache gave back opens the session without asking anyone.
    if (m_restored && m_hasTokenData)
    {
        // Cleared before the report is posted, so a return to the application in between does not
        // post another.
        m_restored = false;
        MainQueue::Get().Post([] {
            Session& session = Active();
            // A close or a new sign-in before the pump drops the token, and this report then stays
            // unsent.
            if (session.m_hasTokenData && !session.IsOpen())
                session.Report(SessionState::Open, nullptr);
        });
        return;
    }
    if (!allowLoginUI)
        return;
    // The old token goes before the player is asked, so a cancelled sign-in does not leave it
    // behind.
    m_restored = false;
    m_hasTokenData = false;
    m_tokenData = AccessTokenData();
    m_state = SessionState::Opening;
    SocialSandbox::Get().BeginLogin();
}

void Session::CloseAndClearTokenInformation()
{
    m_hasTokenData = false;
    m_tokenData = AccessTokenData();
    m_restored = false;
    SocialSandbox::Get().ClearCache();
    // A session closed already (a failed sign-in among them) has nothing more to report.
    if (m_state == SessionState::Closed || m_state == SessionState::ClosedLoginFailed)
        return;
    // A session still in Created gets here too and reports Closed.
    Report(SessionState::Closed, nullptr);
}

void Session::RenewSystemCredentials(std::function<void()> done)
{
    if (done)
        MainQueue::Get().Post(std::move(done));
}

void Session::HandleDidBecomeActive()
{
    if (m_state != SessionState::Created || !m_restored)
        return;
    OpenWithReadPermissions({}, false);
}

bool Session::HandleOpenURL(const char* url, const char* /*sourceApplication*/)
{
    if (url == nullptr || m_appId.empty())
        return false;
    const std::string prefix = "fb" + m_appId + "://";
    return std::string(url).compare(0, prefix.size(), prefix) == 0;
}

void Session::Report(SessionState state, const Error* error)
{
    // Set before the handler runs, so GetState agrees with the state it is given.
    m_state = state;
    if (m_handler)
    {
        // The handler may replace itself while it runs.
        const StateHandler handler = m_handler;
        handler(*this, state, error);
    }
}

void Session::SetTokenData(const AccessTokenData* data)
{
    m_hasTokenData = data != nullptr;
    m_tokenData = data != nullptr ? *data : AccessTokenData();
}
} // namespace Social
} // namespace Kits
} // namespace Plinth
