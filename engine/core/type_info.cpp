#include "engine/core/type_info.h"

namespace Plinth
{
// Constant-initialised, so both are valid before any dynamic initialiser of any file runs.
static volatile unsigned s_nextTypeId = 0;
volatile unsigned RENDERING_API_mismatch_between_modules___shouldnt_be_GLES2 = 0;

unsigned __INIT_TYPE_ID()
{
    return Interlocked::Increment(&s_nextTypeId);
}
} // namespace Plinth

PLINTH_SOURCE_FILE_TYPE_IDS()
