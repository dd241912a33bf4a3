#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// What the game asks of its economy until the player database, the online settings and the daily
// events are built: a player profile (attributes, balances, the highest unlocked level) and the
// online settings tree, both read from JSON and kept in memory only; the current daily event and
// the player's store items, none by default; achievements and analytics recorded. The game's
// economy (game_economy.h) answers from the process's stand-in. Main thread only.
class EconomyStandIn
{
public:
    // The content's defaults.
    static constexpr const char* c_profileFile = "xml/player_profile.json";
    static constexpr const char* c_onlineSettingsFile = "xml/online_settings.json";

    static EconomyStandIn& GetInstance();

    // A profile is an object with "attributes" (names to integers or texts), "balances" (names to
    // integers: "coins", "gems", "energy", ...) and "highestUnlockedLevel". False for text that is
    // not such an object, which keeps what was there. An entry of the wrong type is left at its
    // default; with `ignored`, each such entry is described there ("\"balances\" is not an object").
    bool LoadProfile(const std::string& json, std::vector<std::string>* ignored = nullptr);
    // The online settings: any JSON object. False for anything else, which keeps what was there.
    bool LoadOnlineSettings(const std::string& json);
    // Both content files through the file layer; false when either is missing or refused. Each
    // file that cannot be read or is refused, and each profile entry left at its default, is
    // logged with the reason.
    bool LoadContent();
    // Forgets everything loaded and recorded.
    void Reset();

    int GetAttr(const std::string& name) const;
    void SetAttr(const std::string& name, int value);
    std::string GetStringAttr(const std::string& name) const;
    void SetStringAttr(const std::string& name, const std::string& value);
    int GetBalance(const std::string& name) const;
    // Adds to a balance (a negative amount takes away), held within the int range.
    void AddBalance(const std::string& name, int amount);
    int GetHighestUnlockedLevel() const { return m_highestUnlockedLevel; }
    const Json::Value& GetSettings() const { return m_settings; }
    // The settings tree itself, for tests to change in place, object or not; every reader takes
    // what it holds at its next read.
    Json::Value& GetMutableSettings() { return m_settings; }

    // Achievements, analytics and saves as "kind name value" lines, in call order, also logged for
    // the run trace.
    void Record(const std::string& line);
    const std::vector<std::string>& GetRecords() const { return m_records; }
    // Off, records are kept but neither logged nor traced (a benchmark of many kills). Reset turns
    // it back on.
    void SetRecordsLogged(bool logged) { m_recordsLogged = logged; }

    // The current daily event as the daily events will report it. There are none yet, so by
    // default no event runs: no key, statistic or icon, no stored best and no medal targets.
    struct DailyEvent
    {
        // "maxDistRan", "FrGe" ...; empty outside an event.
        std::string key;
        // The attribute the event counts ("maxKillsOneShot", "tuteKills" ...).
        std::string statistic;
        // The event icon's frame name.
        std::string icon;
        // The stored best, -1 without one.
        int best = -1;
        // Bronze, silver and gold.
        int targets[3] = {};
        // The event's index on the ladder.
        int index = -1;
        // Whether the event gives the hero armour.
        bool armour = false;
    };
    void SetDailyEvent(const DailyEvent& event) { m_event = event; }
    const DailyEvent& GetDailyEvent() const { return m_event; }
    DailyEvent& GetDailyEvent() { return m_event; }
    // The event runs' scores handed over, in order; the daily events will judge them.
    void ProcessEventScore(int score) { m_eventScores.push_back(score); }
    const std::vector<int>& GetProcessedEventScores() const { return m_eventScores; }
    // Whether a run's reward waits for the end screen to collect it.
    void SetUncollectedRunReward(bool waiting) { m_uncollectedRunReward = waiting; }
    bool HasUncollectedRunReward() const { return m_uncollectedRunReward; }
    // The ladder index below which the player is in the tutorial.
    static constexpr int c_tutorialEndLevel = 4;

    // The store items the player owns (a weapon's "aestoreitem"); none by default.
    void AddInventoryItem(const std::string& item) { m_inventory.insert(item); }
    bool HasInventoryItem(const std::string& item) const { return m_inventory.count(item) != 0; }
    // A crate's power-up (0 magnet, 1 bubble) costs nothing here, so its use is noted and succeeds;
    // refused, every use fails, as the inventory's will when the player has none left.
    bool UsePowerUp(int powerUp);
    void SetRefusesPowerUps(bool refuses) { m_refusesPowerUps = refuses; }

    // The weapons' analytics, kept until the analytics mapping sends them: the display name of the
    // weapon last given, and the combo's first-discovery bits in order.
    void SetAnalyticsWeapon(const std::string& displayName) { m_analyticsWeapon = displayName; }
    const std::string& GetAnalyticsWeapon() const { return m_analyticsWeapon; }
    void PostFirstDiscoveryEvent(uint32_t bit) { m_firstDiscoveries.push_back(bit); }
    const std::vector<uint32_t>& GetFirstDiscoveries() const { return m_firstDiscoveries; }

private:
    std::map<std::string, int> m_attributes;
    std::map<std::string, std::string> m_stringAttributes;
    std::map<std::string, int> m_balances;
    int m_highestUnlockedLevel = 0;
    Json::Value m_settings;
    std::vector<std::string> m_records;
    bool m_recordsLogged = true;
    DailyEvent m_event;
    std::vector<int> m_eventScores;
    bool m_uncollectedRunReward = false;
    std::set<std::string> m_inventory;
    bool m_refusesPowerUps = false;
    std::string m_analyticsWeapon;
    std::vector<uint32_t> m_firstDiscoveries;
};
