// The sound manager over a test-driven output: the sound cache and its preload list, sound
// instances (voice cap, restarts, fades, positioning), volumes and the music player's plays,
// switches and cross-fades. Sounds are synthesised into a folder mounted for the test.

#include "engine/audio/audio_test_support.h"
#include "engine/audio/mixer_test_support.h"
#include "engine/audio/sound_cache.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_manager_test_support.h"
#include "engine/core/work_group.h"
#include "engine/platform/linux/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Plinth;
using namespace Plinth::Audio;

namespace
{
class SoundManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_mount = std::make_unique<AudioTest::ContentMount>(AudioTest::ContentFolder());
        m_output = SmartPtr<AudioTest::TestOutput>(AudioTest::Make<AudioTest::TestOutput>(44100u, true));
        ASSERT_TRUE(Manager().InitialiseWithOutput(SmartPtr<AudioMixerOut>(m_output)));
        Block();
    }
    void TearDown() override
    {
        Manager().Destroy();
        m_output.Clear();
        m_mount.reset();
    }

    static SoundManagerPAM& Manager() { return SoundManagerPAM::GetInstance(); }
    void Block(unsigned frames = 1764) { m_output->RunBlock(frames); }
    void Seconds(float seconds)
    {
        for (unsigned frames = static_cast<unsigned>(seconds * 44100); frames > 0;)
        {
            const unsigned block = frames < 1764 ? frames : 1764;
            Block(block);
            frames -= block;
        }
    }
    unsigned SfxVoices() { return Manager().GetSFXMixer()->GetActiveVoiceCount(); }

    std::unique_ptr<AudioTest::ContentMount> m_mount;
    SmartPtr<AudioTest::TestOutput> m_output;
};

TEST_F(SoundManagerTest, TheEffectListPreloadsEveryNameEndedByAComma)
{
    EXPECT_TRUE(SoundCache::GetInstance().IsCached("jump"));
    EXPECT_TRUE(SoundCache::GetInstance().IsCached("coin"));
    EXPECT_FALSE(SoundCache::GetInstance().IsCached("hit"));
    // Effects come at the output's rate; a missing name has no data and is asked for again.
    SmartPtr<ISoundDataSourceCache> jump = Manager().GetSound("jump", false);
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump.GetPtr(), Manager().GetSound("jump", false).GetPtr());
    EXPECT_EQ(44100u, jump->SampleRate());
    EXPECT_EQ(8820u, jump->LengthInFrames());
    EXPECT_FALSE(Manager().GetSound("missing", false));
    EXPECT_FALSE(SoundCache::GetInstance().IsCached("missing"));
    const std::string longName(600, 'x');
    EXPECT_FALSE(Manager().GetSound(longName.c_str(), false));

    Manager().UnloadSound("jump");
    EXPECT_FALSE(SoundCache::GetInstance().IsCached("jump"));
    EXPECT_EQ(8820u, jump->LengthInFrames());
}

// With workers to take them, the listed effects are decoded side by side; initialisation returns
// only once each is in the cache and has its voices, in the list's order, whichever thread decoded
// it. Round after round, so that a load still running when its voices are made would show.
TEST_F(SoundManagerTest, WithWorkersTheListedEffectsAreReadyWhenInitialisationReturns)
{
    WorkGroup* workers = WorkGroup::GetInstance();
    for (unsigned n = workers->GetNumberOfWorkerThreads(); n < 3; ++n)
        workers->AllocateThread(-1);
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        Manager().Destroy();
        SoundCache::GetInstance().UnloadAllSounds();
        m_output = SmartPtr<AudioTest::TestOutput>(AudioTest::Make<AudioTest::TestOutput>(44100u, true));
        ASSERT_TRUE(Manager().InitialiseWithOutput(SmartPtr<AudioMixerOut>(m_output)));
        EXPECT_TRUE(SoundCache::GetInstance().IsCached("jump"));
        EXPECT_TRUE(SoundCache::GetInstance().IsCached("coin"));
        EXPECT_FALSE(SoundCache::GetInstance().IsCached("hit"));
        Manager().SFXPlay("coin", 0, nullptr, 0, 1.0f);
        Block();
        EXPECT_EQ(1u, SfxVoices());
        SmartPtr<ISoundDataSourceCache> jump = Manager().GetSound("jump", false);
        ASSERT_TRUE(jump);
        EXPECT_EQ(8820u, jump->LengthInFrames());
    }
    EXPECT_TRUE(workers->WaitUntilIdle(5000));
}

