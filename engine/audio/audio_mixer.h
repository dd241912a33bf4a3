#pragma once

#include "engine/audio/audio_mixer_base.h"
#include "engine/audio/sound_source.h"

namespace Plinth
{
namespace Audio
{
// A named sub-mixer that plays as a sound inside its parent. Its voices mix straight into the
// parent's buffers, with this mixer's volume ramp folded into theirs: a sub-mixer adds no pass of
// its own.
class AudioMixer : public AudioMixerBase, public SoundSource, public ISoundAdvancer
{
public:
    explicit AudioMixer(const std::string& name);
    // Made out of line: GCC's bounds check misreads the casts to the virtual base when the
    // allocation is in view.
    static SmartPtr<AudioMixer> Create(const std::string& name);

    // As a mixer.
    using AudioMixerBase::MixDirectional;
    void MixMono(unsigned start, unsigned frames, unsigned stride, const short* samples, float volume, float volumeRate,
                 float pitch, float pitchRate) override;
    void MixMultiple(unsigned start, unsigned frames, unsigned stride, const short* const* channelSamples,
                     const float* volumes, const float* volumeRates, float pitch, float pitchRate) override;
    unsigned GetTime() override { return m_parentTime; }

    // As a sound source.
    ISoundAdvancer* CreateAdvancer() override;
    void DestroyAdvancer(ISoundAdvancer* advancer) override;
    bool IsMono() override { return HasMonoVoices(); }
    bool IsMultiChannel() override { return HasMultiChannelVoices(); }
    unsigned SampleRate() override { return GetSampleRate(); }
    unsigned LoopToFrame() override { return 0xFFFFFFFFu; }
    bool IsStreamed() override { return false; }
    AsciiString GetName() override { return ToDebugString(); }
    AudioMixerBase* GetMixer() override { return this; }

    // As its own advancer.
    bool Advance(unsigned frames) override;
    void UpdateState() override { AudioMixerBase::UpdateState(); }
    void Mix(AudioMixerBase& parent, unsigned start, unsigned frames, float volume, float volumeRate, float pitch,
             float pitchRate) override;
    void MixDirectional(AudioMixerBase&, unsigned, unsigned, float, float, float, float, float) override {}
    unsigned GetPosition() override { return 0xFFFFFFFFu; }
    void Attach(const SmartPtr<AudioMixerBase>& parent) override;

    bool IsAdvancerInUse() const { return m_advancerInUse; }

private:
    // Maps a segment of this mixer's block into the parent's, with a channel's volume ramp
    // multiplied by this mixer's over the same stretch. False when the segment has no frames.
    bool MapSegment(unsigned start, unsigned frames, float pitch, float pitchRate, unsigned& parentStart,
                    unsigned& parentFrames, float& v0, float& v1, float& duration) const;

    AudioMixerBase* m_parent = nullptr;
    unsigned m_parentTime = 0;
    unsigned m_start = 0;
    unsigned m_frames = 0;
    float m_volume = 1.0f;
    float m_volumeRate = 0.0f;
    float m_pitch = 1.0f;
    float m_pitchRate = 0.0f;
    bool m_advancerInUse = false;
};
} // namespace Audio
} // namespace Plinth
