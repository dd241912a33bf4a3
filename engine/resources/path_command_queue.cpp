/*
 * Records path operations as command bytes plus one flat float vector, plays them back in the same
 * order, and keeps a bounding box that grows with every drawn segment. A drawing operation first
 * measures its segment from the current start point and only then stores its operands, because
 * that start point is read from the tail of the operand vector. The segment boxes are static and
 * share no state with the queue: a line takes its two end points, a curve adds the turning points
 * of each axis, and an arc takes the box of its full ellipse and gives up the sides it does not
 * reach.
 */
#include "engine/resources/path_command_queue.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace VectorImageDOM
{
namespace
{
using Rect = PlinthRectangleT<float>;

// The angles the arc box compares rotations with exactly, as the path-data reader produces them.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.71238911151886f;
constexpr double kTwoPi = 6.283185307179586;

// Infinite sides do not count here; only NaN makes the arc box fall back to its chord.
bool HasNaN(const Rect& box)
{
    return std::isnan(box.left) || std::isnan(box.top) || std::isnan(box.right) || std::isnan(box.bottom);
}

// Angle of v about the origin in [0, 2π], measured as the arc box's coverage test expects.
double AngleOf(double vx, double vy)
{
    const double length = std::sqrt(vx * vx + vy * vy);
    // Rounding can push the ratio slightly past 1, where acos returns NaN, hence the clamp. A zero
    // vector is treated as pointing along +x.
    const double cosine = length > 0.0 ? std::clamp(vx / length, -1.0, 1.0) : 1.0;
    const double angle = std::acos(cosine);
    // acos covers only half a turn, so the sign of vy picks the half: (0, 1) gives π/2 and (0, -1)
    // gives 3π/2. With vy equal to 0 the second form applies, so (1, 0) gives 2π rather than 0 and
    // (-1, 0) still gives π.
    return vy > 0.0 ? angle : kTwoPi - angle;
}

// Whether the arc running from `from` increasing to `to` (through 0 when from > to) passes angle.
bool ArcCovers(double from, double to, double angle)
{
    if (from <= to)
    {
        return angle >= from && angle <= to;
    }
    // The range wraps through 0: from 5.5 to 0.5 it takes in 6.0 and 0.2 but not 3.0.
    return angle >= from || angle <= to;
}
} // namespace

void ExtendBounds(Rect& bounds, const Rect& box)
{
    if (IsEmptyBounds(bounds))
    {
        bounds = box;
        return;
    }
    // The existing side is passed first on purpose to keep: std::min and std::max return their
    // first argument when a comparison fails, so a NaN in box leaves that side as it was.
    bounds.left = std::min(bounds.left, box.left);
    bounds.top = std::min(bounds.top, box.top);
    bounds.right = std::max(bounds.right, box.right);
    bounds.bottom = std::max(bounds.bottom, box.bottom);
}

unsigned PathCommandQueue::GetOperandCount(uint8_t command)
{
    switch (command)
    {
    case Command_MoveTo:
    case Command_LineTo:
        return 2;
    case Command_QuadraticTo:
        return 4;
    case Command_CubicTo:
        return 6;
    case Command_EllipseTo:
        return 7;
    default:
        // Closing and ending a path take no floats. Unknown bytes also count as 0, so Replay
        // passes over them without losing its place in the operands.
        return 0;
    }
}

_Vector2<float> PathCommandQueue::GetStartPoint() const
{
    const size_t count = m_coordinates.size();
    if (count < 2)
    {
        return _Vector2<float>();
    }
    // Every command with operands stores its end point last, so the final two floats are the
    // current point whatever the command was. ClosePath and EndPath store no floats and leave it
    // unchanged.
    return _Vector2<float>(m_coordinates[count - 2], m_coordinates[count - 1]);
}

// Keeps the two vectors in step. The number of operands must equal GetOperandCount(command), or
// Replay reads every later operation from the wrong offset.
void PathCommandQueue::Push(uint8_t command, std::initializer_list<float> operands)
{
    m_commands.push_back(command);
    m_coordinates.insert(m_coordinates.end(), operands.begin(), operands.end());
}

void PathCommandQueue::MoveTo(const _Vector2<float>& point)
{
    // The bounds stay untouched, yet the point still counts once something is drawn from it: a
    // move to (10, 10) and a line to (20, 5) give the box 10, 5, 20, 10.
    Push(Command_MoveTo, {point.x, point.y});
}

void PathCommandQueue::LineTo(const _Vector2<float>& point)
{
    // Must precede Push, after which GetStartPoint would return the new end point and the segment
    // would shrink to a single point.
    ExtendBounds(m_bounds, LineBBox(GetStartPoint(), point));
    Push(Command_LineTo, {point.x, point.y});
}

void PathCommandQueue::BezierCurveTo(const _Vector2<float>& control, const _Vector2<float>& end)
{
    ExtendBounds(m_bounds, BezierCurveBBox(GetStartPoint(), control, end));
    Push(Command_QuadraticTo, {control.x, control.y, end.x, end.y});
}

void PathCommandQueue::BezierCurveTo(const _Vector2<float>& control1, const _Vector2<float>& control2,
                                     const _Vector2<float>& end)
{
    ExtendBounds(m_bounds, BezierCurveBBox(GetStartPoint(), control1, control2, end));
    Push(Command_CubicTo, {control1.x, control1.y, control2.x, control2.y, end.x, end.y});
}

void PathCommandQueue::EllipseTo(const _Vector2<float>& radii, float rotation, bool largeArc, bool sweep,
                                 const _Vector2<float>& end)
{
    ExtendBounds(m_bounds, EllipseBBox(GetStartPoint(), radii, rotation, largeArc, sweep, end));
    // The flags travel as 1 or 0 so that all operands fit one float vector; Replay turns them back
    // with a comparison against 0.
    Push(Command_EllipseTo,
         {radii.x, radii.y, rotation, largeArc ? 1.0f : 0.0f, sweep ? 1.0f : 0.0f, end.x, end.y});
}

void PathCommandQueue::ClosePath()
{
    m_commands.push_back(Command_ClosePath);
}

void PathCommandQueue::EndPath()
{
    m_commands.push_back(Command_EndPath);
}

void PathCommandQueue::Replay(IPathAcceptor& acceptor) const
{
    const float* c = m_coordinates.data();
    size_t left = m_coordinates.size();
    for (const uint8_t command : m_commands)
    {
        const unsigned count = GetOperandCount(command);
        // Checked before any operand is read, so a short vector ends the replay instead of reading
        // past its end.
        if (count > left)
        {
            return; // never happens for a queue filled through its own operations
        }
        switch (command)
        {
        case Command_MoveTo:
            acceptor.MoveTo(_Vector2<float>(c[0], c[1]));
            break;
        case Command_LineTo:
            acceptor.LineTo(_Vector2<float>(c[0], c[1]));
            break;
        case Command_QuadraticTo:
            acceptor.BezierCurveTo(_Vector2<float>(c[0], c[1]), _Vector2<float>(c[2], c[3]));
            break;
        case Command_CubicTo:
            acceptor.BezierCurveTo(_Vector2<float>(c[0], c[1]), _Vector2<float>(c[2], c[3]),
                                   _Vector2<float>(c[4], c[5]));
            break;
        case Command_EllipseTo:
            acceptor.EllipseTo(_Vector2<float>(c[0], c[1]), c[2], c[3] != 0.0f, c[4] != 0.0f,
                               _Vector2<float>(c[5], c[6]));
            break;
        case Command_ClosePath:
            acceptor.ClosePath();
            break;
        case Command_EndPath:
            acceptor.EndPath();
            break;
        default:
            break;
        }
        c += count;
        left -= count;
    }
}

Rect PathCommandQueue::LineBBox(const _Vector2<float>& p0, const _Vector2<float>& p1)
{
    // Sorting each axis gives left <= right and top <= bottom whichever way the segment runs; the
    // curve boxes start from this and only widen it.
    return Rect(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
}

namespace
{
// Widens [low, high] to take in value.
void Widen(float& low, float& high, float value)
{
    low = std::min(low, value);
    high = std::max(high, value);
}

// Widens the range by the curve's turning point on one axis, where the derivative is zero: t = (a
// - b) / (a - 2b + c). For 0, 10, 0 that is -10 / -20 = 0.5, where the curve reaches 5, half the
// height of its control point.
void QuadraticAxis(float a, float b, float c, float& low, float& high)
{
    const float d = a - 2.0f * b + c;
    // The control value lies midway between the ends, so the axis moves at constant speed and the
    // end points already bound it.
    if (d == 0.0f)
    {
        return;
    }
    const float t = (a - b) / d;
    // A turning point at or beyond the ends is not inside the drawn piece, and the caller has
    // already taken in both ends.
    if (t > 0.0f && t < 1.0f)
    {
        const float u = 1.0f - t;
        Widen(low, high, u * u * a + 2.0f * t * u * b + t * t * c);
    }
}

// Does the same for a cubic, whose derivative is quadratic and can turn twice on an axis. For 0,
// 10, -10, 0 the values are e = -60, g = -30 and f = 300, giving t of about 0.79 and 0.21 and
// extremes of about -2.89 and 2.89.
void CubicAxis(float a, float b, float c, float d, float& low, float& high)
{
    const auto widenAt = [&](float t)
    {
        if (t > 0.0f && t < 1.0f)
        {
            const float u = 1.0f - t;
            Widen(low, high, u * u * u * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + t * t * t * d);
        }
    };
    // The derivative (over 3) is -e·t² + 2g·t + (b - a).
    const float e = a - 3.0f * b + 3.0f * c - d;
    const float g = a - 2.0f * b + c;
    if (e == 0.0f)
    {
        // The derivative is linear: a symmetric arch still has its one extreme.
        if (g != 0.0f)
        {
            // For 0, 10, 10, 0 e is 0 and g is -10, so t = -10 / -20 = 0.5 and the arch peaks at
            // 7.5. The general formula below would divide by zero here.
            widenAt((a - b) / (2.0f * g));
        }
        return;
    }
    // This is g² - e·(a - b) multiplied out, a quarter of the usual discriminant.
    const float f = c * c + b * (b - c - d) + a * (d - c);
    // A negative value means the axis never turns. The negated test also sends NaN out before the
    // square root.
    if (!(f >= 0.0f))
    {
        return;
    }
    const float root = std::sqrt(f);
    widenAt((g - root) / e);
    widenAt((g + root) / e);
}
} // namespace

Rect PathCommandQueue::BezierCurveBBox(const _Vector2<float>& p0, const _Vector2<float>& p1,
                                       const _Vector2<float>& p2)
{
    Rect box = LineBBox(p0, p2);
    QuadraticAxis(p0.x, p1.x, p2.x, box.left, box.right);
    QuadraticAxis(p0.y, p1.y, p2.y, box.top, box.bottom);
    return box;
}

Rect PathCommandQueue::BezierCurveBBox(const _Vector2<float>& p0, const _Vector2<float>& p1,
                                       const _Vector2<float>& p2, const _Vector2<float>& p3)
{
    Rect box = LineBBox(p0, p3);
    CubicAxis(p0.x, p1.x, p2.x, p3.x, box.left, box.right);
    CubicAxis(p0.y, p1.y, p2.y, p3.y, box.top, box.bottom);
    return box;
}

// Works in three steps: find the ellipse's centre from the end points, find the box of the whole
// ellipse, then keep only the sides the arc passes through.
Rect PathCommandQueue::EllipseBBox(const _Vector2<float>& p0, const _Vector2<float>& radii, float rotation,
                                   bool largeArc, bool sweep, const _Vector2<float>& p1)
{
    const Rect chord = LineBBox(p0, p1);
    // The sign of a radius is ignored. Doubles also keep products such as rx2 * ry2 in range: with
    // radii of 1e10 that is 1e40, too large for a float.
    double rx = std::fabs(double(radii.x));
    double ry = std::fabs(double(radii.y));
    // An arc between equal end points is no arc at all (and would put the centre at 0/0).
    if (rx == 0.0 || ry == 0.0 || (p0.x == p1.x && p0.y == p1.y))
    {
        return chord;
    }

    // The centre, after the arc implementation notes of SVG 1.1.
    const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    const double cosPhi = std::cos(double(rotation));
    const double sinPhi = std::sin(double(rotation));
    const double hx = (x0 - x1) / 2.0;
    const double hy = (y0 - y1) / 2.0;
    // Half the chord, turned into the ellipse's own axes, where the ellipse is upright.
    const double xp = cosPhi * hx + sinPhi * hy;
    const double yp = -sinPhi * hx + cosPhi * hy;
    const double rx2 = rx * rx, ry2 = ry * ry, xp2 = xp * xp, yp2 = yp * yp;
    // Zero when the chord is exactly a diameter and negative when it is too long for the radii.
    // Radii of 5 and a chord from (0, 0) to (6, 0) give 400 / 225, whose root is 4/3.
    const double q = (rx2 * ry2 - rx2 * yp2 - ry2 * xp2) / (rx2 * yp2 + ry2 * xp2);
    double cx;
    double cy;
    if (q < 0.0)
    {
        // Radii too small for the chord: scaled up (ratio kept) until the chord is a diameter.
        const double ratio = ry / rx;
        const double scaledRy = std::sqrt(yp2 + xp2 * ratio * ratio);
        // rx must be scaled before ry is overwritten, since the factor uses the old ry. Radii of 1
        // with a chord of length 6 both become 3.
        rx *= scaledRy / ry;
        ry = scaledRy;
        cx = (x0 + x1) / 2.0;
        cy = (y0 + y1) / 2.0;
    }
    else
    {
        double c = std::sqrt(q);
        // Two ellipses pass through both end points, one on each side of the chord, and the flags
        // choose between them. In the example with radii 5, the centre is (3, -4) when the flags
        // are equal and (3, 4) when they differ.
        if (largeArc == sweep)
        {
            c = -c;
        }
        const double cxp = c * rx * yp / ry;
        const double cyp = -c * ry * xp / rx;
        cx = cosPhi * cxp - sinPhi * cyp + (x0 + x1) / 2.0;
        cy = sinPhi * cxp + cosPhi * cyp + (y0 + y1) / 2.0;
    }

    // The whole rotated ellipse's box and the points where it touches each side.
    double left, right, top, bottom;
    double leftY, rightY, topX, bottomX;
    if (rotation == 0.0f || rotation == kPi)
    {
        left = cx - rx, right = cx + rx, top = cy - ry, bottom = cy + ry;
        leftY = rightY = cy;
        topX = bottomX = cx;
    }
    else if (rotation == kHalfPi || rotation == kThreeHalfPi)
    {
        left = cx - ry, right = cx + ry, top = cy - rx, bottom = cy + rx;
        leftY = rightY = cy;
        topX = bottomX = cx;
    }
    else
    {
        const double tanPhi = std::tan(double(rotation));
        auto pointAt = [&](double t, double& x, double& y)
        {
            x = cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi;
            y = cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi;
        };
        // The parameters where x and y stop changing along the rotated ellipse. Each has a second
        // solution half a turn later, on the opposite side.
        const double tx = -std::atan(ry * tanPhi / rx);
        const double ty = std::atan(ry / (rx * tanPhi));
        double xa, ya, xb, yb;
        pointAt(tx, xa, ya);
        pointAt(tx + M_PI, xb, yb);
        // The arctangent does not tell which of the two points is the left one, so they are
        // compared; the same goes for top and bottom.
        if (xa <= xb)
        {
            left = xa, leftY = ya, right = xb, rightY = yb;
        }
        else
        {
            left = xb, leftY = yb, right = xa, rightY = ya;
        }
        pointAt(ty, xa, ya);
        pointAt(ty + M_PI, xb, yb);
        if (ya <= yb)
        {
            top = ya, topX = xa, bottom = yb, bottomX = xb;
        }
        else
        {
            top = yb, topX = xb, bottom = ya, bottomX = xa;
        }
    }

    // Sides whose touching point the arc does not pass fall back to the end points.
    const double start = AngleOf(x0 - cx, y0 - cy);
    const double end = AngleOf(x1 - cx, y1 - cy);
    // ArcCovers expects increasing angles, so an arc drawn the other way is tested from its end to
    // its start.
    const double from = sweep ? start : end;
    const double to = sweep ? end : start;
    Rect box{float(left), float(top), float(right), float(bottom)};
    // With radii 5, centre (3, 4) and a chord from (0, 0) to (6, 0), the sweep runs from about
    // 4.07 to 5.36. Only the top, at 4.71, lies inside, so the box becomes 0, -1, 6, 0 instead of
    // -2, -1, 8, 9.
    if (!ArcCovers(from, to, AngleOf(left - cx, leftY - cy)))
    {
        box.left = chord.left;
    }
    if (!ArcCovers(from, to, AngleOf(right - cx, rightY - cy)))
    {
        box.right = chord.right;
    }
    if (!ArcCovers(from, to, AngleOf(topX - cx, top - cy)))
    {
        box.top = chord.top;
    }
    if (!ArcCovers(from, to, AngleOf(bottomX - cx, bottom - cy)))
    {
        box.bottom = chord.bottom;
    }
    // Non-finite operands leave no sensible arc; its chord at least keeps the bounds usable.
    return HasNaN(box) ? chord : box;
}
} // namespace VectorImageDOM
} // namespace Plinth
