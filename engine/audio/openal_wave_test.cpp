// The output thread through OpenAL Soft's wave-file backend: a known effect comes out of the device
// as its own samples.

#include "engine/audio/audio_test_support.h"
#include "engine/audio/openal_mixer_out.h"
#include "engine/audio/static_sound_source.h"
#include "engine/audio/voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

using namespace Plinth;
using namespace Plinth::Audio;

namespace
{
// The samples of the wave file's data chunk (16-bit stereo).
std::vector<short> WaveSamples(const std::string& path, unsigned& rate, unsigned& channels)
{
    const std::vector<unsigned char> bytes = AudioTest::ReadBytes(path);
    std::vector<short> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return samples;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0)
        {
            uint16_t count;
            std::memcpy(&count, &bytes[at + 10], 2);
            std::memcpy(&rate, &bytes[at + 12], 4);
            channels = count;
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            // The size is written when the device closes; a file cut short is read to its end.
            const size_t available = bytes.size() - at - 8;
            const size_t length = size == 0 || size > available ? available : size;
            samples.resize(length / 2);
            std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

TEST(OpenALOutput, AKnownEffectComesOutAsItsSamples)
{
    const std::string folder = AudioTest::ProcessFolder() + "/wave_output";
    std::system(("mkdir -p \"" + folder + "\"").c_str());
    const std::string wave = folder + "/effect.wav";
    std::remove(wave.c_str());
    const std::string config = folder + "/alsoft.conf";
    {
        std::ofstream out(config, std::ios::trunc);
        out << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
               "dither=false\noutput-limiter=false\nhrtf=false\nstereo-mode=speakers\n"
               "[wave]\nfile="
            << wave << "\n";
    }
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);

    // A mono effect whose samples all differ from their neighbours and from silence.
    std::vector<short> effect(3000);
    for (size_t i = 0; i < effect.size(); ++i)
        effect[i] = static_cast<short>(1 + (static_cast<int>(i) * 7919) % 24000 - 12000 + (i % 2 == 0 ? 0 : 3));
    for (short& s : effect)
        if (s == 0)
            s = 5;
    SmartPtr<ISoundDataSourceCache> data(AudioTest::Make<AudioTest::MemorySound>(effect, 44100u, 1u));
    SmartPtr<SoundSource> source(AudioTest::Make<StaticSoundSource>(data, AsciiString("effect")));
    {
        SmartPtr<OpenALMixerOut> output(AudioTest::Make<OpenALMixerOut>(44100u));
        SmartPtr<Voice> voice = output->AddSound(source);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (voice->IsAttached() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(output->HasDevice());
        EXPECT_FALSE(voice->IsAttached());
        // Let the device play the queued blocks out.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }

    unsigned rate = 0, channels = 0;
    const std::vector<short> samples = WaveSamples(wave, rate, channels);
    EXPECT_EQ(44100u, rate);
    ASSERT_EQ(2u, channels);
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    first -= first % 2;
    ASSERT_LE(first + effect.size() * 2, samples.size());
    int worst = 0;
    for (size_t i = 0; i < effect.size(); ++i)
    {
        worst = std::max(worst, std::abs(samples[first + i * 2] - effect[i]));
        worst = std::max(worst, std::abs(samples[first + i * 2 + 1] - effect[i]));
    }
    EXPECT_LE(worst, 1);
    // Then silence: the effect ended and nothing else plays.
    for (size_t i = first + effect.size() * 2; i < std::min(samples.size(), first + effect.size() * 2 + 4000); ++i)
        ASSERT_EQ(0, samples[i]) << i;
}
} // namespace
