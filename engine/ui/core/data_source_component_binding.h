#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/ui/core/data_source_path.h"

#include <map>

namespace Plinth
{
class Component;

namespace Lattice
{
// The data-source path of each bound property of one component, shared between the component and
// its instantiation definition until one of them needs its own copy.
class DataSourceComponentBinding : public virtual ReferenceCounter
{
public:
    // Ordered by AsciiString::Compare: shorter names first, then hash, then bytes, with case.
    using Bindings = std::map<AsciiString, DataSourcePath>;

    DataSourceComponentBinding() = default;
    explicit DataSourceComponentBinding(Component* owner) : m_owner(owner) {}
    DataSourceComponentBinding(Component* owner, const Bindings& bindings) : m_owner(owner), m_bindings(bindings) {}

    // The component that may change this binding; null while only a definition holds it.
    Component* GetOwner() const { return m_owner; }
    void SetOwner(Component* owner) { m_owner = owner; }

    const Bindings& GetBindings() const { return m_bindings; }
    Bindings& GetBindings() { return m_bindings; }
    void SetBinding(const AsciiString& property, const DataSourcePath& path) { m_bindings[property] = path; }
    const DataSourcePath* FindBinding(const AsciiString& property) const
    {
        auto it = m_bindings.find(property);
        return it == m_bindings.end() ? nullptr : &it->second;
    }

private:
    Component* m_owner = nullptr;
    Bindings m_bindings;
};
} // namespace Lattice
} // namespace Plinth
