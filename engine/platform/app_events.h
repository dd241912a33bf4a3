#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/platform/orientation.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
// The application's life cycle, rotations, notifications and URL openings, as lists anyone may
// subscribe to. The shell and the orientation functions raise them, never while holding a lock of
// their own. Main thread only.
class AppEvents
{
public:
    static AppEvents* GetInstance();

    AppEvents(const AppEvents&) = delete;
    AppEvents& operator=(const AppEvents&) = delete;

    // Raised only once the game is initialised.
    DelegateEvent<void()> OnEnterBackground;
    DelegateEvent<void()> OnEnterForeground;
    // After the game's Paused / UnPaused.
    DelegateEvent<void()> OnResignActive;
    DelegateEvent<void()> OnBecomeActive;
    // Listeners start from allowed = true and may refuse; the value after the dispatch answers.
    DelegateEvent<void(Orientation, bool&)> OnIsOrientationSupported;
    DelegateEvent<void(Orientation to, Orientation from, float duration)> OnOrientationWillChange;
    DelegateEvent<void(Orientation now, Orientation from)> OnOrientationDidChange;
    bool m_floatEventFlag = false;
    DelegateEvent<void(float)> OnFloatEvent;
    DelegateEvent<void(int level)> OnMemoryWarning;
    // Cleared before each URL dispatch; a listener sets it to make the opening report failure.
    bool m_urlOpenRefused = false;
    DelegateEvent<void(const char* url, const char* sourceApplication)> OnOpenURL;
    DelegateEvent<void(void* deviceToken)> OnRegisteredForRemoteNotifications;
    DelegateEvent<void(void* userInfo)> OnRemoteNotification;
    DelegateEvent<void(void* notification)> OnLocalNotification;
    DelegateEvent<void(void* error)> OnRemoteNotificationRegistrationFailed;

private:
    AppEvents() = default;
};

// A remote notification's payload as the engine keeps it.
struct PushNotificationData
{
    // False when the application was inactive as the payload was read: launching, or being brought
    // forward by the user opening the notification.
    bool m_receivedWhileRunning = false;
    int m_source = 0; // 2 once read from a remote notification
    AsciiString m_alert;
    AsciiString m_p;
    AsciiString m_s;
    AsciiString m_t;
    std::map<int, AsciiString> m_options;
    std::map<AsciiString, AsciiString> m_extras;
};

// One local notification: what the game schedules, and what a receiver hears of one delivered.
struct LocalNotificationData
{
    // Seconds from now until it fires; 0 when read from a delivered notification.
    int m_delaySeconds = 0;
    // The game's name for it; not restored on receipt (it arrives as the value of key 0).
    std::string m_identifier;
    std::string m_body;
    // Extra values by number; the deep links translate the numbers into option names.
    std::map<int, AsciiString> m_userData;
};

// What a notification payload is on this platform: a dictionary whose entries keep the order the
// platform lists them in, each value held as the text the platform would describe it with; an
// entry may itself be a dictionary ("aps" holds "alert"). The userInfo and notification pointers
// of the functions and lists here point to one of these.
struct NotificationPayload
{
    struct Entry
    {
        std::string m_key;
        std::string m_value;
        std::vector<Entry> m_children;
    };
    std::vector<Entry> m_entries;
    // For a local notification: its alert body.
    std::string m_alertBody;

    // The first entry with the key, or null.
    static const Entry* Find(const std::vector<Entry>& entries, const char* key);
    const Entry* Find(const char* key) const { return Find(m_entries, key); }
};

// Whether the application is active when a payload is read; the shell keeps it current.
void SetApplicationActiveForNotifications(bool active);

void ExtractRemoteNotificationData(void* userInfo, PushNotificationData& out);
void ExtractLocalNotificationData(void* notification, LocalNotificationData& out);

// A notification's numeric key from its text: leading blanks, an optional sign, then decimal digits.
// Text without digits, and a number past the int range, give 0: the texts come from files the
// player can edit.
int ReadNotificationKey(const char* text);

// A URL that opened the application, held until the game is ready to hear of it.
namespace HandleOpenURL
{
extern std::string s_url;
extern std::string s_sourceApp;
extern std::vector<Delegate1<void, const char*>> s_callbacks;
extern bool s_hasNotified;

// Keeps the URL; delivered at once when the game has already asked for openings.
void OpenedFromURL(const char* url);
// A null application changes nothing.
void SetSourceApp(const char* app);
// From now on openings are delivered as they come; a held URL is delivered now.
void NotifyOfOpen();
void RegisterCallback(const Delegate1<void, const char*>& callback);
// Takes every registration equal to the callback out; one taken out during a delivery is not
// called by it, so its owner may go at once.
void UnregisterCallback(const Delegate1<void, const char*>& callback);
} // namespace HandleOpenURL

// What the application delegate's URL callbacks do: raises OnOpenURL, then hands the URL to
// HandleOpenURL. False when a listener refused the opening.
bool DispatchOpenURL(const char* url, const char* sourceApplication);
} // namespace Plinth
