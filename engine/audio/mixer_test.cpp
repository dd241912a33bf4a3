// The mixer graph driven block by block: the angle law, exact sums, block ranges and pitch stepping,
// the output's limiter, the voice lists, sub-mixer volume folding, and voices' fades, loops, seeks
// and volumes.

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/mixer_registry.h"
#include "engine/audio/mixer_test_support.h"
#include "engine/audio/static_sound_source.h"
#include "engine/audio/voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Audio;
using AudioTest::MemorySound;
using AudioTest::TestOutput;

namespace
{
SmartPtr<SoundSource> Sound(std::vector<short> samples, unsigned channels = 1, unsigned loop = 0xFFFFFFFFu,
                            unsigned rate = 44100, const char* name = "test")
{
    SmartPtr<ISoundDataSourceCache> data(AudioTest::Make<MemorySound>(std::move(samples), rate, channels, loop));
    return SmartPtr<SoundSource>(AudioTest::Make<StaticSoundSource>(data, AsciiString(name)));
}

SmartPtr<TestOutput> Output(bool music = false)
{
    return SmartPtr<TestOutput>(AudioTest::Make<TestOutput>(44100, music));
}

unsigned Position(const SmartPtr<Voice>& voice)
{
    return voice->GetAdvancer()->GetPosition();
}

// ------------------------------------------------------------------ angle law

TEST(MixerAngleLaw, GainStepsByWholeRadiansAndAnyAngleEnds)
{
    struct Case
    {
        float angle, channel, gain;
    } cases[] = {
        {0.0f, 0.0f, 1.0f},     {0.99f, 0.0f, 1.0f},     {1.5f, 0.0f, 0.7551f},  {2.094f, 0.0f, 0.3251f},
        {3.1f, 0.0f, 0.0798f},  {6.0f, 0.0f, 1.0f},      {-1.5f, 0.0f, 0.7551f}, {-6.0f, 0.0f, 1.0f},
        {1.0471967f, -1.0471967f, 0.3251f},             {12.6f, 0.0f, 1.0f},    {9.5f, 0.0f, 0.0798f},
        // A whole turn is below float precision here; the remainder still ends at once.
        {1e30f, 0.0f, -1.0f},   {-3e38f, 0.0f, -1.0f},
        // Without a finite angle the sound is undirected: full gain on every channel.
        {std::numeric_limits<float>::infinity(), 0.0f, 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f},
    };
    const auto begun = std::chrono::steady_clock::now();
    for (const Case& c : cases)
    {
        const float gain = AudioMixerBase::CalculateVolumeFromAngle(c.angle, c.channel);
        if (c.gain < 0.0f)
            EXPECT_TRUE(gain == 1.0f || std::fabs(gain - 0.7551f) < 1e-3f || std::fabs(gain - 0.3251f) < 1e-3f ||
                        std::fabs(gain - 0.0798f) < 1e-3f)
                << c.angle << " gives " << gain;
        else
            EXPECT_NEAR(c.gain, gain, 1e-3f) << c.angle << " against " << c.channel;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1));
}

// ------------------------------------------------------------------ block arithmetic

// A mixer with a paused mono voice, so its mono buffer exists and MixMono can be called directly.
struct DirectMix
{
    SmartPtr<TestOutput> out = Output();
    SmartPtr<Voice> holder;

    explicit DirectMix(unsigned frames = 1764)
    {
        holder = out->AddSound(Sound(std::vector<short>(10, 0)));
        holder->SetPaused(true);
        out->UpdateState();
        out->MixVoices(frames, true);
    }
};

