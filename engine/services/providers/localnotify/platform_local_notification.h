#pragma once

// The platform side of the local notifications: records of the game's notifications handed to
// the notifications kit, and the kit's delivered notifications read back. Main thread only.

#include "engine/platform/app_events.h"

namespace Plinth
{
namespace Kits
{
struct LocalNotification;
}

class LocalNotification_IOS
{
public:
    // Fires m_delaySeconds from now on the device's clock, in its time zone, with the body, the
    // default string table's "Open" as its action (empty without one), the default sound, and as
    // user info the user data in key order (keys as signed decimals), then "identifier".
    static void ScheduleNotification(const LocalNotificationData& data);
    static void CancelAllNotifications();

    // The kit's record for the data as scheduled at `now` (seconds since 1970), time zone aside.
    static Kits::LocalNotification MakeNotification(const LocalNotificationData& data, double now);
};
} // namespace Plinth
