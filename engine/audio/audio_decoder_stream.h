#pragma once

#include <cstddef>
#include <cstdint>

namespace Plinth
{
// A compressed sound turned into 16-bit PCM. Decoders read their bytes through InStream.
class AudioDecoderStream
{
public:
    // Abstract byte input of a decoder.
    class InStream
    {
    public:
        virtual bool CanSeek() = 0;
        // whence: 0 from the start, 1 from the position, 2 from the end.
        virtual bool Seek(int64_t offset, int whence) = 0;
        virtual int64_t Tell() = 0;
        virtual int64_t BytesRemaining() = 0;
        // The number of whole elements read.
        virtual size_t Read(void* dst, size_t elementSize, size_t count) = 0;
        virtual ~InStream() = default;
    };

    virtual ~AudioDecoderStream() = default;
    // Frames; negative when the stream cannot tell.
    virtual int64_t LengthPCM() = 0;
    virtual int64_t LengthTime() = 0;
    virtual bool SeekPCM(int64_t frame) = 0;
    virtual bool SeekPCMPage(int64_t frame) = 0;
    virtual bool SeekTime(int64_t time) = 0;
    virtual bool SeekTimePage(int64_t time) = 0;
    virtual int64_t TellPCM() = 0;
    virtual int64_t TellTime() = 0;
    virtual unsigned SampleRate() = 0;
    virtual unsigned Channels() = 0;
    virtual unsigned GetCommentCount() = 0;
    // Null when index is not below the count.
    virtual const char* GetComment(unsigned index) = 0;
    // Bytes produced: 0 at the end, negative on error.
    virtual long Read(void* dst, unsigned bytes) = 0;
};

// An InStream over a block it does not own.
class MemoryInStream : public AudioDecoderStream::InStream
{
public:
    MemoryInStream(const void* data, uint64_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}

    bool CanSeek() override { return true; }
    bool Seek(int64_t offset, int whence) override;
    int64_t Tell() override { return static_cast<int64_t>(m_position); }
    int64_t BytesRemaining() override { return static_cast<int64_t>(m_size - m_position); }
    size_t Read(void* dst, size_t elementSize, size_t count) override;

private:
    const unsigned char* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// The process-wide list of decoder factories; the first that accepts an input decodes it.
class AudioDecoders
{
public:
    using Factory = AudioDecoderStream* (*)(AudioDecoderStream::InStream* in, bool ownsStream);

    // Null when no decoder accepts the input; an owned stream is then deleted here, so it is
    // freed exactly once whatever happens.
    static AudioDecoderStream* CreateDecoderStream(AudioDecoderStream::InStream* in, bool ownsStream);
    static void RegisterFactory(Factory factory);
};
} // namespace Plinth
