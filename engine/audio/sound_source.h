#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
namespace Audio
{
class AudioMixerBase;
class ISoundAdvancer;

// Something that can play: a sound's data, or a sub-mixer.
class SoundSource : public virtual ReferenceCounter
{
public:
    ~SoundSource() override = default;
    virtual ISoundAdvancer* CreateAdvancer() = 0;
    virtual void DestroyAdvancer(ISoundAdvancer* advancer) = 0;
    virtual bool IsMono() = 0;
    virtual bool IsMultiChannel() = 0;
    virtual unsigned SampleRate() = 0;
    virtual unsigned LoopToFrame() = 0;
    virtual bool IsStreamed() = 0;
    virtual AsciiString GetName() = 0;
    // Null unless the source is a sub-mixer.
    virtual AudioMixerBase* GetMixer() = 0;
};

// One playing position in a source; lives on the mixer thread.
class ISoundAdvancer
{
public:
    // Any angle at or above this means the sound has no direction.
    static constexpr float c_undirected = 1.001e38f;

    virtual ~ISoundAdvancer() = default;
    // False once a sound that does not loop has ended.
    virtual bool Advance(unsigned frames) = 0;
    virtual void UpdateState() = 0;
    virtual void Mix(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume, float volumeRate,
                     float pitch, float pitchRate) = 0;
    virtual void MixDirectional(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume,
                                float volumeRate, float pitch, float pitchRate, float angle) = 0;
    // 0xFFFFFFFF when the advancer has no position.
    virtual unsigned GetPosition() = 0;
    virtual void Attach(const SmartPtr<AudioMixerBase>& mixer) = 0;
    // Goes back to the source's first frame in place, as a new advancer would start; false where
    // only a new advancer can (a stream's decoder, say). Mixer thread, which must not allocate.
    virtual bool Rewind() { return false; }

    // Source frames a block of output frames reads, and output frames a span of source frames
    // fills, at a pitch (source frames per output frame). The pitch rate is always 0 here.
    static unsigned NumberOfInputFramesNeeded(unsigned frames, unsigned rate, float pitch, float pitchRate);
    static unsigned NumberOfOutputFramesNeeded(unsigned frames, unsigned rate, float pitch, float pitchRate);
};
} // namespace Audio
} // namespace Plinth
