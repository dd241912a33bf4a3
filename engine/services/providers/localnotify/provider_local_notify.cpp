/*
 * Owns the notification and deep-link services and feeds both from one application event. The
 * constructor subscribes to the event, Initialise creates the services and files those that start,
 * and the destructor undoes both. A service that did not start is a null pointer, which the other
 * methods test for.
 */
#include "engine/services/providers/localnotify/provider_local_notify.h"

#include "engine/platform/app_events.h"
#include "engine/services/providers/localnotify/deep_link_service_local.h"
#include "engine/services/providers/localnotify/notification_service_local.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_LocalNotify(backend); }
    const char* GetProviderName() override { return Provider_LocalNotify::GetStaticProviderName(); }
};
} // namespace

Provider_LocalNotify::Provider_LocalNotify(ServiceManagerBackend* backend) : m_backend(backend)
{
    // Subscribed before the services exist, so an event arriving ahead of Initialise finds both
    // pointers null and does nothing.
    AppEvents::GetInstance()->OnLocalNotification.Add(Delegate<void(void*)>(this, &Provider_LocalNotify::LocalReceivedCallback));
}

Provider_LocalNotify::~Provider_LocalNotify()
{
    // Each service leaves the backend before it is deleted, so the backend is not left with a
    // dangling pointer.
    if (m_notifications != nullptr)
        m_backend->RemoveService<INotificationService>(m_notifications);
    delete m_notifications;
    if (m_deepLinks != nullptr)
        m_backend->RemoveService<IDeepLinkService>(m_deepLinks);
    delete m_deepLinks;
    // A delegate built from the same object and method matches the one added in the constructor.
    AppEvents::GetInstance()->OnLocalNotification.Remove(Delegate<void(void*)>(this, &Provider_LocalNotify::LocalReceivedCallback));
}

bool Provider_LocalNotify::Initialise()
{
    m_notifications = new NotificationService_Local(this);
    if (m_notifications->Initialise())
    {
        m_backend->AddService<INotificationService>(m_notifications);
    }
    else
    {
        // Deleted and nulled, so one service staying out does not stop the other.
        delete m_notifications;
        m_notifications = nullptr;
    }
    m_deepLinks = new DeepLinkService_Local();
    if (m_deepLinks->Initialise())
    {
        m_backend->AddService<IDeepLinkService>(m_deepLinks);
        m_deepLinks->SetInitialised(true);
    }
    else
    {
        delete m_deepLinks;
        m_deepLinks = nullptr;
    }
    return true;
}

void Provider_LocalNotify::LocalReceivedCallback(void* notification)
{
    LocalNotificationData data;
    // Read once; both services work from the same record.
    ExtractLocalNotificationData(notification, data);
    if (m_notifications != nullptr)
        m_notifications->LocalReceivedCallback(data);
    if (m_deepLinks != nullptr)
        m_deepLinks->LocalReceivedCallback(data);
}

namespace ServiceProviders
{
void RegisterProvider_LocalNotify()
{
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
