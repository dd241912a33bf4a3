/*
 * Checks the transform's kind tag and its matrix together, since a right matrix under a wrong kind
 * would still break products and inverses. Most expected values are worked out by hand from the
 * shared transforms of WithKind or compared with applying the steps one after the other. The tests
 * run from construction and products through inversion, the setters and the queries to points,
 * rectangles, vertices, hulls and the UVUtils lengths.
 */
#include "engine/ui/core/ui_component_transform.h"

#include "engine/render/ui_convex_hull.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Plinth::UIComponentTransform;
using Plinth::UVUtils;
using Plinth::VertBatchVertex;
using Plinth::Lattice::Clipping::UIConvexHull;
using V2 = _Vector2<float>;
using V3 = _Vector3<float>;

// An absolute tolerance, suited to the small coordinates used here.
constexpr float c_eps = 1e-4f;

void ExpectRow(const UIComponentTransform& t, uint32_t row, float a, float b, float c, float d)
{
    const float* m = t.ToMtx44().m;
    EXPECT_NEAR(m[row * 4], a, c_eps) << "row " << row;
    EXPECT_NEAR(m[row * 4 + 1], b, c_eps) << "row " << row;
    EXPECT_NEAR(m[row * 4 + 2], c, c_eps) << "row " << row;
    EXPECT_NEAR(m[row * 4 + 3], d, c_eps) << "row " << row;
}

// Builds a transform with the kind asked for, for translation, rotation and scale. Any other
// value, identity and uniform scale included, gives the general transform. The numbers are shared:
// a move by (3, 4), a turn of 30 degrees and a scale of (2, 3) are what later expectations count
// on, so changing them here breaks those tests.
UIComponentTransform WithKind(uint32_t kind)
{
    switch (kind)
    {
    case UIComponentTransform::KindTranslation:
        return UIComponentTransform(V3(3, 4, 0), 0, V3(1, 1, 1));
    case UIComponentTransform::KindRotationZ:
        return UIComponentTransform(V3(0, 0, 0), 30, V3(1, 1, 1));
    case UIComponentTransform::KindScale:
        return UIComponentTransform(V3(0, 0, 0), 0, V3(2, 3, 1));
    default:
        return UIComponentTransform(V3(3, 4, 0), 30, V3(2, 3, 1));
    }
}

// The first case is off neutral by half the tolerance in both angle and z scale and must still be
// the identity. The last two combine a translation with a rotation or a scale, which no single
// simpler kind describes.
TEST(UIComponentTransform, PosRotScaleKindsLeaveOutWhatIsNearlyNeutral)
{
    struct Case
    {
        V3 position;
        float angle;
        V3 scale;
        uint32_t kind;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.00005f, {1, 1, 1.00005f}, UIComponentTransform::KindIdentity},
        {{10, 0, 0}, 0, {1, 1, 1}, UIComponentTransform::KindTranslation},
        {{0, 0, 0}, 45, {1, 1, 1}, UIComponentTransform::KindRotationZ},
        {{0, 0, 0}, 0, {2, 1, 1}, UIComponentTransform::KindScale},
        {{0, 0, 0}, 90, {2, 3, 1}, UIComponentTransform::KindGeneral},
        {{1, 0, 0}, 45, {1, 1, 1}, UIComponentTransform::KindGeneral},
        {{1, 0, 0}, 0, {2, 2, 2}, UIComponentTransform::KindGeneral},
    };
    for (const Case& c : cases)
    {
        const UIComponentTransform t(c.position, c.angle, c.scale);
        EXPECT_EQ(t.GetKind(), c.kind) << c.angle << " " << c.scale.x;
        // Whatever the kind, the matrix maps points as scale, rotate, translate would.
        const float r = c.angle * 0.017453292f;
        // The coordinates all differ and none is zero, so a swapped axis or a lost scale shows up
        // in the result.
        const V3 p(2, 5, 1);
        const V3 q = UIComponentTransform::Transform(t, p);
        const float sx = p.x * c.scale.x;
        const float sy = p.y * c.scale.y;
        // The identity case is left out because its matrix drops the tiny angle and scale
        // altogether instead of applying them.
        if (c.kind != UIComponentTransform::KindIdentity)
        {
            EXPECT_NEAR(q.x, sx * std::cos(r) - sy * std::sin(r) + c.position.x, c_eps);
            EXPECT_NEAR(q.y, sx * std::sin(r) + sy * std::cos(r) + c.position.y, c_eps);
            EXPECT_NEAR(q.z, p.z * c.scale.z + c.position.z, c_eps);
        }
    }

    // Scale applies before the rotation.
    const UIComponentTransform t(V3(0, 0, 0), 90, V3(2, 3, 1));
    // The x axis is stretched to (2, 0) and then turned to (0, 2), and the y axis goes from (0, 3)
    // to (-3, 0). Rotating first would give (0, 3) and (-2, 0).
    ExpectRow(t, 0, 0, 2, 0, 0);
    ExpectRow(t, 1, -3, 0, 0, 0);
}

