/*
 * Looks up the notification service on each call, fills one record from the arguments and passes
 * it on, keeping nothing between calls.
 */
#include "game/economy/local_notifications.h"

#include "engine/platform/app_events.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"

#include <algorithm>
#include <limits>

bool ScheduleProviderNotification(const char* identifier, const std::string& text, int64_t delaySeconds,
                                  const char* action)
{
    auto* service = Plinth::ServiceManager::GetInstance()->GetService<Plinth::INotificationService>("Provider_LocalNotify");
    if (service == nullptr)
        return false;
    Plinth::LocalNotificationData data;
    // A null identifier, like a null action below, becomes empty text.
    data.m_identifier = identifier != nullptr ? identifier : "";
    data.m_body = text;
    // A reminder further off than the record holds comes at the furthest it can.
    data.m_delaySeconds = static_cast<int>(std::clamp<int64_t>(delaySeconds, std::numeric_limits<int>::min(),
                                                               std::numeric_limits<int>::max()));
    data.m_userData[0] = Plinth::AsciiString(action != nullptr ? action : "");
    service->ScheduleNotification(data);
    // True means the record was handed over; the service gives back no result that is checked
    // here.
    return true;
}