TEST_F(SoundManagerTest, StreamedSoundsAreNeverCachedAndRacingLoadsShareOneResult)
{
    Manager().PreLoadSound("marked", true);
    SmartPtr<ISoundDataSourceCache> first = Manager().GetSound("marked", false);
    SmartPtr<ISoundDataSourceCache> second = Manager().GetSound("marked", false);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsStreamed());
    EXPECT_NE(first.GetPtr(), second.GetPtr());
    EXPECT_FALSE(SoundCache::GetInstance().IsCached("marked"));

    for (int round = 0; round < 4; ++round)
    {
        Manager().UnloadSound("other");
        SmartPtr<ISoundDataSourceCache> results[2];
        std::thread a([&] { results[0] = SoundCache::GetInstance().GetSound("other", false); });
        std::thread b([&] { results[1] = SoundCache::GetInstance().GetSound("other", false); });
        a.join();
        b.join();
        ASSERT_TRUE(results[0]);
        EXPECT_EQ(results[0].GetPtr(), results[1].GetPtr());
        EXPECT_EQ(results[0].GetPtr(), Manager().GetSound("other", false).GetPtr());
    }

    SoundManager::TrackInfo info = Manager().GetSoundTrackInfo("jump");
    EXPECT_EQ(44100u, info.sampleRate);
    EXPECT_EQ(8820u, info.lengthInFrames);
    EXPECT_EQ(0xFFFFFFFFu, info.loopFrame);
    info = Manager().GetSoundTrackInfo("missing");
    EXPECT_EQ(0xFFFFFFFFu, info.sampleRate);
    EXPECT_EQ(0xFFFFFFFFu, info.lengthInFrames);
    info = Manager().GetSongTrackInfo("music/a");
    EXPECT_EQ(44100u, info.sampleRate);
    EXPECT_EQ(1764000u, info.lengthInFrames);
    EXPECT_EQ(44100u, info.loopFrame);
}

TEST_F(SoundManagerTest, VolumesReachTheVoicesScaled)
{
    Manager().SetMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(0.4f, Manager().GetMusicSubMixerVoice()->GetVolume());
    Manager().SongSetCurrentTrackVolume(1.5f);
    EXPECT_EQ(1.0f, Manager().GetTrackVolume());
    EXPECT_FLOAT_EQ(0.4f, Manager().GetMusicSubMixerVoice()->GetVolume());
    Manager().SongSetCurrentTrackVolume(0.5f);
    EXPECT_FLOAT_EQ(0.2f, Manager().GetMusicSubMixerVoice()->GetVolume());
    Manager().SetSFXVolume(0.5f);
    EXPECT_FLOAT_EQ(0.4f, Manager().GetSFXVoice()->GetVolume());

    Manager().SFXPauseAll();
    EXPECT_TRUE(Manager().GetSFXVoice()->IsPaused());
    Manager().SFXUnpauseAll();
    EXPECT_FALSE(Manager().GetSFXVoice()->IsPaused());
}

TEST_F(SoundManagerTest, SoundsRestartInPlaceAndTheVoiceCapDropsFurtherPlays)
{
    PlinthSoundPAM* sound = static_cast<PlinthSoundPAM*>(Manager().CreateNewSound());
    EXPECT_EQ(1u, Manager().GetSoundCount());
    sound->Load("jump");
    ASSERT_TRUE(sound->HasSource());
    sound->Play();
    sound->Play();
    Block();
    EXPECT_EQ(1u, SfxVoices());
    EXPECT_TRUE(sound->IsPlaying());
    // It joined at the first block's update; the second block advances it.
    Block(441);
    ASSERT_EQ(441u, sound->GetVoice()->GetAdvancer()->GetPosition());
    // Playing again restarts the one voice from the beginning.
    sound->Play();
    Block(441);
    EXPECT_EQ(1u, SfxVoices());
    EXPECT_EQ(0u, sound->GetVoice()->GetAdvancer()->GetPosition());

    // 31 more fill the mixer; the 33rd play is dropped.
    std::vector<PlinthSoundPAM*> others;
    for (int i = 0; i < 32; ++i)
    {
        others.push_back(static_cast<PlinthSoundPAM*>(Manager().CreateNewSound()));
        others.back()->Load("long");
        others.back()->Play();
    }
    Block();
    EXPECT_EQ(32u, SfxVoices());
    EXPECT_FALSE(others.back()->IsPlaying());

    // A fading stop leaves the mixer once silent.
    sound->Stop(0.25f);
    EXPECT_TRUE(sound->IsPlaying());
    Seconds(0.3f);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(31u, SfxVoices());

    others[0]->Stop(0.0f);
    Block();
    EXPECT_FALSE(others[0]->IsPlaying());
    others[1]->Pause();
    EXPECT_FALSE(others[1]->IsPlaying());
    others[1]->Resume();
    EXPECT_TRUE(others[1]->IsPlaying());

    PlinthSoundPAM* empty = static_cast<PlinthSoundPAM*>(Manager().CreateNewSound());
    empty->Load("missing");
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying());
    Manager().Release(empty);
    EXPECT_EQ(33u, Manager().GetSoundCount());
    Manager().ReleaseAll();
    EXPECT_EQ(0u, Manager().GetSoundCount());
    Block();
    EXPECT_EQ(0u, SfxVoices());
}

