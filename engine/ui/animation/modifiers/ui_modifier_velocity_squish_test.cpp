#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"

#include "engine/ui/animation/modifiers/modifier_test_fixture.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"

namespace
{
using namespace ModifierTest;

constexpr float c_tick = 1.0f / 60.0f;

class Squish : public Fixture
{
public:
    UIModifierVelocitySquish* Settled()
    {
        UIModifierVelocitySquish* m = Make<UIModifierVelocitySquish>(target, "Squish");
        EXPECT_NE(m, nullptr);
        Frame(c_tick);
        return m;
    }
    bool AnyWritten()
    {
        return Entry<_Vector3<float>>(target, "position")->HasActiveModifier() ||
               Entry<_Vector3<float>>(target, "scale")->HasActiveModifier() ||
               Entry<ComponentRotation>(target, "rotation")->HasActiveModifier();
    }
    void MoveBy(float dx, float dy)
    {
        const _Vector3<float> p = Stored<_Vector3<float>>(target, "position");
        Set(target, "position", _Vector3<float>(p.x + dx, p.y + dy, p.z));
    }
};

TEST_F(Squish, AStillTargetIsNeverTouchedAndARestartWaitsForMovementAgain)
{
    UIModifierVelocitySquish* m = Settled();
    ASSERT_NE(m, nullptr);
    Frames(10, c_tick);
    EXPECT_FALSE(AnyWritten());

    MoveBy(10.0f, 0.0f);
    Frame(c_tick);
    EXPECT_TRUE(AnyWritten());
    // Once moved, it goes on writing though the target stands still again.
    Frames(2, c_tick);
    EXPECT_TRUE(AnyWritten());

    m->Trigger();
    Frames(3, c_tick);
    EXPECT_FALSE(AnyWritten());
}

// At a steady 3500 units a second to the right, the height eases toward minScale of the scale
// and the width stays.
TEST_F(Squish, SteadySpeedNarrowsTheTargetAcrossItsMotion)
{
    UIModifierVelocitySquish* m = Settled();
    ASSERT_NE(m, nullptr);
    Set(m, "accelerationSquish", false);
    for (int i = 0; i < 40; ++i)
    {
        MoveBy(3500.0f * c_tick, 0.0f);
        Frame(c_tick);
    }
    const _Vector3<float> scale = Shown<_Vector3<float>>(target, "scale");
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_NEAR(scale.y, 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    // No shift without the acceleration squish, and nothing stored changes.
    EXPECT_FLOAT_EQ(Shown<_Vector3<float>>(target, "position").x,
                    Stored<_Vector3<float>>(target, "position").x);
    EXPECT_FLOAT_EQ(Stored<_Vector3<float>>(target, "scale").y, 1.0f);
}

// A sudden jump from rest is a full push: the axis of the push squashes to minScale, the other
// stretches to maxScale, both a 0.65 step of the way there, and the target shifts toward the push
// by its origin times what it lost. Equal pushes along both axes count as vertical.
TEST_F(Squish, ASharpPushSquashesAlongItAndShiftsAgainstTheOrigin)
{
    Set(target, "origin", _Vector3<float>(10.0f, 20.0f, 0.0f));
    const struct
    {
        float dx;
        float dy;
        _Vector3<float> scale;
        float shiftX;
        float shiftY;
    } cases[] = {
        {100.0f, 0.0f, {0.5125f, 1.65f, 1.0f}, -4.875f, 0.0f},
        {-100.0f, 0.0f, {0.5125f, 1.65f, 1.0f}, 4.875f, 0.0f},
        {100.0f, 100.0f, {1.65f, 0.5125f, 1.0f}, 0.0f, -9.75f},
    };
    for (const auto& c : cases)
    {
        Set(target, "position", _Vector3<float>(0.0f, 0.0f, 0.0f));
        Frames(2, c_tick);
        UIModifierVelocitySquish* m = Settled();
        ASSERT_NE(m, nullptr);
        Set(m, "velocitySquish", false);
        MoveBy(c.dx, c.dy);
        Frame(c_tick);
        const _Vector3<float> scale = Shown<_Vector3<float>>(target, "scale");
        EXPECT_NEAR(scale.x, c.scale.x, 1e-4f) << c.dx << "," << c.dy;
        EXPECT_NEAR(scale.y, c.scale.y, 1e-4f) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(scale.z, 1.0f);
        const _Vector3<float> shown = Shown<_Vector3<float>>(target, "position");
        EXPECT_NEAR(shown.x, c.dx + c.shiftX, 1e-3f) << c.dx << "," << c.dy;
        EXPECT_NEAR(shown.y, c.dy + c.shiftY, 1e-3f) << c.dx << "," << c.dy;
        GameCore::DestroyEntity(m);
    }
}

TEST_F(Squish, AZeroStepWritesTheHeldFactorsWithoutMeasuringAnything)
{
    Set(target, "scale", _Vector3<float>(2.0f, 2.0f, 1.0f));
    UIModifierVelocitySquish* m = Settled();
    ASSERT_NE(m, nullptr);
    MoveBy(50.0f, 0.0f);
    Frame(0.0f);
    // The factors themselves, taken from the stored scale, not multiplied into it again.
    EXPECT_TRUE(Entry<_Vector3<float>>(target, "scale")->HasActiveModifier());
    const _Vector3<float> scale = Shown<_Vector3<float>>(target, "scale");
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.y, 2.0f);
    EXPECT_EQ(m->GetSquish(), _Vector3<float>(2.0f, 2.0f, 1.0f));
}

TEST_F(Squish, ARotationWrittenEarlierInThePassIsKept)
{
    Set(target, "rotation", ComponentRotation(0.0f, 0.0f, 10.0f));
    UIModifierRotate* rotate = Make<UIModifierRotate>(target, "Rotate");
    ASSERT_NE(rotate, nullptr);
    UIModifierVelocitySquish* m = Settled();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        MoveBy(20.0f, 0.0f);
        Frame(c_tick);
        EXPECT_NEAR(Shown<ComponentRotation>(target, "rotation").z, 10.0f + rotate->GetAngle(), 1e-3f) << i;
    }
    EXPECT_GT(rotate->GetAngle(), 0.0f);
}
} // namespace
