#pragma once

#include <cstdint>
#include <string>

// Hands one local notification to the notification service of the "Provider_LocalNotify"
// provider: the identifier, the text, the delay in seconds from now (held within the int range) and
// the action text as the notification's entry 0. False, and
// nothing scheduled, when that provider or its service is not there (no platform provides it yet).
// Main thread only.
bool ScheduleProviderNotification(const char* identifier, const std::string& text, int64_t delaySeconds,
                                  const char* action);
