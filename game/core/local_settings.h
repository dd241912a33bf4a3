#pragma once

#include "engine/core/delegate_event.h"
#include "game/core/singleton.h"

#include <map>
#include <string>

class TiXmlDocument;

namespace Kelm
{
// The player's device-local switches ("AUDIO_ENABLED", "MUSIC_ENABLED", ...), named booleans and
// integers kept in "settings.xml". Every change is told to the listeners and written at once.
// Main thread only.
class LocalSettings
{
public:
    static constexpr const char* c_fileName = "settings.xml";

    void init() { load(); }
    // Reads the file; every value read reaches the listeners, and nothing is written meanwhile. A
    // file that does not load is ignored.
    void load();
    bool save() const;

    // An unknown name takes the default in memory only: no event, no write.
    bool getBool(const std::string& name, bool def);
    int getInt(const std::string& name, int def);
    // Fires and writes even when the value does not change.
    void setBool(const std::string& name, bool value);
    void setInt(const std::string& name, int value);

    // Reads a document's "settings" element into the maps (load's work, for the fuzzer too).
    void read(const TiXmlDocument& document);

    Plinth::DelegateEvent<void(const std::string&)> m_changed;

private:
    bool m_loading = false;
    std::map<std::string, bool> m_bools;
    std::map<std::string, int> m_ints;
};
} // namespace Kelm
