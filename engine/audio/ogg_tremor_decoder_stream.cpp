#include "engine/audio/ogg_tremor_decoder_stream.h"

#include "engine/platform/platform_log.h"

#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace AudioDecoder
{
namespace
{
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source)
{
    return static_cast<AudioDecoderStream::InStream*>(source)->Read(ptr, size, count);
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    AudioDecoderStream::InStream* in = static_cast<AudioDecoderStream::InStream*>(source);
    if (!in->CanSeek())
        return -1;
    return in->Seek(offset, whence) ? 0 : -2;
}

// The stream belongs to the decoder object, which releases it after ov_clear.
int CloseCallback(void*)
{
    return 0;
}

long TellCallback(void* source)
{
    return static_cast<long>(static_cast<AudioDecoderStream::InStream*>(source)->Tell());
}
} // namespace

OggTremorDecoderStream::OggTremorDecoderStream()
{
    std::memset(&m_file, 0, sizeof(m_file));
}

OggTremorDecoderStream::~OggTremorDecoderStream()
{
    if (m_open)
        ov_clear(&m_file);
    if (m_ownsStream)
        delete m_stream;
}

bool OggTremorDecoderStream::Init(InStream* in, bool ownsStream)
{
    if (in == nullptr || m_open)
        return false;
    const ov_callbacks callbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
    // Both calls release their own partial state when they fail.
    if (ov_test_callbacks(in, &m_file, nullptr, 0, callbacks) != 0)
    {
        std::memset(&m_file, 0, sizeof(m_file));
        return false;
    }
    if (ov_test_open(&m_file) != 0)
    {
        std::memset(&m_file, 0, sizeof(m_file));
        return false;
    }
    m_open = true;
    m_stream = in;
    if (!ReadLayout() || !Probe())
    {
        ov_clear(&m_file);
        std::memset(&m_file, 0, sizeof(m_file));
        m_open = false;
        m_stream = nullptr;
        return false;
    }
    m_ownsStream = ownsStream;
    return true;
}

// Every user of a decoder addresses it by frame; a stream that cannot say how long it is (not
// seekable, or cut before its last page) cannot be served, nor one with no frames, over which the
// library's seek divides by the length.
bool OggTremorDecoderStream::ReadLayout()
{
    const vorbis_info* first = ov_info(&m_file, 0);
    if (first == nullptr || first->rate <= 0 || first->channels <= 0 || !m_file.seekable)
        return false;
    m_rate = static_cast<unsigned>(first->rate);
    m_channels = static_cast<unsigned>(first->channels);
    const int links = ov_streams(&m_file);
    if (links < 1)
        return false;
    m_keptLinks = 0;
    m_length = 0;
    for (int i = 0; i < links; ++i)
    {
        const vorbis_info* info = ov_info(&m_file, i);
        const ogg_int64_t frames = ov_pcm_total(&m_file, i);
        if (info == nullptr || info->rate != first->rate || info->channels != first->channels || frames <= 0)
        {
            if (i == 0)
                return false;
            char line[160];
            std::snprintf(line, sizeof(line),
                          "Plinth: a chained Ogg Vorbis sound changes its format (or holds no frames) at link %d "
                          "of %d; it ends there",
                          i + 1, links);
            PlatformLog(line);
            break;
        }
        ++m_keptLinks;
        m_length += frames;
    }
    return true;
}

// Decodes the first frames and seeks back, so a file the library takes at its word but cannot
// decode (a damaged setup header) is refused here rather than failing at the first read. Right after
// opening, the library may place a chain's position at its first link's end (seen in chains whose
// later link changes the format); the seek to the start sets it where the count begins.
bool OggTremorDecoderStream::Probe()
{
    if (!SeekPCM(0))
        return false;
    char block[4096];
    long got = 0;
    for (int attempt = 0; attempt < 4 && got == 0; ++attempt)
        got = Read(block, sizeof(block));
    if (got <= 0)
        return false;
    return SeekPCM(0) && TellPCM() == 0;
}

