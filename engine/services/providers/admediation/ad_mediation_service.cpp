/*
 * Ties ad placements to waterfalls, mediation rules and event counts, all fed from the settings.
 * Initialise sets up the listener, the operators and the conditions, then subscribes to setting
 * changes and loads the settings once; each change runs the same load again. A load takes the
 * waterfall templates before the placements, which look theirs up by name, and starts counting the
 * tracked events that rule conditions read. Callers then prepare, show or reset placements by
 * name, and Update hands them the frame time. The service owns its placements and conditions until
 * it is destroyed.
 */
#include "engine/services/providers/admediation/ad_mediation_service.h"

#include "engine/services/providers/admediation/provider_admediation.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

namespace Plinth
{
AdMediationService::~AdMediationService()
{
    // The listener and the settings callback are bound to this object, so both are withdrawn
    // before its members go; a later event would otherwise call into a destroyed service.
    for (const auto& [name, tracked] : m_trackedEvents)
        EventManager::GetInstance()->RemoveListener(name._GetPtr(), m_eventListener);
    // The stored pointer is used only if the manager still returns the same aggregate, since the
    // aggregate may have been replaced or removed before this service.
    if (m_settingsAggregate != nullptr &&
        ServiceManager::GetInstance()->GetServiceAggregate<ISettingService>() == m_settingsAggregate)
        m_settingsAggregate->RemoveSettingChangedCallback(
            Delegate0<void>(this, &AdMediationService::LoadSettings));
    for (const auto& [name, placement] : m_placements)
        delete placement;
    for (const auto& [name, condition] : m_conditions)
        delete condition;
}

const AsciiString& AdMediationService::GetProviderName() const
{
    static const AsciiString s_name(Provider_AdMediation::GetStaticProviderName());
    return s_name;
}

bool AdMediationService::Initialise()
{
    // Switched off in its provider's file like every service.
    if (!IService::Initialise())
        return false;
    // Comes before LoadSettings, which looks its values up under the name read here.
    ReadConfiguration();
    // Has to be set before LoadSettings, which registers this listener for each tracked event.
    m_eventListener = EventManager::Listener(this, &AdMediationService::OnEvent);
    // GetMediationResult relies on these codes: 1 joins with AND, 2 with OR, and it treats 0 as no
    // operator.
    m_operators[AsciiString("AND")] = 1;
    m_operators[AsciiString("OR")] = 2;
    RegisterConditions();
    m_settingsAggregate = ServiceManager::GetInstance()->GetServiceAggregate<ISettingService>();
    if (m_settingsAggregate != nullptr)
        m_settingsAggregate->AddSettingChangedCallback(
            Delegate0<void>(this, &AdMediationService::LoadSettings));
    // Loads once directly, so that values already present take effect without waiting for a
    // change.
    LoadSettings();
    return true;
}

void AdMediationService::ReadConfiguration()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr ? configuration->GetServiceConfig(
                                       Provider_AdMediation::GetStaticProviderName(), "IAdMediationService")
                                 : nullptr;
    const TiXmlElement* child =
        element != nullptr ? element->FirstChildElement("settingsObjectName") : nullptr;
    const char* value = child != nullptr ? child->Attribute("value") : nullptr;
    // If the configuration, the element or the attribute is missing, the member keeps the name it
    // already had.
    if (value != nullptr)
        m_settingsObjectName = AsciiString(value);
}

void AdMediationService::LoadSettings()
{
    const ISettingService* settings =
        ServiceManager::GetInstance()->GetService<ISettingService>(static_cast<const char*>(nullptr));
    if (settings == nullptr)
        return;
    const SmartConstValue values = settings->GetValues();
    const SmartConstValue own = values[m_settingsObjectName._GetPtr()];
    // With no values under the name, everything from an earlier load stays as it is. The same goes
    // for each part below: a missing part does not clear its old contents.
    if (own.IsNull())
        return;
    const SmartConstValue waterfalls = own["waterfalls"];
    if (!waterfalls.IsNull())
        SetWaterfallTemplates(waterfalls);
    const SmartConstValue placements = own["placements"];
    if (placements.IsObject())
    {
        const int count = placements.GetMemberCount();
        for (int i = 0; i < count; ++i)
        {
            const unsigned index = static_cast<unsigned>(i);
            const SmartConstValue entry = placements.GetMemberAt(index);
            if (!entry.IsObject())
                continue;
            const AsciiString name(placements.GetMemberName(index).AsString(""));
            const AsciiString waterfall(entry["waterfall"].AsString(""));
            AdPlacement* placement = FindPlacement(name);
            // A known placement is updated in place, so pointers to it and its callbacks survive a
            // reload. Placements no longer in the settings are not removed. AddPlacement cannot
            // return null here, because the name was just looked up.
            if (placement == nullptr)
                placement = AddPlacement(name, waterfall);
            placement->UpdateWaterfall(FindWaterfallTemplate(waterfall));
            placement->GetMediationState()->SetMediationConditions(entry["mediation"]);
        }
    }
    const SmartConstValue tracked = own["trackedEvents"];
    // The names are read by index, as in ["e"], so an object is turned away.
    if (!tracked.IsNull() && !tracked.IsObject())
    {
        const int count = tracked.GetMemberCount();
        for (int i = 0; i < count; ++i)
        {
            const AsciiString name(tracked[i].AsString(""));
            // Removed first, so that settings arriving again never count an event twice.
            EventManager::GetInstance()->RemoveListener(name._GetPtr(), m_eventListener);
            EventManager::GetInstance()->AddListener(name._GetPtr(), m_eventListener);
            // Remembers the name for the destructor. Names are only ever added, so an event
            // dropped from later settings goes on being counted.
            m_trackedEvents[name] = true;
        }
    }
}

