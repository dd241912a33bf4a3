#pragma once

#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/render/vert_batch_vertex.h"

#include <cstdint>

namespace Plinth
{
namespace Lattice
{
namespace Clipping
{
class UIConvexHull;
}
} // namespace Lattice

// The transform of the user interface: a 4x4 matrix acting on row vectors (p' = p x m), tagged with
// the shape it has so that products with the identity cost nothing and translations invert without
// elimination. A component's absolute transform is its local transform times its parent's.
class UIComponentTransform
{
public:
    enum Kind : uint32_t
    {
        KindIdentity = 0,
        KindTranslation = 1,
        KindRotationZ = 2,
        KindScale = 3,
        KindUniformScale = 4,
        KindGeneral = 5,
    };

    enum MatrixIndex : uint32_t
    {
        M00 = 0, M01, M02, M03,
        M10, M11, M12, M13,
        M20, M21, M22, M23,
        M30, M31, M32, M33,
    };

    // Constant-initialised, so the shared identity is valid before any static initialiser runs.
    constexpr UIComponentTransform()
        : m_matrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                   1.0f),
          m_kind(KindIdentity)
    {
    }
    explicit UIComponentTransform(const _Matrix44<float>& matrix) : m_matrix(matrix), m_kind(KindGeneral) {}
    UIComponentTransform(const _Vector3<float>& position, float angleDegrees, const _Vector3<float>& scale)
    {
        SetPosRotScale(position, angleDegrees, scale);
    }

    static const UIComponentTransform Identity;

    // Scale first, then the rotation about z, then the translation; whatever is near its neutral
    // value is left out, and the kind says what remains.
    void SetPosRotScale(const _Vector3<float>& position, float angleDegrees, const _Vector3<float>& scale);
    void Set(const _Matrix44<float>& matrix)
    {
        m_matrix = matrix;
        m_kind = KindGeneral;
    }
    void SetTranslation(const _Vector3<float>& translation);
    // Rescales the axes to s (normalising them first when the transform already carries a scale).
    void SetScale(const _Vector3<float>& scale);
    // An axis that is no longer the unit axis makes the transform general, whatever kind it had.
    void SetXAxis(const _Vector3<float>& axis) { _SetAxis(0, axis); }
    void SetYAxis(const _Vector3<float>& axis) { _SetAxis(1, axis); }
    void SetZAxis(const _Vector3<float>& axis) { _SetAxis(2, axis); }

    // A direct write of an element: the transform becomes general.
    float& operator[](MatrixIndex index)
    {
        m_kind = KindGeneral;
        return m_matrix.m[index];
    }
    float operator[](MatrixIndex index) const { return m_matrix.m[index]; }

    // The row operations of the inversion; both leave the transform general.
    void SwapRows(uint32_t rowA, uint32_t rowB);
    void AddScaledRowAToRowB(uint32_t rowA, float factor, uint32_t rowB);

    // Degrees about z; 0 for kinds that cannot rotate and within 0.01 of the x axis.
    float GetRotationZ() const;
    // The lengths of the three axes; (1, 1, 1) for kinds that carry no scale.
    _Vector3<float> GetScale() const;
    const _Matrix44<float>& ToMtx44() const { return m_matrix; }
    uint32_t GetKind() const { return m_kind; }
    bool IsIdentity() const { return m_kind == KindIdentity; }

    // a then b.
    static UIComponentTransform Multiply(const UIComponentTransform& a, const UIComponentTransform& b);
    friend UIComponentTransform operator*(const UIComponentTransform& a, const UIComponentTransform& b)
    {
        return Multiply(a, b);
    }
    // Gauss-Jordan with partial pivoting and no tolerance: only an exactly zero (or NaN) pivot
    // column fails. On failure out holds a partly eliminated matrix and must not be used.
    static bool TryGetInverse(const UIComponentTransform& in, UIComponentTransform& out);
    // Whatever TryGetInverse left, starting from the identity.
    static UIComponentTransform GetInverse(const UIComponentTransform& in);

    // Points are divided by w unless w is exactly 0. Input and output may be the same object.
    static _Vector3<float> Transform(const UIComponentTransform& t, const _Vector3<float>& p);
    static void Transform(const UIComponentTransform& t, const _Vector3<float>& p, _Vector3<float>& out);
    static _Vector2<float> Transform(const UIComponentTransform& t, const _Vector2<float>& p);
    // The axis-aligned box around the four transformed corners.
    static PlinthRectangleT<float> Transform(const UIComponentTransform& t, const PlinthRectangleT<float>& r);
    // Only the position changes; texture coordinates, colour and the rest are copied.
    static VertBatchVertex Transform(const UIComponentTransform& t, const VertBatchVertex& v);
    static void Transform(const UIComponentTransform& t, const VertBatchVertex& v, VertBatchVertex& out);
    static void Transform(const UIComponentTransform& t, const VertBatchVertex* in, VertBatchVertex* out,
                          uint32_t count);
    // The output hull may be the input.
    static void Transform(const UIComponentTransform& t, const Lattice::Clipping::UIConvexHull& in,
                          Lattice::Clipping::UIConvexHull& out);
    // No translation and no division.
    static _Vector3<float> TransformNormal(const UIComponentTransform& t, const _Vector3<float>& v);

    // Member forms used by the component tree.
    _Vector3<float> TransformPoint(const _Vector3<float>& p) const
    {
        return IsIdentity() ? p : Transform(*this, p);
    }
    _Vector2<float> TransformPoint(const _Vector2<float>& p) const
    {
        return IsIdentity() ? p : Transform(*this, p);
    }

private:
    void _SetAxis(uint32_t row, const _Vector3<float>& axis);

    _Matrix44<float> m_matrix;
    uint32_t m_kind = KindIdentity;
};

inline constexpr UIComponentTransform UIComponentTransform::Identity{};

// Turning component sizes into texture-coordinate space.
class UVUtils
{
public:
    // v / size per coordinate; 0 where that size coordinate is exactly 0.
    static _Vector2<float> GetVector2ToUVSpace(const _Vector2<float>& v, const _Vector2<float>& size);
    // The on-screen length of a component's width (height) under its absolute transform; any
    // component type with GetAbsoluteTransform(), GetWidth() and GetHeight() will do.
    template <typename Visual>
    static float GetScaledWidth(const Visual& visual)
    {
        return _ScaledLength(visual.GetAbsoluteTransform(), _Vector2<float>(visual.GetWidth(), 0.0f));
    }
    template <typename Visual>
    static float GetScaledHeight(const Visual& visual)
    {
        return _ScaledLength(visual.GetAbsoluteTransform(), _Vector2<float>(0.0f, visual.GetHeight()));
    }

private:
    static float _ScaledLength(const UIComponentTransform& t, const _Vector2<float>& end);
};
} // namespace Plinth
