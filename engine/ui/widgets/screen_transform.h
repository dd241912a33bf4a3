#pragma once

#include "engine/core/vector.h"

namespace Plinth
{
namespace Lattice
{
// The screen-space transform of a screen: a 2D affine map (points are rows, p' = p × M + t) with
// the z axis carried through unchanged. Screens only translate, scale and rotate about z, so this
// is all of their base transform.
struct ScreenTransform
{
    // Row-major 2 × 2 linear part and the translation.
    float m[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float t[2] = {0.0f, 0.0f};

    static ScreenTransform FromPosRotScale(const _Vector3<float>& position, float rotationRadians,
                                           const _Vector3<float>& scale);
    void SetPosRotScale(const _Vector3<float>& position, float rotationRadians, const _Vector3<float>& scale)
    {
        *this = FromPosRotScale(position, rotationRadians, scale);
    }
    // The map that applies first, then second (the order in which a child's local transform meets
    // its parent's).
    static ScreenTransform Multiply(const ScreenTransform& first, const ScreenTransform& second);
    // False, leaving out unchanged, when the linear part is singular.
    bool TryGetInverse(ScreenTransform& out) const;
    _Vector2<float> Transform(const _Vector2<float>& point) const;
    _Vector2<float> GetTranslation() const { return _Vector2<float>(t[0], t[1]); }
    void SetTranslation(float x, float y)
    {
        t[0] = x;
        t[1] = y;
    }
};
} // namespace Lattice
} // namespace Plinth
