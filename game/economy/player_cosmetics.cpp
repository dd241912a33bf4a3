/*
 * Turns the characters XML into characterList and answers questions about the selected character
 * from it. LoadContent feeds ParseCharactersData, which finds the character lists, and
 * ParseCharacter fills one entry each, loading its sprite sheet and textures on the way. Selection
 * goes through GetCharacterIndex, and CurrentCharacter turns that index into an entry that the
 * "current" getters read. Changing the selection also runs UpdateGameLevel, which reads the
 * character's experience from the bank. Loading does not do this, so a selection made while the
 * list is empty counts as zero experience until the next one.
 */
#include "game/economy/player_cosmetics.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/render/texture.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/resources/texture_manager.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"

#include <tinyxml.h>

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

// Indexed by PlayerStats, like the defaults and the three display tables further down. A new
// statistic needs its entry at the same position in all five, since an array left short would be
// filled up with null strings or a zero default.
const char* const PlayerCosmetics::statNames[STAT_COUNT] = {"HP", "BonusCoin", "HogFuel", "JetPackFuel",
                                                            "QuasarPower"};
// Life points are counted ten to a heart: a hit takes 10, a heart pickup gives 10 back.
const int PlayerCosmetics::statDefaults[STAT_COUNT] = {30, 4, 70, 120, 40};

// Entries are handed out as pointers into this vector, so loading, unloading or parsing more
// characters leaves earlier pointers dangling.
std::vector<PlayerCosmetics::CosmeticInfo> PlayerCosmetics::characterList;
// -1 means no override; GetCharacterIndex then reads the saved attribute.
int64_t PlayerCosmetics::s_overrideCharacterIndex = -1;
int32_t PlayerCosmetics::s_characterVariation = PlayerCosmetics::VARIATION_NORMAL;

namespace
{
constexpr const char* c_hurtSoundCharacter = "WraithwardenPack1";
constexpr int c_hurtSound = 2;
constexpr int c_hurtSoundWraithwarden = 135;

const char* const c_statDisplayNames[PlayerCosmetics::STAT_COUNT] = {"HEALTH", "JACKPOT COINS", "HOG FUEL",
                                                                     "JETPACK AMMUNITION", "QUASAR POWER"};
const char* const c_statIcons[PlayerCosmetics::STAT_COUNT] = {
    "icon_stats_heart", "icon_stats_jackpot", "icon_stats_fuel", "icon_stats_ammo", "icon_stats_quasarpack"};
const char* const c_statSounds[PlayerCosmetics::STAT_COUNT] = {"Revive", "coin_pickup_3", "bike_start",
                                                               "jetpack_stop_2", "quasar_level_up"};

// The weapons' type names, exactly as the weapons file spells them.
struct WeaponTypeName
{
    const char* name;
    int type;
};
// The numbers are the m_weaponType half of the texture keys, so whoever asks for a texture must
// pass the same ones.
const WeaponTypeName c_weaponTypes[] = {
    {"SHOTGUN", 0},
    {"MAGNUM", 1},
    {"SMG", 2},
    {"JETPACK", 3},
    {"LIGHTNING", 4},
    {"BIKE", 5},
    {"ROCKET_LAUNCHER", 6},
    {"QUASARPACK", 7},
    {"ZESTREL_BLADE", 8},
    {"BIKEMOUNT", PlayerCosmetics::c_bikeMountWeaponType},
};

// Letter case counts here, unlike for statistic names and costumes: "SMG" gives 2, "smg" gives -1,
// and ParseCharacter skips a texture whose type gives -1.
int WeaponTypeOf(const char* name)
{
    for (const WeaponTypeName& entry : c_weaponTypes)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.type;
    }
    return -1;
}

// Guards every index into the statistic tables; STAT_UNKNOWN (-1) and STAT_COUNT (5) both fail.
bool IsStat(int stat)
{
    return stat >= 0 && stat < PlayerCosmetics::STAT_COUNT;
}