TEST(UIComponentTransform, ProductKindsFollowTheOperandShapes)
{
    struct Case
    {
        uint32_t a;
        uint32_t b;
        uint32_t product;
    };
    const Case cases[] = {
        {UIComponentTransform::KindTranslation, UIComponentTransform::KindTranslation, 1},
        {UIComponentTransform::KindTranslation, UIComponentTransform::KindRotationZ, 5},
        {UIComponentTransform::KindRotationZ, UIComponentTransform::KindRotationZ, 2},
        {UIComponentTransform::KindScale, UIComponentTransform::KindScale, 3},
        {UIComponentTransform::KindScale, UIComponentTransform::KindRotationZ, 5},
    };
    for (const Case& c : cases)
    {
        const UIComponentTransform a = WithKind(c.a);
        const UIComponentTransform b = WithKind(c.b);
        // The kind comes from the table and the matrix from the multiplication, so the two are
        // checked separately: the kind here, the matrix through a point below.
        const UIComponentTransform ab = a * b;
        EXPECT_EQ(ab.GetKind(), c.product) << c.a << " x " << c.b;
        // The product applies a first.
        const V3 p(1, 2, 0);
        // The inner call applies a, the outer one b. For a translation followed by a rotation the
        // reverse order would land elsewhere.
        const V3 expected = UIComponentTransform::Transform(b, UIComponentTransform::Transform(a, p));
        const V3 got = UIComponentTransform::Transform(ab, p);
        EXPECT_NEAR(got.x, expected.x, c_eps);
        EXPECT_NEAR(got.y, expected.y, c_eps);
    }

    // The identity on either side hands back the other operand untouched, kind included.
    const UIComponentTransform rotation = WithKind(UIComponentTransform::KindRotationZ);
    for (const UIComponentTransform& product :
         {UIComponentTransform::Identity * rotation, rotation * UIComponentTransform::Identity})
    {
        EXPECT_EQ(product.GetKind(), UIComponentTransform::KindRotationZ);
        // Equality is wanted here, not nearness: the shortcut copies the operand and does no
        // arithmetic that could round.
        EXPECT_TRUE(_Matrix44<float>::Equals(product.ToMtx44(), rotation.ToMtx44()));
    }
}

