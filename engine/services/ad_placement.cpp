/*
 * Walks a placement's ordered list of ad-space aliases until one has an ad, then shows that ad and
 * reports the result to registered callbacks. Preparing consults the "prepare" rule and starts the
 * walk, which moves on through load callbacks and ends in a ready or failed event; showing
 * consults the "show" rule and hands the found ad space to its service. The dismissal callback
 * decides whether the show succeeded and counts it in the mediation state, which a later Update
 * writes to disk. The walk and the placement share one current ad space, and its callbacks must be
 * removed before that pointer is dropped.
 */
#include "engine/services/ad_placement.h"

#include "engine/services/ad_mediation_state.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
namespace
{
// Built on first use, so neither name depends on the order in which static objects are
// initialised.
const AsciiString& PrepareEvent()
{
    static const AsciiString s_name("prepare");
    return s_name;
}

const AsciiString& ShowEvent()
{
    static const AsciiString s_name("show");
    return s_name;
}
} // namespace

// The waterfall.

AdWaterfall::AdWaterfall()
    : m_loadSuccess(this, &AdWaterfall::AdLoadSuccessCallback),
      m_loadFailure(this, &AdWaterfall::AdLoadFailedCallback)
{
}

// The ad space may still hold load callbacks bound to this object, and they must not outlive it.
AdWaterfall::~AdWaterfall()
{
    RemoveLoadingCallbacks();
}

// A value that is not an array leaves the list empty, and a walk over an empty list ends in the
// failed event. The position is not reset here; StartWaterfall does that.
void AdWaterfall::Build(const SmartConstValue& aliases)
{
    m_aliases.clear();
    if (!aliases.IsArray())
        return;
    const int count = aliases.GetMemberCount();
    m_aliases.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        m_aliases.emplace_back(aliases[i].AsString(""));
}

// Drops the current pointer without removing callbacks, so those must be gone already; Prepare
// sees to it through ClearCurrentAdSpace.
void AdWaterfall::StartWaterfall()
{
    m_nextIndex = 0;
    m_currentAdSpace = nullptr;
    NextAdSpace();
}

// A load can fail inside the LoadAd call, and its callback then lands here again while the walk is
// still running. Such a nested call only leaves a note for the loop, so three aliases that fail at
// once take three turns instead of three nested stacks.
void AdWaterfall::NextAdSpace()
{
    if (m_walking)
    {
        m_walkOn = true;
        return;
    }
    m_walking = true;
    do
    {
        // Cleared before the attempt, not after it, or a request to go on that arrives during the
        // attempt would be lost.
        m_walkOn = false;
        if (TryNextAlias())
            m_walkOn = true;
    } while (m_walkOn);
    m_walking = false;
}

// True asks for the next alias at once. False stops the loop, either because a load is under way
// or because the walk has ended, unless a nested NextAdSpace asked to go on.
bool AdWaterfall::TryNextAlias()
{
    if (m_nextIndex >= m_aliases.size())
    {
        // Needs the pointer to find the ad space, so it comes before the reset.
        RemoveLoadingCallbacks();
        m_currentAdSpace = nullptr;
        TriggerEvent(WATERFALL_EVENT_FAILED);
        return false;
    }
    ServiceManager* manager = ServiceManager::GetInstance();
    IAdvertisingServiceAggregate* ads = manager->GetServiceAggregate<IAdvertisingService>();
    IRewardedAdvertisingServiceAggregate* rewarded =
        manager->GetServiceAggregate<IRewardedAdvertisingService>();
    if (ads == nullptr && rewarded == nullptr)
        return false;
    const AsciiString& alias = m_aliases[m_nextIndex];
    // When both services know the alias, the advertising service's ad space is taken.
    m_currentAdSpace = ads != nullptr ? ads->GetAdSpace(alias) : nullptr;
    if (m_currentAdSpace == nullptr && rewarded != nullptr)
        m_currentAdSpace = rewarded->GetAdSpace(alias);
    // Moves on before anything can call back, so a load that fails immediately resumes with the
    // following alias instead of repeating this one.
    ++m_nextIndex;
    AdSpace* space = m_currentAdSpace;
    if (space == nullptr || !space->IsPrepared())
        return true;
    if (space->GetAdType() == AD_TYPE_VIDEO)
    {
        // Videos are not waited for: one that is cached ends the walk as ready, any other is
        // passed over for the next alias.
        space->SetStatus(AD_STATUS_LOADING);
        const bool cached = static_cast<VideoAd*>(space)->IsVideoCached();
        RemoveLoadingCallbacks();
        if (cached)
        {
            TriggerEvent(WATERFALL_EVENT_READY);
            return false;
        }
        m_currentAdSpace = nullptr;
        return true;
    }
    // Loading goes through the advertising service, so a non-video space found only through the
    // rewarded one is skipped when that service is absent.
    if (ads == nullptr)
        return true;
    // Both callbacks are in place before LoadAd, since the result may arrive during that call.
    space->RegisterAdEventCallback(AD_EVENT_LOADED, m_loadSuccess);
    space->RegisterAdEventCallback(AD_EVENT_LOAD_FAILED, m_loadFailure);
    ads->LoadAd(space->GetSpaceAlias());
    return false;
}

