/*
 * Passes the game's schedule and cancel requests straight to the platform layer, and passes
 * delivered notifications back through one stored callback.
 */
#include "engine/services/providers/localnotify/notification_service_local.h"

#include "engine/services/providers/localnotify/platform_local_notification.h"
#include "engine/services/providers/localnotify/provider_local_notify.h"

namespace Plinth
{
void NotificationService_Local::SetNotificationReceivedCallback(Delegate1<void, LocalNotificationData> callback)
{
    // A single slot: setting a callback replaces the previous one.
    m_receivedCallback = callback;
}

void NotificationService_Local::ScheduleNotification(LocalNotificationData& data)
{
    LocalNotification_IOS::ScheduleNotification(data);
}

void NotificationService_Local::CancelAllNotifications()
{
    LocalNotification_IOS::CancelAllNotifications();
}

const AsciiString& NotificationService_Local::GetProviderName() const
{
    static const AsciiString s_name(Provider_LocalNotify::GetStaticProviderName());
    return s_name;
}

void NotificationService_Local::LocalReceivedCallback(LocalNotificationData data)
{
    // Until a callback is set, a delivered notification is dropped here rather than kept for
    // later.
    if (!m_receivedCallback.IsEmpty())
        m_receivedCallback.Call(data);
}
} // namespace Plinth
