#pragma once

#include <algorithm>
#include <cmath>

// A float of the run's arithmetic that has to become an integer: NaN and infinities are taken as 0
// and the range is clamped, so no tuning value can make the conversion undefined.
inline int ClampedInt(float v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

inline unsigned ClampedUnsigned(float v)
{
    if (!std::isfinite(v) || v <= 0.0f)
        return 0;
    return static_cast<unsigned>(std::min(v, 4.0e9f));
}
