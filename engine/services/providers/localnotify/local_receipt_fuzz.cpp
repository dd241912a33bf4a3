// Feeds any bytes, as a delivered notification's body and user info, to what the provider does on
// receipt: the platform payload read into the record, then the deep-link options made from it.

#include "engine/platform/app_events.h"
#include "engine/services/providers/localnotify/deep_link_service_local.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void Hear(Plinth::DeepLinkOptions options)
{
    if (options.m_parameters[Plinth::IDeepLinkServiceAggregate::ORIGINAL_SOURCE] != "local_notification")
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines: the body first, then keys and values in turn.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Plinth::NotificationPayload payload;
    size_t start = 0;
    bool first = true;
    Plinth::NotificationPayload::Entry entry;
    bool haveKey = false;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (first)
            payload.m_alertBody = line;
        else if (!haveKey)
            entry.m_key = line;
        else
        {
            entry.m_value = line;
            payload.m_entries.push_back(entry);
        }
        haveKey = !first && !haveKey;
        first = false;
        start = end + 1;
    }

    Plinth::LocalNotificationData read;
    read.m_delaySeconds = 5;
    Plinth::ExtractLocalNotificationData(&payload, read);
    if (read.m_delaySeconds != 0 || read.m_body != payload.m_alertBody || read.m_userData.size() > payload.m_entries.size())
        __builtin_trap();
    for (const Plinth::NotificationPayload::Entry& each : payload.m_entries)
    {
        if (read.m_userData.count(Plinth::ReadNotificationKey(each.m_key.c_str())) != 1)
            __builtin_trap();
    }
    static Plinth::DeepLinkService_Local s_links;
    s_links.SetDeepLinkActionCallback(Plinth::Delegate<void(Plinth::DeepLinkOptions)>(&Hear));
    s_links.LocalReceivedCallback(read);
    return 0;
}
