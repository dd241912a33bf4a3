#pragma once

#include "engine/audio/sound_data_source.h"
#include "engine/audio/sound_source.h"

#include <cstdint>

namespace Plinth
{
namespace Audio
{
// A sound's data as something a voice plays; each voice gets its own advancer.
class StaticSoundSource : public SoundSource
{
public:
    // Stereo data stands at these angles when it is mixed without a direction.
    static constexpr float c_leftAngle = -1.0471967f;
    static constexpr float c_rightAngle = 1.0471967f;

    class Advancer : public ISoundAdvancer
    {
    public:
        explicit Advancer(StaticSoundSource& source) : m_source(source) {}
        bool Advance(unsigned frames) override;
        void UpdateState() override {}
        void Mix(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume, float volumeRate, float pitch,
                 float pitchRate) override;
        void MixDirectional(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume, float volumeRate,
                            float pitch, float pitchRate, float angle) override;
        unsigned GetPosition() override { return m_position; }
        void Attach(const SmartPtr<AudioMixerBase>&) override {}
        bool Rewind() override
        {
            m_position = 0;
            return true;
        }

    private:
        StaticSoundSource& m_source;
        unsigned m_position = 0;
    };

    StaticSoundSource(const SmartPtr<ISoundDataSourceCache>& data, const AsciiString& name);

    ISoundAdvancer* CreateAdvancer() override { return new Advancer(*this); }
    void DestroyAdvancer(ISoundAdvancer* advancer) override { delete advancer; }
    bool IsMono() override { return m_data->ChannelCount() == 1; }
    bool IsMultiChannel() override { return m_data->ChannelCount() != 1; }
    unsigned SampleRate() override { return m_data->SampleRate(); }
    unsigned LoopToFrame() override { return m_loopFrame; }
    bool IsStreamed() override { return m_data->IsStreamed(); }
    AsciiString GetName() override { return m_name; }
    AudioMixerBase* GetMixer() override { return nullptr; }

    const SmartPtr<ISoundDataSourceCache>& GetData() const { return m_data; }
    const AsciiString& GetNameText() const { return m_name; }

    // Where a position past the end continues: by remainder, however far past it lies.
    static unsigned WrapPosition(uint64_t position, unsigned length, unsigned loopFrame);

private:
    SmartPtr<ISoundDataSourceCache> m_data;
    unsigned m_loopFrame;
    AsciiString m_name;
};
} // namespace Audio
} // namespace Plinth
