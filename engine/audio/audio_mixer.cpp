/*
 * Lets a mixer play as a sound inside another mixer without buffers of its own. Mix records the
 * parent and this mixer's ramps, then runs the voices, whose MixMono and MixMultiple calls are
 * rescaled by MapSegment and forwarded to the parent. The parent pointer is set only while Mix
 * runs, so calls outside it are dropped. A parent that is itself an AudioMixer forwards them once
 * more.
 */
#include "engine/audio/audio_mixer.h"

namespace Plinth
{
namespace Audio
{
AudioMixer::AudioMixer(const std::string& name) : AudioMixerBase(name) {}

SmartPtr<AudioMixer> AudioMixer::Create(const std::string& name)
{
    return SmartPtr<AudioMixer>(new AudioMixer(name));
}

ISoundAdvancer* AudioMixer::CreateAdvancer()
{
    m_advancerInUse = true;
    return this;
}

void AudioMixer::DestroyAdvancer(ISoundAdvancer* advancer)
{
    // The mixer is its own advancer, so there is nothing to free.
    if (advancer == this)
        m_advancerInUse = false;
}

bool AudioMixer::Advance(unsigned frames)
{
    AudioMixerBase::Advance(frames);
    // An empty sub-mixer still reports true, so running out of voices does not end it.
    return true;
}

void AudioMixer::Attach(const SmartPtr<AudioMixerBase>& parent)
{
    // Taking over the parent's layout matters because MixMultiple hands the parent per-channel
    // arrays sized by this mixer's channel count.
    if (parent)
        SetupChannels(parent->GetChannelCount(), parent->GetChannelAngles(), parent->GetSampleRate());
}

void AudioMixer::Mix(AudioMixerBase& parent, unsigned start, unsigned frames, float volume, float volumeRate,
                     float pitch, float pitchRate)
{
    m_parent = &parent;
    m_parentTime = parent.GetTime();
    m_start = start;
    m_frames = frames;
    m_volume = volume;
    m_volumeRate = volumeRate;
    m_pitch = pitch;
    m_pitchRate = pitchRate;
    MixActiveVoices(NumberOfInputFramesNeeded(frames, GetSampleRate(), pitch, pitchRate));
    m_parent = nullptr;
}

bool AudioMixer::MapSegment(unsigned start, unsigned frames, float, float, unsigned& parentStart,
                            unsigned& parentFrames, float& v0, float& v1, float& duration) const
{
    const unsigned rate = GetSampleRate();
    if (m_parent == nullptr || rate == 0)
        return false;
    parentStart = m_start + NumberOfOutputFramesNeeded(start, rate, m_pitch, m_pitchRate);
    parentFrames = NumberOfOutputFramesNeeded(frames, rate, m_pitch, m_pitchRate);
    // Both callers divide by duration, so an empty segment has to stop here.
    if (parentFrames == 0)
        return false;
    duration = static_cast<float>(parentFrames) / static_cast<float>(rate);
    const float t0 = static_cast<float>(parentStart - m_start) / static_cast<float>(rate);
    // With volume 1 falling by 1 per second, a segment starting 0.25 s in and lasting 0.5 s gets
    // v0 = 0.75 and v1 = 0.25.
    v0 = m_volume + t0 * m_volumeRate;
    v1 = v0 + duration * m_volumeRate;
    return true;
}

void AudioMixer::MixMono(unsigned start, unsigned frames, unsigned stride, const short* samples, float volume,
                         float volumeRate, float pitch, float pitchRate)
{
    unsigned parentStart, parentFrames;
    float v0, v1, duration;
    if (!MapSegment(start, frames, pitch, pitchRate, parentStart, parentFrames, v0, v1, duration))
        return;
    // The product of the two ramps runs linearly from its start value to its end value.
    const float newVolume = v0 * volume;
    // With v0 = 0.75, v1 = 0.25, volume 0.5 rising by 1 per second and duration 0.5, the level
    // goes from 0.375 to 0.25, a rate of -0.25.
    const float newRate = (v1 * (volume + duration * volumeRate) - newVolume) / duration;
    m_parent->MixMono(parentStart, parentFrames, stride, samples, newVolume, newRate, pitch, pitchRate);
}

void AudioMixer::MixMultiple(unsigned start, unsigned frames, unsigned stride, const short* const* channelSamples,
                             const float* volumes, const float* volumeRates, float pitch, float pitchRate)
{
    unsigned parentStart, parentFrames;
    float v0, v1, duration;
    if (!MapSegment(start, frames, pitch, pitchRate, parentStart, parentFrames, v0, v1, duration))
        return;
    // SetupChannels caps the count at c_maxChannels, so the arrays below cannot overrun.
    const unsigned channels = GetChannelCount();
    float newVolumes[c_maxChannels];
    float newRates[c_maxChannels];
    for (unsigned c = 0; c < channels; ++c)
    {
        newVolumes[c] = v0 * volumes[c];
        newRates[c] = (v1 * (volumes[c] + duration * volumeRates[c]) - newVolumes[c]) / duration;
    }
    m_parent->MixMultiple(parentStart, parentFrames, stride, channelSamples, newVolumes, newRates, pitch, pitchRate);
}
} // namespace Audio
} // namespace Plinth
