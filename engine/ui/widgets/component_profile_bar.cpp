#include "engine/ui/widgets/component_profile_bar.h"

#include "engine/ui/core/entity_system.h"

namespace Plinth
{
UIComponentTypeInfo ComponentProfileBar::TypeInfo("ComponentProfileBar", GenerateCustomTypeId(), 1, &ComponentProfileBar::GetContracts,
                                     &ComponentVisual::TypeInfo,
                                     new GameCore::Entities::EntityBuilder<ComponentProfileBar>("ComponentProfileBar"));

void ComponentProfileBar::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}
} // namespace Plinth
