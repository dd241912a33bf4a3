// The output thread when no device opens: it stays silent but still runs the block cycle at the
// pace a device would take the blocks, so voices advance, end and release as they would.

#include "engine/audio/audio_test_support.h"
#include "engine/audio/openal_mixer_out.h"
#include "engine/audio/static_sound_source.h"
#include "engine/audio/voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Plinth;
using namespace Plinth::Audio;

namespace
{
TEST(SilentOutput, RunsTheBlockCycleAtRealTimePace)
{
    // No backend of that name exists, so no device opens.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    SmartPtr<OpenALMixerOut> output(AudioTest::Make<OpenALMixerOut>(22050u));
    SmartPtr<ISoundDataSourceCache> data(
        AudioTest::Make<AudioTest::MemorySound>(std::vector<short>(22050, 100), 22050u, 1u));
    SmartPtr<Voice> voice = output->AddSound(SmartPtr<SoundSource>(AudioTest::Make<StaticSoundSource>(data, AsciiString("one second"))));

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(output->HasDevice());
    const unsigned before = output->GetBlocksMixed();
    const auto begun = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const unsigned blocks = output->GetBlocksMixed() - before;
    // 882-frame blocks at 22050 Hz: 25 a second, 10 in 400 ms; the bounds leave room for a busy
    // machine's scheduling, not for a cycle that races or stalls.
    EXPECT_GE(blocks, 5u);
    EXPECT_LE(blocks, 16u);
    // The one-second sound ends about a second after it was added, not at once and not never.
    EXPECT_TRUE(voice->IsAttached());
    while (voice->IsAttached() && std::chrono::steady_clock::now() - begun < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto ended = std::chrono::steady_clock::now() - begun;
    EXPECT_FALSE(voice->IsAttached());
    EXPECT_GT(ended, std::chrono::milliseconds(300));
    EXPECT_LT(ended, std::chrono::milliseconds(2000));

    // Stopping halts the cycle here too.
    output->StopOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const unsigned stopped = output->GetBlocksMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(stopped, output->GetBlocksMixed());
    output->ResumeOutput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (output->GetBlocksMixed() == stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(output->GetBlocksMixed(), stopped);
}
} // namespace
