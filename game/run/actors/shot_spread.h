#pragma once

// The spread of a weapon's shots, which the projectiles and the homing missiles draw alike.

#include "game/core/mersenne_twister.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ShotSpread
{
// Redraws of a spread offset too close to the previous one. A spread of its own keeps about half
// of its offsets far enough from its last one, so the bound only ends the search when the previous
// offset came from another weapon whose offset sits where this narrow spread has none far enough.
constexpr int c_draws = 64;

// A shot's offset from its weapon's angle for a spread of `spread` degrees (not negative): a whole
// degree of the spread less half the spread, redrawn while nearer than a quarter of the spread to
// `previous`, which then becomes it. A spread narrower than a degree has no whole degree to draw
// from: no offset. With a single whole degree there is one offset only, so no redraw could move
// away from it.
inline float DrawOffset(float spread, float& previous)
{
    const int64_t modulus = static_cast<int64_t>(std::min(spread, 2147483520.0f));
    float offset = 0.0f;
    if (modulus > 0)
    {
        for (int draw = 0; draw < c_draws; ++draw)
        {
            const int64_t r = static_cast<int64_t>(MathHelper::mt.genrand_int31());
            offset = static_cast<float>(r % modulus) - spread * 0.5f;
            if (modulus == 1 || std::fabs(offset - previous) >= spread * 0.25f)
                break;
        }
    }
    previous = offset;
    return offset;
}
} // namespace ShotSpread
