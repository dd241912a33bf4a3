// The game's effect channels over the real sound manager on OpenAL Soft's null device, playing the
// built content's effects; and the loudest mix they can make, on an output driven block by block.

#include "game/core/game_sound.h"

#include "engine/audio/mixer_test_support.h"
#include "engine/audio/plinth_sound.h"
#include "engine/audio/sound_cache.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace
{
// OpenAL Soft reads these variables when it starts, so they must be set before a fixture
// initialises the sound manager. GoogleTest runs an environment's SetUp ahead of the first test.
class NullDevice : public testing::Environment
{
public:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }
};
// Registered while globals are initialised, before the tests run. GoogleTest takes ownership and
// deletes the object.
const testing::Environment* const c_nullDevice = testing::AddGlobalTestEnvironment(new NullDevice);

// Both numbers are positions in GameSound::effects and must follow any renumbering there. A
// looping effect keeps its channel busy without the test depending on time.
constexpr int c_held = 145;  // "magnet_loop": loops until stopped
constexpr int c_short = 102; // "coin_pickup_1"

// Shared by both fixtures. Each SetUp puts it back to true, since a test may leave it false.
bool s_effectsReady = true;

// The main menu's flag, as the test sets it.
struct Menu : GameScreens
{
    bool AreEffectsReady() override { return s_effectsReady; }
} s_menu;

