#pragma once

namespace Plinth
{
namespace GameCore
{
// Registers the run-time type records of every entity type. The game base calls it once from its
// constructor, so every type is known before the game object is used. The entity model lives in a
// library above this one and installs its registrar here at start-up, before the game is created;
// without one there is nothing to register.
void RegisterEntityTypes();

// Null removes the registrar. Main thread, before the game object is created.
void SetEntityTypeRegistrar(void (*registrar)());
} // namespace GameCore
} // namespace Plinth
