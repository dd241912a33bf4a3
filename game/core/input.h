#pragma once

#include <cstdint>

class GameContext;

// The run's controls, read from the game's 16 touch slots. With Settings::ALTERNATE_CONTROLS 0
// (classic) the left third of the screen jumps and the right third fires; otherwise the right half
// jumps and the left half fires.
class Input
{
public:
    // Counts the consecutive frames jump is held.
    void Update(GameContext& game);

    bool IsJumpPressed(GameContext& game) const;
    bool IsJumpHeld(GameContext& game) const;
    bool IsFirePressed(GameContext& game) const;
    bool IsFireHeld(GameContext& game) const;
    // A trail of two or more positions, none of them in the jump zone, whose ends lie more than 20
    // units apart.
    bool IsSlash(GameContext& game) const;

    bool PausedPressed() const { return false; }
    void Clear() {}

    int32_t GetJumpHeldFrames() const { return m_jumpHeldFrames; }

private:
    int32_t m_jumpHeldFrames = 0;
};
