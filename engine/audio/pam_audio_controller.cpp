#include "engine/audio/pam_audio_controller.h"

#include "engine/audio/audio_decoder_data_source.h"
#include "engine/audio/cached_sound_data_source.h"
#include "engine/audio/normalized_sound_data_source.h"
#include "engine/audio/streamed_sound_data_source_cache.h"

namespace Plinth
{
namespace
{
SmartPtr<ISoundDataSourceCache> Wrap(const SmartPtr<AudioDecoderDataSource>& decoder, bool streamed, bool mono,
                                     unsigned outputRate)
{
    SmartPtr<PAMNormalizedSoundDataSource> normalised(new PAMNormalizedSoundDataSource(
        SmartPtr<ISoundDataSource>(decoder), mono, outputRate));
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
        return SmartPtr<ISoundDataSourceCache>();
    return Wrap(decoder, streamed, mono, outputRate);
}

SmartPtr<ISoundDataSourceCache> PAMAudioController::LoadSoundFromMemory(const void* data, unsigned size,
                                                                        bool streamed, bool mono, unsigned outputRate)
{
    SmartPtr<AudioDecoderDataSource> decoder(new AudioDecoderDataSource);
    if (!decoder->InitFromMemory(data, size))
        return SmartPtr<ISoundDataSourceCache>();
    return Wrap(decoder, streamed, mono, outputRate);
}

SmartPtr<ISoundDataSourceCache> PAMAudioController::LoadSoundPCM(const char*)
{
    return SmartPtr<ISoundDataSourceCache>();
}
} // namespace Plinth
