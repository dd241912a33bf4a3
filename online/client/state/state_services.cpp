/*
 * Answers lookups of catalogue, inventory, bank and achievements by asking the client for the
 * system concerned and passing the question on. The per-user getters give back the reference the
 * system added, so callers get plain pointers that they must not release.
 */
#include "online/client/state/state_services.h"

#include "online/client/client.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{
// The systems hold each per-user object for as long as they live, so the answer may be borrowed.
template <typename Object>
Object* Borrowed(Object* withReference)
{
    // The temporary takes over the reference the lookup added and drops it when this statement
    // ends; the pointer stays good because the system holds a reference of its own.
    return StrongPtr<Object>::Adopt(withReference).Get();
}
} // namespace

CatalogueSystem* ClientStateServices::GetCatalogue()
{
    return m_client->GetCatalogueSystem();
}

UserInventory* ClientStateServices::GetUserInventory(User* user)
{
    const StrongPtr<InventorySystem> system = m_client->GetInventorySystem();
    return system ? Borrowed(system->GetUserInventory(user)) : nullptr;
}

UserBank* ClientStateServices::GetUserBank(User* user)
{
    CurrencySystem* system = m_client->GetCurrencySystem();
    return system != nullptr ? Borrowed(system->GetUserBank(user)) : nullptr;
}

UserAchievements* ClientStateServices::GetUserAchievements(User* user)
{
    AchievementSystem* system = m_client->GetAchievementSystem();
    return system != nullptr ? Borrowed(system->GetUserAchievements(user)) : nullptr;
}

bool ClientStateServices::GetAchievementMaximum(const char* achievementId, int32_t& maximum)
{
    AchievementSystem* system = m_client->GetAchievementSystem();
    const StrongPtr<IAchievement> achievement =
        system != nullptr && achievementId != nullptr ? StrongPtr<IAchievement>::Adopt(system->GetAchievement(achievementId))
                                                      : StrongPtr<IAchievement>();
    // On a missing system, a null id or an unknown one, maximum is left unwritten, so callers must
    // check the result first.
    if (!achievement)
        return false;
    maximum = achievement->GetMaxProgress();
    return true;
}

} // namespace Aerie
