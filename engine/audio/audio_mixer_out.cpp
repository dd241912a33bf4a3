#include "engine/audio/audio_mixer_out.h"

#include "engine/audio/mixer_registry.h"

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
}
} // namespace Audio
} // namespace Plinth
