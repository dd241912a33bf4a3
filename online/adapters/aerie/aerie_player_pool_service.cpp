/*
 * Hands out the engine's view of a user's player pool, made on the first request and returned
 * again on later ones.
 */
#include "online/adapters/aerie/aerie_player_pool_service.h"

#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"

namespace Plinth
{
const AsciiString& AeriePlayerPoolService::GetProviderName() const
{
    return AerieProviderName();
}

IPlayerPool* AeriePlayerPoolService::GetPlayerPool(User* user) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::PlayerPoolSystem* system = client != nullptr ? client->GetPlayerPoolSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (system == nullptr || aerieUser.Get() == nullptr)
        return nullptr;
    const Aerie::StrongPtr<Aerie::PlayerPool> pool =
        Aerie::StrongPtr<Aerie::PlayerPool>::Adopt(system->GetPlayerPool(aerieUser.Get()));
    if (pool.Get() == nullptr)
        return nullptr;
    // The view holds a strong reference to its pool, so the address used as the key cannot pass to
    // another pool while the entry exists.
    std::unique_ptr<AeriePlayerPool>& view = m_pools[pool.Get()];
    if (view == nullptr)
        view = std::make_unique<AeriePlayerPool>(pool);
    return view.get();
}
} // namespace Plinth
