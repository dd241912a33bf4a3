#pragma once

// Logins, logouts and the forgotten-password mail: every one is a call of the service "auth". The
// system makes one request per operation, lets a user have only one request at a time, applies a
// login's answer to the right user and tells its listeners when a request has finished.
//
// A password stays in the request's parameters only until Start has built the call from them. It is
// never logged or written anywhere, and it travels only where the transport lets calls go (https,
// or this machine).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class AuthenticationSystem;
class Client;
class ServiceCall;
class User;

enum AuthenticationKind : int32_t
{
    AuthenticationKind_Guest = 0,
    AuthenticationKind_Login = 1,
    AuthenticationKind_Logout = 2,
    AuthenticationKind_ForgotPassword = 3,
};

enum AuthenticationState : int32_t
{
    AuthenticationState_New = 0,
    AuthenticationState_Running = 1,
    AuthenticationState_Succeeded = 2,
    AuthenticationState_Failed = 3,
};

class IAuthenticationRequest : public RefCounted
{
public:
    virtual void* GetContext() const = 0;
    virtual void SetContext(void* context) = 0;
    virtual int32_t GetState() const = 0;
    virtual int32_t GetKind() const = 0;
    // A null value removes the parameter.
    virtual void SetParam(const char* name, const char* value) = 0;
    // Null when absent.
    virtual const char* GetParam(const char* name) const = 0;
    // The result's member when it is text, else null; after a failure "error" holds the reason.
    virtual const char* GetResultString(const char* name) const = 0;
    virtual bool GetDoMerge() const = 0;
    virtual void Start() = 0;
    virtual void SetUser(User* user) = 0;
    virtual StrongPtr<User> GetUser() const = 0;
};

class IAuthenticationListener : public RefCounted
{
public:
    // Once per request, when it has succeeded or failed.
    virtual void OnAuthenticationFinished(IAuthenticationRequest* request) = 0;
};

class AuthenticationRequest final : public IAuthenticationRequest
{
public:
    AuthenticationRequest(Client* client, AuthenticationSystem* system, int32_t kind);
    // A request dropped before it finished frees its user for the next one.
    ~AuthenticationRequest() override;

    void* GetContext() const override { return m_context; }
    void SetContext(void* context) override { m_context = context; }
    int32_t GetState() const override { return m_state; }
    int32_t GetKind() const override { return m_kind; }
    void SetParam(const char* name, const char* value) override;
    const char* GetParam(const char* name) const override;
    const char* GetResultString(const char* name) const override;
    bool GetDoMerge() const override { return m_doMerge; }
    // Only a new request starts; any other state is left as it is.
    void Start() override;
    void SetUser(User* user) override;
    StrongPtr<User> GetUser() const override;

    // The call's answer.
    void OnReply(ServiceCall& call, IValue* error, IValue* result);
    // A login that waited behind the user's synchronisations and gave up: failed, listeners told.
    void FailDeferred();

    const JsonValue& GetResult() const { return m_result; }
    const std::map<std::string, std::string>& GetParams() const { return m_params; }
    // "guest", "login", "logout" or "sendForgotPasswordEmail".
    const char* GetMethodName() const;

private:
    friend class AuthenticationSystem;

    void Finish(int32_t state);
    void ApplyCredentials(IValue& result, ServiceCall& call, IValue* error);
    void StartBehindSynchronisation(const IValue& members);

    Client* m_client;
    WeakPtr<AuthenticationSystem> m_system;
    void* m_context = nullptr;
    int32_t m_kind;
    int32_t m_state = AuthenticationState_New;
    std::map<std::string, std::string> m_params;
    JsonValue m_result;
    StrongPtr<User> m_user;
    // The user this request keeps from starting another, whatever SetUser does later.
    WeakPtr<User> m_busyUser;
    bool m_doMerge = false;
};

class AuthenticationSystem final : public Listenable<IAuthenticationListener>
{
public:
    explicit AuthenticationSystem(Client* client);
    ~AuthenticationSystem() override;

    // Drops the requests that have finished (the order of the rest is not kept).
    void Initialise() {}
    void Update();

    // A new request with one reference for the caller, not started; null when the precondition
    // fails. A user with a request in progress gets no other; a credential login also needs a
    // user with a token. Logouts and forgotten-password mails have no user and are never refused.
    StrongPtr<AuthenticationRequest> CreateGuestLogin(User* user);
    StrongPtr<AuthenticationRequest> CreateEmailLogin(User* user, const char* email, const char* password);
    StrongPtr<AuthenticationRequest> CreateFacebookLogin(User* user, const char* accessToken, const char* expiry);
    StrongPtr<AuthenticationRequest> CreateKakaoLogin(User* user, const char* accessToken, const char* userId,
                                                      bool justRegistered);
    StrongPtr<AuthenticationRequest> CreateOAuthTokenLogin(User* user, const char* service, const char* accessToken,
                                                           const char* refreshToken, const char* expiry);
    StrongPtr<AuthenticationRequest> CreateOAuthCodeLogin(User* user, const char* service, const char* code);
    StrongPtr<AuthenticationRequest> CreateLogout(const char* token);
    StrongPtr<AuthenticationRequest> CreateForgotPassword(const char* email);

    bool IsBusy(const User* user) const;
    size_t GetRunningCount() const { return m_running.size(); }

private:
    friend class AuthenticationRequest;

    StrongPtr<AuthenticationRequest> CreateCredentialLogin(User* user, const char* method);
    StrongPtr<AuthenticationRequest> MakeRequest(int32_t kind, User* user);
    void AddRunning(AuthenticationRequest* request);
    void Finish(AuthenticationRequest* request);
    void RemoveBusy(const User* user);

    Client* m_client;
    std::vector<StrongPtr<AuthenticationRequest>> m_running;
    std::vector<std::unique_ptr<WeakPtr<User>>> m_busy;
};

} // namespace Aerie
