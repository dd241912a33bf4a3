#include "online/adapters/aerie/aerie_authentication_service.h"

#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/user/user.h"

#include <cstring>


namespace Plinth
{
namespace
{
bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

IAuthenticationServiceAggregate* AuthenticationAggregate()
{
    ServiceManager* manager = ServiceManager::GetInstance();
    return manager != nullptr ? manager->GetServiceAggregate<IAuthenticationService>() : nullptr;
}

User* SlotUser(int slot)
{
    ServiceManager* manager = ServiceManager::GetInstance();
    UserStore* store = manager != nullptr ? manager->GetUserStore() : nullptr;
    UserHandle* handle = store != nullptr ? store->GetUserSlotHandle(slot) : nullptr;
    return handle != nullptr ? handle->GetUser() : nullptr;
}
} // namespace

AuthRequestCallbackObject::AuthRequestCallbackObject(int slot,
                                                     const IAuthenticationService::AuthenticateCallback& authenticate,
                                                     const IAuthenticationService::ConfirmCallback& confirm)
    : m_slot(slot), m_authenticate(authenticate), m_confirm(confirm)
{
}

void AuthRequestCallbackObject::Finish(AuthenticationResult result, MergeResult merge, const char* message)
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_authenticate.IsEmpty())
        m_authenticate(result, merge, AuthenticationState_NoAnswer, message, SmartConstValue(), nullptr);
}

void AuthRequestCallbackObject::StartMerge(User* guest, User* member)
{
    m_merge = std::make_unique<MergeResultHandler>(
        guest, member, MergeResultHandler::ResultDelegate(this, &AuthRequestCallbackObject::MergeProcessComplete));
    if (IAuthenticationServiceAggregate* aggregate = AuthenticationAggregate())
        aggregate->CallPreMergeCallbacks(*m_merge);
    else
        m_merge->DoMerge();
}

void AuthRequestCallbackObject::MergeProcessComplete(const MergeResultHandler&, User* user, MergeResult result)
{
    if (IAuthenticationServiceAggregate* aggregate = AuthenticationAggregate())
        aggregate->CallMergeCompleteCallbacks(user, result, MergeCause_OnlineSignIn);
    Finish(result == MergeResult_Merged ? AuthenticationResult_Success : AuthenticationResult_Failed, result,
           nullptr);
}

BaseAerieAuthenticationService::BaseAerieAuthenticationService(const char* providerName, const char* providerWord)
    : m_providerName(providerName), m_providerWord(providerWord != nullptr ? providerWord : "")
{
}

BaseAerieAuthenticationService::~BaseAerieAuthenticationService()
{
    if (m_listening && m_loginClient != nullptr)
    {
        m_loginClient->RemoveLoginCallback(
            ISocialLogin::LoginCallback(this, &BaseAerieAuthenticationService::OnLoginFinished));
        m_loginClient->RemoveUserIdCallback(
            ISocialLogin::UserIdCallback(this, &BaseAerieAuthenticationService::OnUserDetails));
    }
}

bool BaseAerieAuthenticationService::Initialise()
{
    if (!IService::Initialise())
        return false;
    if (m_loginClient != nullptr && !m_listening)
    {
        m_loginClient->AddLoginCallback(
            ISocialLogin::LoginCallback(this, &BaseAerieAuthenticationService::OnLoginFinished));
        m_loginClient->AddUserIdCallback(
            ISocialLogin::UserIdCallback(this, &BaseAerieAuthenticationService::OnUserDetails));
        m_listening = true;
    }
    return true;
}

void BaseAerieAuthenticationService::Update()
{
    if (m_loginClient != nullptr)
        m_loginClient->Update();
    FinishOnlineLogin();
}

void BaseAerieAuthenticationService::CancelAuthentication(int)
{
    if (m_request)
        Fail("cancelled", AuthenticationResult_Cancelled);
}

void BaseAerieAuthenticationService::RevokeAuthentication(User* user, const RevokeAuthenticationCallback& completion)
{
    const bool linked = GetAuthenticationState(user, nullptr) != AuthenticationState_NotLinked && user != nullptr;
    if (linked && m_loginClient != nullptr)
        m_loginClient->ClearCache();
    if (!completion.IsEmpty())
        completion(linked ? RevokeAuthenticationResult_Success : RevokeAuthenticationResult_Failed,
                   GetAuthenticationState(user, nullptr), linked ? nullptr : "not linked");
}

AuthenticationState BaseAerieAuthenticationService::GetAuthenticationState(User* user, const char* serviceName) const
{
    if (user == nullptr)
        return AuthenticationState_NoAnswer;
    const char* service = HasText(serviceName) ? serviceName : m_providerWord.c_str();
    Aerie::User* online = GetAerieUser(user);
    if (online == nullptr || !online->IsLinked(service))
        return AuthenticationState_NotLinked;
    if (!online->IsAuthenticated() || online->IsTokenExpired(service))
        return AuthenticationState_Invalid;
    return AuthenticationState_Linked;
}

void BaseAerieAuthenticationService::AuthenticateUserHandle(int slot, const AuthenticateCallback& authenticate,
                                                            const ConfirmCallback& confirm)
{
    if (m_request)
        Fail("superseded by another sign-in");
    m_request = std::make_unique<AuthRequestCallbackObject>(slot, authenticate, confirm);
    if (m_loginClient == nullptr)
    {
        Fail("no login client");
        return;
    }
    m_loginClient->ClearCache();
    m_loginClient->Login(m_requestId);
}

