#include "engine/services/service_aggregates.h"
#include "engine/shell/plinth_app_delegate.h"

#include "engine/audio/openal_mixer_out.h"
#include "engine/core/type_info.h"
#include "engine/platform/http_url_cache.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/orientation.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/web_helpers.h"
#include "engine/render/gl_calls.h"
#include "engine/services/providers/apple/payment_observer.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_view_controller.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace
{
// The shared URL cache: 2 MiB in memory, 16 MiB on disk.
constexpr size_t c_urlCacheMemoryBytes = 2097152;
constexpr size_t c_urlCacheDiskBytes = 16777216;

// Draw calls and GL state changes since the last report, that is in the frame just drawn; the state
// caches keep repeated state out of the second count.
void AppendDisplayFrameStats(std::string& line)
{
    static uint64_t s_reportedDraws = 0;
    static uint64_t s_reportedStates = 0;
    const uint64_t draws = Plinth::GL::GetDrawCallCount();
    const uint64_t states = Plinth::GL::GetTotalCallCount();
    // The counters may have been reset meanwhile.
    if (draws < s_reportedDraws || states < s_reportedStates)
        s_reportedDraws = s_reportedStates = 0;
    char text[64];
    std::snprintf(text, sizeof(text), " draw calls %llu gl state changes %llu",
                  static_cast<unsigned long long>(draws - s_reportedDraws),
                  static_cast<unsigned long long>(states - s_reportedStates));
    line.append(text);
    s_reportedDraws = draws;
    s_reportedStates = states;
}

PlinthAppDelegate* g_sharedInstance = nullptr;

// A JSON payload as the platform's dictionary: members in order, nested objects as children,
// every other value as the text it would be described with (numbers in decimal).
void _ReadPayload(const Json::Value& object, std::vector<Plinth::NotificationPayload::Entry>& entries)
{
    for (Json::Value::const_iterator it = object.begin(); it != object.end(); ++it)
    {
        Plinth::NotificationPayload::Entry entry;
        entry.m_key = it.name();
        if (it->isObject())
            _ReadPayload(*it, entry.m_children);
        else if (it->isString())
            entry.m_value = it->asString();
        else if (it->isIntegral() || it->isDouble() || it->isBool())
            entry.m_value = it->asString();
        entries.push_back(entry);
    }
}

bool _ParsePayload(const char* json, Plinth::NotificationPayload& payload)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const char* end = json + std::char_traits<char>::length(json);
    if (!reader->parse(json, end, &root, &errors) || !root.isObject())
        return false;
    _ReadPayload(root, payload.m_entries);
    return true;
}
} // namespace

PlinthAppDelegate::PlinthAppDelegate()
{
    if (g_sharedInstance == nullptr)
        g_sharedInstance = this;
}

PlinthAppDelegate::~PlinthAppDelegate()
{
    if (g_sharedInstance == this)
        g_sharedInstance = nullptr;
}

PlinthAppDelegate* PlinthAppDelegate::sharedInstance()
{
    return g_sharedInstance;
}

PlinthViewController* PlinthAppDelegate::viewController() const
{
    return PlinthViewController::mainInstance();
}

Plinth::PlinthGame* PlinthAppDelegate::game() const
{
    PlinthViewController* controller = viewController();
    return controller != nullptr ? controller->game() : nullptr;
}

bool PlinthAppDelegate::isGameInitialised() const
{
    PlinthViewController* controller = viewController();
    return controller != nullptr && controller->isGameInitialised();
}

// There is no store observer or Bluetooth restoration on this platform: the classes the launch would
// look up by name are absent and skipped.
bool PlinthAppDelegate::didFinishLaunchingWithOptions(const Plinth::NotificationPayload* remoteNotification)
{
    if (remoteNotification == nullptr)
        return true;
    // Recorded for the push services, and kept for the push-notification service, which reads it
    // once it starts.
    m_launchNotification = Plinth::PushNotificationData();
    Plinth::ExtractRemoteNotificationData(const_cast<Plinth::NotificationPayload*>(remoteNotification),
                                          m_launchNotification);
    Plinth::PushServiceAggregate::SetLaunchedFromPushData(m_launchNotification);
    m_hasLaunchNotification = true;
    return true;
}

bool PlinthAppDelegate::takeLaunchNotification(Plinth::PushNotificationData& out)
{
    if (!m_hasLaunchNotification)
        return false;
    out = m_launchNotification;
    m_launchNotification = Plinth::PushNotificationData();
    m_hasLaunchNotification = false;
    return true;
}

