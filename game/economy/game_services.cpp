/*
 * Answers small queries about the player, the run and its prices. Attributes, saves, energy and
 * progress are forwarded to the economy's functions, while the character level, level costs, run
 * weapon and string table are held here and must be set by the owner before the answers mean much.
 * An ammunition price follows from the run weapon, which leads to a row of the ammunition table,
 * whose key is then looked up in the online settings.
 */
#include "game/economy/game_services.h"

#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/platform/http_client.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"

namespace
{
// One weapon's special ammunition: the member under "ammoCost180" that holds its price, the
// translation key of its name, and its two pictures.
struct Ammo
{
    int weaponType;
    const char* costKey;
    const char* name;
    const char* icon;
    const char* iconSpecial;
};

// Rows are found by weapon type, not by position, and the types have gaps: 3 and 5 have no row.
// Type 8 has an empty first icon, so an empty icon does not prove that a weapon is unknown.
const Ammo c_ammo[] = {
    {1, "pacifier", "PacifierSpecialAmmo", "ammo_bullet.png", "ammo_big_pacifier_02.png"},
    {2, "smg", "SmgSpecialAmmo", "ammo_clip.png", "ammo_big_smg_02.png"},
    {4, "mrzappy", "MrZappySpecialAmmo", "ammo_battery.png", "ammo_big_zappy_02.png"},
    {6, "rocket", "RocketSpecialAmmo", "ammo_rockets.png", "ammo_big_rocket_02.png"},
    {7, "quasarpack", "QuasarPackSpecialAmmo", "ammo_sml_quasar_02.png", "ammo_big_quasar_02.png"},
    {8, "zestrelblade", "ZestrelBladeSpecialAmmo", "", "ammo_big_zb.png"},
};

constexpr int c_ammoCostDefault = 300;

const Ammo* FindAmmo(int weaponType)
{
    for (const Ammo& ammo : c_ammo)
    {
        if (ammo.weaponType == weaponType)
            return &ammo;
    }
    return nullptr;
}
} // namespace

GameServices::GameServices() = default;
// Defined here because the header merely declares HttpClient, and the unique_ptr needs the
// complete type to delete it.
GameServices::~GameServices() = default;

int GameServices::getAttr(const char* name) const
{
    return GameGetAttr(name);
}

void GameServices::setAttr(const char* name, int value)
{
    GameSetAttr(name, value);
}

void GameServices::setStringAttr(const char* name, const std::string& value)
{
    GameSetStringAttr(name, value);
}

std::string GameServices::getStringAttr(const char* name) const
{
    return GameGetStringAttr(name);
}

void GameServices::SaveAttribute(const char* name)
{
    GameSaveAttribute(name);
}

void GameServices::SaveGame(bool force)
{
    GameSaveGame(force);
}

int GameServices::GetEnergy() const
{
    return GameEnergy();
}

std::string GameServices::Translate(const char* key) const
{
    const std::string wanted = key != nullptr ? key : "";
    if (m_strings != nullptr)
    {
        const Plinth::TranslatedString text(m_strings, wanted.c_str());
        if (const Plinth::StringTableData::StringEntry* entry = text.GetValue())
        {
            // The length comes from the entry, not from a search for a terminating zero. An entry
            // without text falls through to the marked key.
            if (entry->text != nullptr)
                return std::string(entry->text, entry->bytes);
        }
    }
    return "*" + wanted;
}

bool GameServices::HasTranslation(const char* key) const
{
    return m_strings != nullptr && key != nullptr && m_strings->GetInfo(key) != nullptr;
}

int GameServices::Stat(int stat, int level) const
{
    return GameStatForLevel(stat, level == 0 ? m_characterLevel : level);
}

int GameServices::GetTotalLives() const
{
    return Stat(0, 0) + (GameHasArmour() ? 30 : 0);
}

