// The power-ups' per-frame costs over the local provider: the recharge step every frame of the game
// (it must not allocate), with uses left and with both spent and waiting for the clock, and the
// panel's data source, written every frame the panel shows.

#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/internal_database.h"
#include "game/economy/local_services_test_support.h"
#include "game/economy/power_up_manager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The local provider (its device clock answers the server time) over the shipped numbers.
struct Services
{
    Services()
    {
        const std::filesystem::path xml = services.ContentFolder() / "xml";
        const std::string settings =
            R"({"powerups": {"magnet": {"numPerRecharge": 3, "rechargeTime": 300, "pct": 60},
                             "bubble": {"numPerRecharge": 2, "rechargeTime": 420, "pct": 50}}})";
        std::ofstream(xml / "online_settings.json") << settings;
        std::ofstream(xml / "player_profile.json") << R"({"balances": {"coins": 100}})";
        services.Start();
        ConfigurationManager::StoreDefaults();
        Singleton<AerieSettingsManager>::Create()->Init();
    }
    ~Services()
    {
        Singleton<AerieSettingsManager>::Destroy();
        ConfigurationManager::RestoreDefaults();
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
    }
    EconomyBench::LocalServices services{"power_up_bench", "xml", EconomyBench::Documents::RefuseWrites};
};

// The frame step with both power-ups fresh (0) or both spent with their recharge far ahead (1).
void BM_UpdatePowerUps(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    PowerUpManager manager;
    manager.SetPlayerProgress(&database, Singleton<AerieSettingsManager>::instance, nullptr);
    const bool spent = state.range(0) == 1;
    for (const char* name : {"magnetUsed", "bubbleUsed"})
        database.setAttr(name, spent ? 3 : 0);
    for (const char* name : {"magnetClearTime", "bubbleClearTime"})
        database.setAttr(name, spent ? 2000000000 : 0);
    manager.Update(0.016f);
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        manager.Update(0.016f);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(Plinth::Linux::GetHeapAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdatePowerUps)->Arg(0)->Arg(1)->MeasureProcessCPUTime();

// The panel: the magnet counting down, the bubble with uses left.
void BM_RefreshDataSource(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    PowerUpManager manager;
    manager.SetPlayerProgress(&database, Singleton<AerieSettingsManager>::instance, nullptr);
    database.setAttr("magnetUsed", 3);
    database.setAttr("magnetClearTime", 2000000000);
    database.setAttr("bubbleUsed", 1);
    for (auto _ : state)
        manager.RefreshDataSource();
}
BENCHMARK(BM_RefreshDataSource)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
