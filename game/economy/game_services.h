#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Plinth
{
class HttpClient;
class StringTable;
} // namespace Plinth

// The small queries the game answers for screens, actors and the economy: the player's attributes,
// translations, hero statistics by character level, level costs, special ammunition and progress.
// The game keeps one and forwards to it; what belongs to other libraries comes through the game's
// interfaces (game_interfaces.h). Main thread only.
class GameServices
{
public:
    static constexpr int c_levelCostCount = 20;
    // The weapon type of the special ammunition when no run weapon is known.
    static constexpr int c_defaultWeapon = 1;

    GameServices();
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // Attributes: the player database's, through the economy interface.
    int getAttr(const char* name) const;
    int getAttr(const std::string& name) const { return getAttr(name.c_str()); }
    void setAttr(const char* name, int value);
    void setStringAttr(const char* name, const std::string& value);
    std::string getStringAttr(const char* name) const;
    void SaveAttribute(const char* name);
    void SaveGame(bool force);
    int GetEnergy() const;

    // The default string table; null until the content is loaded (every key is then missing).
    void SetStringTable(Plinth::StringTable* table) { m_strings = table; }
    // The key's text, or "*" and the key so that missing keys show on screen.
    std::string Translate(const char* key) const;
    bool HasTranslation(const char* key) const;

    // Hero statistics at a character level; 0 is the current level.
    int GetMaxLivesByLevel(int level) const { return Stat(0, level); }
    int GetBonusCoinsByLevel(int level) const { return Stat(1, level); }
    int GetHogFuelByLevel(int level) const { return Stat(2, level); }
    int GetJetpackFuelByLevel(int level) const { return Stat(3, level); }
    int GetQuasarPowerByLevel(int level) const { return Stat(4, level); }
    // Hearts at the current level, and 30 more while the daily events give armour.
    int GetTotalLives() const;

    int GetCharacterLevel() const { return m_characterLevel; }
    void SetCharacterLevel(int level) { m_characterLevel = level; }
    // The tutorial's coin goal (also the first level's cost) and monster goal; the online settings
    // overwrite them.
    int GetTutorialCoinGoal() const { return m_tutorialCoinGoal; }
    void SetTutorialCoinGoal(int goal) { m_tutorialCoinGoal = goal; }
    int GetTutorialMonsterGoal() const { return m_tutorialMonsterGoal; }
    void SetTutorialMonsterGoal(int goal) { m_tutorialMonsterGoal = goal; }
    // The costs of levels 1 to 20; the online settings fill them.
    void SetLevelCost(int level, int32_t cost);
    // The cost at a level's place in the table (level 1 is the first; 0 the current level); 0 past
    // the table.
    int32_t GetNextLevelCost(int level) const;
    // The 1-based level the experience buys and what is left over; experience beyond all 20 costs
    // is level 21 with the rest beyond their sum.
    int GetPlayerLevelFromXP(int64_t experience, int64_t& remainder) const;

    // The run's weapon: the forced weapon during an event run, else the hero's default.
    void SetRunWeapon(int defaultWeapon, bool eventRun);
    int GetRunWeapon() const;
    // Whether the current run is a daily-event run, as SetRunWeapon was last told.
    bool IsEventRun() const { return m_eventRun; }
    // The special ammunition's price for the run weapon (the argument is not used): the online
    // settings' "ammoCost180" under the weapon's key, 300 without that object or for a weapon
    // without special ammunition.
    int GetAmmoCost(int ignored) const;
    static const char* GetAmmoName(int weaponType);
    static const char* GetAmmoIcon(int weaponType);
    static const char* GetAmmoIconSpecial(int weaponType);

    bool IsInTutorial() const;
    static bool IsPowerUpsUnlocked();

    // Made on first use.
    Plinth::HttpClient* GetHttpClient();
    // Null until the first use made it.
    Plinth::HttpClient* FindHttpClient() const { return m_httpClient.get(); }

private:
    int Stat(int stat, int level) const;

    Plinth::StringTable* m_strings = nullptr;
    int m_characterLevel = 1;
    int32_t m_levelCosts[c_levelCostCount] = {};
    int m_tutorialCoinGoal = 100;
    int m_tutorialMonsterGoal = 50;
    int m_defaultWeapon = c_defaultWeapon;
    bool m_eventRun = false;
    std::unique_ptr<Plinth::HttpClient> m_httpClient;
};
