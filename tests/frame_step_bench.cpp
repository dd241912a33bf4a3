// The cost of one empty frame: the update half and the render half of the engine's frame step
// around a game that does nothing, first with no GL context current (the display manager's GL
// calls reach no driver), then in the headless host's GL context, where each frame is also
// presented. Both rows carry the allocations a frame makes, as the Linux host counts them (on every
// thread, since the render-thread queue and jobs allocate for the frame too).

#include "engine/core/timing.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/display_manager.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/system_manager.h"
#include "tests/empty_game.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>

namespace
{
// The frames before the measured ones create what lives for the process (the game, the clock's
// state), which is not a per-frame cost.
constexpr int c_warmUpFrames = 3;

void ReportAllocations(benchmark::State& state, uint64_t before)
{
    const uint64_t made = Plinth::Linux::GetHeapAllocationCount() - before;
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
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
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
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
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
