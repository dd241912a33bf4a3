// The windowed host needs a display; CTest runs this under xvfb-run, and without a display every
// test here is skipped.

#include "engine/platform/linux/application.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/game_pads.h"
#include "engine/platform/linux/screen_keyboard.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Plinth::Linux;

namespace
{

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as no display.
    return display != nullptr && display[0] != '\0';
}

// Reads the shared application, so it is meant for callbacks made during a run.
uint64_t CurrentFrame()
{
    return Application::GetShared()->GetFrameNumber();
}

// Plays both sides of the window. Script, called by a timer, pushes SDL events into the queue; the
// host turns them into the callbacks below, and these write one line each into m_log. Since
// everything goes into one log, the test can check the order across touches, keys and life cycle
// and not only that each call came. Update and Draw are counted instead, because they run on every
// active frame.
class WindowApp : public IHostEvents
{
public:
    // The life cycle
    bool DidFinishLaunching(Application& application, const LaunchOptions&) override
    {
        m_headless = application.IsHeadless();
        // Fires once per loop pass, so the script below runs frame by frame even while paused.
        application.StartRepeatingTimer(1e-6, &WindowApp::Script, this);
        return true;
    }
    void WillResignActive() override
    {
        Add("WillResignActive");
        // IsPaused returns this flag, which is how the application stops its frames between losing
        // and regaining activity.
        m_paused = true;
    }
    void DidBecomeActive() override
    {
        // An activation before the script starts in frame 1 belongs to the launch and stays out of
        // the log, but the pause flag is cleared either way.
        if (m_scriptStarted)
            Add("DidBecomeActive");
        m_paused = false;
    }
    void DidEnterBackground() override { Add("DidEnterBackground"); }
    void WillEnterForeground() override { Add("WillEnterForeground"); }
    void WillTerminate() override { Add("WillTerminate"); }

