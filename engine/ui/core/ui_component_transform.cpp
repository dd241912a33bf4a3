/*
 * Builds, combines, inverts and applies the 4x4 transforms of the user interface, keeping a kind
 * tag in step with the matrix. The setters lower or raise the tag, Multiply derives it from both
 * operands through a table, and the queries and TryGetInverse trust it to take shortcuts. A tag
 * that claims a simpler shape than the matrix has therefore gives wrong results, whereas
 * KindGeneral is merely slower. The point, rectangle, vertex and hull overloads of Transform all
 * end in the one that takes a 3D point.
 */
#include "engine/ui/core/ui_component_transform.h"

#include "engine/core/maths.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/lattice_util.h"

#include <cmath>

namespace Plinth
{
namespace
{
// The tolerance for calling a scale, angle or translation neutral. The angle is compared in
// degrees, before its conversion to radians.
constexpr float c_near = 1e-4f;

// Result kinds of a product, by the kinds of its left and right operands.
constexpr uint32_t c_productKinds[6][6] = {
    {0, 1, 2, 3, 4, 5}, {1, 1, 5, 5, 5, 5}, {2, 5, 2, 5, 5, 5},
    {3, 5, 5, 3, 3, 5}, {4, 5, 5, 3, 4, 5}, {5, 5, 5, 5, 5, 5},
};

// The table is read as [left][right]: two rotations stay a rotation, a scale times a uniform scale
// is a scale, and a translation times a rotation is general. A kind outside the table falls back
// to general, which claims nothing about the shape.
uint32_t ProductKind(uint32_t a, uint32_t b)
{
    if (a > 5 || b > 5)
        return UIComponentTransform::KindGeneral;
    return c_productKinds[a][b];
}

const _Vector3<float> c_unitAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Row 0, 1 or 2 is the image of the x, y or z axis, because points are row vectors. The fourth
// element is dropped.
_Vector3<float> Row(const _Matrix44<float>& m, uint32_t row)
{
    return _Vector3<float>(m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]);
}
} // namespace

void UIComponentTransform::SetPosRotScale(const _Vector3<float>& position, float angleDegrees,
                                          const _Vector3<float>& scale)
{
    // Starting from the identity discards whatever the transform held, and it is also the complete
    // result when all three parts are neutral.
    m_matrix = _Matrix44<float>::Identity;
    m_kind = KindIdentity;
    const bool unitScale = LatticeUtil::Vector3Equal(scale, _Vector3<float>(1.0f, 1.0f, 1.0f), c_near);
    const bool noRotation = LatticeUtil::FloatZero(angleDegrees, c_near);
    const bool noTranslation = LatticeUtil::Vector3Equal(position, _Vector3<float>(0.0f, 0.0f, 0.0f), c_near);
    if (unitScale && noRotation && noTranslation)
        return;

    const float radians = angleDegrees * Math::MultiplierDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    UIComponentTransform rotation;
    // With row vectors the x axis maps to (c, s), so 90 degrees takes (1, 0) to (0, 1). Swapping
    // the signs of s would turn the other way.
    rotation.m_matrix.m[M00] = c;
    rotation.m_matrix.m[M01] = s;
    rotation.m_matrix.m[M10] = -s;
    rotation.m_matrix.m[M11] = c;
    rotation.m_kind = KindRotationZ;
    UIComponentTransform scaling;
    scaling.m_matrix.m[M00] = scale.x;
    scaling.m_matrix.m[M11] = scale.y;
    scaling.m_matrix.m[M22] = scale.z;
    scaling.m_kind = KindScale;

    if (!unitScale && !noRotation)
    {
        // The left operand applies first. Scale (2, 3) with 90 degrees gives the rows (0, 2) and
        // (-3, 0); the other order would scale along the unrotated axes.
        _Matrix44<float>::Mul44(scaling.m_matrix, rotation.m_matrix, m_matrix);
        m_kind = KindGeneral;
    }
    else if (!noRotation)
    {
        *this = rotation;
    }
    else if (!unitScale)
    {
        *this = scaling;
    }
    if (!noTranslation)
    {
        const bool linear = !unitScale || !noRotation;
        // This writes only the last row, so the rotation and scale built above are kept. It has to
        // follow them, since the assignments from rotation and scaling replace the whole matrix.
        SetTranslation(position);
        m_kind = linear ? KindGeneral : KindTranslation;
    }
}

