#pragma once

// What the host hands the application: the launch record, touches, keys, and the one interface
// that receives the application's life cycle, the GL view's frame loop and the input.
//
// Everything here runs on the main thread, which is also the render thread.

#include <cstdint>

namespace Plinth
{
namespace Linux
{

class Application;
class View;

// What the application was launched with. Nothing on Linux launches the program from a
// notification or a URL; a run given --launch-notification carries that payload as if the user had
// opened it, and both are null otherwise.
struct LaunchOptions
{
    const char* m_remoteNotificationJson = nullptr; // the payload of a remote notification, as JSON
    const char* m_url = nullptr;                    // a URL the program was opened with
};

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

// Keyboard and text, for text input. Key codes are SDL's key codes (printable keys are their
// Unicode code point, others have fixed values such as 8 backspace, 13 return, 27 escape); the
// headless timeline uses the same numbers.
struct KeyEvent
{
    bool m_down = false;
    bool m_repeat = false;
    int32_t m_keyCode = 0;
    uint16_t m_modifiers = 0; // SDL's KMOD_ bits
};

// Everything the host hands the application, in one interface: the application's life cycle, the
// GL view's frame loop, touches and typing. The application implements it once and passes it to
// ApplicationMain.
//
// Called in this order at launch: DidFinishLaunching, then ViewDidLoad, then DidBecomeActive;
// frames follow. At the end WillTerminate is called exactly once, after the last frame. Every
// other callback is delivered exactly as the host saw it: the windowed host only reports real
// changes of state, a timeline is delivered as written (two resigns in a row arrive twice).
class IHostEvents
{
public:
    virtual ~IHostEvents() = default;

    // ---- start-up ----
    virtual bool DidFinishLaunching(Application& application, const LaunchOptions& options) = 0;
    // The view exists; the application creates its context here (View::CreateContext).
    virtual void ViewDidLoad(View& view) = 0;

    // ---- the frame ----
    // Read by the host before every frame: while true, neither Update nor Draw is called.
    virtual bool IsPaused() const = 0;
    // The frame callbacks, 60 times a second while IsPaused() answers false and the application
    // is not in the background. Before Draw the host makes the view's context current, binds the
    // view's frame buffer and sets the viewport to the whole drawable; after Draw returns it
    // presents the frame.
    virtual void Update() = 0;
    virtual void Draw() = 0;
    // The window was resized; the drawable and bounds have their new sizes.
    virtual void ViewDidChangeSize(View& view) { (void)view; }

    // ---- input ----
    // Touches, delivered before the frame's Update. Every call carries touches of one phase; the
    // calls keep the order the touches happened in, so a touch that goes down and up between two
    // updates arrives as a Began call followed by an Ended call.
    virtual void Touches(const Touch* touches, unsigned int count) = 0;
    // Keys and composed text (UTF-8, never null), before the frame's Update, in the order typed.
    // Keys and text that went to a dialog the host shows never arrive here.
    virtual void OnKey(const KeyEvent& event) { (void)event; }
    virtual void OnText(const char* utf8) { (void)utf8; }

    // ---- focus and background ----
    virtual void WillResignActive() {}
    virtual void DidBecomeActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}

    // ---- the rest of the life cycle ----
    virtual void DidReceiveMemoryWarning() {}
    // False when the URL was refused.
    virtual bool OpenURL(const char* url)
    {
        (void)url;
        return false;
    }
    virtual void WillTerminate() {}
};

} // namespace Linux
} // namespace Plinth
