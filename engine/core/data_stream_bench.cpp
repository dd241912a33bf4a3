/*
 * Measures the throughput of typed stream reads and writes in both byte orders, and of
 * LZW::Inflate and LZW::Deflate beside zlib's one-shot calls. All input comes from MakeData, so
 * paired benchmarks work on identical bytes. Setup stays outside the timed loops, while readers
 * and writers are made anew in each iteration because they carry a position. Rates count
 * uncompressed bytes, which keeps the streamed and one-shot figures comparable.
 */
#include "engine/core/data_stream.h"
#include "engine/core/lzw.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>
#include <zlib.h>

using namespace Plinth;

namespace
{

std::vector<unsigned char> MakeData(size_t size)
{
    std::vector<unsigned char> data(size);
    // The fixed start value gives the same bytes on every run.
    std::uint32_t state = 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // The top three bits of state shift the position in the 13-character text by 0 to 7, so
        // the data repeats enough to compress without being purely periodic.
        data[i] = static_cast<unsigned char>("grave runner "[(i + (state >> 29)) % 13]);
    }
    return data;
}

void TypedReads(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(1 << 16);
    const unsigned int marker = state.range(0) ? Endian::Big : Endian::Little;
    for (auto _ : state)
    {
        DataStreamReader reader(data.data(), static_cast<unsigned int>(data.size()), marker);
        unsigned int sum = 0;
        // The 65536 bytes hold exactly 16384 four-byte values, so the loop stops at the end
        // without an overrun.
        while (!reader.IsAtEnd())
        {
            unsigned int value = 0;
            reader >> value;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(TypedReads)->Arg(0)->Arg(1)->ArgName("swapped");

void TypedWrites(benchmark::State& state)
{
    const unsigned int count = 1 << 14;
    const unsigned int marker = state.range(0) ? Endian::Big : Endian::Little;
    for (auto _ : state)
    {
        DataStreamWriter writer(marker);
        // The output is 16384 * 4 = 65536 bytes, so the capacity doubles four times from 4096 and
        // the timing includes that growth.
        writer.Reserve(4096);
        for (unsigned int i = 0; i < count; ++i)
        {
            Write(writer, i);
        }
        benchmark::DoNotOptimize(writer.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * 4);
}
BENCHMARK(TypedWrites)->Arg(0)->Arg(1)->ArgName("swapped");

// The streaming wrapper against zlib's one-shot call on the same bytes.
void InflateStreamed(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(1 << 20);
    DataStreamReader plain(data.data(), static_cast<unsigned int>(data.size()), Endian::Little);
    DataStreamWriter packed(Endian::Little);
    // Packed once before timing; each iteration then reads the same compressed bytes through a
    // fresh reader.
    LZW::Deflate(plain, packed, LZW::CompressionLevel::Default);
    for (auto _ : state)
    {
        DataStreamReader reader(packed.GetData(), packed.GetSize(), Endian::Little);
        DataStreamWriter out(Endian::Little);
        // Room for the whole result up front, as the one-shot benchmark has, though here the
        // allocation falls inside the timed loop.
        out.Reserve(static_cast<unsigned int>(data.size()));
        benchmark::DoNotOptimize(LZW::Inflate(reader, out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(InflateStreamed);

void InflateZlibOneShot(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(1 << 20);
    std::vector<unsigned char> packed(compressBound(data.size()));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
    std::vector<unsigned char> out(data.size());
    for (auto _ : state)
    {
        // uncompress takes the buffer's capacity in `size` and overwrites it with the result's
        // length, so it is set again each time.
        uLongf size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &size, packed.data(), packedSize));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(InflateZlibOneShot);

void DeflateStreamed(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(1 << 20);
    for (auto _ : state)
    {
        DataStreamReader reader(data.data(), static_cast<unsigned int>(data.size()), Endian::Little);
        DataStreamWriter out(Endian::Little);
        // Starts with 64 KiB for 1 MiB of input; any growth beyond that is part of the measured
        // time.
        out.Reserve(1 << 16);
        benchmark::DoNotOptimize(LZW::Deflate(reader, out, LZW::CompressionLevel::Default));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(DeflateStreamed);

void DeflateZlibOneShot(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeData(1 << 20);
    // compressBound gives zlib's worst-case output size, so one buffer made outside the loop is
    // enough for every iteration.
    std::vector<unsigned char> packed(compressBound(data.size()));
    for (auto _ : state)
    {
        uLongf size = packed.size();
        benchmark::DoNotOptimize(
            compress2(packed.data(), &size, data.data(), data.size(), Z_DEFAULT_COMPRESSION));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(DeflateZlibOneShot);

} // namespace
