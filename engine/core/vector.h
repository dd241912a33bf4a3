#pragma once

#include <cmath>
#include <limits>

// Plain component vectors. The static Zero constants are constant-initialised, so they hold their value
// before any static initialiser of any file runs.

template <typename T>
struct _Vector2
{
    T x;
    T y;

    constexpr _Vector2() : x(0), y(0) {}
    constexpr _Vector2(T xValue, T yValue) : x(xValue), y(yValue) {}

    // Scales to unit length and answers the former length; a zero vector stays as it is and answers 0.
    T Normalise();

    static const _Vector2 Zero;
};

template <typename T>
const _Vector2<T> _Vector2<T>::Zero{};

template <typename T>
T _Vector2<T>::Normalise()
{
    if (x == T(0) && y == T(0))
    {
        return T(0);
    }
    const T length = std::sqrt(x * x + y * y);
    if (std::isnan(length))
    {
        return length;
    }
    if (length > T(0) && std::isfinite(length))
    {
        x /= length;
        y /= length;
        return length;
    }
    // The squares underflowed to 0 or overflowed: measure relative to the larger component instead.
    const T largest = std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y);
    if (!(largest > T(0)) || !std::isfinite(largest))
    {
        return length; // infinite components have no direction to keep
    }
    const T sx = x / largest;
    const T sy = y / largest;
    const T scaled = std::sqrt(sx * sx + sy * sy);
    x = sx / scaled;
    y = sy / scaled;
    return largest * scaled;
}

template <typename T>
struct _Vector3
{
    T x;
    T y;
    T z;

    constexpr _Vector3() : x(0), y(0), z(0) {}
    constexpr _Vector3(T xValue, T yValue, T zValue) : x(xValue), y(yValue), z(zValue) {}

    constexpr _Vector3 operator+(const _Vector3& o) const { return _Vector3(x + o.x, y + o.y, z + o.z); }
    constexpr _Vector3 operator-(const _Vector3& o) const { return _Vector3(x - o.x, y - o.y, z - o.z); }
    constexpr _Vector3 operator*(T s) const { return _Vector3(x * s, y * s, z * s); }
    constexpr bool operator==(const _Vector3&) const = default;

    constexpr T Dot(const _Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed: X cross Y is Z.
    constexpr _Vector3 Cross(const _Vector3& o) const
    {
        return _Vector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    // Scales to unit length and answers the former length; a zero vector stays as it is and answers 0.
    T Normalise();

    static const _Vector3 Zero;
};

template <typename T>
const _Vector3<T> _Vector3<T>::Zero{};

template <typename T>
T _Vector3<T>::Normalise()
{
    if (x == T(0) && y == T(0) && z == T(0))
    {
        return T(0);
    }
    // Tiny vectors still have a direction: scale them up until the squares neither underflow nor
    // lose precision as denormals. The smallest denormal needs five rounds, so the loop is bounded.
    T squared = x * x + y * y + z * z;
    T scale = T(1);
    while (squared < std::numeric_limits<T>::min())
    {
        x *= T(1000000);
        y *= T(1000000);
        z *= T(1000000);
        scale *= T(1000000);
        squared = x * x + y * y + z * z;
    }
    T length = std::sqrt(squared);
    if (std::isinf(length))
    {
        // The squares overflowed: measure relative to the largest component instead.
        T largest = std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y);
        largest = std::fabs(z) > largest ? std::fabs(z) : largest;
        if (!std::isfinite(largest))
        {
            return length; // infinite components have no direction to keep
        }
        x /= largest;
        y /= largest;
        z /= largest;
        length = std::sqrt(x * x + y * y + z * z);
        x /= length;
        y /= length;
        z /= length;
        return largest * length;
    }
    x /= length;
    y /= length;
    z /= length;
    return length / scale;
}

template <typename T>
struct _Vector4
{
    T x;
    T y;
    T z;
    T w;

    constexpr _Vector4() : x(0), y(0), z(0), w(0) {}
    constexpr _Vector4(T xValue, T yValue, T zValue, T wValue) : x(xValue), y(yValue), z(zValue), w(wValue) {}

    static const _Vector4 Zero;
};

template <typename T>
const _Vector4<T> _Vector4<T>::Zero{};
