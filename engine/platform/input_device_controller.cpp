/*
 * Turns controller state into button and axis events once per update. Between updates the
 * framework's callbacks gather presses and releases as bit sets per player; Update sends those,
 * then the buttons held and not held, then sticks and triggers, and last the pause button. The
 * player index written at set-up ties a controller's callbacks to its place in those sets. Until
 * an Init has found the framework, queries report no controller and Update sends nothing. The
 * accelerometer code at the end stands apart and keeps the newest reading beside the previous one.
 */
#include "engine/platform/input_device_controller.h"

#include "engine/core/version.h"
#include "engine/platform/device_properties.h"

#include <cstring>

namespace Plinth
{
namespace
{
// Kept process-wide once looked up, as the framework's class object would be.
GameControllerClass* s_registeredFramework = nullptr;
// What the last Init found, shared by all Apple controller devices. A later Register reaches them
// only at the next Init.
GameControllerClass* s_framework = nullptr;

// The key each button bit sends. Bits 10 to 13 are never read from a controller.
const unsigned int c_buttonKeys[14] = {
    InputKey::Gamepad_DPad_Up,
    InputKey::Gamepad_DPad_Down,
    InputKey::Gamepad_DPad_Left,
    InputKey::Gamepad_DPad_Right,
    InputKey::Gamepad_A,
    InputKey::Gamepad_B,
    InputKey::Gamepad_X,
    InputKey::Gamepad_Y,
    InputKey::Gamepad_LeftShoulder,
    InputKey::Gamepad_RightShoulder,
    InputKey::Gamepad_Select,
    InputKey::Gamepad_Pause,
    InputKey::Gamepad_LeftStickPress,
    InputKey::Gamepad_RightStickPress,
};
} // namespace

// Bit n selects c_buttonKeys[n], so 0x11 sends two events, the d-pad up key and then A. Bits from
// 14 up are ignored.
void InputDeviceController::SendButtonEvents(unsigned int buttons, unsigned int eventBit, float value,
                                             int deviceIndex)
{
    for (unsigned int bit = 0; bit < 14; ++bit)
    {
        if ((buttons & (1u << bit)) != 0)
            ButtonPressed(c_buttonKeys[bit], eventBit, value, 0, deviceIndex);
    }
}

GameControllerClass* GameControllerClass::Lookup(const char* name)
{
    if (name == nullptr || std::strcmp(name, "GCController") != 0)
        return nullptr;
    return s_registeredFramework;
}

void GameControllerClass::Register(GameControllerClass* framework)
{
    s_registeredFramework = framework;
}

bool InputDeviceControllerApple::IsSupported()
{
    DeviceProperties* properties = DeviceProperties::m_instance;
    if (properties == nullptr)
        return false;
    const char* osVersion = properties->GetProperty(DeviceProperties::OS_VERSION);
    if (osVersion == nullptr)
        return false;
    Version version;
    VersionParser::Parse(osVersion, version);
    return version.GetMajor() > 6;
}

void InputDeviceControllerApple::Init()
{
    s_framework = GameControllerClass::Lookup("GCController");
    if (s_framework != nullptr)
        SetupControllers();
}

void InputDeviceControllerApple::AddAction(unsigned int key, unsigned int eventBits,
                                           InputActionMapper* mapper)
{
    InputDevice::AddAction(key, eventBits, mapper);
}

// The bounds check for the queries that take an index. An index equal to the count is refused too,
// as ControllerAt may index its list unchecked.
GameController* InputDeviceControllerApple::_ControllerAt(unsigned int index) const
{
    if (s_framework == nullptr || index >= s_framework->ControllerCount())
        return nullptr;
    return s_framework->ControllerAt(index);
}

unsigned int InputDeviceControllerApple::AttachedControllerCount()
{
    return s_framework != nullptr ? s_framework->ControllerCount() : 0;
}

// The extended profile is tested first because a controller may have both; the other order would
// answer 0 for it.
unsigned int InputDeviceControllerApple::GetAppleControllerProfileType(unsigned int index)
{
    GameController* controller = _ControllerAt(index);
    if (controller == nullptr)
        return 2;
    if (controller->HasExtendedGamepadProfile())
        return 1;
    if (controller->HasGamepadProfile())
        return 0;
    return 3;
}

const char* InputDeviceControllerApple::GetControllerName(unsigned int index)
{
    GameController* controller = _ControllerAt(index);
    return controller != nullptr ? controller->GetVendorName() : "Unknown";
}

bool InputDeviceControllerApple::IsControllerAttached(unsigned int index)
{
    return _ControllerAt(index) != nullptr;
}

unsigned int InputDeviceControllerApple::ReadButtonState(unsigned int index)
{
    GameController* controller = _ControllerAt(index);
    if (controller == nullptr || !controller->HasGamepadProfile())
        return 0;
    // Ten bits survive the mask, so bits 10 to 13 read as not held and Update reports their keys
    // as up.
    return controller->ReadGamepadButtons() & 0x3FFu;
}

// Runs again when the number of controllers changes. It renumbers them by position and clears
// their sets, so presses and releases not yet sent are dropped.
void InputDeviceControllerApple::SetupControllers()
{
    const unsigned int count = AttachedControllerCount();
    for (unsigned int i = 0; i < count && i < MaxControllers; ++i)
    {
        GameController* controller = _ControllerAt(i);
        if (controller == nullptr)
            continue;
        controller->SetPlayerIndex(static_cast<int>(i));
        controller->SetPausedHandler(Delegate0<void>(this, &InputDeviceControllerApple::_OnPaused));
        if (controller->HasGamepadProfile())
            controller->SetValueChangedHandler(
                Delegate1<void, GameController*>(this, &InputDeviceControllerApple::_OnValueChanged));
        m_current[i] = 0;
        m_pressed[i] = 0;
        m_released[i] = 0;
    }
}

// Compares the buttons held now with those at the last change. Going from 0x10 to 0x11 adds 0x01
// to the pressed set; going on to 0x01 adds 0x10 to the released set. The sets are or-ed into, so
// a press and its release between two updates are both sent.
void InputDeviceControllerApple::_OnValueChanged(GameController* controller)
{
    if (controller == nullptr)
        return;
    const int index = controller->GetPlayerIndex();
    if (index < 0 || index >= static_cast<int>(MaxControllers))
        return;
    const unsigned int now = ReadButtonState(static_cast<unsigned int>(index));
    m_pressed[index] |= now & ~m_current[index];
    m_released[index] |= m_current[index] & ~now;
    m_current[index] = now;
}

void InputDeviceControllerApple::Update(float)
{
    if (s_framework == nullptr)
        return;
    const unsigned int count = AttachedControllerCount();
    if (count != m_lastControllerCount)
    {
        SetupControllers();
        m_lastControllerCount = count;
    }
    for (unsigned int i = 0; i < count && i < MaxControllers; ++i)
    {
        GameController* controller = _ControllerAt(i);
        if (controller == nullptr)
            continue;
        const int deviceIndex = static_cast<int>(i);
        const unsigned int buttons = ReadButtonState(i);
        // Changes go out before the held state, so a tap that ended before this update still gives
        // pressed and released, followed by up.
        SendButtonEvents(m_pressed[i], InputEventBits::Pressed, 1.0f, deviceIndex);
        SendButtonEvents(m_released[i], InputEventBits::Released, 0.0f, deviceIndex);
        SendButtonEvents(buttons, InputEventBits::Down, 1.0f, deviceIndex);
        // The mask keeps the complement within the 14 known buttons: with 0x0001 held it leaves
        // 0x3FFE, thirteen up events.
        SendButtonEvents(~buttons & AllButtons, InputEventBits::Up, 0.0f, deviceIndex);
        m_pressed[i] = 0;
        m_released[i] = 0;
        if (controller->HasExtendedGamepadProfile())
        {
            float axes[6] = {};
            controller->ReadExtendedAxes(axes);
            AxisEvent(InputKey::Gamepad_LeftStickX, InputEventBits::Move, axes[0], 0.0f, 0, i);
            // The platform's y points up and the events' y points down, so 0.5 is sent as -0.5.
            AxisEvent(InputKey::Gamepad_LeftStickY, InputEventBits::Move, -axes[1], 0.0f, 0, i);
            AxisEvent(InputKey::Gamepad_RightStickX, InputEventBits::Move, axes[2], 0.0f, 0, i);
            AxisEvent(InputKey::Gamepad_RightStickY, InputEventBits::Move, -axes[3], 0.0f, 0, i);
            AxisEvent(InputKey::Gamepad_LeftTrigger, InputEventBits::Move, axes[4], 0.0f, 0, i);
            AxisEvent(InputKey::Gamepad_RightTrigger, InputEventBits::Move, axes[5], 0.0f, 0, i);
        }
    }
    // The handler reports a pause but no release and names no controller. One press is therefore
    // pressed and down for a single update, then up, and goes out as device 0.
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

Acceleration* Acceleration::GetInstance()
{
    static Acceleration instance;
    return &instance;
}

// The old reading has to be moved aside before it is overwritten: after x readings of 1 and 2,
// m_previousX is 1.
void Acceleration::__UpdateInternal(float x, float y, float z)
{
    m_previousX = m_x;
    m_previousY = m_y;
    m_previousZ = m_z;
    m_x = x;
    m_y = y;
    m_z = z;
}
} // namespace Plinth

void AccelerationListener::DidAccelerate(double x, double y, double z)
{
    Plinth::Acceleration::GetInstance()->__UpdateInternal(static_cast<float>(x), static_cast<float>(y),
                                                          static_cast<float>(z));
}
