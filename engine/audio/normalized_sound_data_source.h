#pragma once

#include "engine/audio/sound_data_source.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
// Brings a sound to the output rate (and, on request, to one channel), so that the mixer never
// converts rates between sources. Integer only: a 32-bit fixed-point phase, 16-bit weights.
class PAMNormalizedSoundDataSource : public ISoundDataSource
{
public:
    // The most source frames one read of the wrapped source covers; one more frame is read for the
    // interpolation.
    static constexpr unsigned c_chunkFrames = 4096;
    // The work buffer: one chunk, and the frames on either side that interpolation reaches.
    static constexpr unsigned c_bufferFrames = c_chunkFrames + 4;

    PAMNormalizedSoundDataSource(const SmartPtr<ISoundDataSource>& src, bool mono, unsigned outputRate);
    ~PAMNormalizedSoundDataSource() override;
    PAMNormalizedSoundDataSource(const PAMNormalizedSoundDataSource&) = delete;
    PAMNormalizedSoundDataSource& operator=(const PAMNormalizedSoundDataSource&) = delete;

    // False for a source this converter cannot serve: a rate of 0, no channels or more than two,
    // or so many source frames per output frame that one output frame does not fit the work buffer.
    // Such a source reports no frames.
    bool IsUsable() const { return m_usable; }

    unsigned SampleRate() override { return m_outputRate; }
    unsigned ChannelCount() override { return m_mono ? 1u : m_channels; }
    unsigned LoopToFrame() override { return m_loopFrame; }
    unsigned LengthInFrames() override { return m_length; }
    bool IsStreamed() override { return m_source->IsStreamed(); }
    void ReadRange(short* dst, unsigned startFrame, unsigned endFrame) override;

    // sourceStart is the frame src begins at; src holds sourceFrames frames.
    static void Downsample(bool mono, unsigned sourceStart, short* dst, unsigned outFrames, unsigned outputRate,
                           const short* src, unsigned sourceFrames, unsigned sourceRate, unsigned channels);

    // Output frame to source frame, and source frame count to output frames (quarter-divisor rounding).
    unsigned ToSourceFrame(unsigned outputFrame) const;
    unsigned ToOutputFrames(unsigned sourceFrames) const;

private:
    void Upsample(unsigned start, short* dst, unsigned outFrames, unsigned bufferFrames) const;

    SmartPtr<ISoundDataSource> m_source;
    short* m_buffer = nullptr;
    unsigned m_sourceRate;
    unsigned m_channels;
    unsigned m_sourceLength;
    unsigned m_length = 0;
    unsigned m_loopFrame = c_noLoop;
    unsigned m_outputRate;
    bool m_mono;
    bool m_usable = false;
};
} // namespace Plinth
