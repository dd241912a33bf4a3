// The cost of one empty frame: the update half and the render half of the engine's frame step
// around a game that does nothing, first with no GL context current (the display manager's GL
// calls reach no driver), then in the headless host's GL context, where each frame is also
// presented. Every heap allocation of this program goes through the counting operator new below,
// so both rows carry the allocations a frame makes.

#include "engine/core/timing.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/render/display_manager.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/system_manager.h"
#include "tests/empty_game.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
// Any thread may allocate for the frame (the render-thread queue, jobs), so the count is shared.
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        std::abort();
    return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes only whole multiples of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    void* block = std::aligned_alloc(align, rounded != 0 ? rounded : align);
    if (block == nullptr)
        std::abort();
    return block;
}

// The frames before the measured ones create what lives for the process (the game, the clock's
// state), which is not a per-frame cost.
constexpr int c_warmUpFrames = 3;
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
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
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
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

namespace
{
void ReportAllocations(benchmark::State& state, uint64_t before)
{
    const uint64_t made = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
} // namespace

static void BM_EmptyFrame(benchmark::State& state)
{
    Plinth::Timing::Init();
    SystemManager::m_instance.Init();
    RegisterEmptyGame();
    for (int i = 0; i < c_warmUpFrames; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Plinth::Main::PlinthFrameStepUpdate());
        Plinth::Main::PlinthFrameStepRender();
    }
    ReportAllocations(state, before);
    SystemManager::m_instance.Destroy();
}
BENCHMARK(BM_EmptyFrame);

// The same frame in the headless host's GL context, with the display manager opening and closing
// the frame (clear, viewport, the render-thread queue) and nothing drawn. The frame is presented
// the way the host does it, then waited for: without that the driver only queues the clears and
// the row would time the queueing.
static void BM_EmptyFrameHeadlessDisplay(benchmark::State& state)
{
    Plinth::Linux::HeadlessGLContext context(480, 320);
    if (!context.IsValid())
    {
        state.SkipWithError(context.GetError().c_str());
        return;
    }
    Plinth::DisplayManager::GetInstance()->Init(nullptr, "Grave Runner", false);
    Plinth::Timing::Init();
    SystemManager::m_instance.Init();
    RegisterEmptyGame();
    for (int i = 0; i < c_warmUpFrames; ++i)
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
        glFinish();
    }
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Plinth::Main::PlinthFrameStepUpdate());
        Plinth::Main::PlinthFrameStepRender();
        glFlush();
        glFinish();
    }
    ReportAllocations(state, before);
    SystemManager::m_instance.Destroy();
}
BENCHMARK(BM_EmptyFrameHeadlessDisplay);
