// The output thread and the sound manager through OpenAL Soft's wave-file backend: what the device
// writes is checked against what was asked for, sample by sample where the samples are known and by
// level where the law is (volumes, fades, cross-fades, pauses and other applications' audio).

#include "engine/audio/audio_test_support.h"
#include "engine/audio/openal_mixer_out.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_manager_test_support.h"
#include "engine/audio/voice.h"
#include "engine/core/weak_ptr.h"
#include "engine/platform/audio_session.h"
#include "engine/platform/linux/audio_session_linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

using namespace Plinth;
using namespace Plinth::Audio;

namespace
{
// What the device wrote: 16-bit frames, interleaved.
struct Recording
{
    unsigned rate = 0;
    unsigned channels = 0;
    std::vector<short> samples;

    std::vector<short> Channel(unsigned channel) const
    {
        std::vector<short> out;
        for (size_t i = channel; channels != 0 && i < samples.size(); i += channels)
            out.push_back(samples[i]);
        return out;
    }
};

Recording ReadWave(const std::string& path)
{
    Recording recording;
    const std::vector<unsigned char> bytes = AudioTest::ReadBytes(path);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return recording;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 16 <= bytes.size())
        {
            uint16_t count;
            std::memcpy(&count, &bytes[at + 10], 2);
            std::memcpy(&recording.rate, &bytes[at + 12], 4);
            recording.channels = count;
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            // The size is written when the device closes; a file cut short is read to its end.
            const size_t available = bytes.size() - at - 8;
            const size_t length = size == 0 || size > available ? available : size;
            recording.samples.resize(length / 2);
            std::memcpy(recording.samples.data(), &bytes[at + 8], recording.samples.size() * 2);
            return recording;
        }
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return recording;
}

// The mixed signal of one channel without the silence the device played while no block was queued
// (before the first, while stopped, or when a busy machine starved it): only runs of zeros long enough
// to be no signal's own are taken out, and the silence at the end stays.
struct Signal
{
    std::vector<short> samples;
    size_t longestGap = 0;
};

Signal CloseGaps(const std::vector<short>& channel)
{
    constexpr size_t c_shortestGap = 32;
    Signal signal;
    size_t i = 0;
    while (i < channel.size())
    {
        size_t end = i;
        while (end < channel.size() && channel[end] == 0)
            ++end;
        const size_t run = end - i;
        if (end == channel.size() || run < c_shortestGap)
            signal.samples.insert(signal.samples.end(), channel.begin() + static_cast<std::ptrdiff_t>(i),
                                  channel.begin() + static_cast<std::ptrdiff_t>(end));
        else if (i != 0)
            signal.longestGap = std::max(signal.longestGap, run);
        if (end < channel.size())
            signal.samples.push_back(channel[end]);
        i = end + 1;
    }
    return signal;
}

size_t FirstWhere(const std::vector<short>& samples, size_t from, const std::function<bool(int)>& test)
{
    while (from < samples.size() && !test(samples[from]))
        ++from;
    return from;
}

// The largest distance of samples [start, start + length) from the straight line between two levels.
double LargestDistanceFromLine(const std::vector<short>& samples, size_t start, size_t length, double from,
                               double to)
{
    double worst = 0.0;
    for (size_t i = 0; i < length && start + i < samples.size(); ++i)
    {
        const double expected = from + (to - from) * static_cast<double>(i) / static_cast<double>(length);
        worst = std::max(worst, std::abs(samples[start + i] - expected));
    }
    return worst;
}

double Rms(const std::vector<short>& samples, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(length));
}

// Where `reference` × scale lies in `samples` at or after `from`, and how far the best placement
// is from it at its worst sample.
struct Placement
{
    size_t at = 0;
    double worst = 1e9;
};

Placement Place(const std::vector<short>& samples, size_t from, const std::vector<short>& reference,
                double scale)
{
    Placement best;
    const size_t heard = FirstWhere(samples, from, [](int s) { return std::abs(s) > 200; });
    size_t lead = 0;
    while (lead < reference.size() && std::abs(reference[lead] * scale) <= 200)
        ++lead;
    if (heard >= samples.size() || lead >= reference.size() || heard < lead)
        return best;
    for (size_t at = heard - lead >= 8 ? heard - lead - 8 : 0; at <= heard - lead + 8; ++at)
    {
        if (at + reference.size() > samples.size())
            break;
        double worst = 0.0;
        for (size_t i = 0; i < reference.size() && worst < best.worst; ++i)
            worst = std::max(worst, std::abs(samples[at + i] - reference[i] * scale));
        if (worst < best.worst)
            best = {at, worst};
    }
    return best;
}

