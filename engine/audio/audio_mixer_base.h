#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/interlocked.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Audio
{
class SoundSource;
class Voice;

// A node of the mixer graph: voices are added and removed from any thread, and one block at a
// time the mixer thread takes the requests over, advances and mixes them. Integer only: 8.24
// volumes, 8.24 pitch stepping, and sums held in 32 bits, so that voices piled on one another add up
// exactly; only the output mixer brings the sum down to 16 bits (see AudioMixerOut).
class AudioMixerBase : public virtual ReferenceCounter
{
public:
    static constexpr unsigned c_maxChannels = 10;

    explicit AudioMixerBase(const std::string& name);
    ~AudioMixerBase() override;
    AudioMixerBase(const AudioMixerBase&) = delete;
    AudioMixerBase& operator=(const AudioMixerBase&) = delete;

    // start and frames are frames of this mixer's block; stride is the distance in samples between
    // a source's frames; volumes are 0 to 1, rates their change per second.
    virtual void MixDirectional(unsigned start, unsigned frames, unsigned stride, const short* samples, float angle,
                                float volume, float volumeRate, float pitch, float pitchRate);
    virtual void MixMono(unsigned start, unsigned frames, unsigned stride, const short* samples, float volume,
                         float volumeRate, float pitch, float pitchRate);
    virtual void MixMultiple(unsigned start, unsigned frames, unsigned stride, const short* const* channelSamples,
                             const float* volumes, const float* volumeRates, float pitch, float pitchRate);
    virtual unsigned GetTime() = 0;

    // Any thread.
    void AddVoice(const SmartPtr<Voice>& voice);
    SmartPtr<Voice> AddSound(const SmartPtr<SoundSource>& source);
    void RemoveVoice(const SmartPtr<Voice>& voice);
    void RemoveVoice(Voice* voice);
    void RemoveAllVoices();

    // Mixer thread.
    void Advance(unsigned frames);
    void UpdateState();
    void MixVoices(unsigned frames, bool forceChannelBuffer);
    void CombineMonoWithChannels();

    // The block's sums, interleaved by channel, and of the mono voices.
    const int32_t* GetChannelMix() const { return m_channelBuffer; }
    const int32_t* GetMonoBuffer() const { return m_monoBuffer; }
    unsigned GetChannelCount() const { return m_channelCount; }
    // Any thread: a child mixer takes its parent's rate on the mixer thread, at the parent's first
    // block, while the game thread asks it the rate to load music at.
    unsigned GetSampleRate() const { return Interlocked::Load(&m_sampleRate); }
    unsigned GetBlockLength() const { return m_blockLength; }
    const float* GetChannelAngles() const { return m_channelAngles; }
    void SetupChannels(unsigned count, const float* angles, unsigned rate);

    // Any thread: read atomically.
    unsigned GetActiveVoiceCount() const;
    // Voices added since the mixer's last update.
    unsigned GetPendingAddCount();
    bool HasMonoVoices() const;
    bool HasMultiChannelVoices() const;
    unsigned GetRunningFrameCount() const;

    static float CalculateVolumeFromAngle(float angle, float channelAngle);
    AsciiString ToDebugString() const { return AsciiString(m_name.c_str()); }
    const std::string& GetMixerName() const { return m_name; }

protected:
    void PrepareBuffers(unsigned frames, bool forceChannelBuffer);
    void MixActiveVoices(unsigned frames);
    void SetBlockLength(unsigned frames) { m_blockLength = frames; }

private:
    std::string m_name;
    volatile unsigned m_sampleRate = 0;
    unsigned m_channelCount = 0;
    unsigned m_blockLength = 0;
    unsigned m_channelCapacity = 0;
    unsigned m_monoCapacity = 0;
    unsigned m_allocatedChannels = 0;
    int32_t* m_channelBuffer = nullptr;
    int32_t* m_monoBuffer = nullptr;
    float* m_channelAngles = nullptr;
    volatile unsigned m_hasMonoVoices = 0;
    volatile unsigned m_hasMultiChannelVoices = 0;
    volatile unsigned m_activeVoiceCount = 0;
    bool m_removeAll = false;
    static constexpr size_t c_voiceRoom = 64;

    std::vector<SmartPtr<Voice>> m_pendingRemove;
    std::vector<SmartPtr<Voice>> m_pendingAdd;
    // Mixer thread: the queues as UpdateState took them over.
    std::vector<SmartPtr<Voice>> m_takenAdd;
    std::vector<SmartPtr<Voice>> m_takenRemove;
    CriticalSection m_queueLock;
    CriticalSection m_voiceLock;
    std::vector<SmartPtr<Voice>> m_activeVoices;
    volatile unsigned m_runningFrameCount = 0;
};

} // namespace Audio
} // namespace Plinth
