// An idle game frame: the game object started over the built content, in the main menu with no
// level, updated and drawn as the engine does each frame. The update and the draw are measured
// apart, and the replaced operator new of the allocation counter counts the heap allocations of the steady state.

#include "game/flow/game.h"

#include "engine/core/file_manager.h"
#include "engine/core/testing/allocation_counter.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "game/core/settings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

// The game with the engine's managers left alone but the 2D renderer's groups, so the draw runs
// its passes without a window.
class BenchGame : public Game
{
protected:
    void InitialiseEngine() override
    {
        // The benchmark's thread owns the GL context, as the shell's main thread does: a texture's
        // upload runs at once rather than waiting in the render queue, which nothing here drains
        // (a texture left without its GL name is cached again at every draw).
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
};

BenchGame* StartedGame()
{
    static BenchGame* s_game = []()
    {
        BenchGame* game = new BenchGame();
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game->CreateFileSystems(content.c_str(), "/tmp", "/tmp");
        game->SystemInit(0, nullptr);
        game->GameInit(0, nullptr);
        Settings::GAME_DT_ADDITIVE = 0.0f;
        for (int i = 0; i < 10; ++i)
        {
            game->Update(0.016f);
            game->Draw(0.016f);
        }
        return game;
    }();
    return s_game;
}

template <bool Update, bool Draw>
void IdleFrame(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Game* game = StartedGame();
    const uint64_t before = Plinth::Testing::AllocationCount();
    for (auto _ : state)
    {
        if (Update)
            game->Update(0.016f);
        if (Draw)
            game->Draw(0.016f);
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(Plinth::Testing::AllocationCount() - before),
                                                       benchmark::Counter::kAvgIterations);
}

BENCHMARK_TEMPLATE(IdleFrame, true, true)->Name("IdleFrame/UpdateAndDraw")->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(IdleFrame, true, false)->Name("IdleFrame/Update")->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(IdleFrame, false, true)->Name("IdleFrame/Draw")->MeasureProcessCPUTime();
} // namespace
