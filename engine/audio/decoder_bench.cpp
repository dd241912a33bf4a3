// Decoding and rate conversion against real time. The decoder reads the same track as the reference
// program over libvorbisfile (vorbisfile_reference/), in the same 4096-byte reads into the same
// 16-bit little-endian interleaved format, and both report the PCM bytes they produced: the target is
// at least 0.9 of the reference's speed and 50 times real time. Nearly all of the read loop's time
// is the integer decoder's own (its fixed-point inverse MDCT above all); the stream's callbacks and
// its probe at open are lost in the noise. The normaliser's target is 100 times real time.

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/decoder_bench_track.h"
#include "engine/audio/normalized_sound_data_source.h"
#include "engine/audio/ogg_tremor_decoder_stream.h"

#include <cmath>

using namespace Plinth;

namespace
{
// The decoder stream's own read loop, as the reference runs libvorbisfile's.
void BM_DecoderReadLoop(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = DecoderBench::TrackBytes();
    if (bytes.empty())
    {
        state.SkipWithError("the synthesiser wrote no track");
        return;
    }
    char buffer[4096];
    long decoded = 0;
    for (auto _ : state)
    {
        MemoryInStream in(bytes.data(), bytes.size());
        AudioDecoder::OggTremorDecoderStream decoder;
        if (!decoder.Init(&in, false))
        {
            state.SkipWithError("the decoder did not open the track");
            return;
        }
        decoded = 0;
        for (long got; (got = decoder.Read(buffer, sizeof(buffer))) > 0;)
            decoded += got;
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * decoded);
    state.counters["track_bytes"] = static_cast<double>(bytes.size());
    state.counters["pcm_bytes"] = static_cast<double>(decoded);
    DecoderBench::ReportRealTime(state, DecoderBench::c_trackSeconds);
}
BENCHMARK(BM_DecoderReadLoop)->Unit(benchmark::kMillisecond);

// The same track through the data source the engine loads sounds with, a streaming window's worth
// (4096 frames) at a time.
void BM_DecoderDataSource(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = DecoderBench::TrackBytes();
    std::vector<short> frames(4096 * 2);
    for (auto _ : state)
    {
        SmartPtr<AudioDecoderDataSource> source(AudioTest::Make<AudioDecoderDataSource>());
        if (!source->InitFromMemory(bytes.data(), static_cast<unsigned>(bytes.size())))
        {
            state.SkipWithError("the data source did not open the track");
            return;
        }
        const unsigned length = source->LengthInFrames();
        for (unsigned start = 0; start < length; start += 4096)
            source->ReadRange(frames.data(), start, start + 4096);
        benchmark::DoNotOptimize(frames[0]);
    }
    DecoderBench::ReportRealTime(state, DecoderBench::c_trackSeconds);
}
BENCHMARK(BM_DecoderDataSource)->Unit(benchmark::kMillisecond);

std::vector<short> Tone(size_t frames, unsigned channels)
{
    std::vector<short> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(
            std::lround(12000.0 * std::sin(static_cast<double>(i / channels) * 0.031 + (i % channels))));
    return samples;
}

// Ten seconds of a source at its rate brought to 44.1 kHz, read in the output's 1764-frame blocks.
void Normalise(benchmark::State& state, unsigned rate, unsigned channels)
{
    SmartPtr<ISoundDataSource> source(
        AudioTest::Make<AudioTest::MemorySound>(Tone(rate * 10, channels), rate, channels));
    SmartPtr<PAMNormalizedSoundDataSource> normalised(
        AudioTest::Make<PAMNormalizedSoundDataSource>(source, false, 44100u));
    if (!normalised->IsUsable())
    {
        state.SkipWithError("the normaliser refused the source");
        return;
    }
    std::vector<short> block(1764 * channels);
    const unsigned length = normalised->LengthInFrames();
    for (auto _ : state)
    {
        for (unsigned start = 0; start < length; start += 1764)
            normalised->ReadRange(block.data(), start, start + 1764);
        benchmark::DoNotOptimize(block[0]);
    }
    DecoderBench::ReportRealTime(state, 10.0);
}

void BM_NormaliseStereo48kTo44k(benchmark::State& state)
{
    Normalise(state, 48000, 2);
}
BENCHMARK(BM_NormaliseStereo48kTo44k)->Unit(benchmark::kMillisecond);

void BM_NormaliseMono22kTo44k(benchmark::State& state)
{
    Normalise(state, 22050, 1);
}
BENCHMARK(BM_NormaliseMono22kTo44k)->Unit(benchmark::kMillisecond);
} // namespace
