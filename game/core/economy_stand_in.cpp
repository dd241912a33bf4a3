/*
 * Fills the game's economy interface with functions that forward to one in-memory instance, or
 * answer with fixed values where there is no state to ask. Content flows from LoadContent through
 * the two loaders, which parse into locals and swap the result into the members only once the
 * document is accepted. Calls that would reach a save, an achievement service or analytics end in
 * Record instead. The functions look the instance up when called, so installing and loading may
 * happen in either order.
 */
#include "game/core/economy_stand_in.h"

#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "game/core/game_interfaces.h"
#include "game/core/run_trace.h"

#include <json/reader.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace
{
// The JSON library reports some damaged documents (nesting past its limit) by throwing; this is
// the only place its exceptions can start, and a damaged file must only be refused.
bool ParseDocument(const std::string& text, Json::Value& document)
{
    try
    {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // The length comes from the string, not from a terminator. A syntax error gives false, as
        // an exception does, so callers have a single failure to handle.
        return reader->parse(text.data(), text.data() + text.size(), &document, &errors);
    }
    catch (const std::exception&)
    {
        // The document may be half filled by now. Both callers pass a local one and drop it on
        // false, so no damaged tree reaches the members.
        return false;
    }
}

bool ReadContentFile(const char* name, std::string& text)
{
    Plinth::File file(name, Plinth::FileOpenMode::Read);
    // A load without a data pointer counts as unreadable too, so the assign below never gets a
    // null. The caller's text is then left as it was.
    if (!file.Load() || file.Data() == nullptr)
        return false;
    text.assign(static_cast<const char*>(file.Data()), file.Size());
    return true;
}

// Integers only; anything else (texts, fractions, numbers past 32 bits) reads as absent.
bool ReadInt(const Json::Value& value, int& out)
{
    // A real number without a fraction passes isInt: 3.0 reads as 3, while 3.5 and 2147483648 are
    // refused. On refusal `out` keeps its value, which LoadProfile relies on for its defaults.
    if (!value.isInt())
        return false;
    out = value.asInt();
    return true;
}

EconomyStandIn& Instance()
{
    return EconomyStandIn::GetInstance();
}
} // namespace

EconomyStandIn& EconomyStandIn::GetInstance()
{
    // Built on the first call and shared by the whole process; callers get a reference and own
    // nothing.
    static EconomyStandIn instance;
    return instance;
}

