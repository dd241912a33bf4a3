#include "engine/audio/static_sound_source.h"

#include "engine/audio/audio_mixer_base.h"

namespace Plinth
{
namespace Audio
{
StaticSoundSource::StaticSoundSource(const SmartPtr<ISoundDataSourceCache>& data, const AsciiString& name)
    : m_data(data), m_loopFrame(data ? data->LoopToFrame() : ISoundDataSource::c_noLoop), m_name(name)
{
}

unsigned StaticSoundSource::WrapPosition(uint64_t position, unsigned length, unsigned loopFrame)
{
    if (position < length || loopFrame >= length)
        return position > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(position);
    return loopFrame + static_cast<unsigned>((position - length) % (length - loopFrame));
}

bool StaticSoundSource::Advancer::Advance(unsigned frames)
{
    const unsigned length = m_source.m_data ? m_source.m_data->LengthInFrames() : 0;
    m_position = WrapPosition(static_cast<uint64_t>(m_position) + frames, length, m_source.m_loopFrame);
    return m_position < length;
}

void StaticSoundSource::Advancer::Mix(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume,
                                      float volumeRate, float pitch, float pitchRate)
{
    MixDirectional(mixer, start, frames, volume, volumeRate, pitch, pitchRate, ISoundAdvancer::c_undirected);
}

void StaticSoundSource::Advancer::MixDirectional(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume,
                                                 float volumeRate, float pitch, float pitchRate, float angle)
{
    ISoundDataSourceCache* data = m_source.m_data.GetPtr();
    if (data == nullptr || frames == 0)
        return;
    const unsigned length = data->LengthInFrames();
    const unsigned loop = m_source.m_loopFrame;
    const unsigned channels = data->ChannelCount();
    const unsigned rate = data->SampleRate();
    const bool loops = loop < length;
    const bool directed = angle < 1e38f;
    uint64_t pos = static_cast<uint64_t>(m_position) + start;
    unsigned need = NumberOfInputFramesNeeded(frames, rate, pitch, pitchRate);
    if (pos >= length && !loops)
        return;
    for (;;)
    {
        pos = WrapPosition(pos, length, loop);
        const uint64_t end = pos + need;
        unsigned n = frames;
        uint64_t readEnd = end;
        if (end > length)
        {
            n = NumberOfOutputFramesNeeded(static_cast<unsigned>(length - pos), rate, pitch, pitchRate);
            // At least the frame at pos is there to mix: without it a remainder of one frame at
            // any pitch but 1 would mix nothing, and a loop that short would never move on.
            if (n == 0)
                n = 1;
            readEnd = length;
        }
        if (n > frames)
            n = frames;
        if (n > 0)
        {
            const short* p = data->LockRange(static_cast<unsigned>(pos), static_cast<unsigned>(readEnd));
            if (p != nullptr)
            {
                if (channels == 1)
                {
                    if (directed)
                        mixer.MixDirectional(start, n, 1, p, angle, volume, volumeRate, pitch, pitchRate);
                    else
                        mixer.MixMono(start, n, 1, p, volume, volumeRate, pitch, pitchRate);
                }
                else
                {
                    // Sound data has one or two channels; further channels of a source are not placed.
                    const float offset = directed ? angle : 0.0f;
                    mixer.MixDirectional(start, n, channels, p, c_leftAngle + offset, volume, volumeRate, pitch,
                                         pitchRate);
                    mixer.MixDirectional(start, n, channels, p + 1, c_rightAngle + offset, volume, volumeRate, pitch,
                                         pitchRate);
                }
                data->UnlockRange(p);
            }
        }
        if (end <= length || !loops || frames <= n)
            return;
        if (rate != 0)
            volume += static_cast<float>(n) * volumeRate / static_cast<float>(rate);
        start += n;
        frames -= n;
        // What the rest of the block reads at this pitch; at pitch 1 this is the overshoot past
        // the end, but at another pitch the output frames already mixed consumed fewer or more.
        need = NumberOfInputFramesNeeded(frames, rate, pitch, pitchRate);
        pos = loop;
    }
}
} // namespace Audio
} // namespace Plinth
