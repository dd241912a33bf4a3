#pragma once

// The platform this engine was designed around hands an application three things: an application
// object that reports the life cycle to a delegate, a GL view with a frame loop that calls a view
// controller's update and draw, and touches. This header is that platform for Linux. Two hosts
// give it: a windowed one (an SDL2 window) and a headless one (an EGL pbuffer on Mesa's
// surfaceless platform, a scripted timeline of events, chosen frames saved as PNG). Both run the
// same frame loop; only where the surface and the events come from differs.
//
// Everything here runs on the main thread, which is also the render thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

class Application;
class View;

// ---------------------------------------------------------------------------------------------
// What the application was launched with. Nothing on Linux launches the program from a
// notification or a URL, so both are null today; the delegate still receives the record so the
// launch path is the same one a notification launch would take.
struct LaunchOptions
{
    const char* m_remoteNotificationJson = nullptr; // the payload of a remote notification, as JSON
    const char* m_url = nullptr;                    // a URL the program was opened with
};

// The application's life cycle. Called in this order at launch: DidFinishLaunching, then the view
// controller's ViewDidLoad, then DidBecomeActive; frames follow. At the end WillTerminate is
// called exactly once, after the last frame. Every other callback is delivered exactly as the
// host saw it: the windowed host only reports real changes of state, a timeline is delivered as
// written (two resigns in a row arrive twice).
class IApplicationDelegate
{
public:
    virtual ~IApplicationDelegate() = default;

    virtual bool DidFinishLaunching(Application& application, const LaunchOptions& options) = 0;
    virtual void WillResignActive() {}
    virtual void DidBecomeActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void WillTerminate() {}
    // Delivered to the delegate first, then to the view controller.
    virtual void DidReceiveMemoryWarning() {}
    // False when the URL was refused.
    virtual bool OpenURL(const char* url)
    {
        (void)url;
        return false;
    }
};

// ---------------------------------------------------------------------------------------------
// One touch as the platform reports it.
struct Touch
{
    enum Phase
    {
        Began,
        Moved,
        Stationary,
        Ended,
        Cancelled,
    };

    // Stable for the life of one touch and never reused by a later touch of the same run.
    uint64_t m_id = 0;
    Phase m_phase = Began;
    // In view points, origin at the view's top left; 0..bounds width, 0..bounds height.
    float m_x = 0.0f;
    float m_y = 0.0f;
};

// Keyboard and text, kept for text input. Key codes are SDL's key codes (printable keys are their
// Unicode code point, others have fixed values such as 8 backspace, 13 return, 27 escape); the
// headless timeline uses the same numbers.
struct KeyEvent
{
    bool m_down = false;
    bool m_repeat = false;
    int32_t m_keyCode = 0;
    uint16_t m_modifiers = 0; // SDL's KMOD_ bits
};

class IKeyboardListener
{
public:
    virtual ~IKeyboardListener() = default;
    virtual void OnKey(const KeyEvent& event) = 0;
    // Composed text, UTF-8, never null.
    virtual void OnText(const char* utf8) = 0;
};

// What the view controller receives of the GL view's frame loop.
class IViewController
{
public:
    virtual ~IViewController() = default;

    // The view exists; the controller creates its context here (View::CreateContext).
    virtual void ViewDidLoad(View& view) = 0;
    // The frame callbacks, 60 times a second while IsPaused() answers false and the application
    // is not in the background. Before Draw the host makes the view's context current, binds the
    // view's frame buffer and sets the viewport to the whole drawable; after Draw returns it
    // presents the frame.
    virtual void Update() = 0;
    virtual void Draw() = 0;
    // Touches, delivered before the frame's Update. Every call carries touches of one phase; the
    // calls keep the order the touches happened in, so a touch that goes down and up between two
    // updates arrives as a Began call followed by an Ended call.
    virtual void Touches(const Touch* touches, unsigned int count) = 0;
    // Read by the host before every frame: while true, neither Update nor Draw is called.
    virtual bool IsPaused() const = 0;
    virtual void DidReceiveMemoryWarning() {}
    // The window was resized; the drawable and bounds have their new sizes.
    virtual void ViewDidChangeSize(View& view) { (void)view; }
};

// ---------------------------------------------------------------------------------------------
// The GL view: a drawable with an OpenGL ES 2.0 context and a 24-bit depth buffer.
class View
{
public:
    virtual ~View() = default;

