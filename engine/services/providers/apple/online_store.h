#pragma once

// The online provider's store service, which platform purchases are reported to. The online
// adapters sit above this library, so the program's start-up fills this in.

namespace Plinth
{
class IStoreService;

using OnlineStoreLookup = IStoreService* (*)();

void SetOnlineStoreLookup(OnlineStoreLookup lookup);
bool HasOnlineStoreLookup();
// Null while the lookup is empty, or the online provider or its store service does not exist.
IStoreService* FindOnlineStore();
} // namespace Plinth
