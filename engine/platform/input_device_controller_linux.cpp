/*
 * Plays the first four pads of the process-wide pad list as controllers. The list calls back on
 * button changes and pause presses, which are gathered per player index, and Update turns them
 * into events along with the pads' present buttons and axes. SetupControllers gives out the player
 * indices and takes the held buttons as its baseline, so it has to run again after the list
 * changes, before anything is sent. Init registers the device as the list's listener, and the
 * destructor undoes that.
 */
#include "engine/platform/input_device_controller_linux.h"

#include "engine/platform/input_event.h"

namespace Plinth
{
namespace
{
using Linux::PadButton;

// The pad button read for bits 0 to 9.
const PadButton c_profileButtons[10] = {
    PadButton::DPadUp,
    PadButton::DPadDown,
    PadButton::DPadLeft,
    PadButton::DPadRight,
    PadButton::A,
    PadButton::B,
    PadButton::X,
    PadButton::Y,
    PadButton::LeftShoulder,
    PadButton::RightShoulder,
};

unsigned int ButtonsOf(const Linux::PadState& pad)
{
    unsigned int buttons = 0;
    for (unsigned int bit = 0; bit < 10; ++bit)
    {
        if (pad.IsDown(c_profileButtons[bit]))
            buttons |= 1u << bit;
    }
    return buttons;
}
} // namespace

bool InputDeviceControllerLinux::IsSupported()
{
    return Linux::GamePads::Get().IsSupported();
}

// Clears the listener only if it is still this device, since a device started later may have taken
// its place.
InputDeviceControllerLinux::~InputDeviceControllerLinux()
{
    Linux::GamePads& pads = Linux::GamePads::Get();
    if (pads.GetListener() == this)
        pads.SetListener(nullptr);
}

void InputDeviceControllerLinux::Init()
{
    Linux::GamePads& pads = Linux::GamePads::Get();
    pads.SetListener(this);
    // Remembering count and generation here keeps the first update from repeating the set-up
    // unless the list has changed since.
    m_lastControllerCount = pads.Count();
    m_lastGeneration = pads.GetGeneration();
    SetupControllers();
}

unsigned int InputDeviceControllerLinux::AttachedControllerCount()
{
    return Linux::GamePads::Get().Count();
}

unsigned int InputDeviceControllerLinux::GetLinuxControllerProfileType(unsigned int index)
{
    const Linux::PadState* pad = Linux::GamePads::Get().At(index);
    if (pad == nullptr)
        return 2;
    return pad->m_sticksAndTriggers ? 1 : 0;
}

const char* InputDeviceControllerLinux::GetControllerName(unsigned int index)
{
    const Linux::PadState* pad = Linux::GamePads::Get().At(index);
    // The name points into the pad's own string and is good only while that pad and its name stay
    // as they are.
    return pad != nullptr && !pad->m_name.empty() ? pad->m_name.c_str() : "Unknown";
}

bool InputDeviceControllerLinux::IsControllerAttached(unsigned int index)
{
    return Linux::GamePads::Get().At(index) != nullptr;
}

unsigned int InputDeviceControllerLinux::ReadButtonState(unsigned int index)
{
    const Linux::PadState* pad = Linux::GamePads::Get().At(index);
    return pad != nullptr ? ButtonsOf(*pad) : 0;
}

void InputDeviceControllerLinux::SetupControllers()
{
    Linux::GamePads& pads = Linux::GamePads::Get();
    for (unsigned int i = 0; i < pads.Count(); ++i)
    {
        // Pads past the fourth are listed but not played: they change nothing and do not pause.
        Linux::PadState* pad = pads.At(i);
        // Pads beyond the limit are visited too, so one that had a player index loses it.
        pad->m_playerIndex = i < MaxControllers ? static_cast<int>(i) : -1;
        if (i < MaxControllers)
        {
            // What the pad holds now, so that letting go of a button held across the set-up is
            // still reported as its release.
            m_current[i] = ButtonsOf(*pad);
            // Changes gathered for the pad that had this place before are dropped, not sent for
            // the new one.
            m_pressed[i] = 0;
            m_released[i] = 0;
        }
    }
}

void InputDeviceControllerLinux::PadButtonsChanged(const Linux::PadState& pad)
{
    const int index = pad.m_playerIndex;
    if (index < 0 || index >= static_cast<int>(MaxControllers))
        return;
    // Read from the pad that changed: the list may have moved since the pads were set up.
    const unsigned int now = ButtonsOf(pad);
    // With A (0x10) held before and A with d-pad up (0x11) now, 0x01 is added as pressed. Or-ing
    // keeps earlier changes, so a full tap between two updates leaves its bit in both sets.
    m_pressed[index] |= now & ~m_current[index];
    m_released[index] |= m_current[index] & ~now;
    m_current[index] = now;
}

void InputDeviceControllerLinux::PadPausePressed(const Linux::PadState& pad)
{
    if (pad.m_playerIndex >= 0 && pad.m_playerIndex < static_cast<int>(MaxControllers))
        m_pauseFlag = true;
}

void InputDeviceControllerLinux::Update(float)
{
    Linux::GamePads& pads = Linux::GamePads::Get();
    // Asked again in each update; without support even the pause button's up is left out.
    if (!pads.IsSupported())
        return;
    const unsigned int count = pads.Count();
    // A pad that went while another came keeps the count but is still a new list.
    if (count != m_lastControllerCount || pads.GetGeneration() != m_lastGeneration)
    {
        // Has to come before the loop, so that the sets belong to the pads now at these positions.
        // A button a new pad already holds here is sent as down without a pressed event.
        SetupControllers();
        m_lastControllerCount = count;
        m_lastGeneration = pads.GetGeneration();
    }
    for (unsigned int i = 0; i < count && i < MaxControllers; ++i)
    {
        const Linux::PadState* pad = pads.At(i);
        const int deviceIndex = static_cast<int>(i);
        const unsigned int buttons = ButtonsOf(*pad);
        SendButtonEvents(m_pressed[i], InputEventBits::Pressed, 1.0f, deviceIndex);
        SendButtonEvents(m_released[i], InputEventBits::Released, 0.0f, deviceIndex);
        SendButtonEvents(buttons, InputEventBits::Down, 1.0f, deviceIndex);
        SendButtonEvents(~buttons & AllButtons, InputEventBits::Up, 0.0f, deviceIndex);
        m_pressed[i] = 0;
        m_released[i] = 0;
        if (pad->m_sticksAndTriggers)
        {
            using Linux::PadAxis;
            const auto axis = [pad](PadAxis which) { return pad->m_axes[static_cast<unsigned int>(which)]; };
            AxisEvent(InputKey::Gamepad_LeftStickX, InputEventBits::Move, axis(PadAxis::LeftX), 0.0f, 0, i);
            // Pad y points up and event y down; a centred stick is therefore sent as -0.0.
            AxisEvent(InputKey::Gamepad_LeftStickY, InputEventBits::Move, -axis(PadAxis::LeftY), 0.0f, 0, i);
            AxisEvent(InputKey::Gamepad_RightStickX, InputEventBits::Move, axis(PadAxis::RightX), 0.0f, 0, i);
            AxisEvent(InputKey::Gamepad_RightStickY, InputEventBits::Move, -axis(PadAxis::RightY), 0.0f, 0,
                      i);
            AxisEvent(InputKey::Gamepad_LeftTrigger, InputEventBits::Move, axis(PadAxis::LeftTrigger), 0.0f,
                      0, i);
            AxisEvent(InputKey::Gamepad_RightTrigger, InputEventBits::Move, axis(PadAxis::RightTrigger), 0.0f,
                      0, i);
        }
    }
    // A press lasts one update: pressed and down now, up from the next. Several presses since the
    // last update count as one, sent as device 0.
    if (m_pauseFlag)
    {
        ButtonPressed(InputKey::Gamepad_Pause, InputEventBits::Pressed, 1.0f, 0, 0);
        ButtonPressed(InputKey::Gamepad_Pause, InputEventBits::Down, 1.0f, 0, 0);
        m_pauseFlag = false;
    }
    else
    {
        ButtonPressed(InputKey::Gamepad_Pause, InputEventBits::Up, 0.0f, 0, 0);
    }
}
} // namespace Plinth
