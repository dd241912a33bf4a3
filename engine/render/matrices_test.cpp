/*
 * Checks the matrix stack, the matrix manager and the camera by comparing the matrices they
 * compute with values worked out by hand. The fixture swaps the manager's upload hooks for
 * recorders that append to one static list, so a test can drive the manager or a camera and then
 * inspect both the stacks and what was handed over. Manager, hooks and list outlive a single test,
 * so SetUp puts all three into a known state before each fixture test and TearDown removes the
 * hooks. The plain stack tests use local stacks and need none of this.
 */
#include "engine/render/camera.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"

#include "engine/core/maths.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using M44 = _Matrix44<float>;
using V3 = _Vector3<float>;
using Plinth::PlinthCamera;
using Rect = Plinth::PlinthRectangleT<float>;

// The tolerance is absolute, not relative, so tests with large elements or rounded constants pass
// a wider one.
void ExpectNear(const M44& actual, const M44& expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// Arguments are named after the element they fill. Scales lie on the diagonal and the translation
// in elements 12 to 14, the layout SetupOrtho writes.
M44 Ortho(float m0, float m5, float m10, float m12, float m13, float m14)
{
    return M44(m0, 0, 0, 0, 0, m5, 0, 0, 0, 0, m10, 0, m12, m13, m14, 1);
}

// Stands in for the shader layer: records every matrix handed over, in order.
struct Uploads
{
    // Holds a copy of the matrix: a hook receives the address of a stack's current matrix, which
    // later calls overwrite.
    struct Entry
    {
        char which; // 'w'orld, 'v'iew, 't'exture, 'p'rojection
        M44 matrix;
    };
    // Static because the hooks are plain function pointers. A lambda converts to one only without
    // captures, so it can't carry a pointer to a recorder object.
    static std::vector<Entry> s_entries;

    static int Count(char which)
    {
        int n = 0;
        for (const Entry& e : s_entries)
            n += e.which == which;
        return n;
    }
    // Searches from the newest entry back and gives null when that kind was never uploaded. The
    // pointer refers into s_entries, so it is good only until the next upload or clear.
    static const M44* Last(char which)
    {
        for (auto it = s_entries.rbegin(); it != s_entries.rend(); ++it)
            if (it->which == which)
                return &it->matrix;
        return nullptr;
    }
};
std::vector<Uploads::Entry> Uploads::s_entries;

class Matrices : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list is static and would otherwise still hold the previous test's uploads.
        Uploads::s_entries.clear();
        MatrixManager::UploadHooks hooks;
        hooks.SetWorldMatrix = [](const M44* m) { Uploads::s_entries.push_back({'w', *m}); };
        hooks.SetViewMatrix = [](const M44* m) { Uploads::s_entries.push_back({'v', *m}); };
        hooks.SetTextureMatrix = [](const M44* m) { Uploads::s_entries.push_back({'t', *m}); };
        hooks.SetProjectionMatrix = [](const M44* m) { Uploads::s_entries.push_back({'p', *m}); };
        MatrixManager::SetUploadHooks(hooks);
        // Resetting the stacks uploads nothing, so a test begins with an empty list even though
        // the hooks are already in place.
        MatrixManager::m_instance.Init();
    }
    // An empty table stops later tests outside this fixture from recording into the list.
    void TearDown() override { MatrixManager::SetUploadHooks(MatrixManager::UploadHooks()); }

    MatrixManager& manager = MatrixManager::m_instance;
};

