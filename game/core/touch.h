#pragma once

#include "engine/core/vector.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
struct InputEvent;
}

// The most positions a slot's trail keeps beyond its newest.
extern int MAX_TOUCH_HISTORY;

// One finger as the game reads it. The input callbacks only record what arrived; Update turns that
// into the frame's down, pressed and released states, a position in logical window coordinates and
// a trail of recent positions, newest first. A slot stays down for one update after its down input
// stops arriving and is released on the update after that.
class Touch
{
public:
    Touch();

    // Binds the slot to finger 0 to 15's named inputs, or with -1 to the single-finger inputs.
    // Each named input keeps one callback, so the slot initialised last answers it. Any other index
    // binds nothing.
    void Init(int finger);
    void Update();
    // Down, pressed and released off and the position (-1, -1); the trail stays.
    void Clear();

    bool IsDown() const { return m_down; }
    bool IsPressed() const { return m_pressed; }
    bool IsReleased() const { return m_released; }
    bool IsInitialised() const { return m_initialised; }
    const _Vector2<float>& GetPosition() const { return m_position; }
    const std::vector<_Vector2<float>>& GetTrail() const { return m_trail; }

    bool _Down(Plinth::InputEvent* event);
    bool _Pressed(Plinth::InputEvent* event);
    bool _Moved(Plinth::InputEvent* event);
    bool _RegressMenu(Plinth::InputEvent* event);

private:
    std::vector<_Vector2<float>> m_trail;
    _Vector2<float> m_position{-1.0f, -1.0f};
    bool m_down = false;
    bool m_pressed = false;
    bool m_released = false;
    bool m_initialised = false;
    uint8_t m_xAxisId = 0;
    uint8_t m_yAxisId = 0;
    // Bit 0: a down input arrived since the last update; bit 1: down at the last update.
    uint8_t m_rawState = 0;
    _Vector2<float> m_pendingPosition{-1.0f, -1.0f};
};
