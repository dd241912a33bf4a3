/*
 * Two services share one Facebook client. The authentication service hands the client to its base
 * for signing in and, from Update, asks for the session's current token when a day has passed,
 * passing it on through GotCurrentSessionInfoCallback. The login service registers itself as a
 * listener on the client and picks out its own sign-in by the request id, since the client tells
 * its listeners of other sign-ins too.
 */
#include "engine/services/providers/facebook/facebook_services.h"

#include "engine/services/providers/facebook/facebook.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "online/client/user/user.h"

#include <cstring>

namespace Plinth
{
namespace
{
const AsciiString& ProviderName()
{
    static const AsciiString s_name("Provider_Facebook");
    return s_name;
}
} // namespace

FacebookAuthenticationService::FacebookAuthenticationService(Facebook* facebook)
    : BaseAerieAuthenticationService("Provider_Facebook", "facebook"), m_facebook(facebook)
{
    SetLoginClient(facebook);
}

void FacebookAuthenticationService::Update()
{
    BaseAerieAuthenticationService::Update();
    const ITimeService* time = ServiceManager::GetInstance()->GetService<ITimeService>(nullptr);
    if (time == nullptr)
        return;
    const uint64_t now = time->GetTime();
    // Compared without wrapping: before the first renewal, or once a whole day has passed.
    if (!m_refreshed || now >= m_lastTokenRefresh + c_refreshSeconds)
        RefreshUsersToken();
}

void FacebookAuthenticationService::RefreshUsersToken()
{
    User* user = ServiceManager::GetDefaultUser();
    const char* id = user != nullptr ? user->GetId("facebook") : nullptr;
    // Nothing is stamped without a Facebook id, so Update tries again on the next frame until the
    // user has one.
    if (id == nullptr || id[0] == '\0')
        return;
    const ITimeService* time = ServiceManager::GetInstance()->GetService<ITimeService>(nullptr);
    if (time == nullptr || m_facebook == nullptr)
        return;
    // The time is taken when asking, not on success. A failed renewal therefore waits a full day
    // as well, instead of asking again on every frame.
    m_lastTokenRefresh = time->GetTime();
    m_refreshed = true;
    m_facebook->RequestCurrentSessionInfo(
        Facebook::SessionInfoCallback(this, &FacebookAuthenticationService::GotCurrentSessionInfoCallback));
}

void FacebookAuthenticationService::GotCurrentSessionInfoCallback(const char* userId, const char* token,
                                                                  const char* expiresIn)
{
    if (userId == nullptr || token == nullptr)
        return;
    User* user = ServiceManager::GetDefaultUser();
    const char* id = user != nullptr ? user->GetId("facebook") : nullptr;
    // The session may belong to another Facebook account than the one tied to this user; its token
    // must not be stored for them.
    if (id == nullptr || std::strcmp(id, userId) != 0)
        return;
    if (Aerie::User* aerie = GetAerieUser(user))
        aerie->RenewToken("facebook", token, nullptr, expiresIn);
}

FacebookLoginService::FacebookLoginService(Facebook* facebook) : m_facebook(facebook) {}

FacebookLoginService::~FacebookLoginService()
{
    if (m_facebook != nullptr)
        m_facebook->RemoveLoginCallback(ISocialLogin::LoginCallback(this, &FacebookLoginService::OnLoginFinished));
}

const AsciiString& FacebookLoginService::GetProviderName() const
{
    return ProviderName();
}

bool FacebookLoginService::IsLoggedIn(const User* /*user*/) const
{
    return m_facebook != nullptr && m_facebook->HasToken();
}

bool FacebookLoginService::IsServiceDisabled(const User* /*user*/) const
{
    return !IsEnabled();
}

void FacebookLoginService::Login(User* /*user*/, bool clear)
{
    if (m_facebook == nullptr)
        return;
    m_loggingIn = true;
    if (clear)
        m_facebook->ClearCache();
    const ISocialLogin::LoginCallback listener(this, &FacebookLoginService::OnLoginFinished);
    // Removing before adding keeps the listener registered once, however many sign-ins are
    // started.
    m_facebook->RemoveLoginCallback(listener);
    m_facebook->AddLoginCallback(listener);
    unsigned int requestId = 0;
    m_facebook->Login(requestId);
    m_loginRequestId = requestId;
}

void FacebookLoginService::Login(User* user, bool clear, const Delegate<void(const char*)>& completion)
{
    // The completion stays stored after it is called, so a later Login without one reports to it
    // too.
    m_loginCallback = completion;
    Login(user, clear);
}

void FacebookLoginService::Logout(User* /*user*/)
{
    // Clearing the cache would close the session a running sign-in is waiting for, so that request
    // is ignored.
    if (m_facebook != nullptr && !m_loggingIn)
        m_facebook->ClearCache();
}

void FacebookLoginService::OnLoginFinished(unsigned int requestId, const char* message)
{
    if (requestId == 0 || requestId != m_loginRequestId)
        return;
    // Cleared before the completion runs, so the completion may sign out or start another sign-in.
    m_loggingIn = false;
    if (!m_loginCallback.IsEmpty())
        m_loginCallback(message);
}
} // namespace Plinth
