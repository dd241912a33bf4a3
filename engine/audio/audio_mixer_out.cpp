#include "engine/audio/audio_mixer_out.h"

#include "engine/audio/mixer_registry.h"

#include <algorithm>

namespace Plinth
{
namespace Audio
{
AudioMixerOut::AudioMixerOut(bool addMusicMixer) : AudioMixerBase("Output Mixer")
{
    Tracking::MixerStaticInfo info;
    info.name = "Output Mixer";
    info.attachTime = 0;
    info.loopFrame = 0xFFFFFFFFu;
    info.streamed = false;
    info.mixer = this;
    Tracking::MixerVolatileInfo state;
    state.volume = {0, 1.0f, 1.0f, 0.0f};
    state.pitch = {0, 1.0f, 1.0f, 0.0f};
    state.isOutput = true;
    Tracking::MixerRegistry::GetInstance().ReportNewMixerVoice(nullptr, info, state);

    m_musicMixer = AudioMixer::Create("Music Mixer");
    m_musicMixerVoice = SmartPtr<Voice>(new Voice(SmartPtr<SoundSource>(m_musicMixer)));
    if (addMusicMixer)
        AddVoice(m_musicMixerVoice);
}

AudioMixerOut::~AudioMixerOut()
{
    delete[] m_output;
    ReleaseMusic();
    Tracking::MixerRegistry::GetInstance().ReportRemoveVoice(nullptr);
}

void AudioMixerOut::ReleaseMusic()
{
    m_musicMixerVoice.Clear();
    m_musicMixer.Clear();
}

void AudioMixerOut::Advance(unsigned frames)
{
    ScopedLock guard(m_outputLock);
    AudioMixerBase::Advance(frames);
}

void AudioMixerOut::UpdateState()
{
    ScopedLock guard(m_outputLock);
    AudioMixerBase::UpdateState();
}

void AudioMixerOut::MixVoices(unsigned frames, bool forceChannelBuffer)
{
    ScopedLock guard(m_outputLock);
    AudioMixerBase::MixVoices(frames, forceChannelBuffer);
}

void AudioMixerOut::RunBlock(unsigned frames)
{
    Advance(frames);
    UpdateState();
    MixVoices(frames, true);
    CombineMonoWithChannels();
    LimitToOutput(frames);
}

void AudioMixerOut::LimitToOutput(unsigned frames)
{
    const unsigned channels = GetChannelCount();
    const int32_t* mix = GetChannelMix();
    const size_t samples = static_cast<size_t>(frames) * channels;
    if (mix == nullptr || samples == 0)
        return;
    if (m_outputCapacity < samples)
    {
        delete[] m_output;
        m_output = new short[samples];
        m_outputCapacity = samples;
    }
    // The gain's way back to 1: a 150 ms time constant, and at least one step a frame so that it
    // arrives at 1 exactly rather than only nearing it.
    const unsigned rate = GetSampleRate() != 0 ? GetSampleRate() : 44100;
    const int64_t release = std::max<int64_t>(1, c_unityGain / (static_cast<int64_t>(rate) * 15 / 100));
    constexpr int64_t c_ceilingFixed = static_cast<int64_t>(c_ceiling) << 24;
    int64_t gain = m_limiterGain;
    for (unsigned f = 0; f < frames; ++f)
    {
        const int32_t* in = mix + static_cast<size_t>(f) * channels;
        short* out = m_output + static_cast<size_t>(f) * channels;
        // One gain for all channels, so a loud side does not pull the picture over.
        int64_t peak = 0;
        for (unsigned c = 0; c < channels; ++c)
            peak = std::max(peak, in[c] < 0 ? -static_cast<int64_t>(in[c]) : static_cast<int64_t>(in[c]));
        if (gain < c_unityGain)
            gain = std::min(c_unityGain, gain + std::max<int64_t>(1, ((c_unityGain - gain) * release) >> 24));
        if (peak * gain > c_ceilingFixed)
            gain = c_ceilingFixed / peak;
        // |sample × gain| is at most the ceiling here, so the shift (which rounds toward minus
        // infinity) lands within it on both sides.
        for (unsigned c = 0; c < channels; ++c)
            out[c] = static_cast<short>((static_cast<int64_t>(in[c]) * gain) >> 24);
    }
    m_limiterGain = gain;
}
} // namespace Audio
} // namespace Plinth
