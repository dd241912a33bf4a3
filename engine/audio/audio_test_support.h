#pragma once

// Shared by the audio tests: sounds held in memory with known samples, and fixtures written by the
// synthesiser program.

#include "engine/audio/sound_data_source.h"
#include "engine/audio/static_sound_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace AudioTest
{
// Objects with a virtual counted base are made out of line: with the allocation in view, GCC's
// bounds check misreads the cast to the base inside SmartPtr.
template <typename T, typename... Args>
__attribute__((noinline)) T* Make(Args&&... args)
{
    return new T(std::forward<Args>(args)...);
}

// Known frames; counts the frames read so window tests can see what was decoded.
class MemorySound : public Plinth::ISoundDataSourceCache
{
public:
    MemorySound(std::vector<short> samples, unsigned rate, unsigned channels, unsigned loop = c_noLoop)
        : m_samples(std::move(samples)), m_rate(rate), m_channels(channels), m_loop(loop)
    {
    }

    unsigned SampleRate() override { return m_rate; }
    unsigned ChannelCount() override { return m_channels; }
    unsigned LoopToFrame() override { return m_loop; }
    unsigned LengthInFrames() override { return m_channels == 0 ? 0 : static_cast<unsigned>(m_samples.size() / m_channels); }
    bool IsStreamed() override { return false; }
    void ReadRange(short* dst, unsigned start, unsigned end) override
    {
        const unsigned length = LengthInFrames();
        start = start < length ? start : length;
        end = end < length ? end : length;
        if (start >= end)
            return;
        reads.push_back({start, end});
        for (size_t i = static_cast<size_t>(start) * m_channels; i < static_cast<size_t>(end) * m_channels; ++i)
            *dst++ = m_samples[i];
    }
    void SetCacheMinFrameCount(unsigned) override {}
    const short* LockRange(unsigned start, unsigned) override
    {
        const unsigned length = LengthInFrames();
        return m_samples.data() + static_cast<size_t>(start < length ? start : length) * m_channels;
    }
    void UnlockRange(const short*) override {}

    std::vector<std::pair<unsigned, unsigned>> reads;

private:
    std::vector<short> m_samples;
    unsigned m_rate;
    unsigned m_channels;
    unsigned m_loop;
};

// A source over known frames (0xFFFFFFFF: no loop).
inline Plinth::SmartPtr<Plinth::Audio::SoundSource> SourceOf(std::vector<short> samples, unsigned rate = 44100,
                                                             unsigned channels = 1, unsigned loop = 0xFFFFFFFFu)
{
    Plinth::SmartPtr<Plinth::ISoundDataSourceCache> data(Make<MemorySound>(std::move(samples), rate, channels, loop));
    return Plinth::SmartPtr<Plinth::Audio::SoundSource>(Make<Plinth::Audio::StaticSoundSource>(data, Plinth::AsciiString("test")));
}

// Polls until the condition holds; false when it did not within the limit.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits until a running output's thread has mixed `blocks` more blocks.
template <typename Output>
bool WaitBlocks(const Output& output, unsigned blocks)
{
    const unsigned target = output.GetBlocksMixed() + blocks;
    return WaitFor([&] { return output.GetBlocksMixed() >= target; });
}

inline std::vector<short> Constant(size_t count, short value)
{
    return std::vector<short>(count, value);
}

// Sample i is i (mod 30000), so a position can be read back from a sample.
inline std::vector<short> Ramp(size_t count, int offset = 0)
{
    std::vector<short> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<short>((static_cast<int>(i) + offset) % 30000);
    return samples;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the recipe beside the output and runs the synthesiser on it; false on failure.
inline bool MakeFixtureAt(const std::string& output, const std::string& recipe)
{
    const std::string recipePath = output + ".txt";
    {
        std::ofstream out(recipePath, std::ios::binary | std::ios::trunc);
        out << recipe;
    }
    const std::string command = std::string("\"") + SOUND_SYNTH_PROGRAM + "\" \"" + recipePath + "\" \"" + output + "\"";
    return std::system(command.c_str()) == 0;
}

// A folder of this test process's own: CTest runs the tests of one program as separate processes at
// once, and fixtures written to one shared folder would be rewritten under each other's feet.
inline std::string ProcessFolder()
{
    static const std::string folder = [] {
        const std::string path = std::string(PLINTH_AUDIO_TEST_DIR) + "/run-" + std::to_string(getpid());
        mkdir(path.c_str(), 0755);
        return path;
    }();
    return folder;
}

// Writes the recipe and runs the synthesiser on it; the path of the Ogg Vorbis file, or "" on failure.
inline std::string MakeFixture(const std::string& name, const std::string& recipe)
{
    const std::string folder = ProcessFolder() + "/fixtures";
    mkdir(folder.c_str(), 0755);
    const std::string recipePath = folder + "/" + name + ".txt";
    const std::string output = folder + "/" + name + ".ogg";
    {
        std::ofstream out(recipePath, std::ios::binary | std::ios::trunc);
        out << recipe;
    }
    const std::string command = std::string("\"") + SOUND_SYNTH_PROGRAM + "\" \"" + recipePath + "\" \"" + output + "\"";
    return std::system(command.c_str()) == 0 ? output : std::string();
}

} // namespace AudioTest
