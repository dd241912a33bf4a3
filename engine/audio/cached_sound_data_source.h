#pragma once

#include "engine/audio/sound_data_source.h"

namespace Plinth
{
// A sound decoded once, whole, into memory; read-only afterwards and shared by any number of voices.
class CachedSoundDataSource : public ISoundDataSourceCache
{
public:
    // The longest sound decoded into memory: 2^23 frames (190 s at 44100 Hz, 32 MiB in stereo).
    // A stream's stated length is only its last page's granule, which a damaged or forged file can
    // set to anything, so longer sounds are cut here rather than trusted with the allocation.
    static constexpr unsigned c_maxFrames = 1u << 23;

    explicit CachedSoundDataSource(ISoundDataSource& src);
    ~CachedSoundDataSource() override;
    CachedSoundDataSource(const CachedSoundDataSource&) = delete;
    CachedSoundDataSource& operator=(const CachedSoundDataSource&) = delete;

    unsigned SampleRate() override { return m_rate; }
    unsigned ChannelCount() override { return m_channels; }
    unsigned LoopToFrame() override { return m_loopFrame; }
    unsigned LengthInFrames() override { return m_length; }
    bool IsStreamed() override { return false; }
    void ReadRange(short* dst, unsigned startFrame, unsigned endFrame) override;

    void SetCacheMinFrameCount(unsigned) override {}
    const short* LockRange(unsigned startFrame, unsigned endFrame) override;
    void UnlockRange(const short*) override {}

private:
    short* m_samples = nullptr;
    unsigned m_rate;
    unsigned m_channels;
    unsigned m_loopFrame;
    unsigned m_length;
};
} // namespace Plinth
