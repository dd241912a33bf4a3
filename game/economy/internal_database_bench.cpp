// The player database's hot paths over the local provider: a save and a load of 300 attributes,
// and the frame's energy step. The documents folder refuses writes, so the store's file is never
// written and the numbers hold the database's and the provider's work without the disk's.

#include "game/economy/internal_database.h"
#include "game/economy/local_services_test_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
struct Services
{
    Services()
    {
        const std::filesystem::path xml = services.ContentFolder() / "xml";
        std::string profile = R"({"balances": {"coins": 100, "energy": 3000}, "attributes": {"economy": 2, "firstLoad": 1)";
        for (int i = 0; i < 300; ++i)
            profile += ", \"attribute" + std::to_string(i) + "\": " + std::to_string(i);
        profile += "}}";
        std::ofstream(xml / "player_profile.json") << profile;
        std::ofstream(xml / "online_settings.json") << "{}";
        services.Start();
    }
    EconomyBench::LocalServices services{"internal_database_bench", "xml", EconomyBench::Documents::RefuseWrites};
};

void BM_SaveGame300(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    database.LoadGame();
    int round = 0;
    for (auto _ : state)
    {
        // Every attribute changed, so each save writes all 300.
        ++round;
        for (const auto& [name, entry] : database.GetAttributes())
            database.setAttr(name, entry.m_value + (round & 1 ? 1 : -1));
        database.SaveGame(false);
    }
}
BENCHMARK(BM_SaveGame300);

void BM_LoadGame300(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    database.LoadGame();
    for (auto _ : state)
    {
        database.SetReloadAttributes();
        database.LoadGame();
    }
}
BENCHMARK(BM_LoadGame300);

void BM_UpdateEnergy(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    database.LoadGame();
    for (auto _ : state)
    {
        database.UpdateEnergy();
        benchmark::DoNotOptimize(database.GetEnergy());
    }
}
BENCHMARK(BM_UpdateEnergy);
} // namespace
