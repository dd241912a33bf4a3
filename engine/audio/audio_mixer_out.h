#pragma once

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_mixer_base.h"
#include "engine/audio/voice.h"
#include "engine/core/critical_section.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
namespace Audio
{
// The root of the mixer graph: one per process, owning the "Music Mixer" and the voice that plays
// it. Subclasses deliver the mixed blocks to a device.
class AudioMixerOut : public AudioMixerBase
{
public:
    explicit AudioMixerOut(bool addMusicMixer);
    ~AudioMixerOut() override;

    virtual void StopOutput() = 0;
    virtual void ResumeOutput() = 0;
    unsigned GetTime() override { return GetRunningFrameCount(); }

    // The block cycle's steps, each under the output lock.
    void Advance(unsigned frames);
    void UpdateState();
    void MixVoices(unsigned frames, bool forceChannelBuffer);
    // One block from start to end: advance, take requests over, mix, spread the mono voices; the
    // result is GetChannels().
    void RunBlock(unsigned frames);

    // Taken by the music player while it rewires music voices.
    CriticalSection& GetOutputLock() { return m_outputLock; }
    const SmartPtr<AudioMixer>& GetMusicMixer() const { return m_musicMixer; }
    const SmartPtr<Voice>& GetMusicMixerVoice() const { return m_musicMixerVoice; }

    // The process-wide output that the sound manager keeps alive until exit.
    static SmartPtr<AudioMixerOut>& SetDefaultOutputMixer(unsigned rate);

protected:
    // Releases the music mixer and its voice; a subclass calls it once its thread has ended.
    void ReleaseMusic();

private:
    CriticalSection m_outputLock;
    SmartPtr<AudioMixer> m_musicMixer;
    SmartPtr<Voice> m_musicMixerVoice;
};

// The output mixer, made on first request; a later request while it lives returns it whatever the rate.
SmartPtr<AudioMixerOut> GetAudioOutputMixer(unsigned rate);
} // namespace Audio

using Audio::GetAudioOutputMixer;
} // namespace Plinth
