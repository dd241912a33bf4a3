// The save machine's three steps with a full run's state on a memory file system, each measured on
// its own (each must stay far under a frame), and a kill report that unlocks nothing, whose heap
// allocations the heap counter counts on this thread (there must be none).

#include "game/economy/achievement_manager.h"
#include "game/economy/save_file.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/platform/linux/heap_counter.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class BenchGame : public GameContext
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
};

// A run's state as large as a full one: the level's record with 40 chunks, and 400 actors' records.
class FullRun : public GameActors
{
public:
    FullRun() : m_level(188 + 4 + 40 * 56, 'L'), m_actors(400 * 320, 'A') {}
    bool SaveLevelState(Plinth::File* file) override
    {
        return file->Write(m_level.data(), static_cast<unsigned>(m_level.size()));
    }
    bool SaveActorState(Plinth::File* file) override
    {
        return file->Write(m_actors.data(), static_cast<unsigned>(m_actors.size()));
    }

private:
    std::string m_level;
    std::string m_actors;
};

struct Fixture
{
    Fixture()
    {
        FileManager::GetInstance()->AddSystem(new Plinth::FileSystem_BasicMemFS(), StringHash("save", 4), 2);
        SetGameActors(&run);
        GameSave_Init(game);
        Save::instance.SetDone(true);
    }
    BenchGame game;
    FullRun run;
};

Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

// The step-th step (0 open, 1 write, 2 close) of a save with the run's state, timed alone.
void SaveStep(benchmark::State& state, int measured)
{
    Fixture& fixture = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameSave_Save(fixture.game);
        for (int step = 0; step < measured; ++step)
            Save::instance.Update();
        state.ResumeTiming();
        Save::instance.Update();
        state.PauseTiming();
        GameSave_CloseSave(fixture.game);
        state.ResumeTiming();
    }
    if (Save::instance.GetResult() != Save::ResultSucceeded)
        state.SkipWithError("the save failed");
}

void BM_SaveOpen(benchmark::State& state)
{
    SaveStep(state, 0);
}
void BM_SaveWriteWithRunState(benchmark::State& state)
{
    // The marker is read from the task manager, which a benchmark has none of: the run's state is
    // written through the writer directly, which is what the write step runs.
    Fixture& fixture = Shared();
    GameSave_Save(fixture.game);
    Save::instance.Update();
    GameSave_CloseSave(fixture.game);
    for (auto _ : state)
    {
        state.PauseTiming();
        Plinth::File file(Save::c_fileName, Plinth::FileOpenMode::Write);
        file.Open();
        state.ResumeTiming();
        benchmark::DoNotOptimize(GameSave_WriteFile(&file));
        benchmark::DoNotOptimize(fixture.run.SaveLevelState(&file) && fixture.run.SaveActorState(&file));
        state.PauseTiming();
        file.Close();
        state.ResumeTiming();
    }
}
void BM_SaveClose(benchmark::State& state)
{
    SaveStep(state, 2);
}
BENCHMARK(BM_SaveOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveWriteWithRunState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveClose)->Unit(benchmark::kMicrosecond);

void BM_KillReportThatUnlocksNothing(benchmark::State& state)
{
    AchievementManager* achievements = AchievementManager::GetInstance();
    std::string definitions;
    for (int total : {100, 500, 1000, 5000})
        definitions += "<achievement name=\"n\" id=\"monster" + std::to_string(total) + "\" total=\"" +
                       std::to_string(total) + "\" texture=\"t\" type=\"MONSTER\"/>";
    const std::string document = "<achievementManagerFile>" + definitions + "</achievementManagerFile>";
    achievements->ParseDefinitions(document.data(), document.size());
    const uint64_t before = Plinth::Linux::GetThreadHeapAllocationCount();
    int kills = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(UnlockAchievementByName("MONSTER", ++kills % 100));
    state.counters["allocations"] = static_cast<double>(Plinth::Linux::GetThreadHeapAllocationCount() - before);
    achievements->Reset();
}
BENCHMARK(BM_KillReportThatUnlocksNothing);
} // namespace