// Covers the shortcut for translations, the elimination with and without row swaps, the failures
// and inversion in place. In the case with x scale 0 the translation row supplies a pivot for the
// first column, so the elimination gets as far as the last column before it finds only zeros.
TEST(UIComponentTransform, InversesUndoTheTransformAndSingularOnesFail)
{
    // A translation inverts by negation and stays a translation.
    const UIComponentTransform translation(V3(10, 0, 0), 0, V3(1, 1, 1));
    UIComponentTransform inverse;
    // An assertion, not an expectation, because the checks after it read the inverse, which means
    // nothing after a failure.
    ASSERT_TRUE(UIComponentTransform::TryGetInverse(translation, inverse));
    EXPECT_EQ(inverse.GetKind(), UIComponentTransform::KindTranslation);
    ExpectRow(inverse, 3, -10, 0, 0, 1);

    // The kinds 4 and 5 both get the general transform from WithKind, so the elimination is
    // exercised on a rotation, a scale and a mixture of everything.
    for (uint32_t kind = 2; kind <= 5; ++kind)
    {
        const UIComponentTransform t = WithKind(kind);
        ASSERT_TRUE(UIComponentTransform::TryGetInverse(t, inverse)) << kind;
        EXPECT_EQ(inverse.GetKind(), UIComponentTransform::KindGeneral);
        const UIComponentTransform round = t * inverse;
        // The comparisons turn into 1 on the diagonal and 0 elsewhere, which are the rows of the
        // identity.
        for (uint32_t row = 0; row < 4; ++row)
            ExpectRow(round, row, row == 0, row == 1, row == 2, row == 3);
    }

    // A pivot needs a row swap when the diagonal starts at zero.
    UIComponentTransform swapped;
    // The matrix swaps x and y and then adds (5, 6), so (7, 8) goes to (13, 13). The first column
    // reads 0, 1, 0, 5 from top to bottom, and the pivot is the largest, the 5 in the translation
    // row.
    swapped.Set(_Matrix44<float>(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1));
    ASSERT_TRUE(UIComponentTransform::TryGetInverse(swapped, inverse));
    const V3 back = UIComponentTransform::Transform(inverse, UIComponentTransform::Transform(swapped, V3(7, 8, 0)));
    EXPECT_NEAR(back.x, 7, c_eps);
    EXPECT_NEAR(back.y, 8, c_eps);

    // An x scale of 0 has no inverse, and a NaN column is no pivot either.
    EXPECT_FALSE(UIComponentTransform::TryGetInverse(UIComponentTransform(V3(1, 2, 0), 0, V3(0, 1, 1)), inverse));
    UIComponentTransform nan;
    // Writing through the index operator makes the transform general. Otherwise it would still
    // count as the identity, and the inversion would succeed without looking at the matrix.
    nan[UIComponentTransform::M00] = std::nanf("");
    nan[UIComponentTransform::M10] = std::nanf("");
    nan[UIComponentTransform::M20] = std::nanf("");
    nan[UIComponentTransform::M30] = std::nanf("");
    EXPECT_FALSE(UIComponentTransform::TryGetInverse(nan, inverse));

    // Inverting into the input itself works.
    UIComponentTransform self = WithKind(5);
    // A copy is kept because the call below overwrites the input with its inverse.
    const UIComponentTransform original = self;
    ASSERT_TRUE(UIComponentTransform::TryGetInverse(self, self));
    const V3 p = UIComponentTransform::Transform(self, UIComponentTransform::Transform(original, V3(3, -2, 0)));
    EXPECT_NEAR(p.x, 3, c_eps);
    EXPECT_NEAR(p.y, -2, c_eps);
}

TEST(UIComponentTransform, AxisSettersMakeIdentityAndTranslationGeneral)
{
    for (uint32_t startKind : {0u, 1u})
    {
        // The identity is built directly, since WithKind has no case for it.
        UIComponentTransform t = startKind == 0 ? UIComponentTransform() : WithKind(1);
        t.SetXAxis(V3(2, 0, 0));
        EXPECT_EQ(t.GetKind(), UIComponentTransform::KindGeneral) << startKind;
        // The product and the inverse now see the new axis.
        const V3 moved = UIComponentTransform::Transform(t * WithKind(1), V3(1, 0, 0));
        // The x axis doubles 1 to 2, a starting translation adds 3, and the second operand adds 3
        // more: 5 from the identity, 8 from the translation. Had the kind stayed identity, the
        // product would have been the second operand alone and given 4.
        EXPECT_NEAR(moved.x, 2 + 3 * startKind + 3, c_eps);
        UIComponentTransform inverse;
        ASSERT_TRUE(UIComponentTransform::TryGetInverse(t, inverse));
        // Starting from the translation, 5 goes to 13 and has to come back. Negating the
        // translation alone would not undo the doubled axis.
        EXPECT_NEAR(UIComponentTransform::Transform(inverse, UIComponentTransform::Transform(t, V3(5, 0, 0))).x, 5,
                    c_eps);
    }
    // The unit axis itself keeps the kind.
    UIComponentTransform translation = WithKind(1);
    translation.SetYAxis(V3(0, 1, 0));
    EXPECT_EQ(translation.GetKind(), UIComponentTransform::KindTranslation);

    // Translation setters: to zero on a translation gives the identity, anything on a rotation is general.
    translation.SetTranslation(V3(0, 0, 0));
    EXPECT_EQ(translation.GetKind(), UIComponentTransform::KindIdentity);
    UIComponentTransform rotation = WithKind(2);
    rotation.SetTranslation(V3(0, 0, 0));
    // The matrix is still a pure rotation, but the setter goes by the old kind and not by the
    // value it is given.
    EXPECT_EQ(rotation.GetKind(), UIComponentTransform::KindGeneral);
}