class GameSoundTest : public testing::Test
{
protected:
    // The order matters: the content must be reachable before sounds are loaded from it, and the
    // manager must be running before GameSound asks it for its channels' sounds.
    void SetUp() override
    {
        m_content = new Plinth::FileSystem_Direct();
        m_content->Initialise(GRAVE_RUNNER_CONTENT_DIR, true);
        FileManager::GetInstance()->AddSystem(m_content, 0x50DDu, 1);
        ASSERT_TRUE(Manager().Initialise("sound", 524288, 0, 44100));
        SetGameScreens(&s_menu);
        s_effectsReady = true;
        m_sound = std::make_unique<GameSound>(Manager());
    }
    void TearDown() override
    {
        // Goes first because the destructor hands the channels' sounds back to the manager, which
        // Destroy then shuts down.
        m_sound.reset();
        SetGameScreens(nullptr);
        Manager().Destroy();
        Plinth::SoundCache::GetInstance().UnloadAllSounds();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    static Plinth::SoundManagerPAM& Manager() { return Plinth::SoundManagerPAM::GetInstance(); }
    static bool Playing(Plinth::PlinthSound* sound)
    {
        return sound != nullptr && static_cast<Plinth::PlinthSoundPAM*>(sound)->IsPlaying();
    }

    Plinth::FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<GameSound> m_sound;
};

TEST_F(GameSoundTest, ThirtyTwoBusyChannelsRefuseTheNextEffect)
{
    // One sound for each channel, made by the constructor before anything has played.
    EXPECT_EQ(Manager().GetSoundCount(), 32u);
    for (int i = 0; i < GameSound::c_channelCount; ++i)
        ASSERT_NE(m_sound->PlayEffect(c_held, 0), nullptr) << i;
    // With -1 there is no copy limit, so the refusal can come from the full channels alone.
    EXPECT_EQ(m_sound->PlayEffect(c_short, -1), nullptr);
    EXPECT_EQ(m_sound->GetBusyCount(), 32);
    m_sound->KillAll();
    EXPECT_EQ(m_sound->GetBusyCount(), 0);
    // KillAll sets the effect numbers to -1, so no channel is found for this one.
    EXPECT_FALSE(m_sound->IsPlaying(c_held));
    EXPECT_NE(m_sound->PlayEffect(c_short, 0), nullptr);
}

TEST_F(GameSoundTest, NothingPlaysOutsideTheTableOrBeforeTheMenuIsReady)
{
    // The last valid number is 184, so 185 is the first one past the table.
    for (int effect : {-1, 185, 100000})
        EXPECT_EQ(m_sound->PlayEffect(effect, 0), nullptr) << effect;
    s_effectsReady = false;
    EXPECT_EQ(m_sound->PlayEffect(c_short, 0), nullptr);
    EXPECT_EQ(m_sound->GetBusyCount(), 0);
    EXPECT_EQ(m_sound->PlayEffectRnd(5, 4, 0), nullptr);
}

TEST_F(GameSoundTest, TheCopyLimitCountsPlayingCopiesOfOneEffect)
{
    Plinth::PlinthSound* first = m_sound->PlayEffect(c_held, 1);
    ASSERT_TRUE(Playing(first));
    EXPECT_EQ(m_sound->PlayEffect(c_held, 1), nullptr);
    EXPECT_NE(m_sound->PlayEffect(c_short, 1), nullptr); // another effect is not limited
    // One copy is playing and the limit is 2, so this one is accepted and the next one is refused.
    Plinth::PlinthSound* second = m_sound->PlayEffect(c_held, 2);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(m_sound->PlayEffect(c_held, 2), nullptr);
    EXPECT_NE(m_sound->PlayEffect(c_held, 0), nullptr);
    EXPECT_NE(m_sound->PlayEffect(c_held, -1), nullptr);
    EXPECT_TRUE(m_sound->IsValid(first, c_held));
    EXPECT_FALSE(m_sound->IsValid(first, c_short));
    EXPECT_EQ(m_sound->GetFirstValid(first, 140, 150), c_held);
    EXPECT_EQ(m_sound->GetFirstValid(first, 0, 10), -1);

    // Release touches the one channel holding that sound with that effect.
    m_sound->Release(first, c_short);
    EXPECT_TRUE(Playing(first));
    m_sound->Release(first, c_held);
    EXPECT_FALSE(Playing(first));
    EXPECT_FALSE(m_sound->IsValid(first, c_held));
    EXPECT_TRUE(Playing(second));
    // Five effects were started and one was released. Update has not run, so the short effect's
    // channel counts as busy even if its sound has ended.
    EXPECT_EQ(m_sound->GetBusyCount(), 4);
}

TEST_F(GameSoundTest, APausedChannelStaysBusyUntilItIsResumed)
{
    Plinth::PlinthSound* held = m_sound->PlayEffect(c_held, 0);
    ASSERT_TRUE(Playing(held));
    m_sound->Pause();
    EXPECT_FALSE(Playing(held));
    // The paused sound is not playing, so this call would free the channel if it went by that
    // alone.
    m_sound->Update();
    EXPECT_EQ(m_sound->GetBusyCount(), 1);
    EXPECT_TRUE(m_sound->IsValid(held, c_held));
    m_sound->Unpause();
    EXPECT_TRUE(Playing(held));

    // A stopped sound's channel is freed by the next update.
    static_cast<Plinth::PlinthSoundPAM*>(held)->Stop(0.0f);
    m_sound->Update();
    EXPECT_EQ(m_sound->GetBusyCount(), 0);
}

TEST_F(GameSoundTest, RandomEffectsStayInTheirRangeAndTheHurtPairFollowsTheCharacter)
{
    std::set<int> drawn;
    // With three effects, the chance that 64 even draws miss one of them is about 3 * (2/3)^64,
    // which is negligible.
    for (int i = 0; i < 64; ++i)
    {
        Plinth::PlinthSound* sound = m_sound->PlayEffectRnd(102, 104, 0);
        ASSERT_NE(sound, nullptr);
        // Asking for the whole table's range turns the call into a lookup of the effect the sound
        // carries.
        const int effect = m_sound->GetFirstValid(sound, 0, GameSound::c_effectCount - 1);
        EXPECT_GE(effect, 102);
        EXPECT_LE(effect, 104);
        drawn.insert(effect);
        // Frees the channel for the next draw; without it the 32 channels could be used up before
        // the 64 draws are done.
        m_sound->KillAll();
    }
    EXPECT_EQ(drawn.size(), 3u);

    Plinth::PlinthSound* hurt = m_sound->PlayHurtEffect(135);
    const int effect = m_sound->GetFirstValid(hurt, 0, GameSound::c_effectCount - 1);
    EXPECT_TRUE(effect == 135 || effect == 136) << effect;

    // The channels' sounds go back to the manager with the front end.
    m_sound.reset();
    EXPECT_EQ(Manager().GetSoundCount(), 0u);
}

TEST_F(GameSoundTest, SongsFollowTheEnvironmentUnlessBombsAreOn)
{
    // The setting is a global that other tests see, so it is put back at the end. The checks
    // between do not abort the test, so the last line is reached even when one fails.
    const float bombs = Settings::BOMB_DENSITY;
    Settings::BOMB_DENSITY = 0.0f;
    const char* songs[] = {"sound/music_china", "sound/music_egypt", "sound/music_trans", "sound/music_city",
                           "sound/music_alps",  "sound/music_menu",  "sound/music_alps"};
    for (int environment = 0; environment <= 6; ++environment)
        EXPECT_STREQ(GameSound::GetMusicForLevel(environment), songs[environment]) << environment;
    EXPECT_STREQ(GameSound::GetMusicForLevel(-1), "sound/music_alps");
    Settings::BOMB_DENSITY = 0.5f;
    for (int environment = -1; environment <= 6; ++environment)
        EXPECT_STREQ(GameSound::GetMusicForLevel(environment), "sound/music_zestrel") << environment;
    Settings::BOMB_DENSITY = bombs;
}

// The loudest stack the game can make: every channel playing the content's loudest effect, all
// started in one block so that their peaks fall together, over each song, everything at full
// volume, through the sound manager and the output mixer the game uses.
// Out of line, as the engine's audio tests make theirs: with the allocation in view GCC's bounds
// check misreads the casts to the virtual base.
__attribute__((noinline)) AudioTest::TestOutput* MakeOutput()
{
    return new AudioTest::TestOutput(44100u, true);
}

class GameSoundMixTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_content = new Plinth::FileSystem_Direct();
        m_content->Initialise(GRAVE_RUNNER_CONTENT_DIR, true);
        FileManager::GetInstance()->AddSystem(m_content, 0x50DEu, 1);
        m_output = Plinth::SmartPtr<AudioTest::TestOutput>(MakeOutput());
        // This output produces nothing until the test calls RunBlock, so the test decides which
        // sounds start within the same block.
        ASSERT_TRUE(Manager().InitialiseWithOutput(Plinth::SmartPtr<Plinth::Audio::AudioMixerOut>(m_output)));
        Manager().SetSFXVolume(1.0f);
        Manager().SetMusicVolume(1.0f);
        s_effectsReady = true;
        SetGameScreens(&s_menu);
        m_sound = std::make_unique<GameSound>(Manager());
    }
    void TearDown() override
    {
        m_sound.reset();
        SetGameScreens(nullptr);
        Manager().Destroy();
        // The fixture's own reference is dropped after the manager has shut down.
        m_output.Clear();
        Plinth::SoundCache::GetInstance().UnloadAllSounds();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    static Plinth::SoundManagerPAM& Manager() { return Plinth::SoundManagerPAM::GetInstance(); }

    Plinth::FileSystem_Direct* m_content = nullptr;
    Plinth::SmartPtr<AudioTest::TestOutput> m_output;
    std::unique_ptr<GameSound> m_sound;
};

