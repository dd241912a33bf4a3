// The store's costs over the game's catalogue of fifteen products: rebuilding the rows (each time
// the store opens) and the gem rate of a conversion prompt, inside the table and beyond it.

#include "engine/ui/core/data_source.h"
#include "game/economy/store_manager.h"
#include "game/economy/store_screens.h"
#include "game/economy/store_test_support.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_LoadStoreItems(benchmark::State& state)
{
    StoreTest::Catalogue catalogue;
    catalogue.Standard();
    {
        StoreManager store;
        for (auto _ : state)
        {
            store.LoadStoreItems();
            benchmark::DoNotOptimize(store.GetItems().data());
        }
    }
    Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
}
BENCHMARK(BM_LoadStoreItems);

// A requirement inside the table (999 coins), at its last entry and beyond it (7,000 coins).
void BM_GetScalingGemCostForCurrency(benchmark::State& state)
{
    StoreTest::Catalogue catalogue;
    catalogue.Standard();
    const int required = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(UIConvertGemsPromptScreen::GetScalingGemCostForCurrency(required, "Coins"));
}
BENCHMARK(BM_GetScalingGemCostForCurrency)->Arg(999)->Arg(6000)->Arg(7000);
} // namespace
