/*
 * Applies a script's grants directly to the user's state. Each override looks up the system it
 * needs through m_services for m_user and passes the grant on. When the services or the system are
 * missing, the grant is dropped and true is still returned, so the script is not stopped.
 */
#include "online/client/scripts/item_script_runner.h"

#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"

namespace Aerie
{

bool ItemScriptRunner::UnpackItem(const char* id, int32_t count, const IValue& data, uint32_t time,
                                  uint32_t seed)
{
    CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
    const CatalogueItem* item = catalogue ? catalogue->FindItem(id) : nullptr;
    UserInventory* inventory = m_services ? m_services->GetUserInventory(m_user) : nullptr;
    // An id the catalogue doesn't know grants nothing. Data that is neither an object nor an array
    // is passed as null, meaning no parameters.
    if (item && inventory)
        inventory->AddWithParams(item, count, data.IsObject() || data.IsArray() ? &data : nullptr, time,
                                 seed);
    return true;
}

bool ItemScriptRunner::ModifyInventory(const char* id, int32_t count, bool clipped)
{
    UserInventory* inventory = m_services ? m_services->GetUserInventory(m_user) : nullptr;
    if (!inventory)
        return true;
    // The two paths differ only in the inventory call; the result of either is not reported to the
    // script.
    if (clipped)
        inventory->AddClipped(id, count);
    else
        inventory->Add(id, count);
    return true;
}

bool ItemScriptRunner::ModifyCurrency(const char* id, double amount, bool clipped)
{
    UserBank* bank = m_services ? m_services->GetUserBank(m_user) : nullptr;
    if (!bank)
        return true;
    if (clipped)
        bank->AddClipped(id, amount);
    else
        bank->Add(id, amount);
    return true;
}

bool ItemScriptRunner::ModifyAchievement(const char* id, int32_t amount)
{
    UserAchievements* achievements = m_services ? m_services->GetUserAchievements(m_user) : nullptr;
    if (achievements)
        achievements->AddProgress(id, amount);
    return true;
}

} // namespace Aerie
