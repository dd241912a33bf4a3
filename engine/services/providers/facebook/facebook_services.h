#pragma once

// The Facebook provider's sign-in services: the online service's sign-in with a Facebook account,
// which also renews the online service's copy of the token once a day, and a plain Facebook
// sign-in and sign-out for game code that needs the session itself.

#include "online/adapters/aerie/aerie_authentication_service.h"
#include "engine/services/service_interfaces.h"

#include <cstdint>

namespace Plinth
{
class Facebook;

class FacebookAuthenticationService : public BaseAerieAuthenticationService
{
public:
    static constexpr uint64_t c_refreshSeconds = 86400;

    explicit FacebookAuthenticationService(Facebook* facebook);

    // The base's step (the Facebook client's with it), then the daily renewal.
    void Update() override;
    void RefreshUsersToken();
    void GotCurrentSessionInfoCallback(const char* userId, const char* token, const char* expiresIn);

    uint64_t GetLastTokenRefresh() const { return m_lastTokenRefresh; }

private:
    Facebook* m_facebook;
    // Time-service seconds of the last renewal; kept whole, since that time counts from 1970.
    uint64_t m_lastTokenRefresh = 0;
    bool m_refreshed = false;
};

class FacebookLoginService : public ILoginService
{
public:
    explicit FacebookLoginService(Facebook* facebook);
    ~FacebookLoginService() override;

    const AsciiString& GetProviderName() const override;
    bool IsLoggedIn(const User* user) const override;
    bool IsLoggingIn(const User* /*user*/) const override { return m_loggingIn; }
    bool IsServiceDisabled(const User* user) const override;
    void Login(User* user, bool clear) override;
    void Login(User* user, bool clear, const Delegate<void(const char*)>& completion) override;
    void Logout(User* user) override;

    void OnLoginFinished(unsigned int requestId, const char* message);

private:
    Facebook* m_facebook;
    uint32_t m_loginRequestId = 0;
    bool m_loggingIn = false;
    Delegate<void(const char*)> m_loginCallback;
};
} // namespace Plinth
