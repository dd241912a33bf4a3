#pragma once

#include "engine/core/smart_ptr.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class Texture2D;
}
class TiXmlElement;

// The characters the player can run as, read from "xml/characters.xml": each one's names and
// sprites, the bank value that holds its experience, its body sheets per weapon type and costume,
// its special-attack sheet and its statistics by level. It knows which character is selected (the
// attribute "characterIndex", or an override while the character screen browses) and keeps the
// game's character level in step with that character's experience. A set of static operations over
// file-level data; main thread only.
class PlayerCosmetics
{
public:
    enum CosmeticVariation
    {
        VARIATION_NORMAL = 0,
        // The crossover blade's costume.
        VARIATION_ZESTREL = 1,
    };

    enum PlayerStats
    {
        STAT_UNKNOWN = -1,
        STAT_HP = 0,
        STAT_BONUS_COIN = 1,
        STAT_HOG_FUEL = 2,
        STAT_JETPACK_FUEL = 3,
        STAT_QUASAR_POWER = 4,
        STAT_COUNT = 5,
    };

    // Names in the file (matched in any letter case) and the values where a character has none.
    static const char* const statNames[STAT_COUNT];
    static const int statDefaults[STAT_COUNT];

    static constexpr const char* c_charactersFile = "xml/characters.xml";
    // The weapon-type key of the bike mount's sheet.
    static constexpr int c_bikeMountWeaponType = 10;
    // A texture base name longer than this, or one that could leave the textures folder (a
    // separator or ".."), counts as missing.
    static constexpr size_t c_longestTextureName = 50;

    struct CosmeticVariationKey
    {
        int32_t m_variation = VARIATION_NORMAL;
        int32_t m_weaponType = 0;
        bool operator<(const CosmeticVariationKey& other) const
        {
            return m_variation != other.m_variation ? m_variation < other.m_variation
                                                    : m_weaponType < other.m_weaponType;
        }
    };

    struct CosmeticStatInfo
    {
        int m_type = STAT_UNKNOWN;
        // Of equal length, in file order.
        std::vector<int32_t> m_levels;
        std::vector<int32_t> m_values;
    };

    struct CosmeticInfo
    {
        std::string m_id;
        std::string m_name;
        std::string m_profileTexture;
        std::string m_torsoTexture;
        std::string m_levelUpStinger;
        std::string m_xpCurrency;
        // A null entry is a key that was asked for and has no texture.
        std::map<CosmeticVariationKey, Plinth::SmartPtr<Plinth::Texture2D>> m_textures;
        Plinth::SmartPtr<Plinth::Texture2D> m_specialAttackTexture;
        std::vector<CosmeticStatInfo> m_stats;
    };

    // Empties the list, then reads the characters file when it loads.
    static void LoadContent();
    static void UnloadContent();
    // Reads every "characters_file" element of a document in memory (text or binary XML) into the list (after
    // what is there). False when the text is not a well-formed document.
    static bool ParseCharactersData(const char* text, size_t length);

    // The override when there is one, else the attribute "characterIndex".
    static int GetCharacterIndex();
    // Selects the character and sets the game's character level from its experience; the level.
    static int SetCharacterIndex(int index);
    // -1 removes the override; the game's level follows the character either way.
    static int SetOverrideCharacterIndex(int index);
    static void SwapCharacters();
    static void SetCharacterVariation(int variation) { s_characterVariation = variation; }
    static int GetCharacterVariation() { return s_characterVariation; }

    // Index -1 is the current character. Texts are "" for an index outside the list.
    static std::string GetXPCurrency(int index);
    static std::string GetCharacterId(int index);
    static std::string GetCharacterName(int index);
    static std::string GetCharacterPortraitSprite(int index);
    static std::string GetCharacterTorsoSprite(int index);
    static std::string GetCurrentCharacterName();
    static std::string GetCurrentCharacterPortraitSpriteName();
    static std::string GetCurrentCharacterTorsoSpriteName();
    static std::string GetCurrentCharacterLevelUpStinger();
    // Compared byte for byte; -1 when no character has the id.
    static int GetCharacterIndexForId(const std::string& id);
    static int GetNumberOfCharacters() { return static_cast<int>(characterList.size()); }

    // A costume without its own texture for the weapon falls back to the normal costume's. Null for
    // an index outside the list or a key with no texture.
    static Plinth::SmartPtr<Plinth::Texture2D> GetCharacterTextureForWeapon(int index, int weaponType,
                                                                            int variation);
    static Plinth::SmartPtr<Plinth::Texture2D> GetCurrentTextureForWeapon(int weaponType);
    static Plinth::SmartPtr<Plinth::Texture2D> GetCharacterBikeMountTexture(int index, int variation);
    static Plinth::SmartPtr<Plinth::Texture2D> GetCurrentBikeMountTexture();
    static Plinth::SmartPtr<Plinth::Texture2D> GetSpecialAttackTexture(int index);

    // The current character's value of the statistic at a level: the value of its highest listed
    // level not above the given one (a later entry of the same type overriding an earlier), else the
    // default. 0 for a statistic outside the table.
    static int GetStatForLevel(int stat, int level);
    // Empty for an index outside the list.
    static std::vector<int> GetStatListForCharacter(int index);
    // Null when the current character has no such entry.
    static const CosmeticStatInfo* GetStatsInfo(int i);
    static bool HasStat(int stat);
    static std::string GetNameForStat(int stat);
    static std::string GetIconForStat(int stat);
    static std::string GetSoundForStat(int stat);
    // The first of the current character's two hurt effects.
    static int GetHurtSound();

    // The characters in file order; the index is the character index.
    static std::vector<CosmeticInfo> characterList;

private:
    static void ParseCharactersFile(const TiXmlElement* file);
    static bool ParseCharacter(const TiXmlElement* element, CosmeticInfo& info);
    static const CosmeticInfo* CurrentCharacter();
    static void UpdateGameLevel();

    static int64_t s_overrideCharacterIndex;
    static int32_t s_characterVariation;
};