bool PlinthAppDelegate::DidFinishLaunching(Plinth::Linux::Application& application,
                                           const Plinth::Linux::LaunchOptions& options)
{
    // Every HTTP client of the engine answers fresh GETs from here before it goes to the network.
    Plinth::HttpUrlCache::SetShared(new Plinth::HttpUrlCache(c_urlCacheMemoryBytes, c_urlCacheDiskBytes,
                                                             application.GetCachesPath() + "/nsurlcache"));
    // The payment queue's listener exists before any service does, so that what the queue holds
    // from an earlier launch waits for the purchase service instead of being lost.
    Plinth::PaymentObserverRegister::Register();
    // The host's per-frame statistics line (--stats) carries the display's counters too.
    application.SetStatsReporter([](void*, std::string& line) { AppendDisplayFrameStats(line); }, nullptr);
    // What the crash-report client's own launch observer does on the phone.
    Plinth::CrashReportStartup::StartCrashReporting();

    // The local notifications that came while the game was away: the one opened waits for the game.
    m_localNotifications.Launch();

    Plinth::NotificationPayload payload;
    if (options.m_remoteNotificationJson != nullptr &&
        _ParsePayload(options.m_remoteNotificationJson, payload))
        return didFinishLaunchingWithOptions(&payload);
    return didFinishLaunchingWithOptions(nullptr);
}

void PlinthAppDelegate::applicationWillResignActive()
{
    Plinth::SetApplicationActiveForNotifications(false);
    if (PlinthViewController* controller = viewController())
        controller->resignActive();
}

void PlinthAppDelegate::applicationDidBecomeActive()
{
    Plinth::SetApplicationActiveForNotifications(true);
    if (PlinthViewController* controller = viewController())
        controller->becameActive();
    // The output resumes once everything listening for the activation has heard of it, and also
    // when the view controller had nothing to un-pause: an interruption can come and go while the
    // application stays active.
    Plinth::Audio::GameBecameActive();
}

void PlinthAppDelegate::applicationDidEnterBackground()
{
    Plinth::PlinthGame* theGame = game();
    if (theGame == nullptr || !isGameInitialised())
        return;
    Plinth::AppEvents::GetInstance()->OnEnterBackground.Dispatch();
    if (!theGame->WantsBackgroundFrames())
        return;
    m_backgroundTimerRunning = true;
    if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
    {
        m_backgroundTimer =
            application->StartRepeatingTimer(c_backgroundFrameInterval, &_BackgroundTimerFired, this);
        m_backgroundTask = application->BeginBackgroundTask(&_BackgroundTaskExpired, this);
    }
}

void PlinthAppDelegate::_BackgroundTimerFired(void* user)
{
    static_cast<PlinthAppDelegate*>(user)->doBackgroundFrame();
}

// The timer keeps running: only the task is over.
void PlinthAppDelegate::_BackgroundTaskExpired(void* user)
{
    PlinthAppDelegate* delegate = static_cast<PlinthAppDelegate*>(user);
    if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
        application->EndBackgroundTask(delegate->m_backgroundTask);
    delegate->m_backgroundTask = 0;
    Plinth::PlatformLog("******************");
    Plinth::PlatformLog("******************");
    Plinth::PlatformLog("  APP TIMED OUT  ");
    Plinth::PlatformLog("******************");
    Plinth::PlatformLog("******************");
}

void PlinthAppDelegate::doBackgroundFrame()
{
    Plinth::PlinthGame* theGame = game();
    if (theGame == nullptr)
        return;
    theGame->Update(c_backgroundFrameInterval);
    if (!theGame->WantsBackgroundFrames())
    {
        stopBackgroundTimer();
        if (m_backgroundTask != 0)
        {
            if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
                application->EndBackgroundTask(m_backgroundTask);
            m_backgroundTask = 0;
        }
    }
}

void PlinthAppDelegate::applicationWillEnterForeground()
{
    stopBackgroundTimer();
    if (isGameInitialised())
        Plinth::AppEvents::GetInstance()->OnEnterForeground.Dispatch();
}

void PlinthAppDelegate::applicationWillTerminate()
{
    Plinth::PlatformLog("terminating");
    stopBackgroundTimer();
    if (PlinthViewController* controller = viewController())
    {
        controller->destroyGame();
        controller->releaseView();
    }
}

void PlinthAppDelegate::applicationDidReceiveMemoryWarning()
{
    if (PlinthViewController* controller = viewController())
        controller->didReceiveMemoryWarning();
}

bool PlinthAppDelegate::openURL(const char* url, const char* sourceApplication)
{
    return Plinth::DispatchOpenURL(url, sourceApplication);
}

unsigned int PlinthAppDelegate::supportedInterfaceOrientationsForWindow() const
{
    return Plinth::PlatformOrientation::MaskAll;
}

void PlinthAppDelegate::stopBackgroundTimer()
{
    m_backgroundTimerRunning = false;
    if (m_backgroundTimer != 0)
    {
        if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
            application->StopTimer(m_backgroundTimer);
        m_backgroundTimer = 0;
    }
}
