// The frame loop both hosts share: launch, then one pass per frame (clock, events, timers, update
// and draw, saved frames, present, pacing), then termination.

#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/platform/linux/app_switch.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/audio_session_linux.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/dns_socket.h"
#include "engine/platform/linux/folders.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/game_pads.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/platform/linux/holding_image.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/platform/linux/host_backend.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/linux/page_link.h"
#include "engine/platform/linux/process_heap.h"
#include "engine/platform/linux/screen_keyboard.h"
#include "engine/platform/linux/screenshot_signal.h"
#include "engine/platform/linux/stop_signals.h"
#include "engine/platform/linux/timeline.h"
#include "engine/platform/linux/view.h"
#include "engine/platform/linux/view_frame.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <memory>
#include <vector>

namespace Plinth
{
namespace Linux
{

namespace
{

constexpr double c_framesPerSecond = 60.0;
constexpr uint64_t c_nanosecondsPerSecond = 1000000000ull;
// Touches of one phase that arrive together go to the application in one call, as the platform's
// touch notices do; more than this many in one burst are split.
constexpr size_t c_touchBatch = 32;

// The highest clock value a fixed clock has handed out. A later fixed run starts from it and the
// guard clock that stays behind never answers less, so the engine's clock never runs backwards
// across runs in one process (tests run several).
std::atomic<uint64_t> s_fixedClockHighWater{0};

// The frame loop moves the clock on; loading workers read it (a texture's upload time, say).
struct FixedClock
{
    uint64_t m_base = 0;
    std::atomic<uint64_t> m_now{0};
    uint64_t m_step = 0;

    static uint64_t Read(void* user) { return static_cast<FixedClock*>(user)->m_now.load(std::memory_order_relaxed); }
};

// The host of the last run, closed. The application outlives the run and may still reach its
// view (its teardown clears the current context), so the view object stays until the next run.
IHost* s_retiredHost = nullptr;

uint64_t GuardClock(void*)
{
    return std::max(Timing::ReadMachineClock(), s_fixedClockHighWater.load(std::memory_order_relaxed));
}

uint64_t ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * c_nanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

void SleepUntil(uint64_t deadline)
{
    timespec at{};
    at.tv_sec = static_cast<time_t>(deadline / c_nanosecondsPerSecond);
    at.tv_nsec = static_cast<long>(deadline % c_nanosecondsPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0)
    {
    }
}

// An open-ended headless run writes what it shows this often, so someone without a display can
// look at it.
constexpr uint64_t c_latestFramePeriod = 10 * c_nanosecondsPerSecond;
// How long a frame of a fixed-clock headless run waits for the workers before it goes on anyway.
constexpr unsigned c_workerWaitMilliseconds = 5000;

PadEvent TimelinePadEvent(const TimelineEvent& event)
{
    PadEvent pad;
    pad.m_pad = static_cast<int32_t>(event.m_pad);
    pad.m_control = event.m_control;
    pad.m_value = event.m_value;
    switch (event.m_type)
    {
    case TimelineEvent::PadAttach:
        pad.m_type = PadEvent::Attached;
        pad.m_sticksAndTriggers = event.m_sticksAndTriggers;
        pad.m_name = event.m_text.empty() ? "Timeline Pad" : event.m_text.c_str();
        break;
    case TimelineEvent::PadRemove:
        pad.m_type = PadEvent::Removed;
        break;
    case TimelineEvent::PadButtonDown:
        pad.m_type = PadEvent::ButtonDown;
        break;
    case TimelineEvent::PadButtonUp:
        pad.m_type = PadEvent::ButtonUp;
        break;
    default:
        pad.m_type = PadEvent::AxisMoved;
        break;
    }
    return pad;
}

class FrameLoop : public IBackendEvents
{
public:
    FrameLoop(const Options& options, IHostEvents& events) : m_options(options), m_events(events)
    {
        m_touches.reserve(c_touchBatch);
    }

    int Run();

