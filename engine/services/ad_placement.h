#pragma once

// A placement: a named moment of the game at which an ad may be shown. It owns a waterfall, the
// ad-space aliases tried in order until one is loaded (or, for a video, cached), and a mediation
// state whose rules decide whether it may be prepared and shown. The game learns the outcome
// through placement events. Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/value_handles.h"
#include "engine/services/ad_space.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Outside the engine namespace, as the waterfall's callers name them.
enum AdWaterfallEventType : int32_t
{
    WATERFALL_EVENT_READY = 1,
    WATERFALL_EVENT_FAILED = 2,
};

namespace Plinth
{
class AdMediationState;
class AdPlacement;

enum AdPlacmentEventType : int32_t
{
    PLACEMENT_EVENT_FAILED = 0,
    PLACEMENT_EVENT_READY = 1,
    PLACEMENT_EVENT_FINISHED = 2,
    PLACEMENT_EVENT_RESET = 3,
};

using AdPlacementCallback = Delegate1<void, AdPlacement*>;

class AdWaterfall
{
public:
    AdWaterfall();
    AdWaterfall(const AdWaterfall&) = delete;
    AdWaterfall& operator=(const AdWaterfall&) = delete;
    ~AdWaterfall();

    // The aliases of an array, a non-text element as an empty alias; anything else empties it.
    void Build(const SmartConstValue& aliases);
    void StartWaterfall();
    // Walks on from the next alias until one loads, one is waiting for its load, or none is left. A
    // failure reported while the walk runs (a provider answering inside its load) only tells the
    // walk to take the next alias, so a long list failing at once never deepens the stack.
    void NextAdSpace();
    void ClearCurrentAdSpace();
    void RemoveLoadingCallbacks();
    void AdLoadSuccessCallback(AdSpace* space);
    bool IsAdSpaceReady();
    void SetAdWaterfallEventCallback(AdWaterfallEventType type, const Delegate0<void>& callback);
    void TriggerEvent(AdWaterfallEventType type);
    AdSpace* GetCurrentAdSpace() const { return m_currentAdSpace; }
    const std::vector<AsciiString>& GetAliases() const { return m_aliases; }

private:
    void AdLoadFailedCallback(AdSpace* space);
    // One alias: true when the walk goes on to the next.
    bool TryNextAlias();

    std::vector<AsciiString> m_aliases;
    uint32_t m_nextIndex = 0;
    AdSpace* m_currentAdSpace = nullptr;
    AdEventCallback m_loadSuccess;
    AdEventCallback m_loadFailure;
    std::map<AdWaterfallEventType, Delegate0<void>> m_callbacks;
    bool m_walking = false;
    bool m_walkOn = false;
};

class AdPlacement
{
public:
    // After a save that failed, the next is tried this many seconds of frames later.
    static constexpr float c_saveRetrySeconds = 5.0f;
    // Longer names keep their state in memory only.
    static constexpr size_t c_maxFileNameLength = 64;

    explicit AdPlacement(const AsciiString& name);
    AdPlacement(const AdPlacement&) = delete;
    AdPlacement& operator=(const AdPlacement&) = delete;
    ~AdPlacement();

    AdMediationState* CreateMediationState();
    // "advertising/placement/" + the name as one plain file-name part + ".state"; empty (no file)
    // for a name that is empty or longer than c_maxFileNameLength.
    std::string GetFileName() const;
    // Saves a changed state; the frame step times the wait after a failed save.
    void Update(float deltaTime);
    void Prepare();
    bool Show();
    bool IsReady() const;
    bool WasShowSucessful() const { return m_showSuccessful; }
    void TriggerEventCallbacks(AdPlacmentEventType type);
    void RegisterPlacementEventCallback(AdPlacmentEventType type, const AdPlacementCallback& callback);
    void UnregisterPlacementEventCallback(AdPlacmentEventType type, const AdPlacementCallback& callback);
    void UnregisterPlacementEventCallback(const AdPlacementCallback& callback);
    void UpdateWaterfall(const SmartConstValue& aliases);
    AdWaterfall* GetWaterfall() const { return m_waterfall.get(); }
    AdMediationState* GetMediationState() const { return m_mediationState.get(); }
    const AsciiString& GetName() const { return m_name; }

    void OnShownAdDissmissed(AdSpace* space);
    void WaterfallReady();
    void WaterfallFailed();

private:
    void OnRewardEarned(AdSpace* space);

    AsciiString m_name;
    std::unique_ptr<AdWaterfall> m_waterfall;
    bool m_showSuccessful = false;
    std::unique_ptr<AdMediationState> m_mediationState;
    std::map<AdPlacmentEventType, std::vector<AdPlacementCallback>> m_callbacks;
    AdEventCallback m_dismissal;
    AdEventCallback m_rewardEarned;
    // A video's show counts only when it was watched to its end after the show began.
    bool m_rewardWasEarned = false;
    float m_saveRetryWait = 0.0f;
};
} // namespace Plinth
