#pragma once

// The local notifications on a machine without a notification center: the schedule lives in
// "notifications.json" under the sandbox's documents folder, replaced whole at each change, the
// soonest 64 kept as the handheld platform keeps them. Its clock is the device's, moved by the
// run's answers (--platform-sandbox, member "notifications": "clockOffsetSeconds" and
// "deliverAtLaunch" "latest" or "none"), or a test's. The file is the player's to edit: it is read
// with every count and size bounded, and one that does not read is put aside as
// "notifications.json.bad". Main thread only.

#include "engine/platform/kits/notifications/local_notification_center.h"

#include <json/value.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
struct NotificationsAnswers
{
    double clockOffsetSeconds = 0.0;
    // Whether the latest notification that fell due while away is the one the game opens with.
    bool deliverLatestAtLaunch = true;
};

// The answers in the member; anything of the wrong kind is logged and gives the defaults.
NotificationsAnswers ReadNotificationsAnswers(const Json::Value& member);

// The file's bounds: what the sandbox never writes past.
constexpr size_t c_maxScheduledNotifications = 64;
constexpr size_t c_maxNotificationText = 4096;
constexpr size_t c_maxUserInfoPairs = 64;
constexpr size_t c_maxNotificationsFileBytes = 2 * 1024 * 1024;

// The file's text to its notifications, soonest first (equal times keep the file's order); false,
// with the reason in `error`, for text that is not such a file or goes past a bound.
bool ParseScheduledNotifications(const std::string& text, std::vector<LocalNotification>& out, std::string& error);
std::string WriteScheduledNotifications(const std::vector<LocalNotification>& scheduled);

class NotificationsSandbox : public LocalNotificationCenter
{
public:
    static NotificationsSandbox& Get();

    double Now() override;
    std::string DefaultTimeZone() override;
    void ScheduleLocalNotification(const LocalNotification& notification) override;
    void CancelAllLocalNotifications() override;
    std::vector<LocalNotification> ScheduledLocalNotifications() override;
    bool TakeLaunchNotifications(LocalNotification& opened, std::vector<LocalNotification>& shownWhileAway) override;
    bool HasDue() override;
    void TakeDue(std::vector<LocalNotification>& due) override;

    // The run's answers are read at first use unless set here.
    void SetAnswers(const NotificationsAnswers& answers);
    // Seconds since 1970 before the answers' offset; empty goes back to the device's clock.
    void SetClockForTesting(std::function<double()> clock);
    // Forgets the schedule read, the answers and the clock, as a new launch would: the file is read
    // again at the next use. For tests.
    void Reset();
    // The file: empty when there is no documents folder.
    std::string FilePath() const;

private:
    NotificationsSandbox() = default;
    const NotificationsAnswers& GetAnswers();
    void EnsureLoaded();
    void Save();
    // Moves the due ones, soonest first, out of the schedule and onto `due`; false when none was.
    bool TakeDueInto(std::vector<LocalNotification>& due);

    bool m_loaded = false;
    bool m_answersSet = false;
    NotificationsAnswers m_answers;
    std::function<double()> m_clock;
    // Soonest first.
    std::vector<LocalNotification> m_scheduled;
};
} // namespace Kits
} // namespace Plinth
