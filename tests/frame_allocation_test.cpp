// A steady-state empty frame must not touch the heap. Every allocation of this program goes
// through the replaced operator new below, which counts while a frame runs.

#include "engine/core/timing.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/render/display_manager.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/system_manager.h"
#include "tests/empty_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
bool g_counting = false;
unsigned long g_allocations = 0;

void* Allocate(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        std::abort();
    return block;
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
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

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 600; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }
    g_counting = false;
    EXPECT_EQ(0ul, g_allocations);

    // The counter works: an allocation while counting is seen.
    g_counting = true;
    int* probe = new int(7);
    g_counting = false;
    delete probe;
    EXPECT_EQ(1ul, g_allocations);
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

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 300; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }
    g_counting = false;
    EXPECT_EQ(0ul, g_allocations);
    SystemManager::m_instance.Destroy();
}