// An effect channel plays its sound again and again: the replay keeps the source and voice it
// had, yet sounds as a new sound would, whatever the last play left (a fade, a volume, a pitch),
// and the voice never reads as finished while it goes round the mixer.
TEST_F(SoundManagerTest, AnEffectPlayedAgainKeepsItsVoiceAndSoundsAsANewOne)
{
    PlinthSoundPAM* fresh = static_cast<PlinthSoundPAM*>(Manager().CreateNewSound());
    Manager().SFXPlay("jump", 0, fresh, 64, 0.0f);
    Block();
    std::vector<short> expected;
    for (unsigned i = 0; i < 1764; i += 7)
        expected.push_back(m_output->Left(i));
    ASSERT_NE(0, *std::max_element(expected.begin(), expected.end()));
    Manager().Release(fresh);
    Seconds(0.5f);
    ASSERT_EQ(0u, SfxVoices());

    PlinthSoundPAM* sound = static_cast<PlinthSoundPAM*>(Manager().CreateNewSound());
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Manager().SFXPlay("jump", 0, sound, 64, 0.0f);
        Block();
        std::vector<short> heard;
        for (unsigned i = 0; i < 1764; i += 7)
            heard.push_back(m_output->Left(i));
        EXPECT_EQ(expected, heard);
        EXPECT_EQ(1u, SfxVoices());
        // What a play may leave behind: a quieter, higher sound fading out, still in the mixer.
        sound->SetVolume(0.3f);
        sound->SetPitch(1.0f);
        sound->Stop(0.5f);
        Block(441);
        ASSERT_TRUE(sound->IsPlaying());
        const Voice* before = sound->GetVoice().GetPtr();
        // Reloading removes the voice from the mixer and the play adds it back, in one block.
        sound->Load("jump");
        EXPECT_EQ(before, sound->GetVoice().GetPtr());
        sound->Play();
        EXPECT_TRUE(sound->IsPlaying());
        Block();
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_EQ(1u, SfxVoices());
        // Back at the start, as a voice that joined at this block's update is.
        EXPECT_EQ(0u, sound->GetVoice()->GetAdvancer()->GetPosition());
        Seconds(0.5f);
    }
    // Another sound is another source and voice.
    const Voice* jump = sound->GetVoice().GetPtr();
    Manager().SFXPlay("coin", 0, sound, 64, 0.0f);
    EXPECT_NE(jump, sound->GetVoice().GetPtr());
    Manager().Release(sound);
}

TEST_F(SoundManagerTest, FireAndForgetEffectsPlayOutOnTheirOwn)
{
    Manager().SFXPlay("coin", 0, nullptr, 0, 1.0f);
    Block();
    EXPECT_EQ(1u, SfxVoices());
    EXPECT_NE(0, m_output->Left(10));
    // 8820 frames at twice the pitch end after 4410 output frames.
    Block(1764);
    Block(1764);
    Block(1764);
    EXPECT_EQ(0u, SfxVoices());
    EXPECT_EQ(0u, Manager().GetSoundCount());
}

// What reaches the output follows the SFX volume: at 0.5 an effect comes out at half what it gives at
// full volume (0.4 of its own level, with the manager's 0.8 scale).
TEST_F(SoundManagerTest, TheSFXVolumeScalesWhatReachesTheOutput)
{
    const auto peakOfOnePlay = [this](float volume)
    {
        Manager().SetSFXVolume(volume);
        // The volume ramps to its new value within a block; the effect starts once it has.
        Block();
        Manager().SFXPlay("jump", 0, nullptr, 0, 0.0f);
        int peak = 0;
        for (int block = 0; block < 4; ++block)
        {
            Block(1764);
            for (unsigned frame = 0; frame < 1764; ++frame)
                peak = std::max(peak, std::abs(int(m_output->Left(frame))));
        }
        return peak;
    };
    const int full = peakOfOnePlay(1.0f);
    const int half = peakOfOnePlay(0.5f);
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(half, full / 2, 2);
    EXPECT_EQ(peakOfOnePlay(0.0f), 0);
}

