#pragma once

// The notifications other players left a user, as the user's synchronised state holds them; acting
// on or deleting a batch goes to the service with the user's next synchronisation, and the
// listeners hear each change of a user's list. The notifications' views live as long as the
// service. Main thread only.

#include <map>
#include <memory>
#include <vector>

#include "engine/services/service_interfaces.h"
#include "engine/services/social_notification_interfaces.h"
#include "online/client/core/ref_counted.h"
#include "online/client/messaging/notification_system.h"

namespace Plinth
{
class Provider_Aerie;

class AerieSocialNotification : public ISocialNotification
{
public:
    explicit AerieSocialNotification(Aerie::StrongPtr<Aerie::Notification> notification)
        : m_notification(std::move(notification))
    {
    }
    Aerie::Notification* GetAerieNotification() const { return m_notification.Get(); }

private:
    Aerie::StrongPtr<Aerie::Notification> m_notification;
};

class AerieSocialNotificationService : public ISocialNotificationService
{
public:
    using ChangedCallback = Delegate<void(ISocialNotificationService*, User*)>;

    explicit AerieSocialNotificationService(Provider_Aerie* provider);
    ~AerieSocialNotificationService() override;
    AerieSocialNotificationService(const AerieSocialNotificationService&) = delete;
    AerieSocialNotificationService& operator=(const AerieSocialNotificationService&) = delete;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    void AddSocialNotificationsChangedCallback(const ChangedCallback& callback) override;
    void RemoveSocialNotificationsChangedCallback(const ChangedCallback& callback) override;

    // 0 and null without the user's online account.
    unsigned int GetNotificationCount(const User* user) const override;
    ISocialNotification* GetNotification(const User* user, unsigned int index) const override;
    // Notifications this service did not hand out are left alone.
    void BatchAction(ISocialNotification** notifications, unsigned int count) override;
    void BatchDelete(ISocialNotification** notifications, unsigned int count) override;

private:
    class Listener;
    Aerie::NotificationSystem* System() const;
    std::vector<Aerie::Notification*> Known(ISocialNotification** notifications, unsigned int count) const;
    void Changed(Aerie::User* user);

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    mutable std::map<Aerie::Notification*, std::unique_ptr<AerieSocialNotification>> m_notifications;
    std::vector<ChangedCallback> m_callbacks;
};
} // namespace Plinth
