// The characters reader over arbitrary bytes, then every lookup over what it kept: characters files
// at any depth, texts and attributes of any shape, stat values past the int range, names that try to
// climb out of their folders.

#include "game/economy/player_cosmetics.h"

#include "engine/render/texture.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Larger inputs only nest deeper, which TinyXML's own recursive reader does not survive.
constexpr size_t c_maxInput = 16 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    PlayerCosmetics::UnloadContent();
    PlayerCosmetics::ParseCharactersData(reinterpret_cast<const char*>(data), size);
    const int count = PlayerCosmetics::GetNumberOfCharacters();
    // A character needs at least an element of its own.
    if (size_t(count) > size)
        __builtin_trap();
    for (int index = -1; index <= count; ++index)
    {
        PlayerCosmetics::SetOverrideCharacterIndex(index);
        for (int stat = -1; stat <= PlayerCosmetics::STAT_COUNT; ++stat)
        {
            for (int level : {-1, 0, 1, 5, 10, 21, 1 << 30})
                PlayerCosmetics::GetStatForLevel(stat, level);
            PlayerCosmetics::HasStat(stat);
        }
        for (int variation = 0; variation <= 2; ++variation)
        {
            PlayerCosmetics::SetCharacterVariation(variation);
            for (int weaponType = -1; weaponType <= PlayerCosmetics::c_bikeMountWeaponType + 1; ++weaponType)
                PlayerCosmetics::GetCurrentTextureForWeapon(weaponType);
        }
        PlayerCosmetics::GetSpecialAttackTexture(index);
        const std::vector<int> stats = PlayerCosmetics::GetStatListForCharacter(index);
        for (size_t i = 0; i <= stats.size(); ++i)
            PlayerCosmetics::GetStatsInfo(int(i));
        PlayerCosmetics::GetCharacterIndexForId(PlayerCosmetics::GetCharacterId(index));
        PlayerCosmetics::GetCurrentCharacterName();
        PlayerCosmetics::GetHurtSound();
        PlayerCosmetics::GetXPCurrency(-1);
    }
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    PlayerCosmetics::SetCharacterVariation(PlayerCosmetics::VARIATION_NORMAL);
    PlayerCosmetics::UnloadContent();
    return 0;
}
