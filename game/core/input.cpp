/*
 * Answers each control question by scanning the game's touches afresh, with zones worked out from
 * the current window width and control setting, so a change to either counts from the next query.
 * The only state kept is the jump counter, which Update must advance once per frame.
 */
#include "game/core/game_context.h"
#include "game/core/input.h"

#include "game/core/logical_window.h"
#include "game/core/settings.h"

#include <cmath>

namespace
{
// At width 480 the classic layout jumps below 160 and fires from 320, leaving the middle third
// idle; the alternate one splits at 240, which itself jumps.
bool InJumpZone(float x)
{
    const float width = g_logicalWindowSize.width;
    if (Settings::ALTERNATE_CONTROLS == 0.0f)
        return x < width / 3.0f;
    return x >= width / 2.0f;
}

bool InFireZone(float x)
{
    const float width = g_logicalWindowSize.width;
    if (Settings::ALTERNATE_CONTROLS == 0.0f)
        return x >= 2.0f * width / 3.0f;
    return x < width / 2.0f;
}

template <typename State, typename Zone>
bool AnySlot(const GameContext& game, State state, Zone zone)
{
    for (const Touch& touch : game.m_touches)
    {
        // Both conditions must hold for the same touch.
        if ((touch.*state)() && zone(touch.GetPosition().x))
            return true;
    }
    return false;
}
} // namespace

void Input::Update(GameContext& game)
{
    // The count is 1 on the first held frame and drops to 0 on a frame without a hold.
    m_jumpHeldFrames = IsJumpHeld(game) ? m_jumpHeldFrames + 1 : 0;
}

bool Input::IsJumpPressed(GameContext& game) const
{
    return AnySlot(game, &Touch::IsPressed, InJumpZone);
}

bool Input::IsJumpHeld(GameContext& game) const
{
    return AnySlot(game, &Touch::IsDown, InJumpZone);
}

bool Input::IsFirePressed(GameContext& game) const
{
    return AnySlot(game, &Touch::IsPressed, InFireZone);
}

bool Input::IsFireHeld(GameContext& game) const
{
    return AnySlot(game, &Touch::IsDown, InFireZone);
}

bool Input::IsSlash(GameContext& game) const
{
    for (const Touch& touch : game.m_touches)
    {
        const std::vector<_Vector2<float>>& trail = touch.GetTrail();
        if (trail.size() < 2)
            continue;
        bool touchesJumpZone = false;
        for (const _Vector2<float>& point : trail)
            touchesJumpZone = touchesJumpZone || InJumpZone(point.x);
        if (touchesJumpZone)
            continue;
        const float dx = trail.front().x - trail.back().x;
        const float dy = trail.front().y - trail.back().y;
        // Only the ends count, so a trail that returns to its start is no slash; ends 12 and 16
        // apart give exactly 20, which is not enough.
        if (std::sqrt(dx * dx + dy * dy) > 20.0f)
            return true;
    }
    return false;
}