    // The drawable's size in pixels.
    virtual int GetDrawableWidth() const = 0;
    virtual int GetDrawableHeight() const = 0;
    // The view's size in points; touches are reported in points.
    virtual float GetBoundsWidth() const = 0;
    virtual float GetBoundsHeight() const = 0;
    // The main screen's current mode in pixels. The window stands in for the device's screen, so
    // this is the drawable's size.
    virtual int GetScreenModeWidth() const = 0;
    virtual int GetScreenModeHeight() const = 0;
    // Landscape when the view is wider than tall.
    bool IsLandscape() const { return GetBoundsWidth() > GetBoundsHeight(); }

    // Creates the OpenGL ES 2.0 context with a 24-bit depth buffer and makes it current; false
    // (with a log line) when that is impossible. A second call keeps the first context.
    virtual bool CreateContext() = 0;
    virtual bool HasContext() const = 0;
    virtual bool MakeCurrent() = 0;
    // Clears the current context of the thread when it is this view's.
    virtual void ClearCurrent() = 0;
    // The frame buffer that presents: 0 for a window or a pbuffer.
    virtual unsigned int GetFrameBuffer() const = 0;
};

// ---------------------------------------------------------------------------------------------
// Command-line options. Parsed by ParseOptions; ApplicationMain does both.
struct FrameSave
{
    uint64_t m_frame = 0; // 0-based: frame 0 is the first frame the loop runs
    std::string m_path;
};

struct Options
{
    bool m_help = false;
    bool m_version = false;
    bool m_headless = false;             // --headless; also chosen when there is no display
    uint64_t m_frameLimit = 0;           // --frames N: run N frames, then terminate; 0 = until terminated
    double m_frameInterval = 0;          // --frame-interval S: fixed clock step in seconds; 0 = real clock
    bool m_stats = false;                // --stats: per-frame CPU time of Update and Draw on stdout
    std::string m_timelinePath;          // --timeline FILE
    std::vector<FrameSave> m_saveFrames; // --save-frame N:PATH, repeatable
    std::string m_bundlePath;            // --bundle DIR; empty = the built content folder
    std::string m_documentsPath;         // --documents DIR; empty = $XDG_DATA_HOME/grave-runner
    std::string m_cachesPath;            // --caches DIR; empty = $XDG_CACHE_HOME/grave-runner
    int m_layoutWidth = 480;             // --layout 480x320 | 568x320 | 1024x768, in points
    int m_layoutHeight = 320;
};

// False with a one-line message in error for an unknown option, a missing or malformed value, or
// a value out of range. Both "--name value" and "--name=value" are accepted.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
// The text --help prints.
const char* GetUsageText();
// The program's name and version, as --version prints it ("grave-runner 0.1.0").
const char* GetVersionText();
// The version alone ("0.1.0"); the bundle version handed to the game.
const char* GetBundleVersion();

// The bundle's launch image entry ("UILaunchImageFile"): the base name, "Default", of the PNG files
// at the top of the bundle folder that stand over the GL view until the engine has started.
const char* GetLaunchImageFile();

// ---------------------------------------------------------------------------------------------
// The holding image: a picture standing over the GL view, as an image view laid over it does on
// the platform. While one is shown, both hosts draw it after every Draw, stretched over the whole
// drawable, under a dialog if one is up. The pixels are 8-bit RGBA with premultiplied alpha, rows
// top first, width * height * 4 bytes, and are copied. False, with nothing shown, for no pixels or
// a side outside 1..16384. Main thread only.
bool ShowHoldingImage(const uint8_t* rgba, int width, int height);
void RemoveHoldingImage();
bool IsHoldingImageShown();
// Draws it into the bound frame buffer with the view's context current; the GL state it changes
// is put back, so the renderer's state caches stay true. Nothing happens while none is shown.
void DrawHoldingImage(int drawableWidth, int drawableHeight);

// ---------------------------------------------------------------------------------------------
// Folders. Paths have no trailing "/".
struct Folders
{
    std::string m_bundle;
    std::string m_documents;
    std::string m_caches;
};

// Reads an environment variable; the default is getenv. Tests pass their own.
using EnvironmentReader = const char* (*)(const char* name);

// The options win; otherwise documents is $XDG_DATA_HOME/grave-runner and caches
// $XDG_CACHE_HOME/grave-runner, where an unset, empty or relative variable means the XDG default
// ($HOME/.local/share, $HOME/.cache; the password database's home when HOME is unset). The bundle
// defaults to the built content folder. Nothing is created here.
Folders ResolveFolders(const Options& options, EnvironmentReader environment = nullptr);
// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::string& path);