void EconomyStandIn::Install()
{
    // Works on a copy of the present interface, so entries not set below keep what they had.
    // Nothing changes for the game until the copy is handed back at the end.
    GameEconomyInterface economy = GetGameEconomyInterface();
    economy.GetHighestUnlockedLevel = [] { return Instance().GetHighestUnlockedLevel(); };
    // No daily events yet: the tutorial ends at the usual ladder index and there is no armour.
    economy.GetTutorialEndLevel = [] { return 4; };
    economy.HasArmour = [] { return false; };
    // One character with no statistics of its own: the defaults at every level.
    economy.GetStatForLevel = [](int stat, int) { return stat >= 0 && stat < 5 ? c_heroStatDefaults[stat] : 0; };
    economy.GetHurtSound = [] { return 2; };
    economy.GetAttr = [](const char* name) { return Instance().GetAttr(name); };
    economy.SetAttr = [](const char* name, int value) { Instance().SetAttr(name, value); };
    economy.GetStringAttr = [](const char* name) { return Instance().GetStringAttr(name); };
    economy.SetStringAttr = [](const char* name, const std::string& value) { Instance().SetStringAttr(name, value); };
    // Saving is the save file's; the stand-in lives in memory and only notes the request.
    economy.SaveAttribute = [](const char* name) { Instance().Record(std::string("save ") + name + " 0"); };
    // Keeps the three-part record form: a forced save is noted as "save game 1", another as "save
    // game 0".
    economy.SaveGame = [](bool force) { Instance().Record(std::string("save game ") + (force ? "1" : "0")); };
    // Energy is kept among the balances but has no number in the kinds below; it reads 0 unless
    // the profile names it.
    economy.GetEnergy = [] { return Instance().GetBalance("energy"); };
    // Without the spelled-out return type the lambda would return a copy of the tree. References
    // into the tree end when LoadOnlineSettings or Reset replaces it.
    economy.GetSettings = []() -> const Json::Value& { return Instance().GetSettings(); };
    economy.UnlockAchievement = [](const char* name, int value)
    { Instance().Record(std::string("achievement ") + name + " " + std::to_string(value)); };
    economy.PostAnalyticsEvent = [](const char* name, int value)
    { Instance().Record(std::string("analytics ") + name + " " + std::to_string(value)); };
    // The balances by kind: 0 coins, 1 gems, 2 shards.
    economy.GetBalance = [](int kind)
    {
        static const char* const c_kinds[] = {"coins", "gems", "shards"};
        // The kind is the index into the names, so the bound must grow with the array. Any other
        // kind reads as 0.
        return kind >= 0 && kind < 3 ? Instance().GetBalance(c_kinds[kind]) : 0;
    };
    economy.AddCoins = [](int amount)
    {
        // The record holds the change, not the new balance: with 10 coins, adding 5 leaves 15 and
        // notes "bank coins 5".
        Instance().AddBalance("coins", amount);
        Instance().Record("bank coins " + std::to_string(amount));
    };
    economy.AddGems = [](int amount)
    {
        Instance().AddBalance("gems", amount);
        Instance().Record("bank gems " + std::to_string(amount));
    };
    // A crate's power-up is free: the stand-in notes its use and always succeeds.
    economy.UsePowerUp = [](int powerUp)
    {
        // An unknown power-up is refused before anything is recorded.
        if (powerUp != 0 && powerUp != 1)
            return false;
        Instance().Record(std::string("powerup ") + (powerUp == 0 ? "magnet" : "bubble") + " 1");
        return true;
    };
    economy.IncrementCoglingCount = [] { Instance().Record("cogling found 1"); };
    SetGameEconomyInterface(economy);
}

bool EconomyStandIn::LoadProfile(const std::string& json, std::vector<std::string>* ignored)
{
    Json::Value document;
    // The lookups by name below need an object: the JSON library raises an error for other kinds
    // of value, and that would happen outside ParseDocument's catch.
    if (!ParseDocument(json, document) || !document.isObject())
        return false;
    const auto ignore = [ignored](const std::string& what)
    {
        if (ignored != nullptr)
            ignored->push_back(what);
    };
    std::map<std::string, int> attributes;
    std::map<std::string, std::string> texts;
    std::map<std::string, int> balances;
    int highest = 0;
    // A missing name reads as null, so a profile may leave out any part without a note; only a
    // value of the wrong kind is reported.
    const Json::Value& attributeTree = document["attributes"];
    if (attributeTree.isObject())
    {
        for (const std::string& name : attributeTree.getMemberNames())
        {
            const Json::Value& value = attributeTree[name];
            int number = 0;
            // The JSON type picks the map: 5 is found by GetAttr, while "5" is found by
            // GetStringAttr and GetAttr still gives 0 for it.
            if (ReadInt(value, number))
                attributes[name] = number;
            else if (value.isString())
                texts[name] = value.asString();
            else
                ignore("\"attributes\".\"" + name + "\" is neither a whole number nor a text");
        }
    }
    else if (!attributeTree.isNull())
    {
        ignore("\"attributes\" is not an object");
    }
    const Json::Value& balanceTree = document["balances"];
    if (balanceTree.isObject())
    {
        for (const std::string& name : balanceTree.getMemberNames())
        {
            int number = 0;
            // A refused balance stays out of the map, so GetBalance gives 0 for it. Negative
            // numbers are accepted.
            if (ReadInt(balanceTree[name], number))
                balances[name] = number;
            else
                ignore("\"balances\".\"" + name + "\" is not a whole number");
        }
    }
    else if (!balanceTree.isNull())
    {
        ignore("\"balances\" is not an object");
    }
    const Json::Value& highestValue = document["highestUnlockedLevel"];
    if (!ReadInt(highestValue, highest) && !highestValue.isNull())
        ignore("\"highestUnlockedLevel\" is not a whole number");
    // Nothing can refuse the profile from here on. The swap replaces it whole instead of merging:
    // an attribute set earlier and absent from this text is gone. Settings and records stay.
    m_attributes.swap(attributes);
    m_stringAttributes.swap(texts);
    m_balances.swap(balances);
    m_highestUnlockedLevel = highest;
    return true;
}

