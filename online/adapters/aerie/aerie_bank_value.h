#pragma once

// The service keeps balances as doubles; the engine's bank answers whole int64 values.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Plinth
{

// The floor of the balance held within int64; NaN is 0. Converting a double outside int64's range
// is undefined, so the bounds are compared as doubles first: -2^63 is exact, and every double at or
// above 2^63 is out of range.
inline int64_t BankValueFloor(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double c_low = -9223372036854775808.0;
    constexpr double c_high = 9223372036854775808.0;
    if (value >= c_high)
        return std::numeric_limits<int64_t>::max();
    const double floored = std::floor(value);
    if (floored <= c_low)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(floored);
}

} // namespace Plinth
