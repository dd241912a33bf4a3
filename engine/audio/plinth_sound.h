#pragma once

#include "engine/audio/sound_source.h"
#include "engine/audio/voice.h"
#include "engine/core/delegate_event.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

namespace Plinth
{
namespace Audio
{
class StaticSoundSource;
}

// Where a positioned sound is heard from: raises its event whenever it moves.
class IPlinthSoundListener : public virtual ReferenceCounter
{
public:
    DelegateEvent<void(const IPlinthSoundListener&)> m_modified;

    ~IPlinthSoundListener() override = default;
    // The angle (radians, in the output's angle space, negative to the left) and gain (0 to 1) of
    // a sound at the position.
    virtual void GetSoundDirection(const _Vector3<float>& position, float& angle, float& gain) const = 0;
};

// The handle game code holds for one playable effect.
class PlinthSound
{
public:
    virtual ~PlinthSound() = default;
    virtual void ClearPositionalAudio() {}
    virtual void SetPositionalAudio(const SmartPtr<IPlinthSoundListener>&, const _Vector3<float>&) {}
};

// An effect over the software mixer: plays into the sound manager's "SFX Mixer" through one voice,
// a directional one while it is positioned. Main thread only.
class PlinthSoundPAM : public PlinthSound
{
public:
    // At most this many effect voices stand in the SFX mixer, playing or queued.
    static constexpr unsigned c_maxEffectVoices = 32;

    // Makes the effect's shared source and that many idle voices for its plays, so that the first
    // plays of a run make none.
    static void PrepareEffect(const char* name, unsigned voices);
    // Lets go of every effect's source and idle voices (when the sounds are unloaded).
    static void ReleaseEffects();

    PlinthSoundPAM() = default;
    ~PlinthSoundPAM() override;
    PlinthSoundPAM(const PlinthSoundPAM&) = delete;
    PlinthSoundPAM& operator=(const PlinthSoundPAM&) = delete;

    void Load(const char* name);
    void Play();
    void Stop(float fadeSeconds);
    void Pause();
    void Resume();
    void SetPitch(float octaves);
    void SetVolume(float volume);
    bool IsPlaying() const;
    void Destroy();
    // Lets go of the voice without touching the mixer, which plays it out and then releases it.
    void AbandonHandles();

    void ClearPositionalAudio() override;
    void SetPositionalAudio(const SmartPtr<IPlinthSoundListener>& listener, const _Vector3<float>& position) override;
    void UnsetPositionalAudio();
    void ListenerModified(const IPlinthSoundListener& listener);

    const SmartPtr<Audio::Voice>& GetVoice() const { return m_voice; }
    bool HasSource() const { return static_cast<bool>(m_source); }
    bool IsPositional() const { return static_cast<bool>(m_listener); }

private:
    void RecreateVoice();

    SmartPtr<Audio::Voice> m_voice;
    SmartPtr<Audio::SoundSource> m_source;
    // m_source itself while it is the static source Load made, so a reload of the same sound can
    // tell it keeps its source and voice.
    Audio::StaticSoundSource* m_staticSource = nullptr;
    Audio::VoiceDirectional* m_directionalVoice = nullptr;
    SmartPtr<IPlinthSoundListener> m_listener;
    _Vector3<float> m_position;
};
} // namespace Plinth
