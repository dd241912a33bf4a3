/*
 * Measures whole-image DXT5 and ETC1 decoding on repeatable pseudo-random blocks, with the buffers
 * filled and allocated before the timed loops so that only decoding is timed.
 */
#include "engine/image/texture_compression.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace Plinth::TextureCompression;

namespace
{
// A multiple of 4, so every block is whole and the edge clipping for partial blocks is not
// measured.
constexpr unsigned c_size = 1024;

// Blocks of every mode; ETC1 differential sums past 0 to 31 are decoded like any other.
std::vector<uint8_t> Blocks(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The fixed seed gives every run the same blocks; it must not be zero, since xorshift would
    // then yield only zeros.
    uint32_t state = 2463534242u;
    for (uint8_t& b : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state);
    }
    return bytes;
}

// Throughput is counted in decoded bytes, the pixels that reach the output.
void BM_DecodeDXT5_1024(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = Blocks(DXTC::GetDataSize(c_size, c_size, 5));
    std::vector<uint8_t> out(size_t(c_size) * c_size * 4);
    for (auto _ : state)
    {
        DXTC::Decompress(blocks.data(), c_size, c_size, uint32_t(blocks.size()), 5, out.data());
        // Together with the clobber, this makes the decoded pixels count as used, so the optimiser
        // cannot drop their stores.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_DecodeDXT5_1024)->Unit(benchmark::kMillisecond);

void BM_DecodeETC1_1024(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = Blocks(ETC::GetDataSize(c_size, c_size));
    std::vector<uint8_t> out(size_t(c_size) * c_size * 3);
    for (auto _ : state)
    {
        ETC::Decompress(blocks.data(), c_size, c_size, uint32_t(blocks.size()), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // ETC1 writes 3 bytes per pixel against 4 for DXT5, so equal byte rates mean more pixels per
    // second here.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_DecodeETC1_1024)->Unit(benchmark::kMillisecond);
} // namespace