void BaseAerieAuthenticationService::ReAuthenticateUser(User* user, const ReAuthenticateCallback& completion)
{
    const AuthenticationState state = GetAuthenticationState(user, nullptr);
    if (!completion.IsEmpty())
        completion(state == AuthenticationState_Linked ? ReAuthenticationResult_Success : ReAuthenticationResult_Failed,
                   state, nullptr, SmartConstValue(), nullptr);
}

Aerie::User* BaseAerieAuthenticationService::GetAerieUser(User* user)
{
    if (user == nullptr)
        return nullptr;
    UserComponent* component = user->GetComponent(UserComponent_Aerie::c_name);
    // Only the online provider files a component under this name.
    return component != nullptr ? static_cast<UserComponent_Aerie*>(component)->GetAerieUser() : nullptr;
}

void BaseAerieAuthenticationService::OnLoginFinished(unsigned int requestId, const char* message)
{
    if (!m_request || m_request->m_login || requestId != m_requestId)
        return;
    if (message != nullptr)
    {
        Fail(message);
        return;
    }
    if (!m_loginClient->HasToken() && !m_loginClient->HasAuthCode())
    {
        Fail(c_noProviderToken);
        return;
    }
    Aerie::User* online = GetAerieUser(SlotUser(m_request->GetSlot()));
    Provider_Aerie* provider =
        ServiceManager::GetInstance() != nullptr ? ServiceManager::GetInstance()->GetProvider<Provider_Aerie>() : nullptr;
    Aerie::Client* client = provider != nullptr ? provider->GetClient() : nullptr;
    Aerie::AuthenticationSystem* system = client != nullptr ? client->GetAuthenticationSystem() : nullptr;
    if (online == nullptr || system == nullptr)
    {
        Fail("the online service has no user for the slot");
        return;
    }
    const char* token = m_loginClient->GetToken();
    const char* code = m_loginClient->GetAuthCode();
    if (m_loginClient->HasToken() && HasText(token))
    {
        m_request->m_login =
            m_providerWord == "facebook"
                ? system->CreateFacebookLogin(online, token, m_loginClient->GetExpiresIn())
                : system->CreateOAuthTokenLogin(online, m_providerWord.c_str(), token,
                                                m_loginClient->GetRefreshToken(), m_loginClient->GetExpiresIn());
    }
    else if (m_loginClient->HasAuthCode() && HasText(code))
        m_request->m_login = system->CreateOAuthCodeLogin(online, m_providerWord.c_str(), code);
    else
    {
        Fail(c_noTokenOrCode);
        return;
    }
    if (!m_request->m_login)
    {
        Fail("the online service refused the login");
        return;
    }
    m_request->m_login->Start();
}

void BaseAerieAuthenticationService::OnUserDetails(const char*)
{
    if (m_loginClient == nullptr)
        return;
    const char* id = m_loginClient->GetUserId();
    const char* name = m_loginClient->GetDisplayName();
    m_userId = id != nullptr ? id : "";
    m_displayName = name != nullptr ? name : "";
}

void BaseAerieAuthenticationService::FinishOnlineLogin()
{
    if (!m_request || !m_request->m_login)
        return;
    const int32_t state = m_request->m_login->GetState();
    if (state == Aerie::AuthenticationState_New || state == Aerie::AuthenticationState_Running)
        return;
    if (state == Aerie::AuthenticationState_Succeeded)
    {
        // An account another user of this device already holds takes the slot's guest over; the
        // request keeps the merge's handler until the member reports.
        if (!m_request->IsMerging())
        {
            // The account is the answer's: the client gives it to the user that holds it already,
            // which is the member's, not the slot's.
            User* guest = SlotUser(m_request->GetSlot());
            Provider_Aerie* provider = ServiceManager::GetInstance() != nullptr
                                           ? ServiceManager::GetInstance()->GetProvider<Provider_Aerie>()
                                           : nullptr;
            User* member = provider != nullptr
                               ? provider->GetEngineUserOfAccount(m_request->m_login->GetResultString("id"), guest)
                               : nullptr;
            if (guest != nullptr && member != nullptr)
                m_request->StartMerge(guest, member);
            else
            {
                // The slot's user whose own account the provider's is: it is no guest any more.
                Aerie::User* own = GetAerieUser(guest);
                const char* account = m_request->m_login->GetResultString("id");
                const char* ownAccount = own != nullptr ? own->GetAerieId() : nullptr;
                if (guest != nullptr && guest->IsGuest() && account != nullptr && ownAccount != nullptr &&
                    std::strcmp(account, ownAccount) == 0)
                {
                    guest->SetSignedIn();
                    if (UserStore* store = ServiceManager::GetInstance()->GetUserStore())
                        store->Save();
                }
                m_request->Finish(AuthenticationResult_Success, MergeResult_Declined, nullptr);
            }
        }
        if (!m_request->IsFinished())
            return;
    }
    else
    {
        const char* why = m_request->m_login->GetResultString("error");
        m_request->Finish(AuthenticationResult_Failed, MergeResult_Declined, why != nullptr ? why : "login failed");
    }
    m_request.reset();
}

void BaseAerieAuthenticationService::Fail(const char* message, AuthenticationResult result)
{
    std::unique_ptr<AuthRequestCallbackObject> request = std::move(m_request);
    if (request)
        request->Finish(result, MergeResult_Declined, message);
}
} // namespace Plinth
