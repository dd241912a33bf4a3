#pragma once

#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Plinth
{
namespace VectorImageDOM
{
// A rectangle whose four values are all exactly 0 means "no box yet": uniting bounds replaces it
// instead of widening it to the origin.
inline bool IsEmptyBounds(const PlinthRectangleT<float>& bounds)
{
    return bounds.left == 0.0f && bounds.top == 0.0f && bounds.right == 0.0f && bounds.bottom == 0.0f;
}

// Replaces empty bounds with box; otherwise widens them to take in box.
void ExtendBounds(PlinthRectangleT<float>& bounds, const PlinthRectangleT<float>& box);

// Receives the operations of one path, all in absolute coordinates. Arcs are elliptical arcs in the
// SVG sense, their rotation in radians.
class IPathAcceptor
{
public:
    virtual ~IPathAcceptor() = default;

    virtual void MoveTo(const _Vector2<float>& point) = 0;
    virtual void LineTo(const _Vector2<float>& point) = 0;
    // Quadratic curve.
    virtual void BezierCurveTo(const _Vector2<float>& control, const _Vector2<float>& end) = 0;
    // Cubic curve.
    virtual void BezierCurveTo(const _Vector2<float>& control1, const _Vector2<float>& control2,
                               const _Vector2<float>& end) = 0;
    virtual void EllipseTo(const _Vector2<float>& radii, float rotation, bool largeArc, bool sweep,
                           const _Vector2<float>& end) = 0;
    virtual void ClosePath() = 0;
    virtual void EndPath() = 0;
};

// The recorded geometry of a path: one byte per operation and the operands of all operations in one
// float vector, replayed unchanged later. While recording it keeps the box of every segment drawn
// (moves do not count), which sizes documents and bounding-box gradients.
class PathCommandQueue : public IPathAcceptor
{
public:
    // The command bytes; each is followed in the coordinate vector by the operands noted.
    enum Command : uint8_t
    {
        Command_MoveTo = 0,      // x, y
        Command_LineTo = 1,      // x, y
        Command_QuadraticTo = 2, // control x, y; end x, y
        Command_CubicTo = 3,     // control 1 x, y; control 2 x, y; end x, y
        Command_EllipseTo = 4,   // rx, ry, rotation, large arc (1 or 0), sweep (1 or 0), end x, y
        Command_ClosePath = 5,
        Command_EndPath = 6,
    };

    // Floats each command takes from the coordinate vector.
    static unsigned GetOperandCount(uint8_t command);

    void MoveTo(const _Vector2<float>& point) override;
    void LineTo(const _Vector2<float>& point) override;
    void BezierCurveTo(const _Vector2<float>& control, const _Vector2<float>& end) override;
    void BezierCurveTo(const _Vector2<float>& control1, const _Vector2<float>& control2,
                       const _Vector2<float>& end) override;
    void EllipseTo(const _Vector2<float>& radii, float rotation, bool largeArc, bool sweep,
                   const _Vector2<float>& end) override;
    void ClosePath() override;
    void EndPath() override;

    // Calls the acceptor's operation for every recorded one, in order, with the stored operands.
    void Replay(IPathAcceptor& acceptor) const;

    // The box of all segments; all zero while nothing but moves (or nothing) was recorded.
    const PlinthRectangleT<float>& GetBounds() const { return m_bounds; }
    const std::vector<uint8_t>& GetCommands() const { return m_commands; }
    const std::vector<float>& GetCoordinates() const { return m_coordinates; }
    bool IsEmpty() const { return m_commands.empty(); }

    // Segment boxes; p0 is the segment's start point.
    static PlinthRectangleT<float> LineBBox(const _Vector2<float>& p0, const _Vector2<float>& p1);
    static PlinthRectangleT<float> BezierCurveBBox(const _Vector2<float>& p0, const _Vector2<float>& p1,
                                                   const _Vector2<float>& p2);
    static PlinthRectangleT<float> BezierCurveBBox(const _Vector2<float>& p0, const _Vector2<float>& p1,
                                                   const _Vector2<float>& p2, const _Vector2<float>& p3);
    static PlinthRectangleT<float> EllipseBBox(const _Vector2<float>& p0, const _Vector2<float>& radii,
                                               float rotation, bool largeArc, bool sweep,
                                               const _Vector2<float>& p1);

private:
    // The end point of the last operation that had operands; the origin before any.
    _Vector2<float> GetStartPoint() const;
    void Push(uint8_t command, std::initializer_list<float> operands);

    std::vector<uint8_t> m_commands;
    std::vector<float> m_coordinates;
    PlinthRectangleT<float> m_bounds;
};
} // namespace VectorImageDOM
} // namespace Plinth
