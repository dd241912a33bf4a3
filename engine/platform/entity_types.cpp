/*
 * Keeps one registrar function pointer and calls it on request; a later registrar replaces the
 * earlier one, and null means nothing runs.
 */
#include "engine/platform/entity_types.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace GameCore
{
namespace
{
void (*g_registrar)() = nullptr;
} // namespace

void RegisterEntityTypes()
{
    if (g_registrar != nullptr)
        g_registrar();
}

void SetEntityTypeRegistrar(void (*registrar)())
{
    g_registrar = registrar;
}
} // namespace GameCore
} // namespace Plinth
