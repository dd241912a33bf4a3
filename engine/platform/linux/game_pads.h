#pragma once

// The game pads attached to the machine, as both hosts report them: the windowed host from SDL's
// game-controller events, the headless host from its timeline. This is Linux's counterpart of a
// game-controller framework: a list of attached pads in the order they came, each with its
// buttons and axes as they stand, and one listener told of every change. The engine's controller
// device reads it; nothing here knows SDL.
//
// Main thread only.

#include <cstdint>
#include <string>

namespace Plinth
{
namespace Linux
{

// A pad's buttons, one bit each (1 << button) in PadState::m_buttons.
enum class PadButton : uint8_t
{
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count,
};

// Sticks run from -1 to 1, x positive to the right and y positive up (as a controller framework
// reports them); triggers from 0 (released) to 1.
enum class PadAxis : uint8_t
{
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger,
    Count,
};

// One change as a host reports it.
struct PadEvent
{
    enum Type
    {
        Attached,
        Removed,
        ButtonDown,
        ButtonUp,
        AxisMoved,
    };

    Type m_type = Attached;
    // The host's id for the pad, unique among the pads attached at one time.
    int32_t m_pad = 0;
    // A PadButton for the button events, a PadAxis for AxisMoved.
    uint8_t m_control = 0;
    float m_value = 0.0f;
    // Attached: whether the pad has both sticks and both triggers, and its name (null for none).
    bool m_sticksAndTriggers = false;
    const char* m_name = nullptr;
};

struct PadState
{
    int32_t m_id = 0;
    std::string m_name;
    bool m_sticksAndTriggers = false;
    uint32_t m_buttons = 0;
    float m_axes[static_cast<unsigned int>(PadAxis::Count)] = {};
    // Given by the controller device when it sets the pad up; -1 until then.
    int m_playerIndex = -1;

    bool IsDown(PadButton button) const
    {
        return (m_buttons & (1u << static_cast<unsigned int>(button))) != 0;
    }
};

// Told of every change, right after the list has taken it.
class IGamePadListener
{
public:
    virtual ~IGamePadListener() = default;
    // A button of the pad went down or up; its state already holds the change.
    virtual void PadButtonsChanged(const PadState& pad) = 0;
    // The pad's start button went down.
    virtual void PadPausePressed(const PadState& pad) = 0;
};

class GamePads
{
public:
    // More pads than this at once are not listed (a message says so).
    static constexpr unsigned int c_maxPads = 16;

    static GamePads& Get();

    // Whether the running host can report pads at all: the headless host always (its timeline
    // attaches them), the windowed host when SDL's game-controller support started. False outside
    // a run.
    bool IsSupported() const { return m_supported; }
    void SetSupported(bool supported) { m_supported = supported; }

    // Takes one host event. Events for a pad that is not attached, a second attach of one that is,
    // and controls or values out of range are dropped.
    void Handle(const PadEvent& event);
    // Removes every pad and the support (the end of a run); the listener stays.
    void Reset();

    unsigned int Count() const { return m_count; }
    // In the order the pads were attached; a removal moves the later ones up. Null past the count.
    PadState* At(unsigned int index);
    // Rises at every attach and removal, so a list that lost one pad and gained another between
    // two looks is still seen to have changed.
    uint32_t GetGeneration() const { return m_generation; }

    // One listener (null for none).
    void SetListener(IGamePadListener* listener) { m_listener = listener; }
    IGamePadListener* GetListener() const { return m_listener; }

private:
    int Find(int32_t id) const;

    PadState m_pads[c_maxPads];
    unsigned int m_count = 0;
    uint32_t m_generation = 0;
    bool m_supported = false;
    IGamePadListener* m_listener = nullptr;
};

// The names the timeline writes for buttons and axes (SDL's own: "a", "dpup", "leftx",
// "righttrigger" ...). False for a name that is not one.
bool PadButtonFromName(const char* name, size_t length, PadButton& button);
bool PadAxisFromName(const char* name, size_t length, PadAxis& axis);

} // namespace Linux
} // namespace Plinth
