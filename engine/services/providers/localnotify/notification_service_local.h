#pragma once

// The device's local notifications as a notification service: the game schedules and cancels its
// reminders through it, and hears of one delivered through the received callback. Main thread only.

#include "engine/services/service_interfaces.h"

#include <set>

namespace Plinth
{
class Provider_LocalNotify;

class NotificationService_Local : public INotificationService
{
public:
    explicit NotificationService_Local(Provider_LocalNotify* provider) : m_provider(provider) {}

    void SetNotificationReceivedCallback(Delegate1<void, LocalNotificationData> callback) override;
    void ScheduleNotification(LocalNotificationData& data) override;
    void CancelAllNotifications() override;
    const AsciiString& GetProviderName() const override;

    // A delivered notification: the received callback, when set, hears a copy.
    void LocalReceivedCallback(LocalNotificationData data);

private:
    Provider_LocalNotify* m_provider;
    Delegate1<void, LocalNotificationData> m_receivedCallback;
    std::set<int> m_unused;
};
} // namespace Plinth
