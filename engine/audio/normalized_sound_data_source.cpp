#include "engine/audio/normalized_sound_data_source.h"

#include "engine/core/maths.h"
#include "engine/platform/platform_log.h"

#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
short Saturate(int value)
{
    return static_cast<short>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

uint64_t Convert(uint64_t frames, uint64_t multiplier, uint64_t divisor)
{
    return divisor == 0 ? 0 : (frames * multiplier + divisor / 4) / divisor;
}

unsigned ClampFrames(uint64_t frames)
{
    return frames > 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<unsigned>(frames);
}
} // namespace

PAMNormalizedSoundDataSource::PAMNormalizedSoundDataSource(const SmartPtr<ISoundDataSource>& src, bool mono,
                                                           unsigned outputRate)
    : m_source(src), m_sourceRate(src ? src->SampleRate() : 0), m_channels(src ? src->ChannelCount() : 0),
      m_sourceLength(src ? src->LengthInFrames() : 0), m_outputRate(outputRate), m_mono(mono)
{
    const char* problem = nullptr;
    if (!src)
        problem = "no source";
    else if (m_sourceRate == 0 || m_outputRate == 0)
        problem = "a sample rate of 0";
    else if (m_channels == 0 || m_channels > 2)
        problem = "a channel count other than 1 or 2";
    // The chunking step must cover at least one output frame, or reads would never advance.
    else if (Convert(c_chunkFrames, m_outputRate, m_sourceRate) < 2)
        problem = "more source frames per output frame than one read holds";
    if (problem != nullptr)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "Audio: sound of %u Hz, %u channels refused for %u Hz output: %s",
                      m_sourceRate, m_channels, m_outputRate, problem);
        PlatformLog(line);
        m_channels = m_channels == 0 || m_channels > 2 ? 1 : m_channels;
        return;
    }
    m_usable = true;
    m_buffer = new short[static_cast<size_t>(c_bufferFrames) * m_channels]();
    m_length = ClampFrames(Convert(m_sourceLength, m_outputRate, m_sourceRate));
    const unsigned loop = src->LoopToFrame();
    if (loop != c_noLoop)
    {
        const unsigned converted = ClampFrames(Convert(loop, m_outputRate, m_sourceRate));
        // Rounding may carry a loop frame near the end onto the end itself; that is no loop.
        m_loopFrame = converted < m_length ? converted : c_noLoop;
    }
}

PAMNormalizedSoundDataSource::~PAMNormalizedSoundDataSource()
{
    delete[] m_buffer;
}

unsigned PAMNormalizedSoundDataSource::ToSourceFrame(unsigned outputFrame) const
{
    return ClampFrames(Convert(outputFrame, m_sourceRate, m_outputRate));
}

unsigned PAMNormalizedSoundDataSource::ToOutputFrames(unsigned sourceFrames) const
{
    return ClampFrames(Convert(sourceFrames, m_outputRate, m_sourceRate));
}

void PAMNormalizedSoundDataSource::ReadRange(short* dst, unsigned startFrame, unsigned endFrame)
{
    if (!m_usable)
        return;
    unsigned start = startFrame < m_length ? startFrame : m_length;
    const unsigned end = endFrame < m_length ? endFrame : m_length;
    if (start >= end)
        return;
    const unsigned outChannels = ChannelCount();
    const unsigned step = static_cast<unsigned>(Convert(c_chunkFrames, m_outputRate, m_sourceRate)) - 1;
    while (ToSourceFrame(end) - ToSourceFrame(start) > c_chunkFrames)
    {
        ReadRange(dst, start, start + step);
        dst += static_cast<size_t>(step) * outChannels;
        start += step;
    }

    const unsigned s0 = ToSourceFrame(start);
    const unsigned s1 = ToSourceFrame(end);
    const unsigned m = s1 - s0;
    const unsigned e1 = s1 < m_sourceLength ? s1 + 1 : s1;
    const unsigned c = m_channels;

    if (m_sourceRate == m_outputRate)
    {
        if (!m_mono || c == 1)
        {
            m_source->ReadRange(dst, s0, s1);
            return;
        }
        m_source->ReadRange(m_buffer, s0, e1);
        for (unsigned f = 0; f < m; ++f)
        {
            int sum = 0;
            for (unsigned k = 0; k < c; ++k)
                sum += m_buffer[f * c + k];
            dst[f] = Saturate(sum / static_cast<int>(c));
        }
        return;
    }

    if (m_outputRate < m_sourceRate)
    {
        // The read starts at the source frame that straddles the first output frame's start in the
        // averaging's own fixed-point walk, so that a read starting anywhere weighs each frame as
        // one long read would.
        const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(m_outputRate) << 32) / m_sourceRate);
        auto straddler = [step](unsigned output) -> uint64_t {
            return output == 0 ? 0 : ((static_cast<uint64_t>(output) << 32) - 1) / step;
        };
        const uint64_t d0 = straddler(start);
        uint64_t d1 = straddler(end) + 1;
        if (d1 > m_sourceLength)
            d1 = m_sourceLength;
        const unsigned frames = d1 > d0 ? static_cast<unsigned>(d1 - d0) : 0u;
        // Frames past what the source delivers read as silence, never as the previous read's data.
        std::memset(m_buffer, 0, static_cast<size_t>(c_bufferFrames) * c * sizeof(short));
        m_source->ReadRange(m_buffer, static_cast<unsigned>(d0), static_cast<unsigned>(d0) + frames);
        Downsample(m_mono, static_cast<unsigned>(d0), dst, end - start, m_outputRate, m_buffer, frames, m_sourceRate, c);
        return;
    }
    // Interpolation runs from the source frame at or before the first output frame (the rounded
    // frame above may lie after it) to the one after the last output frame.
    const unsigned u0 = static_cast<unsigned>(static_cast<uint64_t>(start) * m_sourceRate / m_outputRate);
    uint64_t u1 = static_cast<uint64_t>(end - 1) * m_sourceRate / m_outputRate + 2;
    if (u1 > m_sourceLength)
        u1 = m_sourceLength;
    const unsigned frames = u1 > u0 ? static_cast<unsigned>(u1 - u0) : 0u;
    std::memset(m_buffer, 0, static_cast<size_t>(c_bufferFrames) * c * sizeof(short));
    m_source->ReadRange(m_buffer, u0, u0 + frames);
    Upsample(start, dst, end - start, frames);
}

