#pragma once

// A credential login must reach the service after the user's pending changes, or the account it
// switches to would miss them. The login stamps a marker batch and has the user synchronise; this
// listener sends the "auth" call once no batch stamped at or below the marker's clock is left in the
// log, asking for one more synchronisation after each result until then, and gives the login up
// after twenty results.

#include <cstdint>
#include <string>

#include "online/client/json/json_value.h"
#include "online/client/user/user.h"

namespace Aerie
{

class AuthenticationRequest;
class Client;

class DeferredLoginListener final : public IUserListener
{
public:
    // markerClock is the clock the log stamped the marker batch with.
    DeferredLoginListener(Client* client, AuthenticationRequest* request, const char* method, const IValue& params,
                          uint32_t markerClock);

    void OnSynchronize(User* user, int32_t error, const char* message) override;

    uint32_t GetAttempts() const { return m_attempts; }
    uint32_t GetMarkerClock() const { return m_markerClock; }

private:
    Client* m_client;
    // The login sub-system keeps the request alive while it runs.
    AuthenticationRequest* m_request;
    std::string m_method;
    JsonValue m_params;
    uint32_t m_markerClock;
    uint32_t m_attempts = 0;
};

} // namespace Aerie
