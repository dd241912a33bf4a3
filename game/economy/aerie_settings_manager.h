#pragma once

#include "engine/core/value_handles.h"

#include <json/value.h>

#include <memory>
#include <string>

class GameServices;
namespace Plinth
{
class ISettingService;
}

// The game's one view of the online settings: a private copy of the setting service's tree with
// the developer's overrides of "tweaks.xml" on top, handed to the rest of the game, and a handful
// of its values pushed into the tuning and the level costs. Reloaded whenever the service reports
// a change. Main thread only.
class AerieSettingsManager
{
public:
    static constexpr const char* c_tweaksFile = "tweaks.xml";

    AerieSettingsManager();
    ~AerieSettingsManager();
    AerieSettingsManager(const AerieSettingsManager&) = delete;
    AerieSettingsManager& operator=(const AerieSettingsManager&) = delete;

    // Where the level costs and the tutorial goals go; without it only the tuning is pushed.
    void SetGameServices(GameServices* services) { m_services = services; }

    // Takes the first setting service, listens to its changes and loads. Without one the settings
    // stay null and every reader takes its defaults.
    void Init();
    // Stops listening (the service may go before the manager does).
    void Release();
    void OnAerieSettingsChanged();
    void LoadAerieSettings();

    // The merged tree (the handle may be null) and its "events230" member.
    const Plinth::SmartConstValue* GetSettings() const;
    const Plinth::SmartConstValue* GetEventSettings() const;
    // The merged tree as the game's JSON, rebuilt at each load; null before the first.
    const Json::Value& GetSettingsJson() const;
    // The same tree, for tests to change in place; the next load rebuilds it.
    Json::Value& GetMutableSettingsJson();

    struct impl;

private:
    std::unique_ptr<impl> m_impl;
    GameServices* m_services = nullptr;
    Plinth::ISettingService* m_listening = nullptr;
};

// Copies a JSON value into a writable settings node: scalars replace it, objects and arrays merge
// member by member into what it already holds; null changes nothing.
void RecursiveConvertToSmartValue(const Json::Value& json, Plinth::SmartValue target);
// A level cost rounded to a multiple of the largest unit (100, 500, 1000, 5000 ... 500000) whose
// twenty-fold is below it; a value of 2000 or below has no such unit and stays as it is.
int roundOff(int value);
// Reads a member as an int: false for a missing member, a non-number, a number that is not finite
// or one outside the int range. A fraction is truncated.
bool ReadSettingInt(const Plinth::SmartConstValue& value, int& out);
