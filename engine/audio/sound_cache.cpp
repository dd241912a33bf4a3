/*
 * Finds sounds by name, loading each from its file when first asked for and keeping whole decoded
 * ones for later requests. Entries, streaming marks and the output rate share one lock, which is
 * let go while a file is loaded, so other threads can go on looking up sounds meanwhile.
 */
#include "engine/audio/sound_cache.h"

#include "engine/audio/audio_mixer_base.h"
#include "engine/audio/pam_audio_controller.h"
#include "engine/core/file_manager.h"
#include "engine/core/string_hash.h"

#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
unsigned HashOf(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// snprintf returns the length the full text needs without its terminator, so a result equal to the
// capacity already means a cut path. For the name jump, sound/jump.ogg is 14 characters and needs
// 15 bytes.
bool FormPath(char (&path)[SoundCache::c_pathCapacity], const char* format, const char* name)
{
    const int written = std::snprintf(path, sizeof(path), format, name);
    return written >= 0 && static_cast<unsigned>(written) < sizeof(path);
}
} // namespace

SoundCache& SoundCache::GetInstance()
{
    // The instance is never destroyed, so it can still be used while other statics are torn down
    // at exit.
    static SoundCache* s_instance = new SoundCache;
    return *s_instance;
}

void SoundCache::SetOutputRate(unsigned rate)
{
    ScopedLock guard(m_lock);
    // Applies to later loads. Sounds already stored keep the rate they were loaded with until they
    // are unloaded.
    m_outputRate = rate;
}

unsigned SoundCache::GetOutputRate() const
{
    ScopedLock guard(m_lock);
    return m_outputRate;
}

SmartPtr<ISoundDataSourceCache> SoundCache::GetSound(const char* name, bool streamed)
{
    if (name == nullptr)
        return SmartPtr<ISoundDataSourceCache>();
    const unsigned hash = HashOf(name);
    unsigned rate;
    {
        ScopedLock guard(m_lock);
        // A name marked as streamed is streamed even when the caller did not ask for it.
        if (!streamed)
            streamed = m_streamed.count(hash) != 0;
        auto found = m_sounds.find(hash);
        // A stored null is an earlier failed load and does not count as found, so the file is
        // tried again.
        if (found != m_sounds.end() && found->second)
            return found->second;
        // Copied under the lock, as the load below runs without it.
        rate = m_outputRate;
    }

    SmartPtr<ISoundDataSourceCache> loaded;
    char path[c_pathCapacity];
    const bool named = FormPath(path, "sound/%s.ogg", name);
    const bool present = named && FileManager::GetInstance()->FileExists(path, 0);
    // A file that is there but does not play is reported by the loader.
    if (present)
        loaded = PAMAudioController::LoadSound(path, streamed, false, rate);
    char pcm[c_pathCapacity];
    if (!loaded && FormPath(pcm, "sfx/%s.wav.pcm", name))
        loaded = PAMAudioController::LoadSoundPCM(pcm);
    if (!loaded && named && !present)
        PAMAudioController::ReportUnplayable(path, "no such file");
    // Every streamed request gets its own decoder and window.
    if (streamed)
        return loaded;

    ScopedLock guard(m_lock);
    // A failed load leaves a null entry here, which lookups and IsCached treat as absent.
    SmartPtr<ISoundDataSourceCache>& entry = m_sounds[hash];
    // When two threads loaded at once, the first result stored is the one everybody gets.
    if (!entry)
        entry = loaded;
    return entry;
}

void SoundCache::MarkAsStreamed(const char* name)
{
    if (name == nullptr)
        return;
    ScopedLock guard(m_lock);
    m_streamed.insert(HashOf(name));
}

void SoundCache::UnloadSound(const char* name)
{
    if (name == nullptr)
        return;
    ScopedLock guard(m_lock);
    // Drops the cache's own reference; whoever still holds the sound keeps it alive.
    m_sounds.erase(HashOf(name));
}

void SoundCache::UnloadAllSounds()
{
    ScopedLock guard(m_lock);
    // Streaming marks and the output rate stay. A sound loaded again is a new object, so code that
    // compares data pointers, as the effect sounds do, sees it as a different one.
    m_sounds.clear();
}

bool SoundCache::IsCached(const char* name)
{
    ScopedLock guard(m_lock);
    auto found = m_sounds.find(HashOf(name));
    return found != m_sounds.end() && found->second;
}
} // namespace Plinth