class TestListener : public IPlinthSoundListener
{
public:
    void GetSoundDirection(const _Vector3<float>& position, float& angle, float& gain) const override
    {
        angle = position.x;
        gain = position.y;
        ++queries;
    }
    void Move() { m_modified.Dispatch(*this); }
    mutable int queries = 0;
};

TEST_F(SoundManagerTest, PositionedSoundsPlayThroughADirectionalVoice)
{
    PlinthSoundPAM* sound = static_cast<PlinthSoundPAM*>(Manager().CreateNewSound());
    sound->Load("blip");
    sound->Play();
    Block();
    ASSERT_TRUE(sound->IsPlaying());
    SmartPtr<Voice> plain = sound->GetVoice();

    SmartPtr<TestListener> listener(AudioTest::Make<TestListener>());
    sound->SetPositionalAudio(SmartPtr<IPlinthSoundListener>(listener), _Vector3<float>(-1.0471967f, 0.5f, 0.0f));
    // The playing voice was stopped and replaced; the new one waits for the next play.
    EXPECT_NE(plain.GetPtr(), sound->GetVoice().GetPtr());
    EXPECT_TRUE(sound->IsPositional());
    Block();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(0u, SfxVoices());
    sound->Play();
    Block();
    // Left at gain 0.5: the left channel at 0.5, the right at 0.5 × 0.3251, all under the SFX 0.8.
    const short left = m_output->Left(100);
    const short right = m_output->Right(100);
    ASSERT_NE(0, left);
    EXPECT_NEAR(0.3251, static_cast<double>(right) / left, 0.01);

    // The same listener again only moves the sound.
    SmartPtr<Voice> directional = sound->GetVoice();
    const int before = listener->queries;
    sound->SetPositionalAudio(SmartPtr<IPlinthSoundListener>(listener), _Vector3<float>(1.0471967f, 1.0f, 0.0f));
    EXPECT_EQ(directional.GetPtr(), sound->GetVoice().GetPtr());
    EXPECT_EQ(before + 1, listener->queries);
    listener->Move();
    EXPECT_EQ(before + 2, listener->queries);

    sound->ClearPositionalAudio();
    EXPECT_FALSE(sound->IsPositional());
    EXPECT_NE(directional.GetPtr(), sound->GetVoice().GetPtr());
    listener->Move();
    EXPECT_EQ(before + 2, listener->queries);
    Manager().Release(sound);
}

TEST_F(SoundManagerTest, SongsPlaySwitchAndCrossFade)
{
    EXPECT_FALSE(Manager().SongIsPlaying());
    Manager().SongPlay("music/a", 12.5f);
    Block();
    ASSERT_TRUE(Manager().SongIsPlaying());
    EXPECT_NEAR(12.5f, Manager().SongGetApproximatePosition(), 0.05f);
    Seconds(0.5f);
    EXPECT_NEAR(13.0f, Manager().SongGetApproximatePosition(), 0.1f);

    // A switch starts the new track where the old one is.
    SmartPtr<Voice> a = Manager().GetSongVoice();
    Manager().SongSwitchPlay("music/b");
    Block();
    EXPECT_NE(a.GetPtr(), Manager().GetSongVoice().GetPtr());
    EXPECT_FALSE(a->IsAttached());
    EXPECT_NEAR(13.0f, Manager().SongGetApproximatePosition(), 0.1f);

    Manager().SongPlay("music/b", -3.0f);
    Block();
    EXPECT_EQ(0.0f, Manager().SongGetApproximatePosition());
    Block();
    EXPECT_NEAR(0.04f, Manager().SongGetApproximatePosition(), 0.001f);

    // A cross-fade to nothing fades the music out over the fade and plays nothing after it.
    SmartPtr<Voice> fading = Manager().GetMusicSubMixerVoice();
    Manager().SongCrossFade("", 1.0f);
    Block();
    EXPECT_NE(fading.GetPtr(), Manager().GetMusicSubMixerVoice().GetPtr());
    const short during = m_output->Left(0);
    EXPECT_NE(0, during);
    Seconds(1.1f);
    EXPECT_FALSE(fading->IsAttached());
    EXPECT_EQ(0, m_output->Left(100));

    // A cross-fade into a track fades it in from silence.
    Manager().SongCrossFade("music/a", 0.5f, 2.0f);
    Block();
    EXPECT_TRUE(Manager().SongIsPlaying());
    EXPECT_NEAR(2.0f, Manager().SongGetApproximatePosition(), 0.05f);
    EXPECT_LT(Manager().GetSongVoice()->GetVolume(), 0.2f);
    Seconds(0.6f);
    EXPECT_EQ(1.0f, Manager().GetSongVoice()->GetVolume());

    Manager().SongStop();
    Block();
    EXPECT_FALSE(Manager().SongIsPlaying());
    Manager().SongPlay("no/such/track");
    Block();
    EXPECT_FALSE(Manager().SongIsPlaying());
}
// A one-second cross-fade to nothing takes the music down in a straight line: a quarter of the way
// in it plays at three quarters of its level, half-way at half, three quarters in at a quarter.
TEST_F(SoundManagerTest, ACrossFadeTakesTheMusicDownInAStraightLine)
{
    const auto blockRms = [this]
    {
        double sum = 0.0;
        for (unsigned frame = 0; frame < 1764; ++frame)
            sum += double(m_output->Left(frame)) * m_output->Left(frame);
        return std::sqrt(sum / 1764.0);
    };
    Manager().SongPlay("music/b");
    Seconds(0.2f);
    Block();
    const double full = blockRms();
    ASSERT_GT(full, 500.0);
    Manager().SongCrossFade("", 1.0f);
    // Block k of the fade is centred on (k + 0.5) x 40 ms.
    for (unsigned k = 0; k <= 18; ++k)
    {
        Block();
        if (k == 6 || k == 12 || k == 18)
        {
            EXPECT_NEAR(blockRms() / full, 1.0 - (k + 0.5) * 0.04, 0.04) << "block " << k;
        }
    }
    Seconds(1.0f);
    EXPECT_EQ(0, m_output->Left(100));
}

