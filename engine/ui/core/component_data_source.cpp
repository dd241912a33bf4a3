/*
 * Binds one data source to a component and tells the holders of a shared reference about changes
 * through a modify count. A name written to the property arrives in OnPropertyChanged, which looks
 * the source up and passes it to SetDataSource; code may also hand a source to SetDataSource
 * directly. That method moves the listener from the old source to the new one, and later changes
 * of the source come in through OnDataSourceModified.
 */
#include "engine/ui/core/component_data_source.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"

namespace Plinth
{
namespace Lattice
{
namespace
{
const UIPropertyDeclarationHeader<AsciiString>& DataSourceDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("dataSource", AsciiString());
    return s_declaration;
}

// Adding and removing each build a fresh delegate, so both must name the same component and
// method; going through this helper keeps the pair equal.
DataSource::ModifiedEvent::DelegateType ListenerOf(ComponentDataSource* component)
{
    return DataSource::ModifiedEvent::DelegateType(component, &ComponentDataSource::OnDataSourceModified);
}
} // namespace

const char* const ComponentDataSource::c_overriddenByCode = "<overridden by code>";

UIComponentTypeInfo ComponentDataSource::TypeInfo(
    "ComponentDataSource", GenerateCustomTypeId(), 1, &Component::GetContracts, &Component::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentDataSource>("ComponentDataSource"));

ComponentDataSource::DSReference::DSReference(ComponentDataSource* owner)
    : DataSourceReferenceComponentBase<ComponentDataSource>(owner)
{
}

DataSource* ComponentDataSource::DSReference::GetDataSource() const
{
    return m_owner ? m_owner->GetBoundSource() : nullptr;
}

const Json::Value& ComponentDataSource::DSReference::GetData() const
{
    // With no owner or no bound source the caller still gets a valid reference, to the shared null
    // value.
    const DataSource* source = GetDataSource();
    return source ? source->GetData() : Json::Value::nullSingleton();
}

ComponentDataSource::ComponentDataSource() : m_reference(new DSReference(this))
{
    m_dataSourceName.Init(this, DataSourceDeclaration());
}

ComponentDataSource::~ComponentDataSource()
{
    if (m_source)
        m_source->RemoveModifiedListener(ListenerOf(this));
    // Bound components may still hold the reference: it forgets this component, and the moved
    // count sends them back to look their source up again.
    m_reference->ClearOwner();
    m_reference->IncrementModifyCount();
    m_reference.Clear();
    m_source.Clear();
}

void ComponentDataSource::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    Component::OnPropertyChanged(entry);
    if (entry != m_dataSourceName.GetEntry())
        return;
    // Copied: the writes below change the property.
    const AsciiString name = m_dataSourceName.GetValue();
    // SetDataSource writes this marker itself. Looking it up as a name would replace the source
    // that code has just bound.
    if (name.Equals(AsciiString(c_overriddenByCode)))
        return;
    const SmartPtr<DataSource> source = DataSourceManager::GetInstance().GetSource(name);
    if (source.GetPtr() == m_source.GetPtr())
        return;
    SetDataSource(source);
    // SetDataSource has just put the marker into the property, so the chosen name is written back
    // over it.
    m_dataSourceName.SetValue(name);
    m_reference->IncrementModifyCount();
}

bool ComponentDataSource::IsValidParent(const GameCore::GameCoreEntity* parent) const
{
    return Component::IsValidParent(parent) && parent->GetInheritsFrom(ComponentScreen::TypeInfo);
}

void ComponentDataSource::SetDataSource(const SmartPtr<DataSource>& source)
{
    if (source.GetPtr() == m_source.GetPtr())
        return;
    // The listener has to leave the old source before the assignment below, which may give up the
    // last hold on it.
    if (m_source)
        m_source->RemoveModifiedListener(ListenerOf(this));
    m_source = source;
    m_dataSourceName.SetValue(AsciiString(c_overriddenByCode));
    if (m_source)
        m_source->AddModifiedListener(ListenerOf(this));
    m_reference->IncrementModifyCount();
}

void ComponentDataSource::SetDataSource(const AsciiString& name)
{
    m_dataSourceName.SetValue(name);
}

const IDataSourceReference* ComponentDataSource::GetDataSourceReference() const
{
    return m_source ? m_reference.GetPtr() : nullptr;
}

void ComponentDataSource::OnDataSourceModified(const DataSource&)
{
    m_reference->IncrementModifyCount();
}
} // namespace Lattice
} // namespace Plinth