TEST(MatrixStackTest, PushAndPopSaveAndRestoreWithinThirtyTwoEntries)
{
    MatrixStack stack;
    EXPECT_EQ(stack.GetTop(), 0u);
    EXPECT_TRUE(stack.GetCurrent().Equals(M44::Identity));
    EXPECT_TRUE(stack.GetEntry(0).Equals(M44::Identity));
    EXPECT_FALSE(stack.Pop()); // nothing saved: the current matrix stays
    EXPECT_TRUE(stack.GetCurrent().Equals(M44::Identity));

    for (unsigned i = 0; i < MatrixStack::c_maxEntries; ++i)
    {
        // A different x for each level lets the pops below prove the order: entry i must come back
        // with x = i.
        stack.Set(M44::Translation(static_cast<float>(i), 0, 0));
        EXPECT_TRUE(stack.Push());
        EXPECT_EQ(stack.GetTop(), i + 1);
        EXPECT_EQ(stack.GetEntry(i).m[12], static_cast<float>(i));
    }
    stack.Set(M44::Scaling(9, 9, 9));
    EXPECT_FALSE(stack.Push()); // full: refused, nothing written past the end
    EXPECT_EQ(stack.GetTop(), MatrixStack::c_maxEntries);
    EXPECT_EQ(stack.GetCurrent().m[0], 9.0f);

    // The test i-- > 0 compares before it decrements, so the unsigned index runs 31 down to 0 and
    // the loop ends without using a wrapped value. The first pop also replaces the scaling by 9,
    // which was never saved.
    for (unsigned i = MatrixStack::c_maxEntries; i-- > 0;)
    {
        EXPECT_TRUE(stack.Pop());
        EXPECT_EQ(stack.GetCurrent().m[12], static_cast<float>(i));
    }
    EXPECT_FALSE(stack.Pop());

    stack.Set(M44::Scaling(2, 2, 2));
    // The push writes the scaling into entry 0, so the checks below show that Reset cleans that
    // entry and not just the count.
    stack.Push();
    stack.Reset();
    EXPECT_EQ(stack.GetTop(), 0u);
    EXPECT_TRUE(stack.GetCurrent().Equals(M44::Identity));
    EXPECT_TRUE(stack.GetEntry(0).Equals(M44::Identity));
}

TEST(MatrixStackTest, ModificationsActInTheLocalSpaceOfTheCurrentMatrix)
{
    // Current: move by (100, 0, 0). A scale by 2 then acts before it: (1, 1, 1) -> (102, 2, 2).
    MatrixStack stack;
    stack.Set(M44::Translation(100, 0, 0));
    stack.Scale(2, 2, 2);
    const V3 scaled = stack.GetCurrent().TransformPoint(V3(1, 1, 1));
    EXPECT_NEAR(scaled.x, 102.0f, 1e-5f);
    EXPECT_NEAR(scaled.y, 2.0f, 1e-5f);

    // A translation after the scale is measured in scaled units: (0, 0, 0) -> (100 + 2 * 5, 2 * 3, 0).
    stack.Translate(5, 3, 0);
    ExpectNear(stack.GetCurrent(), M44(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 110, 6, 0, 1));

    // A quarter turn about z, then the rest: (1, 0, 0) -> (0, 1, 0) -> (0, 2, 0) + (110, 6, 0).
    stack.RotateZ(1.57079633f);
    const V3 turned = stack.GetCurrent().TransformPoint(V3(1, 0, 0));
    EXPECT_NEAR(turned.x, 110.0f, 1e-4f);
    EXPECT_NEAR(turned.y, 8.0f, 1e-4f);

    // Repeats the steps through full products. Translate and Scale take shortcuts on single rows,
    // and this ties them to the result Multiply gives.
    MatrixStack product;
    product.Set(M44::Translation(100, 0, 0));
    product.Multiply(M44::Scaling(2, 2, 2));
    product.Multiply(M44::Translation(5, 3, 0));
    product.Multiply(M44::RotationZ(1.57079633f));
    // Floats near 110 lie about 7.6e-6 apart, so the default tolerance of 1e-6 would demand exact
    // equality there.
    ExpectNear(product.GetCurrent(), stack.GetCurrent(), 1e-5f);
}

