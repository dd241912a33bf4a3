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
    std::memset(&m_part, 0, sizeof(m_part));
}

OggTremorDecoderStream::~OggTremorDecoderStream()
{
    CloseLink();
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
        CloseLink();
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
    if (links < 1 || m_file.offsets == nullptr)
        return false;
    m_chained = links > 1;
    m_links.clear();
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
        m_links.push_back({m_file.offsets[i], m_file.offsets[i + 1], m_length, frames});
        m_length += frames;
    }
    return true;
}

// Decodes the first frames and seeks back, so a file the library takes at its word but cannot
// decode (a damaged setup header) is refused here rather than failing at the first read.
bool OggTremorDecoderStream::Probe()
{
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

size_t OggTremorDecoderStream::WindowRead(void* ptr, size_t size, size_t count, void* source)
{
    Window* window = static_cast<Window*>(source);
    if (size == 0 || window->position >= window->end)
        return 0;
    const uint64_t room = static_cast<uint64_t>(window->end - window->position) / size;
    if (count > room)
        count = static_cast<size_t>(room);
    if (count == 0 || !window->stream->Seek(window->position, 0))
        return 0;
    const size_t read = window->stream->Read(ptr, size, count);
    window->position += static_cast<int64_t>(read * size);
    return read;
}

int OggTremorDecoderStream::WindowSeek(void* source, ogg_int64_t offset, int whence)
{
    Window* window = static_cast<Window*>(source);
    const int64_t base = whence == 0 ? window->begin : whence == 1 ? window->position : window->end;
    const int64_t target = base + offset;
    if (target < window->begin || target > window->end)
        return -1;
    window->position = target;
    return 0;
}

long OggTremorDecoderStream::WindowTell(void* source)
{
    const Window* window = static_cast<const Window*>(source);
    return static_cast<long>(window->position - window->begin);
}

bool OggTremorDecoderStream::OpenLink(size_t index)
{
    CloseLink();
    if (index >= m_links.size())
        return false;
    m_window = {m_stream, m_links[index].begin, m_links[index].end, m_links[index].begin};
    const ov_callbacks callbacks = {&WindowRead, &WindowSeek, &CloseCallback, &WindowTell};
    if (ov_open_callbacks(&m_window, &m_part, nullptr, 0, callbacks) != 0)
    {
        std::memset(&m_part, 0, sizeof(m_part));
        return false;
    }
    m_partOpen = true;
    m_partIndex = index;
    m_position = m_links[index].firstFrame;
    return true;
}

void OggTremorDecoderStream::CloseLink()
{
    if (m_partOpen)
        ov_clear(&m_part);
    std::memset(&m_part, 0, sizeof(m_part));
    m_partOpen = false;
}

int64_t OggTremorDecoderStream::LengthPCM()
{
    return m_open ? m_length : -1;
}

int64_t OggTremorDecoderStream::LengthTime()
{
    return m_open ? m_length * 1000 / m_rate : -1;
}

bool OggTremorDecoderStream::SeekPCM(int64_t frame)
{
    if (!m_open || frame < 0 || frame > m_length)
        return false;
    if (!m_chained)
        return ov_pcm_seek(&m_file, frame) == 0;
    // The link holding the frame; the end of the sound is the end of the last link.
    size_t index = 0;
    while (index + 1 < m_links.size() && frame >= m_links[index].firstFrame + m_links[index].frames)
        ++index;
    if ((!m_partOpen || m_partIndex != index) && !OpenLink(index))
        return false;
    const int64_t within = frame - m_links[index].firstFrame;
    if (ov_pcm_seek(&m_part, within) != 0)
        return false;
    m_position = frame;
    return true;
}

bool OggTremorDecoderStream::SeekPCMPage(int64_t frame)
{
    if (!m_open)
        return false;
    return m_chained ? SeekPCM(frame) : ov_pcm_seek_page(&m_file, frame) == 0;
}

bool OggTremorDecoderStream::SeekTime(int64_t time)
{
    if (!m_open || time < 0)
        return false;
    return m_chained ? SeekPCM(time * m_rate / 1000) : ov_time_seek(&m_file, time) == 0;
}

bool OggTremorDecoderStream::SeekTimePage(int64_t time)
{
    if (!m_open || time < 0)
        return false;
    return m_chained ? SeekPCM(time * m_rate / 1000) : ov_time_seek_page(&m_file, time) == 0;
}

int64_t OggTremorDecoderStream::TellPCM()
{
    if (!m_open)
        return -1;
    return m_chained ? m_position : ov_pcm_tell(&m_file);
}

int64_t OggTremorDecoderStream::TellTime()
{
    if (!m_open)
        return -1;
    return m_chained ? m_position * 1000 / m_rate : ov_time_tell(&m_file);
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
    int section = 0;
    const size_t frameBytes = static_cast<size_t>(m_channels) * sizeof(short);
    if (!m_chained)
    {
        // Tremor takes an int length.
        const int length = bytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(bytes);
        return ov_read(&m_file, static_cast<char*>(dst), length, &section);
    }
    for (;;)
    {
        if (!m_partOpen && !OpenLink(m_partIndex))
            return -1;
        const Link& link = m_links[m_partIndex];
        const int64_t left = link.firstFrame + link.frames - m_position;
        if (left <= 0)
        {
            // On into the next kept link, or the end of the sound.
            if (m_partIndex + 1 >= m_links.size())
                return 0;
            if (!OpenLink(m_partIndex + 1))
                return -1;
            continue;
        }
        // Never more than the link holds, in whole frames: the caller's buffer is sized in the first
        // link's frames, and what follows the last kept link is not part of the sound.
        uint64_t room = static_cast<uint64_t>(left) * frameBytes;
        if (room > bytes)
            room = bytes;
        room -= room % frameBytes;
        if (room > 0x7FFFFFFFu)
            room = 0x7FFFFFFFu - 0x7FFFFFFFu % frameBytes;
        if (room == 0)
            return 0;
        const long got = ov_read(&m_part, static_cast<char*>(dst), static_cast<int>(room), &section);
        if (got > 0)
        {
            m_position += got / static_cast<long>(frameBytes);
            return got;
        }
        if (got < 0)
            return got;
        // The link's pages ended before its stated length: what it lacks is not there to read.
        m_position = link.firstFrame + link.frames;
    }
}
} // namespace AudioDecoder
} // namespace Plinth
