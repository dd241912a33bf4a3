#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/ui/core/property_map.h"

namespace Plinth
{
namespace Lattice
{
// One named state of a component: the values it sets while it is current. Clones share them.
class ComponentState : public virtual ReferenceCounter
{
public:
    explicit ComponentState(const AsciiString& name) : m_name(name) {}
    ~ComponentState() override = default;
    ComponentState(const ComponentState&) = delete;
    ComponentState& operator=(const ComponentState&) = delete;

    const AsciiString& GetName() const { return m_name; }
    UIPropertyMap& GetProperties() { return m_properties; }
    const UIPropertyMap& GetProperties() const { return m_properties; }

private:
    AsciiString m_name;
    UIPropertyMap m_properties;
};

// What FinalLoad does and where it goes.
namespace LoadContentFlags
{
enum LoadContentFlags : int
{
    ComputeAbsoluteTransforms = 1,
    IncludeInvisible = 2,
    IncludeDisabled = 4,
    CachePathFromRoot = 8,
    Recursive = 256,
    All = -1,
};
} // namespace LoadContentFlags
} // namespace Lattice
} // namespace Plinth
