/*
 * Keeps one process-wide table of hooks, whose entries are null until a table is set.
 */
#include "engine/ui/core/ui_loading_hooks.h"

namespace Plinth
{
namespace
{
UILoadingHooks s_hooks;
} // namespace

void SetUILoadingHooks(const UILoadingHooks& hooks)
{
    s_hooks = hooks;
}

const UILoadingHooks& GetUILoadingHooks()
{
    return s_hooks;
}
} // namespace Plinth
