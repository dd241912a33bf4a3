#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"

#include "engine/ui/animation/modifiers/modifier_test_fixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace ModifierTest;

// Steps of an eighth of a second add up exactly.
constexpr float c_step = 0.125f;
constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

class Periodic : public Fixture
{
public:
    float ShownX() { return Shown<_Vector3<float>>(target, "position").x; }
    float ShownY() { return Shown<_Vector3<float>>(target, "position").y; }
};

TEST_F(Periodic, RotateAddsAWrappingTurnToTheCurrentZ)
{
    Set(target, "rotation", ComponentRotation(5.0f, 0.0f, 10.0f));
    const struct
    {
        float turnTime;
        // Added degrees after 4, 8 and 16 steps of 1/8 s.
        float added[3];
    } cases[] = {
        {2.0f, {90.0f, 180.0f, 0.0f}},
        {-2.0f, {-90.0f, -180.0f, 0.0f}},
        {1.0f, {180.0f, 0.0f, 0.0f}},
        // No turn time is no turn, never an angle that is not a number.
        {0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        UIModifierRotate* m = Make<UIModifierRotate>(target, "Rotate");
        ASSERT_NE(m, nullptr);
        Set(m, "animationTime", c.turnTime);
        const int marks[3] = {4, 8, 16};
        int done = 0;
        for (int i = 0; i < 3; ++i)
        {
            Frames(marks[i] - done, c_step);
            done = marks[i];
            const ComponentRotation shown = Shown<ComponentRotation>(target, "rotation");
            EXPECT_NEAR(shown.z, 10.0f + c.added[i], 1e-3f) << c.turnTime << " after " << done;
            EXPECT_FLOAT_EQ(shown.x, 5.0f) << c.turnTime;
        }
        EXPECT_FLOAT_EQ(Stored<ComponentRotation>(target, "rotation").z, 10.0f);
        GameCore::DestroyEntity(m);
        Frame(c_step);
    }
}

TEST_F(Periodic, RotateKeepsItsTurnTimeAtLeastTheShortestAndItsSign)
{
    UIModifierRotate* m = Make<UIModifierRotate>(target, "Rotate");
    ASSERT_NE(m, nullptr);
    const struct
    {
        float set;
        float reads;
    } cases[] = {{0.001f, 0.01f}, {-0.001f, -0.01f}, {0.0f, 0.0f}, {-4.0f, -4.0f}, {c_nan, 0.0f}};
    for (const auto& c : cases)
    {
        Set(m, "animationTime", c.set);
        EXPECT_FLOAT_EQ(Stored<float>(m, "animationTime"), c.reads) << c.set;
    }
}

// The offset is min + (max - min) * sin: with the defaults it runs from -30 to 10.
TEST_F(Periodic, TheSineWaveSwingsItsAxisFromTheStoredPosition)
{
    Set(target, "position", _Vector3<float>(100.0f, 200.0f, 0.0f));
    const struct
    {
        const char* axis;
        const char* reads;
        bool onY;
    } cases[] = {{"Y", "Y", true}, {"x", "x", false}, {"z", "x", false}, {"", "x", false}};
    for (const auto& c : cases)
    {
        UIModifierSineWave* m = Make<UIModifierSineWave>(target, "Wave");
        ASSERT_NE(m, nullptr);
        Set<AsciiString>(m, "axis", AsciiString(c.axis));
        EXPECT_STREQ(Stored<AsciiString>(m, "axis")._GetPtr(), c.reads) << c.axis;
        // Half a turn a second: a quarter wave at 0.5 s, three quarters at 1.5 s.
        Set(m, "frequency", 3.1415927f);
        Frames(4, c_step);
        EXPECT_NEAR(c.onY ? ShownY() : ShownX(), (c.onY ? 200.0f : 100.0f) + 10.0f, 1e-3f) << c.axis;
        EXPECT_FLOAT_EQ(c.onY ? ShownX() : ShownY(), c.onY ? 100.0f : 200.0f) << c.axis;
        Frames(8, c_step);
        EXPECT_NEAR(c.onY ? ShownY() : ShownX(), (c.onY ? 200.0f : 100.0f) - 30.0f, 1e-3f) << c.axis;
        GameCore::DestroyEntity(m);
        Frame(c_step);
    }
}

TEST_F(Periodic, ARestartedSineWaveGoesOnWhereItWas)
{
    UIModifierSineWave* m = Make<UIModifierSineWave>(target, "Wave");
    ASSERT_NE(m, nullptr);
    Set(m, "frequency", 3.1415927f);
    Frames(4, c_step);
    m->Trigger();
    Frame(c_step);
    // 0.625 s into the wave, not 1/8 s into a new one.
    EXPECT_NEAR(ShownX(), -10.0f + 20.0f * std::sin(0.625f * 3.1415927f), 1e-3f);

    const struct
    {
        float set;
        float reads;
    } frequencies[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {c_nan, 0.0f}, {3.0f, 3.0f}};
    for (const auto& c : frequencies)
    {
        Set(m, "frequency", c.set);
        EXPECT_FLOAT_EQ(Stored<float>(m, "frequency"), c.reads) << c.set;
    }
}

TEST_F(Periodic, AShakeRunsItsTimeFadesOutAndSwitchesItselfOff)
{
    const struct
    {
        const char* falloff;
        float length;
        // The x offset after each of eight steps of 1/8 s, at ten shakes a second.
        float offsets[8];
        bool endsItself;
    } cases[] = {
        // Fading linearly to nothing over the last 0.15 s.
        {"Snap", 1.0f, {10.0f, -10.0f, -30.0f, -10.0f, 10.0f, -10.0f, -25.0f, 0.0f}, true},
        // Untimed: full amplitude for ever.
        {"Snap", 0.0f, {10.0f, -10.0f, -30.0f, -10.0f, 10.0f, -10.0f, -30.0f, -10.0f}, false},
        // The amplitude dies away with 1 - progress, and the fade still applies.
        {"Linear", 1.0f, {8.75f, -7.5f, -18.75f, -5.0f, 3.75f, -2.5f, -3.125f, 0.0f}, true},
    };
    struct Counter
    {
        void Count(UIModifier*) { ++count; }
        int count = 0;
    } counter;
    for (const auto& c : cases)
    {
        UIModifierShake* m = Make<UIModifierShake>(target, "Shake");
        ASSERT_NE(m, nullptr);
        Set<AsciiString>(m, "falloffAmplitude", AsciiString(c.falloff));
        Set(m, "animationTime", c.length);
        counter.count = 0;
        m->GetFinishedEvent().AddDelegate(UIModifier::ModifierEvent::DelegateType(&counter, &Counter::Count));
        for (int i = 0; i < 8; ++i)
        {
            Frame(c_step);
            EXPECT_NEAR(ShownX(), c.offsets[i], 1e-3f) << c.falloff << " " << c.length << " step " << i + 1;
        }
        EXPECT_EQ(!m->GetEnabledEntry()->GetValue(), c.endsItself) << c.falloff << " " << c.length;
        EXPECT_EQ(counter.count, c.endsItself ? 1 : 0) << c.falloff << " " << c.length;
        Frames(40, c_step);
        EXPECT_EQ(m->IsActive(), !c.endsItself);
        if (c.endsItself)
        {
            EXPECT_FLOAT_EQ(ShownX(), 0.0f);
        }
        EXPECT_FLOAT_EQ(Stored<_Vector3<float>>(target, "position").x, 0.0f);
        GameCore::DestroyEntity(m);
        Frame(c_step);
    }
}

TEST_F(Periodic, AShakeInAGroupStepsWithTheFramesOwnTimeStep)
{
    UIModifierGroup* group = Make<UIModifierGroup>(target, "Group");
    ASSERT_NE(group, nullptr);
    UIModifierShake* shake = Make<UIModifierShake>(group, "Shake");
    UIModifierSineWave* wave = Make<UIModifierSineWave>(group, "Wave");
    ASSERT_NE(shake, nullptr);
    ASSERT_NE(wave, nullptr);
    Frame(c_step);
    const float waveOffset = wave->GetOffset();
    const float shakeOffset = shake->GetOffset();

    // The group took a long step; the wave follows it, the shake keeps to the frame's.
    group->Update(5.0f);
    wave->Update(c_step);
    shake->Update(c_step);
    EXPECT_NE(wave->GetOffset(), waveOffset);
    EXPECT_NEAR(wave->GetOffset(), -10.0f + 20.0f * std::sin(std::fmod(10.0f * 5.125f, 6.2831855f)), 1e-3f);
    EXPECT_NEAR(shake->GetOffset(), -10.0f, 1e-3f);
    EXPECT_NE(shake->GetOffset(), shakeOffset);
    EXPECT_TRUE(shake->GetEnabledEntry()->GetValue());
}

TEST_F(Periodic, ModifiersOfOneTargetComposeInSiblingOrder)
{
    // The shake moves x from what the wave before it wrote; the wave sets x from the stored value.
    UIModifierSineWave* wave = Make<UIModifierSineWave>(target, "Wave");
    UIModifierShake* shake = Make<UIModifierShake>(target, "Shake");
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(shake, nullptr);
    Set(shake, "animationTime", 0.0f);
    Set(target, "position", _Vector3<float>(50.0f, 0.0f, 0.0f));
    Frames(3, c_step);
    EXPECT_NEAR(ShownX(), 50.0f + wave->GetOffset() + shake->GetOffset(), 1e-3f);
    EXPECT_FLOAT_EQ(Stored<_Vector3<float>>(target, "position").x, 50.0f);

    // A target without a position is left alone.
    Component* plain = Make<Component>(screen, "Plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(Make<UIModifierShake>(plain, "Shake"), nullptr);
    ASSERT_NE(Make<UIModifierRotate>(plain, "Rotate"), nullptr);
    Frames(2, c_step);
    EXPECT_EQ(plain->GetPropertyPtr(AsciiString("position")), nullptr);
}
} // namespace