class WaveOutput : public testing::Test
{
protected:
    // OpenAL Soft reads its configuration once, at its first use in the process: one recording file
    // serves the process, and each recording is moved to a name of its test's once the device closed.
    static const std::string& RecordingPath()
    {
        static const std::string path = AudioTest::ProcessFolder() + "/wave/recording.wav";
        return path;
    }

    static bool WaveBackendOpens()
    {
        static const bool opens = []
        {
            if (!LinuxAudioSession::RecordOutputTo(RecordingPath(), AudioTest::ProcessFolder() + "/wave"))
                return false;
            setenv("ALSOFT_LOGLEVEL", "0", 1);
            std::remove(RecordingPath().c_str());
            ALCdevice* device = alcOpenDevice(nullptr);
            if (device == nullptr)
                return false;
            alcCloseDevice(device);
            // The wave output creates its file when the device opens; any other output would not.
            struct stat info;
            return stat(RecordingPath().c_str(), &info) == 0;
        }();
        return opens;
    }

    void SetUp() override
    {
        if (!WaveBackendOpens())
            GTEST_SKIP() << "OpenAL Soft's wave-file output did not open here, so nothing can be recorded";
    }

    // Runs `play` against a new output on the device and answers what the device wrote.
    Recording Record(const std::function<void(OpenALMixerOut&)>& play)
    {
        std::remove(RecordingPath().c_str());
        WeakPtr<OpenALMixerOut> left;
        {
            SmartPtr<OpenALMixerOut> output(AudioTest::Make<OpenALMixerOut>(44100u));
            left = output;
            // The thread opens the device before its first pass.
            EXPECT_TRUE(
                AudioTest::WaitFor([&] { return output->GetPasses() > 0; }, std::chrono::milliseconds(5000)));
            if (!output->HasDevice())
            {
                ADD_FAILURE() << "the wave-file output opened once but not for this recording";
                return Recording();
            }
            play(*output);
            // The device plays out what is still queued (at most five 40 ms blocks).
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        EXPECT_FALSE(left.Lock()) << "the output outlived the recording, so its device never closed";
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string kept =
            AudioTest::ProcessFolder() + "/wave/" + name + "-" + std::to_string(++m_recordings) + ".wav";
        std::rename(RecordingPath().c_str(), kept.c_str());
        Recording recording = ReadWave(kept);
        EXPECT_EQ(44100u, recording.rate);
        EXPECT_EQ(2u, recording.channels);
        return recording;
    }

    static SoundManagerPAM& Manager() { return SoundManagerPAM::GetInstance(); }

    unsigned m_recordings = 0;
};

TEST_F(WaveOutput, AKnownEffectComesOutAsItsSamples)
{
    // A mono effect whose samples all differ from their neighbours and from silence.
    std::vector<short> effect(3000);
    for (size_t i = 0; i < effect.size(); ++i)
        effect[i] =
            static_cast<short>(1 + (static_cast<int>(i) * 7919) % 24000 - 12000 + (i % 2 == 0 ? 0 : 3));
    for (short& s : effect)
        if (s == 0)
            s = 5;
    const Recording recording = Record(
        [&](OpenALMixerOut& output)
        {
            SmartPtr<Voice> voice = output.AddSound(AudioTest::SourceOf(effect));
            EXPECT_TRUE(
                AudioTest::WaitFor([&] { return !voice->IsAttached(); }, std::chrono::milliseconds(5000)));
        });
    ASSERT_EQ(2u, recording.channels);

    const std::vector<short>& samples = recording.samples;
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
    for (size_t i = first + effect.size() * 2; i < std::min(samples.size(), first + effect.size() * 2 + 4000);
         ++i)
        ASSERT_EQ(0, samples[i]) << i;
}

// The manager's effects play at the SFX volume times its 0.8: full volume gives 0.8 of the effect's
// own samples, 0.5 gives 0.4, in both channels.
TEST_F(WaveOutput, TheSFXVolumeSetsTheEffectsShareOfItsSamples)
{
    AudioTest::ContentMount mount(AudioTest::ContentFolder({"sound/chime"}));
    const float volumes[] = {1.0f, 0.5f};
    std::vector<short> effect;
    const Recording recording = Record(
        [&](OpenALMixerOut& output)
        {
            ASSERT_TRUE(Manager().InitialiseWithOutput(SmartPtr<AudioMixerOut>(&output)));
            SmartPtr<ISoundDataSourceCache> data = Manager().GetSound("chime", false);
            ASSERT_TRUE(data);
            ASSERT_EQ(44100u, data->SampleRate());
            const short* frames = data->LockRange(0, data->LengthInFrames());
            effect.assign(frames, frames + data->LengthInFrames());
            data->UnlockRange(frames);
            for (float volume : volumes)
            {
                Manager().SetSFXVolume(volume);
                // The new volume is reached within a block; the effect plays after it.
                AudioTest::WaitBlocks(output, 2);
                Manager().SFXPlay("chime", 0, nullptr, 0, 0.0f);
                EXPECT_TRUE(
                    AudioTest::WaitFor([&] { return Manager().GetSFXMixer()->GetActiveVoiceCount() == 1; }));
                EXPECT_TRUE(
                    AudioTest::WaitFor([&] { return Manager().GetSFXMixer()->GetActiveVoiceCount() == 0; }));
            }
            Manager().Destroy();
        });
    ASSERT_FALSE(effect.empty());
    const std::vector<short> left = recording.Channel(0);
    ASSERT_EQ(left, recording.Channel(1));
    size_t from = 0;
    for (float volume : volumes)
    {
        const double share = volume * SoundManagerPAM::c_volumeScale;
        const Placement placed = Place(left, from, effect, share);
        ASSERT_LT(placed.at + effect.size(), left.size() + 1) << "volume " << volume;
        EXPECT_LE(placed.worst, 1.5) << "volume " << volume;
        from = placed.at + effect.size();
    }
}

// A fade to silence runs in a straight line from the voice's level, reaches silence on time and
// stays there.
TEST_F(WaveOutput, AFadeToSilenceIsAStraightLineEndingOnTime)
{
    const short level = 20000;
    const Recording recording = Record(
        [&](OpenALMixerOut& output)
        {
            SmartPtr<Voice> voice =
                output.AddSound(AudioTest::SourceOf(AudioTest::Constant(44100, level), 44100, 1, 0));
            AudioTest::WaitBlocks(output, 4);
            voice->FadeVolume(0.0f, 0.5f);
            EXPECT_TRUE(AudioTest::WaitFor([&] { return voice->GetVolume() == 0.0f; }));
            AudioTest::WaitBlocks(output, 4);
        });
    const Signal signal = CloseGaps(recording.Channel(0));
    const std::vector<short>& s = signal.samples;
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(level, s[0], 1);
    const size_t start = FirstWhere(s, 0, [&](int v) { return v < level - 2; });
    const size_t silent = FirstWhere(s, start, [](int v) { return v == 0; });
    ASSERT_LT(silent, s.size());
    EXPECT_NEAR(22050.0, static_cast<double>(silent - start), 4.0);
    EXPECT_LE(LargestDistanceFromLine(s, start, 22050, level, 0.0), 0.002 * level + 2.0);
    for (double quarter : {0.25, 0.5, 0.75})
        EXPECT_NEAR((1.0 - quarter) * level, s[start + static_cast<size_t>(quarter * 22050)], 0.01 * level)
            << quarter;
    EXPECT_GE(s.size() - silent, 4u * 1764u);
    EXPECT_EQ(s.size(), FirstWhere(s, silent, [](int v) { return v != 0; }));
}

// A one-second cross-fade to nothing takes the song down linearly: by RMS a quarter of the way in at
// three quarters of its level, half-way at half, three quarters in at a quarter, then silence.
TEST_F(WaveOutput, ASongCrossFadeIsLinearByItsRms)
{
    AudioTest::ContentMount mount(AudioTest::ContentFolder({"music/b"}));
    const Recording recording = Record(
        [&](OpenALMixerOut& output)
        {
            ASSERT_TRUE(Manager().InitialiseWithOutput(SmartPtr<AudioMixerOut>(&output)));
            Manager().SongPlay("music/b");
            AudioTest::WaitBlocks(output, 8);
            Manager().SongCrossFade("", 1.0f);
            AudioTest::WaitBlocks(output, 30);
            Manager().Destroy();
        });
    const Signal signal = CloseGaps(recording.Channel(0));
    const std::vector<short>& s = signal.samples;
    size_t end = s.size();
    while (end > 0 && s[end - 1] == 0)
        --end;
    // Eleven whole periods of the 330 Hz tone.
    const size_t window = 1470;
    ASSERT_GT(end, 44100u + 4 * window);
    const size_t fadeStart = end - 44100;
    const double full = Rms(s, fadeStart - 2 * window, window);
    ASSERT_GT(full, 1000.0);
    for (double quarter : {0.25, 0.5, 0.75})
    {
        const size_t centre = fadeStart + static_cast<size_t>(quarter * 44100);
        EXPECT_NEAR(1.0 - quarter, Rms(s, centre - window / 2, window) / full, 0.02) << quarter;
    }
    // The level before the fade was the song's own: the fade began a second before the silence.
    EXPECT_NEAR(1.0, Rms(s, fadeStart - 3 * window, window) / full, 0.02);
    EXPECT_NEAR(0.98, Rms(s, fadeStart, window) / full, 0.03);
    EXPECT_GE(s.size() - end, 4u * 1764u);
}

// Stopping the output, an interruption until the application becomes active again, or a mixer thread
// held up until the device ran dry, leaves a silence in what the device plays; the voices then go on
// from the very sample where they stopped, nothing skipped and nothing played twice.
struct Pause
{
    const char* name;
    std::function<void(OpenALMixerOut&)> stop;
    std::function<void(OpenALMixerOut&)> resume;
    bool suspendsTheContext;
};

const Pause c_pauses[] = {
    {"StopOutput", [](OpenALMixerOut& output) { output.StopOutput(); },
     [](OpenALMixerOut& output) { output.ResumeOutput(); }, true},
    {"InterruptionThenGameBecameActive",
     [](OpenALMixerOut&)
     {
         // The platform's thread raises it and is held until the mixer let the device go.
         std::thread platform(
             [] { LinuxAudioSession::RaiseInterruption(AudioSession::kAudioSessionBeginInterruption); });
         platform.join();
     },
     [](OpenALMixerOut&) { GameBecameActive(); }, true},
    // The block step waits for the output lock, as it would behind a long rewiring of the music.
    {"StarvedMixerThread", [](OpenALMixerOut& output) { output.GetOutputLock().Enter(); },
     [](OpenALMixerOut& output) { output.GetOutputLock().Leave(); }, false},
};

class WaveOutputPause : public WaveOutput, public testing::WithParamInterface<size_t>
{
};

TEST_P(WaveOutputPause, ResumesInPlace)
{
    const Pause& pause = c_pauses[GetParam()];
    // Sample i is 1 + i mod 30000: never silent, and each sample names its successor.
    std::vector<short> ramp(30000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<short>(1 + i);
    const Recording recording = Record(
        [&](OpenALMixerOut& output)
        {
            SmartPtr<Voice> voice = output.AddSound(AudioTest::SourceOf(ramp, 44100, 1, 0));
            AudioTest::WaitBlocks(output, 6);
            pause.stop(output);
            if (pause.suspendsTheContext)
                EXPECT_TRUE(AudioTest::WaitFor([&] { return !output.IsContextActive(); }));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const unsigned blocks = output.GetBlocksMixed();
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            EXPECT_EQ(blocks, output.GetBlocksMixed());
            pause.resume(output);
            EXPECT_TRUE(AudioTest::WaitFor(
                [&] { return output.GetInterruptionState() == OpenALMixerOut::c_running; }));
            EXPECT_TRUE(AudioTest::WaitBlocks(output, 6));
        });
    const Signal signal = CloseGaps(recording.Channel(0));
    const std::vector<short>& s = signal.samples;
    ASSERT_GT(s.size(), 8u * 1764u);
    // The queued blocks play out first, then the device is silent for the rest of the pause.
    EXPECT_GE(signal.longestGap, 44100u * 3 / 10);
    // The silence after the last block, when the recording stopped, is no break in the ramp.
    size_t end = s.size();
    while (end > 0 && s[end - 1] == 0)
        --end;
    size_t broken = 0;
    for (size_t i = 1; i < end && broken == 0; ++i)
    {
        const int step = s[i] - (s[i - 1] >= 30000 - 1 && s[i] <= 2 ? s[i - 1] - 30000 : s[i - 1]);
        if (step < 0 || step > 2)
            broken = i;
    }
    EXPECT_EQ(0u, broken) << s[broken - (broken > 0)] << " then " << s[broken];
}

INSTANTIATE_TEST_SUITE_P(Pauses, WaveOutputPause, testing::Range(size_t{0}, std::size(c_pauses)),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return std::string(c_pauses[info.param].name); });

// Other applications' audio takes the music to silence in half a second while the effects go on at
// their level; when it stops the music comes back over a second and a half.
TEST_F(WaveOutput, OtherAudioFadesTheMusicAroundTheEffects)
{
    const int music = 8000;
    const int effect = 4000;
    const Recording recording = Record(
        [&](OpenALMixerOut& output)
        {
            SmartPtr<Voice> song = output.GetMusicMixer()->AddSound(
                AudioTest::SourceOf(AudioTest::Constant(44100, music), 44100, 1, 0));
            SmartPtr<Voice> sound =
                output.AddSound(AudioTest::SourceOf(AudioTest::Constant(44100, effect), 44100, 1, 0));
            const SmartPtr<Voice>& musicVoice = output.GetMusicMixerVoice();
            AudioTest::WaitBlocks(output, 4);
            LinuxAudioSession::SetOtherAudioPlaying(true);
            EXPECT_TRUE(AudioTest::WaitFor([&] { return musicVoice->GetVolume() == 0.0f; }));
            AudioTest::WaitBlocks(output, 4);
            LinuxAudioSession::SetOtherAudioPlaying(false);
            EXPECT_TRUE(AudioTest::WaitFor([&] { return musicVoice->GetVolume() == 1.0f; }));
            AudioTest::WaitBlocks(output, 4);
        });
    LinuxAudioSession::SetOtherAudioPlaying(false);
    const Signal signal = CloseGaps(recording.Channel(0));
    const std::vector<short>& s = signal.samples;
    ASSERT_FALSE(s.empty());
    const int both = music + effect;
    // Each ramp is found by where it crosses half the music's level, which slope and rounding cannot
    // shift; the levels either side and the straight line between them then fix its length.
    const size_t downMiddle = FirstWhere(s, 0, [&](int v) { return v <= effect + music / 2; });
    ASSERT_GT(downMiddle, 11025u);
    const size_t upMiddle = FirstWhere(s, downMiddle + 11025, [&](int v) { return v >= effect + music / 2; });
    ASSERT_LT(upMiddle, s.size());
    const size_t down = downMiddle - 11025, quiet = downMiddle + 11025;
    const size_t up = upMiddle - 33075, back = upMiddle + 33075;
    ASSERT_LT(quiet, up);
    ASSERT_LT(back, s.size());
    EXPECT_LE(LargestDistanceFromLine(s, down, 22050, both, effect), 0.002 * music + 2.0);
    EXPECT_LE(LargestDistanceFromLine(s, up, 66150, effect, both), 0.002 * music + 2.0);
    // The effects held their level throughout, alone while the other audio played.
    const auto level = [&](size_t from, size_t to, int expected)
    {
        int worst = 0;
        for (size_t i = from; i < to && i < s.size(); ++i)
            worst = std::max(worst, std::abs(s[i] - expected));
        return worst;
    };
    EXPECT_LE(level(0, down - 4, both), 1);
    EXPECT_LE(level(quiet + 4, up - 8, effect), 1);
    // The recording stops mid-block, so its last samples can be the silence after the output's end.
    size_t end = s.size();
    while (end > back && s[end - 1] == 0)
        --end;
    EXPECT_LE(level(back + 8, end, both), 1);
    EXPECT_GE(end - back, 2u * 1764u);
}
} // namespace
