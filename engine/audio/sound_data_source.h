#pragma once

#include "engine/core/reference_counter.h"

namespace Plinth
{
// One sound's 16-bit signed PCM frames (channels interleaved), read by frame range.
class ISoundDataSource : public virtual ReferenceCounter
{
public:
    static constexpr unsigned c_noLoop = 0xFFFFFFFFu;

    ~ISoundDataSource() override = default;
    virtual unsigned SampleRate() = 0;
    virtual unsigned ChannelCount() = 0;
    // The frame playback continues at after the end; c_noLoop when the sound does not loop.
    virtual unsigned LoopToFrame() = 0;
    virtual unsigned LengthInFrames() = 0;
    virtual bool IsStreamed() = 0;
    // Writes the frames [startFrame, endFrame) to dst; both bounds are first cut to the length.
    virtual void ReadRange(short* dst, unsigned startFrame, unsigned endFrame) = 0;
};

// A source the mixer reads through a pointer: the frames of a locked range stay where they are
// until the range is unlocked.
class ISoundDataSourceCache : public ISoundDataSource
{
public:
    virtual void SetCacheMinFrameCount(unsigned frames) = 0;
    virtual const short* LockRange(unsigned startFrame, unsigned endFrame) = 0;
    virtual void UnlockRange(const short* frames) = 0;
};
} // namespace Plinth