void PAMNormalizedSoundDataSource::Upsample(unsigned start, short* dst, unsigned outFrames, unsigned bufferFrames) const
{
    const unsigned c = m_channels;
    const unsigned g = Math::GreatestCommonDivisor(m_outputRate, m_sourceRate);
    const unsigned period = m_outputRate / g;
    const unsigned phase = start % period;
    const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(m_sourceRate) << 32) / m_outputRate);
    uint32_t frac = static_cast<uint32_t>(phase * static_cast<uint64_t>(step));
    uint64_t realign = period - phase;

    int prev[2] = {0, 0};
    int cur[2] = {0, 0};
    unsigned next = 0;
    auto load = [&](unsigned frame, int* out) {
        if (m_mono)
        {
            int sum = 0;
            for (unsigned k = 0; k < c; ++k)
                sum += m_buffer[frame * c + k];
            out[0] = Saturate(sum / static_cast<int>(c));
        }
        else
            for (unsigned k = 0; k < c; ++k)
                out[k] = m_buffer[frame * c + k];
    };
    // The first output frame lies between the buffer's first two frames, whatever its phase.
    if (bufferFrames > 0)
        load(0, prev);
    cur[0] = prev[0];
    cur[1] = prev[1];
    if (bufferFrames > 1)
        load(1, cur);
    next = 2;
    const unsigned n = m_mono ? 1 : c;
    for (unsigned i = 0; i < outFrames; ++i)
    {
        if (i == realign)
        {
            frac = 0;
            realign += period;
        }
        // The fraction wrapped (or was realigned): the output moved on to the next source frame.
        if (i > 0 && frac < step)
        {
            prev[0] = cur[0];
            prev[1] = cur[1];
            if (next < bufferFrames)
                load(next++, cur);
        }
        const int weight = static_cast<int>(frac >> 16);
        for (unsigned k = 0; k < n; ++k)
            dst[static_cast<size_t>(i) * n + k] =
                static_cast<short>(prev[k] + ((static_cast<int64_t>(cur[k] - prev[k]) * weight) >> 16));
        frac += step;
    }
}

void PAMNormalizedSoundDataSource::Downsample(bool mono, unsigned sourceStart, short* dst, unsigned outFrames,
                                              unsigned outputRate, const short* src, unsigned sourceFrames,
                                              unsigned sourceRate, unsigned channels)
{
    if (sourceRate == 0 || channels == 0 || channels > 2)
        return;
    // Each source frame covers this share of an output frame, as a 32-bit fraction. The mono
    // mixdown divides each channel's weights by the channel count, so that the channels' sum is
    // their average; the walk itself still goes frame by frame.
    const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(outputRate) << 32) / sourceRate);
    const int64_t divisor = mono ? static_cast<int64_t>(channels) : 1;
    uint32_t acc = static_cast<uint32_t>(step * static_cast<uint64_t>(sourceStart));
    const int full = static_cast<int>(step >> 16);
    // Frames past those the caller holds read as silence.
    const unsigned available = sourceFrames;
    unsigned index = 0;
    auto sample = [&](unsigned k) -> int64_t {
        return index < available ? src[static_cast<size_t>(index) * channels + k] : 0;
    };
    for (unsigned o = 0; o < outFrames; ++o)
    {
        int64_t sums[2] = {0, 0};
        acc += step;
        const int first = static_cast<int>(acc >> 16);
        for (unsigned k = 0; k < channels; ++k)
            sums[k] = sample(k) * first;
        ++index;
        while (static_cast<uint64_t>(acc) + step < 0x100000000ull)
        {
            acc += step;
            for (unsigned k = 0; k < channels; ++k)
                sums[k] += sample(k) * full;
            ++index;
        }
        const int w = static_cast<int>((65536u - (acc >> 16)) & 0xFFFFu);
        if (w >= 328)
            for (unsigned k = 0; k < channels; ++k)
                sums[k] += sample(k) * w;
        if (!mono)
        {
            for (unsigned k = 0; k < channels; ++k)
                dst[static_cast<size_t>(o) * channels + k] = static_cast<short>(sums[k] >> 16);
        }
        else
        {
            // Each channel's share is already divided by the channel count; their sum can still
            // step past full scale by rounding, and a wrap there would flip its sign.
            int sum = 0;
            for (unsigned k = 0; k < channels; ++k)
                sum += static_cast<short>((sums[k] / divisor) >> 16);
            dst[o] = Saturate(sum);
        }
    }
}
} // namespace Plinth
