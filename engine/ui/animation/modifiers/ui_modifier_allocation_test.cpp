// Modifiers run every frame for as long as a screen shows them: once their handles are taken and
// their property modifiers made, a steady frame of them must not touch the heap.

#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/animation/modifiers/modifier_test_fixture.h"
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"

#include <cstdint>

namespace
{
using namespace ModifierTest;

TEST_F(Fixture, ASteadyFrameOfRunningModifiersAllocatesNothing)
{
    const uint64_t atStart = Plinth::Linux::GetHeapAllocationCount();
    ASSERT_NE(Make<UIModifierRotate>(target, "Rotate"), nullptr);
    ASSERT_NE(Make<UIModifierSineWave>(target, "Wave"), nullptr);
    UIModifierShake* shake = Make<UIModifierShake>(target, "Shake");
    ASSERT_NE(shake, nullptr);
    Set(shake, "animationTime", 0.0f);
    ASSERT_NE(Make<UIModifierVelocitySquish>(target, "Squish"), nullptr);
    UIModifierGroup* group = Make<UIModifierGroup>(target, "Group");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(Make<UIModifierSineWave>(group, "Grouped"), nullptr);
    ASSERT_GT(Plinth::Linux::GetHeapAllocationCount(), atStart) << "the heap counter sees no allocation";

    // A value that keeps changing keeps an interpolator moving and chasing.
    Component* slider = Make<Component>(screen, "Slider");
    ASSERT_NE(slider, nullptr);
    slider->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("amount"), 0.0f);
    UIModifierInterpolator* lerp = Make<UIModifierInterpolator>(slider, "Lerp");
    ASSERT_NE(lerp, nullptr);
    Set<AsciiString>(lerp, "lerpProperty", AsciiString("amount"));
    Set(lerp, "lerpTime", 100.0f);

    float amount = 0.0f;
    uint64_t allocations = 0;
    auto frame = [&]
    {
        amount += 1.0f;
        Set(slider, "amount", amount);
        const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
        Frame();
        allocations += Plinth::Linux::GetHeapAllocationCount() - before;
    };
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_TRUE(lerp->IsRunning());
    ASSERT_TRUE(Entry<ComponentRotation>(target, "rotation")->HasActiveModifier());

    allocations = 0;
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(lerp->IsRunning());
}
} // namespace
