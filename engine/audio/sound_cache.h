#pragma once

#include "engine/audio/sound_data_source.h"
#include "engine/core/critical_section.h"
#include "engine/core/smart_ptr.h"

#include <map>
#include <set>

namespace Plinth
{
// Loaded sounds by name hash, shared by the main thread and the bundle workers that preload them.
// The lock guards the map and the set only; loads run outside it.
class SoundCache
{
public:
    // Paths are formed in a buffer of this many bytes, terminator included; a name that does not
    // fit names no sound.
    static constexpr unsigned c_pathCapacity = 512;

    static SoundCache& GetInstance();

    void SetOutputRate(unsigned rate);
    unsigned GetOutputRate() const;

    // The cached data, or a new load; streamed sounds (asked for or marked) are never cached.
    SmartPtr<ISoundDataSourceCache> GetSound(const char* name, bool streamed);
    void MarkAsStreamed(const char* name);
    void UnloadSound(const char* name);
    void UnloadAllSounds();
    bool IsCached(const char* name);

private:
    SoundCache() = default;

    mutable CriticalSection m_lock;
    std::map<unsigned, SmartPtr<ISoundDataSourceCache>> m_sounds;
    std::set<unsigned> m_streamed;
    unsigned m_outputRate = 44100;
};
} // namespace Plinth
