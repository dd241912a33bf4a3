#pragma once

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_mixer_out.h"
#include "engine/audio/plinth_sound.h"
#include "engine/audio/sound_data_source.h"
#include "engine/audio/voice.h"
#include "engine/core/list.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
// The engine's sound facade: effects by name, music tracks with switches and cross-fades, volumes,
// preloading and interruption.
class SoundManager
{
public:
    struct TrackInfo
    {
        unsigned sampleRate = 0xFFFFFFFFu;
        unsigned lengthInFrames = 0xFFFFFFFFu;
        unsigned loopFrame = 0xFFFFFFFFu;
    };

    static SoundManager& GetInstance();

    SoundManager() = default;
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    virtual bool InitialiseInternal(const char* folder) { return InitialiseInternal(folder, 44100); }
    virtual bool InitialiseInternal(const char* folder, unsigned sampleRate) = 0;
    virtual void PreLoadSound(const char*) {}
    virtual void PreLoadSound(const char* name, bool) { PreLoadSound(name); }
    virtual void UnloadSound(const char*) {}
    virtual void UnloadAllSounds() {}
    virtual void SFXPauseAll() {}
    virtual void SFXUnpauseAll() {}
    virtual TrackInfo GetSoundTrackInfo(const char*) { return TrackInfo(); }
    virtual TrackInfo GetSongTrackInfo(const char*) { return TrackInfo(); }
    virtual void SongPlay(const char* name, float startSeconds) = 0;
    virtual void SongPlay(const char* name, float startSeconds, float trackVolume) = 0;
    virtual void SongSwitchPlay(const char* name, float trackVolume) = 0;
    virtual void SongCrossFade(const char* name, float fadeSeconds, float startSeconds) = 0;
    virtual void SongCrossFade(const char* name, float fadeSeconds, float startSeconds, float trackVolume) = 0;
    virtual void SongSwitchCrossFade(const char* name, float fadeSeconds, float trackVolume) = 0;
    virtual void SongSetCurrentTrackVolume(float) {}
    virtual float SongGetApproximatePosition() { return 0.0f; }
    virtual bool SongIsPlaying() { return true; }
    virtual void BeginInterruption() {}
    virtual void EndInterruption() {}

    // The folder and the two middle arguments have no effect.
    bool Initialise(const char* folder, int, unsigned, unsigned sampleRate)
    {
        return InitialiseInternal(folder, sampleRate);
    }
    void SongPlay(const char* name) { SongPlay(name, 0.0f); }
    void SongSwitchPlay(const char* name) { SongSwitchPlay(name, 1.0f); }
    void SongCrossFade(const char* name, float fadeSeconds) { SongCrossFade(name, fadeSeconds, 0.0f); }
    void SongSwitchCrossFade(const char* name, float fadeSeconds) { SongSwitchCrossFade(name, fadeSeconds, 1.0f); }
    void Update(float) {}

    // Sounds the manager made and owns until Release.
    PlinthSound* CreateNewSound();
    void Release(PlinthSound* sound);
    void ReleaseAll();
    unsigned GetSoundCount() const { return m_sounds.GetCount(); }

protected:
    List<PlinthSound*> m_sounds;
};

// The sound manager over the software mixer graph: "Output Mixer" holds the "SFX Mixer" and the
// "Music Mixer", which holds the current "Music Sub Mixer" with the song voices.
class SoundManagerPAM : public SoundManager
{
public:
    // Volumes reach the voices scaled by this.
    static constexpr float c_volumeScale = 0.8f;
    // Idle voices made at start for each listed effect: enough for the copies of one effect a game
    // plays at once, so the first plays of a run make none.
    static constexpr unsigned c_preparedVoices = 4;

    static SoundManagerPAM& GetInstance();

    SoundManagerPAM();
    ~SoundManagerPAM() override;

    bool InitialiseInternal(const char* folder, unsigned sampleRate) override;
    using SoundManager::InitialiseInternal;
    // The same over a given output (the default output in the game, a test's own in tests).
    bool InitialiseWithOutput(const SmartPtr<Audio::AudioMixerOut>& output);
    void Destroy();

    void PreLoadSound(const char* name) override { PreLoadSound(name, false); }
    void PreLoadSound(const char* name, bool streamed) override;
    void UnloadSound(const char* name) override;
    void UnloadAllSounds() override;
    void SFXPauseAll() override;
    void SFXUnpauseAll() override;
    TrackInfo GetSoundTrackInfo(const char* name) override;
    TrackInfo GetSongTrackInfo(const char* name) override;

