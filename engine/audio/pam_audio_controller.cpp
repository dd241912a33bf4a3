/*
 * Turns a sound file's path or its bytes into a source the engine can play. Both loaders open a
 * decoder and pass it to Wrap, which builds the rest of the chain, and a failure at any step comes
 * back as null. Loading by path also reports the failure, through a list of names shared by the
 * whole process.
 */
#include "engine/audio/pam_audio_controller.h"

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/cached_sound_data_source.h"
#include "engine/audio/normalized_sound_data_source.h"
#include "engine/audio/streamed_sound_data_source_cache.h"
#include "engine/core/file_manager.h"
#include "engine/platform/platform_log.h"

#include <mutex>
#include <set>
#include <string>

namespace Plinth
{
namespace
{
// A streamed result holds the normalised source, and through it the decoder, for as long as it
// lives. The cached one is built from a reference, so the chain can go once loading is done.
SmartPtr<ISoundDataSourceCache> Wrap(const SmartPtr<AudioDecoderDataSource>& decoder, bool streamed, bool mono,
                                     unsigned outputRate)
{
    SmartPtr<PAMNormalizedSoundDataSource> normalised(new PAMNormalizedSoundDataSource(
        SmartPtr<ISoundDataSource>(decoder), mono, outputRate));
    // Checked before either result is built, so a source that cannot be served is not decoded.
    if (!normalised->IsUsable())
        return SmartPtr<ISoundDataSourceCache>();
    if (streamed)
        return SmartPtr<ISoundDataSourceCache>(
            new StreamedSoundDataSourceCache(SmartPtr<ISoundDataSource>(normalised)));
    return SmartPtr<ISoundDataSourceCache>(new CachedSoundDataSource(*normalised));
}
} // namespace

SmartPtr<ISoundDataSourceCache> PAMAudioController::LoadSound(const char* path, bool streamed, bool mono,
                                                              unsigned outputRate)
{
    SmartPtr<AudioDecoderDataSource> decoder(new AudioDecoderDataSource);
    if (!decoder->Init(path))
    {
        // The null test comes first, so the file manager is not asked about a null path.
        const bool present = path != nullptr && FileManager::GetInstance()->FileExists(path, 0);
        ReportUnplayable(path, present ? "its data is damaged or not Ogg Vorbis" : "no such file");
        return SmartPtr<ISoundDataSourceCache>();
    }
    SmartPtr<ISoundDataSourceCache> sound = Wrap(decoder, streamed, mono, outputRate);
    if (!sound)
        ReportUnplayable(path, "its rate or channels cannot be played");
    return sound;
}

void PAMAudioController::ReportUnplayable(const char* path, const char* reason)
{
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    const std::string name = path != nullptr ? path : "";
    {
        // The lock covers the set alone and is released before logging, so a slow log does not
        // hold up other threads.
        std::lock_guard<std::mutex> hold(s_lock);
        // The name alone is the key. A file first reported as missing is not logged again if it
        // later proves damaged. Null paths share the empty name.
        if (!s_reported.insert(name).second)
            return;
    }
    PlatformLog(("Sound " + name + " cannot be played (" + reason + "); it plays as silence").c_str());
}

SmartPtr<ISoundDataSourceCache> PAMAudioController::LoadSoundFromMemory(const void* data, unsigned size,
                                                                        bool streamed, bool mono, unsigned outputRate)
{
    SmartPtr<AudioDecoderDataSource> decoder(new AudioDecoderDataSource);
    // There is no path to report here, so the caller learns of a failure from the null result
    // alone.
    if (!decoder->InitFromMemory(data, size))
        return SmartPtr<ISoundDataSourceCache>();
    return Wrap(decoder, streamed, mono, outputRate);
}

SmartPtr<ISoundDataSourceCache> PAMAudioController::LoadSoundPCM(const char*)
{
    return SmartPtr<ISoundDataSourceCache>();
}
} // namespace Plinth
