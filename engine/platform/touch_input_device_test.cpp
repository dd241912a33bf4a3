#include "engine/platform/touch_input_device.h"

#include "engine/platform/ui_input_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Plinth;

namespace
{
std::atomic<unsigned int> s_pressed{0};
std::atomic<unsigned int> s_released{0};

bool CountPointerEdges(InputEvent* event)
{
    if (event->GetKind() == InputEventKind::Pointer)
    {
        if (event->GetEventBits() == InputEventBits::Pressed)
            ++s_pressed;
        if (event->GetEventBits() == InputEventBits::Released)
            ++s_released;
    }
    return true;
}

// Touches delivered from another thread while the frame loop updates: every touch, however short,
// is heard going down and coming up exactly once.
TEST(ThreadedTouchInputDevice, EveryTouchFromAnotherThreadPressesAndReleasesOnce)
{
    UserInterfaceInputHooks hooks;
    hooks.HandleInput = &CountPointerEdges;
    SetUserInterfaceInputHooks(hooks);

    ThreadedTouchInputDevice touch;
    constexpr unsigned int Touches = 3000;
    std::atomic<bool> done{false};
    std::atomic<unsigned int> updates{0};
    std::thread feeder(
        [&]
        {
            for (unsigned int i = 0; i < Touches; ++i)
            {
                const uint64_t id = 1000 + i;
                touch.TouchEventRecieved(id, true, 0.1f, 0.2f, 0.0f);
                if (i % 3 == 0)
                    std::this_thread::yield();
                touch.TouchEventRecieved(id, true, 0.3f, 0.4f, 0.0f);
                touch.TouchEventRecieved(id, false, 0.3f, 0.4f, 0.0f);
                // At most two new touches per update keeps a few slots in use, so no touch finds all 16
                // taken.
                if (i % 2 == 1)
                {
                    const unsigned int seen = updates.load();
                    while (updates.load() == seen)
                        std::this_thread::yield();
                }
            }
            done = true;
        });
    while (!done.load())
    {
        touch.Update(0.0f);
        ++updates;
    }
    feeder.join();
    for (int i = 0; i < 4; ++i)
        touch.Update(0.0f);

    EXPECT_EQ(s_pressed.load(), Touches);
    EXPECT_EQ(s_released.load(), Touches);
    EXPECT_EQ(touch.ActivePointerCount(), 0u);
    SetUserInterfaceInputHooks(UserInterfaceInputHooks());
}
} // namespace
