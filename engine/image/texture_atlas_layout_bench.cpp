// Packing cost: 500 to 8000 images of mixed sizes into 1024 x 1024 pages, and lookups of all of
// them. Time per image should stay nearly flat as the count grows.

#include "engine/image/texture_atlas_layout.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using Plinth::TextureAtlasLayout;
using Plinth::TextureAtlasRecHashType;

struct Size
{
    unsigned w;
    unsigned h;
};

std::vector<Size> MakeSizes(size_t count = 2000)
{
    std::mt19937 random(2000);
    std::vector<Size> sizes(count);
    for (Size& size : sizes)
        size = {4 + unsigned(random() % 60), 4 + unsigned(random() % 60)};
    return sizes;
}

// The heap setting the program makes at its start (Linux::ConfigureProcessHeap, in a library this
// one stands below): pages freed by one run are reused by the next as the game's would be, instead
// of being handed back to the kernel and faulted in again. Both values are set, as setting either
// stops glibc adjusting the other.
void UseProgramHeap()
{
    static const bool configured = []
    {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)configured;
}

void BM_Pack(benchmark::State& state)
{
    UseProgramHeap();
    const std::vector<Size> sizes = MakeSizes(size_t(state.range(0)));
    const std::vector<uint8_t> pixels(64 * 64 * 4, 0x7F);
    size_t pages = 0;
    for (auto _ : state)
    {
        std::unique_ptr<TextureAtlasLayout> atlas(
            new TextureAtlasLayout(1024, 1024, 1, Plinth::TextureAtlasTextureMode_ABGR8888, false, 1));
        for (uint32_t i = 0; i < sizes.size(); ++i)
            benchmark::DoNotOptimize(atlas->AddTexture(pixels.data(), sizes[i].w, sizes[i].h,
                                                       TextureAtlasRecHashType::FromParts(i + 1, 0)));
        pages = atlas->GetPageCount();
    }
    state.counters["pages"] = double(pages);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizes.size()));
}
BENCHMARK(BM_Pack)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_Find(benchmark::State& state)
{
    UseProgramHeap();
    const std::vector<Size> sizes = MakeSizes(size_t(state.range(0)));
    const std::vector<uint8_t> pixels(64 * 64 * 4, 0x7F);
    std::unique_ptr<TextureAtlasLayout> atlas(
        new TextureAtlasLayout(1024, 1024, 1, Plinth::TextureAtlasTextureMode_ABGR8888, false, 1));
    for (uint32_t i = 0; i < sizes.size(); ++i)
        atlas->AddTexture(pixels.data(), sizes[i].w, sizes[i].h,
                          TextureAtlasRecHashType::FromParts(i + 1, 0));
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < sizes.size(); ++i)
            benchmark::DoNotOptimize(atlas->FindItem(TextureAtlasRecHashType::FromParts(i + 1, 0)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizes.size()));
}
BENCHMARK(BM_Find)->Arg(500)->Arg(2000)->Arg(8000);
} // namespace
