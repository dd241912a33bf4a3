#pragma once

// The platform's local notifications: the game hands the system notifications to show at a time,
// the system keeps them while the game is not running, and tells the application of those that fell
// due: each frame while it runs, and at launch of those that came while it was away (the player
// opened one of them, or none). Main thread only.

#include "engine/platform/app_events.h"

#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Kits
{
// The platform's default notification sound.
constexpr const char* LocalNotificationDefaultSoundName = "default";

struct LocalNotification
{
    // Seconds since 1970.
    double fireTime = 0.0;
    std::string timeZone;
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    // Keys and values as texts, in the order they were given.
    std::vector<std::pair<std::string, std::string>> userInfo;

    // The value of the first pair with the key, or null.
    const std::string* Find(const char* key) const;
};

// A delivered notification as the application's local-notification event carries it: its alert
// body and its user info in order.
NotificationPayload PayloadOf(const LocalNotification& notification);

class LocalNotificationCenter
{
public:
    // This platform's center: the sandbox.
    static LocalNotificationCenter& Get();

    virtual ~LocalNotificationCenter() = default;

    // The device's time, in seconds since 1970, as fire times are counted.
    virtual double Now() = 0;
    // The device's time zone, by name.
    virtual std::string DefaultTimeZone() = 0;

    virtual void ScheduleLocalNotification(const LocalNotification& notification) = 0;
    virtual void CancelAllLocalNotifications() = 0;
    // Soonest first.
    virtual std::vector<LocalNotification> ScheduledLocalNotifications() = 0;

    // What fell due while the application was not running leaves the schedule: the one the player
    // opened it from goes to `opened` (true answered), the others to `shownWhileAway`. Called once,
    // as the application launches.
    virtual bool TakeLaunchNotifications(LocalNotification& opened, std::vector<LocalNotification>& shownWhileAway) = 0;
    // Each frame while the application runs: whether something fell due. Cheap: no allocation.
    virtual bool HasDue() = 0;
    // What fell due, soonest first, out of the schedule and appended to `due`.
    virtual void TakeDue(std::vector<LocalNotification>& due) = 0;
};
} // namespace Kits
} // namespace Plinth
