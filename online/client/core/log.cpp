/*
 * Formats each message into a stack buffer and passes it to one process-wide hook that is never
 * null.
 */
#include "online/client/core/log.h"

#include <cstdarg>
#include <cstdio>

namespace Aerie
{
namespace
{

void ToStandardError(const char* line)
{
    std::fprintf(stderr, "aerie: %s\n", line);
}

LogHook s_hook = &ToStandardError;

} // namespace

void Log(const char* format, ...)
{
    // Longer messages are cut to 511 characters and the terminating NUL.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    s_hook(line);
}

void SetLogHook(LogHook hook)
{
    s_hook = hook != nullptr ? hook : &ToStandardError;
}

} // namespace Aerie