TEST_F(Matrices, OrthoTable)
{
    // Expected values follow from the bounds. In the last row the width is 3 - 1 = 2 and the
    // height 4 - 0 = 4, giving scales 2/2 = 1 and 2/4 = 0.5, and offsets -(1 + 3)/2 = -2 and -(4 +
    // 0)/4 = -1.
    const struct
    {
        float top, bottom, left, right, nearZ, farZ;
        M44 expected;
    } cases[] = {
        {1, -1, -1, 1, 0, 1, Ortho(1, 1, 1, 0, 0, 0)},
        // A 480 x 320 screen with y down: (0, 0) to (-1, 1), (480, 320) to (1, -1).
        {0, 320, 0, 480, 0, 1, Ortho(2.0f / 480, -2.0f / 320, 1, -1, 1, 0)},
        // Off-centre, depth from 2 to 10: z = 2 gives 0 and z = 10 gives 1.
        {4, 0, 1, 3, 2, 10, Ortho(1, 0.5f, 0.125f, -2, -1, -0.25f)},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case so that the count of four below covers one SetupOrtho call: view,
        // projection, world and texture.
        Uploads::s_entries.clear();
        M44 out;
        manager.SetupOrtho(c.top, c.bottom, c.left, c.right, c.nearZ, c.farZ, &out);
        ExpectNear(out, c.expected);
        EXPECT_TRUE(manager.m_projectionStack.GetCurrent().Equals(out));
        // ASSERT ends the test here when nothing was recorded, before the next line dereferences
        // the pointer.
        ASSERT_NE(Uploads::Last('p'), nullptr);
        EXPECT_TRUE(Uploads::Last('p')->Equals(out));
        EXPECT_EQ(Uploads::s_entries.size(), 4u);
    }
    manager.SetupOrtho(1, -1, -1, 1, 0, 1, nullptr); // no output wanted
    ExpectNear(manager.m_projectionStack.GetCurrent(), Ortho(1, 1, 1, 0, 0, 0));
}

TEST_F(Matrices, PerspectiveBecomesTheCurrentProjection)
{
    // Sine and cosine of 30 degrees, so the cotangent is 1.7320508, and the aspect of 2 halves it
    // for x. With near 1 and far 100, z = -1 gives (101 - 200)/99 = -1 over w = 1, and z = -100
    // gives (10100 - 200)/99 = 100 over w = 100, so depth runs from -1 to 1.
    manager.SetupPerspective(0.5f, 0.86602540f, 2.0f, 1.0f, 100.0f, nullptr);
    M44 expected;
    expected.m[5] = 1.7320508f;
    expected.m[0] = 1.7320508f / 2.0f;
    expected.m[10] = -101.0f / 99.0f;
    expected.m[11] = -1.0f;
    expected.m[14] = -200.0f / 99.0f;
    ExpectNear(manager.m_projectionStack.GetCurrent(), expected, 1e-5f);
    ASSERT_NE(Uploads::Last('p'), nullptr);
    ExpectNear(*Uploads::Last('p'), expected, 1e-5f);
}

TEST_F(Matrices, LookAtSetsTheViewWithoutUploading)
{
    _Matrix43<float> out;
    // The order is eye, up, target. Looking from (0, 0, 1) to the origin with y up needs no
    // rotation, which leaves a pure move by -1 in z.
    manager.SetupLookAt(V3(0, 0, 1), V3(0, 1, 0), V3(0, 0, 0), &out);
    EXPECT_TRUE(manager.m_viewStack.GetCurrent().Equals(M44::Translation(0, 0, -1)));
    // The 4x3 form stores three values per row, so its translation sits in elements 9 to 11
    // instead of 12 to 14.
    EXPECT_EQ(out.m[11], -1.0f);
    EXPECT_TRUE(Uploads::s_entries.empty());
}

