// Feeds any bytes to the reader of the notifications sandbox's file: whatever it accepts keeps to
// the file's bounds and writes back to a file that reads the same.

#include "engine/platform/kits/notifications/notifications_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    std::vector<LocalNotification> read;
    std::string error;
    if (!ParseScheduledNotifications(std::string(reinterpret_cast<const char*>(data), size), read, error))
        return 0;
    if (read.size() > c_maxScheduledNotifications)
        __builtin_trap();
    for (size_t i = 0; i < read.size(); ++i)
    {
        if (read[i].alertBody.size() > c_maxNotificationText || read[i].userInfo.size() > c_maxUserInfoPairs ||
            (i > 0 && read[i].fireTime < read[i - 1].fireTime))
            __builtin_trap();
    }
    std::vector<LocalNotification> again;
    if (!ParseScheduledNotifications(WriteScheduledNotifications(read), again, error) || again.size() != read.size())
        __builtin_trap();
    for (size_t i = 0; i < read.size(); ++i)
    {
        if (again[i].alertBody != read[i].alertBody || again[i].userInfo != read[i].userInfo ||
            again[i].fireTime != read[i].fireTime)
            __builtin_trap();
    }
    return 0;
}
