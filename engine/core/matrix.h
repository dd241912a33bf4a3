#pragma once

#include "engine/core/vector.h"

#include <cmath>

// A 4x4 matrix used with row vectors (v' = v x M): rows 0 to 2 hold the transformed axes and elements
// 12 to 14 the translation. That memory order is what GL expects, so matrices go to it untransposed.
// A product a x b applies a first.
template <typename T>
struct _Matrix44
{
    T m[16];

    constexpr _Matrix44() : m{} {}
    constexpr _Matrix44(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12,
                        T m13, T m14, T m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    // Constant-initialised, so valid before any static initialiser runs.
    static const _Matrix44 Identity;
    static const _Matrix44 Zero;

    // out = a x b. Answers a, so calls can be chained the way the game's code does. The product is
    // formed in a local first, so out may even be a or b.
    static const _Matrix44* Mul44(const _Matrix44& a, const _Matrix44& b, _Matrix44& out);

    // A right-handed perspective projection from the sine and cosine of half the field of view,
    // mapping view depth to GL's -w..w; every element not named is 0.
    static void PerspectiveW(T sine, T cosine, T aspect, T nearZ, T farZ, T w, _Matrix44& out);

    // Exact comparison of all 16 values (so -0 equals 0 and NaN equals nothing), which is what the
    // upload caches need: any change, however small, must reach GL.
    static bool Equals(const _Matrix44& a, const _Matrix44& b);
    bool Equals(const _Matrix44& other) const { return Equals(*this, other); }

    static void Transpose(const _Matrix44& in, _Matrix44& out);
    // The same operation under the name the scene code uses.
    static void Transpose44(const _Matrix44& in, _Matrix44& out) { Transpose(in, out); }
    // General inverse; false (and out untouched) when the matrix is singular.
    static bool Inverse(const _Matrix44& in, _Matrix44& out);

    static _Matrix44 Translation(T x, T y, T z);
    static _Matrix44 Scaling(T x, T y, T z);
    // Counter-clockwise in radians, looking down the axis towards the origin.
    static _Matrix44 RotationX(T radians);
    static _Matrix44 RotationY(T radians);
    static _Matrix44 RotationZ(T radians);

    // The point (x, y, z, 1) and the direction (x, y, z, 0) times this matrix.
    _Vector3<T> TransformPoint(const _Vector3<T>& p) const;
    _Vector3<T> TransformDirection(const _Vector3<T>& d) const;
    // The same two transforms in the out-parameter form of the model readers; out may alias v.
    static void MultVec44(const _Vector3<T>& v, const _Matrix44& m, _Vector3<T>& out) { out = m.TransformPoint(v); }
    static void MultVec44Normal(const _Vector3<T>& v, const _Matrix44& m, _Vector3<T>& out)
    {
        out = m.TransformDirection(v);
    }
};

template <typename T>
const _Matrix44<T> _Matrix44<T>::Identity{T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0),
                                          T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)};

template <typename T>
const _Matrix44<T> _Matrix44<T>::Zero{};

template <typename T>
const _Matrix44<T>* _Matrix44<T>::Mul44(const _Matrix44& a, const _Matrix44& b, _Matrix44& out)
{
    T r[16];
    for (int i = 0; i < 4; ++i)
    {
        const T a0 = a.m[i * 4 + 0];
        const T a1 = a.m[i * 4 + 1];
        const T a2 = a.m[i * 4 + 2];
        const T a3 = a.m[i * 4 + 3];
        for (int j = 0; j < 4; ++j)
        {
            r[i * 4 + j] = a0 * b.m[j] + a1 * b.m[4 + j] + a2 * b.m[8 + j] + a3 * b.m[12 + j];
        }
    }
    for (int i = 0; i < 16; ++i)
    {
        out.m[i] = r[i];
    }
    return &a;
}

template <typename T>
void _Matrix44<T>::PerspectiveW(T sine, T cosine, T aspect, T nearZ, T farZ, T w, _Matrix44& out)
{
    out = Zero;
    const T cotangent = cosine / sine;
    out.m[5] = w == T(1) ? cotangent : cotangent * w;
    out.m[0] = out.m[5] / aspect;
    out.m[10] = (nearZ + farZ) / (nearZ - farZ) * w;
    out.m[11] = -w;
    out.m[14] = T(2) * nearZ * farZ / (nearZ - farZ) * w;
}

template <typename T>
bool _Matrix44<T>::Equals(const _Matrix44& a, const _Matrix44& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(a.m[i] == b.m[i]))
        {
            return false;
        }
    }
    return true;
}

template <typename T>
void _Matrix44<T>::Transpose(const _Matrix44& in, _Matrix44& out)
{
    const _Matrix44 copy = in;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            out.m[j * 4 + i] = copy.m[i * 4 + j];
        }
    }
}