TEST_F(Matrices, UploadHandsOverTheCurrentMatricesAndCanSkipViewAndProjection)
{
    // Each stack gets its own x, so a hook fed from the wrong stack would show up as a wrong
    // number.
    manager.m_worldStack.Set(M44::Translation(1, 0, 0));
    manager.m_viewStack.Set(M44::Translation(2, 0, 0));
    manager.m_textureStack.Set(M44::Translation(3, 0, 0));
    manager.m_projectionStack.Set(M44::Translation(4, 0, 0));

    manager._UploadCurrentMatrices(true);
    EXPECT_EQ(Uploads::Count('v'), 0);
    EXPECT_EQ(Uploads::Count('p'), 0);
    ASSERT_EQ(Uploads::s_entries.size(), 2u);
    EXPECT_EQ(Uploads::Last('w')->m[12], 1.0f);
    EXPECT_EQ(Uploads::Last('t')->m[12], 3.0f);

    Uploads::s_entries.clear();
    manager._UploadCurrentMatrices(false);
    ASSERT_EQ(Uploads::s_entries.size(), 4u);
    EXPECT_EQ(Uploads::Last('v')->m[12], 2.0f);
    EXPECT_EQ(Uploads::Last('p')->m[12], 4.0f);

    // Without a shader layer nothing is handed anywhere, and nothing breaks.
    MatrixManager::SetUploadHooks(MatrixManager::UploadHooks());
    manager._UploadCurrentMatrices(false);

    // Raises the world stack's top to 1, so the loop below sees whether Init clears saved entries
    // as well as current matrices.
    manager.m_worldStack.Push();
    manager.Init();
    for (const MatrixStack* s :
         {&manager.m_projectionStack, &manager.m_viewStack, &manager.m_worldStack, &manager.m_textureStack})
    {
        EXPECT_EQ(s->GetTop(), 0u);
        EXPECT_TRUE(s->GetCurrent().Equals(M44::Identity));
    }
}

TEST_F(Matrices, CameraStartsOrthographicLookingDownMinusZ)
{
    PlinthCamera camera;
    EXPECT_EQ(camera.m_projectionType, PlinthCamera::PROJECTION_ORTHOGRAPHIC);
    // Dirty from the start, so the first SetupCamera builds the matrices instead of reusing the
    // identities.
    EXPECT_TRUE(camera.m_dirty);
    EXPECT_TRUE(camera.GetViewMatrix().Equals(M44::Identity));
    EXPECT_TRUE(camera.GetProjectionMatrix().Equals(M44::Identity));
    EXPECT_EQ(camera.GetPosition(), V3(0, 0, 1));
    EXPECT_EQ(camera.GetTarget(), V3(0, 0, 0));
    EXPECT_EQ(camera.GetUp(), V3(0, 1, 0));
    EXPECT_EQ(camera.m_near, 1.0f);
    EXPECT_EQ(camera.m_far, 1000.0f);
    EXPECT_EQ(camera.m_zoom, 1.0f);
}

TEST_F(Matrices, OrthographicCameraBuildsOnceAndThenReusesItsMatrices)
{
    PlinthCamera camera;
    camera.InitOrtho(1.0f, 1000.0f, Rect(0, 0, 480, 320));
    camera.SetupCamera();
    // Centred 480 x 320 volume; view depth -1 (the near plane) to 0, -1000 to 1.
    const M44 expected = Ortho(2.0f / 480, 2.0f / 320, -1.0f / 999, 0, 0, -1.0f / 999);
    // Equals SetupOrtho with nearZ -1 and farZ -1000, since the camera looks down minus z:
    // 1/(-1000 + 1) and -1/(-1 + 1000) are both -1/999.
    ExpectNear(camera.GetProjectionMatrix(), expected);
    ExpectNear(*Uploads::Last('p'), expected);
    EXPECT_TRUE(Uploads::Last('v')->Equals(M44::Translation(0, 0, -1)));
    EXPECT_TRUE(camera.GetViewMatrix().Equals(M44::Translation(0, 0, -1)));
    EXPECT_FALSE(camera.m_dirty);
    const float depthNear = -1.0f * expected.m[10] + expected.m[14];
    const float depthFar = -1000.0f * expected.m[10] + expected.m[14];
    EXPECT_NEAR(depthNear, 0.0f, 1e-6f);
    EXPECT_NEAR(depthFar, 1.0f, 1e-6f);

    // Others change the stacks; an unchanged camera puts its own matrices back.
    manager.m_projectionStack.Set(M44::Scaling(5, 5, 5));
    manager.m_viewStack.Set(M44::Scaling(6, 6, 6));
    manager.m_worldStack.Set(M44::Scaling(7, 7, 7));
    camera.m_viewMatrix.m[9] = 42.0f; // proves the stored view is reused, not rebuilt
    Uploads::s_entries.clear();
    camera.SetupCamera();
    // Element 9 of the stored 4x3 view arrives as element 12 of the 4x4 on the stack. A rebuild
    // would have put 0 there.
    EXPECT_EQ(manager.m_viewStack.GetCurrent().m[12], 42.0f);
    ExpectNear(manager.m_projectionStack.GetCurrent(), expected);
    EXPECT_TRUE(manager.m_worldStack.GetCurrent().Equals(M44::Identity));
    EXPECT_EQ(Uploads::Count('p'), 1);
    EXPECT_EQ(Uploads::Count('v'), 1);

    // A move rebuilds; the rectangle's position never moves the volume.
    camera.SetPosition(V3(10, 20, 5));
    // The target keeps the eye's x and y, so the camera still looks down minus z and the view
    // stays a pure translation.
    camera.SetTarget(V3(10, 20, 0));
    // Shifted by 100 both ways but still 480 x 320, so the projection must match the earlier one.
    camera.m_orthoRect = Rect(100, 100, 580, 420);
    camera.SetupCamera();
    EXPECT_TRUE(manager.m_viewStack.GetCurrent().Equals(M44::Translation(-10, -20, -5)));
    ExpectNear(camera.GetProjectionMatrix(), expected);
    EXPECT_EQ(camera.m_lastOrthoRect[0], 100.0f);
    EXPECT_EQ(camera.m_lastOrthoRect[3], 420.0f);
}

