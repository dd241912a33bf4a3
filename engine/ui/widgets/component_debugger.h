#pragma once

#include "engine/ui/core/component_visual.h"

namespace Plinth
{
// An on-screen panel of the developer tools. The tools themselves are not part of this engine: the type exists so that
// screens naming it load, and it is a plain visual that draws nothing.
class ComponentDebugger : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);
};
} // namespace Plinth