    // The frame
    void ViewDidLoad(View& view) override
    {
        m_view = &view;
        m_hasContext = view.CreateContext();
        m_boundsWidth = view.GetBoundsWidth();
        m_boundsHeight = view.GetBoundsHeight();
        m_drawableWidth = view.GetDrawableWidth();
        m_landscape = view.IsLandscape();
    }
    void Update() override { ++m_updates; }
    void Draw() override
    {
        ++m_draws;
        // The GL calls below need a current context; without one the draw is only counted.
        if (!m_hasContext)
            return;
        glGetIntegerv(GL_DEPTH_BITS, &m_depthBits);
        // Opaque green is what the test later looks for in the saved picture of frame 0.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void Touches(const Touch* touches, unsigned int count) override
    {
        // Indexed by the touch's phase, so the names must stay in the order of that enumeration's
        // values.
        static const char* const c_phases[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};
        for (unsigned int i = 0; i < count; ++i)
        {
            // Positions are cut to whole points, which keeps the log free of float formatting.
            Add(std::string("Touch ") + c_phases[touches[i].m_phase] + " " +
                std::to_string(int(touches[i].m_x)) + "," + std::to_string(int(touches[i].m_y)));
            // Kept apart from the log because the test fixes no id values; it only compares ids
            // with one another.
            m_touchIds.push_back(touches[i].m_id);
        }
    }
    bool IsPaused() const override { return m_paused; }

    // Typing
    void OnKey(const KeyEvent& event) override
    {
        // As with the activation, input that arrives before the script is not logged.
        if (m_scriptStarted)
            Add(std::string("Key ") + (event.m_down ? "down " : "up ") + std::to_string(event.m_keyCode));
    }
    void OnText(const char* utf8) override
    {
        if (m_scriptStarted)
            Add(std::string("Text ") + utf8);
    }

    // What the window would do, one step per frame, as SDL events.
    static void Script(void* user)
    {
        auto* self = static_cast<WindowApp*>(user);
        // Each branch runs in one frame only, and what it pushes is seen in the next. Minimising,
        // for example, is pushed in frame 4 and leaves frame 5 in the background.
        const uint64_t frame = CurrentFrame();
        if (frame == 1)
        {
            // Set before the pushes, so the key and text callbacks they lead to are logged.
            self->m_scriptStarted = true;
            // Press, drag and release make one touch with three phases, ending at 30,40.
            PushMouse(SDL_MOUSEBUTTONDOWN, 10, 20);
            PushMouse(SDL_MOUSEMOTION, 30, 40);
            PushMouse(SDL_MOUSEBUTTONUP, 30, 40);
            // Finger positions are fractions of the window: 0.5, 0.5 of 480 by 320 points is
            // logged as 240,160.
            PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
            PushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f);
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            // SDLK_a is 97, the number in the expected "Key down 97". No release is pushed, so no
            // "Key up" follows.
            key.key.keysym.sym = SDLK_a;
            SDL_PushEvent(&key);
            // SDL reports typed text apart from key presses, so the letter needs an event of its
            // own.
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            SDL_strlcpy(text.text.text, "a", sizeof(text.text.text));
            SDL_PushEvent(&text);
        }
        else if (frame == 2)
            PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
        else if (frame == 3)
            PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
        else if (frame == 4)
            PushWindow(SDL_WINDOWEVENT_MINIMIZED);
        else if (frame == 5)
        {
            // Coming back takes both events: the log has to show WillEnterForeground first and
            // then DidBecomeActive.
            PushWindow(SDL_WINDOWEVENT_RESTORED);
            PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        else if (frame == 6)
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

    static void PushMouse(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        // SDL_Event is a union, so motion and button positions must go into the member that fits
        // the type.
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
            // Marks the left button as held, which makes the motion a drag and not a hover.
            event.motion.state = SDL_BUTTON_LMASK;
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }
    static void PushFinger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        SDL_PushEvent(&event);
    }
    static void PushWindow(Uint8 what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        // Window events share one SDL type; what happened is told by this inner field.
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    void Add(const std::string& entry) { m_log.push_back(entry); }

    std::vector<std::string> m_log;
    std::vector<uint64_t> m_touchIds;
    View* m_view = nullptr;
    // Starts as the opposite of what the test expects, so a launch callback that never came would
    // be noticed.
    bool m_headless = true;
    bool m_hasContext = false;
    bool m_paused = false;
    bool m_scriptStarted = false;
    bool m_landscape = false;
    float m_boundsWidth = 0;
    float m_boundsHeight = 0;
    int m_drawableWidth = 0;
    int m_updates = 0;
    int m_draws = 0;
    GLint m_depthBits = 0;
};

TEST(WindowedHost, OpensAWindowWithAnES2ContextAndTurnsWindowEventsIntoTheLifeCycle)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display; CTest runs this under xvfb-run";

    // mkdtemp fills in the X's in place, so this has to be a writable array.
    char folder[] = "/tmp/plinth_windowed_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Options options;
    // Only a backstop: the script quits in frame 6, long before frame 40.
    options.m_frameLimit = 40;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    options.m_saveFrames.push_back(FrameSave{0, std::string(folder) + "/frame0.png"});
    WindowApp app;
    // Returns once the run is over, so everything below reads the application's final state.
    ASSERT_EQ(RunApplication(options, app), 0);

    EXPECT_FALSE(app.m_headless);
    ASSERT_TRUE(app.m_hasContext);
    // A configuration may offer more depth than was asked for, so 24 is a lower limit.
    EXPECT_GE(app.m_depthBits, 24);
    EXPECT_EQ(app.m_boundsWidth, 480.0f);
    EXPECT_EQ(app.m_boundsHeight, 320.0f);
    // Not an exact number, since a high-density display has more pixels than points.
    EXPECT_GE(app.m_drawableWidth, 480);
    EXPECT_TRUE(app.m_landscape);

    // Minimising an active window is one SDL event but two entries, WillResignActive and then
    // DidEnterBackground. The final quit adds only WillTerminate.
    const std::vector<std::string> expected = {
        "Touch Began 10,20",
        "Touch Moved 30,40",
        "Touch Ended 30,40",
        "Touch Began 240,160",
        "Touch Ended 240,160",
        "Key down 97",
        "Text a",
        "WillResignActive",
        "DidBecomeActive",
        "WillResignActive",
        "DidEnterBackground",
        "WillEnterForeground",
        "DidBecomeActive",
        "WillTerminate",
    };
    EXPECT_EQ(app.m_log, expected);
    // Three phases of the mouse and two of the finger.
    ASSERT_EQ(app.m_touchIds.size(), 5u);
    EXPECT_EQ(app.m_touchIds[0], app.m_touchIds[2]) << "the mouse is one touch while held";
    EXPECT_NE(app.m_touchIds[3], app.m_touchIds[0]) << "a finger is a touch of its own";
    EXPECT_EQ(app.m_touchIds[3], app.m_touchIds[4]);
    // Events pushed in one frame are seen in the next: frames 0, 1, 2, 4 and 6 ran, 3 was paused,
    // 5 was in the background, and SDL_QUIT ended the run at frame 7, before the frame limit.
    EXPECT_EQ(app.m_updates, 5);
    EXPECT_EQ(app.m_draws, 5);

    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadPngRGBA(std::string(folder) + "/frame0.png", pixels, width, height));
    EXPECT_EQ(width, app.m_drawableWidth);
    ASSERT_FALSE(pixels.empty());
    // The first pixel's red, green and blue; they match the colour Draw clears to.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 0);
    std::filesystem::remove_all(folder);
}

