// The achievements reader over arbitrary bytes, then the unlocks over what it kept: definitions of
// any shape, texts past their buffers, totals past the int range, texture names that try to climb
// out of their folder.

#include "game/economy/achievement_manager.h"

#include "engine/core/string_hash.h"

#include <cstddef>
#include <climits>
#include <cstdint>

namespace
{
// Larger inputs only nest deeper, which TinyXML's own recursive reader does not survive.
constexpr size_t c_maxInput = 16 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    AchievementManager manager;
    manager.ParseDefinitions(reinterpret_cast<const char*>(data), size);
    // A definition needs at least an element of its own.
    if (manager.GetDefinitionCount() > size)
        __builtin_trap();
    for (int value : {-1, 0, 1, 100, 1000000, INT32_MAX, INT32_MIN})
    {
        manager.UnlockDistanceAchievement(value);
        manager.UnlockMonsterAchievement(value);
        manager.UnlockSpecificAchievement(value, StringHash("SWISH", 5));
        manager.UnlockSpecificAchievementGreater(value, StringHash("DEATH", 5));
    }
    if (manager.GetUnlockedCount() > manager.GetDefinitionCount())
        __builtin_trap();
    for (unsigned index = 0; index <= manager.GetUnlockedCount(); ++index)
    {
        AchievementItem item{};
        const uint32_t hash = manager.GetUnlockedAchievementHash(index);
        if (hash != 0 && !manager.GetUnlockedAchievementName(hash, &item))
            __builtin_trap();
    }
    return 0;
}
