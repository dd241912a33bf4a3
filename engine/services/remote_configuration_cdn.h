#pragma once

// The remote configuration as one JSON envelope over HTTP from one of two content-delivery hosts:
// every fifth fetch attempt.

#include "engine/services/remote_configuration.h"

#include <memory>
#include <string>

namespace Plinth
{
class HttpClient;
class HttpRequest;
class HttpResponse;

class RemoteConfigurationCDN : public IRemoteConfigurationResolver
{
public:
    enum State : int
    {
        State_Idle = 0,
        State_Resolving = 1,
        State_Unchanged = 3,
        State_Failed = 5,
    };

    RemoteConfigurationCDN();
    ~RemoteConfigurationCDN() override;
    RemoteConfigurationCDN(const RemoteConfigurationCDN&) = delete;
    RemoteConfigurationCDN& operator=(const RemoteConfigurationCDN&) = delete;

    void Resolve(const char* address, const RemoteConfigCheckChangeDelegate& checkChange,
                 const RemoteConfigResolvedDelegate& resolved) override;
    void Update() override;
    void OnHttpResponse(HttpRequest* request, HttpResponse* response);

    int GetState() const { return m_state; }

    // The two base URLs ("http://host/"); until set, the build's. Tests point them at their peers.
    static void SetBaseUrls(const char* first, const char* second);
    // Seconds a request may take; the build's default is generous, tests use a short one.
    static void SetTimeoutSeconds(int seconds);
    // The "expire" member as seconds of validity: 60 through 3600, whatever number it holds.
    static unsigned int ClampExpire(double seconds);

private:
    void Fail();

    int m_state = State_Idle;
    RemoteConfigCheckChangeDelegate m_checkChange;
    RemoteConfigResolvedDelegate m_resolved;
    HttpClient* m_client;
    unsigned long long m_expiry = 0;
    std::string m_address;
    RemoteConfigEnvelope::SignedPayload m_payload;
    bool m_reported = false;
};
} // namespace Plinth
