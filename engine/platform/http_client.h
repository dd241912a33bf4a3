#pragma once

#include "engine/platform/http_request.h"

#include <string>
#include <vector>

namespace Plinth
{

// Each user keeps a client of its own, starts requests on it and calls Update from its own
// per-frame update; a finished request's callback runs inside the owner's next Update.
class HttpClient
{
public:
    // The platform's client; the caller owns it.
    static HttpClient* CreateInstance();

    virtual ~HttpClient() = default;
    virtual void Initialize() {}
    virtual void Destroy() {}
    virtual void Update() {}
    virtual void BeginRequest(const HttpRequest& /*request*/) {}
    virtual bool HasPendingRequests() = 0;

    // Sent with every request the client begins, after the request's own.
    void AddCookie(const char* cookie)
    {
        if (cookie != nullptr)
            m_cookies.emplace_back(cookie);
    }

protected:
    std::vector<std::string> m_cookies;
};

} // namespace Plinth
