#pragma once

// The device's local notifications as a provider: a notification service that schedules the
// game's reminders, and a deep-link service that turns one the player opened into deep-link
// options. Both hear of a delivered notification through the application's local-notification
// event. Game code reaches them as the services of "Provider_LocalNotify".

#include "engine/services/service.h"

namespace Plinth
{
class DeepLinkService_Local;
class NotificationService_Local;
class ServiceManagerBackend;

class Provider_LocalNotify : public IProvider
{
public:
    explicit Provider_LocalNotify(ServiceManagerBackend* backend);
    ~Provider_LocalNotify() override;
    Provider_LocalNotify(const Provider_LocalNotify&) = delete;
    Provider_LocalNotify& operator=(const Provider_LocalNotify&) = delete;

    static const char* GetStaticProviderName() { return "Provider_LocalNotify"; }

    // True even when the configuration keeps a service out.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    // The platform's delivered notification (a NotificationPayload).
    void LocalReceivedCallback(void* notification);

    NotificationService_Local* GetNotificationService() const { return m_notifications; }
    DeepLinkService_Local* GetDeepLinkService() const { return m_deepLinks; }

private:
    ServiceManagerBackend* m_backend;
    NotificationService_Local* m_notifications = nullptr;
    DeepLinkService_Local* m_deepLinks = nullptr;
};

namespace ServiceProviders
{
void RegisterProvider_LocalNotify();
}
} // namespace Plinth
