#include "game/economy/rewarded_ad_manager.h"

#include "engine/core/delegate.h"
#include "engine/platform/platform_log.h"
#include "engine/services/ad_placement.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/core/singleton.h"

#include <set>
#include <utility>

using namespace Plinth;

namespace
{
IAdMediationServiceAggregate* Mediation()
{
    IAdMediationServiceAggregate* mediation =
        ServiceManager::GetInstance()->GetServiceAggregate<IAdMediationService>();
    static bool s_warned = false;
    if (mediation == nullptr && !s_warned)
    {
        s_warned = true;
        PlatformLog("rewarded videos: no ad-mediation service, so no placement is ever ready");
    }
    return mediation;
}

// The placements whose show has not finished yet; a name in place, so the per-frame questions
// never allocate.
std::multiset<AsciiString>& Showing()
{
    static std::multiset<AsciiString> s_showing;
    return s_showing;
}

using PlacementCallback = Delegate1<void, AdPlacement*>;
} // namespace

RewardedAdManager& RewardedAdManager::GetInstance()
{
    if (Singleton<RewardedAdManager>::instance == nullptr)
        Singleton<RewardedAdManager>::instance = new PlinthRewardedAdManager();
    return *Singleton<RewardedAdManager>::instance;
}

void RewardedAdManager::Destroy()
{
    Singleton<RewardedAdManager>::Destroy();
}

// --- The closure ----------------------------------------------------------------------------------

PlinthRewardedAdManager::ShowAdCallbackClosure::ShowAdCallbackClosure(const AsciiString& name,
                                                                      std::function<void(bool)> completion)
    : placement(name), callback(std::move(completion))
{
    Showing().insert(placement);
}

PlinthRewardedAdManager::ShowAdCallbackClosure::~ShowAdCallbackClosure()
{
    auto found = Showing().find(placement);
    if (found != Showing().end())
        Showing().erase(found);
}

bool PlinthRewardedAdManager::ShowAdCallbackClosure::RegisterCallback()
{
    IAdMediationServiceAggregate* mediation = Mediation();
    if (mediation == nullptr)
        return false;
    mediation->RegisterPlacementEventCallback(placement, PLACEMENT_EVENT_FINISHED,
                                              PlacementCallback(this, &ShowAdCallbackClosure::ShowAdCallback));
    return true;
}

void PlinthRewardedAdManager::ShowAdCallbackClosure::UnregisterCallback()
{
    if (IAdMediationServiceAggregate* mediation = Mediation())
        mediation->UnregisterPlacementEventCallback(placement, PLACEMENT_EVENT_FINISHED,
                                                    PlacementCallback(this, &ShowAdCallbackClosure::ShowAdCallback));
}

void PlinthRewardedAdManager::ShowAdCallbackClosure::ShowAdCallback(AdPlacement* shown)
{
    UnregisterCallback();
    // Taken out of the record first: the callback may show the same placement again.
    std::function<void(bool)> completion = std::move(callback);
    const std::shared_ptr<bool> done = called;
    const bool successful = shown != nullptr && shown->WasShowSucessful();
    delete this;
    *done = true;
    if (completion)
        completion(successful);
}

bool PlinthRewardedAdManager::ShowAdCallbackClosure::IsShowing(const AsciiString& name)
{
    return Showing().count(name) > 0;
}

// --- The manager ----------------------------------------------------------------------------------

void PlinthRewardedAdManager::Initialise() {}

void PlinthRewardedAdManager::PreparePlacement(const std::string& placement)
{
    if (IAdMediationServiceAggregate* mediation = Mediation())
        mediation->PreparePlacement(AsciiString(placement.c_str()));
}

bool PlinthRewardedAdManager::IsPlacementReady(const std::string& placement) const
{
    IAdMediationServiceAggregate* mediation = Mediation();
    return mediation != nullptr && mediation->IsPlacementReady(AsciiString(placement.c_str()));
}

void PlinthRewardedAdManager::ShowPlacement(const std::string& placement, std::function<void(bool)> completion)
{
    IAdMediationServiceAggregate* mediation = Mediation();
    if (mediation == nullptr)
        return;
    const AsciiString name(placement.c_str());
    // A second show of a placement on screen would finish with the first and call both back on
    // one video.
    if (ShowAdCallbackClosure::IsShowing(name))
    {
        if (completion)
            completion(false);
        return;
    }
    auto* closure = new ShowAdCallbackClosure(name, std::move(completion));
    if (!closure->RegisterCallback())
    {
        delete closure;
        return;
    }
    const std::shared_ptr<bool> called = closure->called;
    const bool showing = mediation->ShowPlacement(name);
    if (showing || *called)
        return;
    // Refused without a finished event: nothing will ever call this show back.
    closure->UnregisterCallback();
    std::function<void(bool)> refused = std::move(closure->callback);
    delete closure;
    if (refused)
        refused(false);
}
