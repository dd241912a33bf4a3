/*
 * Turns the touch device's newest touch into mouse button and axis events, one step per Update.
 * The followed pointer id picks the path: 0 means look for a touch, and any other id is kept until
 * that touch ends, so a newer touch does not take over midway.
 */
#include "engine/platform/simulated_mouse_device.h"

#include "engine/platform/touch_input_device.h"

namespace Plinth
{
void SimulatedMouseDevice::Reset()
{
    m_followedPointerId = 0;
    m_lastX = 0.0f;
    m_lastY = 0.0f;
}

void SimulatedMouseDevice::_SendAxes(float x, float y, unsigned int stamp)
{
    // The delta runs from the last sent position, so a new touch reports the jump from where the
    // previous one was last seen.
    AxisEvent(InputKey::MouseAxisX, InputEventBits::Move, x, x - m_lastX, stamp, 0);
    AxisEvent(InputKey::MouseAxisY, InputEventBits::Move, y, y - m_lastY, stamp, 0);
}

void SimulatedMouseDevice::Update(float)
{
    m_updateCounter += 1.0f;
    const unsigned int stamp = static_cast<unsigned int>(m_updateCounter);
    if (m_touchDevice == nullptr)
        return;

    float x = 0.0f;
    float y = 0.0f;
    if (m_followedPointerId != 0)
    {
        float dx;
        float dy;
        // No delta means the touch is gone. The release goes out without axes, and a new touch is
        // picked up on the next update at the earliest.
        if (!m_touchDevice->GetTouchDelta(m_followedPointerId, dx, dy))
        {
            ButtonPressed(InputKey::MouseButton1, InputEventBits::Released, 1.0f, stamp, 0);
            ButtonPressed(InputKey::MouseButton1, InputEventBits::Up, 1.0f, stamp, 0);
            m_followedPointerId = 0;
            return;
        }
        m_touchDevice->GetTouchPos(m_followedPointerId, x, y);
        _SendAxes(x, y, stamp);
        ButtonPressed(InputKey::MouseButton1, InputEventBits::Down, 1.0f, stamp, 0);
        m_lastX = x;
        m_lastY = y;
        return;
    }

    m_followedPointerId = m_touchDevice->GetMostRecentActiveTouch();
    if (m_followedPointerId == 0)
    {
        ButtonPressed(InputKey::MouseButton1, InputEventBits::Up, 1.0f, stamp, 0);
        return;
    }
    m_touchDevice->GetTouchPos(m_followedPointerId, x, y);
    _SendAxes(x, y, stamp);
    ButtonPressed(InputKey::MouseButton1, InputEventBits::Pressed, 1.0f, stamp, 0);
    ButtonPressed(InputKey::MouseButton1, InputEventBits::Down, 1.0f, stamp, 0);
    m_lastX = x;
    m_lastY = y;
}
} // namespace Plinth