void UIComponentTransform::SetTranslation(const _Vector3<float>& t)
{
    m_matrix.m[M30] = t.x;
    m_matrix.m[M31] = t.y;
    m_matrix.m[M32] = t.z;
    // The comparison relies on the order of the enumerators: everything from KindRotationZ up has
    // a linear part that a new translation cannot simplify, so even a zero translation makes it
    // general.
    if (m_kind >= KindRotationZ)
        m_kind = KindGeneral;
    else
        m_kind = LatticeUtil::Vector3Equal(t, _Vector3<float>(0.0f, 0.0f, 0.0f), c_near) ? KindIdentity
                                                                                          : KindTranslation;
}

void UIComponentTransform::SetScale(const _Vector3<float>& s)
{
    // Only these two kinds are taken to carry a scale already. For the others a unit scale changes
    // nothing, and returning early keeps their cheaper kind.
    const bool scaled = m_kind == KindScale || m_kind == KindGeneral;
    if (!scaled && LatticeUtil::Vector3Equal(s, _Vector3<float>(1.0f, 1.0f, 1.0f), c_near))
        return;
    _Vector3<float> x = Row(m_matrix, 0);
    _Vector3<float> y = Row(m_matrix, 1);
    _Vector3<float> z = Row(m_matrix, 2);
    if (scaled)
    {
        // The old lengths are removed first, so the new scale replaces the old one: an axis of
        // length 2 set to 5 ends at 5, not 10.
        x.Normalise();
        y.Normalise();
        z.Normalise();
    }
    SetXAxis(x * s.x);
    SetYAxis(y * s.y);
    SetZAxis(z * s.z);
    // The axis setters leave the kind alone when an axis equals its unit axis, so it is set here
    // outright. A scale put back to (1, 1, 1) is thus general, not identity.
    m_kind = KindGeneral;
}

// The row must be 0 to 2, as it also indexes c_unitAxes. The fourth element of the row is left as
// it was.
void UIComponentTransform::_SetAxis(uint32_t row, const _Vector3<float>& axis)
{
    m_matrix.m[row * 4] = axis.x;
    m_matrix.m[row * 4 + 1] = axis.y;
    m_matrix.m[row * 4 + 2] = axis.z;
    // Identity and translation included: once an axis is off the unit axis the shortcuts of those
    // kinds (skipped products, inversion by negation) would be wrong.
    if (!LatticeUtil::Vector3Equal(axis, c_unitAxes[row], c_near))
        m_kind = KindGeneral;
}

void UIComponentTransform::SwapRows(uint32_t rowA, uint32_t rowB)
{
    // The kind is given up before the checks, so a call that swaps nothing still leaves the
    // transform general.
    m_kind = KindGeneral;
    if (rowA > 3 || rowB > 3 || rowA == rowB)
        return;
    for (uint32_t j = 0; j < 4; ++j)
    {
        const float t = m_matrix.m[rowA * 4 + j];
        m_matrix.m[rowA * 4 + j] = m_matrix.m[rowB * 4 + j];
        m_matrix.m[rowB * 4 + j] = t;
    }
}

void UIComponentTransform::AddScaledRowAToRowB(uint32_t rowA, float factor, uint32_t rowB)
{
    m_kind = KindGeneral;
    if (rowA > 3 || rowB > 3)
        return;
    // When both rows are the same, this scales the row by 1 + factor.
    for (uint32_t j = 0; j < 4; ++j)
        m_matrix.m[rowB * 4 + j] += factor * m_matrix.m[rowA * 4 + j];
}

float UIComponentTransform::GetRotationZ() const
{
    // Only the rotation and general kinds can hold an angle, so the others answer without looking
    // at the matrix.
    if (m_kind != KindRotationZ && m_kind != KindGeneral)
        return 0.0f;
    _Vector3<float> x = Row(m_matrix, 0);
    if (x.x == 1.0f && x.y == 0.0f && x.z == 0.0f)
        return 0.0f;
    // Normalising removes the x scale, which would otherwise distort the cosine. The window below
    // then treats angles up to roughly 0.57 degrees either way as none.
    x.Normalise();
    if (std::fabs(x.x - 1.0f) <= 0.01f && std::fabs(x.y) <= 0.01f && std::fabs(x.z) <= 0.01f)
        return 0.0f;
    // Rounding can take a normalised component a hair past 1, where acos has no answer.
    const float cosine = x.x > 1.0f ? 1.0f : (x.x < -1.0f ? -1.0f : x.x);
    // acos gives only 0 to 180 degrees, so the sign comes from y. For -30 degrees the axis is
    // (0.866, -0.5): acos yields 30 and the negative y turns it into -30.
    return std::acos(cosine) * (x.y >= 0.0f ? 1.0f : -1.0f) * 57.2957763671875f;
}

