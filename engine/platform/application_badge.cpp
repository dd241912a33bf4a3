/*
 * Keeps the last badge number in one variable, zero until first set, and logs every set, even an
 * unchanged one.
 */
#include "engine/platform/application_badge.h"

#include "engine/platform/platform_log.h"

#include <string>

namespace Plinth
{
namespace
{
int s_badgeNumber = 0;
} // namespace

void SetApplicationIconBadgeNumber(int number)
{
    s_badgeNumber = number;
    PlatformLog(("Application badge number: " + std::to_string(number)).c_str());
}

int GetApplicationIconBadgeNumber()
{
    return s_badgeNumber;
}
} // namespace Plinth
