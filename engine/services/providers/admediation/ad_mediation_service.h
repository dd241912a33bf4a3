#pragma once

// The ad-mediation service: the game's placements by name, built from a settings object of the
// first setting service ("waterfalls", "placements", "trackedEvents"), the counters of the tracked
// engine events, and the conditions of the rule language that decides whether a placement may be
// prepared or shown. Main thread only.

#include "engine/core/event.h"
#include "engine/services/ad_mediation_state.h"
#include "engine/services/ad_placement.h"
#include "engine/services/service_interfaces.h"

#include <cstdint>
#include <map>

namespace Plinth
{
class AdMediationService : public IAdMediationService
{
public:
    static constexpr const char* c_defaultSettingsObjectName = "adMediationSettings";

    AdMediationService() = default;
    AdMediationService(const AdMediationService&) = delete;
    AdMediationService& operator=(const AdMediationService&) = delete;
    ~AdMediationService() override;

    // False only when its provider's file switches it off; otherwise reads its element, registers the
    // built-in conditions and loads the settings.
    bool Initialise() override;
    void Update() override;
    const AsciiString& GetProviderName() const override;

    void PreparePlacement(const AsciiString& name) override;
    bool ShowPlacement(const AsciiString& name) override;
    void ResetPlacement(const AsciiString& name) override;
    bool IsPlacementReady(const AsciiString& name) const override;
    void SetMediationFunction(const AsciiString& name, MediationFunction function) override;
    // Left to right without precedence: [A, "OR", B, "AND", C] is (A or B) and C; every condition
    // runs; a word other than "AND" and "OR" refuses the whole rule.
    bool GetMediationResult(SmartConstValue rule, AdMediationState* state) override;
    SmartConstValue FindWaterfallTemplate(const AsciiString& name) const override;
    std::map<AsciiString, AdPlacement*> GetAvailableAdPlacements() const override;
    AdSpace* GetPreparedAdSpace(const AsciiString& name) const override;
    void ResetEventCounter(const AsciiString& name) override;
    void RegisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                        Delegate1<void, AdPlacement*> callback) override;
    void UnregisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                          Delegate1<void, AdPlacement*> callback) override;
    void UnregisterPlacementEventCallback(const AsciiString& name,
                                          Delegate1<void, AdPlacement*> callback) override;

    void SetWaterfallTemplates(const SmartConstValue& templates) override
    {
        m_waterfallTemplates = templates;
    }
    void Reserved() override {}
    MediationCondition* AddMediationCondition(const AsciiString& name, MediationFunction function,
                                              unsigned int parameterCount, SmartConstValue values) override;
    AdPlacement* AddPlacement(const AsciiString& name, const AsciiString& waterfallTemplate) override;

    // 0 for an event never counted.
    uint64_t GetEventCount(const AsciiString& name) const;
    const AsciiString& GetSettingsObjectName() const { return m_settingsObjectName; }
    AdPlacement* FindPlacement(const AsciiString& name) const;
    // Reads the settings of the first setting service; on start and at every settings change.
    void LoadSettings();

    // Parameters of the rule language: a tree's number as an unsigned 32-bit value, negative and NaN
    // as 0, past the top as the top, fractions cut.
    static uint32_t NumberParameter(const SmartConstValue& value);

private:
    void ReadConfiguration();
    void RegisterConditions();
    void OnEvent(const Event& event);

    bool HasPurchasedIap(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);
    bool OncePer(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);
    bool Random(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);
    bool IsSplitFeatureEnabled(MediationCondition* condition, SmartConstValue parameters,
                               AdMediationState* state);
    bool AfterEventCount(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);
    bool WhenEventCount(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);
    bool EveryXEventCount(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);
    bool IsUserGuest(MediationCondition* condition, SmartConstValue parameters, AdMediationState* state);

    SmartConstValue m_waterfallTemplates;
    std::map<AsciiString, MediationCondition*> m_conditions;
    std::map<AsciiString, AdPlacement*> m_placements;
    AsciiString m_settingsObjectName{c_defaultSettingsObjectName};
    std::map<AsciiString, int> m_operators;
    std::map<AsciiString, uint64_t> m_eventCounters;
    EventManager::Listener m_eventListener;
    // The tracked names the listener is registered under, so that it leaves with the service.
    std::map<AsciiString, bool> m_trackedEvents;
    ISettingServiceAggregate* m_settingsAggregate = nullptr;
};
} // namespace Plinth
