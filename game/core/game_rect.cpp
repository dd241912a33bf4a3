/*
 * Keeps a rectangle as four integer edges plus the sizes and centre derived from them. Set and
 * Resize both end in VerifyCoords, which orders the edges before deriving the rest; the hit tests
 * rely on that order and count the edges as inside.
 */
#include "game/core/game_rect.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace
{
// Edges far out at the ends of the range must not overflow into undefined arithmetic.
int32_t Moved(int32_t edge, int by)
{
    // The sum is taken in 64 bits, then clamped: 2147483640 moved by 10 gives 2147483647.
    const int64_t moved = static_cast<int64_t>(edge) + by;
    if (moved > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (moved < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(moved);
}
} // namespace

GameRect::GameRect(int top, int left, int bottom, int right)
{
    Set(top, left, bottom, right);
}

void GameRect::Set(int topValue, int leftValue, int bottomValue, int rightValue)
{
    top = topValue;
    left = leftValue;
    bottom = bottomValue;
    right = rightValue;
    VerifyCoords();
}

void GameRect::Resize(int topBy, int leftBy, int bottomBy, int rightBy)
{
    top = Moved(top, topBy);
    left = Moved(left, leftBy);
    bottom = Moved(bottom, bottomBy);
    right = Moved(right, rightBy);
    VerifyCoords();
}

void GameRect::VerifyCoords()
{
    // Edges may arrive reversed or cross in a resize: left 10 and right 2 become 2 and 10, giving
    // width 8 and centre 6.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Differences beyond 32 bits wrap rather than overflow; no real rectangle is that large.
    width = static_cast<int32_t>(static_cast<int64_t>(right) - left);
    height = static_cast<int32_t>(static_cast<int64_t>(bottom) - top);
    centreX = static_cast<float>(left + (static_cast<int64_t>(right) - left) / 2);
    centreY = static_cast<float>(top + (static_cast<int64_t>(bottom) - top) / 2);
    widthF = static_cast<float>(width);
    heightF = static_cast<float>(height);
}

bool GameRect::PointInside(int x, int y) const
{
    // Only a rectangle with both sizes zero is refused; one with zero width and some height still
    // contains the points on its line.
    if (width == 0 && height == 0)
        return false;
    return left <= x && x <= right && top <= y && y <= bottom;
}

bool GameRect::Intersect(const GameRect& other) const
{
    // Touching counts: a right edge at 10 meets a left edge at 10.
    return right >= other.left && left <= other.right && bottom >= other.top && top <= other.bottom;
}

int TruncateToInt(float value)
{
    // Only NaN differs from itself; converting it to int would be undefined.
    if (!(value == value))
        return 0;
    // As a float this constant rounds to 2147483648, so the test catches the first value that does
    // not fit.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int>(value);
}