void GameServices::SetLevelCost(int level, int32_t cost)
{
    // Levels outside 1 to 20 are ignored, which keeps the write inside the array.
    if (level >= 1 && level <= c_levelCostCount)
        m_levelCosts[level - 1] = cost;
}

int32_t GameServices::GetNextLevelCost(int level) const
{
    const int at = level == 0 ? m_characterLevel : level;
    return at >= 1 && at <= c_levelCostCount ? m_levelCosts[at - 1] : 0;
}

int GameServices::GetPlayerLevelFromXP(int64_t experience, int64_t& remainder) const
{
    // Stops at the end of the table: once every cost is paid the level is the one past the last.
    int paid = 0;
    // With costs 100 and 200, an experience of 299 pays the first, leaves 199 and gives level 2.
    // Costs start at 0 and a cost of 0 is paid at once, so the table has to be filled first.
    // Negative experience pays nothing and comes back unchanged as the remainder at level 1.
    while (paid < c_levelCostCount && experience >= m_levelCosts[paid])
    {
        experience -= m_levelCosts[paid];
        ++paid;
    }
    remainder = experience;
    return paid + 1;
}

void GameServices::SetRunWeapon(int defaultWeapon, bool eventRun)
{
    m_defaultWeapon = defaultWeapon;
    m_eventRun = eventRun;
}

int GameServices::GetRunWeapon() const
{
    // The setting is a float, cut to a whole number here; -1 means that no weapon is forced.
    if (m_eventRun && static_cast<int>(Settings::FORCE_WEAPON) != -1)
        return static_cast<int>(Settings::FORCE_WEAPON);
    return m_defaultWeapon;
}

int GameServices::GetAmmoCost(int) const
{
    // Members of anything but an object are not asked for: the JSON library refuses those reads.
    const Json::Value& settings = GameOnlineSettings();
    // Both branches refer to values that live elsewhere, so no copy is made. A missing member
    // reads as null and ends at the default below.
    const Json::Value& costs = settings.isObject() ? settings["ammoCost180"] : Json::Value::nullSingleton();
    const Ammo* ammo = FindAmmo(GetRunWeapon());
    if (!costs.isObject() || ammo == nullptr)
        return c_ammoCostDefault;
    // A missing price is free; a price that is not a whole number of 0 or more would credit
    // coins when it is charged, so it costs the default instead.
    if (!costs.isMember(ammo->costKey))
        return 0;
    const Json::Value& cost = costs[ammo->costKey];
    // The isInt test has to come first, since asInt throws on a number outside int's range.
    // 4294967296 therefore costs 300, as do 2.5 and -5.
    return cost.isInt() && cost.asInt() >= 0 ? cost.asInt() : c_ammoCostDefault;
}

const char* GameServices::GetAmmoName(int weaponType)
{
    const Ammo* ammo = FindAmmo(weaponType);
    return ammo != nullptr ? ammo->name : "";
}

const char* GameServices::GetAmmoIcon(int weaponType)
{
    const Ammo* ammo = FindAmmo(weaponType);
    return ammo != nullptr ? ammo->icon : "";
}

const char* GameServices::GetAmmoIconSpecial(int weaponType)
{
    const Ammo* ammo = FindAmmo(weaponType);
    return ammo != nullptr ? ammo->iconSpecial : "";
}

bool GameServices::IsInTutorial() const
{
    return GameHighestUnlockedLevel() < GameTutorialEndLevel();
}

bool GameServices::IsPowerUpsUnlocked()
{
    return GameHighestUnlockedLevel() > 6;
}

Plinth::HttpClient* GameServices::GetHttpClient()
{
    if (!m_httpClient)
    {
        // If no client could be created the pointer stays null and the next call tries again. The
        // caller gets a plain pointer; this object keeps ownership.
        m_httpClient.reset(Plinth::HttpClient::CreateInstance());
        if (m_httpClient)
            m_httpClient->Initialize();
    }
    return m_httpClient.get();
}
