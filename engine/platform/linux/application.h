#pragma once

// The platform this engine was designed around hands an application three things: an application
// object that reports the life cycle to a delegate, a GL view with a frame loop that calls a view
// controller's update and draw, and touches. The host headers are that platform for Linux. Two
// hosts give it: a windowed one (an SDL2 window) and a headless one (an EGL pbuffer on Mesa's
// surfaceless platform, a scripted timeline of events, chosen frames saved as PNG). Both run the
// same frame loop; only where the surface and the events come from differs. Here the three reach
// the application through one interface, IHostEvents (host_events.h).
//
// Everything here runs on the main thread, which is also the render thread.

#include "engine/platform/linux/folders.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

class View;

// The running application, the host's counterpart of the platform's application object. Exists
// while ApplicationMain runs.
class Application
{
public:
    // Null outside ApplicationMain.
    static Application* GetShared();

    const Options& GetOptions() const { return m_options; }
    bool IsHeadless() const { return m_headless; }
    View& GetView() { return *m_view; }

    // Folders, created on first request (the bundle is only read, never created).
    const std::string& GetBundlePath() const { return m_folders.m_bundle; }
    const std::string& GetDocumentsPath();
    const std::string& GetCachesPath();
    // The device identifier kept under the documents folder (empty when it cannot be kept).
    const std::string& GetDeviceId();
    // Replaces the kept identifier with a new one; false (the old one kept) when it cannot be written.
    bool RegenerateDeviceId();

    // Frames the loop has run so far (the number of the frame being run while inside one).
    uint64_t GetFrameNumber() const { return m_frameNumber; }
    // Ends the loop after the current frame; WillTerminate follows.
    void RequestTermination() { m_terminationRequested = true; }
    // The same for an application that cannot do what it was asked to: the run then returns 1.
    void RequestFailedTermination()
    {
        m_failed = true;
        m_terminationRequested = true;
    }
    bool IsTerminationRequested() const { return m_terminationRequested; }
    bool HasFailed() const { return m_failed; }
    bool IsInBackground() const { return m_inBackground; }

    // A repeating timer on the main loop, fired between frames (also while paused or in the
    // background) on the host's clock, at most once per loop pass. Returns an id > 0.
    using TimerCallback = void (*)(void* user);
    unsigned int StartRepeatingTimer(double intervalSeconds, TimerCallback callback, void* user);
    void StopTimer(unsigned int id);

    // Background work has no time limit on this platform: the expiration handler is kept but
    // never called. Returns an id > 0.
    unsigned int BeginBackgroundTask(TimerCallback expiration, void* user);
    void EndBackgroundTask(unsigned int id);

    // Per-frame statistics (--stats): after the frame's own line the host calls this so upper
    // layers can add their counters (draw calls, state changes, allocations) to the same line.
    using StatsReporter = void (*)(void* user, std::string& line);
    void SetStatsReporter(StatsReporter reporter, void* user);

    // ---- used by the hosts ----
    struct Timer
    {
        unsigned int m_id;
        double m_interval;
        double m_next;
        TimerCallback m_callback;
        void* m_user;
    };

    Application(const Options& options, bool headless, const Folders& folders, View& view);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void SetFrameNumber(uint64_t frame) { m_frameNumber = frame; }
    void SetInBackground(bool inBackground) { m_inBackground = inBackground; }
    void RunTimers(double now);
    void ReportStats(std::string& line);

private:
    Options m_options;
    bool m_headless;
    Folders m_folders;
    View* m_view;
    bool m_documentsMade = false;
    bool m_cachesMade = false;
    bool m_deviceIdRead = false;
    std::string m_deviceId;
    uint64_t m_frameNumber = 0;
    bool m_terminationRequested = false;
    bool m_failed = false;
    bool m_inBackground = false;
    double m_now = 0;
    unsigned int m_nextTimerId = 1;
    std::vector<Timer> m_timers;
    unsigned int m_nextTaskId = 1;
    StatsReporter m_statsReporter = nullptr;
    void* m_statsUser = nullptr;
};

// The program's entry: parses the options (--help and --version print and return 0; bad options
// print a message and the usage to stderr and return 2), picks the host (headless when asked or
// when there is no display), runs launch, the frame loop at 60 frames a second until terminated
// or the frame limit, then WillTerminate. Returns 0, or 1 when the run failed (a timeline that
// could not be read, a sound recording that cannot be written, a frame that could not be saved,
// no GL surface, an application that ended with RequestFailedTermination). programUsage, when
// given, is the program's own options' text, printed after the host's usage.
int ApplicationMain(int argc, const char* const* argv, IHostEvents& events, const char* programUsage = nullptr);
// The same with options already parsed (tests). After either returns, the GL context, surface and
// window are gone but the View object stays until the next run, answering HasContext() false, so
// an application that outlives the run may still tear down against it.
int RunApplication(const Options& options, IHostEvents& events);

} // namespace Linux
} // namespace Plinth
