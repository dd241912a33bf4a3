#pragma once

namespace Aerie
{

// The library's one log line hook. By default lines go to standard error; the host may route them
// into its own log. Nothing secret is ever passed here.
using LogHook = void (*)(const char* line);

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A null hook brings back the default.
void SetLogHook(LogHook hook);

} // namespace Aerie
