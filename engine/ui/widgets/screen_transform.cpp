/*
 * Builds, chains, inverts and applies 2D affine maps, with points multiplied as rows from the
 * left.
 */
#include "engine/ui/widgets/screen_transform.h"

#include <cmath>

namespace Plinth
{
namespace Lattice
{
ScreenTransform ScreenTransform::FromPosRotScale(const _Vector3<float>& position, float rotationRadians,
                                                 const _Vector3<float>& scale)
{
    const float c = std::cos(rotationRadians);
    const float s = std::sin(rotationRadians);
    ScreenTransform out;
    // Scale first, then rotate: the rows of the linear part are the scaled, rotated axes.
    out.m[0] = scale.x * c;
    out.m[1] = scale.x * s;
    // The minus sits here because points are rows: a 90 degree turn with scale (2, 3) gives {0, 2,
    // -3, 0}, which takes (1, 0) to (0, 2).
    out.m[2] = -scale.y * s;
    out.m[3] = scale.y * c;
    out.t[0] = position.x;
    out.t[1] = position.y;
    return out;
}

ScreenTransform ScreenTransform::Multiply(const ScreenTransform& first, const ScreenTransform& second)
{
    const float* a = first.m;
    const float* b = second.m;
    ScreenTransform out;
    out.m[0] = a[0] * b[0] + a[1] * b[2];
    out.m[1] = a[0] * b[1] + a[1] * b[3];
    out.m[2] = a[2] * b[0] + a[3] * b[2];
    out.m[3] = a[2] * b[1] + a[3] * b[3];
    // The first map's translation is a point to the second, so it goes through b before second.t
    // is added: 10, then scale 2 and shift 5, gives 25.
    out.t[0] = first.t[0] * b[0] + first.t[1] * b[2] + second.t[0];
    out.t[1] = first.t[0] * b[1] + first.t[1] * b[3] + second.t[1];
    return out;
}

bool ScreenTransform::TryGetInverse(ScreenTransform& out) const
{
    const float det = m[0] * m[3] - m[1] * m[2];
    // A zero scale on either axis makes det 0; the finite test keeps NaN and infinity out of the
    // result.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float inv = 1.0f / det;
    ScreenTransform r;
    r.m[0] = m[3] * inv;
    r.m[1] = -m[1] * inv;
    r.m[2] = -m[2] * inv;
    r.m[3] = m[0] * inv;
    // Undoing p × M + t gives -t × inverse(M), so r.m must be complete first.
    r.t[0] = -(t[0] * r.m[0] + t[1] * r.m[2]);
    r.t[1] = -(t[0] * r.m[1] + t[1] * r.m[3]);
    out = r;
    return true;
}

_Vector2<float> ScreenTransform::Transform(const _Vector2<float>& point) const
{
    return _Vector2<float>(point.x * m[0] + point.y * m[2] + t[0], point.x * m[1] + point.y * m[3] + t[1]);
}
} // namespace Lattice
} // namespace Plinth
