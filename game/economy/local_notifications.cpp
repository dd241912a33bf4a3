#include "game/economy/local_notifications.h"

#include "engine/platform/app_events.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"

bool ScheduleProviderNotification(const char* identifier, const std::string& text, int64_t delaySeconds,
                                  const char* action)
{
    auto* service = Plinth::ServiceManager::GetInstance()->GetService<Plinth::INotificationService>("Provider_LocalNotify");
    if (service == nullptr)
        return false;
    Plinth::LocalNotificationData data;
    data.m_fireDelay = static_cast<double>(delaySeconds);
    data.m_alertText = text;
    // The provider reads its identifier back as entry 0; the action text follows it.
    data.m_userInfo[0] = Plinth::AsciiString(identifier != nullptr ? identifier : "");
    data.m_userInfo[1] = Plinth::AsciiString(action != nullptr ? action : "");
    service->ScheduleNotification(data);
    return true;
}
