/*
 * Serves spans of decoded frames from one contiguous buffer holding source frames m_first up to
 * but not including m_end. LockRange answers from that window when it can, and otherwise slides it
 * and decodes the gap. A returned pointer therefore lasts only until a later call moves or grows
 * the buffer.
 */
#include "engine/audio/streamed_sound_data_source_cache.h"

#include <cstring>

namespace Plinth
{
StreamedSoundDataSourceCache::~StreamedSoundDataSourceCache()
{
    delete[] m_buffer;
}

void StreamedSoundDataSourceCache::SetCacheMinFrameCount(unsigned frames)
{
    if (m_capacity >= frames)
        return;
    delete[] m_buffer;
    m_buffer = new short[static_cast<size_t>(frames) * m_source->ChannelCount()];
    m_capacity = frames;
    m_first = 0;
    m_end = 0;
}

const short* StreamedSoundDataSourceCache::LockRange(unsigned startFrame, unsigned endFrame)
{
    const unsigned length = m_source->LengthInFrames();
    const size_t channels = m_source->ChannelCount();
    const unsigned s = startFrame < length ? startFrame : length;
    unsigned e = endFrame < length ? endFrame : length;
    if (e < s)
        e = s;
    if (s >= m_first && m_end >= e && m_buffer != nullptr)
        return m_buffer + (s - m_first) * channels;

    // Must come before the overlap tests: growing discards the old frames and empties the window,
    // so the whole span is then decoded again.
    SetCacheMinFrameCount(e - s);
    if (m_buffer == nullptr)
        return nullptr;
    // With frames 100 to 200 held, a request for 150 to 250 moves 50 frames down and decodes 200
    // to 250.
    if (s >= m_first && s < m_end)
    {
        // Reading forward: keep the tail of the window and decode only what follows it.
        if (s > m_first)
            std::memmove(m_buffer, m_buffer + (s - m_first) * channels, (m_end - s) * channels * sizeof(short));
        m_source->ReadRange(m_buffer + (m_end - s) * channels, m_end, e);
    }
    else if (m_first < e && m_end >= e)
    {
        // A step back: keep the head of the window and decode only what precedes it.
        std::memmove(m_buffer + (m_first - s) * channels, m_buffer, (e - m_first) * channels * sizeof(short));
        m_source->ReadRange(m_buffer, s, m_first);
    }
    else
        m_source->ReadRange(m_buffer, s, e);
    m_first = s;
    m_end = e;
    return m_buffer;
}
} // namespace Plinth
