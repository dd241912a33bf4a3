// A child program of the notifications kit's kill test: reschedules its reminders over and over as
// the game does when it pauses (cancel all, then five new ones named after the round), printing
// the round's number once its last reminder is written. The test kills it at random moments and
// reads what it left.
//
// Usage: notifications_rescheduler DOCUMENTS_FOLDER

#include "engine/platform/kits/notifications/notifications_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <cstdio>
#include <string>

using namespace Plinth::Kits;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: notifications_rescheduler DOCUMENTS_FOLDER\n");
        return 2;
    }
    SetSandboxFolders(argv[1], argv[1]);
    NotificationsSandbox& sandbox = NotificationsSandbox::Get();
    sandbox.SetClockForTesting([] { return 1.0e9; });
    for (long long round = 1;; ++round)
    {
        sandbox.CancelAllLocalNotifications();
        for (int item = 0; item < 5; ++item)
        {
            LocalNotification notification;
            notification.fireTime = 1.0e9 + 60.0 * (item + 1);
            notification.timeZone = "UTC";
            notification.alertBody = "round " + std::to_string(round) + " item " + std::to_string(item);
            notification.soundName = LocalNotificationDefaultSoundName;
            notification.userInfo = {{"0", "Hooray!"}, {"identifier", "reminder" + std::to_string(item)}};
            sandbox.ScheduleLocalNotification(notification);
        }
        std::printf("%lld\n", round);
        std::fflush(stdout);
    }
}
