// One 1764-frame block (40 ms at 44100 Hz) of the whole graph: 32 effect voices and a streamed
// 48 kHz stereo track resampled to 44.1 kHz inside the music mixer. The target is 0.8 ms of one core.

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/cached_sound_data_source.h"
#include "engine/audio/mixer_test_support.h"
#include "engine/audio/normalized_sound_data_source.h"
#include "engine/audio/static_sound_source.h"
#include "engine/audio/streamed_sound_data_source_cache.h"
#include "engine/audio/voice.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Plinth;
using namespace Plinth::Audio;

namespace
{
// Dividing by the channel count turns the sample index into a frame index, so a frame's channels
// all get the same value. The step is in radians per frame: 0.02 at 48 kHz is a tone of about 153
// Hz.
std::vector<short> Tone(size_t frames, unsigned channels, double step)
{
    std::vector<short> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(std::lround(9000.0 * std::sin(static_cast<double>(i / channels) * step)));
    return samples;
}

// The loop frame of 0 sends each effect back to its start, so none ends and the load stays at 32
// voices however many blocks are run. Lengths run from 20000 frames at index 0 to 30261 at index
// 31, which keeps the wraps from falling together.
SmartPtr<SoundSource> Effect(unsigned index)
{
    // Effects are cached and already at the output rate; a quarter of them are stereo.
    const unsigned channels = index % 4 == 0 ? 2u : 1u;
    SmartPtr<ISoundDataSourceCache> data(AudioTest::Make<AudioTest::MemorySound>(
        Tone(20000 + index * 331, channels, 0.01 + index * 0.003), 44100u, channels, 0u));
    return SmartPtr<SoundSource>(AudioTest::Make<StaticSoundSource>(data, AsciiString("effect")));
}

struct Graph
{
    // The second argument asks for the music mixer that the constructor adds the track to.
    SmartPtr<AudioTest::TestOutput> out{AudioTest::Make<AudioTest::TestOutput>(44100u, true)};
    // The decoder is given a pointer into these bytes, so they are held here while blocks are run
    // and not in a local of the constructor.
    std::vector<unsigned char> trackBytes;
    std::vector<SmartPtr<Voice>> voices;

    explicit Graph(bool decodeTrack)
    {
        SmartPtr<ISoundDataSource> track;
        if (decodeTrack)
        {
            const std::string path = AudioTest::MakeFixture(
                "bench_track_48000", "rate 48000\nchannels 2\nlength 30\nloop 0\nlayer\nnotes 0.25 C4 E4 G4 C5 G4 E4\n"
                                     "envelope 0.01 0.05 0.6 0.05\nlayer\nwave noise\ngain 0.05\nlowpass 3000\n");
            trackBytes = AudioTest::ReadBytes(path);
            AudioDecoderDataSource* decoder = AudioTest::Make<AudioDecoderDataSource>();
            track = SmartPtr<ISoundDataSource>(decoder);
            decoder->InitFromMemory(trackBytes.data(), static_cast<unsigned>(trackBytes.size()));
        }
        else
            track = SmartPtr<ISoundDataSource>(
                AudioTest::Make<AudioTest::MemorySound>(Tone(48000 * 30, 2, 0.02), 48000u, 2u, 0u));
        // One 1764-frame block at 44.1 kHz takes 1920 frames of the 48 kHz track.
        SmartPtr<ISoundDataSource> normalised(AudioTest::Make<PAMNormalizedSoundDataSource>(track, false, 44100u));
        SmartPtr<ISoundDataSourceCache> streamed(AudioTest::Make<StreamedSoundDataSourceCache>(normalised));
        voices.push_back(out->GetMusicMixer()->AddSound(
            SmartPtr<SoundSource>(AudioTest::Make<StaticSoundSource>(streamed, AsciiString("track")))));
        for (unsigned i = 0; i < 32; ++i)
        {
            SmartPtr<Voice> voice = out->AddSound(Effect(i));
            // Volumes climb from 0.2 to 0.82, inside the unit range that voices are held to.
            voice->SetVolume(0.2f + 0.02f * static_cast<float>(i));
            voices.push_back(voice);
        }
        // Added voices join at the mixer's next update, so this untimed block takes them over
        // before measuring begins.
        out->RunBlock(1764);
    }
};

void RunBlocks(benchmark::State& state, bool decodeTrack)
{
    // Built once, outside the timed loop: each iteration carries on from where the last block
    // ended.
    Graph graph(decodeTrack);
    for (auto _ : state)
    {
        graph.out->RunBlock(1764);
        benchmark::DoNotOptimize(graph.out->GetChannels()[100]);
    }
    // Items are output frames, so the reported rate divided by 44100 is the multiple of real time.
    // The 0.8 ms target is 2205000 items per second, or 50 times.
    state.SetItemsProcessed(state.iterations() * 1764);
}

void BM_Block32EffectsAndDecodedTrack(benchmark::State& state)
{
    RunBlocks(state, true);
}
BENCHMARK(BM_Block32EffectsAndDecodedTrack)->Unit(benchmark::kMicrosecond);

// The same with the track already in memory: mixing and resampling without the Vorbis decoding.
void BM_Block32EffectsAndResampledTrack(benchmark::State& state)
{
    RunBlocks(state, false);
}
BENCHMARK(BM_Block32EffectsAndResampledTrack)->Unit(benchmark::kMicrosecond);
} // namespace
