#pragma once

#include "engine/platform/app_events.h"
#include "engine/platform/linux/host_events.h"
#include "engine/shell/local_notification_delivery.h"

class PlinthViewController;

namespace Plinth
{
class PlinthGame;
}

// The application's life cycle turned into calls of the game contract and the application events.
// Main thread only.
class PlinthAppDelegate
{
public:
    PlinthAppDelegate();
    ~PlinthAppDelegate();

    PlinthAppDelegate(const PlinthAppDelegate&) = delete;
    PlinthAppDelegate& operator=(const PlinthAppDelegate&) = delete;

    static PlinthAppDelegate* sharedInstance();

    PlinthViewController* viewController() const;
    PlinthViewController* getRootViewController() const { return viewController(); }
    // Null without a view controller.
    Plinth::PlinthGame* game() const;
    bool isGameInitialised() const;

    // A launch from a remote notification carries its payload; otherwise null.
    bool didFinishLaunchingWithOptions(const Plinth::NotificationPayload* remoteNotification);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();
    // False when a listener refused the opening. The source application may be null.
    bool openURL(const char* url, const char* sourceApplication);
    unsigned int supportedInterfaceOrientationsForWindow() const;

    // The host's launch (through PlinthHostEvents). A remote-notification launch payload arrives
    // as a JSON object.
    bool DidFinishLaunching(Plinth::Linux::Application& application,
                            const Plinth::Linux::LaunchOptions& options);

    // The push notification the application was launched from, for the push-notification service:
    // true once with its data, then false until another launch payload arrives.
    bool takeLaunchNotification(Plinth::PushNotificationData& out);

    // Each frame: the local notifications that fell due, and the one the application was opened
    // from, go to the local-notification event once the game is initialised.
    void deliverLocalNotifications() { m_localNotifications.Frame(isGameInitialised()); }

    // Background frames: while the timer runs the host calls doBackgroundFrame every 1/30 s.
    bool isBackgroundTimerRunning() const { return m_backgroundTimerRunning; }
    void doBackgroundFrame();
    static constexpr float c_backgroundFrameInterval = 1.0f / 30.0f;

private:
    void stopBackgroundTimer();

    static void _BackgroundTimerFired(void* user);
    static void _BackgroundTaskExpired(void* user);

    Plinth::LocalNotificationDelivery m_localNotifications{Plinth::Kits::LocalNotificationCenter::Get()};
    Plinth::PushNotificationData m_launchNotification;
    bool m_hasLaunchNotification = false;
    bool m_backgroundTimerRunning = false;
    unsigned int m_backgroundTimer = 0;
    unsigned int m_backgroundTask = 0;
};
