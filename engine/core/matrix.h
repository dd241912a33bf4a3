#pragma once

// A 4x4 matrix used with row vectors (v' = v x M): rows 0 to 2 hold the transformed axes and elements
// 12 to 14 the translation. That memory order is what GL expects, so matrices go to it untransposed.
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
};

template <typename T>
const _Matrix44<T> _Matrix44<T>::Identity{T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0),
                                          T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)};

template <typename T>
const _Matrix44<T> _Matrix44<T>::Zero{};
