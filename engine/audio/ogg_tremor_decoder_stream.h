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
    // deleted). The format is the first link's throughout; a chained file plays on through every
    // link that keeps it.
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
    bool ReadLayout();
    bool Probe();

    OggVorbis_File m_file;
    bool m_open = false;
    InStream* m_stream = nullptr;
    bool m_ownsStream = false;

    // The links that keep the first one's rate and channel count, and the frames they hold: the
    // sound ends where a link of another format begins.
    int m_keptLinks = 0;
    int64_t m_length = 0;
    // The frame the next read delivers.
    int64_t m_position = 0;
    unsigned m_rate = 0;
    unsigned m_channels = 0;
};
} // namespace AudioDecoder
} // namespace Plinth