TEST(UIComponentTransform, RotationAndScaleQueries)
{
    // The negative angle checks the sign taken from y, and 150 below checks an angle beyond 90
    // degrees, where the cosine is negative.
    EXPECT_NEAR(UIComponentTransform(V3(0, 0, 0), -30, V3(1, 1, 1)).GetRotationZ(), -30, 1e-3);
    EXPECT_NEAR(UIComponentTransform(V3(0, 0, 0), 150, V3(1, 1, 1)).GetRotationZ(), 150, 1e-3);
    // The sine of 0.3 degrees is about 0.005, inside the window of 0.01, so the answer is exactly
    // 0 although the matrix does hold the small rotation.
    EXPECT_EQ(UIComponentTransform(V3(0, 0, 0), 0.3f, V3(1, 1, 1)).GetRotationZ(), 0.0f);
    // Kinds without rotation answer 0 even with a rotated-looking matrix under a scale kind.
    EXPECT_EQ(WithKind(3).GetRotationZ(), 0.0f);
    // The axis has length 2 here, so the angle comes out right only if it is normalised first.
    EXPECT_NEAR(UIComponentTransform(V3(5, 5, 0), 60, V3(2, 2, 1)).GetRotationZ(), 60, 1e-3);

    const V3 unit = WithKind(2).GetScale();
    EXPECT_EQ(unit.x, 1.0f);
    EXPECT_EQ(unit.y, 1.0f);
    EXPECT_EQ(unit.z, 1.0f);
    const V3 scale = UIComponentTransform(V3(1, 1, 0), 40, V3(2, 3, 4)).GetScale();
    // Rotation keeps the length of an axis, so the scale can be read back despite the 40 degrees,
    // and the translation takes no part in it.
    EXPECT_NEAR(scale.x, 2, c_eps);
    EXPECT_NEAR(scale.y, 3, c_eps);
    EXPECT_NEAR(scale.z, 4, c_eps);

    // SetScale replaces an existing scale and keeps the rotation.
    UIComponentTransform t(V3(0, 0, 0), 40, V3(2, 3, 1));
    t.SetScale(V3(5, 6, 1));
    EXPECT_EQ(t.GetKind(), UIComponentTransform::KindGeneral);
    // Multiplying onto the old scale instead of replacing it would give 10 and 18.
    EXPECT_NEAR(t.GetScale().x, 5, c_eps);
    EXPECT_NEAR(t.GetScale().y, 6, c_eps);
    EXPECT_NEAR(t.GetRotationZ(), 40, 1e-3);
    // A unit scale on a translation is nothing to do.
    UIComponentTransform translation = WithKind(1);
    translation.SetScale(V3(1, 1, 1));
    EXPECT_EQ(translation.GetKind(), UIComponentTransform::KindTranslation);
}

