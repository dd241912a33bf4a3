// Feeds arbitrary bytes to the Ogg Vorbis decoder source and the normaliser behind it, as a sound
// file from an asset archive would arrive. The output rate, the mono flag and the read pattern come
// from the input's size, so the seeds are plain sound files.
//
// The seeds in fuzz/sound_decoder_fuzz/ are tiny files written by tools/sound_synth from these recipes
// (all with "quality -0.1"): mono_22050_looped.ogg "rate 22050, frames 300, loop 100, layer: wave sine,
// freq 500"; stereo_44100.ogg "rate 44100, channels 2, frames 400, layer: wave noise, gain 0.3";
// stereo_48000_two_loops.ogg "rate 48000, channels 2, frames 500, loop 20, loop 30, layer: wave square,
// freq 300, pan 0.7".

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/cached_sound_data_source.h"
#include "engine/audio/normalized_sound_data_source.h"
#include "engine/audio/streamed_sound_data_source_cache.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Plinth;

namespace
{
// Reading every sample lets the sanitizers see one that was never written.
volatile unsigned g_sink = 0;

constexpr unsigned c_maxFrames = 1u << 17;

void Consume(const short* samples, size_t count)
{
    // Unsigned, so a long loud sound wraps instead of overflowing.
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<unsigned>(samples[i]);
    g_sink = g_sink + sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const unsigned c_rates[3] = {22050, 44100, 48000};
    const unsigned outputRate = c_rates[size % 3];
    const bool mono = (size / 3) % 2 == 1;
    const bool jump = (size / 6) % 2 == 1;

    SmartPtr<AudioDecoderDataSource> decoder(new AudioDecoderDataSource);
    if (!decoder->InitFromMemory(data, static_cast<unsigned>(size)))
        return 0;
    g_sink = g_sink + decoder->LoopToFrame();
    SmartPtr<PAMNormalizedSoundDataSource> normalised(
        new PAMNormalizedSoundDataSource(SmartPtr<ISoundDataSource>(decoder), mono, outputRate));
    if (!normalised->IsUsable())
        return 0;

    const unsigned length = normalised->LengthInFrames();
    const unsigned frames = length < c_maxFrames ? length : c_maxFrames;
    const unsigned channels = normalised->ChannelCount();
    StreamedSoundDataSourceCache window{SmartPtr<ISoundDataSource>(normalised)};
    window.SetCacheMinFrameCount(1764);
    // Forward in blocks as a voice reads, with a jump back now and then as a loop makes.
    for (unsigned start = 0; start < frames; start += 1764)
    {
        const unsigned end = start + 1764 < frames ? start + 1764 : frames;
        const short* p = window.LockRange(start, end);
        if (p != nullptr)
            Consume(p, static_cast<size_t>(end - start) * channels);
        if (jump && start >= 3528 && (start / 1764) % 7 == 0)
        {
            const short* back = window.LockRange(start - 3000, start - 1500);
            if (back != nullptr)
                Consume(back, static_cast<size_t>(1500) * channels);
        }
    }
    if (length <= c_maxFrames)
    {
        CachedSoundDataSource cached(*normalised);
        Consume(cached.LockRange(0, cached.LengthInFrames()),
                static_cast<size_t>(cached.LengthInFrames()) * cached.ChannelCount());
    }
    return 0;
}
