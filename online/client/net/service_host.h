#pragma once

// What service calls and the server clock need of the client that owns them. The client object
// derives from this and supplies its settings, platform, queue and listeners; the call counter, the
// window after a 503 and the rule on which universes may carry calls live here, so that every client
// applies them the same way.

#include <cstdint>
#include <set>
#include <string>

namespace Aerie
{

class IPlatform;
class RequestQueue;

class ServiceHost
{
public:
    ServiceHost() = default;
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;
    virtual ~ServiceHost();

    virtual IPlatform* GetPlatform() = 0;
    virtual RequestQueue* GetRequestQueue() = 0;
    // The base URL of the service, ending with "/" once set; "" while there is none.
    virtual const char* GetUniverse() = 0;
    virtual const char* GetBuildId() = 0;
    virtual const char* GetDeviceId() = 0;
    // The service's clock in whole seconds.
    virtual uint32_t GetServerTime() = 0;
    // Tells every listener of the client that the service asked for a new device id.
    virtual void NotifyRegenerateDeviceIdRequested() = 0;

    // The device's locale tag, or "en-US" when the platform has none.
    const char* GetLocale();

    // The next call number: 0 for the first call of a client.
    int32_t TakeCallNumber() { return m_callCounter++; }

    // False from a 503 until 60 seconds of server time have passed.
    bool IsServiceAvailable();
    void MarkServiceUnavailable();

    // Whether requests may go to this base URL. Calls carry tokens and passwords under a key that
    // ships with the game, so only TLS protects them: "https://" for every host, plain "http://" only
    // for a loopback one. A refused universe is logged once.
    bool IsUniverseAllowed(const char* universe);

private:
    int32_t m_callCounter = 0;
    uint32_t m_unavailableUntil = 0;
    std::set<std::string> m_refusedUniverses;
};

// True for "https://<host>..." and for "http://" with the host "localhost", 127.x.x.x or [::1].
// A URL with credentials before its host ("user@host") is refused: what follows the "@" is the host.
bool IsSecureOrLoopbackUrl(const char* url);

} // namespace Aerie