// A virtual SDL game controller plugged in, used and unplugged while the window runs, seen in the
// host's pad list frame by frame.
class PadApp : public IHostEvents
{
public:
    bool DidFinishLaunching(Application&, const LaunchOptions&) override { return true; }
    void ViewDidLoad(View& view) override { view.CreateContext(); }
    bool IsPaused() const override { return false; }
    void Draw() override {}
    void Touches(const Touch*, unsigned int) override {}
    void Update() override
    {
        // The pad list is written down before this frame's action, so row N shows the result of
        // what was done up to frame N-1.
        const uint64_t frame = CurrentFrame();
        GamePads& pads = GamePads::Get();
        std::string seen = std::to_string(frame) + ":";
        if (!pads.IsSupported())
            seen += " unsupported";
        for (unsigned int i = 0; i < pads.Count(); ++i)
        {
            const PadState& pad = *pads.At(i);
            char text[160];
            // The buttons are printed as a hexadecimal bit mask and the axes with two decimals, so
            // the rows can be compared as exact strings.
            std::snprintf(text, sizeof(text), " %s sticks=%d buttons=%x lefty=%.2f righttrigger=%.2f",
                          pad.m_name.c_str(), pad.m_sticksAndTriggers ? 1 : 0, pad.m_buttons,
                          static_cast<double>(pad.m_axes[static_cast<unsigned int>(PadAxis::LeftY)]),
                          static_cast<double>(pad.m_axes[static_cast<unsigned int>(PadAxis::RightTrigger)]));
            seen += text;
        }
        m_seen.push_back(seen);

        // What happens to the pad in this frame is seen at the next one.
        if (frame == 1)
        {
            SDL_VirtualJoystickDesc desc;
            SDL_zero(desc);
            // SDL checks the version field of the description, so it must be set after the
            // structure is zeroed.
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            // With SDL's full set of axes and buttons the device has both sticks and triggers,
            // which the list is expected to show as sticks=1.
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Virtual Pad";
            m_deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
            // A failed ASSERT leaves only this Update, not the run. The later steps therefore test
            // m_joystick before they use it.
            ASSERT_GE(m_deviceIndex, 0) << SDL_GetError();
            m_joystick = SDL_JoystickOpen(m_deviceIndex);
            ASSERT_NE(m_joystick, nullptr) << SDL_GetError();
        }
        else if (frame == 3 && m_joystick != nullptr)
        {
            // Shows up in row 4 as buttons=2, the bit of the B button.
            SDL_JoystickSetVirtualButton(m_joystick, SDL_CONTROLLER_BUTTON_B, 1);
            // SDL's y grows downwards: pushed up halfway.
            SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_LEFTY, -16384);
            // The end of SDL's axis range, expected as 1.00. The stick's -16384 is half of the
            // range and comes out as +0.50, because the pad list counts up as positive.
            SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        }
        else if (frame == 5 && m_joystick != nullptr)
        {
            SDL_JoystickSetVirtualButton(m_joystick, SDL_CONTROLLER_BUTTON_B, 0);
            // The handle is closed and cleared before the device behind it is detached, so nothing
            // keeps a pointer to a pad that is gone.
            SDL_JoystickClose(m_joystick);
            m_joystick = nullptr;
            SDL_JoystickDetachVirtual(m_deviceIndex);
        }
    }

    std::vector<std::string> m_seen;
    // Kept from frame 1, because detaching in frame 5 needs the index and not the open handle.
    int m_deviceIndex = -1;
    SDL_Joystick* m_joystick = nullptr;
};

