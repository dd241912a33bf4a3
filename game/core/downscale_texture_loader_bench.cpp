// Shrinking a 1024 x 1024 page of art by 2, 3 and 4: a sheet of sprites, opaque discs with
// anti-aliased rims and translucent glows on an empty page, and noise of opaque, empty and partly
// covered pixels, which has almost no block of one coverage.
#include "game/core/downscale_texture_loader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
std::vector<uint32_t> Sprites(unsigned side)
{
    std::vector<uint32_t> pixels(size_t(side) * side, 0u);
    for (unsigned cy = 40; cy + 40 < side; cy += 96)
    {
        for (unsigned cx = 40; cx + 40 < side; cx += 96)
        {
            const uint32_t colour = (cx * 2654435761u ^ cy * 40503u) & 0x00FFFFFFu;
            for (unsigned y = cy - 40; y < cy + 40; ++y)
            {
                for (unsigned x = cx - 40; x < cx + 40; ++x)
                {
                    const int dx = int(x) - int(cx);
                    const int dy = int(y) - int(cy);
                    const int distance = dx * dx + dy * dy;
                    // Opaque inside 30, a one-pixel rim, then a faint glow out to 40.
                    const uint32_t alpha = distance < 29 * 29   ? 255u
                                           : distance < 31 * 31 ? 128u
                                           : distance < 40 * 40 ? 40u
                                                                : 0u;
                    pixels[size_t(y) * side + x] = alpha == 0 ? 0u : colour | alpha << 24;
                }
            }
        }
    }
    return pixels;
}

std::vector<uint32_t> Noise(unsigned side)
{
    std::vector<uint32_t> pixels(size_t(side) * side);
    uint32_t state = 12345u;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        const unsigned kind = (state >> 28) % 5;
        const uint32_t colour = (state >> 4) & 0x00FFFFFFu;
        const uint32_t alpha = kind < 2 ? 0u : kind < 4 ? 255u : ((state >> 20) & 0xFFu);
        pixels[i] = alpha == 0 ? 0u : (colour | alpha << 24);
    }
    return pixels;
}

void Shrink(benchmark::State& state, std::vector<uint32_t> (*art)(unsigned))
{
    const unsigned side = 1024;
    const unsigned factor = unsigned(state.range(0));
    const std::vector<uint32_t> source = art(side);
    std::vector<uint32_t> out(size_t(side / factor) * (side / factor));
    for (auto _ : state)
    {
        DownScaleTextureLoader::DownScaleRGBA(out.data(), source.data(), side / factor, side / factor, side,
                                              side, factor);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()) * 4);
}
BENCHMARK_CAPTURE(Shrink, sprites, Sprites)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK_CAPTURE(Shrink, noise, Noise)->Arg(2)->Arg(3)->Arg(4);
} // namespace
