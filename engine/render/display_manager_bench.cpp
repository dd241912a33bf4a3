#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/render_test_context.h"

#include <benchmark/benchmark.h>

namespace
{
using Plinth::DisplayManager;
using Plinth::DisplayManagerIphone;

// The display halves of an empty frame on the headless context: open (clear, viewport, drain of
// an empty queue), close, leave the lock.
void BM_EmptyDisplayFrame(benchmark::State& state)
{
    Plinth::RenderTestContext context(480, 320);
    if (!context.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
    DisplayManagerIphone display;
    display.Init(nullptr, "Grave Runner", false);
    int frames = 0;
    for (auto _ : state)
    {
        display.BeginFrame();
        display.EndFrame();
        display.SwapBuffers();
        // The host presents every frame; finishing now and then keeps the driver's queue as short.
        if ((++frames & 15) == 0)
            glFinish();
    }
    glFinish();
}
BENCHMARK(BM_EmptyDisplayFrame);

// What the 2D batcher does per draw list when nothing changes: answered by the caches.
void BM_RepeatedBlendState(benchmark::State& state)
{
    Plinth::RenderTestContext context(16, 16);
    DisplayManagerIphone display;
    Plinth::GL::ResetCallCounts();
    for (auto _ : state)
    {
        display.SetAlphaBlend(true);
        display.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    }
    state.counters["gl_calls"] = static_cast<double>(Plinth::GL::GetTotalCallCount());
}
BENCHMARK(BM_RepeatedBlendState);

// The same two settings alternating between two values, so every call reaches GL.
void BM_ChangingBlendState(benchmark::State& state)
{
    Plinth::RenderTestContext context(16, 16);
    DisplayManagerIphone display;
    bool on = false;
    for (auto _ : state)
    {
        on = !on;
        display.SetAlphaBlend(on);
        display.SetSrcDestBlend(on ? DisplayManager::BLEND_SRC_ALPHA : DisplayManager::BLEND_ONE,
                                DisplayManager::BLEND_INV_SRC_ALPHA);
    }
}
BENCHMARK(BM_ChangingBlendState);

void CountCall(int* counter)
{
    ++*counter;
}

// Queue a batch of calls as another thread would, then drain them as BeginFrame does.
void BM_QueueAndDrain(benchmark::State& state)
{
    DisplayManagerIphone display;
    const Plinth::ThreadID saved = Plinth::s_renderThreadID;
    static int counter = 0;
    const Plinth::Delegate<void()> call(+[] { CountCall(&counter); });
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        Plinth::s_renderThreadID = Plinth::ThreadID{};
        for (int i = 0; i < batch; ++i)
            display.RunWithRenderContextAsync(call);
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        display.RunPendingAsyncCalls();
    }
    Plinth::s_renderThreadID = saved;
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_QueueAndDrain)->Arg(1)->Arg(64);
} // namespace
