// The awards reader over arbitrary bytes, then every query over what it kept: sections at any depth
// and repeated, elements of any name after the first award, numbers past the int range, names past
// their buffers.

#include "game/economy/award_manager.h"

#include "engine/core/colour.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Larger inputs only nest deeper, which TinyXML's own recursive reader does not survive.
constexpr size_t c_maxInput = 16 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    AwardManager awards;
    awards.ParseText(reinterpret_cast<const char*>(data), size);
    for (uint32_t distance : {0u, 21u, 777u, 1777u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        for (int kills : {-1, 0, 21, 50})
        {
            const char* special = awards.GetAwardTextureName(distance, kills);
            const char* fallback = awards.GetDefaultAwardTextureName(distance, kills);
            if ((special != nullptr && std::strlen(special) >= AwardManager::c_textCapacity) ||
                (fallback != nullptr && std::strlen(fallback) >= AwardManager::c_textCapacity))
                __builtin_trap();
        }
    }
    char text[80];
    Colour colour;
    for (int index = 0; awards.GetAward(index, text, sizeof(text), &colour); ++index)
    {
        if (std::strlen(text) >= sizeof(text))
            __builtin_trap();
    }
    return 0;
}
