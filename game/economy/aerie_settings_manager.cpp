/*
 * Copies the setting service's tree, pushes some of its numbers into the game's tuning, tutorial
 * goals and level costs, then lays the local tweaks over it and converts the result to JSON. Init
 * registers for changes and runs the first load, and each reported change runs the same load
 * again. The pushed values come from the untouched online copy, while the getters show the merged
 * tree, so a tweak is visible to readers without altering the pushed numbers. Within a load the
 * order matters: tutorial goals come before level costs, and the tweaks before the event settings
 * and the JSON.
 */
#include "game/economy/aerie_settings_manager.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/core/settings.h"
#include "game/economy/game_services.h"

#include <json/reader.h>
#include <tinyxml.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

namespace
{
// Has to be at least GameServices::c_levelCostCount, because the interpolation indexes the raw
// costs up to that count less one.
constexpr int c_levelEntries = 21;
// The service's own parser bounds its trees; this bounds the copy into the game's JSON in case a
// tweak nests deeper.
constexpr int c_maxDepth = 64;

void Log(const std::string& line)
{
    Plinth::PlatformLog(("Online settings: " + line).c_str());
}

// Looked up anew at each call and possibly null. Release compares the result with the pointer it
// kept to learn whether that service is still registered.
Plinth::ISettingService* FirstSettingService()
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::ISettingService>(
        static_cast<const char*>(nullptr));
}

