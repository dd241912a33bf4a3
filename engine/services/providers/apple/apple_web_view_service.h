#pragma once

// The platform's web views: named sessions over the game's view, stacked by layer (0 to 2, 2 on
// top) and by order within a layer each time a session is made. Main thread only.

#include "engine/services/service_interfaces.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class AppleWebViewSession;

class AppleWebViewService : public IWebViewService
{
public:
    AppleWebViewService() = default;
    ~AppleWebViewService() override;
    AppleWebViewService(const AppleWebViewService&) = delete;
    AppleWebViewService& operator=(const AppleWebViewService&) = delete;

    bool Initialise() override { return true; }
    const AsciiString& GetProviderName() const override;

    IWebViewSession* CreateSession(const char* name, int layer, int order) override;
    // A session destroyed from inside one of its own callbacks is gone from the service at once
    // and freed when that callback's message returns.
    void DestroySession(IWebViewSession* session) override;
    bool GetViewSize(float& width, float& height) const override;
    int Reserved() const override { return 0; }
    int GetSessionCount() const override { return static_cast<int>(m_sessions.size()); }
    IWebViewSession* GetSession(int index) const override;
    IWebViewSession* GetSession(const char* name) const override;

private:
    void Restack();

    std::map<std::string, AppleWebViewSession*> m_byName;
    // Owned, in creation order.
    std::vector<AppleWebViewSession*> m_sessions;
};
} // namespace Plinth