    // IBackendEvents
    void HostTouch(uint64_t id, Touch::Phase phase, float x, float y) override
    {
        if (DialogTouch(id, phase, x, y))
            return;
        if (HandleOverlayTouch(id, phase, x, y))
            return;
        const View& view = m_host->GetView();
        x -= view.GetFrameX();
        y -= view.GetFrameY();
        if (!m_touches.empty() && (m_touches.back().m_phase != phase || m_touches.size() == c_touchBatch))
            FlushTouches();
        Touch touch;
        touch.m_id = id;
        touch.m_phase = phase;
        touch.m_x = x;
        touch.m_y = y;
        m_touches.push_back(touch);
    }
    void HostResignActive() override
    {
        FlushTouches();
        m_events.WillResignActive();
    }
    void HostBecomeActive() override
    {
        FlushTouches();
        m_events.DidBecomeActive();
    }
    void HostEnterBackground() override
    {
        FlushTouches();
        m_application->SetInBackground(true);
        m_events.DidEnterBackground();
    }
    void HostEnterForeground() override
    {
        FlushTouches();
        m_events.WillEnterForeground();
        m_application->SetInBackground(false);
    }
    void HostMemoryWarning() override
    {
        FlushTouches();
        m_events.DidReceiveMemoryWarning();
    }
    void HostOpenURL(const char* url) override
    {
        FlushTouches();
        m_events.OpenURL(url);
    }
    void HostTerminate() override
    {
        FlushTouches();
        m_application->RequestTermination();
    }
    void HostKey(const KeyEvent& event) override
    {
        FlushTouches();
        if (DialogKey(event))
            return;
        m_events.OnKey(event);
    }
    void HostText(const char* utf8) override
    {
        FlushTouches();
        // Typing belongs to the dialog while one is up, and it takes no text; so does the text of
        // the key press that answered the last one.
        if (DialogPresenter::Get().IsPresenting() || m_dialogKeyTyped)
            return;
        m_events.OnText(utf8 != nullptr ? utf8 : "");
    }
    void HostResized() override
    {
        FlushTouches();
        m_events.ViewDidChangeSize(m_host->GetView());
    }
    // The pads are a list of their own that the engine reads, like the platform's controller
    // framework, rather than events of the application.
    void HostPad(const PadEvent& event) override { GamePads::Get().Handle(event); }
    void HostScreenKeyboard(bool shown, float height) override
    {
        FlushTouches();
        const View& view = m_host->GetView();
        if (shown)
            PostKeyboardShown(height, view.GetBoundsWidth(), view.GetBoundsHeight());
        else
            PostKeyboardHidden(view.GetBoundsWidth(), view.GetBoundsHeight());
    }

private:
    // A touch that goes down on a dialog belongs to it until it ends, even when the dialog was
    // answered meanwhile; touches that were down before the dialog came still reach the game, so
    // it sees every touch it saw begin also end.
    bool DialogTouch(uint64_t id, Touch::Phase phase, float x, float y)
    {
        DialogPresenter& presenter = DialogPresenter::Get();
        const auto owned = std::find(m_dialogTouches.begin(), m_dialogTouches.end(), id);
        if (owned == m_dialogTouches.end())
        {
            if (phase != Touch::Began || !presenter.IsPresenting())
                return false;
            m_dialogTouches.push_back(id);
        }
        else if (phase == Touch::Ended || phase == Touch::Cancelled)
            m_dialogTouches.erase(owned);
        const View& view = m_host->GetView();
        presenter.HandleTouch(phase, x, y, view.GetBoundsWidth(), view.GetBoundsHeight());
        return true;
    }

    // A key that goes down on a dialog belongs to it until it is released, even when that press
    // answered the last dialog: the game never sees its repeats, its release or the text it typed,
    // which comes with the key down in the same batch of events.
    bool DialogKey(const KeyEvent& event)
    {
        DialogPresenter& presenter = DialogPresenter::Get();
        m_dialogKeyTyped = false;
        const auto owned = std::find(m_dialogKeys.begin(), m_dialogKeys.end(), event.m_keyCode);
        const bool held = owned != m_dialogKeys.end();
        const bool freshPress = event.m_down && !event.m_repeat;
        if (held && (!event.m_down || (freshPress && !presenter.IsPresenting())))
            m_dialogKeys.erase(owned);
        // A fresh press with no dialog up is the game's even when the dialog saw that key go down:
        // its release need not have come (a timeline need not write one).
        if (!presenter.IsPresenting() && (!held || freshPress))
            return false;
        if (!held && event.m_down)
            m_dialogKeys.push_back(event.m_keyCode);
        m_dialogKeyTyped = event.m_down;
        presenter.HandleKey(event);
        return true;
    }