// The JSON library throws on some damaged documents (nesting past its limit); a tweak that does not
// parse must only change nothing.
bool ParseTweak(const std::string& text, Json::Value& out)
{
    try
    {
        Json::CharReaderBuilder builder;
        // Tweaks are written by hand, so comments inside the JSON are accepted and then dropped.
        // The root may also be a bare scalar such as 5, which the builder allows by default.
        builder["allowComments"] = true;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

Json::Value ToJson(const Plinth::SmartConstValue& value, int depth)
{
    // The root is depth 0, so a value at depth 64 is still copied and anything below it becomes
    // null.
    if (depth > c_maxDepth)
        return Json::Value();
    if (value.IsObject())
    {
        Json::Value out(Json::objectValue);
        const int count = value.GetMemberCount();
        for (int i = 0; i < count; ++i)
        {
            // The name lives in its handle: a temporary one would take it along.
            const Plinth::SmartConstValue key = value.GetMemberName(static_cast<unsigned>(i));
            const char* name = key.AsString(nullptr);
            // A member whose name cannot be read as a string is left out, since it would have no
            // key in the JSON object.
            if (name != nullptr)
                out[name] = ToJson(value.GetMemberAt(static_cast<unsigned>(i)), depth + 1);
        }
        return out;
    }
    if (value.IsArray())
    {
        Json::Value out(Json::arrayValue);
        const int count = value.GetMemberCount();
        for (int i = 0; i < count; ++i)
            out.append(ToJson(value.GetMember(i), depth + 1));
        return out;
    }
    if (value.IsString())
        return Json::Value(value.AsString(""));
    if (value.IsBool())
        return Json::Value(value.AsBool(false));
    if (value.IsNumber())
    {
        // JSON has no infinity or NaN, so those become null. A whole number in the int range is
        // stored as an int: 8.0 becomes 8, while 300.7 and 3000000000 stay doubles. The range test
        // has to come before the cast, which would be undefined outside it.
        const double number = value.GetPtr()->AsDouble(0.0);
        if (!std::isfinite(number))
            return Json::Value();
        if (number == std::trunc(number) && number >= INT_MIN && number <= INT_MAX)
            return Json::Value(static_cast<int>(number));
        return Json::Value(number);
    }
    return Json::Value();
}

// A member read into a tuning variable: the current value, truncated, is the default.
void ReadTuning(const Plinth::SmartConstValue& group, const char* name, float& target)
{
    int value = static_cast<int>(target);
    // Assigned only on success, so a missing or unusable member leaves the target exactly as it
    // was, including a fraction that the int default has lost.
    if (ReadSettingInt(group[name], value))
        target = static_cast<float>(value);
}
} // namespace

// The state behind the manager. m_online is the source; the other three are derived from it at
// each load and are not fed back into it.
struct AerieSettingsManager::impl
{
    // The service's last object, as it came: the readers see the online values only.
    Plinth::SmartConstValue m_online;
    // The online copy with the tweaks over it.
    Plinth::SmartConstValue m_settings;
    // Kept as a member because GetEventSettings hands out its address. It becomes a null handle
    // when the merged tree has no such member.
    Plinth::SmartConstValue m_eventSettings;
    Json::Value m_json;

    void LoadAerieSettings(GameServices* services);
    void ReadTutorialSettings(GameServices* services);
    void ReadDefaultLevelUpSettings(GameServices* services);
    void ReadSpeedSettings();
    void ReadCoinSettings();
    void ReadEnergySystemSettings();
    void ApplyLocalSettings();
};

// On false, out is not touched. Callers rely on this by putting their default into it first.
bool ReadSettingInt(const Plinth::SmartConstValue& value, int& out)
{
    if (!value.IsNumber() || value.GetPtr() == nullptr)
        return false;
    const double number = value.GetPtr()->AsDouble(0.0);
    // Outside the int range the conversion would be undefined; such a value counts as missing.
    if (!std::isfinite(number) || number < static_cast<double>(INT_MIN) || number >= 2147483648.0)
        return false;
    // Truncation is why the upper bound is "below 2147483648" and not "at most INT_MAX":
    // 2147483647.9 is accepted and gives 2147483647.
    out = static_cast<int>(number);
    return true;
}

// For 12345 the unit is 500, since 500 * 20 = 10000 is below it and 1000 * 20 = 20000 is not;
// (12345 + 250) / 500 = 25, which gives 12500.
int roundOff(int value)
{
    // Must stay in ascending order: the loop keeps the last unit that fits, which is the largest
    // only if they rise.
    static const int c_units[] = {100, 500, 1000, 5000, 10000, 50000, 100000, 500000};
    int unit = 0;
    for (int candidate : c_units)
    {
        if (static_cast<long long>(candidate) * 20 < value)
            unit = candidate;
    }
    if (unit == 0)
        return value;
    // Halves go up: with unit 100, 2049 gives 2000 and 2050 gives 2100. The sum is made in long
    // long because adding half a unit to a value near INT_MAX would overflow an int.
    const long long rounded = (static_cast<long long>(value) + unit / 2) / unit * unit;
    // Rounding up can leave the int range: 2147483647 would become 2147500000, so it is returned
    // unrounded.
    return rounded > INT_MAX ? value : static_cast<int>(rounded);
}

// Integers are tried first, so a whole number in range is stored as an int, and one too large for
// an int, such as 3000000000, falls through to the double branch. Containers recurse into the
// target's own members and write only what the JSON holds, so members that it does not mention
// keep their values.
void RecursiveConvertToSmartValue(const Json::Value& json, Plinth::SmartValue target)
{
    if (json.isIntegral() && json.isInt())
        target = json.asInt();
    else if (json.isIntegral() || json.isDouble())
        target = json.asDouble();
    else if (json.isBool())
        target = json.asBool();
    else if (json.isString())
        target = json.asCString();
    else if (json.isArray())
    {
        for (Json::ArrayIndex i = 0; i < json.size(); ++i)
            RecursiveConvertToSmartValue(json[i], target[static_cast<int>(i)]);
    }
    else if (json.isObject())
    {
        for (const std::string& name : json.getMemberNames())
            RecursiveConvertToSmartValue(json[name], target[name.c_str()]);
    }
}

void AerieSettingsManager::impl::LoadAerieSettings(GameServices* services)
{
    Plinth::ISettingService* service = FirstSettingService();
    if (service == nullptr)
        return;
    // When the service gives something other than an object, m_online keeps the last good tree and
    // the rest of the load still runs on it. The copy separates that tree from the one the service
    // owns.
    const Plinth::SmartConstValue values = service->GetValues();
    if (values.IsObject())
        m_online = values.CreateCopy();
    else
        Log("the service's settings are not an object; the settings in use are kept");
    // Has to run before the level costs, which read the coin goal back from the services as the
    // cost of level 1.
    ReadTutorialSettings(services);
    ReadDefaultLevelUpSettings(services);
    ReadSpeedSettings();
    ReadCoinSettings();
    ReadEnergySystemSettings();
    // Starting again from the online copy keeps the tweaks of an earlier load from piling up.
    m_settings = m_online;
    ApplyLocalSettings();
    if (m_settings.IsObject())
        m_eventSettings = m_settings["events230"];
    // Converted last so that the JSON includes the tweaks.
    m_json = ToJson(m_settings, 0);
}

void AerieSettingsManager::impl::ReadTutorialSettings(GameServices* services)
{
    if (services == nullptr)
        return;
    const Plinth::SmartConstValue tutorial = m_online["tutorial"];
    // The current goal is the default, and the setter is called only when the settings hold a
    // usable number.
    int value = services->GetTutorialCoinGoal();
    if (ReadSettingInt(tutorial["coins"], value))
        services->SetTutorialCoinGoal(value);
    value = services->GetTutorialMonsterGoal();
    if (ReadSettingInt(tutorial["monsters"], value))
        services->SetTutorialMonsterGoal(value);
}

void AerieSettingsManager::impl::ReadDefaultLevelUpSettings(GameServices* services)
{
    if (services == nullptr)
        return;
    const Plinth::SmartConstValue costs = m_online["levelUpCost"];
    // Zero stands for "not given": a cost that is absent, unreadable or written as 0 is filled in
    // below.
    int raw[c_levelEntries] = {};
    for (int k = 0; k < c_levelEntries; ++k)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Lvl%i", k + 1);
        ReadSettingInt(costs[name], raw[k]);
    }
    // The first level always costs the tutorial's goal, whatever the settings say of level 1.
    raw[0] = services->GetTutorialCoinGoal();
    constexpr int last = GameServices::c_levelCostCount - 1;
    for (int i = 0; i <= last; ++i)
    {
        int cost = raw[i];
        if (cost == 0)
        {
            // Finds the nearest given cost on each side. The search reads raw, not the costs
            // already set, so every gap is filled from given values and not from rounded results.
            int k = i - 1;
            while (k >= 0 && raw[k] == 0)
                --k;
            const int prev = k >= 0 ? raw[k] : 0;
            k = k >= 0 ? k : 0;
            int m = i + 1;
            while (m <= last && raw[m] == 0)
                ++m;
            const int next = m <= last ? raw[m] : 0;
            m = m <= last ? m : last;
            const int steps = (i - k) + (m - i);
            // The share of the way from the lower given cost to the upper one. With level 2 at
            // 4000 and level 6 at 8000, level 3 has i = 2, k = 1 and m = 5, so t is 1/4 and the
            // cost 5000.
            const float t = steps != 0 ? static_cast<float>(i - k) / static_cast<float>(steps) : 0.0f;
            const float mixed = (1.0f - t) * static_cast<float>(prev) + t * static_cast<float>(next);
            cost = roundOff(static_cast<int>(mixed));
        }
        // Levels count from 1 and the array from 0. Only interpolated costs have been through
        // roundOff; given ones are passed on as written.
        services->SetLevelCost(i + 1, cost);
    }
}

