#pragma once

#include "engine/platform/platform_log.h"

#include <string>

namespace Plinth
{
// Every line the online provider and its carry-over write starts with the provider's name, so one
// search of a player's log finds them all.
inline void LogProviderAerie(const std::string& line)
{
    PlatformLog(("Provider_Aerie: " + line).c_str());
}
} // namespace Plinth
