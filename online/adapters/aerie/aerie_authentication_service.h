#pragma once

// The online service's sign-in through a social network: the network's login client signs the
// player in, and its token (or authorisation code) logs the slot's user in to the online service.
// The Facebook and Google services derive from the base and give it their login client.

#include <memory>
#include <string>

#include "engine/services/authentication_service.h"
#include "engine/services/social_login.h"
#include "online/client/core/ref_counted.h"
#include "online/client/transport/authentication.h"

namespace Plinth
{
class User;

// One sign-in in flight: its callbacks, its online login and, when the account belongs to another
// user, the merge of the slot's guest into it. The handler lives here so the merge's completion,
// bound to it, stays valid until the member reports.
class AuthRequestCallbackObject
{
public:
    AuthRequestCallbackObject(int slot, const IAuthenticationService::AuthenticateCallback& authenticate,
                              const IAuthenticationService::ConfirmCallback& confirm);

    int GetSlot() const { return m_slot; }
    // Reports the end of the sign-in once; later reports are dropped.
    void Finish(AuthenticationResult result, MergeResult merge, const char* message);
    bool IsFinished() const { return m_finished; }
    bool IsMerging() const { return m_merge != nullptr; }

    // Through the authentication aggregate's pre-merge callbacks, or at once without the aggregate.
    void StartMerge(User* guest, User* member);
    void MergeProcessComplete(const MergeResultHandler& handler, User* user, MergeResult result);

    Aerie::StrongPtr<Aerie::AuthenticationRequest> m_login;

private:
    int m_slot;
    IAuthenticationService::AuthenticateCallback m_authenticate;
    IAuthenticationService::ConfirmCallback m_confirm;
    std::unique_ptr<MergeResultHandler> m_merge;
    bool m_finished = false;
};

class BaseAerieAuthenticationService : public IAuthenticationService
{
public:
    static constexpr const char* c_noProviderToken = "no provider token supplied";
    static constexpr const char* c_noTokenOrCode = "no token or code retrieved";

    BaseAerieAuthenticationService(const char* providerName, const char* providerWord);
    ~BaseAerieAuthenticationService() override;

    bool Initialise() override;
    void Update() override;
    const AsciiString& GetProviderName() const override { return m_providerName; }

    void CancelAuthentication(int reason) override;
    void RevokeAuthentication(User* user, const RevokeAuthenticationCallback& completion) override;
    // 3 for a null user, 0 while it is not linked to the service (the provider word when no name
    // is given), 2 when linked and its authentication is no longer valid, else 1.
    AuthenticationState GetAuthenticationState(User* user, const char* serviceName) const override;
    void AuthenticateUserHandle(int slot, const AuthenticateCallback& authenticate,
                                const ConfirmCallback& confirm) override;
    void ReAuthenticateUser(User* user, const ReAuthenticateCallback& completion) override;

    // The online-service user that the user's "Aerie" component holds, or null.
    static Aerie::User* GetAerieUser(User* user);

    const char* GetProviderWord() const { return m_providerWord.c_str(); }
    const std::string& GetDisplayName() const { return m_displayName; }
    const std::string& GetUserId() const { return m_userId; }
    AuthRequestCallbackObject* GetRequest() const { return m_request.get(); }

protected:
    // The derived service's login client, not owned; set before Initialise.
    void SetLoginClient(ISocialLogin* login) { m_loginClient = login; }

private:
    void OnLoginFinished(unsigned int requestId, const char* message);
    void OnUserDetails(const char* message);
    void FinishOnlineLogin();
    void Fail(const char* message, AuthenticationResult result = AuthenticationResult_Failed);

    AsciiString m_providerName;
    std::string m_providerWord;
    ISocialLogin* m_loginClient = nullptr;
    bool m_listening = false;
    unsigned int m_requestId = 0;
    std::unique_ptr<AuthRequestCallbackObject> m_request;
    std::string m_displayName;
    std::string m_userId;
};
} // namespace Plinth
