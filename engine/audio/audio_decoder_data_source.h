#pragma once

#include "engine/audio/audio_decoder_stream.h"
#include "engine/audio/sound_data_source.h"

namespace Plinth
{
class File;

// A compressed sound file held whole in memory and decoded on demand; knows the loop point that
// the file's "LOOPSAMPLES=" comment names.
class AudioDecoderDataSource : public ISoundDataSource
{
public:
    AudioDecoderDataSource() = default;
    ~AudioDecoderDataSource() override;
    AudioDecoderDataSource(const AudioDecoderDataSource&) = delete;
    AudioDecoderDataSource& operator=(const AudioDecoderDataSource&) = delete;

    // Loads the file (every mount) and finds a decoder for it.
    bool Init(const char* path);
    // The same over bytes the caller keeps alive for the life of this source.
    bool InitFromMemory(const void* data, unsigned size);
    void Reset();

    unsigned SampleRate() override;
    unsigned ChannelCount() override;
    unsigned LoopToFrame() override;
    unsigned LengthInFrames() override;
    bool IsStreamed() override { return true; }
    // Frames the decoder cannot deliver (a damaged stream) are written as silence.
    void ReadRange(short* dst, unsigned startFrame, unsigned endFrame) override;

    // The loop frame a comment names, or -1 when it is not a loop comment, is not a plain decimal
    // number or lies outside [0, length).
    static int ParseLoopComment(const char* comment, unsigned length);

private:
    bool InitDecoder(const void* data, unsigned size);
    void InternalInit();

    File* m_file = nullptr;
    AudioDecoderStream* m_decoder = nullptr;
    unsigned m_length = 0;
    int m_loopFrame = -1;
};
} // namespace Plinth
