#include "engine/audio/audio_mixer_base.h"

#include "engine/audio/sound_source.h"
#include "engine/audio/voice.h"
#include "engine/core/interlocked.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Plinth
{
namespace Audio
{
namespace
{
// Sums of 16-bit samples at volumes up to 1 stay far inside 32 bits (65 536 full-scale voices); the
// bound only keeps a sum of absurd volumes from wrapping.
inline int32_t SaturatingAdd(int32_t existing, int64_t contribution)
{
    const int64_t r = existing + contribution;
    return static_cast<int32_t>(r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : r);
}

// Volumes are 8.24 fixed point, held in 64 bits. A ramp's step per frame is a few units of 2^-16 at
// most (a full fade over half a second moves 2.97 of them a frame): in 16.16 the truncated step would
// run a third slow, or not at all for fades longer than 1.5 s, and each block would jump back to the
// level the voice keeps in floating point. In 8.24 the step is 256 times finer.
constexpr int c_volumeShift = 24;

inline int64_t Contribution(int64_t volume, short sample)
{
    return (volume * sample) >> c_volumeShift;
}

inline int64_t ToFixedVolume(float value)
{
    if (!(value == value))
        return 0;
    // Well beyond any volume a ramp can reach, and far inside the 64-bit product.
    constexpr float c_limit = 1073741824.0f;
    const float scaled = value * static_cast<float>(1 << c_volumeShift);
    return scaled >= c_limit ? static_cast<int64_t>(c_limit) : scaled <= -c_limit ? -static_cast<int64_t>(c_limit) : static_cast<int64_t>(scaled);
}

inline int ToFixed24Step(float value)
{
    const float scaled = value * 16777216.0f;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= static_cast<float>(0x70000000))
        return 0x70000000;
    if (scaled <= -static_cast<float>(0x70000000))
        return -0x70000000;
    return static_cast<int>(scaled);
}

inline bool IsUnitPitch(float pitch, float pitchRate)
{
    return pitch >= 0.9999f && pitch <= 1.0001f && pitchRate >= -0.0001f && pitchRate <= 0.0001f;
}
} // namespace

AudioMixerBase::AudioMixerBase(const std::string& name) : m_name(name)
{
    // Room for the voices a mixer holds in a game's steady state (the effect mixer's cap with its
    // replays queued), so adding and removing them never grows a list on either thread. The taken
    // lists trade buffers with the queues each block, so all four keep their room.
    m_pendingAdd.reserve(c_voiceRoom);
    m_pendingRemove.reserve(c_voiceRoom);
    m_takenAdd.reserve(c_voiceRoom);
    m_takenRemove.reserve(c_voiceRoom);
    m_activeVoices.reserve(c_voiceRoom);
}

AudioMixerBase::~AudioMixerBase()
{
    // Voices that outlive their mixer must not keep naming it.
    for (const SmartPtr<Voice>& voice : m_activeVoices)
        if (voice->GetMixer() == this)
            voice->Attach(SmartPtr<AudioMixerBase>());
    delete[] m_channelBuffer;
    delete[] m_monoBuffer;
    delete[] m_channelAngles;
}

void AudioMixerBase::AddVoice(const SmartPtr<Voice>& voice)
{
    if (!voice)
        return;
    voice->SetAttached(true);
    ScopedLock queue(m_queueLock);
    // A second request before the mixer took the first over must not make the voice play twice.
    if (std::find(m_pendingAdd.begin(), m_pendingAdd.end(), voice) == m_pendingAdd.end())
        m_pendingAdd.push_back(voice);
}

SmartPtr<Voice> AudioMixerBase::AddSound(const SmartPtr<SoundSource>& source)
{
    SmartPtr<Voice> voice(new Voice(source));
    AddVoice(voice);
    return voice;
}

void AudioMixerBase::RemoveVoice(const SmartPtr<Voice>& voice)
{
    RemoveVoice(voice.GetPtr());
}

void AudioMixerBase::RemoveVoice(Voice* voice)
{
    if (voice == nullptr)
        return;
    ScopedLock queue(m_queueLock);
    m_pendingRemove.push_back(SmartPtr<Voice>(voice));
    m_pendingAdd.erase(std::remove(m_pendingAdd.begin(), m_pendingAdd.end(), SmartPtr<Voice>(voice)),
                       m_pendingAdd.end());
    voice->SetAttached(false);
}

void AudioMixerBase::RemoveAllVoices()
{
    ScopedLock voices(m_voiceLock);
    ScopedLock queue(m_queueLock);
    m_removeAll = true;
    m_pendingAdd.clear();
    for (const SmartPtr<Voice>& voice : m_activeVoices)
        voice->SetAttached(false);
}

void AudioMixerBase::Advance(unsigned frames)
{
    if (frames == 0)
        return;
    Interlocked::Store(&m_runningFrameCount, Interlocked::Load(&m_runningFrameCount) + frames);
    ScopedLock voices(m_voiceLock);
    size_t kept = 0;
    for (size_t i = 0; i < m_activeVoices.size(); ++i)
    {
        SmartPtr<Voice> voice = m_activeVoices[i];
        if (voice->SoundEngine_Advance(frames))
            m_activeVoices[kept++] = voice;
        else
            voice->Attach(SmartPtr<AudioMixerBase>());
    }
    m_activeVoices.resize(kept);
    Interlocked::Store(&m_activeVoiceCount, static_cast<unsigned>(kept));
}

void AudioMixerBase::UpdateState()
{
    ScopedLock voices(m_voiceLock);
    bool hasMono = HasMonoVoices();
    bool hasMulti = HasMultiChannelVoices();
    for (const SmartPtr<Voice>& voice : m_activeVoices)
    {
        voice->SoundEngine_UpdateState();
        if (SoundSource* source = voice->GetSource().GetPtr())
        {
            hasMono = hasMono || source->IsMono();
            hasMulti = hasMulti || source->IsMultiChannel();
        }
    }

    bool removeAll;
    {
        ScopedLock queue(m_queueLock);
        m_takenAdd.swap(m_pendingAdd);
        m_takenRemove.swap(m_pendingRemove);
        removeAll = m_removeAll;
        m_removeAll = false;
    }
    const auto readded = [this](const SmartPtr<Voice>& voice) {
        return std::find(m_takenAdd.begin(), m_takenAdd.end(), voice) != m_takenAdd.end();
    };

    if (removeAll)
    {
        for (const SmartPtr<Voice>& voice : m_activeVoices)
            if (voice->GetMixer() == this)
                voice->Attach(SmartPtr<AudioMixerBase>());
        m_activeVoices.clear();
    }
    else
    {
        for (const SmartPtr<Voice>& voice : m_takenRemove)
        {
            // A voice removed and added again in one block (a sound replayed with the voice it
            // had) leaves the list and rejoins below without ever reading as detached: a game
            // thread seeing it detached in between would take it for finished.
            if (voice->GetMixer() == this && !readded(voice))
                voice->Attach(SmartPtr<AudioMixerBase>());
            m_activeVoices.erase(std::remove(m_activeVoices.begin(), m_activeVoices.end(), voice), m_activeVoices.end());
        }
    }

    for (const SmartPtr<Voice>& voice : m_takenAdd)
    {
        // A voice that is already playing here stays one voice.
        if (std::find(m_activeVoices.begin(), m_activeVoices.end(), voice) != m_activeVoices.end())
            continue;
        voice->Attach(SmartPtr<AudioMixerBase>(this));
        voice->SoundEngine_UpdateState();
        m_activeVoices.push_back(voice);
        if (SoundSource* source = voice->GetSource().GetPtr())
        {
            hasMono = hasMono || source->IsMono();
            hasMulti = hasMulti || source->IsMultiChannel();
        }
    }
    // Emptied here, on the mixer thread: the last reference to a removed voice goes with it.
    m_takenAdd.clear();
    m_takenRemove.clear();

    Interlocked::Store(&m_activeVoiceCount, static_cast<unsigned>(m_activeVoices.size()));
    Interlocked::Store(&m_hasMonoVoices, hasMono ? 1u : 0u);
    Interlocked::Store(&m_hasMultiChannelVoices, hasMulti ? 1u : 0u);
}

void AudioMixerBase::PrepareBuffers(unsigned frames, bool forceChannelBuffer)
{
    if (m_channelCapacity < frames || m_allocatedChannels < m_channelCount)
    {
        delete[] m_channelBuffer;
        m_channelBuffer = nullptr;
    }
    if (m_monoCapacity < frames)
    {
        delete[] m_monoBuffer;
        m_monoBuffer = nullptr;
    }
    m_channelCapacity = std::max(m_channelCapacity, frames);
    m_monoCapacity = std::max(m_monoCapacity, frames);
    if (HasMonoVoices())
    {
        if (m_monoBuffer == nullptr)
            m_monoBuffer = new int32_t[m_monoCapacity];
        std::memset(m_monoBuffer, 0, frames * sizeof(int32_t));
    }
    if ((HasMultiChannelVoices() || forceChannelBuffer) && m_channelBuffer == nullptr && m_channelCount > 0)
    {
        m_channelBuffer = new int32_t[static_cast<size_t>(m_channelCapacity) * m_channelCount];
        m_allocatedChannels = m_channelCount;
    }
    if (m_channelBuffer != nullptr)
        std::memset(m_channelBuffer, 0, static_cast<size_t>(frames) * m_channelCount * sizeof(int32_t));
    m_blockLength = frames;
}

void AudioMixerBase::MixActiveVoices(unsigned frames)
{
    m_blockLength = frames;
    ScopedLock voices(m_voiceLock);
    for (const SmartPtr<Voice>& voice : m_activeVoices)
        voice->SoundEngine_Mix(*this, frames);
}

void AudioMixerBase::MixVoices(unsigned frames, bool forceChannelBuffer)
{
    PrepareBuffers(frames, forceChannelBuffer);
    MixActiveVoices(frames);
}

void AudioMixerBase::CombineMonoWithChannels()
{
    if (!HasMonoVoices() || m_monoBuffer == nullptr || m_channelBuffer == nullptr)
        return;
    const unsigned channels = m_channelCount;
    for (unsigned f = 0; f < m_blockLength; ++f)
    {
        const int32_t mono = m_monoBuffer[f];
        int32_t* out = m_channelBuffer + static_cast<size_t>(f) * channels;
        for (unsigned c = 0; c < channels; ++c)
            out[c] = SaturatingAdd(out[c], mono);
    }
}

void AudioMixerBase::SetupChannels(unsigned count, const float* angles, unsigned rate)
{
    if (count > c_maxChannels)
        count = c_maxChannels;
    Interlocked::Store(&m_sampleRate, rate);
    if (count != m_channelCount)
    {
        delete[] m_channelAngles;
        m_channelAngles = count != 0 ? new float[count] : nullptr;
        m_channelCount = count;
    }
    for (unsigned c = 0; c < count; ++c)
        m_channelAngles[c] = angles != nullptr ? angles[c] : 0.0f;
}

unsigned AudioMixerBase::GetActiveVoiceCount() const
{
    return Interlocked::Load(&m_activeVoiceCount);
}

unsigned AudioMixerBase::GetPendingAddCount()
{
    ScopedLock queue(m_queueLock);
    return static_cast<unsigned>(m_pendingAdd.size());
}

bool AudioMixerBase::HasMonoVoices() const
{
    return Interlocked::Load(&m_hasMonoVoices) != 0;
}

bool AudioMixerBase::HasMultiChannelVoices() const
{
    return Interlocked::Load(&m_hasMultiChannelVoices) != 0;
}

unsigned AudioMixerBase::GetRunningFrameCount() const
{
    return Interlocked::Load(&m_runningFrameCount);
}

void AudioMixerBase::MixMono(unsigned start, unsigned frames, unsigned stride, const short* samples, float volume,
                             float volumeRate, float pitch, float pitchRate)
{
    if (m_monoBuffer == nullptr || start >= m_blockLength || samples == nullptr || m_sampleRate == 0)
        return;
    const unsigned count = std::min(frames, m_blockLength - start);
    int32_t* out = m_monoBuffer + start;
    int64_t vol = ToFixedVolume(volume);
    const int64_t dvol = ToFixedVolume(volumeRate / static_cast<float>(m_sampleRate));
    if (IsUnitPitch(pitch, pitchRate))
    {
        size_t i = 0;
        if (dvol == 0)
            for (unsigned f = 0; f < count; ++f, i += stride)
                out[f] = SaturatingAdd(out[f], Contribution(vol, samples[i]));
        else
            for (unsigned f = 0; f < count; ++f, i += stride, vol += dvol)
                out[f] = SaturatingAdd(out[f], Contribution(vol, samples[i]));
        return;
    }
    int step = ToFixed24Step(pitch);
    const int dstep = ToFixed24Step(pitchRate / static_cast<float>(m_sampleRate));
    unsigned frac = 0;
    size_t i = 0;
    for (unsigned f = 0; f < count; ++f)
    {
        out[f] = SaturatingAdd(out[f], Contribution(vol, samples[i]));
        vol += dvol;
        frac += static_cast<unsigned>(step);
        i += static_cast<size_t>(stride) * (frac >> 24);
        frac &= 0xFFFFFFu;
        step += dstep;
    }
}

void AudioMixerBase::MixMultiple(unsigned start, unsigned frames, unsigned stride, const short* const* channelSamples,
                                 const float* volumes, const float* volumeRates, float pitch, float pitchRate)
{
    if (m_channelBuffer == nullptr || start >= m_blockLength || channelSamples == nullptr || m_sampleRate == 0)
        return;
    const unsigned channels = m_channelCount;
    const unsigned count = std::min(frames, m_blockLength - start);
    int64_t vol[c_maxChannels];
    int64_t dvol[c_maxChannels];
    bool ramps = false;
    for (unsigned c = 0; c < channels; ++c)
    {
        vol[c] = ToFixedVolume(volumes[c]);
        dvol[c] = ToFixedVolume(volumeRates[c] / static_cast<float>(m_sampleRate));
        ramps = ramps || dvol[c] != 0;
    }
    int32_t* out = m_channelBuffer + static_cast<size_t>(start) * channels;
    const bool unit = IsUnitPitch(pitch, pitchRate);
    int step = ToFixed24Step(pitch);
    const int dstep = ToFixed24Step(pitchRate / static_cast<float>(m_sampleRate));
    unsigned frac = 0;
    size_t i = 0;
    for (unsigned f = 0; f < count; ++f, out += channels)
    {
        for (unsigned c = 0; c < channels; ++c)
            out[c] = SaturatingAdd(out[c], Contribution(vol[c], channelSamples[c][i]));
        if (ramps)
            for (unsigned c = 0; c < channels; ++c)
                vol[c] += dvol[c];
        if (unit)
            i += stride;
        else
        {
            frac += static_cast<unsigned>(step);
            i += static_cast<size_t>(stride) * (frac >> 24);
            frac &= 0xFFFFFFu;
            step += dstep;
        }
    }
}

void AudioMixerBase::MixDirectional(unsigned start, unsigned frames, unsigned stride, const short* samples, float angle,
                                    float volume, float volumeRate, float pitch, float pitchRate)
{
    const unsigned channels = m_channelCount;
    if (channels == 0)
        return;
    float volumes[c_maxChannels];
    float rates[c_maxChannels];
    const short* data[c_maxChannels];
    for (unsigned c = 0; c < channels; ++c)
    {
        const float gain = CalculateVolumeFromAngle(angle, m_channelAngles[c]);
        volumes[c] = gain * volume;
        rates[c] = gain * volumeRate;
        data[c] = samples;
    }
    MixMultiple(start, frames, stride, data, volumes, rates, pitch, pitchRate);
}

float AudioMixerBase::CalculateVolumeFromAngle(float angle, float channelAngle)
{
    float d = angle - channelAngle;
    // A sound without a usable direction plays on every channel.
    if (!std::isfinite(d))
        return 1.0f;
    // One remainder instead of stepping by whole turns: a huge angle would take forever, or never
    // change at all once a turn is below its precision.
    d = std::fmod(d, 6.28318f);
    if (d > 3.14159f)
        d -= 6.28318f;
    if (d < -3.14159f)
        d += 6.28318f;
    // Whole radians only: the gain steps rather than sliding with the angle.
    const float x = std::trunc(std::fabs(d));
    const float r = x / 1.334112f;
    return std::pow(2.7182817f, -0.5f * r * r);
}
} // namespace Audio
} // namespace Plinth
