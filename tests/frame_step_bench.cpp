// The cost of one empty frame: the update half and the render half of the engine's frame step
// around a game that does nothing, first with no GL context current (the display manager's GL
// calls reach no driver), then in the headless host's GL context.

#include "engine/core/timing.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/render/display_manager.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/system_manager.h"
#include "tests/empty_game.h"

#include <benchmark/benchmark.h>

static void BM_EmptyFrame(benchmark::State& state)
{
    Plinth::Timing::Init();
    SystemManager::m_instance.Init();
    RegisterEmptyGame();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Plinth::Main::PlinthFrameStepUpdate());
        Plinth::Main::PlinthFrameStepRender();
    }
    SystemManager::m_instance.Destroy();
}
BENCHMARK(BM_EmptyFrame);

// The same frame in the headless host's GL context, with the display manager opening and closing
// the frame (clear, viewport, the render-thread queue) and nothing drawn.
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
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Plinth::Main::PlinthFrameStepUpdate());
        Plinth::Main::PlinthFrameStepRender();
    }
    SystemManager::m_instance.Destroy();
}
BENCHMARK(BM_EmptyFrameHeadlessDisplay);
