#pragma once

#include "engine/audio/sound_data_source.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
// A sliding window of decoded frames over a long sound (music): reading forward decodes each frame
// once, and a jump re-reads only what the window does not hold. Belongs to one voice.
class StreamedSoundDataSourceCache : public ISoundDataSourceCache
{
public:
    explicit StreamedSoundDataSourceCache(const SmartPtr<ISoundDataSource>& src) : m_source(src) {}
    ~StreamedSoundDataSourceCache() override;
    StreamedSoundDataSourceCache(const StreamedSoundDataSourceCache&) = delete;
    StreamedSoundDataSourceCache& operator=(const StreamedSoundDataSourceCache&) = delete;

    unsigned SampleRate() override { return m_source->SampleRate(); }
    unsigned ChannelCount() override { return m_source->ChannelCount(); }
    unsigned LoopToFrame() override { return m_source->LoopToFrame(); }
    unsigned LengthInFrames() override { return m_source->LengthInFrames(); }
    bool IsStreamed() override { return true; }
    void ReadRange(short* dst, unsigned startFrame, unsigned endFrame) override
    {
        m_source->ReadRange(dst, startFrame, endFrame);
    }

    void SetCacheMinFrameCount(unsigned frames) override;
    const short* LockRange(unsigned startFrame, unsigned endFrame) override;
    void UnlockRange(const short*) override {}

    unsigned WindowFirst() const { return m_first; }
    unsigned WindowEnd() const { return m_end; }
    unsigned Capacity() const { return m_capacity; }

private:
    SmartPtr<ISoundDataSource> m_source;
    short* m_buffer = nullptr;
    unsigned m_capacity = 0;
    unsigned m_first = 0;
    unsigned m_end = 0;
};
} // namespace Plinth