// A missing child and one without text both give "", because GetText answers null for an empty
// element and a std::string must not be built from null.
std::string ChildText(const TiXmlElement* element, const char* name)
{
    const TiXmlElement* child = element->FirstChildElement(name);
    const char* text = child != nullptr ? child->GetText() : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

// Base names come from a content file but become paths: one that could climb out of the textures
// folder or overrun the name's bounds is refused.
bool IsSafeTextureName(const char* name)
{
    // A name of exactly 50 characters still passes and 51 is refused. The ".." test looks anywhere
    // in the name, so "a..b" is refused too.
    const size_t length = std::strlen(name);
    return length > 0 && length <= PlayerCosmetics::c_longestTextureName &&
           std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strstr(name, "..") == nullptr;
}

// Takes a bare base name and builds the path itself: "hero" becomes "textures/hero.tex". Each
// failure ends in a null pointer, so a bad texture does not stop the rest of the character from
// loading.
Plinth::SmartPtr<Plinth::Texture2D> LoadTexture(const char* name)
{
    // An empty name is no texture.
    if (name == nullptr || name[0] == '\0')
        return Plinth::SmartPtr<Plinth::Texture2D>();
    if (!IsSafeTextureName(name))
    {
        Plinth::PlatformLog((std::string("Characters: texture name refused: ") + name).c_str());
        return Plinth::SmartPtr<Plinth::Texture2D>();
    }
    const std::string path = std::string("textures/") + name + ".tex";
    Plinth::SmartPtr<Plinth::Texture> texture = LoadArtTexture(path.c_str());
    // The manager answers only 2D textures (or nothing), so the narrowing holds once the kind is
    // checked.
    if (!texture || texture->m_dataInfo.m_textureType != Plinth::TextureInfo::TEXTURE_TYPE_2D)
    {
        Plinth::PlatformLog(("Characters: no texture " + path).c_str());
        return Plinth::SmartPtr<Plinth::Texture2D>();
    }
    return Plinth::SmartPtr<Plinth::Texture2D>(static_cast<Plinth::Texture2D*>(texture.GetPtr()));
}

// A sheet name is a path by nature; only one that climbs out of its mount is refused.
void LoadSpriteSheet(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    // Slashes inside the name are fine here, unlike in a texture name; a leading one is not.
    if (name[0] == '/' || std::strstr(name, "..") != nullptr)
    {
        Plinth::PlatformLog((std::string("Characters: sprite sheet refused: ") + name).c_str());
        return;
    }
    // A sheet that is already loaded answers 0 and stays as it is.
    Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(Plinth::AsciiString(name));
}

// A type that matches no name leaves m_type at STAT_UNKNOWN, and the caller still stores the
// entry. Lookups by statistic pass over it, but it keeps its place in the list.
void ParseStat(const TiXmlElement* element, PlayerCosmetics::CosmeticStatInfo& stat)
{
    const char* type = element->Attribute("type");
    for (int i = 0; type != nullptr && i < PlayerCosmetics::STAT_COUNT; ++i)
    {
        if (strcasecmp(type, PlayerCosmetics::statNames[i]) == 0)
        {
            stat.m_type = i;
            break;
        }
    }
    // A value without both its level and its value says nothing and is passed over.
    for (const TiXmlElement* value = element->FirstChildElement("statValue"); value != nullptr;
         value = value->NextSiblingElement("statValue"))
    {
        int level = 0;
        int number = 0;
        // Both attributes are read before either is stored, which keeps m_levels and m_values
        // equally long and paired by position.
        if (value->QueryIntAttribute("level", &level) != TIXML_SUCCESS ||
            value->QueryIntAttribute("value", &number) != TIXML_SUCCESS)
            continue;
        stat.m_levels.push_back(level);
        stat.m_values.push_back(number);
    }
}
} // namespace

void PlayerCosmetics::LoadContent()
{
    // Cleared before the read, so a file that fails to load leaves an empty list and not the
    // previous characters.
    characterList.clear();
    Plinth::File file(c_charactersFile, Plinth::FileOpenMode::Read);
    if (!file.Load() || file.Data() == nullptr)
    {
        Plinth::PlatformLog((std::string("Characters: cannot read ") + c_charactersFile + " (" +
                             Plinth::File::DescribeLoadFailure(c_charactersFile) + ")")
                                .c_str());
        return;
    }
    if (!ParseCharactersData(static_cast<const char*>(file.Data()), file.Size()))
        Plinth::PlatformLog((std::string("Characters: ") + c_charactersFile + " is not well-formed").c_str());
}

