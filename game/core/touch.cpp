/*
 * Collects input through registered callbacks and publishes it once per update. Several inputs
 * arriving between two updates merge into one state bit and one pending position, which Update
 * copies out and then ages. The input manager therefore has to run before Update in a frame.
 * Registration hands over the object's address, so a Touch must stay where it was when Init ran.
 */
#include "game/core/touch.h"

#include "engine/core/string_hash.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "game/core/game_interfaces.h"
#include "game/core/logical_window.h"

#include <cstdio>
#include <cstring>

int MAX_TOUCH_HISTORY = 10;

namespace
{
void Register(const char* name, Touch* touch, bool (Touch::*callback)(Plinth::InputEvent*))
{
    Plinth::InputManager::GetInstance()->RegisterInputCallback(
        StringHash(name, static_cast<int>(std::strlen(name))), Plinth::InputActionMapper::Callback(touch, callback));
}
} // namespace

Touch::Touch() = default;

void Touch::Init(int finger)
{
    // An index out of range leaves before m_initialised is set, so IsInitialised stays false.
    if (finger < -1 || finger > 15)
        return;
    // The trail's longest, so no touch's update allocates.
    m_trail.reserve(static_cast<size_t>(MAX_TOUCH_HISTORY > 0 ? MAX_TOUCH_HISTORY : 0) + 1);
    if (finger >= 0)
    {
        char moveX[32];
        std::snprintf(moveX, sizeof(moveX), "TouchMove_X%ld", static_cast<long>(finger));
        char moveY[32];
        std::memcpy(moveY, moveX, sizeof(moveY));
        // Overwrites the axis letter just after the prefix: TouchMove_X3 becomes TouchMove_Y3.
        moveY[std::strlen("TouchMove_")] = 'Y';
        char down[32];
        std::snprintf(down, sizeof(down), "TouchDown_%ld", static_cast<long>(finger));
        Register(moveX, this, &Touch::_Moved);
        Register(moveY, this, &Touch::_Moved);
        Register(down, this, &Touch::_Down);
        // Fingers 0 to 15 give 153 to 168 for x and 169 to 184 for y, so the ranges never overlap.
        m_xAxisId = static_cast<uint8_t>(153 + finger);
        m_yAxisId = static_cast<uint8_t>(169 + finger);
    }
    else
    {
        Register("OneTouchMove", this, &Touch::_Moved);
        Register("OneTouchPressed", this, &Touch::_Pressed);
        m_xAxisId = 134;
        m_yAxisId = 135;
    }
    Register("RegressMenu", this, &Touch::_RegressMenu);
    m_initialised = true;
}

bool Touch::_Down(Plinth::InputEvent*)
{
    m_rawState |= 1u;
    return true;
}

bool Touch::_Pressed(Plinth::InputEvent*)
{
    m_rawState |= 1u;
    return true;
}

bool Touch::_Moved(Plinth::InputEvent* event)
{
    if (event == nullptr)
        return true;
    const unsigned int kind = event->GetKind();
    if (kind != Plinth::InputEventKind::Axis && kind != Plinth::InputEventKind::Axis2)
        return true;
    // Touch coordinates arrive as fractions of the screen.
    if (event->m_axis.m_key == m_xAxisId)
        m_pendingPosition.x = event->m_axis.m_value * g_logicalWindowSize.width;
    if (event->m_axis.m_key == m_yAxisId)
        m_pendingPosition.y = event->m_axis.m_value * g_logicalWindowSize.height;
    return true;
}

bool Touch::_RegressMenu(Plinth::InputEvent* event)
{
    if (event != nullptr && (event->GetEventBits() & 4u) != 0)
        GetGameScreens().BackButtonPressed();
    return true;
}

void Touch::Update()
{
    m_pressed = m_rawState == 1;
    // Reads m_down as the previous update left it, so this has to come before m_down is replaced.
    m_released = m_rawState == 0 && m_down;
    m_down = m_rawState != 0;
    if (m_rawState != 0)
    {
        m_position = m_pendingPosition;
        // Bit 0 moves to bit 1 and the old bit 1 drops out: 1 and 3 become 2, and 2 becomes 0.
        m_rawState = static_cast<uint8_t>((m_rawState << 1) & 2u);
        const size_t limit = MAX_TOUCH_HISTORY > 0 ? static_cast<size_t>(MAX_TOUCH_HISTORY) : 0;
        // Trimming before the insert keeps the size within limit plus one, the capacity Init
        // reserved.
        while (m_trail.size() > limit)
            m_trail.pop_back();
        m_trail.insert(m_trail.begin(), m_position);
    }
    else
    {
        m_trail.clear();
    }
}

void Touch::Clear()
{
    // m_rawState is kept, so a slot cleared while held reads as down again at the next Update,
    // without a press.
    m_down = false;
    m_pressed = false;
    m_released = false;
    m_position = _Vector2<float>(-1.0f, -1.0f);
}
