#pragma once

namespace Plinth
{
// The platform glue's log: one line on the system's standard error.
void PlatformLog(const char* line);
} // namespace Plinth
