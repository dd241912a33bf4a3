#pragma once

#include <json/value.h>

#include <map>
#include <string>
#include <vector>

// What the game asks of its economy until the player database, the online settings and the daily
// events are built: a player profile (attributes, balances, the highest unlocked level) and the
// online settings tree, both read from JSON and kept in memory only; hero statistics at their
// defaults; achievements and analytics recorded. Install() fills the game's economy interface with
// the process's stand-in. Main thread only.
class EconomyStandIn
{
public:
    // The content's defaults.
    static constexpr const char* c_profileFile = "xml/player_profile.json";
    static constexpr const char* c_onlineSettingsFile = "xml/online_settings.json";

    static EconomyStandIn& GetInstance();
    // Points the economy interface at the instance.
    static void Install();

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

    // Achievements, analytics and saves as "kind name value" lines, in call order, also logged for
    // the run trace.
    void Record(const std::string& line);
    const std::vector<std::string>& GetRecords() const { return m_records; }

private:
    std::map<std::string, int> m_attributes;
    std::map<std::string, std::string> m_stringAttributes;
    std::map<std::string, int> m_balances;
    int m_highestUnlockedLevel = 0;
    Json::Value m_settings;
    std::vector<std::string> m_records;
};
