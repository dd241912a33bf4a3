// The daily-event ladder's hot paths over the local provider: the main menu's frame step when
// nothing changed (it must not allocate), and a rebuild of a 50-rung ladder with the screens' data
// sources. The documents folder refuses writes, so the numbers hold no disk work.

#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/local_services_test_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The local provider over settings with a ladder of that many rungs, every fifth a prize.
struct Services
{
    explicit Services(int rungs)
    {
        const std::filesystem::path xml = services.ContentFolder() / "xml";
        std::string settings = R"({"notifications": {"1": {"t": 4}, "2": {"t": 24, "gems": 5}}, "events230": {)";
        for (int i = 0; i < rungs; ++i)
        {
            char key[16];
            std::snprintf(key, sizeof(key), "ev%03d", i);
            settings += i > 0 ? ", " : "";
            if (i % 5 == 4)
                settings += std::string("\"") + key + R"(": {"reward": "weapon_smg"})";
            else
                settings += std::string("\"") + key + R"(": {"name": "Event Number )" + std::to_string(i) +
                            R"(", "attr": "maxDistRan", "bronze": 100, "silver": 200, "gold": 400})";
        }
        settings += "}}";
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
    EconomyBench::LocalServices services{"daily_event_bench", "xml", EconomyBench::Documents::RefuseWrites};
};

void BM_UpdateNothingDirty(benchmark::State& state)
{
    Services services(50);
    DailyEventManager ladder;
    ladder.UpdateEventData(true);
    ladder.Update();
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        ladder.Update();
        benchmark::DoNotOptimize(ladder.IsListDirty());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(Plinth::Linux::GetHeapAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateNothingDirty);

void BM_Rebuild50WithDataSources(benchmark::State& state)
{
    Services services(50);
    DailyEventManager ladder;
    ladder.SetCurrentEvent("ev001");
    for (auto _ : state)
    {
        // What a cloud change or a new event costs the menu: the ladder read again, the list and the
        // current event's panel written.
        ladder.UpdateEventData(true);
        ladder.SetListDirty();
        ladder.UpdateEventList();
        benchmark::DoNotOptimize(ladder.GetEvents().size());
    }
}
BENCHMARK(BM_Rebuild50WithDataSources)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
