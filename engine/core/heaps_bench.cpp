/*
 * Compares the engine's allocators with the standard ones under equal load. Each workload is a
 * template that runs unchanged on both, so differences in the timings come from the allocator and
 * not from the pattern.
 */
#include "engine/core/linked_heap.h"
#include "engine/core/stl_pool_allocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace
{

// A run's actor churn: a working set of mixed-size objects, one in three replaced each step.
constexpr int c_liveObjects = 256;
// The eight sizes add up to 832 bytes, so the first fill of 256 slots asks for 32 * 832 = 26624.
constexpr uint32_t c_sizes[] = {48, 96, 160, 64, 224, 32, 128, 80};

template <typename AllocateFn, typename ReleaseFn>
void Churn(benchmark::State& state, AllocateFn allocate, ReleaseFn release)
{
    std::vector<void*> live(c_liveObjects, nullptr);
    for (int i = 0; i < c_liveObjects; ++i)
    {
        live[i] = allocate(c_sizes[i % 8]);
    }
    unsigned step = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < c_liveObjects; i += 3)
        {
            // Adding the step moves the replaced slots along by one each time: 0, 3, 6 first, then
            // 1, 4, 7, wrapping at 256.
            const int slot = static_cast<int>((i + step) % c_liveObjects);
            release(live[slot]);
            live[slot] = allocate(c_sizes[(slot + step) % 8]);
            benchmark::DoNotOptimize(live[slot]);
        }
        ++step;
    }
    for (void* block : live)
    {
        release(block);
    }
    // Rounded up to match the loop: slots 0 to 255 in steps of 3 are 86 replacements.
    state.SetItemsProcessed(state.iterations() * ((c_liveObjects + 2) / 3));
}

void BM_LinkedHeapChurn(benchmark::State& state)
{
    LinkedHeap heap(1u << 20);
    Churn(
        state, [&](uint32_t size) { return heap.Allocate(size); }, [&](void* block) { heap.Release(block); });
}
BENCHMARK(BM_LinkedHeapChurn);

void BM_MallocChurn(benchmark::State& state)
{
    Churn(
        state, [](uint32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(BM_MallocChurn);

// Map insert/erase, the clipper tree's and the pose cache's pattern.
template <typename Map>
void MapChurn(benchmark::State& state, Map& map)
{
    int key = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            map[key + i] = i;
        }
        for (int i = 0; i < 64; ++i)
        {
            map.erase(key + i);
        }
        // Successive key ranges overlap, 0 to 63 and then 7 to 70, but the map is empty in
        // between.
        key += 7;
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void BM_PoolMapChurn(benchmark::State& state)
{
    using Allocator = Plinth::StlPoolAllocator<std::pair<const int, int>, 512u>;
    auto* pool = new Plinth::StlPoolAllocatorStructs::SharedData(512, true);
    pool->AddRef();
    {
        // The inner scope destroys the map, and with it the nodes, before this function drops its
        // reference to the pool.
        std::map<int, int, std::less<int>, Allocator> map{Allocator(pool)};
        MapChurn(state, map);
    }
    pool->DropRef();
}
BENCHMARK(BM_PoolMapChurn);

void BM_StdAllocatorMapChurn(benchmark::State& state)
{
    std::map<int, int> map;
    MapChurn(state, map);
}
BENCHMARK(BM_StdAllocatorMapChurn);

} // namespace
