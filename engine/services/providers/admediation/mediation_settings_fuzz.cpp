// Feeds one input, read as JSON, as the ad-mediation service's settings object: every placement it
// builds is prepared, asked and shown over ad spaces that answer their loads at once (loading or
// failing by the alias), the shown ones are dismissed, and every rule of every placement is
// evaluated. Waterfalls, rules and parameter arrays of any size and shape must neither crash nor
// recurse.

#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/admediation/ad_mediation_service.h"
#include "engine/services/providers/admediation/admediation_fakes.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr int c_maxSpaces = 64;

bool ParseJson(const std::string& input, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // jsoncpp throws past its nesting limit; that is the reader's business, not the service's.
    try
    {
        return reader->parse(input.data(), input.data() + input.size(), &value, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void MakeSpaces(Fakes::Ads& ads, const Json::Value& waterfalls)
{
    ads.m_spaces.clear();
    if (!waterfalls.isObject())
        return;
    for (const Json::Value& aliases : waterfalls)
    {
        if (!aliases.isArray())
            continue;
        for (const Json::Value& alias : aliases)
        {
            if (!alias.isString() || ads.m_spaces.size() >= static_cast<size_t>(c_maxSpaces))
                continue;
            const AsciiString name(alias.asCString());
            if (ads.m_spaces.find(name) == ads.m_spaces.end())
                ads.m_spaces[name] = std::make_unique<FullscreenAd>(name, "");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fakes::Framework* s_framework = []
    {
        auto* framework = new Fakes::Framework();
        framework->ads.m_failOddAliases = true;
        return framework;
    }();
    Fakes::Framework& framework = *s_framework;
    Json::Value settings;
    if (!ParseJson(std::string(reinterpret_cast<const char*>(data), size), settings))
        return 0;
    Json::Value root(Json::objectValue);
    root[AdMediationService::c_defaultSettingsObjectName] = settings;
    framework.settings.m_values = SmartConstValue(new Testing::JsonTreeNode(root));
    MakeSpaces(framework.ads, settings.isObject() ? settings["waterfalls"] : Json::Value());

    {
        AdMediationService service;
        service.Initialise();
        framework.backend.AddService<IAdMediationService>(&service);
        service.SetInitialised(true);
        for (const auto& [name, placement] : service.GetAvailableAdPlacements())
        {
            service.PreparePlacement(name);
            service.IsPlacementReady(name);
            service.ShowPlacement(name);
            service.GetPreparedAdSpace(name);
            service.ResetPlacement(name);
        }
        if (settings.isObject() && settings["placements"].isObject())
        {
            const Json::Value& placements = settings["placements"];
            for (const std::string& name : placements.getMemberNames())
            {
                AdPlacement* placement = service.FindPlacement(AsciiString(name.c_str()));
                const Json::Value& entry = placements[name];
                if (placement == nullptr || !entry.isObject() || !entry["mediation"].isObject())
                    continue;
                const Json::Value& mediation = entry["mediation"];
                for (const std::string& event : mediation.getMemberNames())
                    service.GetMediationResult(
                        placement->GetMediationState()->GetRule(AsciiString(event.c_str())),
                        placement->GetMediationState());
            }
        }
        service.Update();
        framework.backend.RemoveService<IAdMediationService>(&service);
    }
    framework.ads.m_spaces.clear();
    return 0;
}