_Vector3<float> UIComponentTransform::GetScale() const
{
    if (m_kind != KindScale && m_kind != KindGeneral)
        return _Vector3<float>(1.0f, 1.0f, 1.0f);
    float lengths[3];
    for (uint32_t row = 0; row < 3; ++row)
    {
        const _Vector3<float> axis = Row(m_matrix, row);
        // A length has no sign, so a scale of -2 reads back as 2.
        lengths[row] = Math::Sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    }
    return _Vector3<float>(lengths[0], lengths[1], lengths[2]);
}

UIComponentTransform UIComponentTransform::Multiply(const UIComponentTransform& a, const UIComponentTransform& b)
{
    // Handing back the other operand keeps its kind and skips the multiplication.
    if (a.IsIdentity())
        return b;
    if (b.IsIdentity())
        return a;
    UIComponentTransform out;
    _Matrix44<float>::Mul44(a.m_matrix, b.m_matrix, out.m_matrix);
    out.m_kind = ProductKind(a.m_kind, b.m_kind);
    return out;
}

bool UIComponentTransform::TryGetInverse(const UIComponentTransform& in, UIComponentTransform& out)
{
    // These kinds have no linear part to undo, so moving by (10, 0, 0) is undone by moving by
    // (-10, 0, 0), and the kind stays valid.
    if (in.m_kind == KindIdentity || in.m_kind == KindTranslation)
    {
        out = in;
        if (in.m_kind == KindTranslation)
        {
            out.m_matrix.m[M30] = -out.m_matrix.m[M30];
            out.m_matrix.m[M31] = -out.m_matrix.m[M31];
            out.m_matrix.m[M32] = -out.m_matrix.m[M32];
        }
        return true;
    }
    // The input may be the output, so the working copy is taken before out is reset.
    UIComponentTransform work = in;
    out = UIComponentTransform();
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The first of equal magnitudes wins, and a NaN never qualifies.
        float best = 0.0f;
        // The value 4 means that no usable pivot was found. Only rows from i down are candidates,
        // because the rows above already hold the pivots of earlier columns.
        uint32_t pivot = 4;
        for (uint32_t j = i; j < 4; ++j)
        {
            const float magnitude = std::fabs(work.m_matrix.m[j * 4 + i]);
            if (magnitude > best)
            {
                best = magnitude;
                pivot = j;
            }
        }
        if (pivot == 4)
            return false;
        if (pivot != i)
        {
            // Each row operation is applied to both matrices. As work is reduced to the identity,
            // out turns from the identity into the inverse.
            work.SwapRows(pivot, i);
            out.SwapRows(pivot, i);
        }
        // The divisor is copied because the loop overwrites the pivot itself at j == i, and the
        // elements after it still need the old value.
        const float divisor = work.m_matrix.m[i * 4 + i];
        for (uint32_t j = 0; j < 4; ++j)
        {
            work.m_matrix.m[i * 4 + j] /= divisor;
            out.m_matrix.m[i * 4 + j] /= divisor;
        }
        // The column is cleared above the pivot as well as below it, so no back substitution is
        // needed afterwards.
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == i)
                continue;
            const float factor = -work.m_matrix.m[k * 4 + i];
            work.AddScaledRowAToRowB(i, factor, k);
            out.AddScaledRowAToRowB(i, factor, k);
        }
    }
    // The inverse of a rotation or scale is tagged general too, although its matrix has kept the
    // simpler shape.
    out.m_kind = KindGeneral;
    return true;
}

// A failed inversion is not reported here. A caller that may pass a singular transform has to use
// TryGetInverse and test its result.
UIComponentTransform UIComponentTransform::GetInverse(const UIComponentTransform& in)
{
    UIComponentTransform out;
    TryGetInverse(in, out);
    return out;
}

void UIComponentTransform::Transform(const UIComponentTransform& t, const _Vector3<float>& p, _Vector3<float>& out)
{
    const float* m = t.m_matrix.m;
    // The coordinates are copied first because out may be p, and writing out.x would then spoil
    // the sums for y and z.
    const float x = p.x;
    const float y = p.y;
    const float z = p.z;
    // For a matrix whose last column is (0, 0, 0, 1), w is 1 and the division changes nothing.
    // With w = 2 the point (3, 4, 5) becomes (1.5, 2, 2.5) under an otherwise identity matrix.
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    const float f = w == 0.0f ? 1.0f : 1.0f / w;
    out.x = f * (m[12] + (x * m[0] + y * m[4] + z * m[8]));
    out.y = f * (m[13] + (x * m[1] + y * m[5] + z * m[9]));
    out.z = f * (m[14] + (x * m[2] + y * m[6] + z * m[10]));
}

