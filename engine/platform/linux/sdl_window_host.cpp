// The windowed host: an SDL2 window with an OpenGL ES 2.0 context. The window plays the device:
// its focus is the application being active, minimising it sends the application to the
// background, closing it terminates the application; the left mouse button is one finger. Game
// controllers come from SDL's game-controller API, text input and the screen keyboard from SDL's
// text input.

#include "engine/platform/linux/host_backend.h"
#include "engine/platform/linux/screen_keyboard.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace Plinth
{
namespace Linux
{

namespace
{

class SdlView : public View
{
public:
    int GetDrawableWidth() const override { return m_drawableWidth; }
    int GetDrawableHeight() const override { return m_drawableHeight; }
    float GetBoundsWidth() const override { return static_cast<float>(m_boundsWidth); }
    float GetBoundsHeight() const override { return static_cast<float>(m_boundsHeight); }
    int GetScreenModeWidth() const override { return m_drawableWidth; }
    int GetScreenModeHeight() const override { return m_drawableHeight; }

    bool CreateContext() override
    {
        if (m_context != nullptr)
            return MakeCurrent();
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context == nullptr)
        {
            std::fprintf(stderr, "grave-runner: no OpenGL ES 2.0 context: %s\n", SDL_GetError());
            return false;
        }
        if (!MakeCurrent())
            return false;
        // The display's refresh paces the frames where the driver allows it; the loop sleeps out
        // whatever of the frame is left otherwise.
        if (SDL_GL_SetSwapInterval(1) != 0)
            std::fprintf(stderr, "grave-runner: no vertical sync (%s); pacing by the clock\n",
                         SDL_GetError());
        return true;
    }
    bool HasContext() const override { return m_context != nullptr; }
    bool MakeCurrent() override
    {
        return m_context != nullptr && SDL_GL_MakeCurrent(m_window, m_context) == 0;
    }
    void ClearCurrent() override
    {
        if (m_context != nullptr && SDL_GL_GetCurrentContext() == m_context)
            SDL_GL_MakeCurrent(m_window, nullptr);
    }
    unsigned int GetFrameBuffer() const override { return 0; }

    void Attach(SDL_Window* window)
    {
        m_window = window;
        UpdateSizes();
    }
    void UpdateSizes()
    {
        SDL_GetWindowSize(m_window, &m_boundsWidth, &m_boundsHeight);
        SDL_GL_GetDrawableSize(m_window, &m_drawableWidth, &m_drawableHeight);
    }
    void Present() { SDL_GL_SwapWindow(m_window); }
    void Destroy()
    {
        if (m_context != nullptr)
        {
            ClearCurrent();
            SDL_GL_DeleteContext(m_context);
            m_context = nullptr;
        }
        m_window = nullptr;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    int m_boundsWidth = 0;
    int m_boundsHeight = 0;
    int m_drawableWidth = 0;
    int m_drawableHeight = 0;
};

// SDL tells whether a screen keyboard is up but not how tall it is: it is taken to cover the
// lower half of the window, as a phone's keyboard does in landscape.
constexpr float c_screenKeyboardShare = 0.5f;

class SdlWindowHost : public IHost, private ITextInputSink
{
public:
    ~SdlWindowHost() override { Close(); }

    void Close() override
    {
        if (m_window != nullptr)
        {
            SetTextInputSink(nullptr);
            if (IsTextInputActive())
                SDL_StopTextInput();
        }
        for (const auto& [id, controller] : m_controllers)
            SDL_GameControllerClose(controller);
        m_controllers.clear();
        m_view.Destroy();
        if (m_window != nullptr)
            SDL_DestroyWindow(m_window);
        m_window = nullptr;
        // SDL's video stays up for the process: quitting it would unload the GL driver, and a
        // later run would load it again. The system reclaims it at exit.
    }

    bool Open(const Options& options, std::string& error) override;
    View& GetView() override { return m_view; }
    void PollEvents(IBackendEvents& events) override;
    bool SupportsGamePads() const override { return m_gamePads; }
    void Present() override { m_view.Present(); }

private:
    // ITextInputSink: the field's rectangle tells an input method where to put its candidates and
    // a screen keyboard what to keep clear.
    void TextInputStarted(const ViewRect& fieldRect) override
    {
        SDL_Rect rect{static_cast<int>(fieldRect.m_x), static_cast<int>(fieldRect.m_y),
                      static_cast<int>(fieldRect.m_width + 0.5f), static_cast<int>(fieldRect.m_height + 0.5f)};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    }
    void TextInputStopped() override { SDL_StopTextInput(); }
    void PollScreenKeyboard(IBackendEvents& events);
    void AttachController(int deviceIndex, IBackendEvents& events);
    void ControllerEvent(const SDL_Event& event, IBackendEvents& events);

    void WindowEvent(const SDL_WindowEvent& event, IBackendEvents& events);
    void ResignActive(IBackendEvents& events);
    void CancelTouches(IBackendEvents& events);

    SdlView m_view;
    SDL_Window* m_window = nullptr;
    bool m_active = true;
    bool m_inBackground = false;
    // The left mouse button's touch while it is held; 0 otherwise.
    uint64_t m_mouseTouch = 0;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    // Touch-screen fingers by SDL's id, with their touch ids and last positions.
    struct Finger
    {
        uint64_t m_touch;
        float m_x;
        float m_y;
    };
    std::unordered_map<SDL_FingerID, Finger> m_fingers;
    // SDL's game-controller support started.
    bool m_gamePads = false;
    // Controllers already plugged in when the run started are listed at the first poll.
    bool m_controllersListed = false;
    std::unordered_map<SDL_JoystickID, SDL_GameController*> m_controllers;
    bool m_screenKeyboardShown = false;
};

bool SdlWindowHost::Open(const Options& options, std::string& error)
{
    // Touches come from the touch screen and the mouse separately; neither may be echoed as the
    // other, or one finger would arrive as two touches.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The game keeps running while the window is behind another one; only focus pauses it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = SDL_GetError();
        return false;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    m_window = SDL_CreateWindow("Grave Runner", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.m_layoutWidth, options.m_layoutHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window == nullptr)
    {
        error = SDL_GetError();
        return false;
    }
    m_view.Attach(m_window);

    // Without controller support the game simply sees no controllers.
    m_gamePads = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_gamePads)
        std::fprintf(stderr, "grave-runner: no game controller support: %s\n", SDL_GetError());
    m_controllersListed = false;
    m_screenKeyboardShown = false;
    SetTextInputSink(this);
    return true;
}

void SdlWindowHost::PollScreenKeyboard(IBackendEvents& events)
{
    const bool shown = IsTextInputActive() && SDL_HasScreenKeyboardSupport() && SDL_IsScreenKeyboardShown(m_window);
    if (shown == m_screenKeyboardShown)
        return;
    m_screenKeyboardShown = shown;
    events.HostScreenKeyboard(shown, shown ? m_view.GetBoundsHeight() * c_screenKeyboardShare : 0.0f);
}

void SdlWindowHost::AttachController(int deviceIndex, IBackendEvents& events)
{
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr)
    {
        std::fprintf(stderr, "grave-runner: game controller %d cannot be opened: %s\n", deviceIndex, SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // The controllers listed at the first poll are announced again by SDL's own added events.
    if (!m_controllers.emplace(id, controller).second)
    {
        SDL_GameControllerClose(controller);
        return;
    }
    PadEvent pad;
    pad.m_type = PadEvent::Attached;
    pad.m_pad = id;
    pad.m_name = SDL_GameControllerName(controller);
    pad.m_sticksAndTriggers = true;
    static const SDL_GameControllerAxis c_axes[] = {
        SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,        SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY,      SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
    };
    for (SDL_GameControllerAxis axis : c_axes)
        pad.m_sticksAndTriggers = pad.m_sticksAndTriggers && SDL_GameControllerHasAxis(controller, axis);
    events.HostPad(pad);
}

void SdlWindowHost::ControllerEvent(const SDL_Event& event, IBackendEvents& events)
{
    PadEvent pad;
    switch (event.type)
    {
    case SDL_CONTROLLERDEVICEADDED:
        AttachController(event.cdevice.which, events);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
    {
        const auto found = m_controllers.find(event.cdevice.which);
        if (found == m_controllers.end())
            return;
        SDL_GameControllerClose(found->second);
        m_controllers.erase(found);
        pad.m_type = PadEvent::Removed;
        pad.m_pad = event.cdevice.which;
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // SDL's buttons come in the order of PadButton; the extra ones (paddles, touch pad) are
        // not used.
        if (event.cbutton.button >= static_cast<Uint8>(PadButton::Count) ||
            m_controllers.count(event.cbutton.which) == 0)
            return;
        pad.m_type = event.type == SDL_CONTROLLERBUTTONDOWN ? PadEvent::ButtonDown : PadEvent::ButtonUp;
        pad.m_pad = event.cbutton.which;
        pad.m_control = event.cbutton.button;
        break;
    case SDL_CONTROLLERAXISMOTION:
    {
        // So are its axes.
        if (event.caxis.axis >= static_cast<Uint8>(PadAxis::Count) || m_controllers.count(event.caxis.which) == 0)
            return;
        pad.m_type = PadEvent::AxisMoved;
        pad.m_pad = event.caxis.which;
        pad.m_control = event.caxis.axis;
        float value = static_cast<float>(event.caxis.value) / 32767.0f;
        if (value < -1.0f)
            value = -1.0f;
        // SDL's stick y grows downwards.
        if (pad.m_control == static_cast<uint8_t>(PadAxis::LeftY) ||
            pad.m_control == static_cast<uint8_t>(PadAxis::RightY))
            value = -value;
        pad.m_value = value;
        break;
    }
    default:
        return;
    }
    events.HostPad(pad);
}

void SdlWindowHost::ResignActive(IBackendEvents& events)
{
    if (!m_active)
        return;
    // A touch that the application can no longer follow is cancelled, as the platform does when
    // something takes the screen away.
    CancelTouches(events);
    m_active = false;
    events.HostResignActive();
}

void SdlWindowHost::CancelTouches(IBackendEvents& events)
{
    if (m_mouseTouch != 0)
    {
        events.HostTouch(m_mouseTouch, Touch::Cancelled, m_mouseX, m_mouseY);
        m_mouseTouch = 0;
    }
    for (const auto& [id, finger] : m_fingers)
        events.HostTouch(finger.m_touch, Touch::Cancelled, finger.m_x, finger.m_y);
    m_fingers.clear();
}

void SdlWindowHost::WindowEvent(const SDL_WindowEvent& event, IBackendEvents& events)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ResignActive(events);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!m_active && !m_inBackground)
        {
            m_active = true;
            events.HostBecomeActive();
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The platform always resigns before it backgrounds.
        ResignActive(events);
        if (!m_inBackground)
        {
            m_inBackground = true;
            events.HostEnterBackground();
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (m_inBackground)
        {
            m_inBackground = false;
            events.HostEnterForeground();
            if (!m_active && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0)
            {
                m_active = true;
                events.HostBecomeActive();
            }
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        m_view.UpdateSizes();
        events.HostResized();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        events.HostTerminate();
        break;
    default:
        break;
    }
}

void SdlWindowHost::PollEvents(IBackendEvents& events)
{
    if (m_gamePads && !m_controllersListed)
    {
        m_controllersListed = true;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            AttachController(i, events);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        switch (event.type)
        {
        case SDL_QUIT:
            events.HostTerminate();
            break;
        case SDL_WINDOWEVENT:
            WindowEvent(event.window, events);
            break;
        case SDL_APP_LOWMEMORY:
            events.HostMemoryWarning();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                m_mouseTouch == 0)
            {
                m_mouseTouch = NextTouchId();
                m_mouseX = static_cast<float>(event.button.x);
                m_mouseY = static_cast<float>(event.button.y);
                events.HostTouch(m_mouseTouch, Touch::Began, m_mouseX, m_mouseY);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && m_mouseTouch != 0)
            {
                m_mouseX = static_cast<float>(event.motion.x);
                m_mouseY = static_cast<float>(event.motion.y);
                events.HostTouch(m_mouseTouch, Touch::Moved, m_mouseX, m_mouseY);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                m_mouseTouch != 0)
            {
                m_mouseX = static_cast<float>(event.button.x);
                m_mouseY = static_cast<float>(event.button.y);
                events.HostTouch(m_mouseTouch, Touch::Ended, m_mouseX, m_mouseY);
                m_mouseTouch = 0;
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            // Finger positions are normalised to the window.
            const float x = event.tfinger.x * m_view.GetBoundsWidth();
            const float y = event.tfinger.y * m_view.GetBoundsHeight();
            auto found = m_fingers.find(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN)
            {
                if (found != m_fingers.end())
                    break;
                const Finger finger{NextTouchId(), x, y};
                m_fingers.emplace(event.tfinger.fingerId, finger);
                events.HostTouch(finger.m_touch, Touch::Began, x, y);
            }
            else if (found != m_fingers.end())
            {
                found->second.m_x = x;
                found->second.m_y = y;
                const uint64_t touch = found->second.m_touch;
                if (event.type == SDL_FINGERUP)
                    m_fingers.erase(found);
                events.HostTouch(touch, event.type == SDL_FINGERUP ? Touch::Ended : Touch::Moved, x, y);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            KeyEvent key;
            key.m_down = event.type == SDL_KEYDOWN;
            key.m_repeat = event.key.repeat != 0;
            key.m_keyCode = event.key.keysym.sym;
            key.m_modifiers = event.key.keysym.mod;
            events.HostKey(key);
            break;
        }
        case SDL_TEXTINPUT:
            events.HostText(event.text.text);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            ControllerEvent(event, events);
            break;
        default:
            break;
        }
    }
    PollScreenKeyboard(events);
}

} // namespace

std::unique_ptr<IHost> CreateWindowedHost()
{
    return std::make_unique<SdlWindowHost>();
}

bool IsDisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

} // namespace Linux
} // namespace Plinth
