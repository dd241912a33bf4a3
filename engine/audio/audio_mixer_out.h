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
//
// Gain structure. A voice plays at most at full volume, and the sound manager sets the effects' and
// the music's mixers to 0.8 of it. Every voice's share is summed exactly in 32 bits (32 effects and
// the music in phase come to some 35 times full scale on a side), and only the sum meets the 16-bit
// range, here, through a peak limiter: below its ceiling a sample passes unchanged, bit for bit;
// when the sum would go past it the gain drops at once so that the peak sits on the ceiling, and
// comes back to 1 over about 150 ms. The ceiling, half a decibel below full scale, leaves room for the
// device's own rate conversion, which can overshoot a peak at full scale. A fixed gain low enough for
// 32 loud effects at once would have to be 1/32 (-30 dB) and would leave every lone effect faint to
// keep a rare pile-up clean; the limiter keeps a lone effect at its level and a pile-up from clipping.
class AudioMixerOut : public AudioMixerBase
{
public:
    // The largest sample the output gives: 0.95 of full scale.
    static constexpr int32_t c_ceiling = 31129;

    explicit AudioMixerOut(bool addMusicMixer);
    ~AudioMixerOut() override;

    virtual void StopOutput() = 0;
    virtual void ResumeOutput() = 0;
    unsigned GetTime() override { return GetRunningFrameCount(); }

    // The block cycle's steps, each under the output lock.
    void Advance(unsigned frames);
    void UpdateState();
    void MixVoices(unsigned frames, bool forceChannelBuffer);
    // One block from start to end: advance, take requests over, mix, spread the mono voices and limit
    // the sum to 16 bits; the result is GetChannels().
    void RunBlock(unsigned frames);
    // The last block run, interleaved 16-bit frames for the device.
    const short* GetChannels() const { return m_output; }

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
    static constexpr int64_t c_unityGain = int64_t{1} << 24;

    void LimitToOutput(unsigned frames);

    CriticalSection m_outputLock;
    short* m_output = nullptr;
    size_t m_outputCapacity = 0;
    int64_t m_limiterGain = c_unityGain; // 8.24
    SmartPtr<AudioMixer> m_musicMixer;
    SmartPtr<Voice> m_musicMixerVoice;
};

// The output mixer, made on first request; a later request while it lives returns it whatever the rate.
SmartPtr<AudioMixerOut> GetAudioOutputMixer(unsigned rate);
} // namespace Audio

using Audio::GetAudioOutputMixer;
} // namespace Plinth