TEST_F(Matrices, CameraOffsetAndZoomShapeTheView)
{
    PlinthCamera camera;
    camera.InitOrtho(1.0f, 1000.0f, Rect(0, 0, 480, 320));
    // Set after InitOrtho, which would reset both, and before the first SetupCamera, which builds
    // with them.
    camera.m_offset = V3(3, 4, 0);
    camera.m_zoom = 2.0f;
    camera.SetupCamera();
    // No rotation appears, so the offset slides the whole view sideways instead of turning it
    // towards the old target.
    EXPECT_TRUE(manager.m_viewStack.GetCurrent().Equals(M44::Translation(-3, -4, -1)));
    // A zoom of 2 halves the visible extents to 240 x 160, which doubles the scales. The
    // remembered rectangle below holds the zoomed width, 480 / 2.
    ExpectNear(camera.GetProjectionMatrix(), Ortho(2.0f / 240, 2.0f / 160, -1.0f / 999, 0, 0, -1.0f / 999));
    EXPECT_EQ(camera.m_lastOrthoRect[2], 240.0f);
    // Init clears both.
    camera.InitOrtho(1.0f, 1000.0f, Rect(0, 0, 480, 320));
    EXPECT_EQ(camera.m_offset, V3(0, 0, 0));
    EXPECT_EQ(camera.m_zoom, 1.0f);
}

TEST_F(Matrices, PerspectiveCameraTakesItsAngleFromTheViewHeight)
{
    PlinthCamera camera;
    camera.InitPerspective(1.0f, 100.0f, 90.0f, 60.0f);
    EXPECT_EQ(camera.m_projectionType, PlinthCamera::PROJECTION_PERSPECTIVE);
    EXPECT_EQ(camera.GetViewWidth(), 90);
    EXPECT_EQ(camera.GetViewHeight(), 60);
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 1.5f);
    camera.SetPosition(V3(0, 0, 10));
    manager.m_worldStack.Set(M44::Scaling(7, 7, 7));
    camera.SetupCamera();

    // 60 x 182 = 10920 units, just short of 60 degrees: cotangent about 1/sqrt(3).
    const float s = Math::SinIdx(10920);
    const float c = Math::CosIdx(10920);
    const M44 p = camera.GetProjectionMatrix();
    EXPECT_NEAR(p.m[5], c / s, 1e-6f);
    // Wider than the check above, which uses the same lookups as the camera: this one compares
    // with the cotangent of exactly 60 degrees.
    EXPECT_NEAR(p.m[5], 0.57735f, 0.005f);
    EXPECT_NEAR(p.m[0], p.m[5] / 1.5f, 1e-6f);
    EXPECT_NEAR(p.m[10], -101.0f / 99.0f, 1e-6f);
    EXPECT_NEAR(p.m[14], -200.0f / 99.0f, 1e-6f);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_TRUE(camera.GetViewMatrix().Equals(M44::Translation(0, 0, -10)));
    EXPECT_TRUE(manager.m_worldStack.GetCurrent().Equals(M44::Identity));
    EXPECT_FALSE(camera.m_dirty);
}

