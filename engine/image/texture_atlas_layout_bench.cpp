// Packing cost: 500 to 8000 images of mixed sizes into 1024 x 1024 pages, and lookups of all of
// them. Time per image should stay nearly flat as the count grows.

#include "engine/image/texture_atlas_layout.h"

#include <benchmark/benchmark.h>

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

void BM_Pack(benchmark::State& state)
{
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
