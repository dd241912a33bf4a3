#pragma once

#include <functional>
#include <string>

// Rewarded advertisements by placement ("REVIVE", "CONVERT_GEMS_ENERGY", ...). This build has no
// ad-mediation service, so no placement is ever ready, showing one does nothing and its completion
// is never called, and preparing one loads nothing. Callers must therefore never wait on a
// completion to leave a state. GetInstance answers the instance held by Singleton<RewardedAdManager>,
// made on first use; the operations are virtual so a test can put a recording manager there. Main
// thread only.
class RewardedAdManager
{
public:
    static RewardedAdManager& GetInstance();
    // Deletes the instance; the next GetInstance makes a new one.
    static void Destroy();

    RewardedAdManager() = default;
    virtual ~RewardedAdManager() = default;
    RewardedAdManager(const RewardedAdManager&) = delete;
    RewardedAdManager& operator=(const RewardedAdManager&) = delete;

    // Called once as the services have started.
    virtual void Initialise() {}
    virtual bool IsPlacementReady(const std::string& placement) const;
    // completion, taking whether the advertisement was watched to its end, is called once when an
    // advertisement was shown: never, here.
    virtual void ShowPlacement(const std::string& placement, std::function<void(bool watched)> completion);
    // Loads the placement's next advertisement.
    virtual void PreparePlacement(const std::string& placement);
};
