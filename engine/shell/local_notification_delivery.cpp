/*
 * Passes notifications from the center on to the application's local-notification event. Launch
 * has to run before the first Frame, since it fetches the opened notification that Frame sends
 * ahead of the due ones.
 */
#include "engine/shell/local_notification_delivery.h"

#include "engine/platform/app_events.h"

namespace Plinth
{
void LocalNotificationDelivery::Launch()
{
    std::vector<Kits::LocalNotification> shownWhileAway;
    m_hasOpened = m_center.TakeLaunchNotifications(m_opened, shownWhileAway);
}

void LocalNotificationDelivery::Frame(bool gameReady)
{
    if (!gameReady)
        return;
    if (m_hasOpened)
    {
        // Cleared before the dispatch, so that a listener never finds the opened notification
        // still waiting.
        m_hasOpened = false;
        const Kits::LocalNotification opened = std::move(m_opened);
        m_opened = Kits::LocalNotification();
        Deliver(opened);
    }
    if (!m_center.HasDue())
        return;
    m_due.clear();
    m_center.TakeDue(m_due);
    for (const Kits::LocalNotification& notification : m_due)
        Deliver(notification);
}

void LocalNotificationDelivery::Deliver(const Kits::LocalNotification& notification)
{
    // The payload lives on the stack: a listener has to copy what it wants to keep.
    NotificationPayload payload = Kits::PayloadOf(notification);
    AppEvents::GetInstance()->OnLocalNotification.Dispatch(&payload);
}
} // namespace Plinth
