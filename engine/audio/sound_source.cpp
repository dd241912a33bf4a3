#include "engine/audio/sound_source.h"

namespace Plinth
{
namespace Audio
{
namespace
{
unsigned ToFrames(double value)
{
    // Held to the frame range, so a degenerate pitch cannot make the conversion undefined.
    if (!(value > 0))
        return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned>(value);
}
} // namespace

unsigned ISoundAdvancer::NumberOfInputFramesNeeded(unsigned frames, unsigned, float pitch, float)
{
    if (pitch == 1.0f)
        return frames;
    return ToFrames(static_cast<double>(frames) * pitch + 1.0);
}

unsigned ISoundAdvancer::NumberOfOutputFramesNeeded(unsigned frames, unsigned, float pitch, float)
{
    if (pitch == 1.0f)
        return frames;
    if (frames == 0 || !(pitch > 0))
        return 0;
    return ToFrames(static_cast<double>(frames - 1) / pitch);
}
} // namespace Audio
} // namespace Plinth
