/*
 * Writes one line to standard error and adds the newline; a null pointer gives an empty line.
 */
#include "engine/platform/platform_log.h"

#include "engine/core/type_info.h"

#include <cstdio>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
void PlatformLog(const char* line)
{
    std::fprintf(stderr, "%s\n", line != nullptr ? line : "");
}
} // namespace Plinth
