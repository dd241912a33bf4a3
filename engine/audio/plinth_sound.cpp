#include "engine/audio/plinth_sound.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/static_sound_source.h"

#include <cstring>
#include <vector>

namespace Plinth
{
namespace
{
Audio::AudioMixer* SfxMixer()
{
    return SoundManagerPAM::GetInstance().GetSFXMixer().GetPtr();
}

// The effects a game plays are few and played again and again on whichever sound is free: each
// keeps one source and the plain voices its plays left idle, so a play on a sound that last played
// another effect takes a voice from here instead of making a source and a voice. A voice given
// back may still be leaving the mixer; a new play adds it back in the same block, which the mixer
// takes as one voice staying.
struct EffectVoices
{
    SmartPtr<ISoundDataSourceCache> data;
    SmartPtr<Audio::SoundSource> source;
    Audio::StaticSoundSource* staticSource = nullptr;
    std::vector<SmartPtr<Audio::Voice>> idle;
};

constexpr size_t c_effectRoom = 256;

std::vector<EffectVoices>& Effects()
{
    static std::vector<EffectVoices>* s_effects = [] {
        auto* effects = new std::vector<EffectVoices>;
        effects->reserve(c_effectRoom);
        return effects;
    }();
    return *s_effects;
}

// The effect's entry, made for it while there is room; null for a sound of another name.
EffectVoices* EffectFor(const SmartPtr<ISoundDataSourceCache>& data, const char* name)
{
    std::vector<EffectVoices>& effects = Effects();
    for (EffectVoices& effect : effects)
        if (effect.data.GetPtr() == data.GetPtr())
            return std::strcmp(effect.staticSource->GetNameText()._GetPtr(), name) == 0 ? &effect : nullptr;
    if (effects.size() >= effects.capacity())
        return nullptr;
    EffectVoices& effect = effects.emplace_back();
    effect.data = data;
    effect.staticSource = new Audio::StaticSoundSource(data, AsciiString(name));
    effect.source = SmartPtr<Audio::SoundSource>(effect.staticSource);
    effect.idle.reserve(PlinthSoundPAM::c_maxEffectVoices);
    return &effect;
}
} // namespace

void PlinthSoundPAM::PrepareEffect(const char* name, unsigned voices)
{
    if (name == nullptr)
        return;
    SmartPtr<ISoundDataSourceCache> data = SoundManagerPAM::GetInstance().GetSound(name, false);
    if (!data)
        return;
    EffectVoices* effect = EffectFor(data, name);
    if (effect == nullptr)
        return;
    while (effect->idle.size() < voices && effect->idle.size() < effect->idle.capacity())
        effect->idle.push_back(SmartPtr<Audio::Voice>(new Audio::Voice(effect->source)));
}

void PlinthSoundPAM::ReleaseEffects()
{
    Effects().clear();
}

PlinthSoundPAM::~PlinthSoundPAM()
{
    UnsetPositionalAudio();
}

void PlinthSoundPAM::Load(const char* name)
{
    if (m_voice)
        if (Audio::AudioMixer* sfx = SfxMixer())
            sfx->RemoveVoice(m_voice);
    // The same sound again, the usual case for an effect channel: the source and the voice stand
    // ready, and a voice put back to a new one's state plays exactly as a new one would, so the
    // frame that plays an effect makes nothing.
    if (m_staticSource != nullptr && m_voice && name != nullptr &&
        std::strcmp(m_staticSource->GetNameText()._GetPtr(), name) == 0 &&
        (m_directionalVoice != nullptr) == static_cast<bool>(m_listener))
    {
        SmartPtr<ISoundDataSourceCache> data = SoundManagerPAM::GetInstance().GetSound(name, false);
        if (data && data.GetPtr() == m_staticSource->GetData().GetPtr())
        {
            m_voice->ResetRequests();
            m_voice->Restart();
            return;
        }
    }
    SmartPtr<ISoundDataSourceCache> data = SoundManagerPAM::GetInstance().GetSound(name, false);
    // A plain voice of a shared effect source goes back to its effect's idle voices.
    if (m_voice && m_directionalVoice == nullptr && m_staticSource != nullptr)
        for (EffectVoices& effect : Effects())
            if (effect.source.GetPtr() == m_source.GetPtr())
            {
                if (effect.idle.size() < effect.idle.capacity())
                    effect.idle.push_back(m_voice);
                break;
            }
    m_voice.Clear();
    m_directionalVoice = nullptr;
    m_source.Clear();
    m_staticSource = nullptr;
    if (!data)
        return;
    if (!m_listener && name != nullptr)
        if (EffectVoices* effect = EffectFor(data, name))
        {
            m_source = effect->source;
            m_staticSource = effect->staticSource;
            if (effect->idle.empty())
                m_voice = SmartPtr<Audio::Voice>(new Audio::Voice(m_source));
            else
            {
                m_voice = effect->idle.back();
                effect->idle.pop_back();
                m_voice->ResetRequests();
                m_voice->Restart();
            }
            return;
        }
    m_staticSource = new Audio::StaticSoundSource(data, AsciiString(name));
    m_source = SmartPtr<Audio::SoundSource>(m_staticSource);
    RecreateVoice();
}

void PlinthSoundPAM::Play()
{
    if (!m_source || !m_voice)
        return;
    m_voice->Restart();
    // Attached means in the mixer or queued for it: such a voice only restarts, so it never stands
    // twice in the mixer's lists, even when played again before the mixer took it over.
    if (m_voice->IsAttached())
        return;
    Audio::AudioMixer* sfx = SfxMixer();
    if (sfx == nullptr)
        return;
    if (sfx->GetPendingAddCount() + sfx->GetActiveVoiceCount() <= c_maxEffectVoices - 1)
        sfx->AddVoice(m_voice);
}

void PlinthSoundPAM::Stop(float fadeSeconds)
{
    if (!m_source || !m_voice)
        return;
    if (fadeSeconds > 0.0f)
    {
        m_voice->SetReleaseWhenSilent(true);
        m_voice->FadeVolume(0.0f, fadeSeconds);
        return;
    }
    if (Audio::AudioMixer* sfx = SfxMixer())
        sfx->RemoveVoice(m_voice);
    m_voice->Restart();
}

void PlinthSoundPAM::Pause()
{
    if (m_source && m_voice)
        m_voice->SetPaused(true);
}

void PlinthSoundPAM::Resume()
{
    if (m_source && m_voice)
        m_voice->SetPaused(false);
}

void PlinthSoundPAM::SetPitch(float octaves)
{
    if (m_source && m_voice)
        m_voice->SetPitch(octaves);
}

void PlinthSoundPAM::SetVolume(float volume)
{
    if (m_source && m_voice)
        m_voice->SetVolume(volume);
}

bool PlinthSoundPAM::IsPlaying() const
{
    return m_source && m_voice && m_voice->IsAttached() && !m_voice->IsPaused();
}

void PlinthSoundPAM::Destroy()
{
    ClearPositionalAudio();
    if (m_voice)
        if (Audio::AudioMixer* sfx = SfxMixer())
            sfx->RemoveVoice(m_voice);
    m_voice.Clear();
    m_directionalVoice = nullptr;
    m_source.Clear();
    m_staticSource = nullptr;
}

void PlinthSoundPAM::AbandonHandles()
{
    m_source.Clear();
    m_staticSource = nullptr;
    m_voice.Clear();
    m_directionalVoice = nullptr;
}

void PlinthSoundPAM::SetPositionalAudio(const SmartPtr<IPlinthSoundListener>& listener,
                                        const _Vector3<float>& position)
{
    if (listener.GetPtr() != m_listener.GetPtr())
    {
        UnsetPositionalAudio();
        if (listener)
        {
            m_listener = listener;
            m_listener->m_modified.Add(
                Delegate<void(const IPlinthSoundListener&)>(this, &PlinthSoundPAM::ListenerModified));
        }
        RecreateVoice();
    }
    m_position = position;
    if (m_listener)
        ListenerModified(*m_listener);
}

void PlinthSoundPAM::UnsetPositionalAudio()
{
    if (!m_listener)
        return;
    m_listener->m_modified.Remove(
        Delegate<void(const IPlinthSoundListener&)>(this, &PlinthSoundPAM::ListenerModified));
    m_listener.Clear();
}

void PlinthSoundPAM::ClearPositionalAudio()
{
    UnsetPositionalAudio();
    RecreateVoice();
}

void PlinthSoundPAM::ListenerModified(const IPlinthSoundListener& listener)
{
    if (&listener != m_listener.GetPtr() || m_directionalVoice == nullptr ||
        m_directionalVoice != static_cast<Audio::Voice*>(m_voice.GetPtr()))
        return;
    float angle = 0.0f;
    float gain = 1.0f;
    listener.GetSoundDirection(m_position, angle, gain);
    m_directionalVoice->SetDirection(angle, gain);
}

void PlinthSoundPAM::RecreateVoice()
{
    if (!m_source)
        return;
    if (m_listener && (m_directionalVoice == nullptr || !m_voice))
    {
        Stop(0.0f);
        Audio::VoiceDirectional* directional = new Audio::VoiceDirectional(m_source);
        m_voice = SmartPtr<Audio::Voice>(directional);
        m_directionalVoice = directional;
        ListenerModified(*m_listener);
    }
    else if (!m_listener && (m_directionalVoice != nullptr || !m_voice))
    {
        Stop(0.0f);
        m_directionalVoice = nullptr;
        m_voice = SmartPtr<Audio::Voice>(new Audio::Voice(m_source));
    }
}
} // namespace Plinth
