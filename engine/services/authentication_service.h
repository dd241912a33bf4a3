/*
 * Splits sign-in into a base interface, whose calls do nothing by default, and a derived one that
 * adds the two calls a concrete service must implement. The aggregate derives from the base alone,
 * so code holding it can cancel, revoke, ask for state and work the merge callbacks, but needs a
 * single service to sign a user in. Merge callbacks are registered first and run later through the
 * matching Call method.
 */
#pragma once

// Sign-in services (the online service's, the social networks') and their aggregate, which also
// keeps the callbacks around a merge of a guest into a member user.

#include "engine/services/merge_result_handler.h"
#include "engine/services/service_aggregate.h"
#include "engine/services/service_interface.h"
#include "engine/services/service_types.h"

#include <vector>

namespace Plinth
{
PLINTH_FORWARD_SERVICE(IAuthenticationService, AuthenticationServiceAggregate)

using RevokeAuthenticationCallback =
    Delegate3<void, RevokeAuthenticationResult, AuthenticationState, const char*>;
using PreMergeCallback = Delegate1<void, const MergeResultHandler&>;
using MergeCompleteCallback = Delegate3<void, User*, MergeResult, MergeCause>;

class IAuthenticationServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IAuthenticationService, AuthenticationServiceAggregate, "IAuthenticationService")
public:
    virtual void CancelAuthentication(int) {}
    // The default drops the completion without calling it, so a caller must not wait for an answer
    // from a service that does not override this.
    virtual void RevokeAuthentication(User*, const RevokeAuthenticationCallback&) {}
    virtual AuthenticationState GetAuthenticationState(User*, const char* serviceName) const
    {
        (void)serviceName;
        // Stands for a service that does not override the query; any other state has to come from
        // an override.
        return AuthenticationState_NoAnswer;
    }
    virtual void RegisterPreMergeCallback(const PreMergeCallback&) {}
    // The default leaves the handler untouched, unlike the aggregate's override, which gets the
    // merge going even when nobody registered.
    virtual void CallPreMergeCallbacks(const MergeResultHandler&) {}
    virtual void RegisterMergeCompleteCallback(const MergeCompleteCallback&) {}
    virtual void CallMergeCompleteCallbacks(User*, MergeResult, MergeCause) {}
};

class IAuthenticationService : public IAuthenticationServiceAggregate
{
public:
    using AuthenticateCallback = Delegate6<void, AuthenticationResult, MergeResult, AuthenticationState,
                                           const char*, SmartConstValue, const char*>;
    using ConfirmCallback = Delegate5<void, AuthenticationResult, AuthenticationConfirmState, const char*,
                                      const char*, const char*>;
    using ReAuthenticateCallback = Delegate5<void, ReAuthenticationResult, AuthenticationState, const char*,
                                             SmartConstValue, const char*>;

    // Starts from a slot number because there may be no User yet, while ReAuthenticateUser needs
    // an existing one.
    virtual void AuthenticateUserHandle(int slot, const AuthenticateCallback&, const ConfirmCallback&) = 0;
    virtual void ReAuthenticateUser(User*, const ReAuthenticateCallback&) = 0;
};

class AuthenticationServiceAggregate : public ServiceAggregate<IAuthenticationServiceAggregate>
{
public:
    void CancelAuthentication(int reason) override;
    void RevokeAuthentication(User* user, const RevokeAuthenticationCallback& completion) override;
    AuthenticationState GetAuthenticationState(User* user, const char* serviceName) const override;
    void RegisterPreMergeCallback(const PreMergeCallback& callback) override;
    // With no pre-merge callback the merge starts at once.
    void CallPreMergeCallbacks(const MergeResultHandler& handler) override;
    void RegisterMergeCompleteCallback(const MergeCompleteCallback& callback) override;
    void CallMergeCompleteCallbacks(User* user, MergeResult result, MergeCause cause) override;

private:
    // This class declares no call to remove a callback, so an object bound to one should outlive
    // its use here.
    std::vector<PreMergeCallback> m_preMergeCallbacks;
    std::vector<MergeCompleteCallback> m_mergeCompleteCallbacks;
};
} // namespace Plinth
