/*
 * Both bodies are empty, so a null name or unbalanced group changes nothing.
 */
#include "engine/render/gpu_debugging.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::GPUDebugging)

namespace Plinth
{
void GPUDebugging::BeginEventGroup(unsigned int, const char*) {}

void GPUDebugging::EndEventGroup() {}
} // namespace Plinth
