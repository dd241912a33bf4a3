#pragma once

namespace Plinth
{
// An axis-aligned rectangle by its edges; texture code uses it in pixels, with right and bottom
// exclusive.
template <typename T>
struct PlinthRectangleT
{
    T left = 0;
    T top = 0;
    T right = 0;
    T bottom = 0;

    constexpr PlinthRectangleT() = default;
    constexpr PlinthRectangleT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    constexpr bool operator==(const PlinthRectangleT&) const = default;
};
} // namespace Plinth
