// Packing cost: 500 to 8000 images of mixed sizes into 1024 x 1024 pages, and lookups of all of
// them. Time per image should stay nearly flat as the count grows. Beside the packing, its pixel
// work alone (each page's block allocated and zero-filled, each image and its border copied where
// the packer put it): the part of the cost that is memory traffic, which grows faster than the
// image count once the pages outgrow the processor's cache.

#include "engine/image/texture_atlas_layout.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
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

void PackInto(benchmark::State& state, unsigned pageSide)
{
    UseProgramHeap();
    const std::vector<Size> sizes = MakeSizes(size_t(state.range(0)));
    const std::vector<uint8_t> pixels(64 * 64 * 4, 0x7F);
    size_t pages = 0;
    for (auto _ : state)
    {
        std::unique_ptr<TextureAtlasLayout> atlas(new TextureAtlasLayout(
            pageSide, pageSide, 1, Plinth::TextureAtlasTextureMode_ABGR8888, false, 1));
        for (uint32_t i = 0; i < sizes.size(); ++i)
            benchmark::DoNotOptimize(atlas->AddTexture(pixels.data(), sizes[i].w, sizes[i].h,
                                                       TextureAtlasRecHashType::FromParts(i + 1, 0)));
        pages = atlas->GetPageCount();
    }
    state.counters["pages"] = double(pages);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizes.size()));
}

void BM_Pack(benchmark::State& state)
{
    PackInto(state, 1024);
}
BENCHMARK(BM_Pack)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The same images on 256 x 256 pages: a page holds some fifty, so the images meet hundreds of pages
// and the cost of finding one that can take an image shows.
void BM_PackSmallPages(benchmark::State& state)
{
    PackInto(state, 256);
}
BENCHMARK(BM_PackSmallPages)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_PackPixelsAlone(benchmark::State& state)
{
    UseProgramHeap();
    const std::vector<Size> sizes = MakeSizes(size_t(state.range(0)));
    const std::vector<uint8_t> pixels(64 * 64 * 4, 0x7F);
    struct Place
    {
        unsigned page;
        unsigned left;
        unsigned top;
        unsigned w;
        unsigned h;
    };
    std::vector<Place> places;
    size_t pages = 0;
    {
        std::unique_ptr<TextureAtlasLayout> atlas(
            new TextureAtlasLayout(1024, 1024, 1, Plinth::TextureAtlasTextureMode_ABGR8888, false, 1));
        for (uint32_t i = 0; i < sizes.size(); ++i)
        {
            const Plinth::TextureAtlasRec* node = atlas->AddTexture(
                pixels.data(), sizes[i].w, sizes[i].h, TextureAtlasRecHashType::FromParts(i + 1, 0));
            if (node == nullptr)
                continue;
            for (unsigned p = 0; p < atlas->GetPageCount(); ++p)
            {
                if (atlas->GetPage(p) == node->m_page)
                    places.push_back(
                        {p, node->m_cell.left + 1, node->m_cell.top + 1, sizes[i].w, sizes[i].h});
            }
        }
        pages = atlas->GetPageCount();
    }
    constexpr size_t stride = 1024 * 4;
    constexpr size_t pageBytes = stride * 1024;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<uint8_t[]>> blocks(pages);
        for (const Place& place : places)
        {
            std::unique_ptr<uint8_t[]>& block = blocks[place.page];
            if (!block)
            {
                // Pages open in the order images reach them, and each is zero-filled as it opens.
                block.reset(new uint8_t[pageBytes]);
                std::memset(block.get(), 0, pageBytes);
            }
            uint8_t* first = block.get() + size_t(place.top) * stride + size_t(place.left) * 4;
            const size_t rowBytes = size_t(place.w) * 4;
            for (unsigned row = 0; row < place.h; ++row)
                std::memcpy(first + row * stride, pixels.data() + row * rowBytes, rowBytes);
            for (unsigned row = 0; row < place.h; ++row)
            {
                std::memcpy(first + row * stride - 4, first + row * stride, 4);
                std::memcpy(first + row * stride + rowBytes, first + row * stride + rowBytes - 4, 4);
            }
            std::memcpy(first - stride - 4, first - 4, rowBytes + 8);
            std::memcpy(first + place.h * stride - 4, first + (place.h - 1) * stride - 4, rowBytes + 8);
        }
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    state.counters["pages"] = double(pages);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizes.size()));
}
BENCHMARK(BM_PackPixelsAlone)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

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
