/*
 * Measures how fast TextureConverter turns a 1024 x 1024 image into another pixel format, against
 * a memcpy of the same number of source bytes. The conversion and memcpy cases pass a format pair
 * or pixel size to a shared routine, which fills its buffers before the timed loop and reports
 * throughput after it. Between them the pairs reach the byte-shuffle and the table-driven paths of
 * TryConvert.
 */
#include "engine/image/texture_converter.h"
#include "engine/image/texture_test_source.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;

namespace
{
constexpr unsigned c_size = 1024;

const TextureInfo::PixelFormat c_rgba8 =
    MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
const TextureInfo::PixelFormat c_argbSwapped =
    MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4, 1);
// Channel widths must add up to whole bytes, here 5 + 6 + 5 = 16 bits, or TryConvert returns null.
const TextureInfo::PixelFormat c_rgb565 = MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2, 1);
const TextureInfo::PixelFormat c_l8 = MakeRawFormat({{CD::CT_L, 8}});
const TextureInfo::PixelFormat c_rgba4444 =
    MakeRawFormat({{CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}, {CD::CT_A, 4}}, 2, 1);

// Throughput is counted in source bytes, the same bytes the memcpy baseline moves.
void Convert(benchmark::State& state, const TextureInfo::PixelFormat& from,
             const TextureInfo::PixelFormat& to)
{
    SmartPtr<TestTextureSource> source(new TestTextureSource(from, c_size, c_size));
    uint32_t size = 0;
    uint8_t* pixels = source->m_buffer.GetLayerWritable(0, 0, size);
    // 31 is odd, so the bytes run through all 256 values before repeating.
    for (uint32_t i = 0; i < size; ++i)
        pixels[i] = uint8_t(i * 31);
    for (auto _ : state)
    {
        TextureSource::Data* result = TextureConverter::TryConvert(&source->m_buffer, to);
        benchmark::DoNotOptimize(result);
        // Cleanup is timed too: it hands the block back as the spare that the next iteration's
        // result takes.
        TextureConverter::TryConvertCleanup(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void Memcpy(benchmark::State& state, unsigned bytesPerPixel)
{
    std::vector<uint8_t> from(size_t(c_size) * c_size * bytesPerPixel, 7);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the copied bytes count as read, or the compiler could drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

void BM_Memcpy_4Bytes(benchmark::State& state)
{
    Memcpy(state, 4);
}
void BM_Convert_RGBA8_To_ARGB8Swapped(benchmark::State& state)
{
    Convert(state, c_rgba8, c_argbSwapped);
}
void BM_Memcpy_2Bytes(benchmark::State& state)
{
    Memcpy(state, 2);
}
void BM_Convert_RGB565_To_RGBA8(benchmark::State& state)
{
    Convert(state, c_rgb565, c_rgba8);
}
void BM_Memcpy_1Byte(benchmark::State& state)
{
    Memcpy(state, 1);
}
void BM_Convert_L8_To_RGBA8(benchmark::State& state)
{
    // The missing R, G and B are filled from L, through a table of 256 entries.
    Convert(state, c_l8, c_rgba8);
}
void BM_Convert_RGBA8_To_RGBA4444(benchmark::State& state)
{
    Convert(state, c_rgba8, c_rgba4444);
}
void BM_Convert_RGBA8_To_RGB565(benchmark::State& state)
{
    Convert(state, c_rgba8, c_rgb565);
}
// The in-place swap of a whole texture's bytes, beside the memcpy of as many.
void BM_SwapBetweenBigEndian_4Bytes(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(c_size) * c_size * 4, 7);
    TextureInfo::NumberFormat fourBytes;
    fourBytes.m_packed = 0x30;
    for (auto _ : state)
    {
        // A group count of 1 would make this in-place call return at once, leaving nothing to
        // time.
        SwapBetweenBigEndian(pixels.data(), pixels.data(), unsigned(pixels.size()), fourBytes);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
} // namespace

BENCHMARK(BM_Memcpy_4Bytes);
BENCHMARK(BM_SwapBetweenBigEndian_4Bytes);
BENCHMARK(BM_Convert_RGBA8_To_ARGB8Swapped);
BENCHMARK(BM_Memcpy_2Bytes);
BENCHMARK(BM_Convert_RGB565_To_RGBA8);
BENCHMARK(BM_Memcpy_1Byte);
BENCHMARK(BM_Convert_L8_To_RGBA8);
// Source pixels are four bytes from here on, so the matching baseline is BM_Memcpy_4Bytes.
BENCHMARK(BM_Convert_RGBA8_To_RGBA4444);
BENCHMARK(BM_Convert_RGBA8_To_RGB565);
