// Modifiers run every frame for as long as a screen shows them: once their handles are taken and
// their property modifiers made, a steady frame of them must not touch the heap.

#include "engine/ui/animation/modifiers/modifier_test_fixture.h"
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<unsigned> g_allocations{0};

void* _Allocate(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return _Allocate(size);
}
void* operator new[](std::size_t size)
{
    return _Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
using namespace ModifierTest;

TEST_F(Fixture, ASteadyFrameOfRunningModifiersAllocatesNothing)
{
    ASSERT_NE(Make<UIModifierRotate>(target, "Rotate"), nullptr);
    ASSERT_NE(Make<UIModifierSineWave>(target, "Wave"), nullptr);
    UIModifierShake* shake = Make<UIModifierShake>(target, "Shake");
    ASSERT_NE(shake, nullptr);
    Set(shake, "animationTime", 0.0f);
    ASSERT_NE(Make<UIModifierVelocitySquish>(target, "Squish"), nullptr);
    UIModifierGroup* group = Make<UIModifierGroup>(target, "Group");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(Make<UIModifierSineWave>(group, "Grouped"), nullptr);

    // A value that keeps changing keeps an interpolator moving and chasing.
    Component* slider = Make<Component>(screen, "Slider");
    ASSERT_NE(slider, nullptr);
    slider->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("amount"), 0.0f);
    UIModifierInterpolator* lerp = Make<UIModifierInterpolator>(slider, "Lerp");
    ASSERT_NE(lerp, nullptr);
    Set<AsciiString>(lerp, "lerpProperty", AsciiString("amount"));
    Set(lerp, "lerpTime", 100.0f);

    float amount = 0.0f;
    auto frame = [&]
    {
        amount += 1.0f;
        Set(slider, "amount", amount);
        g_counting = true;
        Frame();
        g_counting = false;
    };
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_TRUE(lerp->IsRunning());
    ASSERT_TRUE(Entry<ComponentRotation>(target, "rotation")->HasActiveModifier());

    g_allocations = 0;
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(g_allocations.load(), 0u);
    EXPECT_TRUE(lerp->IsRunning());
}
} // namespace
