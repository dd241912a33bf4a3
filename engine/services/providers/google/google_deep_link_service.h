#pragma once

// The Google provider's deep-link service: a deep-link id that came through a Google post or
// request (the installation's among them) is the Base64 text of key:value pairs separated by
// commas; the pairs whose key the whitelist names become options, marked as coming from a Google
// request, for the game's deep-link callbacks. Main thread only.
//
// Anyone who can post a link writes these options ("giveCurrency", "giveItem" among them): a
// receiver takes them as hints and must never grant anything on a link's word alone.

#include "engine/services/service_interfaces.h"

#include <string>
#include <vector>

namespace Plinth
{
class Google;

class GoogleDeepLinkService : public IDeepLinkService
{
public:
    using ActionCallback = Delegate<void(DeepLinkOptions)>;

    explicit GoogleDeepLinkService(Google* google);

    // The base's switch, then the Google object's deep links and the configured whitelist.
    bool Initialise() override;
    const AsciiString& GetProviderName() const override;

    void SetDeepLinkActionCallback(const ActionCallback& callback) override { m_actionCallback = callback; }
    void AddDeepLinkActionCallback(const ActionCallback& callback) override;
    void RemoveDeepLinkActionCallback(const ActionCallback& callback) override;
    void AddDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback) override;
    void RemoveDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback) override;
    void AddDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback) override;
    void RemoveDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback) override;

    // The receiver the Google object is given.
    void ProcessDeepLinkData(const char* deepLinkId);

    // The id's text: percent-decoded with "+" kept (it is one of Base64's letters), then
    // Base64-decoded up to its first zero byte.
    static std::string DecodeDeepLinkId(const char* deepLinkId);
    // The whitelisted options of the decoded text, without the source; empty when none passes.
    static DeepLinkOptions ReadOptions(const std::string& text, const std::vector<std::string>& whitelist);

    const std::vector<std::string>& GetWhitelist() const { return m_whitelist; }

private:
    Google* m_google;
    ActionCallback m_actionCallback;
    std::vector<ActionCallback> m_actionCallbacks;
    std::vector<Delegate<void(DeepLinkOptions**, unsigned int)>> m_arrayCallbacks;
    std::vector<Delegate<void(const char*)>> m_asynchronousCallbacks;
    std::vector<std::string> m_whitelist;
};
} // namespace Plinth