    void FlushTouches()
    {
        if (m_touches.empty())
            return;
        m_events.Touches(m_touches.data(), static_cast<unsigned int>(m_touches.size()));
        m_touches.clear();
    }

    bool OpenHost(std::string& error);
    void DeliverTimeline(uint64_t frame);
    bool SaveFrames(uint64_t frame);
    bool SaveFrame(const std::string& path, std::string& error);
    void SaveLatestFrame();
    void SaveAskedFrame(uint64_t frame);
    uint64_t Now() const { return m_fixedClock ? m_fixedClock->m_now.load() : Timing::ReadMachineClock(); }

    const Options& m_options;
    IHostEvents& m_events;
    std::unique_ptr<IHost> m_host;
    bool m_headless = false;
    std::unique_ptr<Application> m_application;
    Timeline m_timeline;
    // The timeline's fingers and the touch ids they have while down.
    uint64_t m_fingerTouchIds[256] = {};
    std::vector<Touch> m_touches;
    std::vector<uint64_t> m_dialogTouches;
    std::vector<int32_t> m_dialogKeys;
    bool m_dialogKeyTyped = false;
    std::unique_ptr<FixedClock> m_fixedClock;
    std::vector<uint8_t> m_pixels;
    // Where an open-ended headless run writes what it shows; empty for every other run.
    std::string m_latestFramePath;
};

bool FrameLoop::OpenHost(std::string& error)
{
    m_headless = m_options.m_headless || !IsDisplayAvailable();
    if (!m_headless)
    {
        m_host = CreateWindowedHost();
        if (m_host->Open(m_options, error))
            return true;
        std::fprintf(stderr, "grave-runner: no window (%s); running headless\n", error.c_str());
        m_headless = true;
    }
    m_host = CreateHeadlessHost();
    return m_host->Open(m_options, error);
}

void FrameLoop::DeliverTimeline(uint64_t frame)
{
    size_t count = 0;
    const TimelineEvent* events = m_timeline.TakeFrame(frame, count);
    const View& view = m_host->GetView();
    for (size_t i = 0; i < count; ++i)
    {
        const TimelineEvent& event = events[i];
        const float x = event.m_x * view.GetBoundsWidth();
        const float y = event.m_y * view.GetBoundsHeight();
        switch (event.m_type)
        {
        case TimelineEvent::TouchDown:
            m_fingerTouchIds[event.m_finger] = NextTouchId();
            HostTouch(m_fingerTouchIds[event.m_finger], Touch::Began, x, y);
            break;
        case TimelineEvent::TouchMove:
            HostTouch(m_fingerTouchIds[event.m_finger], Touch::Moved, x, y);
            break;
        case TimelineEvent::TouchUp:
        case TimelineEvent::TouchCancel:
            HostTouch(m_fingerTouchIds[event.m_finger],
                      event.m_type == TimelineEvent::TouchUp ? Touch::Ended : Touch::Cancelled, x, y);
            m_fingerTouchIds[event.m_finger] = 0;
            break;
        case TimelineEvent::ResignActive:
            HostResignActive();
            break;
        case TimelineEvent::BecomeActive:
            HostBecomeActive();
            break;
        case TimelineEvent::EnterBackground:
            HostEnterBackground();
            break;
        case TimelineEvent::EnterForeground:
            HostEnterForeground();
            break;
        case TimelineEvent::MemoryWarning:
            HostMemoryWarning();
            break;
        case TimelineEvent::OpenURL:
            HostOpenURL(event.m_text.c_str());
            break;
        case TimelineEvent::PageLink:
        {
            // The tap on the link lands after the touches before it, as a real one would.
            FlushTouches();
            const PageLinkFollower follow = GetPageLinkFollower();
            if (follow == nullptr || !follow(event.m_text.c_str()))
                std::fprintf(stderr, "grave-runner: timeline line %u: no web page on screen to follow a link on\n",
                             event.m_line);
            break;
        }
        case TimelineEvent::Terminate:
            HostTerminate();
            break;
        case TimelineEvent::KeyDown:
        case TimelineEvent::KeyUp:
        {
            KeyEvent key;
            key.m_down = event.m_type == TimelineEvent::KeyDown;
            key.m_keyCode = event.m_keyCode;
            HostKey(key);
            break;
        }
        case TimelineEvent::Text:
            HostText(event.m_text.c_str());
            break;
        case TimelineEvent::PadAttach:
        case TimelineEvent::PadRemove:
        case TimelineEvent::PadButtonDown:
        case TimelineEvent::PadButtonUp:
        case TimelineEvent::PadAxisMove:
            HostPad(TimelinePadEvent(event));
            break;
        case TimelineEvent::KeyboardShow:
        case TimelineEvent::KeyboardHide:
            HostScreenKeyboard(event.m_type == TimelineEvent::KeyboardShow, event.m_value);
            break;
        case TimelineEvent::DialogAnswer:
            FlushTouches();
            if (!DialogPresenter::Get().Answer(event.m_button))
                std::fprintf(stderr, "grave-runner: timeline line %u: no dialog with button %d to answer\n",
                             event.m_line, static_cast<int>(event.m_button));
            break;
        }
    }
}

bool FrameLoop::SaveFrame(const std::string& path, std::string& error)
{
    View& view = m_host->GetView();
    if (!view.HasContext() || !view.MakeCurrent())
    {
        error = "no GL context";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, view.GetFrameBuffer());
    if (!ReadFrameBufferRGBA(view.GetDrawableWidth(), view.GetDrawableHeight(), m_pixels))
    {
        error = "the frame could not be read";
        return false;
    }
    return WritePngRGBA(path, m_pixels.data(), view.GetDrawableWidth(), view.GetDrawableHeight(), &error);
}

bool FrameLoop::SaveFrames(uint64_t frame)
{
    bool saved = true;
    for (const FrameSave& save : m_options.m_saveFrames)
    {
        if (save.m_frame != frame)
            continue;
        std::string error;
        if (!SaveFrame(save.m_path, error))
        {
            std::fprintf(stderr, "grave-runner: frame %llu not saved to %s: %s\n",
                         static_cast<unsigned long long>(frame), save.m_path.c_str(), error.c_str());
            saved = false;
        }
    }
    return saved;
}

// A driver waits for the line, then takes the file: it is whole by then.
void FrameLoop::SaveAskedFrame(uint64_t frame)
{
    const std::string folder = m_application->GetCachesPath() + "/screenshots";
    const std::string path = folder + "/frame-" + std::to_string(frame) + ".png";
    const std::string temporary = path + ".part";
    std::string error;
    if (!EnsureFolder(folder))
        error = "the folder cannot be made";
    else if (!SaveFrame(temporary, error) || std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
    else
    {
        std::printf("grave-runner: frame %llu saved to %s\n", static_cast<unsigned long long>(frame), path.c_str());
        std::fflush(stdout);
        return;
    }
    std::fprintf(stderr, "grave-runner: frame %llu not saved to %s%s%s\n", static_cast<unsigned long long>(frame),
                 path.c_str(), error.empty() ? "" : ": ", error.c_str());
}

// Someone may be looking at the picture while it is replaced: it is written beside it and renamed.
void FrameLoop::SaveLatestFrame()
{
    const std::string temporary = m_latestFramePath + ".part";
    std::string error;
    if (!SaveFrame(temporary, error) || std::rename(temporary.c_str(), m_latestFramePath.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "grave-runner: the current frame was not written to %s%s%s\n",
                     m_latestFramePath.c_str(), error.empty() ? "" : ": ", error.c_str());
    }
}

int FrameLoop::Run()
{
    delete s_retiredHost;
    s_retiredHost = nullptr;
    int result = 0;
    std::string error;
    if (!m_options.m_timelinePath.empty() && !m_timeline.LoadFile(m_options.m_timelinePath, error))
    {
        std::fprintf(stderr, "grave-runner: timeline refused: %s\n", error.c_str());
        return 1;
    }
    if (!m_options.m_audioWavPath.empty() &&
        !LinuxAudioSession::CanWriteRecording(m_options.m_audioWavPath, error))
    {
        std::fprintf(stderr, "grave-runner: the sound output cannot be recorded to %s: %s\n",
                     m_options.m_audioWavPath.c_str(), error.c_str());
        return 1;
    }
    // Developer options that point the remote configuration at a peer for this run.
    if (!m_options.m_dnsResolverAddress.empty())
        SetDnsResolverEndpoint(m_options.m_dnsResolverAddress, m_options.m_dnsResolverPort);
    if (m_options.m_reachable)
        SetForcedReachability(kReachabilityViaWiFi);
    if (!OpenHost(error))
    {
        // The application still runs: its view reports that no context can be made, the way a
        // device without GL would. Only frames that were asked for make this a failed run.
        std::fprintf(stderr, "grave-runner: no GL surface: %s\n", error.c_str());
    }

    m_application =
        std::make_unique<Application>(m_options, m_headless, ResolveFolders(m_options), m_host->GetView());
    // Pads, text input and the screen keyboard of an earlier run in this process are gone with
    // its host.
    GamePads::Get().Reset();
    ResetTextInput();
    GamePads::Get().SetSupported(m_host->SupportsGamePads());
    if (m_options.m_frameInterval > 0.0)
    {
        m_fixedClock = std::make_unique<FixedClock>();
        m_fixedClock->m_base = std::max(Timing::ReadMachineClock(), s_fixedClockHighWater.load());
        m_fixedClock->m_now = m_fixedClock->m_base;
        m_fixedClock->m_step = static_cast<uint64_t>(
            m_options.m_frameInterval * static_cast<double>(c_nanosecondsPerSecond) + 0.5);
        Timing::SetClockSource(&FixedClock::Read, m_fixedClock.get());
    }
    // The fixed clock is reproducible, so it does not wait for real time either.
    const bool paced = !(m_headless && m_fixedClock);
    const uint64_t start = Now();
    const uint64_t framePeriod =
        static_cast<uint64_t>(static_cast<double>(c_nanosecondsPerSecond) / c_framesPerSecond);
    uint64_t deadline = Timing::ReadMachineClock() + framePeriod;

    // Before anything can open a sound device.
    if (!m_options.m_audioWavPath.empty() &&
        !LinuxAudioSession::RecordOutputTo(m_options.m_audioWavPath, m_application->GetCachesPath()))
        std::fprintf(stderr, "grave-runner: cannot record the sound output to %s\n",
                     m_options.m_audioWavPath.c_str());
    LaunchOptions launch;
    if (!m_options.m_launchNotificationJson.empty())
        launch.m_remoteNotificationJson = m_options.m_launchNotificationJson.c_str();
    // A headless run that was given no end and no frames to save would otherwise look like a hang.
    // Either host: SDL's own handlers only queue a quit event, which a hung frame never reads.
    auto stopSignals = std::make_unique<StopSignals>();
    auto screenshotSignal = std::make_unique<ScreenshotSignal>();
    bool screenshotAsked = false;
    // A headless run that was given no end and no frames to save would otherwise look like a hang.
    if (m_headless && m_options.m_frameLimit == 0 && m_options.m_saveFrames.empty())
    {
        const std::string folder = m_application->GetCachesPath() + "/screenshots";
        if (EnsureFolder(folder))
            m_latestFramePath = folder + "/latest.png";
        std::printf("grave-runner: running without a window (no display, or --headless); press Ctrl-C "
                    "to stop.\n");
        if (!m_latestFramePath.empty())
            std::printf("grave-runner: the current frame is written every 10 seconds and at exit to %s\n",
                        m_latestFramePath.c_str());
        std::fflush(stdout);
    }
    uint64_t nextLatestFrame = Timing::ReadMachineClock() + c_latestFramePeriod;
    bool anyFrameDrawn = false;

    m_events.DidFinishLaunching(*m_application, launch);
    m_events.ViewDidLoad(m_host->GetView());
    // The context is the application's to make while the view loads; the panels' program is made
    // in it once, before the first frame.
    if (m_host->GetView().HasContext() && m_host->GetView().MakeCurrent())
        PrepareOverlayPanels();
    m_events.DidBecomeActive();

    std::string statsLine;
    // CPU time of each drawn frame's update and draw, for the median and the worst at the end.
    std::vector<uint64_t> frameTimes;
    if (m_options.m_stats)
    {
        statsLine.reserve(256);
        frameTimes.reserve(4096);
    }
    uint64_t worstTime = 0;
    uint64_t worstFrame = 0;
    for (uint64_t frame = 0; !m_application->IsTerminationRequested(); ++frame)
    {
        const uint64_t allocationsBefore = GetHeapAllocationCount();
        const uint64_t threadAllocationsBefore = GetThreadHeapAllocationCount();
        const uint64_t driverAllocationsBefore = GetThreadDriverAllocationCount();
        const uint64_t dataAllocationsBefore = GetThreadDataChangeAllocationCount();
        m_application->SetFrameNumber(frame);
        if (m_fixedClock)
        {
            m_fixedClock->m_now = m_fixedClock->m_base + frame * m_fixedClock->m_step;
            s_fixedClockHighWater = std::max(s_fixedClockHighWater.load(), m_fixedClock->m_now.load());
        }
        // A headless run on the fixed clock is the same run on any machine only if the workers
        // have finished what was asked of them before each frame: loads and bakes then arrive in
        // the same frame however busy the machine is.
        if (m_headless && m_fixedClock)
            WorkGroup::GetInstance()->WaitUntilIdle(c_workerWaitMilliseconds);

        // A key press's text arrives in the same batch as the key.
        m_dialogKeyTyped = false;
        m_host->PollEvents(*this);
        DeliverTimeline(frame);
        for (bool away = false; TakeAppSwitch(away);)
            away ? HostResignActive() : HostBecomeActive();
        if (StopSignals::TakeRequest())
            HostTerminate();
        FlushTouches();
        m_application->RunTimers(static_cast<double>(Now() - start) /
                                 static_cast<double>(c_nanosecondsPerSecond));
        if (m_application->IsTerminationRequested())
            break;

        uint64_t updateTime = 0;
        uint64_t drawTime = 0;
        bool drawn = false;
        View& view = m_host->GetView();
        if (!m_application->IsInBackground() && !m_events.IsPaused())
        {
            const uint64_t beforeUpdate = ThreadCpuNanoseconds();
            m_events.Update();
            const uint64_t afterUpdate = ThreadCpuNanoseconds();
            // What the platform's GL view does before it asks for a drawing.
            if (view.HasContext() && view.MakeCurrent())
            {
                glBindFramebuffer(GL_FRAMEBUFFER, view.GetFrameBuffer());
                glViewport(0, 0, view.GetDrawableWidth(), view.GetDrawableHeight());
            }
            const uint64_t beforeDraw = ThreadCpuNanoseconds();
            m_events.Draw();
            const uint64_t afterDraw = ThreadCpuNanoseconds();
            // A view raised out of a screen keyboard's way shows what it drew higher up.
            if ((view.GetFrameX() != 0.0f || view.GetFrameY() != 0.0f) && view.HasContext() && view.MakeCurrent())
            {
                const float scale = view.GetContentScale();
                glBindFramebuffer(GL_FRAMEBUFFER, view.GetFrameBuffer());
                DrawViewAtItsFrame(view.GetDrawableWidth(), view.GetDrawableHeight(),
                                   static_cast<int>(std::lround(view.GetFrameX() * scale)),
                                   static_cast<int>(std::lround(view.GetFrameY() * scale)));
            }
            // Panels in place of native views stand over the GL view, the holding image over
            // them, the dialog over everything.
            if (view.HasContext())
                DrawOverlayPanels(view.GetDrawableWidth(), view.GetDrawableHeight(), view.GetBoundsWidth(),
                                  view.GetBoundsHeight());
            if (IsHoldingImageShown() && view.HasContext())
                DrawHoldingImage(view.GetDrawableWidth(), view.GetDrawableHeight());
            if (DialogPresenter::Get().IsPresenting() && view.HasContext())
                DialogPresenter::Get().Draw(view.GetDrawableWidth(), view.GetDrawableHeight(),
                                            view.GetBoundsWidth(), view.GetBoundsHeight());
            updateTime = afterUpdate - beforeUpdate;
            drawTime = afterDraw - beforeDraw;
            drawn = true;
        }
        if (!m_options.m_saveFrames.empty() && !SaveFrames(frame))
            result = 1;
        screenshotAsked = ScreenshotSignal::TakeRequest() || screenshotAsked;
        if (screenshotAsked && drawn && view.HasContext())
        {
            SaveAskedFrame(frame);
            screenshotAsked = false;
        }
        anyFrameDrawn = anyFrameDrawn || drawn;
        if (!m_latestFramePath.empty() && drawn && Timing::ReadMachineClock() >= nextLatestFrame)
        {
            SaveLatestFrame();
            nextLatestFrame = Timing::ReadMachineClock() + c_latestFramePeriod;
        }
        if (drawn && view.HasContext())
            m_host->Present();

        if (m_options.m_stats)
        {
            const uint64_t allocations = GetHeapAllocationCount() - allocationsBefore;
            // The frame's own thread apart: the others (audio, the driver's) allocate on their
            // own clocks.
            const uint64_t threadAllocations = GetThreadHeapAllocationCount() - threadAllocationsBefore;
            const uint64_t driverAllocations = GetThreadDriverAllocationCount() - driverAllocationsBefore;
            const uint64_t dataAllocations = GetThreadDataChangeAllocationCount() - dataAllocationsBefore;
            char text[256];
            std::snprintf(text, sizeof(text),
                          "frame %llu update %.3f ms draw %.3f ms allocations %llu main thread %llu driver %llu "
                          "data %llu%s",
                          static_cast<unsigned long long>(frame), static_cast<double>(updateTime) / 1e6,
                          static_cast<double>(drawTime) / 1e6, static_cast<unsigned long long>(allocations),
                          static_cast<unsigned long long>(threadAllocations),
                          static_cast<unsigned long long>(driverAllocations),
                          static_cast<unsigned long long>(dataAllocations), drawn ? "" : " (not drawn)");
            statsLine.assign(text);
            m_application->ReportStats(statsLine);
            std::printf("%s\n", statsLine.c_str());
            // Whole lines: what the game writes to stderr in the next frame must not land in the
            // middle of one when stdout goes to the same file.
            std::fflush(stdout);
            if (drawn)
            {
                if (frameTimes.empty() || updateTime + drawTime > worstTime)
                {
                    worstTime = updateTime + drawTime;
                    worstFrame = frame;
                }
                frameTimes.push_back(updateTime + drawTime);
            }
        }

        if (m_options.m_frameLimit != 0 && frame + 1 >= m_options.m_frameLimit)
            break;
        if (paced)
        {
            // Waits out what the display's own pacing has left of the frame; a loop that fell more
            // than a frame behind starts counting again instead of racing to catch up.
            const uint64_t now = Timing::ReadMachineClock();
            if (now < deadline)
                SleepUntil(deadline);
            deadline = now > deadline + framePeriod ? now + framePeriod : deadline + framePeriod;
        }
    }

    if (m_options.m_stats && !frameTimes.empty())
    {
        std::nth_element(frameTimes.begin(), frameTimes.begin() + long(frameTimes.size() / 2), frameTimes.end());
        std::printf("drawn frames %zu update+draw median %.3f ms worst %.3f ms (frame %llu)\n",
                    frameTimes.size(), static_cast<double>(frameTimes[frameTimes.size() / 2]) / 1e6,
                    static_cast<double>(worstTime) / 1e6, static_cast<unsigned long long>(worstFrame));
    }

    if (!m_latestFramePath.empty() && anyFrameDrawn)
        SaveLatestFrame();
    FlushTouches();
    m_events.WillTerminate();
    stopSignals.reset();
    screenshotSignal.reset();
    GamePads::Get().Reset();
    ResetTextInput();
    if (m_fixedClock)
    {
        Timing::SetClockSource(&GuardClock, nullptr);
        m_fixedClock.reset();
    }
    // An application that ended because it could not do what it was asked to fails the run.
    if (m_application->HasFailed())
        result = 1;
    m_application.reset();
    ReleaseOverlayPanels(m_host->GetView().HasContext() && m_host->GetView().MakeCurrent());
    m_host->Close();
    s_retiredHost = m_host.release();
    return result;
}

} // namespace

uint64_t NextTouchId()
{
    // Main thread only, like every touch.
    static uint64_t s_next = 0;
    return ++s_next;
}

int RunApplication(const Options& options, IHostEvents& events)
{
    ConfigureProcessHeap();
    FrameLoop loop(options, events);
    return loop.Run();
}

int ApplicationMain(int argc, const char* const* argv, IHostEvents& events, const char* programUsage)
{
    // The usage first, then what the program adds to it, wherever it is printed.
    const std::string usage = programUsage != nullptr && *programUsage != '\0'
                                  ? std::string(GetUsageText()) + "\n" + programUsage
                                  : std::string(GetUsageText());
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "grave-runner: %s\n\n%s", error.c_str(), usage.c_str());
        return 2;
    }
    if (options.m_help)
    {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (options.m_version)
    {
        std::printf("%s\n", GetVersionText());
        return 0;
    }
    return RunApplication(options, events);
}

} // namespace Linux
} // namespace Plinth