// Like the coin and energy readers below, this reads m_online and not m_settings, which is what
// keeps tweaks out of the tuning.
void AerieSettingsManager::impl::ReadSpeedSettings()
{
    const Plinth::SmartConstValue speed = m_online["speed"];
    ReadTuning(speed, "stepPerLevel", Settings::LEVEL_VELOCITY_EXTREMES_STEP);
    ReadTuning(speed, "fallOffSpeed", Settings::FALL_OFF_SPEED);
    ReadTuning(speed, "fallOffFactor", Settings::FALL_OFF_FACTOR);
}

void AerieSettingsManager::impl::ReadCoinSettings()
{
    const Plinth::SmartConstValue coins = m_online["coins"];
    ReadTuning(coins, "patternThin", Settings::COIN_PATTERN_THINNER);
    ReadTuning(coins, "monsterMin", Settings::COIN_MONSTER_MIN);
    ReadTuning(coins, "monsterMax", Settings::COIN_MONSTER_MAX);
    ReadTuning(coins, "bigHeadMin", Settings::COIN_MONSTER_BIG_MIN);
    ReadTuning(coins, "bigHeadMax", Settings::COIN_MONSTER_BIG_MAX);
}

void AerieSettingsManager::impl::ReadEnergySystemSettings()
{
    const Plinth::SmartConstValue energy = m_online["energySystem"];
    ReadTuning(energy, "maximumEnergy", Settings::ENERGY_MAX_PIPS);
    ReadTuning(energy, "rechargeRate", Settings::ENERGY_RECOVERY_TIME);
}