_Vector3<float> UIComponentTransform::Transform(const UIComponentTransform& t, const _Vector3<float>& p)
{
    _Vector3<float> out;
    Transform(t, p, out);
    return out;
}

_Vector2<float> UIComponentTransform::Transform(const UIComponentTransform& t, const _Vector2<float>& p)
{
    const _Vector3<float> q = Transform(t, _Vector3<float>(p.x, p.y, 0.0f));
    return _Vector2<float>(q.x, q.y);
}

PlinthRectangleT<float> UIComponentTransform::Transform(const UIComponentTransform& t,
                                                        const PlinthRectangleT<float>& r)
{
    // All four corners are needed, since under a rotation any of them can become an extreme.
    // Turned by 90 degrees, (0, 0, 10, 20) becomes (-20, 0, 0, 10).
    const _Vector2<float> a = Transform(t, _Vector2<float>(r.left, r.top));
    const _Vector2<float> b = Transform(t, _Vector2<float>(r.right, r.bottom));
    const _Vector2<float> c = Transform(t, _Vector2<float>(r.right, r.top));
    const _Vector2<float> d = Transform(t, _Vector2<float>(r.left, r.bottom));
    return PlinthRectangleT<float>(LatticeUtil::Min(a.x, b.x, c.x, d.x), LatticeUtil::Min(a.y, b.y, c.y, d.y),
                                   LatticeUtil::Max(a.x, b.x, c.x, d.x), LatticeUtil::Max(a.y, b.y, c.y, d.y));
}

void UIComponentTransform::Transform(const UIComponentTransform& t, const VertBatchVertex& v, VertBatchVertex& out)
{
    const VertBatchVertex copy = v;
    _Vector3<float> p(copy.x, copy.y, copy.z);
    Transform(t, p, p);
    out = copy;
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
}

VertBatchVertex UIComponentTransform::Transform(const UIComponentTransform& t, const VertBatchVertex& v)
{
    VertBatchVertex out;
    Transform(t, v, out);
    return out;
}

void UIComponentTransform::Transform(const UIComponentTransform& t, const VertBatchVertex* in,
                                     VertBatchVertex* out, uint32_t count)
{
    if (in == nullptr || out == nullptr)
        return;
    // The arrays may be the same, but a shifted overlap must be avoided: with out == in + 1, the
    // first result would overwrite the second input before it is read.
    for (uint32_t i = 0; i < count; ++i)
        Transform(t, in[i], out[i]);
}

void UIComponentTransform::Transform(const UIComponentTransform& t, const Lattice::Clipping::UIConvexHull& in,
                                     Lattice::Clipping::UIConvexHull& out)
{
    // The output needs its vertices before they are written. In place the count is already right,
    // so the hull is not resized.
    if (&in != &out)
        out.SetVertexCount(in.GetVertexCount());
    const uint32_t count = in.GetVertexCount();
    if (count == 0)
        return;
    Transform(t, in.GetVertexConstPtr(), out.GetVertexPtr(), count);
}

// The result is not normalised: a scale of 2 doubles the length of the vector.
_Vector3<float> UIComponentTransform::TransformNormal(const UIComponentTransform& t, const _Vector3<float>& v)
{
    const float* m = t.m_matrix.m;
    return _Vector3<float>(v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                           v.x * m[2] + v.y * m[6] + v.z * m[10]);
}

_Vector2<float> UVUtils::GetVector2ToUVSpace(const _Vector2<float>& v, const _Vector2<float>& size)
{
    return _Vector2<float>(size.x == 0.0f ? 0.0f : v.x / size.x, size.y == 0.0f ? 0.0f : v.y / size.y);
}

// Both ends go through the transform, so the translation cancels in the difference. A width of 10
// under an x scale of 2 and any rotation about z measures 20.
float UVUtils::_ScaledLength(const UIComponentTransform& t, const _Vector2<float>& end)
{
    const _Vector2<float> a = UIComponentTransform::Transform(t, _Vector2<float>(0.0f, 0.0f));
    const _Vector2<float> b = UIComponentTransform::Transform(t, end);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return Math::Sqrt(dx * dx + dy * dy);
}
} // namespace Plinth
