// The level's frame costs, on the game started over the built content: one generation batch of 14
// chunks with its coin pictures, and a run frame of the level (its update and scroll, then its
// draw queued and flushed into the 2D system; the 2D system's own end of frame is not measured).
// The actors are the run's own, placed by the level and drawn with it but never updated: the
// manager is emptied (outside the timing) once it holds more than a screen's worth, as the actors
// that scroll off would leave it in a run.

#include "engine/core/file_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "game/flow/game.h"
#include "game/run/level_test_support.h"

#include <benchmark/benchmark.h>

#include <string>

class LevelTestAccess
{
public:
    // Drops the oldest chunks until count remain, as the scroll would one per frame.
    static void TrimTo(Level& level, unsigned count)
    {
        while (level.m_chunks.GetCount() > count)
            level.RemoveChunk(level.m_chunks.GetHead());
    }
};

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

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

constexpr int c_screenOfActors = 64;

// Empties the manager once it holds more than a screen's worth of actors. The level forgets the
// monster and bomb it steers by as they go, because the manager has met the game (the first
// update in StartedGame).
void KeepActorsToAScreen()
{
    if (RunTest::RealActors::Listed().size() > static_cast<size_t>(c_screenOfActors))
        ActorManager::Clear();
}

BenchGame* StartedGame()
{
    static BenchGame* s_game = []
    {
        // Made before the game, which makes the pools again over them; like the game, never freed.
        new RunTest::RealActors();
        BenchGame* game = new BenchGame();
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game->CreateFileSystems(content.c_str(), "/tmp", "/tmp");
        game->SystemInit(0, nullptr);
        game->GameInit(0, nullptr);
        ActorManager::Update(*game);
        GameCoreTest::SetLevelTuning();
        GameCoreTest::InstallCoinFixture(*game->GetLevel(), EconomyTest::OnlineSettings());
        return game;
    }();
    return s_game;
}

void GenerationBatch(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    BenchGame* game = StartedGame();
    Level& level = *game->GetLevel();
    level.Load(*game, 0);
    unsigned added = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        LevelTestAccess::TrimTo(level, 13);
        KeepActorsToAScreen();
        // Coins are always wanted here, so every chunk walks the whole choice and fit.
        level.GetCoinPatterns().density = 1000.0f;
        level.GetCoinPatterns().rightEdge = 0;
        const unsigned before = level.GetChunkCount();
        state.ResumeTiming();
        level.GenerateLevelChunks(*game);
        state.PauseTiming();
        added += level.GetChunkCount() - before;
        if (level.GetCursor() > 1.0e6f)
            level.Load(*game, 0);
        state.ResumeTiming();
    }
    state.counters["chunks"] =
        benchmark::Counter(static_cast<double>(added), benchmark::Counter::kAvgIterations);
}

void RunFrame(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    BenchGame* game = StartedGame();
    Level& level = *game->GetLevel();
    Settings::FOG_TYPE = 2.0f;
    level.Load(*game, 5);
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    for (auto _ : state)
    {
        sprites->_StartFrame();
        level.Update(*game);
        level.UpdateScroll(*game, 0.016f);
        level.Draw(*game);
        state.PauseTiming();
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
        KeepActorsToAScreen();
        if (level.GetDistance() > 5000.0f)
            level.Load(*game, 5);
        state.ResumeTiming();
    }
    Settings::FOG_TYPE = 0.0f;
}

BENCHMARK(GenerationBatch)->MeasureProcessCPUTime();
BENCHMARK(RunFrame)->MeasureProcessCPUTime();
} // namespace
