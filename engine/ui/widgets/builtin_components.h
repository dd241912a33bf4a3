#pragma once

#include "engine/ui/core/component_type_info.h"

#include <vector>

namespace Plinth
{
class Component;

namespace Lattice
{
// The records of the built-in types that exist, in the built-in table's order.
const std::vector<const UIComponentTypeInfo*>& BuiltInComponentTypes();

// Files the builder of every built-in component type that exists, in the fixed order of the
// built-in table. Builders file themselves at start-up, but a static library's object only links
// when something names it: this pass names them all. Safe to call again.
void RegisterBuiltInComponents();

// Builds every text under the root again at once: what the manager does when asked to rebuild all
// text.
void RebuildAllText(Component* root);

// Puts the widgets in place: registers the built-in types and makes every screen built by name
// one with the screen's behaviour. The shell's start-up calls it.
void InstallWidgets();
} // namespace Lattice
} // namespace Plinth