TEST(UIComponentTransform, PointsRectanglesVerticesAndHulls)
{
    // w = 0 is not divided; w = 2 is.
    UIComponentTransform projective;
    // With this element at 0 and the rest of the last column 0 as well, w is 0 for any finite
    // point, and the coordinates come back as they are.
    projective[UIComponentTransform::M33] = 0.0f;
    const V3 undivided = UIComponentTransform::Transform(projective, V3(3, 4, 5));
    EXPECT_EQ(undivided.x, 3.0f);
    EXPECT_EQ(undivided.y, 4.0f);
    projective[UIComponentTransform::M33] = 2.0f;
    V3 inPlace(3, 4, 5);
    // The same object is input and output. All three coordinates are halved, which also shows that
    // none was overwritten too early.
    UIComponentTransform::Transform(projective, inPlace, inPlace);
    EXPECT_EQ(inPlace.x, 1.5f);
    EXPECT_EQ(inPlace.z, 2.5f);

    const V3 normal = UIComponentTransform::TransformNormal(WithKind(1), V3(1, 0, 0));
    // The translation of (3, 4) must not reach a direction; if it did, x would be 4.
    EXPECT_EQ(normal.x, 1.0f);
    EXPECT_EQ(normal.y, 0.0f);

    // A rectangle rotated by 90 degrees: the box of its corners.
    const UIComponentTransform quarter(V3(0, 0, 0), 90, V3(1, 1, 1));
    const Plinth::PlinthRectangleT<float> box =
        UIComponentTransform::Transform(quarter, Plinth::PlinthRectangleT<float>(0, 0, 10, 20));
    // The corner (10, 20) lands on (-20, 10) and the corner (0, 0) stays, and these two span the
    // whole box.
    EXPECT_NEAR(box.left, -20, c_eps);
    EXPECT_NEAR(box.top, 0, c_eps);
    EXPECT_NEAR(box.right, 0, c_eps);
    EXPECT_NEAR(box.bottom, 10, c_eps);

    // Vertices keep everything but their position.
    const VertBatchVertex v{1, 2, 0, 0.25f, 0.75f, 10, 20, 30, 40, 7, 8, 9};
    const VertBatchVertex moved = UIComponentTransform::Transform(WithKind(1), v);
    // The position (1, 2) moves by (3, 4), while the values checked after it come through
    // unchanged.
    EXPECT_EQ(moved.x, 4.0f);
    EXPECT_EQ(moved.y, 6.0f);
    EXPECT_EQ(moved.u, 0.25f);
    EXPECT_EQ(moved.a, 40.0f);
    EXPECT_EQ(moved.nz, 9.0f);

    UIConvexHull hull(4);
    const float xs[4] = {0, 10, 10, 0};
    const float ys[4] = {0, 0, 10, 10};
    for (uint32_t i = 0; i < 4; ++i)
    {
        hull[i].x = xs[i];
        hull[i].y = ys[i];
    }
    // This hull starts without vertices, so the count checked below shows that the call sized it.
    UIConvexHull out;
    UIComponentTransform::Transform(WithKind(1), hull, out);
    ASSERT_EQ(out.GetVertexCount(), 4u);
    EXPECT_EQ(out.GetBounds().left, 3.0f);
    EXPECT_EQ(out.GetBounds().bottom, 14.0f);
    // In place, and the cached bounds follow.
    UIComponentTransform::Transform(WithKind(1), out, out);
    // A second move by 3 takes the left edge from 3 to 6. Bounds remembered from the earlier query
    // would still say 3.
    EXPECT_EQ(out.GetBounds().left, 6.0f);
}

TEST(UVUtils, SizesToUVSpaceAndScaledLengths)
{
    // The height of 0 gives a coordinate of 0 where a plain division would give infinity.
    const V2 uv = UVUtils::GetVector2ToUVSpace(V2(5, 5), V2(10, 0));
    EXPECT_EQ(uv.x, 0.5f);
    EXPECT_EQ(uv.y, 0.0f);

    // Provides just the three members the UVUtils templates call, so no real component is needed.
    struct Visual
    {
        UIComponentTransform t;
        const UIComponentTransform& GetAbsoluteTransform() const { return t; }
        float GetWidth() const { return 10; }
        float GetHeight() const { return 20; }
    };
    const Visual visual{UIComponentTransform(V3(100, 50, 0), 30, V3(2, 0.5f, 1))};
    // The width 10 times 2 is 20 and the height 20 times 0.5 is 10. Neither the 30 degrees nor the
    // offset of (100, 50) may show in the lengths.
    EXPECT_NEAR(UVUtils::GetScaledWidth(visual), 20, c_eps);
    EXPECT_NEAR(UVUtils::GetScaledHeight(visual), 10, c_eps);
}
} // namespace
