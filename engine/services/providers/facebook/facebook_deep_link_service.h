#pragma once

// The Facebook provider's deep-link service: a URL that opens the game from a Facebook request
// notification leaves its request ids here, and they go with a Facebook token to the online
// service's "processNotifications" for the default user. Without a token the dashboard's social
// log-in page opens first and the ids follow once it is dismissed with a token. The deep-link
// callbacks are kept and never called.

#include "engine/services/dashboard_launch_context.h"
#include "engine/services/service_interfaces.h"

#include <string>
#include <vector>

namespace Plinth
{
class Facebook;

class FacebookDeepLinkService : public IDeepLinkService
{
public:
    static FacebookDeepLinkService* s_instance;

    explicit FacebookDeepLinkService(Facebook* facebook);
    ~FacebookDeepLinkService() override;
    FacebookDeepLinkService(const FacebookDeepLinkService&) = delete;
    FacebookDeepLinkService& operator=(const FacebookDeepLinkService&) = delete;

    const AsciiString& GetProviderName() const override;

    void SetDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback) override { m_action = callback; }
    void AddDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback) override;
    void RemoveDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback) override;
    void AddDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback) override;
    void RemoveDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback) override;
    void AddDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback) override;
    void RemoveDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback) override;

    void HandleDeepLinkURL(const char* url);
    // Keeps the request ids of a request-notification URL and gives the token it carries; false
    // for any other URL, which leaves the ids as they were.
    bool ParseURL(const char* url, std::string& token);
    void ProcessCachedRequests(const char* token);
    void ShowAEUISocialLogin();
    void AEUIDismissed(IDashboardLaunchContext* context);

    const std::vector<std::string>& GetCachedRequestIds() const { return m_cachedRequestIds; }

private:
    Facebook* m_facebook;
    Delegate<void(DeepLinkOptions)> m_action;
    std::vector<Delegate<void(DeepLinkOptions)>> m_actionCallbacks;
    std::vector<Delegate<void(DeepLinkOptions**, unsigned int)>> m_arrayCallbacks;
    std::vector<Delegate<void(const char*)>> m_asynchronousCallbacks;
    std::vector<std::string> m_cachedRequestIds;
};
} // namespace Plinth
