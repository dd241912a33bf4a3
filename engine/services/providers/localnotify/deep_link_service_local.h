#pragma once

// Deep links from the local notifications the player opens: each numbered user-data entry whose
// number the key mapping names, under a whitelisted option name, becomes that option, and every
// such link says it came from a local notification. The mapping and the whitelist are the
// provider file's "IDeepLinkService" element's ("keyMapping" key and value, "whitelistItem"
// value) over four defaults. Main thread only.
//
// The options hand on what the notification's file holds ("giveCurrency", "giveItem" among them);
// the player can edit that file, so a receiver must never grant anything on a link's word alone.

#include "engine/services/deep_link_callbacks.h"
#include "engine/services/service_interfaces.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class DeepLinkService_Local : public IDeepLinkService
{
public:
    using ActionCallback = Delegate<void(DeepLinkOptions)>;

    DeepLinkService_Local();

    bool Initialise() override;
    const AsciiString& GetProviderName() const override;

    void SetDeepLinkActionCallback(const ActionCallback& callback) override;
    void AddDeepLinkActionCallback(const ActionCallback& callback) override;
    void RemoveDeepLinkActionCallback(const ActionCallback& callback) override;

    void LocalReceivedCallback(const LocalNotificationData& data);

    const std::vector<std::string>& GetWhitelist() const { return m_whitelist; }
    const std::map<int, std::string>& GetKeyMapping() const { return m_keyMapping; }

private:
    DeepLinkActionCallbacks m_callbacks;
    std::vector<std::string> m_whitelist;
    std::map<int, std::string> m_keyMapping;
};
} // namespace Plinth