TEST_F(GameSoundMixTest, ThirtyTwoOfTheLoudestEffectOverAnySongNeverReachFullScale)
{
    int loudest = -1;
    int loudestPeak = 0;
    unsigned loudestFrames = 0;
    for (int effect = 0; effect < GameSound::c_effectCount; ++effect)
    {
        Plinth::SmartPtr<Plinth::ISoundDataSourceCache> data = Manager().GetSound(GameSound::effects[effect], false);
        ASSERT_TRUE(data) << GameSound::effects[effect];
        const unsigned frames = data->LengthInFrames();
        const short* samples = data->LockRange(0, frames);
        ASSERT_NE(samples, nullptr) << GameSound::effects[effect];
        int peak = 0;
        // The samples of all channels lie one after another, so the count is frames times
        // channels, widened first so that the product does not overflow. A sample of -32768 gives
        // a peak of 32768, which fits an int but not a short.
        for (size_t i = 0; i < static_cast<size_t>(frames) * data->ChannelCount(); ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        data->UnlockRange(samples);
        // A strict comparison, so the first of several equally loud effects is kept along with its
        // length.
        if (peak > loudestPeak)
            loudest = effect, loudestPeak = peak, loudestFrames = frames;
    }
    // The number stays -1 if every effect is silent, and it is used as a table index from here on.
    ASSERT_GE(loudest, 0);
    // Loud enough that 32 of them are far past full scale whatever the mix's gain.
    EXPECT_GT(loudestPeak, 16384) << GameSound::effects[loudest];

    for (const char* song : {"sound/music_menu", "sound/music_china", "sound/music_egypt", "sound/music_trans",
                             "sound/music_city", "sound/music_alps", "sound/music_zestrel", "sound/music_invincibility"})
    {
        Manager().SongPlay(song, 30.0f);
        // 1764 frames are 40 ms at 44100 Hz, in which the song is mixed alone before the effects
        // join it.
        m_output->RunBlock(1764);
        for (int channel = 0; channel < GameSound::c_channelCount; ++channel)
            ASSERT_NE(m_sound->PlayEffect(loudest, 0), nullptr) << channel;
        int64_t loudestSum = 0;
        unsigned atFullScale = 0;
        // Steps of 10 ms through the whole effect and at least another 4410 frames, or 100 ms, so
        // that the voices have ended by the check below.
        for (unsigned frames = 0; frames < loudestFrames + 4410; frames += 441)
        {
            m_output->RunBlock(441);
            // Two output channels, so a block of 441 frames holds 882 samples.
            for (unsigned i = 0; i < 441 * 2; ++i)
            {
                const int sample = m_output->GetChannels()[i];
                // The comparison adds 1 or 0. Both ends of the range count as full scale, -32768
                // included.
                atFullScale += sample >= 32767 || sample <= -32767;
                // Held in 64 bits so that the sign can be turned without overflow.
                const int64_t sum = m_output->GetChannelMix()[i];
                loudestSum = std::max(loudestSum, sum < 0 ? -sum : sum);
            }
        }
        EXPECT_TRUE(Manager().SongIsPlaying()) << song;
        EXPECT_EQ(Manager().GetSFXMixer()->GetActiveVoiceCount(), 0u) << song;
        // Shows that the stack was loud enough to matter: the sum must pass 131068, four times
        // full scale, or the check for full scale below would prove little.
        EXPECT_GT(loudestSum, 4 * 32767) << song;
        EXPECT_EQ(atFullScale, 0u) << song << " under 32 of " << GameSound::effects[loudest];
        // The voices have ended, but Update is not called here, so all 32 channels are still
        // marked busy and must be freed for the next song.
        m_sound->KillAll();
    }
}
} // namespace