TEST_F(Matrices, InverseViewRotationTurnsViewDirectionsBackIntoTheWorld)
{
    PlinthCamera camera;
    camera.InitPerspective(1.0f, 100.0f, 90.0f, 60.0f);
    camera.SetPosition(V3(5, 0, 0)); // looking down -x
    camera.SetupCamera();
    const M44& inverse = camera.m_inverseViewRotation;
    // Forward in view space is minus z. The matrix has no translation, as checked below, so
    // TransformPoint turns a direction without shifting it.
    const V3 forward = inverse.TransformPoint(V3(0, 0, -1));
    EXPECT_NEAR(forward.x, -1.0f, 1e-6f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    EXPECT_EQ(inverse.m[12], 0.0f);
    EXPECT_EQ(inverse.m[13], 0.0f);
    EXPECT_EQ(inverse.m[14], 0.0f);
    EXPECT_EQ(inverse.m[15], 1.0f);

    // Up along the line of sight has no rotation to invert; the answer stays finite.
    camera.SetUp(V3(1, 0, 0));
    camera.SetupCamera();
    for (float e : camera.m_inverseViewRotation.m)
        EXPECT_TRUE(std::isfinite(e));
}

TEST_F(Matrices, InitChoosesTheLensAndTakesTheDisplayViewportWhenOrthographic)
{
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    // The display manager is shared, so its viewport is put back below. The EXPECT checks in
    // between don't return on failure, so the restore is still reached.
    const Plinth::DisplayManager::Viewport saved = display->GetViewport();
    display->SetWindowSize(10, 330, 20, 500); // top, bottom, left, right

    PlinthCamera camera;
    camera.Init(2.0f, 50.0f, 480.0f, 320.0f, PlinthCamera::PROJECTION_ORTHOGRAPHIC);
    // The rectangle is ordered left, top, right, bottom, while SetWindowSize takes top, bottom,
    // left, right.
    EXPECT_EQ(camera.m_orthoRect, Rect(20, 10, 500, 330));
    EXPECT_EQ(camera.m_projectionType, PlinthCamera::PROJECTION_ORTHOGRAPHIC);
    EXPECT_EQ(camera.m_viewWidth, 480.0f);
    EXPECT_EQ(camera.m_near, 2.0f);
    EXPECT_EQ(camera.m_far, 50.0f);
    display->SetWindowSize(saved.y0, saved.y1, saved.x0, saved.x1);

    camera.Init(1.0f, 10.0f, 64.0f, 32.0f, PlinthCamera::PROJECTION_PERSPECTIVE);
    EXPECT_EQ(camera.m_projectionType, PlinthCamera::PROJECTION_PERSPECTIVE);
    // The perspective Init leaves no trace of the viewport rectangle from the orthographic Init
    // above.
    EXPECT_EQ(camera.m_orthoRect, Rect());
    EXPECT_EQ(camera.m_viewHeight, 32.0f);

    // An unknown lens changes nothing, and setting it up leaves the current matrices alone.
    camera.m_dirty = false;
    camera.Init(7.0f, 8.0f, 1.0f, 1.0f, static_cast<PlinthCamera::ProjectionType>(5));
    EXPECT_EQ(camera.m_near, 1.0f);
    EXPECT_FALSE(camera.m_dirty);
    // Written straight to the field, because Init ignores a type it doesn't know.
    camera.m_projectionType = static_cast<PlinthCamera::ProjectionType>(5);
    manager.m_projectionStack.Set(M44::Scaling(3, 3, 3));
    Uploads::s_entries.clear();
    camera.SetupCamera();
    EXPECT_EQ(manager.m_projectionStack.GetCurrent().m[0], 3.0f);
    EXPECT_TRUE(Uploads::s_entries.empty());
}
} // namespace
