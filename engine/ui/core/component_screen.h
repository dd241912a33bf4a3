#pragma once

#include "engine/ui/core/component.h"

namespace Plinth
{
// The screen component. Its record lives beside Component because the tree itself asks whether a
// component is a screen (the ":" step, "parentscreen"); the screen's own behaviour belongs to the
// widgets, which build on this type.
class ComponentScreen : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentScreen() = default;
    ~ComponentScreen() override = default;
};
} // namespace Plinth