TEST(WindowedHost, SdlGameControllersArriveInThePadList)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display; CTest runs this under xvfb-run";
    // No window manager gives the window focus here, and SDL drops a pad's presses for a program
    // without focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

    char folder[] = "/tmp/plinth_windowed_pads_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Options options;
    // Eight frames, 0 to 7, give the eight rows expected below.
    options.m_frameLimit = 8;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    PadApp app;
    ASSERT_EQ(RunApplication(options, app), 0);
    std::filesystem::remove_all(folder);
    // The pad list is a shared object that outlives the run, so it can be asked afterwards.
    EXPECT_EQ(GamePads::Get().Count(), 0u) << "a run's pads end with it";

    const std::string attached = " Virtual Pad sticks=1 buttons=0 lefty=0.00 righttrigger=0.00";
    const std::string used = " Virtual Pad sticks=1 buttons=2 lefty=0.50 righttrigger=1.00";
    // Attached in frame 1, the pad appears in row 2; pressed in frame 3, it changes in row 4;
    // detached in frame 5, it is missing from row 6.
    const std::vector<std::string> expected = {
        "0:", "1:", "2:" + attached, "3:" + attached, "4:" + used, "5:" + used, "6:", "7:",
    };
    EXPECT_EQ(app.m_seen, expected);
}
// The field being edited starts SDL's text input and ending the edit stops it.
class EditingApp : public IHostEvents
{
public:
    bool DidFinishLaunching(Application&, const LaunchOptions&) override { return true; }
    void ViewDidLoad(View& view) override { view.CreateContext(); }
    bool IsPaused() const override { return false; }
    void Draw() override {}
    void Touches(const Touch*, unsigned int) override {}
    void Update() override
    {
        if (CurrentFrame() == 1)
        {
            StartTextInput(ViewRect{20, 250, 200, 40});
            // Asked in the same frame, so starting the edit has to reach SDL at once and not at
            // the next pass of the loop.
            m_activeWhileEditing = SDL_IsTextInputActive() == SDL_TRUE;
        }
        else if (CurrentFrame() == 2)
        {
            // One frame later, so the edit lasts across a pass of the event loop before it ends.
            StopTextInput();
            m_activeAfterEditing = SDL_IsTextInputActive() == SDL_TRUE;
        }
    }

    // Both flags start as the opposite of the expected result, so a run that never reached frames
    // 1 and 2 would fail the test.
    bool m_activeWhileEditing = false;
    bool m_activeAfterEditing = true;
};

TEST(WindowedHost, EditingAFieldRunsSdlTextInput)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display; CTest runs this under xvfb-run";
    char folder[] = "/tmp/plinth_windowed_text_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Options options;
    // Frames 0 to 2: the edit starts in frame 1 and ends in frame 2, the last one.
    options.m_frameLimit = 3;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    EditingApp app;
    ASSERT_EQ(RunApplication(options, app), 0);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(app.m_activeWhileEditing);
    EXPECT_FALSE(app.m_activeAfterEditing);
    EXPECT_FALSE(IsTextInputActive()) << "a run's text input ends with it";
}
} // namespace
