#pragma once

#include <cstdint>

namespace Plinth
{
// What happened, in the low half of an event's type word. Every producer sets exactly one bit per
// event; the names are those of the bindings file.
namespace InputEventBits
{
enum : unsigned int
{
    Pressed = 1,  // went down this frame
    Down = 2,     // is down (every frame while held, the first included)
    Released = 4, // went up this frame
    Up = 8,       // is up (every frame while not held, the first included)
    Move = 16,    // axis value report
};
} // namespace InputEventBits

// What produced an event, in the high half of the type word.
namespace InputEventKind
{
enum : unsigned int
{
    Button = 1,
    Axis = 2,
    // Shaped like an axis event; nothing here produces it.
    Axis2 = 8,
    Pointer = 16,
};
} // namespace InputEventKind

// Key codes named by the bindings file. Codes without a name are produced by no device.
namespace InputKey
{
enum : unsigned int
{
    None = 0,
    MouseButton1 = 126, // to MouseButton8 = 133
    MouseAxisX = 134,
    MouseAxisY = 135,
    MouseAxisZ = 136,
    Touch1 = 137,      // to Touch16 = 152
    TouchAxisX1 = 153, // to TouchAxisX16 = 168
    TouchAxisY1 = 169, // to TouchAxisY16 = 184
    AccelAxisX = 185,
    AccelAxisY = 186,
    AccelAxisZ = 187,
    Gamepad_DPad_Up = 219,
    Gamepad_DPad_Down = 220,
    Gamepad_DPad_Left = 221,
    Gamepad_DPad_Right = 222,
    Gamepad_A = 223,
    Gamepad_B = 224,
    Gamepad_X = 225,
    Gamepad_Y = 226,
    Gamepad_LeftShoulder = 227,
    Gamepad_RightShoulder = 228,
    Gamepad_Pause = 229,
    Gamepad_Start = 230,
    Gamepad_Select = 231,
    Gamepad_LeftStickPress = 232,
    Gamepad_RightStickPress = 233,
    Gamepad_LeftStickX = 234,
    Gamepad_LeftStickY = 235,
    Gamepad_RightStickX = 236,
    Gamepad_RightStickY = 237,
    Gamepad_LeftTrigger = 238,
    Gamepad_RightTrigger = 239,
    // The key of every pointer event, whatever its slot.
    Pointer = 240,
};
} // namespace InputKey

// One touch slot of a pointer device. Positions are normalised to the view (0 to 1 across its
// width and height, origin at the top left).
struct PointerState
{
    uint64_t m_touchId;       // the platform's touch identity; 0 = slot free
    unsigned int m_pointerId; // 0 = slot free
    float m_previousX;
    float m_previousY;
    float m_x;
    float m_y;
    unsigned short m_currentState;  // bit 0: down
    unsigned short m_previousState; // bit 0: down at the previous update

    bool IsDown() const { return (m_currentState & 1) != 0; }
    bool WasDown() const { return (m_previousState & 1) != 0; }

    // Rolls current into previous; a slot that is neither down nor was down becomes free.
    void Update()
    {
        if (m_currentState != 0 || m_previousState != 0)
        {
            m_previousX = m_x;
            m_previousY = m_y;
            m_previousState = m_currentState;
        }
        else
        {
            m_touchId = 0;
            m_pointerId = 0;
        }
    }
};

struct PointerStatePtr
{
    const PointerState* m_state;
    unsigned int m_pointerId;
};

// Ids handed to new touches: process-wide, increasing, never 0.
class PointerIDGenerator
{
public:
    static unsigned int NextID();
};

// Built on the producer's stack for one dispatch; handlers must not keep it.
struct InputEvent
{
    struct ButtonBody
    {
        int m_deviceIndex; // the controller's player index for controllers, else 0
        unsigned int m_key;
        float m_value;
        unsigned int m_frameStamp; // the simulated mouse's update count, else 0
    };
    struct AxisBody
    {
        unsigned short m_deviceIndex;
        // Only the low 8 bits of the code are stored, which holds every axis code.
        unsigned short m_key;
        float m_value;
        float m_delta;
        unsigned int m_frameStamp;
    };
    struct PointerBody
    {
        PointerStatePtr m_pointer;
        unsigned int m_extra; // 0 from every producer here
    };

    unsigned int m_type; // kind << 16 | event bit
    union
    {
        ButtonBody m_button;
        AxisBody m_axis;
        PointerBody m_pointer;
    };

    unsigned int GetKind() const { return m_type >> 16; }
    unsigned int GetEventBits() const { return m_type & 0xFFFFu; }

    // The key that action mapping looks events up by.
    unsigned int GetKeyType() const
    {
        switch (GetKind())
        {
        case InputEventKind::Button:
            return m_button.m_key;
        case InputEventKind::Axis:
        case InputEventKind::Axis2:
            return m_axis.m_key;
        case InputEventKind::Pointer:
            return InputKey::Pointer;
        default:
            return 0;
        }
    }
};
} // namespace Plinth
