// Each user's pool of players against the loopback online service: the friends the client fetched
// are in it.

#include "online/adapters/aerie/aerie_player_pool_service.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/services/leaderboard_interfaces.h"
#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

using AeriePlayerPoolTest = AerieSocialTest;

// Takes the pool before the friend exists, then checks that this same pool holds the friend once
// the client has fetched the list.
TEST_F(AeriePlayerPoolTest, TheUsersPoolHoldsTheFriendsTheClientFetched)
{
    auto* pools = Manager().GetService<IPlayerPoolService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(pools, nullptr);
    // No user means no online account, and the answer is null, not an empty pool.
    EXPECT_EQ(pools->GetPlayerPool(nullptr), nullptr);
    auto* pool = static_cast<AeriePlayerPool*>(pools->GetPlayerPool(m_guest));
    ASSERT_NE(pool, nullptr);
    // The service keeps one view per pool, so asking twice gives the same pointer.
    EXPECT_EQ(pools->GetPlayerPool(m_guest), pool);

    BecomeMember();
    const std::string bram = AddFriend("Bram");
    auto* friends = Manager().GetService<IFriendsService>(Provider_Aerie::GetStaticProviderName());
    IFriends* list = friends->GetFriendList(m_guest);
    ASSERT_NE(list, nullptr);
    // The friend list fills over several frames; the pool is searched only afterwards, as an
    // earlier look could find no record.
    ASSERT_TRUE(PumpUntil([&] { return list->GetProductFriendCount() == 1; }));
    const Aerie::StrongPtr<Aerie::Player> pooled =
        Aerie::StrongPtr<Aerie::Player>::Adopt(pool->GetAeriePool()->GetPlayer("aerieId", bram.c_str()));
    ASSERT_NE(pooled.Get(), nullptr);
    EXPECT_STREQ(pooled->GetDisplayName(), "Bram");
}

} // namespace
} // namespace Testing
} // namespace Plinth
