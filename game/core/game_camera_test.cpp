/*
 * Checks the view offset and the touch conversion on cameras built from a view size and a
 * position, at the default zoom, a zoom of 2 and zooms that count as 1. The comparisons are exact,
 * so new cases need values that floats hold exactly or an expectation reached by the same
 * arithmetic.
 */
#include "game/core/game_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
GameCamera MakeCamera(float width, float height, float x, float y)
{
    GameCamera camera;
    camera.InitOrtho(-1.0f, 1000.0f, Plinth::PlinthRectangleT<float>(0.0f, 0.0f, width, height));
    camera.SetPosition(_Vector3<float>(x, y, 0.0f));
    return camera;
}

TEST(GameCamera, TheScreenCentreIsTheCameraPositionInWorldSpace)
{
    // The position is half the view size, so the offset comes to 240 - 480 / 2 = 0 across and 160
    // - 320 / 2 = 0 down.
    const GameCamera camera = MakeCamera(480.0f, 320.0f, 240.0f, 160.0f);
    EXPECT_EQ(camera.m_zoom, 1.0f);
    const _Vector2<float> offset = camera.GetCameraOffset();
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);

    struct Case
    {
        float tx, ty, wx, wy;
    };
    // Touch y grows downwards, world y upwards.
    for (const Case& c : {Case{0.5f, 0.5f, 240.0f, -160.0f}, Case{0.0f, 0.0f, 0.0f, -0.0f},
                          Case{1.0f, 1.0f, 480.0f, -320.0f}, Case{0.25f, 0.75f, 120.0f, -240.0f}})
    {
        const _Vector2<float> world = camera.ConvertTouchToWorld(_Vector2<float>(c.tx, c.ty));
        EXPECT_EQ(world.x, c.wx) << c.tx;
        // The negated zero of the top edge compares equal to plain zero.
        EXPECT_EQ(world.y, c.wy) << c.ty;
    }
}

TEST(GameCamera, ZoomCutsTheViewToWholeWorldUnits)
{
    // A view 480.5 wide spans 480 units.
    GameCamera camera = MakeCamera(480.5f, 320.0f, 240.0f, 160.0f);
    // The offset keeps the fraction, 240 - 240.25 = -0.25, while the span is cut to 480, so the
    // right edge lands on 479.75.
    EXPECT_EQ(camera.ConvertTouchToWorld(_Vector2<float>(1.0f, 0.0f)).x, 480.0f - 480.5f / 2.0f + 240.0f);
    camera = MakeCamera(480.0f, 320.0f, 0.0f, 0.0f);
    camera.m_zoom = 2.0f;
    // At zoom 2 the view spans 240 by 160 units around the origin, hence -120 to 120 across.
    EXPECT_EQ(camera.GetCameraOffset().x, -120.0f);
    EXPECT_EQ(camera.ConvertTouchToWorld(_Vector2<float>(1.0f, 1.0f)).x, 120.0f);
    EXPECT_EQ(camera.ConvertTouchToWorld(_Vector2<float>(1.0f, 1.0f)).y, -(-80.0f + 160.0f));
}

// Below 1 the offset would divide by zero; such a zoom counts as 1.
TEST(GameCamera, AZoomBelowOneIsTakenAsOne)
{
    const GameCamera reference = MakeCamera(480.0f, 320.0f, 240.0f, 160.0f);
    const _Vector2<float> expected = reference.ConvertTouchToWorld(_Vector2<float>(0.3f, 0.6f));
    // The last value, not a number, takes the same path as the small and negative zooms.
    for (float zoom : {0.5f, 0.0f, -3.0f, std::nanf("")})
    {
        GameCamera camera = MakeCamera(480.0f, 320.0f, 240.0f, 160.0f);
        camera.m_zoom = zoom;
        const _Vector2<float> offset = camera.GetCameraOffset();
        EXPECT_EQ(offset.x, 0.0f) << zoom;
        EXPECT_EQ(offset.y, 0.0f) << zoom;
        const _Vector2<float> world = camera.ConvertTouchToWorld(_Vector2<float>(0.3f, 0.6f));
        EXPECT_EQ(world.x, expected.x) << zoom;
        EXPECT_EQ(world.y, expected.y) << zoom;
    }
}
} // namespace
