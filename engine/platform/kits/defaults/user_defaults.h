#pragma once

// The application's small settings that outlive a run, by key: kept in "defaults.json" in the
// sandbox's documents folder, written whole through a temporary file and a rename at each change.
// Only the integers the providers keep are here. Main thread only.

#include <map>
#include <string>

namespace Plinth
{
namespace Kits
{
class UserDefaults
{
public:
    static UserDefaults& Standard();

    // 0 for a key that holds no integer.
    int IntegerForKey(const char* key);
    void SetInteger(const char* key, int value);
    // Forgets what is held in memory, as a new launch would: the next use reads the file again.
    void Reset();

private:
    void EnsureLoaded();

    bool m_loaded = false;
    std::map<std::string, int> m_integers;
};

// "defaults.json": false for anything but an object of whole numbers that fit an int.
bool ParseUserDefaults(const std::string& text, std::map<std::string, int>& integers);
} // namespace Kits
} // namespace Plinth
