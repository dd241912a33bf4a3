// Feeds arbitrary addresses to the universe check: it must never crash, and what it accepts must
// be https, or http to 127.x.y.z, name its host without credentials, end in "/", and be accepted again unchanged.

#include "online/adapters/aerie/aerie_universe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const Plinth::AerieUniverse universe = Plinth::CheckAerieUniverse(url);
    if (universe.m_check == Plinth::AerieUniverseCheck::Empty)
    {
        if (!url.empty())
            std::abort();
        return 0;
    }
    if (universe.m_check == Plinth::AerieUniverseCheck::Refused)
    {
        if (!universe.m_url.empty() || universe.m_reason[0] == '\0')
            std::abort();
        return 0;
    }
    std::string lower = universe.m_url;
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool secure = lower.rfind("https://", 0) == 0;
    if (!secure && lower.rfind("http://127.", 0) != 0)
        std::abort();
    const size_t hostStart = secure ? 8 : 7;
    const std::string authority = universe.m_url.substr(hostStart, universe.m_url.find('/', hostStart) - hostStart);
    if (universe.m_url.back() != '/' || authority.empty() || authority.find('@') != std::string::npos)
        std::abort();
    const Plinth::AerieUniverse again = Plinth::CheckAerieUniverse(universe.m_url);
    if (again.m_check != Plinth::AerieUniverseCheck::Accepted || again.m_url != universe.m_url)
        std::abort();
    return 0;
}