template <typename T>
bool _Matrix44<T>::Inverse(const _Matrix44& in, _Matrix44& out)
{
    // Cofactor expansion through the 2x2 minors of the top and bottom row pairs.
    const T* a = in.m;
    const T s0 = a[0] * a[5] - a[4] * a[1];
    const T s1 = a[0] * a[6] - a[4] * a[2];
    const T s2 = a[0] * a[7] - a[4] * a[3];
    const T s3 = a[1] * a[6] - a[5] * a[2];
    const T s4 = a[1] * a[7] - a[5] * a[3];
    const T s5 = a[2] * a[7] - a[6] * a[3];
    const T c5 = a[10] * a[15] - a[14] * a[11];
    const T c4 = a[9] * a[15] - a[13] * a[11];
    const T c3 = a[9] * a[14] - a[13] * a[10];
    const T c2 = a[8] * a[15] - a[12] * a[11];
    const T c1 = a[8] * a[14] - a[12] * a[10];
    const T c0 = a[8] * a[13] - a[12] * a[9];
    const T determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant == T(0) || !std::isfinite(determinant))
    {
        return false;
    }
    const T d = T(1) / determinant;
    T r[16];
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * d;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * d;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * d;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * d;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * d;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * d;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * d;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * d;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * d;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * d;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * d;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * d;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * d;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * d;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * d;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * d;
    for (int i = 0; i < 16; ++i)
    {
        out.m[i] = r[i];
    }
    return true;
}

template <typename T>
_Matrix44<T> _Matrix44<T>::Translation(T x, T y, T z)
{
    _Matrix44 r = Identity;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

template <typename T>
_Matrix44<T> _Matrix44<T>::Scaling(T x, T y, T z)
{
    _Matrix44 r = Identity;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

template <typename T>
_Matrix44<T> _Matrix44<T>::RotationX(T radians)
{
    const T s = std::sin(radians);
    const T c = std::cos(radians);
    return _Matrix44(T(1), T(0), T(0), T(0), T(0), c, s, T(0), T(0), -s, c, T(0), T(0), T(0), T(0), T(1));
}

template <typename T>
_Matrix44<T> _Matrix44<T>::RotationY(T radians)
{
    const T s = std::sin(radians);
    const T c = std::cos(radians);
    return _Matrix44(c, T(0), -s, T(0), T(0), T(1), T(0), T(0), s, T(0), c, T(0), T(0), T(0), T(0), T(1));
}

template <typename T>
_Matrix44<T> _Matrix44<T>::RotationZ(T radians)
{
    const T s = std::sin(radians);
    const T c = std::cos(radians);
    return _Matrix44(c, s, T(0), T(0), -s, c, T(0), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1));
}

template <typename T>
_Vector3<T> _Matrix44<T>::TransformPoint(const _Vector3<T>& p) const
{
    return _Vector3<T>(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                       p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

template <typename T>
_Vector3<T> _Matrix44<T>::TransformDirection(const _Vector3<T>& d) const
{
    return _Vector3<T>(d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
                       d.x * m[2] + d.y * m[6] + d.z * m[10]);
}

// A rotation quaternion (x, y, z the vector part, w the scalar part), as animation tracks store it.
template <typename T>
struct _Quaternion
{
    T x;
    T y;
    T z;
    T w;

    constexpr _Quaternion() : x(0), y(0), z(0), w(1) {}
    constexpr _Quaternion(T xValue, T yValue, T zValue, T wValue) : x(xValue), y(yValue), z(zValue), w(wValue) {}
    constexpr bool operator==(const _Quaternion&) const = default;

    static const _Quaternion Identity;
};

template <typename T>
const _Quaternion<T> _Quaternion<T>::Identity{};

// An affine transform without the projective column: rows 0 to 2 the axes, row 3 the translation.
template <typename T>
struct _Matrix43
{
    T m[12];

    constexpr _Matrix43() : m{} {}
    constexpr _Matrix43(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11}
    {
    }

    static const _Matrix43 Identity;

    // The view transform of a right-handed camera at eye looking at target: it looks down -z.
    static void LookAt43(const _Vector3<T>& eye, const _Vector3<T>& up, const _Vector3<T>& target,
                         _Matrix43& out);
    // The four rows with the fourth column completed as (0, 0, 0, 1).
    static void Copy43To44(const _Matrix43& in, _Matrix44<T>& out);
    // The first three elements of each of the four rows.
    static void Copy44To43(const _Matrix44<T>& in, _Matrix43& out);
};

template <typename T>
const _Matrix43<T> _Matrix43<T>::Identity{T(1), T(0), T(0), T(0), T(1), T(0),
                                          T(0), T(0), T(1), T(0), T(0), T(0)};

template <typename T>
void _Matrix43<T>::LookAt43(const _Vector3<T>& eye, const _Vector3<T>& up, const _Vector3<T>& target,
                            _Matrix43& out)
{
    _Vector3<T> z = eye - target;
    z.Normalise();
    _Vector3<T> x = up.Cross(z);
    x.Normalise();
    const _Vector3<T> y = z.Cross(x);
    out = _Matrix43(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z, -eye.Dot(x), -eye.Dot(y), -eye.Dot(z));
}

template <typename T>
void _Matrix43<T>::Copy43To44(const _Matrix43& in, _Matrix44<T>& out)
{
    for (int row = 0; row < 4; ++row)
    {
        out.m[row * 4 + 0] = in.m[row * 3 + 0];
        out.m[row * 4 + 1] = in.m[row * 3 + 1];
        out.m[row * 4 + 2] = in.m[row * 3 + 2];
        out.m[row * 4 + 3] = row == 3 ? T(1) : T(0);
    }
}

template <typename T>
void _Matrix43<T>::Copy44To43(const _Matrix44<T>& in, _Matrix43& out)
{
    for (int row = 0; row < 4; ++row)
    {
        out.m[row * 3 + 0] = in.m[row * 4 + 0];
        out.m[row * 3 + 1] = in.m[row * 4 + 1];
        out.m[row * 3 + 2] = in.m[row * 4 + 2];
    }
}
