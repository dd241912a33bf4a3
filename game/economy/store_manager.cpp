#include "game/economy/store_manager.h"

#include "engine/platform/platform_log.h"
#include "game/economy/notice_dialog.h"

#include <string>

void StoreManager::NoStore(const char* what)
{
    if (m_logged)
        return;
    m_logged = true;
    Plinth::PlatformLog((std::string("Store: no store (") + what + " does nothing)").c_str());
}

void StoreManager::ShowStore(int)
{
    NoStore("ShowStore");
}

void StoreManager::ShowConvertGemsPrompt(int, int, std::function<void()>, const std::string&)
{
    NoStore("ShowConvertGemsPrompt");
}

void StoreManager::ShowPurchasePowerupPrompt(const std::string&)
{
    NoStore("ShowPurchasePowerupPrompt");
}

void StoreManager::ShowNotEnoughGemsPrompt(std::function<void()>)
{
    NoStore("ShowNotEnoughGemsPrompt");
}

void StoreManager::RestorePurchases(std::function<void()>)
{
    NoStore("RestorePurchases");
    // No purchase service takes the restore: the player is told it failed, as when a store refuses
    // one. The completion is only for a restore that happened.
    ShowNoticeDialog("restore_failed", "restore_failed_desc");
}

bool StoreManager::IsItemOnSale(const std::string&) const
{
    return false;
}

void StoreManager::ShowFailure(std::function<void()>)
{
    NoStore("ShowFailure");
}

void StoreManager::ShowCancel()
{
    NoStore("ShowCancel");
}

void StoreManager::HideConfirmationWithCallback(std::function<void()> then)
{
    if (then)
        then();
}