void PlayerCosmetics::UnloadContent()
{
    characterList.clear();
}

bool PlayerCosmetics::ParseCharactersData(const char* text, size_t length)
{
    // The engine's loader takes text or binary XML and keeps TinyXML's reads inside the buffer.
    TiXmlDocument xml;
    // Nothing is added to the list until the whole document has parsed, so a false return leaves
    // it as it was.
    if (text == nullptr || !LoadFileFromMemory(xml, text, length))
        return false;
    // Every "characters_file" element at any depth counts, in document order; walked with a stack
    // of its own so that a deep document cannot exhaust the call stack here.
    std::vector<const TiXmlElement*> pending;
    std::vector<const TiXmlElement*> ordered;
    // Pushes the children and then reverses just that new part, so the first child ends on top of
    // the stack. With children A and B the stack holds B, A: A is popped first, and its own
    // children land above B, which gives document order.
    const auto pushChildren = [&pending](const TiXmlNode* parent)
    {
        const size_t first = pending.size();
        for (const TiXmlElement* child = parent->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            pending.push_back(child);
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    };
    pushChildren(&xml);
    while (!pending.empty())
    {
        const TiXmlElement* element = pending.back();
        pending.pop_back();
        if (std::strcmp(element->Value(), "characters_file") == 0)
            ordered.push_back(element);
        // Runs for a matching element too, so a "characters_file" nested in another is found and
        // read as a list of its own, after the outer one.
        pushChildren(element);
    }
    for (const TiXmlElement* file : ordered)
        ParseCharactersFile(file);
    return true;
}

void PlayerCosmetics::ParseCharactersFile(const TiXmlElement* file)
{
    // The list starts at the first "character"; every sibling after it is a character, whatever
    // its name.
    for (const TiXmlElement* element = file->FirstChildElement("character"); element != nullptr;
         element = element->NextSiblingElement())
    {
        CosmeticInfo info;
        // A refused element takes no index. If the second of three is refused, the third becomes
        // character 1, and a saved index refers to these positions.
        if (ParseCharacter(element, info))
            characterList.push_back(std::move(info));
    }
}

// Fills info from one element, and false means the caller drops it. The check for "animations"
// comes first so that a refused element loads no sprite sheet or texture. The other children are
// optional and leave an empty text or list when absent.
bool PlayerCosmetics::ParseCharacter(const TiXmlElement* element, CosmeticInfo& info)
{
    const TiXmlElement* animations = element->FirstChildElement("animations");
    if (animations == nullptr)
        return false;
    info.m_id = ChildText(element, "id");
    info.m_name = ChildText(element, "name");
    info.m_profileTexture = ChildText(element, "profileTexture");
    info.m_torsoTexture = ChildText(element, "torsoTexture");
    info.m_xpCurrency = ChildText(element, "xp");
    info.m_levelUpStinger = ChildText(element, "levelupstinger");
    LoadSpriteSheet(ChildText(element, "spritesheet").c_str());

    for (const TiXmlElement* texture = animations->FirstChildElement("playerTexture"); texture != nullptr;
         texture = texture->NextSiblingElement("playerTexture"))
    {
        const char* type = texture->Attribute("type");
        const char* name = texture->GetText();
        if (type == nullptr)
            continue;
        // The special attack has no weapon type, so it is picked out before the table lookup,
        // which would skip it. With several of them, the last one stays.
        if (strcasecmp(type, "COMBO") == 0)
        {
            info.m_specialAttackTexture = LoadTexture(name);
            continue;
        }
        const int weaponType = WeaponTypeOf(type);
        if (weaponType < 0)
            continue;
        const char* variation = texture->Attribute("variation");
        CosmeticVariationKey key;
        // A missing or unknown variation counts as the normal costume.
        key.m_variation = variation != nullptr && strcasecmp(variation, "ZESTREL") == 0 ? VARIATION_ZESTREL
                                                                                        : VARIATION_NORMAL;
        key.m_weaponType = weaponType;
        // When the file repeats a weapon type and costume, the later texture replaces the earlier
        // one.
        info.m_textures[key] = LoadTexture(name);
    }

    for (const TiXmlElement* stat = element->FirstChildElement("stat"); stat != nullptr;
         stat = stat->NextSiblingElement("stat"))
    {
        // One entry per "stat" element, even when two have the same type; GetStatForLevel goes
        // through them all in this order.
        CosmeticStatInfo entry;
        ParseStat(stat, entry);
        info.m_stats.push_back(std::move(entry));
    }
    return true;
}

// The index comes back unchecked and may lie outside the list. CurrentCharacter deals with that,
// so code that needs an entry should go through it.
int PlayerCosmetics::GetCharacterIndex()
{
    if (s_overrideCharacterIndex != -1)
        return static_cast<int>(s_overrideCharacterIndex);
    return GameGetAttr("characterIndex");
}

// The level is worked out for whatever GetCharacterIndex answers, so while an override stands, the
// attribute changes but the level returned is the overridden character's. Without a game context
// the answer is 1.
int PlayerCosmetics::SetCharacterIndex(int index)
{
    GameSetAttr("characterIndex", index);
    UpdateGameLevel();
    return GameContext::GetInstance() != nullptr ? GameContext::GetInstance()->GetServices().GetCharacterLevel() : 1;
}

int PlayerCosmetics::SetOverrideCharacterIndex(int index)
{
    // Set before UpdateGameLevel, which finds its character through this value; the other way
    // round, the level would belong to the previous one.
    s_overrideCharacterIndex = index;
    UpdateGameLevel();
    return GameContext::GetInstance() != nullptr ? GameContext::GetInstance()->GetServices().GetCharacterLevel() : 1;
}

void PlayerCosmetics::SwapCharacters()
{
    // Switches between the first two characters: 0 goes to 1, and any other index goes to 0.
    SetCharacterIndex(GetCharacterIndex() == 0 ? 1 : 0);
}

// Takes the current character's experience from the bank and stores the level that GameServices
// makes of it. No bank, no characters or a character without a currency counts as 0 experience,
// and the level is still written, so one left by the previous character does not linger.
void PlayerCosmetics::UpdateGameLevel()
{
    GameContext* game = GameContext::GetInstance();
    if (game == nullptr)
        return;
    // The experience is a bank value; without a bank there is none.
    const Plinth::IBankService* bank =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::IBankService>(static_cast<const char*>(nullptr));
    const std::string currency = GetXPCurrency(-1);
    const int64_t experience =
        bank != nullptr && !currency.empty() ? bank->GetBankValue(Plinth::ServiceManager::GetDefaultUser(), currency.c_str()) : 0;
    // GetPlayerLevelFromXP needs somewhere to put its second result, which is not used here.
    int64_t rest = 0;
    GameServices& services = game->GetServices();
    services.SetCharacterLevel(services.GetPlayerLevelFromXP(experience, rest));
}

// Null only when the list is empty, so that is the one case callers have to handle. The pointer
// leads into characterList and must not be kept across a load or unload.
const PlayerCosmetics::CosmeticInfo* PlayerCosmetics::CurrentCharacter()
{
    if (characterList.empty())
        return nullptr;
    // A saved index past the list (a character no longer in the file) runs as the first one rather
    // than as nobody.
    const int index = GetCharacterIndex();
    return index >= 0 && index < GetNumberOfCharacters() ? &characterList[size_t(index)] : &characterList[0];
}

namespace
{
// The strict counterpart of CurrentCharacter, with no fallback: with two characters, index 5 gives
// null here, while a saved index of 5 gives the first character there.
const PlayerCosmetics::CosmeticInfo* CharacterAt(int index)
{
    const auto& list = PlayerCosmetics::characterList;
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}
} // namespace

// Only this getter takes -1 for the current character; the indexed ones below pass it to
// CharacterAt and answer "" for it.
std::string PlayerCosmetics::GetXPCurrency(int index)
{
    const CosmeticInfo* info = index == -1 ? CurrentCharacter() : CharacterAt(index);
    return info != nullptr ? info->m_xpCurrency : std::string();
}

std::string PlayerCosmetics::GetCharacterId(int index)
{
    const CosmeticInfo* info = CharacterAt(index);
    return info != nullptr ? info->m_id : std::string();
}

std::string PlayerCosmetics::GetCharacterName(int index)
{
    const CosmeticInfo* info = CharacterAt(index);
    return info != nullptr ? info->m_name : std::string();
}

std::string PlayerCosmetics::GetCharacterPortraitSprite(int index)
{
    const CosmeticInfo* info = CharacterAt(index);
    return info != nullptr ? info->m_profileTexture : std::string();
}

std::string PlayerCosmetics::GetCharacterTorsoSprite(int index)
{
    const CosmeticInfo* info = CharacterAt(index);
    return info != nullptr ? info->m_torsoTexture : std::string();
}

std::string PlayerCosmetics::GetCurrentCharacterName()
{
    const CosmeticInfo* info = CurrentCharacter();
    return info != nullptr ? info->m_name : std::string();
}

std::string PlayerCosmetics::GetCurrentCharacterPortraitSpriteName()
{
    const CosmeticInfo* info = CurrentCharacter();
    return info != nullptr ? info->m_profileTexture : std::string();
}

std::string PlayerCosmetics::GetCurrentCharacterTorsoSpriteName()
{
    const CosmeticInfo* info = CurrentCharacter();
    return info != nullptr ? info->m_torsoTexture : std::string();
}

std::string PlayerCosmetics::GetCurrentCharacterLevelUpStinger()
{
    const CosmeticInfo* info = CurrentCharacter();
    return info != nullptr ? info->m_levelUpStinger : std::string();
}

// When two characters share an id, the one earlier in the file wins.
int PlayerCosmetics::GetCharacterIndexForId(const std::string& id)
{
    for (size_t i = 0; i < characterList.size(); ++i)
    {
        if (characterList[i].m_id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// A lookup that can add to the character's texture map, so the list cannot be treated as read-only
// here. The first request for a missing key settles its answer, even a null one, and later
// requests find it directly.
Plinth::SmartPtr<Plinth::Texture2D> PlayerCosmetics::GetCharacterTextureForWeapon(int index, int weaponType,
                                                                                  int variation)
{
    if (index < 0 || size_t(index) >= characterList.size())
        return Plinth::SmartPtr<Plinth::Texture2D>();
    auto& textures = characterList[size_t(index)].m_textures;
    const CosmeticVariationKey key{variation, weaponType};
    auto found = textures.find(key);
    if (found == textures.end())
    {
        // The costume falls back to the normal one's texture, and the answer is kept for next time.
        const CosmeticVariationKey normal{VARIATION_NORMAL, weaponType};
        // Indexing adds a null entry when the normal costume has no texture either. Say only {0,
        // 2} is loaded and {1, 2} is asked for: the texture of {0, 2} is read here and then stored
        // under {1, 2} as well. If the missing key is itself the normal one, this line has already
        // added it, and emplace just returns that null entry.
        Plinth::SmartPtr<Plinth::Texture2D> fallback = textures[normal];
        found = textures.emplace(key, fallback).first;
    }
    return found->second;
}

Plinth::SmartPtr<Plinth::Texture2D> PlayerCosmetics::GetCurrentTextureForWeapon(int weaponType)
{
    const CosmeticInfo* info = CurrentCharacter();
    if (info == nullptr)
    {
        // Without a characters file there is nobody to dress, but the run still has a hero: it
        // is drawn as the texture manager's placeholder rather than not at all.
        Plinth::SmartPtr<Plinth::Texture> placeholder =
            Plinth::TextureManager::GetInstance()->GetPlaceholder();
        return Plinth::SmartPtr<Plinth::Texture2D>(static_cast<Plinth::Texture2D*>(placeholder.GetPtr()));
    }
    // The index is worked out from the entry's position and not taken from GetCharacterIndex,
    // which may be out of range. With a saved index of 7 and two characters, info is the first
    // entry, so 0 is passed and the hero gets a texture instead of null.
    return GetCharacterTextureForWeapon(static_cast<int>(info - characterList.data()), weaponType,
                                        s_characterVariation);
}

Plinth::SmartPtr<Plinth::Texture2D> PlayerCosmetics::GetCharacterBikeMountTexture(int index, int variation)
{
    // The mount's sheet sits in the same map as the weapons under type 10, so the fallback to the
    // normal costume holds for it too.
    return GetCharacterTextureForWeapon(index, c_bikeMountWeaponType, variation);
}

Plinth::SmartPtr<Plinth::Texture2D> PlayerCosmetics::GetCurrentBikeMountTexture()
{
    return GetCurrentTextureForWeapon(c_bikeMountWeaponType);
}

Plinth::SmartPtr<Plinth::Texture2D> PlayerCosmetics::GetSpecialAttackTexture(int index)
{
    const CosmeticInfo* info = CharacterAt(index);
    return info != nullptr ? info->m_specialAttackTexture : Plinth::SmartPtr<Plinth::Texture2D>();
}

// Starts from the default and lets each listed level that has been reached overwrite the result.
// With levels 1, 5, 10 and values 30, 40, 50, level 7 takes 30, then 40, and skips 50. A level
// below the first listed one keeps the default, 30 for STAT_HP.
int PlayerCosmetics::GetStatForLevel(int stat, int level)
{
    if (!IsStat(stat))
        return 0;
    int result = statDefaults[stat];
    const CosmeticInfo* info = CurrentCharacter();
    if (info == nullptr)
        return result;
    for (const CosmeticStatInfo& entry : info->m_stats)
    {
        if (entry.m_type != stat)
            continue;
        for (size_t j = 0; j < entry.m_levels.size() && j < entry.m_values.size(); ++j)
        {
            // The last match in file order wins, not the largest level, so the result depends on
            // the file listing its levels in ascending order.
            if (level >= entry.m_levels[j])
                result = entry.m_values[j];
        }
    }
    return result;
}

// Gives types in file order, including STAT_UNKNOWN for an unrecognised one and repeats for a type
// listed twice. For the current character, a position in this list is the index GetStatsInfo
// expects.
std::vector<int> PlayerCosmetics::GetStatListForCharacter(int index)
{
    std::vector<int> stats;
    const CosmeticInfo* info = CharacterAt(index);
    if (info == nullptr)
        return stats;
    for (const CosmeticStatInfo& entry : info->m_stats)
        stats.push_back(entry.m_type);
    return stats;
}

// The argument is a position among the character's entries, not a PlayerStats value. The pointer
// leads into characterList and lasts no longer than its contents.
const PlayerCosmetics::CosmeticStatInfo* PlayerCosmetics::GetStatsInfo(int i)
{
    const CosmeticInfo* info = CurrentCharacter();
    if (info == nullptr || i < 0 || size_t(i) >= info->m_stats.size())
        return nullptr;
    return &info->m_stats[size_t(i)];
}

// True as soon as an entry of the type exists, even one without values, for which GetStatForLevel
// still answers the default.
bool PlayerCosmetics::HasStat(int stat)
{
    const CosmeticInfo* info = CurrentCharacter();
    if (info == nullptr || !IsStat(stat))
        return false;
    for (const CosmeticStatInfo& entry : info->m_stats)
    {
        if (entry.m_type == stat)
            return true;
    }
    return false;
}

// The only one of the three text lookups with a visible answer for an unknown statistic; the icon
// and the sound come back empty, so their callers must expect "".
std::string PlayerCosmetics::GetNameForStat(int stat)
{
    return IsStat(stat) ? c_statDisplayNames[stat] : "Unknown stat";
}

std::string PlayerCosmetics::GetIconForStat(int stat)
{
    return IsStat(stat) ? c_statIcons[stat] : "";
}

std::string PlayerCosmetics::GetSoundForStat(int stat)
{
    return IsStat(stat) ? c_statSounds[stat] : "";
}

// Matches the character's id exactly, letter case included. With no characters loaded the common
// effect is used, so there is a sound number in every case.
int PlayerCosmetics::GetHurtSound()
{
    const CosmeticInfo* info = CurrentCharacter();
    return info != nullptr && info->m_id == c_hurtSoundCharacter ? c_hurtSoundWraithwarden : c_hurtSound;
}
