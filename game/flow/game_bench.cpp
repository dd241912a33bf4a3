// An idle game frame: the game object started over the built content, in the main menu with no
// level, updated and drawn as the engine does each frame. The update and the draw are measured
// apart, and a replaced operator new counts the heap allocations of the steady state.

#include "game/flow/game.h"

#include "engine/core/file_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "game/core/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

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
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state)
    {
        if (Update)
            game->Update(0.016f);
        if (Draw)
            game->Draw(0.016f);
    }
    g_counting = false;
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(g_allocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK_TEMPLATE(IdleFrame, true, true)->Name("IdleFrame/UpdateAndDraw")->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(IdleFrame, true, false)->Name("IdleFrame/Update")->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(IdleFrame, false, true)->Name("IdleFrame/Draw")->MeasureProcessCPUTime();
} // namespace
