// A steady-state empty frame must not touch the heap. Every allocation of this program goes
// through the allocation counter's replaced operator new, read before and after the frames.

#include "engine/core/testing/allocation_counter.h"
#include "engine/core/timing.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/render/display_manager.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/system_manager.h"
#include "tests/empty_game.h"

#include <gtest/gtest.h>

TEST(FrameAllocations, SteadyStateEmptyFrameMakesNone)
{
    Plinth::Timing::Init();
    SystemManager::m_instance.Init();
    RegisterEmptyGame();
    // The first frames create what lives for the process (the game, the clock's state).
    for (int i = 0; i < 3; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }

    const uint64_t before = Plinth::Testing::AllocationCount();
    for (int i = 0; i < 600; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }
    EXPECT_EQ(0u, Plinth::Testing::AllocationCount() - before);

    // The counter works: an allocation while counting is seen. Held through a volatile pointer, or
    // the compiler drops the unused new and delete pair.
    const uint64_t beforeProbe = Plinth::Testing::AllocationCount();
    int* volatile probe = new int(7);
    const uint64_t probed = Plinth::Testing::AllocationCount() - beforeProbe;
    delete probe;
    EXPECT_EQ(1u, probed);
    SystemManager::m_instance.Destroy();
}

// The same with the display manager opening and closing every frame in a headless GL context.
TEST(FrameAllocations, SteadyStateEmptyFrameWithTheDisplayManagerMakesNone)
{
    Plinth::Linux::HeadlessGLContext context(480, 320);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    Plinth::DisplayManager::GetInstance()->Init(nullptr, "Grave Runner", false);
    Plinth::Timing::Init();
    SystemManager::m_instance.Init();
    RegisterEmptyGame();
    for (int i = 0; i < 3; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }

    const uint64_t before = Plinth::Testing::AllocationCount();
    for (int i = 0; i < 300; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }
    EXPECT_EQ(0u, Plinth::Testing::AllocationCount() - before);
    SystemManager::m_instance.Destroy();
}
