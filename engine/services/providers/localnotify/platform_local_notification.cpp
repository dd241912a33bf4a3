/*
 * Builds the notification kit's record from the game's data and hands it to the kit's notification
 * center. MakeNotification takes the time as a parameter, so the record depends on the clock only
 * through its caller; ScheduleNotification supplies the center's clock and time zone.
 */
#include "engine/services/providers/localnotify/platform_local_notification.h"

#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/platform/kits/notifications/local_notification_center.h"
#include "engine/ui/core/user_interface_manager.h"

#include <string>

namespace Plinth
{
namespace
{
std::string OpenActionText()
{
    StringTable* table = UserInterfaceManager::GetInstance().GetDefaultStringTable();
    if (table == nullptr)
        return std::string();
    const TranslatedString text = table->GetString("Open");
    const StringTableData::StringEntry* entry = text.GetValue();
    // Copied by the entry's byte count; a missing table, entry or text all give an empty string.
    return entry != nullptr && entry->text != nullptr ? std::string(entry->text, entry->bytes) : std::string();
}
} // namespace

Kits::LocalNotification LocalNotification_IOS::MakeNotification(const LocalNotificationData& data, double now)
{
    Kits::LocalNotification notification;
    // An absolute time: a delay of 3000 at now = 1000 fires at 4000.
    notification.fireTime = now + data.m_delaySeconds;
    notification.alertBody = data.m_body;
    notification.alertAction = OpenActionText();
    notification.soundName = Kits::LocalNotificationDefaultSoundName;
    for (const auto& [key, value] : data.m_userData)
        notification.userInfo.emplace_back(std::to_string(key), std::string(value._GetPtr(), value.GetLength()));
    // Added under a word, not a number, so reading the user info back does not restore it as the
    // identifier.
    notification.userInfo.emplace_back("identifier", data.m_identifier);
    return notification;
}

void LocalNotification_IOS::ScheduleNotification(const LocalNotificationData& data)
{
    Kits::LocalNotificationCenter& center = Kits::LocalNotificationCenter::Get();
    Kits::LocalNotification notification = MakeNotification(data, center.Now());
    notification.timeZone = center.DefaultTimeZone();
    center.ScheduleLocalNotification(notification);
}

void LocalNotification_IOS::CancelAllNotifications()
{
    Kits::LocalNotificationCenter::Get().CancelAllLocalNotifications();
}
} // namespace Plinth
