/*
 * Copies a whole sound out of its source at construction, so later reads only clamp to the stored
 * length and never go back to the source.
 */
#include "engine/audio/cached_sound_data_source.h"

#include <cstring>

namespace Plinth
{
CachedSoundDataSource::CachedSoundDataSource(ISoundDataSource& src)
    : m_rate(src.SampleRate()), m_channels(src.ChannelCount()), m_loopFrame(src.LoopToFrame()),
      m_length(src.LengthInFrames())
{
    if (m_length > c_maxFrames)
        m_length = c_maxFrames;
    // Tested after the cut, so a loop point among the dropped frames goes too: 9000000 cannot
    // outlive a length of 8388608.
    if (m_loopFrame != c_noLoop && m_loopFrame >= m_length)
        m_loopFrame = c_noLoop;
    const size_t count = static_cast<size_t>(m_length) * m_channels;
    if (count != 0)
    {
        // Zeroed first: a source that delivers fewer frames than it announced leaves silence.
        m_samples = new short[count]();
        src.ReadRange(m_samples, 0, m_length);
    }
    else
        m_length = 0;
}

CachedSoundDataSource::~CachedSoundDataSource()
{
    delete[] m_samples;
}

void CachedSoundDataSource::ReadRange(short* dst, unsigned startFrame, unsigned endFrame)
{
    const unsigned start = startFrame < m_length ? startFrame : m_length;
    const unsigned end = endFrame < m_length ? endFrame : m_length;
    // Frames past the end leave dst untouched: with 100 stored, 90 to 120 copies 10.
    if (start >= end)
        return;
    std::memcpy(dst, m_samples + static_cast<size_t>(start) * m_channels,
                static_cast<size_t>(end - start) * m_channels * sizeof(short));
}

// Hands out the stored samples without copying, valid while this object lives; the end is ignored,
// so callers must stop at LengthInFrames().
const short* CachedSoundDataSource::LockRange(unsigned startFrame, unsigned)
{
    const unsigned start = startFrame < m_length ? startFrame : m_length;
    return m_samples + static_cast<size_t>(start) * m_channels;
}
} // namespace Plinth
