#pragma once

// Each user's pool of the other players the online client has met (friends, leaderboard rows,
// league members), one record per player. The pools' views live as long as the service. Main
// thread only.

#include <map>
#include <memory>

#include "engine/services/player_pool_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/client/core/ref_counted.h"
#include "online/client/social/player.h"

namespace Plinth
{
class Provider_Aerie;

class AeriePlayerPool : public IPlayerPool
{
public:
    explicit AeriePlayerPool(Aerie::StrongPtr<Aerie::PlayerPool> pool) : m_pool(std::move(pool)) {}
    Aerie::PlayerPool* GetAeriePool() const { return m_pool.Get(); }

private:
    Aerie::StrongPtr<Aerie::PlayerPool> m_pool;
};

class AeriePlayerPoolService : public IPlayerPoolService
{
public:
    explicit AeriePlayerPoolService(Provider_Aerie* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override;
    // Null without the user's online account.
    IPlayerPool* GetPlayerPool(User* user) const override;

private:
    Provider_Aerie* m_provider;
    mutable std::map<Aerie::PlayerPool*, std::unique_ptr<AeriePlayerPool>> m_pools;
};
} // namespace Plinth
