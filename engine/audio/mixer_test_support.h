#pragma once

// An output mixer whose block cycle a test drives itself.

#include "engine/audio/audio_mixer_out.h"

namespace AudioTest
{
// An output mixer without a device: the test runs the block cycle.
class TestOutput : public Plinth::Audio::AudioMixerOut
{
public:
    explicit TestOutput(unsigned rate = 44100, bool addMusicMixer = true) : AudioMixerOut(addMusicMixer)
    {
        static const float c_angles[2] = {-1.0471967f, 1.0471967f};
        SetupChannels(2, c_angles, rate);
    }
    void StopOutput() override {}
    void ResumeOutput() override {}

    short Left(unsigned frame) const { return GetChannels()[frame * 2]; }
    short Right(unsigned frame) const { return GetChannels()[frame * 2 + 1]; }
};
} // namespace AudioTest
