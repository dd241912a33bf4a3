#pragma once

#include "engine/audio/audio_decoder_stream.h"

#include <tremor/ivorbisfile.h>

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

    // False when the bytes are not an Ogg Vorbis stream or carry no total length; the stream is then
    // not kept (nor deleted).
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
    OggVorbis_File m_file;
    bool m_open = false;
    InStream* m_stream = nullptr;
    bool m_ownsStream = false;
};
} // namespace AudioDecoder
} // namespace Plinth