// A song made ready ahead starts, with or without a fade, without allocating on the calling thread,
// and sounds sample for sample as the same song started unprepared. A play uses the preparation up.
TEST_F(SoundManagerTest, APreparedSongStartsWithoutAllocatingAndSoundsTheSame)
{
    struct Case
    {
        const char* what;
        float fadeSeconds;
        float startSeconds;
    };
    const Case cases[] = {
        {"a play", 0.0f, 0.0f},
        {"a play from two seconds in", 0.0f, 2.0f},
        {"a cross-fade", 0.5f, 0.0f},
    };
    const auto record = [this]
    {
        std::vector<short> heard;
        for (int block = 0; block < 20; ++block)
        {
            Block();
            for (unsigned frame = 0; frame < 1764; ++frame)
            {
                heard.push_back(m_output->Left(frame));
                heard.push_back(m_output->Right(frame));
            }
        }
        return heard;
    };
    for (const Case& c : cases)
    {
        std::vector<short> heard[2];
        for (int prepared = 0; prepared < 2; ++prepared)
        {
            // The same start each time: another song plays into the fade.
            Manager().SongPlay("music/b");
            Seconds(0.2f);
            if (prepared == 1)
                Manager().SongPrepare("music/a");
            const uint64_t before = Plinth::Linux::GetThreadHeapAllocationCount();
            Manager().SongCrossFade("music/a", c.fadeSeconds, c.startSeconds);
            const uint64_t made = Plinth::Linux::GetThreadHeapAllocationCount() - before;
            if (prepared == 1)
                EXPECT_EQ(made, 0u) << c.what;
            else
                EXPECT_GT(made, 0u) << c.what << ": the counter sees no allocation";
            heard[prepared] = record();
        }
        EXPECT_TRUE(std::any_of(heard[1].begin(), heard[1].end(), [](short s) { return s != 0; })) << c.what;
        EXPECT_TRUE(heard[0] == heard[1]) << c.what << " sounds otherwise when prepared";
    }

    // Preparing twice keeps one; the second play makes its own, and so does a fade to nothing
    // once the spare sub-mixer has gone with the first.
    Manager().SongPrepare("music/a");
    Manager().SongPrepare("music/a");
    const struct
    {
        const char* name;
        float fadeSeconds;
        bool allocates;
    } plays[] = {{"music/a", 0.5f, false}, {"music/a", 0.0f, true}, {"", 0.5f, true}};
    for (const auto& play : plays)
    {
        const uint64_t before = Plinth::Linux::GetThreadHeapAllocationCount();
        Manager().SongCrossFade(play.name, play.fadeSeconds, 0.0f);
        EXPECT_EQ(Plinth::Linux::GetThreadHeapAllocationCount() != before, play.allocates)
            << "\"" << play.name << "\" fading " << play.fadeSeconds;
        Block();
    }
}
} // namespace