void AdWaterfall::ClearCurrentAdSpace()
{
    RemoveLoadingCallbacks();
    m_currentAdSpace = nullptr;
}

void AdWaterfall::RemoveLoadingCallbacks()
{
    if (m_currentAdSpace == nullptr)
        return;
    m_currentAdSpace->RemoveAdEventCallback(AD_EVENT_LOADED, m_loadSuccess);
    m_currentAdSpace->RemoveAdEventCallback(AD_EVENT_LOAD_FAILED, m_loadFailure);
}

// The current ad space stays set, because readiness checks and Show use it afterwards.
void AdWaterfall::AdLoadSuccessCallback(AdSpace*)
{
    RemoveLoadingCallbacks();
    TriggerEvent(WATERFALL_EVENT_READY);
}

// Removal needs the pointer and NextAdSpace picks a new one, so the order of these three steps
// matters.
void AdWaterfall::AdLoadFailedCallback(AdSpace*)
{
    RemoveLoadingCallbacks();
    m_currentAdSpace = nullptr;
    NextAdSpace();
}

bool AdWaterfall::IsAdSpaceReady()
{
    return m_currentAdSpace != nullptr && m_currentAdSpace->IsReady();
}

// Holds one callback for each event type; setting another replaces it.
void AdWaterfall::SetAdWaterfallEventCallback(AdWaterfallEventType type, const Delegate0<void>& callback)
{
    m_callbacks[type] = callback;
}

void AdWaterfall::TriggerEvent(AdWaterfallEventType type)
{
    auto found = m_callbacks.find(type);
    if (found != m_callbacks.end())
        found->second();
}

// The placement.

AdPlacement::AdPlacement(const AsciiString& name)
    : m_name(name), m_waterfall(std::make_unique<AdWaterfall>()),
      m_dismissal(this, &AdPlacement::OnShownAdDissmissed), m_rewardEarned(this, &AdPlacement::OnRewardEarned)
{
    CreateMediationState();
    m_waterfall->SetAdWaterfallEventCallback(WATERFALL_EVENT_READY,
                                             Delegate0<void>(this, &AdPlacement::WaterfallReady));
    m_waterfall->SetAdWaterfallEventCallback(WATERFALL_EVENT_FAILED,
                                             Delegate0<void>(this, &AdPlacement::WaterfallFailed));
}

AdPlacement::~AdPlacement()
{
    // The waterfall goes first: its loading callbacks leave the ad spaces before the placement does.
    m_waterfall.reset();
}

// An existing state object is kept and reloaded, so pointers to it stay valid and its rules
// remain. A valid file overwrites the facts in memory, including unsaved ones.
AdMediationState* AdPlacement::CreateMediationState()
{
    if (!m_mediationState)
        m_mediationState = std::make_unique<AdMediationState>();
    m_mediationState->LoadState(GetFileName());
    return m_mediationState.get();
}

std::string AdPlacement::GetFileName() const
{
    return AdStateFileName("advertising/placement/", m_name, c_maxFileNameLength);
}

void AdPlacement::Update(float deltaTime)
{
    // After a failed save no attempt is made until the wait has run out. The frame that uses it up
    // returns as well: with a wait of 5 seconds and frames of 1 second, the fifth frame brings it
    // to 0 and the sixth saves.
    if (m_saveRetryWait > 0.0f)
    {
        if (deltaTime > 0.0f)
            m_saveRetryWait -= deltaTime;
        return;
    }
    if (!m_mediationState->HasStateChanged())
        return;
    const std::string fileName = GetFileName();
    if (fileName.empty())
        return;
    if (!m_mediationState->SaveState(fileName))
        m_saveRetryWait = c_saveRetrySeconds;
}

void AdPlacement::Prepare()
{
    // The previous ad space is dropped before the rule is asked, so after a refusal no older ad
    // can be shown.
    m_waterfall->ClearCurrentAdSpace();
    if (!m_mediationState->Mediate(PrepareEvent()))
    {
        TriggerEventCallbacks(PLACEMENT_EVENT_FAILED);
        return;
    }
    // The ready or failed event can fire before this call returns, for example for a cached video,
    // so callbacks must be registered before Prepare.
    m_waterfall->StartWaterfall();
}

