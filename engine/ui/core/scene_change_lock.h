#pragma once

#include "engine/core/critical_section.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

namespace Plinth
{
namespace Lattice
{
// Holds the entity lock and then the scene lock, the one order every path that takes both keeps:
// a loading worker inserting a screen takes them in this order, and anything the scene lock's
// holder calls may load a screen or a definition, which takes the entity lock.
class SceneChangeLock
{
public:
    SceneChangeLock()
        : m_entity(GameCore::Internal::GetCriticalSection()), m_scene(GetCriticalSectionUpdateScene())
    {
    }

private:
    ScopedLock m_entity;
    ScopedLock m_scene;
};
} // namespace Lattice
} // namespace Plinth
