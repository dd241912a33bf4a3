#pragma once

#include "engine/platform/input_device.h"

namespace Plinth
{
class TouchInputDevice;

// A mouse that follows the newest touch: "MouseButton1" is held while it lasts, and the mouse axes
// report its position.
class SimulatedMouseDevice : public InputDevice
{
public:
    explicit SimulatedMouseDevice(TouchInputDevice* touchDevice) : m_touchDevice(touchDevice) {}

    void Init() override {}
    // Must run after the touch device's update in the same frame: it reads the published touches.
    void Update(float frameTime) override;
    void Reset() override;
    unsigned int GetDeviceType() override { return 8; }

    unsigned int GetFollowedPointerId() const { return m_followedPointerId; }

private:
    void _SendAxes(float x, float y, unsigned int stamp);

    TouchInputDevice* m_touchDevice;
    unsigned int m_followedPointerId = 0;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    float m_updateCounter = 0.0f;
};
} // namespace Plinth
