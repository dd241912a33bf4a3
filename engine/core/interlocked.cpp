/*
 * Invokes the source-file type-id macro with an empty type list.
 */
#include "engine/core/interlocked.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()
