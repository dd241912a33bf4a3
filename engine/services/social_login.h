#pragma once

// The login client of a social network, as the online service's sign-in drives it: it signs the
// player in with the network and hands back what the online service needs to log the player in.

#include "engine/core/delegate.h"

namespace Plinth
{
class ISocialLogin
{
public:
    // The login-finished listener: the request id and a message, null on success.
    using LoginCallback = Delegate2<void, unsigned int, const char*>;
    using UserIdCallback = Delegate1<void, const char*>;

    virtual ~ISocialLogin() {}
    virtual void AddLoginCallback(const LoginCallback& callback) = 0;
    virtual void RemoveLoginCallback(const LoginCallback& callback) = 0;
    virtual void AddUserIdCallback(const UserIdCallback& callback) = 0;
    virtual void RemoveUserIdCallback(const UserIdCallback& callback) = 0;
    // Starts a sign-in and hands out its request id.
    virtual void Login(unsigned int& requestId) = 0;
    // Signs out and forgets the access token.
    virtual void ClearCache() = 0;
    virtual void RequestUserId() = 0;
    virtual bool HasAuthCode() const = 0;
    virtual bool HasToken() const = 0;
    virtual bool HasRefreshToken() const = 0;
    virtual const char* GetAuthCode() const = 0;
    virtual const char* GetToken() const = 0;
    virtual const char* GetRefreshToken() const = 0;
    virtual const char* GetExpiresIn() const = 0;
    virtual const char* GetDisplayName() const = 0;
    virtual const char* GetUserId() const = 0;
    virtual void Update() = 0;
};
} // namespace Plinth
