#include "engine/core/matrix.h"
#include "engine/core/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using M44 = _Matrix44<float>;
using M43 = _Matrix43<float>;
using V3 = _Vector3<float>;

void ExpectNear(const M44& actual, const M44& expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void ExpectNear(const V3& actual, const V3& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Matrix44, Mul44FormsRowByRowProductsThatApplyTheFirstMatrixFirst)
{
    // Hand-multiplied: a = rows (1..4), (5..8), (9..12), (13..16); b = a with 0.5 on the diagonal.
    const M44 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const M44 b(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1);
    M44 out;
    EXPECT_EQ(M44::Mul44(a, b, out), &a);
    // Row i = a[i][0..2] / 2 + a[i][3] * (1, 2, 3, 1), with column 3 = a[i][3].
    ExpectNear(out, M44(4.5f, 9, 13.5f, 4, 10.5f, 19, 27.5f, 8, 16.5f, 29, 41.5f, 12, 22.5f, 39, 55.5f, 16));

    // Scale by 2, then move by (10, 0, 0): (1, 1, 1) ends at (12, 2, 2); the other order at (22, 2, 2).
    const M44 scale = M44::Scaling(2, 2, 2);
    const M44 move = M44::Translation(10, 0, 0);
    M44 scaleThenMove;
    M44 moveThenScale;
    M44::Mul44(scale, move, scaleThenMove);
    M44::Mul44(move, scale, moveThenScale);
    ExpectNear(scaleThenMove.TransformPoint(V3(1, 1, 1)), V3(12, 2, 2));
    ExpectNear(moveThenScale.TransformPoint(V3(1, 1, 1)), V3(22, 2, 2));
    EXPECT_EQ(scaleThenMove.m[12], 10.0f); // translation in elements 12 to 14
    EXPECT_EQ(moveThenScale.m[12], 20.0f);

    // The output may be one of the inputs.
    M44 inPlace = a;
    M44::Mul44(inPlace, b, inPlace);
    EXPECT_TRUE(M44::Equals(inPlace, out));
    inPlace = b;
    M44::Mul44(a, inPlace, inPlace);
    EXPECT_TRUE(M44::Equals(inPlace, out));
}

TEST(Matrix44, RotationsAndTransformsFollowTheRowVectorConvention)
{
    const float quarter = 1.57079633f;
    const struct
    {
        M44 rotation;
        V3 in, out;
    } cases[] = {
        {M44::RotationZ(quarter), V3(1, 0, 0), V3(0, 1, 0)},
        {M44::RotationX(quarter), V3(0, 1, 0), V3(0, 0, 1)},
        {M44::RotationY(quarter), V3(0, 0, 1), V3(1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        ExpectNear(c.rotation.TransformPoint(c.in), c.out);
        ExpectNear(c.rotation.TransformDirection(c.in), c.out);
    }
    const M44 move = M44::Translation(5, 6, 7);
    ExpectNear(move.TransformPoint(V3(1, 1, 1)), V3(6, 7, 8));
    ExpectNear(move.TransformDirection(V3(1, 1, 1)), V3(1, 1, 1));
}

TEST(Matrix44, PerspectiveWMatchesHandComputedElements)
{
    // Half angle 30 degrees: cot = sqrt(3); near 1, far 100: m10 = -101/99, m14 = -200/99.
    const float s = 0.5f;
    const float c = 0.86602540f;
    const struct
    {
        float aspect, w;
    } cases[] = {{1.5f, 1.0f}, {1.0f, 2.0f}};
    for (const auto& k : cases)
    {
        M44 p = M44::Identity; // every element not named must be overwritten with 0
        M44::PerspectiveW(s, c, k.aspect, 1.0f, 100.0f, k.w, p);
        const float cot = 1.7320508f * k.w;
        M44 expected;
        expected.m[0] = cot / k.aspect;
        expected.m[5] = cot;
        expected.m[10] = -101.0f / 99.0f * k.w;
        expected.m[11] = -k.w;
        expected.m[14] = -200.0f / 99.0f * k.w;
        ExpectNear(p, expected, 1e-5f);
    }
    // The near plane lands on -w and the far plane on +w after the divide.
    M44 p;
    M44::PerspectiveW(s, c, 1.0f, 1.0f, 100.0f, 1.0f, p);
    for (const float z : {-1.0f, -100.0f})
    {
        const float clipZ = z * p.m[10] + p.m[14];
        const float clipW = z * p.m[11] + p.m[15];
        EXPECT_NEAR(clipZ / clipW, z == -1.0f ? -1.0f : 1.0f, 1e-5f);
    }
}

TEST(Matrix44, EqualsIsExact)
{
    M44 a = M44::Identity;
    EXPECT_TRUE(M44::Equals(a, M44::Identity));
    EXPECT_TRUE(a.Equals(M44::Identity));
    a.m[13] = -0.0f;
    EXPECT_TRUE(a.Equals(M44::Identity)); // -0 and 0 send the same value
    a.m[13] = std::nextafter(0.0f, 1.0f);
    EXPECT_FALSE(a.Equals(M44::Identity));
    a = M44::Identity;
    a.m[15] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(a.Equals(a));
}

TEST(Matrix44, InverseUndoesTheMatrixAndRefusesSingularOnes)
{
    M44 rotateThenMove;
    M44::Mul44(M44::RotationZ(0.7f), M44::Translation(3, -2, 5), rotateThenMove);
    M44 general(2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 1, 2, 3, 1);
    general.m[3] = 0.25f; // a projective column too
    for (const M44& m : {rotateThenMove, general})
    {
        M44 inverse;
        ASSERT_TRUE(M44::Inverse(m, inverse));
        M44 product;
        M44::Mul44(m, inverse, product);
        ExpectNear(product, M44::Identity, 1e-5f);
    }
    M44 singular = M44::Scaling(1, 0, 1);
    M44 untouched = M44::Identity;
    EXPECT_FALSE(M44::Inverse(singular, untouched));
    EXPECT_TRUE(untouched.Equals(M44::Identity));

    M44 t;
    M44::Transpose(general, t);
    EXPECT_EQ(t.m[1], general.m[4]);
    EXPECT_EQ(t.m[12], general.m[3]);
}

// The model readers bake mesh matrices into vertices: normals must ignore the translation row, and
// the out parameter may be the input itself.
TEST(Matrix44, MultVec44NormalDropsTranslationAndTranspose44SwapsRows)
{
    const M44 m(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 20, 30, 1);
    V3 v(1, -1, 2);
    V3 out;
    M44::MultVec44Normal(v, m, out);
    EXPECT_EQ(out, V3(1 - 4 + 14, 2 - 5 + 16, 3 - 6 + 18));
    M44::MultVec44(v, m, v);
    EXPECT_EQ(v, V3(11 + 10, 13 + 20, 15 + 30));

    M44 t;
    M44::Transpose44(m, t);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(t.m[column * 4 + row], m.m[row * 4 + column]);
    M44 same = m;
    M44::Transpose44(same, same);
    EXPECT_TRUE(same.Equals(t));
    EXPECT_EQ(_Quaternion<float>(), _Quaternion<float>(0, 0, 0, 1));
}

TEST(Matrix43, LookAtTable)
{
    const struct
    {
        V3 eye, up, target;
        M43 expected;
    } cases[] = {
        // Looking down -z from (0, 0, 1): no rotation, the world moves back by one.
        {V3(0, 0, 1), V3(0, 1, 0), V3(0, 0, 0), M43(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1)},
        // Straight ahead from (1, 2, 3): only the translation.
        {V3(1, 2, 3), V3(0, 1, 0), V3(1, 2, 0), M43(1, 0, 0, 0, 1, 0, 0, 0, 1, -1, -2, -3)},
        // From +x towards the origin: z = (1, 0, 0), x = up x z = (0, 0, -1), y = (0, 1, 0).
        {V3(5, 0, 0), V3(0, 1, 0), V3(0, 0, 0), M43(0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, -5)},
        // The up vector need not be unit or square to the line of sight.
        {V3(0, 0, 1), V3(0, 3, 1), V3(0, 0, 0), M43(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1)},
    };
    for (const auto& c : cases)
    {
        M43 view;
        M43::LookAt43(c.eye, c.up, c.target, view);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(view.m[i], c.expected.m[i], 1e-6f) << "element " << i;
        // The target always lands on the -z axis, at the distance from the eye.
        M44 view44;
        M43::Copy43To44(view, view44);
        const V3 d = c.eye - c.target;
        ExpectNear(view44.TransformPoint(c.target), V3(0, 0, -std::sqrt(d.Dot(d))), 1e-5f);
    }
}

TEST(Matrix43, CopiesCompleteTheFourthColumn)
{
    const M43 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    M44 full = M44::Zero;
    M43::Copy43To44(m, full);
    EXPECT_TRUE(full.Equals(M44(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1)));
    M43 back;
    M43::Copy44To43(full, back);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back.m[i], m.m[i]);
}

TEST(Vector3, NormaliseTable)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const struct
    {
        V3 in;
        float length;
        V3 out;
    } cases[] = {
        {V3(0, 0, 0), 0.0f, V3(0, 0, 0)},
        {V3(-0.0f, 0, 0), 0.0f, V3(0, 0, 0)},
        {V3(2, 3, 6), 7.0f, V3(2.0f / 7, 3.0f / 7, 6.0f / 7)},
        {V3(0, -4, 0), 4.0f, V3(0, -1, 0)},
        {V3(1e-30f, 0, 0), 1e-30f, V3(1, 0, 0)}, // the squares underflow to 0
        {V3(0, tiny, tiny), 1.41421356f * tiny, V3(0, 0.70710678f, 0.70710678f)}, // even from a denormal
        {V3(huge, 0, huge), std::numeric_limits<float>::infinity(), V3(0.70710678f, 0, 0.70710678f)},
    };
    for (const auto& c : cases)
    {
        V3 v = c.in;
        const float length = v.Normalise();
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        if (std::isinf(c.length))
        {
            EXPECT_TRUE(std::isinf(length));
        }
        else if (c.length > 0.0f && c.length < 1e-20f)
        {
            EXPECT_NEAR(length / c.length, 1.0f, 1e-3f);
        }
        else
        {
            EXPECT_FLOAT_EQ(length, c.length);
        }
        ExpectNear(v, c.out);
        if (c.length > 0.0f)
        {
            EXPECT_NEAR(v.Dot(v), 1.0f, 1e-6f);
        }
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}

TEST(Vector3, CrossIsRightHanded)
{
    ExpectNear(V3(1, 0, 0).Cross(V3(0, 1, 0)), V3(0, 0, 1));
    ExpectNear(V3(0, 1, 0).Cross(V3(1, 0, 0)), V3(0, 0, -1));
    EXPECT_EQ(V3(1, 2, 3).Dot(V3(4, -5, 6)), 12.0f);
}
} // namespace