bool AdPlacement::Show()
{
    // Reset ahead of the first exit, so a listener to the finished event cannot read the success
    // of an earlier show.
    m_showSuccessful = false;
    if (!m_mediationState->Mediate(ShowEvent()))
        return false;
    if (!m_waterfall->IsAdSpaceReady())
    {
        TriggerEventCallbacks(PLACEMENT_EVENT_FINISHED);
        return false;
    }
    AdSpace* space = m_waterfall->GetCurrentAdSpace();
    // One registration however often it is shown: a show never dismissed must not leave a copy that
    // finishes a later show twice.
    space->RemoveAdEventCallback(AD_EVENT_DISMISSED, m_dismissal);
    space->RegisterAdEventCallback(AD_EVENT_DISMISSED, m_dismissal);
    // Cleared before the ad is shown, so a reward from an earlier show does not count for this
    // one.
    m_rewardWasEarned = false;
    ServiceManager* manager = ServiceManager::GetInstance();
    if (space->GetAdType() == AD_TYPE_VIDEO)
    {
        space->RemoveAdEventCallback(AD_EVENT_REWARD_EARNED, m_rewardEarned);
        space->RegisterAdEventCallback(AD_EVENT_REWARD_EARNED, m_rewardEarned);
        IRewardedAdvertisingServiceAggregate* rewarded =
            manager->GetServiceAggregate<IRewardedAdvertisingService>();
        if (rewarded == nullptr)
            return false;
        rewarded->ShowAd(space->GetSpaceAlias());
        return true;
    }
    IAdvertisingServiceAggregate* ads = manager->GetServiceAggregate<IAdvertisingService>();
    if (ads == nullptr)
        return false;
    ads->ShowAd(space->GetSpaceAlias());
    return true;
}

// Not always a plain read: an ad space with a "show" rule consults mediation when asked, and a
// refusal sets its status to blocked.
bool AdPlacement::IsReady() const
{
    return m_waterfall->IsAdSpaceReady();
}

// Only remembers the reward; the dismissal that follows decides what it is worth.
void AdPlacement::OnRewardEarned(AdSpace*)
{
    m_rewardWasEarned = true;
}

void AdPlacement::OnShownAdDissmissed(AdSpace* space)
{
    space->RemoveAdEventCallback(AD_EVENT_DISMISSED, m_dismissal);
    // Other ads succeed unless they end up blocked. A video also needs its reward, so one closed
    // early finishes as unsuccessful even though its status is fine.
    bool successful = space->GetAdStatus() != AD_STATUS_BLOCKED;
    if (space->GetAdType() == AD_TYPE_VIDEO)
    {
        // A video closed before its end is still ready; only a watched one earns its reward.
        space->RemoveAdEventCallback(AD_EVENT_REWARD_EARNED, m_rewardEarned);
        successful = successful && m_rewardWasEarned;
        m_rewardWasEarned = false;
    }
    // Set before the event goes out, so that listeners can read the result.
    m_showSuccessful = successful;
    TriggerEventCallbacks(PLACEMENT_EVENT_FINISHED);
    // Only a successful show is counted. This raises the changed flag, and Update then writes the
    // file.
    if (m_showSuccessful)
        m_mediationState->WasShown(space);
}

void AdPlacement::WaterfallReady()
{
    TriggerEventCallbacks(PLACEMENT_EVENT_READY);
}

void AdPlacement::WaterfallFailed()
{
    TriggerEventCallbacks(PLACEMENT_EVENT_FAILED);
}

void AdPlacement::TriggerEventCallbacks(AdPlacmentEventType type)
{
    auto found = m_callbacks.find(type);
    if (found == m_callbacks.end())
        return;
    // As the ad spaces dispatch: the map's node stays while callbacks unregister themselves, and the
    // walk stays inside the list. The game's closures unregister themselves and then read what they
    // captured, so each runs from a copy that its removal cannot overwrite.
    std::vector<AdPlacementCallback>& list = found->second;
    // The count is taken first, so with two callbacks a third one registered during the dispatch
    // waits for the next event.
    const size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i)
    {
        const AdPlacementCallback callback = list[i];
        callback(this);
    }
}

// Duplicates are kept: a callback registered twice for an event runs twice.
void AdPlacement::RegisterPlacementEventCallback(AdPlacmentEventType type,
                                                 const AdPlacementCallback& callback)
{
    m_callbacks[type].push_back(callback);
}

// Removes the first match only, so a callback registered twice needs two calls. The function
// returns right after the erase, which has invalidated the iterator.
void AdPlacement::UnregisterPlacementEventCallback(AdPlacmentEventType type,
                                                   const AdPlacementCallback& callback)
{
    auto found = m_callbacks.find(type);
    if (found == m_callbacks.end())
        return;
    std::vector<AdPlacementCallback>& list = found->second;
    for (auto entry = list.begin(); entry != list.end(); ++entry)
    {
        if (*entry == callback)
        {
            // A list that becomes empty stays in the map, because TriggerEventCallbacks may be
            // holding a reference to it at this moment.
            list.erase(entry);
            return;
        }
    }
}

// Takes one copy from the list of each event type. The inner call erases from the lists but not
// from the map, so this loop remains valid.
void AdPlacement::UnregisterPlacementEventCallback(const AdPlacementCallback& callback)
{
    for (auto& entry : m_callbacks)
        UnregisterPlacementEventCallback(entry.first, callback);
}

// Replaces the list without starting a walk; the next Prepare goes through it from the first
// alias.
void AdPlacement::UpdateWaterfall(const SmartConstValue& aliases)
{
    m_waterfall->Build(aliases);
}
} // namespace Plinth
