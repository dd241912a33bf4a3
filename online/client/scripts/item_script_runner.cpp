#include "online/client/scripts/item_script_runner.h"

#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"

namespace Aerie
{

void ItemScriptRunner::UnpackItem(const char* id, int32_t count, const IValue& data, uint32_t time, uint32_t seed)
{
    CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
    const CatalogueItem* item = catalogue ? catalogue->FindItem(id) : nullptr;
    UserInventory* inventory = m_services ? m_services->GetUserInventory(m_user) : nullptr;
    if (item && inventory)
        inventory->AddWithParams(item, count, data.IsObject() ? &data : nullptr, time, seed);
}

void ItemScriptRunner::ModifyInventory(const char* id, int32_t count, bool clipped)
{
    UserInventory* inventory = m_services ? m_services->GetUserInventory(m_user) : nullptr;
    if (!inventory)
        return;
    if (clipped)
        inventory->AddClipped(id, count);
    else
        inventory->Add(id, count);
}

void ItemScriptRunner::ModifyCurrency(const char* id, double amount, bool clipped)
{
    UserBank* bank = m_services ? m_services->GetUserBank(m_user) : nullptr;
    if (!bank)
        return;
    if (clipped)
        bank->AddClipped(id, amount);
    else
        bank->Add(id, amount);
}

void ItemScriptRunner::ModifyAchievement(const char* id, int32_t amount)
{
    UserAchievements* achievements = m_services ? m_services->GetUserAchievements(m_user) : nullptr;
    if (achievements)
        achievements->AddProgress(id, amount);
}

} // namespace Aerie
