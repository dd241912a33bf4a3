/*
 * Registers a visual under the name ComponentDebugger, with ComponentVisual as its base type and
 * an entity builder to create it, and passes on the base component's contracts unchanged.
 */
#include "engine/ui/widgets/component_debugger.h"

#include "engine/ui/core/entity_system.h"

namespace Plinth
{
UIComponentTypeInfo ComponentDebugger::TypeInfo("ComponentDebugger", GenerateCustomTypeId(), 1, &ComponentDebugger::GetContracts,
                                     &ComponentVisual::TypeInfo,
                                     new GameCore::Entities::EntityBuilder<ComponentDebugger>("ComponentDebugger"));

void ComponentDebugger::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}
} // namespace Plinth