// ---------------------------------------------------------------------------------------------
// The facts of the machine behind the device facts. Facts the machine does not have are empty.
struct MachineFacts
{
    std::string m_systemName;    // uname sysname, "Linux"
    std::string m_systemVersion; // uname release, "6.1.0-18-amd64"
    std::string m_machine;       // uname machine, "x86_64"
    std::string m_nodeName;      // uname nodename
    std::string m_language;      // from LC_ALL, then LC_MESSAGES, then LANG: "en" of "en_GB.UTF-8"
    std::string m_country;       // "GB" of "en_GB.UTF-8"
    std::string m_locale;        // "en_GB" of "en_GB.UTF-8"
    uint64_t m_physicalMemoryBytes = 0;
    std::vector<std::string> m_ipv4Addresses; // numeric, in the system's interface order
};

MachineFacts ReadMachineFacts(EnvironmentReader environment = nullptr);
// The numeric text of every IPv4 address of the network interfaces; empty when they cannot be
// listed.
std::vector<std::string> ReadNetworkAddresses();
// Splits a POSIX locale name ("en_GB.UTF-8@euro") into language, country and "ll_CC"; "C" and
// "POSIX" give empty facts.
void SplitLocaleName(const char* name, std::string& language, std::string& country, std::string& locale);
// The machine's device identifier: read from "device-id" in the documents folder, or generated
// (32 lower-case hexadecimal digits from the system's random source) and written there on first
// use. False when it can be neither read nor written.
bool ReadOrCreateDeviceId(const std::string& documentsFolder, std::string& id);

// ---------------------------------------------------------------------------------------------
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

    // Frames the loop has run so far (the number of the frame being run while inside one).
    uint64_t GetFrameNumber() const { return m_frameNumber; }
    // Ends the loop after the current frame; WillTerminate follows.
    void RequestTermination() { m_terminationRequested = true; }
    bool IsTerminationRequested() const { return m_terminationRequested; }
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

    // Keyboard and text events go to the listener; while none is set they are kept (the newest
    // 256) and handed over when one is set.
    void SetKeyboardListener(IKeyboardListener* listener);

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
    void DeliverKey(const KeyEvent& event);
    void DeliverText(const char* utf8);
    void ReportStats(std::string& line);

private:
    struct KeptKeyboardEvent
    {
        bool m_isText;
        KeyEvent m_key;
        std::string m_text;
    };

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
    bool m_inBackground = false;
    double m_now = 0;
    unsigned int m_nextTimerId = 1;
    std::vector<Timer> m_timers;
    unsigned int m_nextTaskId = 1;
    IKeyboardListener* m_keyboardListener = nullptr;
    std::vector<KeptKeyboardEvent> m_keptKeyboardEvents;
    StatsReporter m_statsReporter = nullptr;
    void* m_statsUser = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The program's entry: parses the options (--help and --version print and return 0; bad options
// print a message and the usage to stderr and return 2), picks the host (headless when asked or
// when there is no display), runs launch, the frame loop at 60 frames a second until terminated
// or the frame limit, then WillTerminate. Returns 0, or 1 when the run failed (a timeline that
// could not be read, a frame that could not be saved, no GL surface).
int ApplicationMain(int argc, const char* const* argv, IApplicationDelegate& delegate,
                    IViewController& controller);
// The same with options already parsed (tests). After either returns, the GL context, surface and
// window are gone but the View object stays until the next run, answering HasContext() false, so a
// controller that outlives the run may still tear down against it.
int RunApplication(const Options& options, IApplicationDelegate& delegate, IViewController& controller);

// ---------------------------------------------------------------------------------------------
// A GL context for tests of any library: an OpenGL ES 2.0 context with a 24-bit depth buffer on
// an EGL pbuffer of Mesa's surfaceless platform (an off-screen frame buffer object when the
// platform offers no pbuffer), current from construction while it lives.
class HeadlessGLContext
{
public:
    HeadlessGLContext(int width, int height);
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool IsValid() const;
    // Why IsValid answers false.
    const std::string& GetError() const;
    int GetWidth() const;
    int GetHeight() const;
    bool MakeCurrent();
    // The frame buffer to draw into: 0 on a pbuffer.
    unsigned int GetFrameBuffer() const;
    // The whole drawable as RGBA rows, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba) const;

    struct State;

private:
    State* m_state;
};

// Reads the currently bound frame buffer's width x height pixels as RGBA rows, top row first (GL
// returns them bottom row first).
bool ReadFrameBufferRGBA(int width, int height, std::vector<uint8_t>& rgba);

// PNG files of 8-bit RGBA pixels, rows top first. The writer goes through a temporary file and a
// rename. Both return false with a message in error (when given).
bool WritePngRGBA(const std::string& path, const uint8_t* rgba, int width, int height,
                  std::string* error = nullptr);
bool ReadPngRGBA(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string* error = nullptr);

} // namespace Linux
} // namespace Plinth
