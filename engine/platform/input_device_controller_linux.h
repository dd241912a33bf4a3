#pragma once

#include "engine/platform/input_device_controller.h"
#include "engine/platform/linux/game_pads.h"

namespace Plinth
{
// The game-controller device over the pads the Linux host lists (SDL's game controllers in a
// window, the timeline's pads headless): the ten buttons of the gamepad profile, the sticks and
// triggers of pads that have them, and the start button as the pause button.
class InputDeviceControllerLinux : public InputDeviceController, private Linux::IGamePadListener
{
public:
    static constexpr unsigned int MaxControllers = 4;

    // The running host can report pads (SDL's game-controller support started, or the headless
    // host, whose timeline attaches them).
    static bool IsSupported();

    ~InputDeviceControllerLinux() override;

    // Starts listening to the pads and sets up those already attached.
    void Init() override;
    void Update(float frameTime) override;
    unsigned int GetDeviceType() override { return 14; }

    unsigned int AttachedControllerCount() override;
    unsigned int GetMaxControllerCount() override { return MaxControllers; }
    // 0 gamepad (buttons only), 1 extended gamepad (sticks and triggers too), 2 no controller there.
    unsigned int GetLinuxControllerProfileType(unsigned int index);
    unsigned int GetControllerProfileType(unsigned int index) override
    {
        return GetLinuxControllerProfileType(index);
    }
    // The pad's name, "Unknown" when there is no pad at the index or it has no name.
    const char* GetControllerName(unsigned int index) override;
    bool IsControllerAttached(unsigned int index) override;

    // For each of the 14 button bits set, in ascending order, a button event with its key.
    // Bits 0 to 9 (d-pad up, down, left, right, A, B, X, Y, left and right shoulder) of the pad
    // at the index; 0 without one.
    unsigned int ReadButtonState(unsigned int index);

private:
    void SetupControllers();
    // IGamePadListener
    void PadButtonsChanged(const Linux::PadState& pad) override;
    void PadPausePressed(const Linux::PadState& pad) override;

    unsigned int m_current[MaxControllers] = {};
    unsigned int m_pressed[MaxControllers] = {};
    unsigned int m_released[MaxControllers] = {};
    unsigned int m_lastControllerCount = 0;
    uint32_t m_lastGeneration = 0;
    bool m_pauseFlag = false;
};
} // namespace Plinth