AudioDecoderStream* OggTremorDecoderStream::Create(InStream* in, bool ownsStream)
{
    OggTremorDecoderStream* decoder = new OggTremorDecoderStream;
    if (!decoder->Init(in, ownsStream))
    {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

int64_t OggTremorDecoderStream::LengthPCM()
{
    return m_open ? m_length : -1;
}

int64_t OggTremorDecoderStream::LengthTime()
{
    return m_open ? m_length * 1000 / m_rate : -1;
}

// The library seeks over the whole chain, exactly, into any link. Beyond the kept links there is
// nothing of the sound to land in.
bool OggTremorDecoderStream::SeekPCM(int64_t frame)
{
    if (!m_open || frame < 0 || frame > m_length || ov_pcm_seek(&m_file, frame) != 0)
        return false;
    m_position = frame;
    return true;
}

bool OggTremorDecoderStream::SeekPCMPage(int64_t frame)
{
    if (!m_open || frame < 0 || frame > m_length || ov_pcm_seek_page(&m_file, frame) != 0)
        return false;
    m_position = ov_pcm_tell(&m_file);
    return true;
}

bool OggTremorDecoderStream::SeekTime(int64_t time)
{
    if (!m_open || time < 0 || time > LengthTime() || ov_time_seek(&m_file, time) != 0)
        return false;
    m_position = ov_pcm_tell(&m_file);
    return true;
}

bool OggTremorDecoderStream::SeekTimePage(int64_t time)
{
    if (!m_open || time < 0 || time > LengthTime() || ov_time_seek_page(&m_file, time) != 0)
        return false;
    m_position = ov_pcm_tell(&m_file);
    return true;
}

// Counted here rather than asked of the library: once it has read a page of a first link whose
// granule positions start above 0, it counts that start in its position, which would end the
// sound that many frames early and send every read back through a seek.
int64_t OggTremorDecoderStream::TellPCM()
{
    return m_open ? m_position : -1;
}

int64_t OggTremorDecoderStream::TellTime()
{
    return m_open ? m_position * 1000 / m_rate : -1;
}

unsigned OggTremorDecoderStream::SampleRate()
{
    return m_open ? m_rate : 0;
}

unsigned OggTremorDecoderStream::Channels()
{
    return m_open ? m_channels : 0;
}

unsigned OggTremorDecoderStream::GetCommentCount()
{
    vorbis_comment* comment = m_open ? ov_comment(&m_file, 0) : nullptr;
    return comment != nullptr && comment->comments > 0 ? static_cast<unsigned>(comment->comments) : 0;
}

const char* OggTremorDecoderStream::GetComment(unsigned index)
{
    if (index >= GetCommentCount())
        return nullptr;
    return ov_comment(&m_file, 0)->user_comments[index];
}

long OggTremorDecoderStream::Read(void* dst, unsigned bytes)
{
    if (!m_open)
        return -1;
    const int64_t left = m_length - m_position;
    if (left <= 0)
        return 0;
    // Never more than the kept links hold, in whole frames: the caller's buffer is sized in the first
    // link's frames, and what follows the last kept link is not part of the sound.
    const size_t frameBytes = static_cast<size_t>(m_channels) * sizeof(short);
    uint64_t room = static_cast<uint64_t>(left) * frameBytes;
    if (room > bytes)
        room = bytes;
    if (room > 0x7FFFFFFFu)
        room = 0x7FFFFFFFu; // Tremor takes an int length
    room -= room % frameBytes;
    if (room == 0)
        return 0;
    int section = 0;
    const long got = ov_read(&m_file, static_cast<char*>(dst), static_cast<int>(room), &section);
    // A kept link whose pages end before its stated length lets the library run on into the next
    // link early; past the kept ones, what it gave is of another format and ends the sound.
    if (got > 0 && section >= m_keptLinks)
        return 0;
    if (got > 0)
        m_position += got / static_cast<long>(frameBytes);
    return got;
}
} // namespace AudioDecoder
} // namespace Plinth