    using SoundManager::SongCrossFade;
    using SoundManager::SongPlay;
    using SoundManager::SongSwitchCrossFade;
    using SoundManager::SongSwitchPlay;
    void SongPlay(const char* name, float startSeconds) override { SongPlay_Internal(name, 0.0f, false, startSeconds, 1.0f); }
    void SongPlay(const char* name, float startSeconds, float trackVolume) override
    {
        SongPlay_Internal(name, 0.0f, false, startSeconds, trackVolume);
    }
    void SongSwitchPlay(const char* name, float trackVolume) override { SongPlay_Internal(name, 0.0f, true, 0.0f, trackVolume); }
    void SongCrossFade(const char* name, float fadeSeconds, float startSeconds) override
    {
        SongPlay_Internal(name, fadeSeconds, false, startSeconds, 1.0f);
    }
    void SongCrossFade(const char* name, float fadeSeconds, float startSeconds, float trackVolume) override
    {
        SongPlay_Internal(name, fadeSeconds, false, startSeconds, trackVolume);
    }
    void SongSwitchCrossFade(const char* name, float fadeSeconds, float trackVolume) override
    {
        SongPlay_Internal(name, fadeSeconds, true, 0.0f, trackVolume);
    }
    void SongSetCurrentTrackVolume(float volume) override;
    float SongGetApproximatePosition() override;
    bool SongIsPlaying() override;
    void BeginInterruption() override;
    void EndInterruption() override;
    void SongStop();
    void SongResume();
    // Makes ahead what starting the song needs (its decoder, source and voice, and a sub-mixer for
    // a cross-fade), so the frame that starts it, with or without a fade, allocates nothing. A
    // play of the song uses its preparation up; until then it is kept, and a song already
    // prepared is left as it is. At most c_preparedSongs songs wait at once: another replaces
    // the one prepared longest ago.
    void SongPrepare(const char* name);
    static constexpr unsigned c_preparedSongs = 4;

    // Fire-and-forget when sound is null: the effect plays out on its own.
    void SFXPlay(const char* name, unsigned, PlinthSound* sound, unsigned char, float pitchOctaves);
    void SetSFXVolume(float volume);
    float GetSFXVolume() const { return m_sfxVolume; }
    void SetMusicVolume(float volume);
    float GetMusicVolume() const { return m_musicVolume; }
    float GetTrackVolume() const { return m_trackVolume; }

    SmartPtr<ISoundDataSourceCache> GetSound(const char* name, bool streamed);

    const SmartPtr<Audio::AudioMixerOut>& GetOutput() const { return m_output; }
    const SmartPtr<Audio::AudioMixer>& GetSFXMixer() const { return m_sfxMixer; }
    const SmartPtr<Audio::AudioMixer>& GetMusicSubMixer() const { return m_musicSubMixer; }
    const SmartPtr<Audio::Voice>& GetSFXVoice() const { return m_sfxVoice; }
    const SmartPtr<Audio::Voice>& GetMusicSubMixerVoice() const { return m_musicSubMixerVoice; }
    const SmartPtr<Audio::Voice>& GetSongVoice() const { return m_songVoice; }

private:
    struct PreparedSong
    {
        AsciiString name;
        // The music mixer's rate it was decoded for: a song prepared for another is not used.
        unsigned rate = 0;
        uint64_t order = 0;
        SmartPtr<Audio::Voice> voice;
    };

    void SongPlay_Internal(const char* name, float fadeSeconds, bool switchTrack, float startSeconds, float trackVolume);
    unsigned MusicRate() const;
    // The prepared voice of the song, taken out of its slot; null when it was not prepared.
    SmartPtr<Audio::Voice> TakePreparedSong(const char* name);
    // A sub-mixer for a cross-fade and the voice that plays it in the music mixer, prepared or new.
    void TakeSubMixer(SmartPtr<Audio::AudioMixer>& mixer, SmartPtr<Audio::Voice>& voice);

    SmartPtr<Audio::AudioMixerOut> m_output;
    SmartPtr<Audio::AudioMixer> m_sfxMixer;
    SmartPtr<Audio::AudioMixer> m_musicSubMixer;
    SmartPtr<Audio::Voice> m_sfxVoice;
    SmartPtr<Audio::Voice> m_musicSubMixerVoice;
    SmartPtr<Audio::Voice> m_songVoice;
    float m_sfxVolume = 1.0f;
    float m_musicVolume = 1.0f;
    float m_trackVolume = 1.0f;
    PreparedSong m_preparedSongs[c_preparedSongs];
    uint64_t m_preparedCount = 0;
    // One spare sub-mixer for each prepared song: each may start with a fade, or a fade to
    // nothing may come before it.
    SmartPtr<Audio::AudioMixer> m_spareSubMixers[c_preparedSongs];
    SmartPtr<Audio::Voice> m_spareSubMixerVoices[c_preparedSongs];
};
} // namespace Plinth
