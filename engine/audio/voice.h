#pragma once

#include "engine/audio/mixer_registry.h"
#include "engine/audio/sound_source.h"
#include "engine/core/critical_section.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"

#include <atomic>

namespace Plinth
{
namespace Audio
{
class AudioMixerBase;

// One play of a source inside a mixer. Game threads change a voice only through requests; the
// mixer thread takes them over once per block, advances the voice and mixes it.
class Voice : public virtual ReferenceCounter
{
public:
    struct VoiceState
    {
        bool paused = false;
        float volume = 1.0f;
        float volumeTarget = 1.0f;
        float volumeRate = 0.0f;
        float pitch = 1.0f;
        float pitchTarget = 1.0f;
        float pitchRate = 0.0f;

        // Moves the volume ramp on by frames at rate; answers the source frames consumed.
        unsigned Advance(unsigned frames, unsigned rate);
    };

    explicit Voice(const SmartPtr<SoundSource>& source);
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Requests, any thread. Volumes are held to [0, 1] (NaN counts as 0): above 1 a sample times the
    // volume leaves the 16-bit range.
    void SetVolume(float volume);
    void SetVolume(float from, float to, float seconds);
    void FadeVolume(float to, float seconds);
    void SetPitch(float octaves);
    void SetPaused(bool paused);
    void SetReleaseWhenSilent(bool release);
    void Restart();
    // Back to a new voice's volume, pitch, pause and release: a voice reused for another play of
    // its source then sounds as a new one would. The position goes back with Restart.
    void ResetRequests();
    void SetTime(int frame, const SmartPtr<Voice>& sync);
    void SetTimeSeconds(float seconds, const SmartPtr<Voice>& sync);

    // Any thread: the requested state, which the mixer brings up to date once per block.
    VoiceState GetRequestedState() const;
    bool IsPaused() const { return GetRequestedState().paused; }
    float GetVolume() const { return GetRequestedState().volume; }
    float GetApproximateTimeSeconds() const;
    unsigned GetLastKnownPosition() const { return m_lastKnownPosition.load(); }
    bool IsAttached() const { return m_attached.load(); }
    bool GetReleaseWhenSilent() const { return m_releaseWhenSilent.load(); }
    const SmartPtr<SoundSource>& GetSource() const { return m_source; }

    // Mixer thread.
    void SoundEngine_UpdateState();
    bool SoundEngine_Advance(unsigned frames);
    void SoundEngine_Mix(AudioMixerBase& mixer, unsigned frames);
    AudioMixerBase* GetMixer() const { return m_mixer; }
    const VoiceState& GetEngineState() const { return m_engine; }
    ISoundAdvancer* GetAdvancer() const { return m_advancer; }
    void FillOutVolatileTracking(Tracking::VoiceVolatileInfo& out) const;

    virtual void MixSegment(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume, float volumeRate,
                            float pitch, float pitchRate);
    virtual void Attach(const SmartPtr<AudioMixerBase>& mixer);
    virtual void SetAttached(bool attached);

private:
    static constexpr unsigned c_seekNone = 0;
    static constexpr unsigned c_seekHeld = 1;
    static constexpr unsigned c_seekRequested = 3;

    unsigned TakeSeekWord();
    void ReplaceAdvancer();

    AudioMixerBase* m_mixer = nullptr;
    WeakPtr<AudioMixerBase> m_mixerRef;
    SmartPtr<SoundSource> m_source;
    ISoundAdvancer* m_advancer = nullptr;
    std::atomic<bool> m_attached{false};

    // Guards the requested state and the request flags: the mixer takes requests over and writes
    // its state back in one step under it, so a request made meanwhile is never overwritten.
    mutable CriticalSection m_requestLock;
    bool m_restartRequest = false;
    VoiceState m_engine;
    VoiceState m_requested;
    bool m_volumeChanged = false;
    bool m_pitchChanged = false;
    std::atomic<bool> m_releaseWhenSilent{false};

    volatile unsigned m_seekWord = c_seekNone;
    unsigned m_requestedFrame = 0;
    // Weak: two voices that name each other (or one itself) and never play again would otherwise
    // keep each other alive.
    WeakPtr<Voice> m_syncVoice;
    std::atomic<unsigned> m_lastKnownPosition{0};
    bool m_reported = false;
};

// A voice whose sound comes from a direction: an angle in radians and a gain, written by a game
// thread into the slot the mixer is not reading.
class VoiceDirectional : public Voice
{
public:
    explicit VoiceDirectional(const SmartPtr<SoundSource>& source);

    // A direction that is not a finite angle leaves the sound undirected.
    void SetDirection(float angle, float gain);
    void GetDirection(float& angle, float& gain) const;

    void MixSegment(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume, float volumeRate,
                    float pitch, float pitchRate) override;

private:
    struct Slot
    {
        std::atomic<float> angle{0.0f};
        std::atomic<float> gain{1.0f};
    };
    Slot m_slots[2];
    volatile unsigned m_changeCounter = 0;
    CriticalSection m_writerLock;
};
} // namespace Audio
} // namespace Plinth