bool EconomyStandIn::LoadOnlineSettings(const std::string& json)
{
    Json::Value document;
    if (!ParseDocument(json, document) || !document.isObject())
        return false;
    m_settings.swap(document);
    return true;
}

bool EconomyStandIn::LoadContent()
{
    // Goes straight to the platform log, not through Record, so loading messages stay out of
    // GetRecords and the run trace.
    const auto log = [](const std::string& line)
    { Plinth::PlatformLog(("Economy stand-in: " + line).c_str()); };
    std::string profile, settings;
    // First says whether the file was read, then, through the assignment in the else branch,
    // whether its text was accepted.
    bool profileRead = ReadContentFile(c_profileFile, profile);
    std::vector<std::string> ignored;
    if (!profileRead)
        log(std::string(c_profileFile) + " cannot be read (" +
            Plinth::File::DescribeLoadFailure(c_profileFile) + "); the default profile is used");
    else if (!(profileRead = LoadProfile(profile, &ignored)))
        log(std::string(c_profileFile) +
            " is not well-formed JSON, or not an object; the default profile is used");
    // Has entries only for an accepted profile, since LoadProfile refuses a document before it
    // notes any entry.
    for (const std::string& entry : ignored)
        log(std::string(c_profileFile) + ": " + entry + "; its default is used");

    // Tried even when the profile failed: the two files do not depend on each other.
    bool settingsRead = ReadContentFile(c_onlineSettingsFile, settings);
    if (!settingsRead)
        log(std::string(c_onlineSettingsFile) + " cannot be read (" +
            Plinth::File::DescribeLoadFailure(c_onlineSettingsFile) + "); the default settings are used");
    else if (!(settingsRead = LoadOnlineSettings(settings)))
        log(std::string(c_onlineSettingsFile) +
            " is not well-formed JSON, or not an object; the default settings are used");
    // Ignored entries do not count as failure, only a file that was unreadable or refused.
    return profileRead && settingsRead;
}

void EconomyStandIn::Reset()
{
    m_attributes.clear();
    m_stringAttributes.clear();
    m_balances.clear();
    m_highestUnlockedLevel = 0;
    // Back to a null value, as before any load, not to an empty object. The installed interface
    // stays in place.
    m_settings = Json::Value();
    m_records.clear();
}

int EconomyStandIn::GetAttr(const std::string& name) const
{
    // Looks up without inserting, so asking for an unknown name gives 0 and leaves the map as it
    // was.
    const auto found = m_attributes.find(name);
    return found != m_attributes.end() ? found->second : 0;
}

void EconomyStandIn::SetAttr(const std::string& name, int value)
{
    // Leaves a text attribute of the same name alone; the two maps are independent.
    m_attributes[name] = value;
}

std::string EconomyStandIn::GetStringAttr(const std::string& name) const
{
    const auto found = m_stringAttributes.find(name);
    return found != m_stringAttributes.end() ? found->second : std::string();
}

void EconomyStandIn::SetStringAttr(const std::string& name, const std::string& value)
{
    m_stringAttributes[name] = value;
}

int EconomyStandIn::GetBalance(const std::string& name) const
{
    const auto found = m_balances.find(name);
    return found != m_balances.end() ? found->second : 0;
}

void EconomyStandIn::Record(const std::string& line)
{
    // Lines pile up in memory until Reset clears them.
    m_records.push_back(line);
    TraceRunEvent(RunEvent::Record, line.c_str());
    Plinth::PlatformLog(("Economy stand-in: " + line).c_str());
}

void EconomyStandIn::AddBalance(const std::string& name, int amount)
{
    // Widened before adding, as an int sum could overflow: 2147483647 plus 1 becomes 2147483648
    // here and is clamped back to 2147483647. There is no floor at zero: 3 plus -5 gives -2. An
    // unknown name starts from 0.
    const long long sum = static_cast<long long>(GetBalance(name)) + amount;
    m_balances[name] = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