void AdMediationService::Update()
{
    // Read once, so that all placements advance by the same step.
    const float step = ServiceManager::GetInstance()->GetDeltaTime();
    for (const auto& [name, placement] : m_placements)
        placement->Update(step);
}

void AdMediationService::OnEvent(const Event& event)
{
    // Indexing creates a missing counter at 0, so the first event makes it 1.
    ++m_eventCounters[AsciiString(event.GetName())];
}

// Looks up without inserting, so a name that was never counted reads as 0 and leaves no entry
// behind.
uint64_t AdMediationService::GetEventCount(const AsciiString& name) const
{
    auto found = m_eventCounters.find(name);
    return found != m_eventCounters.end() ? found->second : 0;
}

AdPlacement* AdMediationService::FindPlacement(const AsciiString& name) const
{
    auto found = m_placements.find(name);
    return found != m_placements.end() ? found->second : nullptr;
}

void AdMediationService::PreparePlacement(const AsciiString& name)
{
    if (AdPlacement* placement = FindPlacement(name))
        placement->Prepare();
}

bool AdMediationService::ShowPlacement(const AsciiString& name)
{
    AdPlacement* placement = FindPlacement(name);
    // An unknown name gives false, just as a placement that could not show does.
    return placement != nullptr && placement->Show();
}

void AdMediationService::ResetPlacement(const AsciiString& name)
{
    AdPlacement* placement = FindPlacement(name);
    if (placement == nullptr)
        return;
    AdWaterfall* waterfall = placement->GetWaterfall();
    // The ad space has to be put back to idle before the waterfall lets go of it, as it can no
    // longer be reached from there afterwards. The callbacks run last and so see the finished
    // reset; they run even if there was no current ad space.
    if (AdSpace* space = waterfall->GetCurrentAdSpace())
    {
        space->SetRewardState(AD_REWARD_IDLE);
        space->SetStatus(AD_STATUS_NONE);
    }
    waterfall->ClearCurrentAdSpace();
    placement->TriggerEventCallbacks(PLACEMENT_EVENT_RESET);
}

bool AdMediationService::IsPlacementReady(const AsciiString& name) const
{
    const AdPlacement* placement = FindPlacement(name);
    return placement != nullptr && placement->IsReady();
}

// Replaces the function of a registered condition and leaves its expected parameter count alone,
// so the new function has to accept the same parameters. An unknown name is ignored; new
// conditions go through AddMediationCondition.
void AdMediationService::SetMediationFunction(const AsciiString& name, MediationFunction function)
{
    auto found = m_conditions.find(name);
    if (found != m_conditions.end())
        found->second->SetMediationFunction(function);
}

SmartConstValue AdMediationService::FindWaterfallTemplate(const AsciiString& name) const
{
    if (m_waterfallTemplates.IsNull())
        return SmartConstValue();
    const SmartConstValue found = m_waterfallTemplates[name._GetPtr()];
    return found.IsNull() ? SmartConstValue() : found;
}

// The map is a copy, but the placements in it still belong to the service and must not be deleted
// by the caller.
std::map<AsciiString, AdPlacement*> AdMediationService::GetAvailableAdPlacements() const
{
    return m_placements;
}

// Null stands for both an unknown placement and one that has no current ad space.
AdSpace* AdMediationService::GetPreparedAdSpace(const AsciiString& name) const
{
    const AdPlacement* placement = FindPlacement(name);
    return placement != nullptr ? placement->GetWaterfall()->GetCurrentAdSpace() : nullptr;
}

void AdMediationService::ResetEventCounter(const AsciiString& name)
{
    m_eventCounters[name] = 0;
}

// A callback for an unknown name is dropped without notice, so the placement has to exist before
// anyone registers.
void AdMediationService::RegisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                                        Delegate1<void, AdPlacement*> callback)
{
    if (AdPlacement* placement = FindPlacement(name))
        placement->RegisterPlacementEventCallback(type, callback);
}

void AdMediationService::UnregisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                                          Delegate1<void, AdPlacement*> callback)
{
    if (AdPlacement* placement = FindPlacement(name))
        placement->UnregisterPlacementEventCallback(type, callback);
}

void AdMediationService::UnregisterPlacementEventCallback(const AsciiString& name,
                                                          Delegate1<void, AdPlacement*> callback)
{
    if (AdPlacement* placement = FindPlacement(name))
        placement->UnregisterPlacementEventCallback(callback);
}

// The first registration of a name wins: a second one returns null and changes nothing. The
// service deletes the returned condition, so the caller only borrows the pointer.
MediationCondition* AdMediationService::AddMediationCondition(const AsciiString& name,
                                                              MediationFunction function,
                                                              unsigned int parameterCount,
                                                              SmartConstValue values)
{
    if (m_conditions.find(name) != m_conditions.end())
        return nullptr;
    auto* condition = new MediationCondition(name);
    condition->SetAllValues(values);
    condition->SetMediationFunction(function);
    condition->SetExpectedParameterCount(parameterCount);
    m_conditions[name] = condition;
    return condition;
}

// Returns null for a name already in use, and the existing placement keeps its waterfall. As with
// conditions, the service keeps ownership of what it returns.
AdPlacement* AdMediationService::AddPlacement(const AsciiString& name, const AsciiString& waterfallTemplate)
{
    if (m_placements.find(name) != m_placements.end())
        return nullptr;
    auto* placement = new AdPlacement(name);
    placement->UpdateWaterfall(FindWaterfallTemplate(waterfallTemplate));
    m_placements[name] = placement;
    return placement;
}
} // namespace Plinth
