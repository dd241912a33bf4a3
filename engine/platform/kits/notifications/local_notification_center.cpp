/*
 * Searches a notification's user info, turns a notification into the event's payload, and answers
 * requests for the center with the one sandbox instance.
 */
#include "engine/platform/kits/notifications/local_notification_center.h"

#include "engine/platform/kits/notifications/notifications_sandbox.h"

namespace Plinth
{
namespace Kits
{
const std::string* LocalNotification::Find(const char* key) const
{
    for (const auto& pair : userInfo)
    {
        if (pair.first == key)
            return &pair.second;
    }
    return nullptr;
}

NotificationPayload PayloadOf(const LocalNotification& notification)
{
    NotificationPayload payload;
    payload.m_alertBody = notification.alertBody;
    // Pairs with a repeated key each become an entry, although Find answers only with the first.
    for (const auto& [key, value] : notification.userInfo)
        payload.m_entries.push_back({key, value, {}});
    return payload;
}

LocalNotificationCenter& LocalNotificationCenter::Get()
{
    return NotificationsSandbox::Get();
}
} // namespace Kits
} // namespace Plinth
