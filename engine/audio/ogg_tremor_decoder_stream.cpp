#include "engine/audio/ogg_tremor_decoder_stream.h"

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
    // Every user of a decoder addresses it by frame; a stream that cannot say how long it is (not
    // seekable, or cut before its last page) cannot be served.
    if (ov_pcm_total(&m_file, -1) < 0 || ov_info(&m_file, -1) == nullptr)
    {
        ov_clear(&m_file);
        std::memset(&m_file, 0, sizeof(m_file));
        return false;
    }
    m_open = true;
    m_stream = in;
    m_ownsStream = ownsStream;
    return true;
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
    return m_open ? ov_pcm_total(&m_file, -1) : -1;
}

int64_t OggTremorDecoderStream::LengthTime()
{
    return m_open ? ov_time_total(&m_file, -1) : -1;
}

bool OggTremorDecoderStream::SeekPCM(int64_t frame)
{
    return m_open && ov_pcm_seek(&m_file, frame) == 0;
}

bool OggTremorDecoderStream::SeekPCMPage(int64_t frame)
{
    return m_open && ov_pcm_seek_page(&m_file, frame) == 0;
}

bool OggTremorDecoderStream::SeekTime(int64_t time)
{
    return m_open && ov_time_seek(&m_file, time) == 0;
}

bool OggTremorDecoderStream::SeekTimePage(int64_t time)
{
    return m_open && ov_time_seek_page(&m_file, time) == 0;
}

int64_t OggTremorDecoderStream::TellPCM()
{
    return m_open ? ov_pcm_tell(&m_file) : -1;
}

int64_t OggTremorDecoderStream::TellTime()
{
    return m_open ? ov_time_tell(&m_file) : -1;
}

unsigned OggTremorDecoderStream::SampleRate()
{
    vorbis_info* info = m_open ? ov_info(&m_file, -1) : nullptr;
    return info != nullptr && info->rate > 0 ? static_cast<unsigned>(info->rate) : 0;
}

unsigned OggTremorDecoderStream::Channels()
{
    vorbis_info* info = m_open ? ov_info(&m_file, -1) : nullptr;
    return info != nullptr && info->channels > 0 ? static_cast<unsigned>(info->channels) : 0;
}

unsigned OggTremorDecoderStream::GetCommentCount()
{
    vorbis_comment* comment = m_open ? ov_comment(&m_file, -1) : nullptr;
    return comment != nullptr && comment->comments > 0 ? static_cast<unsigned>(comment->comments) : 0;
}

const char* OggTremorDecoderStream::GetComment(unsigned index)
{
    if (index >= GetCommentCount())
        return nullptr;
    return ov_comment(&m_file, -1)->user_comments[index];
}

long OggTremorDecoderStream::Read(void* dst, unsigned bytes)
{
    if (!m_open)
        return -1;
    int section = 0;
    // Tremor takes an int length.
    const int length = bytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(bytes);
    return ov_read(&m_file, static_cast<char*>(dst), length, &section);
}
} // namespace AudioDecoder
} // namespace Plinth