TEST(MixerBlock, MonoMixesOnlyTheBlocksRangeAndSumsInFull)
{
    struct Case
    {
        unsigned start, frames, mixed;
    } cases[] = {{400, 600, 600}, {1700, 600, 64}, {1764, 10, 0}, {5000, 10, 0}, {0, 1764, 1764}};
    const std::vector<short> ones(2000, 1000);
    for (const Case& c : cases)
    {
        DirectMix mix;
        mix.out->MixMono(c.start, c.frames, 1, ones.data(), 1.0f, 0.0f, 1.0f, 0.0f);
        unsigned mixed = 0;
        for (unsigned f = 0; f < 1764; ++f)
            mixed += mix.out->GetMonoBuffer()[f] == 1000;
        EXPECT_EQ(c.mixed, mixed) << c.start << "+" << c.frames;
    }

    // Two full-scale samples add up past 16 bits without saturating or wrapping: the output's limiter
    // alone brings the sum into range.
    const short extremes[2] = {32767, -32768};
    for (short value : extremes)
    {
        DirectMix mix;
        const std::vector<short> data(1764, value);
        mix.out->MixMono(0, 1764, 1, data.data(), 1.0f, 0.0f, 1.0f, 0.0f);
        mix.out->MixMono(0, 1764, 1, data.data(), 1.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(2 * value, mix.out->GetMonoBuffer()[0]);
        EXPECT_EQ(2 * value, mix.out->GetMonoBuffer()[1763]);
    }
}

TEST(MixerBlock, PitchStepsThroughNearestSamples)
{
    struct Case
    {
        float pitch;
        unsigned stride;
        std::vector<short> expected;
    } cases[] = {
        {2.0f, 1, {0, 2, 4, 6, 8, 10}},
        {0.5f, 1, {0, 0, 1, 1, 2, 2}},
        {1.0f, 2, {0, 2, 4, 6, 8, 10}},
        {1.5f, 1, {0, 1, 3, 4, 6, 7}},
    };
    const std::vector<short> ramp = AudioTest::Ramp(100);
    for (const Case& c : cases)
    {
        DirectMix mix;
        mix.out->MixMono(0, 6, c.stride, ramp.data(), 1.0f, 0.0f, c.pitch, 0.0f);
        std::vector<short> got(mix.out->GetMonoBuffer(), mix.out->GetMonoBuffer() + 6);
        EXPECT_EQ(c.expected, got) << c.pitch;
    }
}

TEST(MixerBlock, VolumeRampsStepInFinerThanSixteenSixteenPerFrame)
{
    // Steps of a fraction of 2^-16 a frame, as every fade longer than a few seconds takes: truncated
    // to 16.16 they would be 1 (a third slow) or 0 (no ramp at all within the block).
    struct Case
    {
        double stepsOf16; // the ramp's change per frame in units of 2^-16
    } cases[] = {{16.0}, {1.5}, {0.75}};
    const std::vector<short> full(1764, 20000);
    for (const Case& c : cases)
    {
        DirectMix mix;
        mix.out->MixMono(0, 1764, 1, full.data(), 0.0f, static_cast<float>(c.stepsOf16 * 44100.0 / 65536.0), 1.0f, 0.0f);
        const unsigned frames[] = {0, 1, 1000, 1763};
        for (unsigned f : frames)
            EXPECT_NEAR(c.stepsOf16 * f * 20000 / 65536, mix.out->GetMonoBuffer()[f], 1.0) << c.stepsOf16 << " " << f;
    }
}

// ------------------------------------------------------------------ the output's limiter

// Square waves at full scale, all in phase, are the loudest pile-up voices can make.
std::vector<short> FullScaleSquare(unsigned frames, unsigned period, unsigned channels)
{
    std::vector<short> samples;
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            samples.push_back(f % period < period / 2 ? 32767 : -32768);
    return samples;
}

TEST(OutputLimiter, SumsUpToTheCeilingPassSampleForSample)
{
    // Three voices that sum to the ceiling exactly; then a fourth takes the sum far down.
    auto out = Output();
    out->AddSound(Sound(std::vector<short>(4000, 10000)));
    out->AddSound(Sound(std::vector<short>(4000, 10000)));
    out->AddSound(Sound(std::vector<short>(4000, AudioMixerOut::c_ceiling - 20000)));
    out->RunBlock(1000);
    for (unsigned f = 0; f < 1000; f += 37)
        EXPECT_EQ(AudioMixerOut::c_ceiling, out->Left(f)) << f;
    out->AddSound(Sound(std::vector<short>(4000, -30000)));
    out->RunBlock(1000);
    for (unsigned f = 0; f < 1000; f += 37)
        EXPECT_EQ(AudioMixerOut::c_ceiling - 30000, out->Right(f)) << f;
}

TEST(OutputLimiter, ThirtyTwoVoicesAtFullScaleNeverReachIt)
{
    for (unsigned channels : {1u, 2u})
    {
        auto out = Output();
        std::vector<SmartPtr<Voice>> voices;
        for (int i = 0; i < 32; ++i)
            voices.push_back(out->AddSound(Sound(FullScaleSquare(44100, 100, channels), channels)));
        int loudest = 0, quietest = 0;
        bool followsTheSum = true;
        for (int block = 0; block < 20; ++block)
        {
            out->RunBlock(1764);
            for (unsigned f = 0; f < 1764; ++f)
            {
                for (unsigned c = 0; c < 2; ++c)
                {
                    const int sample = out->GetChannels()[f * 2 + c];
                    const int64_t sum = out->GetChannelMix()[f * 2 + c];
                    loudest = std::max(loudest, sample);
                    quietest = std::min(quietest, sample);
                    followsTheSum = followsTheSum && (sum > 0) == (sample > 0) && (sum < 0) == (sample < 0);
                }
            }
        }
        EXPECT_EQ(32u, out->GetActiveVoiceCount()) << channels;
        // The sum is about 32 times full scale; the output stays inside it, as loud as it may be (the
        // gain's last bit rounds down).
        EXPECT_LE(loudest, AudioMixerOut::c_ceiling) << channels;
        EXPECT_GE(loudest, AudioMixerOut::c_ceiling - 1) << channels;
        EXPECT_GE(quietest, -AudioMixerOut::c_ceiling) << channels;
        EXPECT_LT(quietest, -AudioMixerOut::c_ceiling * 9 / 10) << channels;
        EXPECT_TRUE(followsTheSum) << channels;
    }
}

TEST(OutputLimiter, TheGainComesBackSmoothlyAfterAPileUp)
{
    auto out = Output();
    for (int i = 0; i < 32; ++i)
        out->AddSound(Sound(FullScaleSquare(8820, 100, 1)));
    out->AddSound(Sound(std::vector<short>(44100 * 3, 1000)));
    // 0.2 s of the pile-up, then the steady voice alone.
    for (int block = 0; block < 5; ++block)
        out->RunBlock(1764);
    out->RunBlock(1764);
    const short justAfter = out->Left(0);
    EXPECT_GT(justAfter, 0);
    EXPECT_LT(justAfter, 1000);
    // No step back up: the level climbs a little at every frame.
    for (unsigned f = 1; f < 1764; ++f)
        ASSERT_LE(out->Left(f) - out->Left(f - 1), 1) << f;
    EXPECT_GT(out->Left(1763), justAfter);
    // Within about ten time constants it is at the voice's own level, exactly.
    for (int block = 0; block < 40; ++block)
        out->RunBlock(1764);
    EXPECT_EQ(1000, out->Left(0));
    EXPECT_EQ(1000, out->Right(1763));
}

// ------------------------------------------------------------------ voice lists

TEST(MixerVoices, RequestsTakeEffectAtTheNextUpdate)
{
    auto out = Output();
    auto voice = SmartPtr<Voice>(AudioTest::Make<Voice>(Sound(std::vector<short>(5000, 1000))));

    // Added and removed before the mixer looked: never plays.
    out->AddVoice(voice);
    EXPECT_TRUE(voice->IsAttached());
    out->RemoveVoice(voice);
    EXPECT_FALSE(voice->IsAttached());
    out->RunBlock(100);
    EXPECT_EQ(0u, out->GetActiveVoiceCount());
    EXPECT_EQ(0, out->Left(0));

    // A second play before the mixer took the first over is still one voice.
    out->AddVoice(voice);
    out->AddVoice(voice);
    out->RunBlock(100);
    EXPECT_EQ(1u, out->GetActiveVoiceCount());
    EXPECT_EQ(1000, out->Left(0));
    EXPECT_EQ(voice.GetPtr()->GetMixer(), out.GetPtr());
    // And again while it plays.
    out->AddVoice(voice);
    out->RunBlock(100);
    EXPECT_EQ(1u, out->GetActiveVoiceCount());
    EXPECT_EQ(1000, out->Left(0));

    // After removing everything, a voice added before the next update still joins.
    auto other = SmartPtr<Voice>(AudioTest::Make<Voice>(Sound(std::vector<short>(5000, 7))));
    out->RemoveAllVoices();
    EXPECT_FALSE(voice->IsAttached());
    out->AddVoice(other);
    out->RunBlock(100);
    EXPECT_EQ(1u, out->GetActiveVoiceCount());
    EXPECT_EQ(7, out->Left(0));
    EXPECT_EQ(nullptr, voice->GetMixer());

    // Removed and added back within one block: it stays (removals go first) and keeps playing.
    out->RemoveVoice(other);
    out->AddVoice(other);
    out->RunBlock(100);
    out->RunBlock(100);
    EXPECT_EQ(1u, out->GetActiveVoiceCount());
    EXPECT_EQ(7, out->Left(0));

    out->AddVoice(SmartPtr<Voice>());
    out->RemoveVoice(SmartPtr<Voice>());
    out->RunBlock(100);
    EXPECT_EQ(1u, out->GetActiveVoiceCount());
}

TEST(MixerVoices, StereoDataStandsAtItsChannelAngles)
{
    auto out = Output();
    std::vector<short> stereo;
    for (int i = 0; i < 3000; ++i)
    {
        stereo.push_back(10000);
        stereo.push_back(0);
    }
    out->AddSound(Sound(stereo, 2));
    out->RunBlock(64);
    EXPECT_EQ(10000, out->Left(10));
    EXPECT_NEAR(3251, out->Right(10), 2);
    EXPECT_TRUE(out->HasMultiChannelVoices());

    // A mono sound without a direction plays at full gain on both sides.
    auto mono = Output();
    mono->AddSound(Sound(std::vector<short>(3000, -1234)));
    mono->RunBlock(64);
    EXPECT_EQ(-1234, mono->Left(5));
    EXPECT_EQ(-1234, mono->Right(5));
}

TEST(MixerVoices, DirectionalVoicesUseTheAngleLawAndIgnoreNonFiniteAngles)
{
    struct Case
    {
        float angle, gain;
        int left, right;
    } cases[] = {
        {-1.0471967f, 1.0f, 8000, 2601},
        {1.0471967f, 0.5f, 1300, 4000},
        {0.0f, 1.0f, 6041, 6041},
        {std::numeric_limits<float>::infinity(), 1.0f, 8000, 8000},
        {std::numeric_limits<float>::quiet_NaN(), 2.0f, 8000, 8000},
    };
    for (const Case& c : cases)
    {
        auto out = Output();
        SmartPtr<VoiceDirectional> voice(AudioTest::Make<VoiceDirectional>(Sound(std::vector<short>(3000, 8000))));
        voice->SetDirection(c.angle, c.gain);
        out->AddVoice(SmartPtr<Voice>(voice));
        out->RunBlock(32);
        EXPECT_NEAR(c.left, out->Left(3), 2) << c.angle;
        EXPECT_NEAR(c.right, out->Right(3), 2) << c.angle;
    }
}

// ------------------------------------------------------------------ voices

TEST(Voices, VolumesAreHeldToTheUnitRange)
{
    struct Case
    {
        float requested, held;
    } cases[] = {{0.5f, 0.5f},
                 {2.0f, 1.0f},
                 {-1.0f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases)
    {
        auto out = Output();
        // At twice this the sample is still below the output's ceiling, so a volume that was not held
        // would show.
        auto voice = out->AddSound(Sound(std::vector<short>(3000, 15000)));
        voice->SetVolume(c.requested);
        EXPECT_EQ(c.held, voice->GetVolume()) << c.requested;
        out->RunBlock(16);
        EXPECT_GE(out->Left(4), 0) << c.requested;
        EXPECT_NEAR(15000 * c.held, out->Left(4), 1) << c.requested;

        voice->SetVolume(c.requested, c.requested, 1.0f);
        EXPECT_EQ(c.held, voice->GetRequestedState().volumeTarget);
        voice->FadeVolume(c.requested, 0.25f);
        EXPECT_EQ(c.held, voice->GetRequestedState().volumeTarget);
    }
}

TEST(Voices, FadesReachTheirTargetAndReleaseWhenSilent)
{
    for (bool release : {true, false})
    {
        auto out = Output();
        auto voice = out->AddSound(Sound(std::vector<short>(100000, 1000)));
        voice->SetVolume(0.8f);
        voice->SetReleaseWhenSilent(release);
        out->RunBlock(441);
        voice->FadeVolume(0.0f, 0.5f);
        // The fade is taken over at this block's update; 49 more advances leave it short of 0.
        out->RunBlock(441);
        for (int i = 0; i < 49; ++i)
            out->RunBlock(441);
        EXPECT_EQ(1u, out->GetActiveVoiceCount());
        EXPECT_GT(voice->GetVolume(), 0.0f);
        // The 50th advance is half a second: silent, and released when asked to be.
        out->RunBlock(441);
        EXPECT_EQ(release ? 0u : 1u, out->GetActiveVoiceCount()) << release;
        if (!release)
        {
            EXPECT_EQ(0.0f, voice->GetVolume());
        }
        EXPECT_EQ(0, out->Left(100));
        EXPECT_EQ(release, !voice->IsAttached());
    }

    // A fade's progress is visible to the game thread, and a ramp inside a block splits it there.
    auto out = Output();
    auto voice = out->AddSound(Sound(std::vector<short>(100000, 10000)));
    out->RunBlock(100);
    voice->SetVolume(1.0f, 0.0f, 0.01f);
    out->RunBlock(1764);
    EXPECT_NEAR(10000, out->Left(0), 1);
    EXPECT_NEAR(5000, out->Left(220), 40);
    EXPECT_EQ(0, out->Left(500));
    out->RunBlock(441);
    EXPECT_EQ(0.0f, voice->GetVolume());
}

TEST(Voices, PitchChangesConsumption)
{
    struct Case
    {
        float octaves;
        unsigned consumed;
    } cases[] = {{0.0f, 1000}, {1.0f, 2000}, {-1.0f, 500}, {100.0f, 1024000}, {-100.0f, 0}};
    for (const Case& c : cases)
    {
        auto out = Output();
        auto voice = out->AddSound(Sound(std::vector<short>(2000000, 1)));
        voice->SetPitch(c.octaves);
        out->RunBlock(1000);
        out->RunBlock(1000);
        EXPECT_EQ(c.consumed, Position(voice)) << c.octaves;
    }
}

TEST(Voices, LoopsWrapByRemainder)
{
    struct Case
    {
        unsigned length, loop;
        uint64_t advanced;
        unsigned position;
        bool playing;
    } cases[] = {
        {1000, 200, 1100, 300, true},
        {1000, 200, 999, 999, true},
        {1000, 200, 1000, 200, true},
        {1000, 999, 5000, 999, true},
        {1000, 0, 0x7FFFFFFF, 0x7FFFFFFFu % 1000, true},
        {1000, 200, 0x7FFFFFFF, 200 + (0x7FFFFFFFu - 1000) % 800, true},
        {1000, 0xFFFFFFFFu, 1000, 1000, false},
        {1000, 1000, 1500, 1500, false},
    };
    for (const Case& c : cases)
    {
        auto source = Sound(std::vector<short>(c.length, 1), 1, c.loop);
        ISoundAdvancer* advancer = source->CreateAdvancer();
        const auto begun = std::chrono::steady_clock::now();
        bool playing = true;
        for (uint64_t left = c.advanced; left > 0;)
        {
            const unsigned step = static_cast<unsigned>(std::min<uint64_t>(left, 0x7FFFFFFFu));
            playing = advancer->Advance(step);
            left -= step;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(100));
        EXPECT_EQ(c.position, advancer->GetPosition()) << c.length << "/" << c.loop << "+" << c.advanced;
        EXPECT_EQ(c.playing, playing);
        source->DestroyAdvancer(advancer);
    }
}

TEST(Voices, LoopingSoundsMixAcrossTheirEnd)
{
    // Samples 0..99, looping back to 40: a 130-frame block reads 0..99, then 40..69.
    auto out = Output();
    auto voice = out->AddSound(Sound(AudioTest::Ramp(100), 1, 40));
    out->RunBlock(130);
    for (unsigned f = 0; f < 100; ++f)
        ASSERT_EQ(static_cast<short>(f), out->Left(f));
    for (unsigned f = 100; f < 130; ++f)
        ASSERT_EQ(static_cast<short>(40 + f - 100), out->Left(f));
    // A one-frame loop still fills the block and ends.
    auto tight = Output();
    tight->AddSound(Sound(AudioTest::Ramp(10), 1, 9));
    tight->RunBlock(1764);
    EXPECT_EQ(9, tight->Left(1763));

    // A sound that does not loop ends and leaves its mixer.
    auto once = Output();
    auto shortVoice = once->AddSound(Sound(std::vector<short>(150, 5)));
    once->RunBlock(100);
    EXPECT_EQ(5, once->Left(99));
    once->RunBlock(100);
    EXPECT_EQ(5, once->Left(49));
    EXPECT_EQ(0, once->Left(50));
    once->RunBlock(100);
    EXPECT_EQ(0u, once->GetActiveVoiceCount());
    EXPECT_FALSE(shortVoice->IsAttached());
}

TEST(Voices, SeekRestartAndSync)
{
    auto out = Output();
    auto source = Sound(AudioTest::Ramp(20000), 1, 0);
    auto first = out->AddSound(source);
    out->RunBlock(1000);
    out->RunBlock(1000);
    ASSERT_EQ(1000u, Position(first));

    // A new voice set to the other's time starts where that one is.
    auto second = SmartPtr<Voice>(AudioTest::Make<Voice>(source));
    second->SetTime(0, first);
    out->AddVoice(second);
    out->RunBlock(500);
    EXPECT_EQ(Position(first), Position(second));
    EXPECT_EQ(2 * static_cast<int>(Position(first)), out->Left(0));

    first->SetTime(-50, SmartPtr<Voice>());
    out->RunBlock(10);
    EXPECT_EQ(0u, Position(first));
    first->SetTimeSeconds(0.25f, SmartPtr<Voice>());
    out->RunBlock(10);
    EXPECT_EQ(11025u, Position(first));
    first->SetTimeSeconds(1e30f, SmartPtr<Voice>());
    out->RunBlock(10);
    EXPECT_LT(Position(first), 20000u);
    first->Restart();
    EXPECT_EQ(0.0f, first->GetApproximateTimeSeconds());
    out->RunBlock(10);
    EXPECT_EQ(0u, Position(first));
}

TEST(Voices, ApproximateTimeFollowsAdvancedFrames)
{
    auto out = Output();
    auto voice = out->AddSound(Sound(std::vector<short>(100000, 1)));
    for (int i = 0; i < 26; ++i)
        out->RunBlock(1764);
    // The position is read at each update: 25 advanced blocks are 44100 frames.
    EXPECT_FLOAT_EQ(1.0f, voice->GetApproximateTimeSeconds());
    voice->SetPaused(true);
    out->RunBlock(1764);
    out->RunBlock(1764);
    EXPECT_FLOAT_EQ(1.04f, voice->GetApproximateTimeSeconds());
    EXPECT_EQ(0, out->Left(0));
    voice->SetPaused(false);
    out->RunBlock(1764);
    EXPECT_EQ(1, out->Left(0));
}

// ------------------------------------------------------------------ sub-mixers

TEST(SubMixers, VoicesMixStraightIntoTheParentWithBothRampsMultiplied)
{
    auto out = Output(true);
    SmartPtr<AudioMixer> music = out->GetMusicMixer();
    ASSERT_TRUE(music);
    auto song = music->AddSound(Sound(std::vector<short>(100000, 20000)));
    out->RunBlock(64);
    out->RunBlock(64);
    EXPECT_EQ(44100u, music->GetSampleRate());
    EXPECT_EQ(2u, music->GetChannelCount());
    EXPECT_EQ(20000, out->Left(10));
    EXPECT_EQ(20000, out->Right(10));

    // The music mixer's voice at half volume and the song at half volume: a quarter.
    out->GetMusicMixerVoice()->SetVolume(0.5f);
    song->SetVolume(0.5f);
    out->RunBlock(64);
    EXPECT_NEAR(5000, out->Left(10), 1);

    // Both fading to 0 over 1 s from 0.5: the product falls as (0.5 - t/2)^2, frame by frame (within
    // a block along the straight line between the block's ends).
    out->GetMusicMixerVoice()->FadeVolume(0.0f, 1.0f);
    song->FadeVolume(0.0f, 1.0f);
    const auto product = [](double t) { return 20000.0 * (0.5 - t / 2) * (0.5 - t / 2); };
    for (int block = 0; block < 20; ++block)
    {
        out->RunBlock(1764);
        const double t = block * 1764 / 44100.0;
        EXPECT_NEAR(product(t), out->Left(0), 2.0) << block;
        EXPECT_NEAR(product(t + 1763 / 44100.0), out->Right(1763), 3.0) << block;
        EXPECT_NEAR((product(t) + product(t + 0.04)) / 2, out->Left(882), 3.0) << block;
    }
    // A fast ramp moves within the block, linear in the product of the two volumes.
    out->GetMusicMixerVoice()->SetVolume(1.0f, 0.0f, 0.1f);
    song->SetVolume(1.0f);
    out->RunBlock(1764);
    EXPECT_NEAR(20000, out->Left(0), 2);
    // -10 per second: 1000 frames in, 10000/44100 of the way down.
    EXPECT_NEAR(20000.0 * (1.0 - 1000 * 10.0 / 44100), out->Left(1000), 3);
    // A sub-mixer cannot be positioned, and reports no position.
    EXPECT_EQ(0xFFFFFFFFu, music->GetPosition());
    EXPECT_EQ(music.GetPtr(), music->GetMixer());
}

// ------------------------------------------------------------------ registry

class RecordingSink : public Tracking::IMixerViewerSink
{
public:
    void Send(const char* message, const Tracking::Record& record) override
    {
        messages.push_back(std::string(message) + ":" + record.name._GetPtr());
    }
    std::vector<std::string> messages;
};

TEST(MixerRegistry, VoicesReportTheirLife)
{
    RecordingSink sink;
    Tracking::MixerRegistry::GetInstance().SetViewerSink(&sink);
    {
        auto out = Output(true);
        auto voice = out->AddSound(Sound(std::vector<short>(200, 1), 1, 0xFFFFFFFFu, 44100, "blip"));
        out->RunBlock(100);
        Tracking::Record record;
        ASSERT_TRUE(Tracking::MixerRegistry::GetInstance().FindRecord(voice.GetPtr(), record));
        EXPECT_EQ(out.GetPtr(), record.parent);
        EXPECT_FALSE(record.isMixer);
        voice->SetVolume(0.5f);
        out->RunBlock(100);
        out->RunBlock(100);
        EXPECT_FALSE(Tracking::MixerRegistry::GetInstance().FindRecord(voice.GetPtr(), record));
    }
    Tracking::MixerRegistry::GetInstance().SetViewerSink(nullptr);
    const std::vector<std::string> expected = {"newMixer:Output Mixer", "newMixer:Music Mixer", "newVoice:blip",
                                               "stateChange:blip", "removed:blip"};
    ASSERT_GE(sink.messages.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(sink.messages.begin(), sink.messages.begin() + 5));
}
} // namespace

namespace
{
// Reads outside the data are caught by the sanitizers; the data is exactly as long as the sound.
TEST(Voices, PitchedLoopsNeverReadPastTheirData)
{
    const float octaves[] = {0.5f, 1.0f, -0.5f, 2.0f, 0.0f};
    const unsigned lengths[] = {2, 7, 590, 1000};
    for (float octave : octaves)
        for (unsigned length : lengths)
            for (unsigned loop : {0u, length / 2, length - 1})
            {
                auto out = Output();
                auto voice = out->AddSound(Sound(AudioTest::Ramp(length), 1, loop));
                voice->SetPitch(octave);
                for (int i = 0; i < 6; ++i)
                    out->RunBlock(1764);
                voice->FadeVolume(0.0f, 0.01f);
                out->RunBlock(1764);
                ASSERT_LT(Position(voice), length);
            }
}
} // namespace
