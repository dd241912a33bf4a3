#pragma once

#include "engine/core/matrix.h"
#include "engine/core/vector.h"

#include <cstdint>

namespace Plinth
{
// The transform of the user interface: a 4x4 matrix acting on row vectors, tagged with the shape it
// has so that products with the identity cost nothing. Only what the component tree needs so far is
// here: the identity, general matrices, products, inversion and point transforms.
class UIComponentTransform
{
public:
    enum Kind : uint32_t
    {
        KindIdentity = 0,
        KindGeneral = 5,
    };

    // Constant-initialised, so the shared identity is valid before any static initialiser runs.
    constexpr UIComponentTransform()
        : m_matrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                   1.0f),
          m_kind(KindIdentity)
    {
    }
    explicit UIComponentTransform(const _Matrix44<float>& matrix) : m_matrix(matrix), m_kind(KindGeneral) {}

    static const UIComponentTransform Identity;

    void Set(const _Matrix44<float>& matrix)
    {
        m_matrix = matrix;
        m_kind = KindGeneral;
    }
    const _Matrix44<float>& ToMtx44() const { return m_matrix; }
    uint32_t GetKind() const { return m_kind; }
    bool IsIdentity() const { return m_kind == KindIdentity; }

    // a then b.
    static UIComponentTransform Multiply(const UIComponentTransform& a, const UIComponentTransform& b)
    {
        if (a.IsIdentity())
            return b;
        if (b.IsIdentity())
            return a;
        UIComponentTransform out;
        _Matrix44<float>::Mul44(a.m_matrix, b.m_matrix, out.m_matrix);
        out.m_kind = KindGeneral;
        return out;
    }
    friend UIComponentTransform operator*(const UIComponentTransform& a, const UIComponentTransform& b)
    {
        return Multiply(a, b);
    }
    // False, and out untouched, for a singular matrix.
    static bool TryGetInverse(const UIComponentTransform& in, UIComponentTransform& out)
    {
        if (in.IsIdentity())
        {
            out = in;
            return true;
        }
        _Matrix44<float> inverse;
        if (!_Matrix44<float>::Inverse(in.m_matrix, inverse))
            return false;
        out.Set(inverse);
        return true;
    }
    // The identity for a singular matrix.
    static UIComponentTransform GetInverse(const UIComponentTransform& in)
    {
        UIComponentTransform out;
        TryGetInverse(in, out);
        return out;
    }

    _Vector3<float> TransformPoint(const _Vector3<float>& p) const
    {
        return IsIdentity() ? p : m_matrix.TransformPoint(p);
    }
    _Vector2<float> TransformPoint(const _Vector2<float>& p) const
    {
        const _Vector3<float> q = TransformPoint(_Vector3<float>(p.x, p.y, 0.0f));
        return _Vector2<float>(q.x, q.y);
    }

private:
    _Matrix44<float> m_matrix;
    uint32_t m_kind;
};

inline constexpr UIComponentTransform UIComponentTransform::Identity{};
} // namespace Plinth
