// The running output thread (OpenAL Soft's null backend): pace, requests from other threads racing
// the block cycle, stopping, interruptions and other applications' audio.

#include "engine/audio/audio_test_support.h"
#include "engine/audio/openal_mixer_out.h"
#include "engine/audio/static_sound_source.h"
#include "engine/audio/voice.h"
#include "engine/platform/audio_session.h"
#include "engine/platform/linux/audio_session_linux.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Plinth;
using namespace Plinth::Audio;
using Clock = std::chrono::steady_clock;

namespace
{
// GoogleTest runs SetUp of a registered environment before the first test, so both variables stand
// before any test constructs an output and OpenAL Soft picks its driver.
class NullBackend : public testing::Environment
{
public:
    void SetUp() override
    {
        // The last argument overwrites a value already set, so a developer's own driver setting
        // cannot send these tests to real hardware.
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }
};
// GoogleTest takes ownership of the environment, so it must not be deleted here. Initialising a
// namespace-scope constant does the registration before main runs the tests.
const testing::Environment* const c_nullBackend = testing::AddGlobalTestEnvironment(new NullBackend);

// A constant-valued sound at 44100, the default rate of Output, so the frame count gives its
// length: 44100 * 20 frames last twenty seconds. Tests pass 0 for loop where the sound should go
// on past its own frames.
SmartPtr<SoundSource> Sound(size_t frames, short value = 1000, unsigned loop = 0xFFFFFFFFu)
{
    return AudioTest::SourceOf(std::vector<short>(frames, value), 44100u, 1u, loop);
}

// Makes an output of the test's own. GetAudioOutputMixer would hand back a live one if any
// existed, whatever rate was asked for.
SmartPtr<OpenALMixerOut> Output(unsigned rate = 44100)
{
    return SmartPtr<OpenALMixerOut>(AudioTest::Make<OpenALMixerOut>(rate));
}

using AudioTest::WaitBlocks;
using AudioTest::WaitFor;

TEST(OutputThread, BlocksAreFortyMillisecondsCappedAt1764Frames)
{
    struct Case
    {
        // At 44100, 40 ms is 44100 * 0.04 = 1764 frames. 48000 would give 1920 and is held to
        // 1764, while 32000 stays under the cap with 1280. A rate of zero must give zero frames.
        unsigned rate, frames;
    } cases[] = {{22050, 882}, {44100, 1764}, {48000, 1764}, {32000, 1280}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.frames, OpenALMixerOut::BlockFrames(c.rate)) << c.rate;
}

TEST(OutputThread, BecomingActiveWithoutAnOutputDoesNothing)
{
    // Both calls come before the output is constructed. The output must then start out running, so
    // an interruption raised earlier leaves nothing behind for it.
    GameBecameActive();
    LinuxAudioSession::RaiseInterruption(AudioSession::kAudioSessionBeginInterruption);
    auto output = Output();
    EXPECT_EQ(static_cast<unsigned>(OpenALMixerOut::c_running), output->GetInterruptionState());
}

TEST(OutputThread, MixesAtTheDevicesPace)
{
    auto output = Output();
    ASSERT_TRUE(WaitFor([&] { return output->GetBlocksMixed() >= 3; }));
    // OpenAL Soft's null output has been seen to refuse to open under the thread sanitizer on a busy
    // machine; the pace without a device is the silent-output test's.
    if (!output->HasDevice())
        GTEST_SKIP() << "OpenAL Soft opened no device here";
    // Counting starts after three blocks are mixed, which keeps the thread's start and the first
    // filling of the queue out of the measured second.
    const unsigned before = output->GetBlocksMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const unsigned blocks = output->GetBlocksMixed() - before;
    // 25 blocks of 40 ms a second, give or take the queue of five and a busy machine's scheduling.
    EXPECT_GE(blocks, 15u);
    EXPECT_LE(blocks, 35u);
    // Every block the thread mixed advanced the graph by one block's frames.
    EXPECT_EQ(0u, output->GetRunningFrameCount() % 1764u);
}

TEST(OutputThread, ASecondRequestReturnsTheLiveOutput)
{
    SmartPtr<AudioMixerOut> first = GetAudioOutputMixer(44100);
    SmartPtr<AudioMixerOut> second = GetAudioOutputMixer(22050);
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(44100u, second->GetSampleRate());
    // Either pointer alone would keep the 44100 output alive, and the third request would get it
    // again. With both cleared, the request builds a new output at 22050.
    first.Clear();
    second.Clear();
    SmartPtr<AudioMixerOut> third = GetAudioOutputMixer(22050);
    EXPECT_EQ(22050u, third->GetSampleRate());
}

TEST(OutputThread, RequestsFromOtherThreadsAreNeverLost)
{
    auto output = Output();
    auto voice = output->AddSound(Sound(44100, 100, 0));
    // The music mixer's own voice counts as one, so two means that the added sound has been taken
    // over as well.
    ASSERT_TRUE(WaitFor([&] { return output->GetActiveVoiceCount() >= 2; }));
    // Each request must survive the mixer's write-back of its own state, however they interleave.
    for (int i = 0; i < 60; ++i)
    {
        // Volume repeats every ten rounds and pitch every three, so sixty rounds go through all
        // thirty pairs twice. Round 14, for example, asks for volume 0.4 and one octave up, a
        // pitch ratio of 2.
        const float volume = static_cast<float>(i % 10) / 10.0f;
        voice->SetVolume(volume);
        const float octaves = static_cast<float>(i % 3) - 1.0f;
        voice->SetPitch(octaves);
        // Two further blocks give the mixer time to take the request and write its own state back
        // before the values are read.
        ASSERT_TRUE(WaitBlocks(*output, 2));
        ASSERT_EQ(volume, voice->GetVolume()) << i;
        // The voice keeps pitch as a ratio, so -1, 0 and 1 octaves read back as 0.5, 1 and 2. The
        // volume is stored as given and can be compared exactly.
        ASSERT_FLOAT_EQ(std::exp2(octaves), voice->GetRequestedState().pitch) << i;
    }
}

TEST(OutputThread, GameThreadsRaceTheRunningOutput)
{
    auto output = Output();
    std::atomic<bool> stop{false};
    // Each thread touches just its own element, so the lists need no lock. They are declared
    // outside the threads so that the voices are still held when the output is emptied at the end.
    std::vector<SmartPtr<Voice>> keep[3];
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([&, t] {
            unsigned seed = 17u + static_cast<unsigned>(t);
            std::vector<SmartPtr<Voice>>& mine = keep[t];
            while (!stop.load())
            {
                // Unsigned arithmetic wraps, which makes this a repeatable generator with its own
                // sequence for each thread. The action is taken from the higher bits, as the low
                // ones repeat after short periods.
                seed = seed * 1103515245u + 12345u;
                const unsigned action = (seed >> 16) % 10;
                if (action < 2 || mine.empty())
                {
                    // Lengths run from 500 to 3499 frames, about 11 to 79 ms, so unlooped voices
                    // often end by themselves within a block or two while other threads still act
                    // on them. Odd seeds loop from frame 0.
                    SmartPtr<Voice> voice = output->AddSound(Sound(500 + (seed >> 20) % 3000, 300, (seed & 1) ? 0 : 0xFFFFFFFFu));
                    voice->SetReleaseWhenSilent((seed & 2) != 0);
                    mine.push_back(voice);
                }
                else
                {
                    SmartPtr<Voice> voice = mine[(seed >> 8) % mine.size()];
                    switch (action)
                    {
                    case 2:
                        voice->FadeVolume(0.0f, 0.05f);
                        break;
                    case 3:
                        voice->SetVolume(1.5f);
                        break;
                    case 4:
                        voice->SetPitch(0.5f);
                        break;
                    case 5:
                        // The reference voice may be the very voice being set, when the index
                        // chosen above is 0, or one that has already left the mixer.
                        voice->SetTime(static_cast<int>(seed % 1000), mine[0]);
                        break;
                    case 6:
                        voice->Restart();
                        break;
                    case 7:
                        voice->SetPaused(!voice->IsPaused());
                        break;
                    case 8:
                        output->AddVoice(voice);
                        break;
                    // Actions 0 and 1 took the adding branch, so this is action 9 alone.
                    default:
                        output->RemoveVoice(voice);
                        break;
                    }
                    (void)voice->GetApproximateTimeSeconds();
                }
                // Dropping the oldest pointer lets go of the test's reference while the mixer may
                // still be playing that voice.
                if (mine.size() > 40)
                    mine.erase(mine.begin());
                // The low eight bits of this generator run through all 256 values in turn, so each
                // thread empties the whole output once in 256 rounds, under the other threads'
                // feet.
                if ((seed & 0xFF) == 0)
                    output->RemoveAllVoices();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    const unsigned before = output->GetBlocksMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    // 1.5 seconds are about 37 blocks. More than 20 shows that the mixer kept going under the load
    // and leaves room for a slow machine.
    EXPECT_GT(output->GetBlocksMixed(), before + 20);
    // Everything can still be let go and the output comes to rest with the music mixer alone.
    output->RemoveAllVoices();
    // Removing all voices takes the music mixer's voice out too, so it is added back and accounts
    // for the single voice expected.
    output->AddVoice(output->GetMusicMixerVoice());
    ASSERT_TRUE(WaitFor([&] { return output->GetActiveVoiceCount() == 1; }));
}

TEST(OutputThread, StoppedOutputKeepsItsVoicesWhereTheyWere)
{
    auto output = Output();
    // Twenty seconds are far more than the test takes, so the voice cannot reach its end and stand
    // still for that reason.
    auto voice = output->AddSound(Sound(44100 * 20));
    ASSERT_TRUE(WaitBlocks(*output, 3));
    output->StopOutput();
    ASSERT_TRUE(WaitFor([&] { return !output->IsContextActive(); }, std::chrono::milliseconds(1000)));
    // Lets a block already under way finish before the count and the time are noted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned blocks = output->GetBlocksMixed();
    const float time = voice->GetApproximateTimeSeconds();
    // A running output would mix about seven blocks in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(blocks, output->GetBlocksMixed());
    EXPECT_EQ(time, voice->GetApproximateTimeSeconds());
    output->ResumeOutput();
    ASSERT_TRUE(WaitBlocks(*output, 3));
    EXPECT_GT(voice->GetApproximateTimeSeconds(), time);
    // The upper bound shows that the voice went on from where it stood instead of jumping ahead.
    EXPECT_LT(voice->GetApproximateTimeSeconds(), time + 1.5f);
}

TEST(OutputThread, InterruptionsStopTheOutputUntilResumed)
{
    auto output = Output();
    ASSERT_TRUE(WaitBlocks(*output, 2));
    EXPECT_EQ(static_cast<unsigned>(AudioSession::kAudioSessionCategory_AmbientSound), LinuxAudioSession::GetCategory());
    EXPECT_TRUE(LinuxAudioSession::IsActive());

    // The platform's thread raises the interruption and is held until the mixer let the device go.
    std::thread platform([] { LinuxAudioSession::RaiseInterruption(AudioSession::kAudioSessionBeginInterruption); });
    // RaiseInterruption returns after the mixer has answered, so the state can be checked straight
    // after the join without waiting for it.
    platform.join();
    EXPECT_EQ(static_cast<unsigned>(OpenALMixerOut::c_interrupted), output->GetInterruptionState());
    EXPECT_FALSE(output->IsContextActive());
    const unsigned blocks = output->GetBlocksMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(blocks, output->GetBlocksMixed());

    // Becoming active resumes without waiting for the interruption's end.
    GameBecameActive();
    ASSERT_TRUE(WaitFor([&] { return output->GetInterruptionState() == OpenALMixerOut::c_running; }));
    ASSERT_TRUE(WaitBlocks(*output, 2));

    std::thread again([] {
        LinuxAudioSession::RaiseInterruption(AudioSession::kAudioSessionBeginInterruption);
        // Stands for the platform switching the session off during an interruption. The end of the
        // interruption must switch it on again within the call, as the check after the join does
        // not wait.
        LinuxAudioSession::SetActive(false);
        LinuxAudioSession::RaiseInterruption(AudioSession::kAudioSessionEndInterruption);
    });
    again.join();
    EXPECT_TRUE(LinuxAudioSession::IsActive());
    ASSERT_TRUE(WaitFor([&] { return output->GetInterruptionState() == OpenALMixerOut::c_running; }));
    ASSERT_TRUE(WaitBlocks(*output, 2));
    // Other states are ignored.
    LinuxAudioSession::RaiseInterruption(7);
    EXPECT_EQ(static_cast<unsigned>(OpenALMixerOut::c_running), output->GetInterruptionState());
}

TEST(OutputThread, TheInterruptionListenersWaitIsBounded)
{
    auto output = Output();
    ASSERT_TRUE(WaitBlocks(*output, 2));
    // With the block step held, the mixer thread cannot answer; the platform's thread still returns.
    output->GetOutputLock().Enter();
    // Gives the mixer thread time to come to the lock and stand there before the interruption is
    // raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto begun = Clock::now();
    std::thread platform([] { LinuxAudioSession::RaiseInterruption(AudioSession::kAudioSessionBeginInterruption); });
    platform.join();
    const auto waited = Clock::now() - begun;
    output->GetOutputLock().Leave();
    // The lower bound, with 100 ms of slack, shows that the listener really waited for an answer;
    // the upper one shows that it gave up.
    EXPECT_GE(waited, std::chrono::milliseconds(OpenALMixerOut::c_interruptionWaitMilliseconds - 100));
    EXPECT_LT(waited, std::chrono::milliseconds(OpenALMixerOut::c_interruptionWaitMilliseconds + 1000));
    // The request outlives the listener's wait: once the lock is free, the mixer thread still
    // carries out the interruption.
    ASSERT_TRUE(WaitFor([&] { return output->GetInterruptionState() == OpenALMixerOut::c_interrupted; }));
    GameBecameActive();
    ASSERT_TRUE(WaitFor([&] { return output->GetInterruptionState() == OpenALMixerOut::c_running; }));
}

TEST(OutputThread, OtherAudioFadesTheMusicButNotTheEffects)
{
    auto output = Output();
    // The song plays inside the music mixer and the effect directly in the output, so fading the
    // music mixer's voice silences the one without touching the other.
    SmartPtr<Voice> song = output->GetMusicMixer()->AddSound(Sound(44100 * 20, 1000, 0));
    SmartPtr<Voice> effect = output->AddSound(Sound(44100 * 20, 1000, 0));
    SmartPtr<Voice> music = output->GetMusicMixerVoice();
    ASSERT_TRUE(WaitBlocks(*output, 3));
    EXPECT_EQ(1.0f, music->GetVolume());

    LinuxAudioSession::SetOtherAudioPlaying(true);
    const auto begun = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return music->GetVolume() == 0.0f; }));
    const auto faded = Clock::now() - begun;
    // More than 250 ms means the volume was faded and not cut at once.
    EXPECT_GT(faded, std::chrono::milliseconds(250));
    EXPECT_LT(faded, std::chrono::milliseconds(2000));
    EXPECT_TRUE(output->IsOtherAudioPlaying());
    EXPECT_EQ(1.0f, effect->GetVolume());
    EXPECT_TRUE(effect->IsAttached());
    // The song stays attached at zero volume, so it is still there when the music returns.
    EXPECT_TRUE(song->IsAttached());

    LinuxAudioSession::SetOtherAudioPlaying(false);
    // The first wait sees the fade back begin, the second sees it reach full volume.
    ASSERT_TRUE(WaitFor([&] { return music->GetVolume() > 0.0f; }));
    ASSERT_TRUE(WaitFor([&] { return music->GetVolume() == 1.0f; }, std::chrono::milliseconds(3000)));
}
} // namespace
