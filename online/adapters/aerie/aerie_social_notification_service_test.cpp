// Notifications from other players against the loopback online service: those the user's
// synchronised state brings, and a deleted one that goes with the next synchronisation.

#include "online/adapters/aerie/aerie_social_notification_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/event.h"
#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

using AerieSocialNotificationTest = AerieSocialTest;

// Follows one notification from the peer's state to the game, and its deletion back to the peer.
TEST_F(AerieSocialNotificationTest, TheSynchronisedNotificationsAndADeletedOne)
{
    auto* notifications =
        Manager().GetService<ISocialNotificationService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(notifications, nullptr);
    std::vector<User*> changed;
    auto heard = [&](ISocialNotificationService* service, User* user)
    {
        EXPECT_EQ(service, notifications);
        changed.push_back(user);
    };
    notifications->AddSocialNotificationsChangedCallback(
        Delegate<void(ISocialNotificationService*, User*)>(heard, &decltype(heard)::operator()));
    EXPECT_EQ(notifications->GetNotificationCount(m_guest), 0u);

    Json::Value list(Json::arrayValue);
    Json::Value gift(Json::objectValue);
    gift["id"] = "gift-1";
    gift["type"] = "gift";
    gift["batchDeletable"] = true;
    list.append(gift);
    // This changes the peer's side only; the client learns of the gift through the synchronisation
    // that the syncpoint event sets off.
    m_peer->SetSection(m_account, "notifications", list);
    Event("syncpoint").Trigger();
    ASSERT_TRUE(PumpUntil([&] { return notifications->GetNotificationCount(m_guest) == 1; }));
    EXPECT_EQ(notifications->GetNotificationCount(nullptr), 0u);
    // With a count of 1, index 1 is the first one out of range.
    EXPECT_EQ(notifications->GetNotification(m_guest, 1), nullptr);
    ISocialNotification* one = notifications->GetNotification(m_guest, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(notifications->GetNotification(m_guest, 0), one);
    // One entry exactly: the new list was reported once, and for the guest.
    EXPECT_EQ(changed, std::vector<User*>{m_guest});

    // Only what the service handed out is acted on.
    AerieSocialNotification stranger{Aerie::StrongPtr<Aerie::Notification>()};
    // The stranger wraps no record and is not in the service's map, so the batch of two shrinks to
    // the one real notification.
    ISocialNotification* batch[] = {&stranger, one};
    notifications->BatchDelete(batch, 2);
    // The deletion waits for a synchronisation, hence the second trigger. A single message entry
    // at the peer shows that the stranger added none.
    Event("syncpoint").Trigger();
    ASSERT_TRUE(PumpUntil([&] { return m_peer->MessageEntries(m_account).size() == 1; }));
    EXPECT_EQ(m_peer->MessageEntries(m_account)[0]["type"].asString(), "deleteNotification");
}

} // namespace
} // namespace Testing
} // namespace Plinth
