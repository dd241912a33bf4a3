#pragma once

#include "engine/audio/audio_decoder_stream.h"

#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <vector>

namespace Plinth
{
namespace AudioDecoder
{
// Ogg Vorbis through the integer decoder (libogg and Tremor).
class OggTremorDecoderStream : public AudioDecoderStream
{
public:
    OggTremorDecoderStream();
    ~OggTremorDecoderStream() override;
    OggTremorDecoderStream(const OggTremorDecoderStream&) = delete;
    OggTremorDecoderStream& operator=(const OggTremorDecoderStream&) = delete;

    // False when the bytes are not an Ogg Vorbis stream, carry no total length, or the library cannot
    // decode the first of them or seek in them (a damaged setup); the stream is then not kept (nor
    // deleted). The format is the first link's throughout.
    bool Init(InStream* in, bool ownsStream);

    // The registry's factory.
    static AudioDecoderStream* Create(InStream* in, bool ownsStream);

    int64_t LengthPCM() override;
    int64_t LengthTime() override;
    bool SeekPCM(int64_t frame) override;
    bool SeekPCMPage(int64_t frame) override;
    bool SeekTime(int64_t time) override;
    bool SeekTimePage(int64_t time) override;
    int64_t TellPCM() override;
    int64_t TellTime() override;
    unsigned SampleRate() override;
    unsigned Channels() override;
    unsigned GetCommentCount() override;
    const char* GetComment(unsigned index) override;
    long Read(void* dst, unsigned bytes) override;

private:
    // The bytes of one link of a chained file, seen as a file of their own.
    struct Window
    {
        InStream* stream = nullptr;
        int64_t begin = 0;
        int64_t end = 0;
        int64_t position = 0;
    };
    struct Link
    {
        int64_t begin;
        int64_t end;
        int64_t firstFrame;
        int64_t frames;
    };

    bool ReadLayout();
    bool Probe();
    bool OpenLink(size_t index);
    void CloseLink();

    static size_t WindowRead(void* ptr, size_t size, size_t count, void* window);
    static int WindowSeek(void* window, ogg_int64_t offset, int whence);
    static long WindowTell(void* window);

    // The whole file: its layout, comments and first link's format; for a file of one link, its
    // decoding too.
    OggVorbis_File m_file;
    bool m_open = false;
    InStream* m_stream = nullptr;
    bool m_ownsStream = false;

    // A chained file decodes link by link, each opened over its own bytes: the library's seek
    // across links lands late, within one link it is exact. Only the links that keep the first
    // one's rate and channel count are kept; the sound ends where another begins.
    std::vector<Link> m_links;
    bool m_chained = false;
    OggVorbis_File m_part;
    bool m_partOpen = false;
    size_t m_partIndex = 0;
    Window m_window;
    int64_t m_position = 0;
    int64_t m_length = 0;
    unsigned m_rate = 0;
    unsigned m_channels = 0;
};
} // namespace AudioDecoder
} // namespace Plinth
