// What a component takes in from its loaded data and its styles, and how its clones carry them.
// The loaded data and the styles are read by the definitions library through the loading hooks;
// without it these steps do nothing.

#include "engine/ui/core/component.h"

#include "engine/ui/core/ui_loading_hooks.h"

namespace Plinth
{
namespace
{
// The source's loaded data and binding reach the target and, below it, every child the target has
// under the same id.
void CopyLoadedDataDown(const Component& source, Component& target)
{
    source.CloneLoadedData(target);
    target.SetDataBindings(source.GetDataBindings());
    for (Component* x = source.GetFirstChild(); x; x = x->GetNextSibling())
    {
        if (Component* y = Component::TryCast<Component>(target.GetChild(x->GetId())))
            CopyLoadedDataDown(*x, *y);
    }
}
} // namespace

void Component::SetPropertyValuesFromLoadedData(bool createMissing, bool includeEvents)
{
    if (m_loadedData == nullptr || m_definition == nullptr)
        return;
    if (const auto apply = GetUILoadingHooks().SetPropertyValuesFromLoadedData)
        apply(*this, createMissing, includeEvents);
}

void Component::SetPropertyValues(const ComponentInstantiationDefinition& data, bool createMissing)
{
    if (const auto apply = GetUILoadingHooks().SetPropertyValues)
        apply(*this, data, createMissing);
}

void Component::SetStylePropertyValues(const ComponentInstantiationDefinition& style)
{
    if (m_loadedData == nullptr)
        return;
    if (const auto apply = GetUILoadingHooks().SetStylePropertyValues)
        apply(*this, style);
}

void Component::ResetStylePropertyValues()
{
    if (const auto reset = GetUILoadingHooks().ResetStylePropertyValues)
        reset(*this);
}

void Component::ResetStylePropertyValues(const ComponentInstantiationDefinition* style)
{
    if (style != nullptr)
        SetStylePropertyValues(*style);
}

void Component::ResetStylePropertyValuesToDefault()
{
    if (const auto reset = GetUILoadingHooks().ResetStylePropertyValuesToDefault)
        reset(*this);
}

void Component::PrepareToSave()
{
    if (m_loadedData == nullptr)
        return;
    if (const auto prepare = GetUILoadingHooks().PrepareToSave)
        prepare(*this);
}

void Component::SetIsIncludedInSave(bool value)
{
    if (m_loadedData == nullptr)
        return;
    if (const auto set = GetUILoadingHooks().SetSaveFlag)
        set(*this, 0, value);
}

void Component::SetContentIncludedInSave(bool value)
{
    if (m_loadedData == nullptr)
        return;
    if (const auto set = GetUILoadingHooks().SetSaveFlag)
        set(*this, 1, value);
}

void Component::CloneLoadedData(Component& target) const
{
    if (m_loadedData == nullptr || &target == this)
        return;
    const auto clone = GetUILoadingHooks().CloneNode;
    if (clone == nullptr)
        return;
    ComponentInstantiationDefinition* written = clone(*m_loadedData, target.m_loadedData);
    if (target.m_loadedData == nullptr)
        target.m_loadedData = written;
}

void Component::CloneProperties(Component& target) const
{
    target.GetPropertyMap().CloneProperties(GetPropertyMap());
    target.m_dataBindings = m_dataBindings;
}

void Component::CloneChildren(Component& target) const
{
    for (Component* x = GetFirstChild(); x; x = x->GetNextSibling())
    {
        if (Component* y = TryCast<Component>(target.GetChild(x->GetId())))
        {
            x->CloneLoadedData(*y);
            x->CloneProperties(*y);
            x->CloneChildren(*y);
        }
        else if (Component* clone = x->CloneComponent())
        {
            target.AddChild(clone, GameCore::HierarchyChangeReason::Clone);
        }
    }
}

Lattice::DataSourceComponentBinding* Component::GetModifiableDataBindings()
{
    if (m_dataBindings && m_dataBindings->GetOwner() == this)
        return m_dataBindings.GetPtr();
    SmartPtr<Lattice::DataSourceComponentBinding> own(
        m_dataBindings ? new Lattice::DataSourceComponentBinding(this, m_dataBindings->GetBindings())
                       : new Lattice::DataSourceComponentBinding(this));
    m_dataBindings = own;
    if (m_loadedData)
    {
        if (const auto set = GetUILoadingHooks().SetDataBinding)
            set(*m_loadedData, own);
    }
    return own.GetPtr();
}

// Called by Clone once the entity base has copied the id, the values and the children.
void Component::CloneLoadedDataInto(Component& clone) const
{
    CopyLoadedDataDown(*this, clone);
}
} // namespace Plinth
