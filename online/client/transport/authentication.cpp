#include "online/client/transport/authentication.h"

#include <algorithm>
#include <cstring>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/deferred_login.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

const char* const c_methodNames[] = {"guest", "login", "logout", "sendForgotPasswordEmail"};

IValue* Member(IValue* object, const char* name)
{
    if (object == nullptr || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

const char* Text(IValue* value)
{
    return value != nullptr && value->IsString() ? value->AsString("") : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Request

AuthenticationRequest::AuthenticationRequest(Client* client, AuthenticationSystem* system, int32_t kind)
    : m_client(client), m_system(system), m_kind(kind)
{
}

AuthenticationRequest::~AuthenticationRequest()
{
    AuthenticationSystem* system = m_system.Get();
    if (system != nullptr && m_busyUser)
        system->RemoveBusy(m_busyUser.Get());
}

const char* AuthenticationRequest::GetMethodName() const
{
    return m_kind >= 0 && m_kind < 4 ? c_methodNames[m_kind] : "";
}

void AuthenticationRequest::SetParam(const char* name, const char* value)
{
    if (name == nullptr)
        return;
    if (value == nullptr)
        m_params.erase(name);
    else
        m_params[name] = value;
}

const char* AuthenticationRequest::GetParam(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_params.find(name);
    return found != m_params.end() ? found->second.c_str() : nullptr;
}

const char* AuthenticationRequest::GetResultString(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    return Text(Member(const_cast<JsonValue*>(&m_result), name));
}

void AuthenticationRequest::SetUser(User* user)
{
    m_user = user;
}

StrongPtr<User> AuthenticationRequest::GetUser() const
{
    return m_user;
}

void AuthenticationRequest::Start()
{
    StrongPtr<AuthenticationSystem> system(m_system.Get());
    if (m_state != AuthenticationState_New || !system)
        return;
    m_state = AuthenticationState_Running;
    system->AddRunning(this);

    JsonValue members;
    members.Parse("{}");
    for (const auto& [name, value] : m_params)
        members[name.c_str()] = value.c_str();
    const bool hasMethod = m_params.count("method") != 0;
    // The call carries the password from here on; the request needs it no longer.
    m_params.erase("password");

    const char* buildId = m_client->GetBuildId();
    if (buildId == nullptr || buildId[0] == '\0')
    {
        Log("%s request not sent: the client has no build id yet", GetMethodName());
        Finish(AuthenticationState_Failed);
        return;
    }
    members["productBuildId"] = buildId;

    if (m_user && hasMethod)
    {
        StartBehindSynchronisation(members);
        return;
    }
    ServiceCall call("auth", GetMethodName());
    call.GetParams().PushBack(members);
    call.Dispatch(m_client, this, &AuthenticationRequest::OnReply, m_user.Get(), 0, 0);
}

// A credential login must follow the user's pending changes to the service: a marker batch goes
// into the log behind them, and the call waits until a synchronisation has delivered it.
void AuthenticationRequest::StartBehindSynchronisation(const IValue& members)
{
    StrongPtr<User> user = m_user;
    user->BeginTransaction();
    StrongPtr<TransactionBatch> batch = StrongPtr<TransactionBatch>::Adopt(user->GetOpenBatch());
    if (!batch)
    {
        Finish(AuthenticationState_Failed);
        return;
    }
    batch->SetOneShot(true);
    user->AddTransaction(StrongPtr<Transaction>(new MarkerTransaction(m_client)).Get(), false);
    user->EndTransaction();
    // Read after EndTransaction: the open batch has no clock until the log stamps it.
    const uint32_t markerClock = batch->GetClock();
    StrongPtr<DeferredLoginListener> listener(
        new DeferredLoginListener(m_client, this, GetMethodName(), members, markerClock));
    user->AddListener(listener.Get());
    user->Synchronize(true);
}

void AuthenticationRequest::FailDeferred()
{
    if (m_state != AuthenticationState_Running)
        return;
    Finish(AuthenticationState_Failed);
}

void AuthenticationRequest::OnReply(ServiceCall& call, IValue* error, IValue* result)
{
    if (m_state == AuthenticationState_Succeeded || m_state == AuthenticationState_Failed)
        return;
    if (error != nullptr && !error->IsNull())
    {
        m_result.Parse("{}");
        if (error->IsArray())
        {
            IValue* text = error->Size() > 1 ? error->GetAt(1) : nullptr;
            if (text != nullptr && text->IsString())
                m_result["error"] = text->AsString("");
        }
        else
        {
            m_result["error"] = error->IsString() ? error->AsString("error") : "error";
        }
        Finish(AuthenticationState_Failed);
        return;
    }
    m_doMerge = call.GetReplyMember("doMerge")->AsBool(false);
    JsonValue copy;
    if (result != nullptr)
        copy.Assign(*result);
    // The system lives as long as the client: without it there is no one to give the account to.
    if (m_system)
        ApplyCredentials(copy, call, error);
    m_result.Assign(copy);
    Finish(AuthenticationState_Succeeded);
}

// A reply that names an account and a token gives them to the user that account belongs to: the
// request's own user when it has no account yet or the same one, else the loaded or listed user of
// that account, else the request's own user when it is a guest that has lost its token, else a new
// user.
//
// A guest whose token the service refused ("invalid token") can no longer send what it logged.
// The guest login that follows is its way back: it keeps its place on the device and its log, and
// takes the account and token the login answers with, so its batches reach the service with them.
// A member's user is never turned into a guest account; only its own credentials bring it back.
void AuthenticationRequest::ApplyCredentials(IValue& result, ServiceCall& call, IValue* error)
{
    IValue* sync = Member(&result, "sync");
    const char* id = Text(Member(&result, "id"));
    const char* token = Text(Member(&result, "token"));
    if (sync == nullptr || !sync->IsObject() || id == nullptr || token == nullptr)
        return;
    StrongPtr<User> target;
    bool matching = false;
    if (m_user)
    {
        const char* own = m_user->GetAerieId();
        if (own == nullptr)
            target = m_user;
        else if (std::strcmp(own, id) == 0)
        {
            target = m_user;
            matching = true;
        }
    }
    if (!target)
        target = m_client->FindUser(id, nullptr, nullptr);
    if (!target && m_user && m_kind == AuthenticationKind_Guest && !m_user->IsAuthenticated() && !m_user->IsMember())
        target = m_user;
    if (!target)
        target = m_client->CreateUser(nullptr);
    if (!target)
        return;
    // The same account keeps the token it has; one that has none takes the new one.
    if (!matching || !target->IsAuthenticated())
    {
        IValue* isMember = Member(Member(sync, "user"), "isMember");
        if (!target->SetAuthToken(token, id, isMember != nullptr && isMember->AsBool(false)))
            Log("login answer not applied to user %s: another user holds its account", target->GetId());
    }
    const char* method = GetParam("method");
    if (method != nullptr && std::strcmp(method, "facebook") == 0)
        target->MarkTokenValid("facebook");
    else if (method != nullptr && std::strcmp(method, "oauth") == 0)
        target->MarkTokenValid(GetParam("service"));
    target->ApplySyncReply(call, error, sync);
}

void AuthenticationRequest::Finish(int32_t state)
{
    m_state = state;
    StrongPtr<AuthenticationSystem> system(m_system.Get());
    if (system)
        system->Finish(this);
}

// ---------------------------------------------------------------------------------------------------
// System

AuthenticationSystem::AuthenticationSystem(Client* client) : m_client(client) {}

AuthenticationSystem::~AuthenticationSystem()
{
    // The requests still running let go of their users through the busy list, which must outlive
    // them.
    std::vector<StrongPtr<AuthenticationRequest>> running;
    running.swap(m_running);
    running.clear();
}

void AuthenticationSystem::Update()
{
    for (size_t i = 0; i < m_running.size();)
    {
        if (m_running[i]->GetState() != AuthenticationState_Running)
        {
            // The last request takes the freed place; release after the vector is consistent.
            StrongPtr<AuthenticationRequest> done = std::move(m_running[i]);
            m_running[i] = std::move(m_running.back());
            m_running.pop_back();
            continue;
        }
        ++i;
    }
}

bool AuthenticationSystem::IsBusy(const User* user) const
{
    if (user == nullptr)
        return false;
    return std::any_of(m_busy.begin(), m_busy.end(),
                       [user](const std::unique_ptr<WeakPtr<User>>& link) { return link->Get() == user; });
}

void AuthenticationSystem::RemoveBusy(const User* user)
{
    std::erase_if(m_busy, [user](const std::unique_ptr<WeakPtr<User>>& link) {
        return !*link || link->Get() == user;
    });
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::MakeRequest(int32_t kind, User* user)
{
    StrongPtr<AuthenticationRequest> request(new AuthenticationRequest(m_client, this, kind));
    request->SetParam("deviceId", m_client->GetDeviceId());
    if (user != nullptr)
    {
        request->SetUser(user);
        request->m_busyUser = user;
        m_busy.push_back(std::make_unique<WeakPtr<User>>(user));
    }
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateGuestLogin(User* user)
{
    if (IsBusy(user))
        return {};
    return MakeRequest(AuthenticationKind_Guest, user);
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateCredentialLogin(User* user, const char* method)
{
    if (user == nullptr || !user->IsAuthenticated() || IsBusy(user))
        return {};
    StrongPtr<AuthenticationRequest> request = MakeRequest(AuthenticationKind_Login, user);
    request->SetParam("method", method);
    request->SetParam("lastToken", user->GetAuthToken());
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateEmailLogin(User* user, const char* email,
                                                                        const char* password)
{
    StrongPtr<AuthenticationRequest> request = CreateCredentialLogin(user, "email");
    if (request)
    {
        request->SetParam("email", email);
        request->SetParam("password", password);
    }
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateFacebookLogin(User* user, const char* accessToken,
                                                                           const char* expiry)
{
    StrongPtr<AuthenticationRequest> request = CreateCredentialLogin(user, "facebook");
    if (request)
    {
        request->SetParam("fbauth", accessToken);
        request->SetParam("expires_in", expiry);
    }
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateKakaoLogin(User* user, const char* accessToken,
                                                                        const char* userId, bool justRegistered)
{
    StrongPtr<AuthenticationRequest> request = CreateCredentialLogin(user, "kakao");
    if (request)
    {
        request->SetParam("accessToken", accessToken);
        request->SetParam("userId", userId);
        request->SetParam("hasJustRegistered", justRegistered ? "true" : "false");
    }
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateOAuthTokenLogin(User* user, const char* service,
                                                                             const char* accessToken,
                                                                             const char* refreshToken,
                                                                             const char* expiry)
{
    StrongPtr<AuthenticationRequest> request = CreateCredentialLogin(user, "oauth");
    if (request)
    {
        request->SetParam("service", service);
        request->SetParam("access_token", accessToken);
        request->SetParam("refresh_token", refreshToken);
        request->SetParam("expires_in", expiry);
    }
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateOAuthCodeLogin(User* user, const char* service,
                                                                            const char* code)
{
    StrongPtr<AuthenticationRequest> request = CreateCredentialLogin(user, "oauth");
    if (request)
    {
        request->SetParam("service", service);
        request->SetParam("authCode", code);
    }
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateLogout(const char* token)
{
    StrongPtr<AuthenticationRequest> request = MakeRequest(AuthenticationKind_Logout, nullptr);
    request->SetParam("token", token);
    return request;
}

StrongPtr<AuthenticationRequest> AuthenticationSystem::CreateForgotPassword(const char* email)
{
    StrongPtr<AuthenticationRequest> request = MakeRequest(AuthenticationKind_ForgotPassword, nullptr);
    request->SetParam("email", email);
    return request;
}

void AuthenticationSystem::AddRunning(AuthenticationRequest* request)
{
    m_running.emplace_back(request);
}

void AuthenticationSystem::Finish(AuthenticationRequest* request)
{
    StrongPtr<AuthenticationRequest> keep(request);
    RemoveBusy(request->m_busyUser.Get());
    request->m_busyUser = nullptr;
    Listeners().Notify([request](IAuthenticationListener& listener) { listener.OnAuthenticationFinished(request); });
}

} // namespace Aerie
