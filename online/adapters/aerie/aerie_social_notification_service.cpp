/*
 * Shows the engine the notifications the client holds for a user and passes batch actions and
 * deletions back. GetNotification records each view it hands out in m_notifications, and the batch
 * calls accept only views found there, so a notification must be fetched before it can be acted
 * on. Changes travel the other way: the client tells the Listener, Changed looks up the engine's
 * user, and the registered callbacks run.
 */
#include "online/adapters/aerie/aerie_social_notification_service.h"

#include <algorithm>

#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/user/user.h"

namespace Plinth
{
class AerieSocialNotificationService::Listener : public Aerie::INotificationListener
{
public:
    explicit Listener(AerieSocialNotificationService* service) : m_service(service) {}
    void OnNotificationsChanged(Aerie::User* user) override
    {
        if (m_service != nullptr)
            m_service->Changed(user);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieSocialNotificationService* m_service;
};

AerieSocialNotificationService::AerieSocialNotificationService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieSocialNotificationService::~AerieSocialNotificationService()
{
    // Detach comes first and without a condition: if the client is gone there is no system to
    // remove the listener from, yet something may still hold a reference to it.
    m_listener->Detach();
    if (Aerie::NotificationSystem* system = System())
        system->RemoveListener(m_listener.Get());
}

const AsciiString& AerieSocialNotificationService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::NotificationSystem* AerieSocialNotificationService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetNotificationSystem() : nullptr;
}

bool AerieSocialNotificationService::Initialise()
{
    if (!ISocialNotificationService::Initialise())
        return false;
    Aerie::NotificationSystem* system = System();
    if (system == nullptr)
        return false;
    // Listening starts here and not in the constructor, so a service that failed to initialise
    // hears no changes.
    system->AddListener(m_listener.Get());
    return true;
}

void AerieSocialNotificationService::AddSocialNotificationsChangedCallback(const ChangedCallback& callback)
{
    m_callbacks.push_back(callback);
}

void AerieSocialNotificationService::RemoveSocialNotificationsChangedCallback(const ChangedCallback& callback)
{
    // Drops every equal entry, so a callback added twice is gone after one call.
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

unsigned int AerieSocialNotificationService::GetNotificationCount(const User* user) const
{
    Aerie::NotificationSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(const_cast<User*>(user));
    if (system == nullptr || aerieUser.Get() == nullptr)
        return 0;
    // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295 and
    // let nearly every index past the check in GetNotification.
    return static_cast<unsigned int>(std::max(0, system->GetNotificationCount(aerieUser.Get())));
}

ISocialNotification* AerieSocialNotificationService::GetNotification(const User* user,
                                                                     unsigned int index) const
{
    Aerie::NotificationSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(const_cast<User*>(user));
    // With one notification, index 0 passes and index 1 gives null. The count comes from a signed
    // value, so an index below it also fits the int32_t cast.
    if (system == nullptr || aerieUser.Get() == nullptr || index >= GetNotificationCount(user))
        return nullptr;
    Aerie::StrongPtr<Aerie::Notification> notification =
        system->GetNotification(aerieUser.Get(), static_cast<int32_t>(index));
    if (notification.Get() == nullptr)
        return nullptr;
    std::unique_ptr<AerieSocialNotification>& view = m_notifications[notification.Get()];
    if (view == nullptr)
        view = std::make_unique<AerieSocialNotification>(notification);
    return view.get();
}

// Turns views back into the client's records by comparing addresses, so a foreign pointer is not
// dereferenced, just not found. The input's order is kept and a view given twice appears twice; a
// null array gives an empty list.
std::vector<Aerie::Notification*> AerieSocialNotificationService::Known(ISocialNotification** notifications,
                                                                        unsigned int count) const
{
    std::vector<Aerie::Notification*> known;
    for (unsigned int i = 0; notifications != nullptr && i < count; ++i)
    {
        const auto found =
            std::find_if(m_notifications.begin(), m_notifications.end(),
                         [&](const auto& entry) { return entry.second.get() == notifications[i]; });
        if (found != m_notifications.end())
            known.push_back(found->first);
    }
    return known;
}

void AerieSocialNotificationService::BatchAction(ISocialNotification** notifications, unsigned int count)
{
    Aerie::NotificationSystem* system = System();
    const std::vector<Aerie::Notification*> known = Known(notifications, count);
    // A batch in which nothing was recognised is not sent at all.
    if (system != nullptr && !known.empty())
        system->PerformBatchAction(known.data(), static_cast<uint32_t>(known.size()));
}

void AerieSocialNotificationService::BatchDelete(ISocialNotification** notifications, unsigned int count)
{
    Aerie::NotificationSystem* system = System();
    const std::vector<Aerie::Notification*> known = Known(notifications, count);
    if (system != nullptr && !known.empty())
        system->DeleteBatch(known.data(), static_cast<uint32_t>(known.size()));
}

void AerieSocialNotificationService::Changed(Aerie::User* user)
{
    // The client's user is matched to the engine's by id; a change for a user the provider does
    // not know reaches no callback.
    User* engineUser = user != nullptr ? m_provider->GetEngineUser(user->GetId()) : nullptr;
    if (engineUser == nullptr)
        return;
    // Walks a copy: a callback may remove itself.
    const std::vector<ChangedCallback> callbacks = m_callbacks;
    // Because of the copy, a callback removed by an earlier one in this round is still called once
    // more, and one added now waits for the next change.
    for (const ChangedCallback& callback : callbacks)
        callback(this, engineUser);
}
} // namespace Plinth
