#pragma once

#include "engine/ui/core/id_string.h"

namespace Plinth
{
// One alias target: a component path relative to the aliasing component and a property of the
// component it finds. Written in files as one text, the path and the name joined by a point.
struct PropertyAliasDefinition
{
    using Path = Lattice::Internal::IDString<Lattice::Internal::ComponentIdTable>;
    using Name = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;

    Path componentPath;
    Name propertyName;

    // Split at the last point; a text without one names a property of an empty path.
    static PropertyAliasDefinition FromTarget(const AsciiString& target)
    {
        PropertyAliasDefinition definition;
        const int point = target.LastIndexOf('.');
        if (point < 0)
        {
            definition.propertyName = target;
            return definition;
        }
        definition.componentPath = target.Substring(0, static_cast<unsigned int>(point));
        definition.propertyName = target.Substring(static_cast<unsigned int>(point) + 1, target.GetLength());
        return definition;
    }
};

// A component-level alias: a property of the owning component carried by a property of a
// descendant.
struct PropertyAliasLink
{
    PropertyAliasDefinition::Name propertyName;
    PropertyAliasDefinition target;
};
} // namespace Plinth
