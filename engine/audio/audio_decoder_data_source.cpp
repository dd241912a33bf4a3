/*
 * Serves 16-bit PCM frames on demand from a compressed sound held in memory. Both Init paths reset
 * the object, wrap the bytes in a MemoryInStream, let AudioDecoders pick a decoder, then take the
 * length and loop frame from it once. ReadRange pulls frames through that decoder, whose position
 * carries over between calls. Until an Init succeeds, the queries report zero or no loop and
 * ReadRange writes nothing.
 */
#include "engine/audio/audio_decoder_data_source.h"

#include "engine/core/file.h"

#include <cstring>

namespace Plinth
{
AudioDecoderDataSource::~AudioDecoderDataSource()
{
    Reset();
}

void AudioDecoderDataSource::Reset()
{
    // The decoder goes first because it reads through a stream that points into the file's bytes
    // without owning them.
    delete m_decoder;
    m_decoder = nullptr;
    delete m_file;
    m_file = nullptr;
    m_length = 0;
    m_loopFrame = -1;
}

bool AudioDecoderDataSource::Init(const char* path)
{
    Reset();
    m_file = new File(path, 0, 0u);
    if (!m_file->Load())
        return false;
    return InitDecoder(m_file->Data(), m_file->Size());
}

bool AudioDecoderDataSource::InitFromMemory(const void* data, unsigned size)
{
    Reset();
    return InitDecoder(data, size);
}

bool AudioDecoderDataSource::InitDecoder(const void* data, unsigned size)
{
    m_decoder = AudioDecoders::CreateDecoderStream(new MemoryInStream(data, size), true);
    if (m_decoder == nullptr)
        return false;
    InternalInit();
    return true;
}

void AudioDecoderDataSource::InternalInit()
{
    // Frame positions are 32-bit; a longer stream is served up to the last addressable frame.
    const int64_t total = m_decoder->LengthPCM();
    // A stream that cannot tell its length gets 0, which makes ReadRange return without writing.
    m_length = total <= 0 ? 0u : total >= 0xFFFFFFFFll ? 0xFFFFFFFEu : static_cast<unsigned>(total);
    m_loopFrame = -1;
    const unsigned count = m_decoder->GetCommentCount();
    for (unsigned i = 0; i < count; ++i)
    {
        const char* comment = m_decoder->GetComment(i);
        if (comment != nullptr && std::strncmp(comment, "LOOPSAMPLES=", 12) == 0)
        {
            // Only the first loop comment counts, whether or not it is usable.
            m_loopFrame = ParseLoopComment(comment, m_length);
            break;
        }
    }
}

int AudioDecoderDataSource::ParseLoopComment(const char* comment, unsigned length)
{
    if (comment == nullptr || std::strncmp(comment, "LOOPSAMPLES=", 12) != 0)
        return -1;
    const char* digits = comment + 12;
    // A written loop frame is a plain decimal number; anything that is not one, or that does not
    // name a frame of the sound, leaves the sound unlooped.
    uint64_t value = 0;
    const char* cursor = digits;
    while (*cursor == ' ')
        ++cursor;
    if (*cursor == '+')
        ++cursor;
    if (*cursor < '0' || *cursor > '9')
        return -1;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor)
    {
        // Checking after each digit keeps value within 31 bits before the next multiplication, so
        // the 64-bit sum cannot wrap however many digits follow. With length 1000, "250" grows
        // through 2 and 25 to 250 and is returned, while "1000" is refused at its last digit.
        value = value * 10 + static_cast<uint64_t>(*cursor - '0');
        // The loop frame is kept signed, with -1 for none.
        if (value >= length || value > 0x7FFFFFFFu)
            return -1;
    }
    return static_cast<int>(value);
}

unsigned AudioDecoderDataSource::SampleRate()
{
    return m_decoder != nullptr ? m_decoder->SampleRate() : 0;
}

unsigned AudioDecoderDataSource::ChannelCount()
{
    return m_decoder != nullptr ? m_decoder->Channels() : 0;
}

unsigned AudioDecoderDataSource::LoopToFrame()
{
    return m_loopFrame < 0 ? c_noLoop : static_cast<unsigned>(m_loopFrame);
}

unsigned AudioDecoderDataSource::LengthInFrames()
{
    return m_length;
}

void AudioDecoderDataSource::ReadRange(short* dst, unsigned startFrame, unsigned endFrame)
{
    if (m_decoder == nullptr)
        return;
    const unsigned length = m_length;
    // With length 1000, a request for frames 900 to 1100 writes 100 frames at the front of dst and
    // leaves the rest untouched.
    const unsigned start = startFrame < length ? startFrame : length;
    const unsigned end = endFrame < length ? endFrame : length;
    if (start >= end)
        return;
    const size_t wanted = static_cast<size_t>(ChannelCount()) * (end - start) * sizeof(short);
    size_t done = 0;
    // Consecutive ranges need no seek, since the decoder already stands at start.
    if (m_decoder->TellPCM() != start && !m_decoder->SeekPCM(start))
        std::memset(dst, 0, wanted);
    else
    {
        char* bytes = reinterpret_cast<char*>(dst);
        // A single Read may deliver fewer bytes than asked, so reading goes on until the range is
        // full or the decoder stops.
        while (done < wanted)
        {
            const size_t missing = wanted - done;
            const long got = m_decoder->Read(bytes + done, missing > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<unsigned>(missing));
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        if (done < wanted)
            std::memset(bytes + done, 0, wanted - done);
    }
}
} // namespace Plinth
