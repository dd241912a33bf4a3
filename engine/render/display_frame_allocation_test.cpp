// A steady-state frame of the display manager must not touch the heap: the frame step runs it 60
// times a second for the life of the game.

#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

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
// Libraries allocate with the non-throwing forms too (the image reader does), and free what they
// allocate through the replaced delete, so both forms come from the same heap.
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
using Plinth::DisplayManager;

TEST(DisplayFrameAllocations, ASteadyStateFrameAllocatesNothing)
{
    Plinth::RenderTestContext context(480, 320);
    ASSERT_TRUE(context.IsValid()) << "no headless GL context";
    const Plinth::ThreadID saved = Plinth::s_renderThreadID;
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();

    Plinth::DisplayManagerIphone display;
    display.Init(nullptr, "Grave Runner", false);
    auto frame = [&display]
    {
        display.BeginFrame();
        // What a frame of 2D drawing sets again and again; the caches answer.
        display.SetAlphaBlend(true);
        display.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
        display.SetDepthBuffer(false);
        display.EndFrame();
        display.SwapBuffers();
    };
    for (int i = 0; i < 3; ++i)
        frame();

    g_allocations.store(0);
    g_counting.store(true);
    for (int i = 0; i < 100; ++i)
        frame();
    g_counting.store(false);
    EXPECT_EQ(g_allocations.load(), 0u);

    // The counter itself works: a queued call allocates its node.
    Plinth::s_renderThreadID = Plinth::ThreadID{};
    g_counting.store(true);
    display.RunWithRenderContextAsync(Plinth::Delegate<void()>(+[] {}));
    g_counting.store(false);
    EXPECT_GT(g_allocations.load(), 0u);
    Plinth::s_renderThreadID = saved;
}
} // namespace
