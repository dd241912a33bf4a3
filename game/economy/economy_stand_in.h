#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the run's tests still ask of the economy in memory: a player profile (attributes, balances,
// the highest unlocked level) read from JSON, and the current daily event, none by default. The
// game's economy (game_economy.h) answers from it while no player database or ladder is installed.
// Main thread only.
class EconomyStandIn
{
public:
    static EconomyStandIn& GetInstance();

    // A profile is an object with "attributes" (names to integers or texts), "balances" (names to
    // integers: "coins", "gems", "energy", ...) and "highestUnlockedLevel". False for text that is
    // not such an object, which keeps what was there. An entry of the wrong type is left at its
    // default; with `ignored`, each such entry is described there ("\"balances\" is not an object").
    bool LoadProfile(const std::string& json, std::vector<std::string>* ignored = nullptr);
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
    // The ladder index below which the player is in the tutorial.
    static constexpr int c_tutorialEndLevel = 4;


private:
    std::map<std::string, int> m_attributes;
    std::map<std::string, std::string> m_stringAttributes;
    std::map<std::string, int> m_balances;
    int m_highestUnlockedLevel = 0;
    DailyEvent m_event;
    std::vector<int> m_eventScores;
};