void AerieSettingsManager::impl::ApplyLocalSettings()
{
    // The tweaks file is optional: when it cannot be loaded, the online values stand alone and
    // nothing is logged.
    Plinth::File file(AerieSettingsManager::c_tweaksFile, Plinth::FileOpenMode::Read);
    if (!file.Load() || file.Data() == nullptr)
        return;
    TiXmlDocument document(AerieSettingsManager::c_tweaksFile);
    std::string error;
    if (!LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size(), error))
    {
        Log(std::string(AerieSettingsManager::c_tweaksFile) + " is refused (" + error + "); no tweaks");
        return;
    }
    const TiXmlElement* tweaks = nullptr;
    // The file may have several top-level elements, so the search passes over the others and takes
    // the first one named "tweaks".
    for (const TiXmlElement* top = document.FirstChildElement(); top != nullptr; top = top->NextSiblingElement())
    {
        if (std::string(top->Value()) == "tweaks")
        {
            tweaks = top;
            break;
        }
    }
    if (tweaks == nullptr)
        return;
    // The file also holds the crash reporter's e-mail and user name: only the tweaks' member names
    // are ever logged, never an element's text.
    for (const TiXmlElement* tweak = tweaks->FirstChildElement(); tweak != nullptr;
         tweak = tweak->NextSiblingElement())
    {
        // Null for an element without text, such as an empty one, which is passed over without a
        // log line.
        const char* text = tweak->GetText();
        if (text == nullptr)
            continue;
        Json::Value parsed;
        if (!ParseTweak(text, parsed) || parsed.isNull())
        {
            Log(std::string("the tweak \"") + tweak->Value() + "\" is not JSON; it changes nothing");
            continue;
        }
        if (!m_settings.IsObject())
            continue;
        // The merge needs a writable tree, and working on a copy leaves m_online as it came. A
        // tweak energySystem of {"maximumEnergy": 10} over {"maximumEnergy": 6, "rechargeRate":
        // 600} gives 10 and 600. Tweaks apply in file order, so a later one of the same name
        // merges over the earlier.
        Plinth::SmartValue copy = m_settings.CreateCopy();
        RecursiveConvertToSmartValue(parsed, copy[tweak->Value()]);
        m_settings = copy;
    }
}

AerieSettingsManager::AerieSettingsManager() : m_impl(std::make_unique<impl>()) {}

AerieSettingsManager::~AerieSettingsManager()
{
    // The service holds a callback bound to this object, which must be gone before the object is.
    Release();
}

void AerieSettingsManager::Init()
{
    Plinth::ISettingService* service = FirstSettingService();
    if (service == nullptr)
    {
        Log("there is no setting service; every reader takes its defaults");
        return;
    }
    // Drops an earlier registration, so that calling Init twice does not leave two callbacks and
    // load twice for each change.
    Release();
    service->AddSettingChangedCallback(Plinth::Delegate0<void>(this, &AerieSettingsManager::OnAerieSettingsChanged));
    m_listening = service;
    LoadAerieSettings();
}

void AerieSettingsManager::Release()
{
    // Only while the service is still registered: the framework deletes its services on reset.
    if (m_listening != nullptr && m_listening == FirstSettingService())
        m_listening->RemoveSettingChangedCallback(
            Plinth::Delegate0<void>(this, &AerieSettingsManager::OnAerieSettingsChanged));
    // Cleared in either case, so a second Release, such as the destructor's after an explicit one,
    // does nothing.
    m_listening = nullptr;
}

void AerieSettingsManager::OnAerieSettingsChanged()
{
    LoadAerieSettings();
}

void AerieSettingsManager::LoadAerieSettings()
{
    // m_services may still be null here. SetGameServices has to come before Init for the first
    // load to reach the goals and level costs.
    m_impl->LoadAerieSettings(m_services);
}

const Plinth::SmartConstValue* AerieSettingsManager::GetSettings() const
{
    // The address stays the same for the manager's lifetime, while the tree behind it is replaced
    // by a load.
    return &m_impl->m_settings;
}

const Plinth::SmartConstValue* AerieSettingsManager::GetEventSettings() const
{
    return &m_impl->m_eventSettings;
}

const Json::Value& AerieSettingsManager::GetSettingsJson() const
{
    // The reference itself outlives a load, but references to members inside it do not, because
    // the whole value is assigned anew.
    return m_impl->m_json;
}

Json::Value& AerieSettingsManager::GetMutableSettingsJson()
{
    return m_impl->m_json;
}
