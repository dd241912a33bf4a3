/*
 * Keeps one process-wide function pointer and calls it anew for each lookup, so no answer is
 * remembered here.
 */
#include "engine/services/providers/apple/online_store.h"

namespace Plinth
{
namespace
{
OnlineStoreLookup s_lookup = nullptr;
} // namespace

void SetOnlineStoreLookup(OnlineStoreLookup lookup)
{
    s_lookup = lookup;
}

bool HasOnlineStoreLookup()
{
    return s_lookup != nullptr;
}

IStoreService* FindOnlineStore()
{
    return s_lookup != nullptr ? s_lookup() : nullptr;
}
} // namespace Plinth
