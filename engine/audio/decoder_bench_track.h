#pragma once

// The track both decoder benchmarks decode: ours through the integer decoder, and the reference
// program through libvorbisfile. Each writes it with the synthesiser program from this recipe, whose
// output is fully determined by it, so the two decode the same bytes. Nothing here needs the engine:
// the reference program links none of it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace DecoderBench
{
// Twenty seconds of a 44.1 kHz stereo song: a bass line, a lead and a noise bed, as the game's music
// is made.
constexpr double c_trackSeconds = 20.0;
constexpr const char* c_trackRecipe =
    "rate 44100\nchannels 2\nlength 20\nloop 0\nseed 3\n"
    "layer\nwave triangle\ngain 0.25\nenvelope 0.01 0.1 0.7 0.1\n"
    "notes 0.5 A2 A2 C3 E3 G2 G2 B2 D3\n"
    "layer\nwave square\ngain 0.12\npan -0.4\nlowpass 2500\nenvelope 0.005 0.08 0.5 0.1\n"
    "notes 0.25 A4 C5 E5 A5 G5 E5 D5 B4\n"
    "layer\nwave noise\ngain 0.04\npan 0.5\nlowpass 5000\n";

// The track's bytes, written into a folder of this process's own; empty when the program failed.
inline std::vector<unsigned char> TrackBytes()
{
    const std::string folder = std::string(PLINTH_AUDIO_TEST_DIR) + "/bench-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0755);
    const std::string recipe = folder + "/track.txt";
    const std::string track = folder + "/track.ogg";
    std::ofstream(recipe, std::ios::binary | std::ios::trunc) << c_trackRecipe;
    const std::string command =
        std::string("\"") + SOUND_SYNTH_PROGRAM + "\" \"" + recipe + "\" \"" + track + "\"";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(track, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Seconds of sound handled per second of the benchmark's time: the multiple of real time.
inline void ReportRealTime(benchmark::State& state, double seconds)
{
    state.counters["x_real_time"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace DecoderBench
