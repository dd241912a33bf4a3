/*
 * Forwards the instance's lifetime to Singleton and leaves the placement calls empty, so a
 * completion handed to ShowPlacement is destroyed uncalled, along with whatever it captured.
 */
#include "game/economy/rewarded_ad_manager.h"

#include "game/core/singleton.h"

RewardedAdManager& RewardedAdManager::GetInstance()
{
    return *Singleton<RewardedAdManager>::Create();
}

void RewardedAdManager::Destroy()
{
    Singleton<RewardedAdManager>::Destroy();
}

bool RewardedAdManager::IsPlacementReady(const std::string&) const
{
    return false;
}

void RewardedAdManager::ShowPlacement(const std::string&, std::function<void(bool)>) {}

void RewardedAdManager::PreparePlacement(const std::string&) {}
