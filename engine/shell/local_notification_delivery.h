#pragma once

// What the application delegate does with the local notifications the system hands it: the one
// the player opened the application from waits until the game's start-up has its providers
// listening, then goes out once; after that each notification that falls due while the game runs
// goes out at the frame it does. Each goes to the application's local-notification event as a
// NotificationPayload. Main thread only.

#include "engine/platform/kits/notifications/local_notification_center.h"

#include <vector>

namespace Plinth
{
class LocalNotificationDelivery
{
public:
    explicit LocalNotificationDelivery(Kits::LocalNotificationCenter& center) : m_center(center) {}

    // As the application launches: what fell due while it was away leaves the schedule.
    void Launch();
    // Each frame; nothing goes out before the game is ready.
    void Frame(bool gameReady);

private:
    void Deliver(const Kits::LocalNotification& notification);

    Kits::LocalNotificationCenter& m_center;
    bool m_hasOpened = false;
    Kits::LocalNotification m_opened;
    // Reused from frame to frame.
    std::vector<Kits::LocalNotification> m_due;
};
} // namespace Plinth
