#pragma once

#include "engine/audio/sound_data_source.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
// Builds the chain a sound file plays through: decoder source, normalised source, then either a
// whole decoded copy (effects) or a sliding window (streamed music).
class PAMAudioController
{
public:
    // Null when the file is missing, not a sound any decoder accepts, or not one the normaliser
    // can serve; the file and the reason are then logged (once).
    static SmartPtr<ISoundDataSourceCache> LoadSound(const char* path, bool streamed, bool mono, unsigned outputRate);
    // The same over a file's bytes, which must outlive a streamed result.
    static SmartPtr<ISoundDataSourceCache> LoadSoundFromMemory(const void* data, unsigned size, bool streamed,
                                                               bool mono, unsigned outputRate);
    // Raw PCM files are looked for by name but never loaded.
    static SmartPtr<ISoundDataSourceCache> LoadSoundPCM(const char* path);

    // Logs that a sound file cannot be played and why, the first time that file is reported in the
    // process: an effect asked for on every jump must not fill the log. Any thread.
    static void ReportUnplayable(const char* path, const char* reason);
};
} // namespace Plinth
