#pragma once

#include <cstdint>

// The frame timer the game object keeps: Begin, at the start of every update, clears its count;
// End, at the end of every draw, does nothing. Nothing reads it.
class Fps
{
public:
    void Begin() { m_count = 0; }
    void End() {}

    int32_t m_interval = 1000;
    int32_t m_count = 0;
    int32_t m_frames = 0;
};
