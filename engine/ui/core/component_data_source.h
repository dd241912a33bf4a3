#pragma once

#include "engine/ui/core/component.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/data_source_reference.h"

namespace Plinth
{
namespace Lattice
{
// Publishes one data source to the components of its screen under its own id. The source is
// chosen by the "dataSource" property (a name of the data-source manager) or set by code, which
// the property then shows as "<overridden by code>". It only lives directly under a screen.
class ComponentDataSource : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;

    // The reference bound components hold; it reads the owner's current source, so it lives as
    // long as the component and is told when the component goes.
    class DSReference : public DataSourceReferenceComponentBase<ComponentDataSource>
    {
    public:
        explicit DSReference(ComponentDataSource* owner);
        DataSource* GetDataSource() const override;
        const Json::Value& GetData() const override;
    };

    static const char* const c_overriddenByCode;

    ComponentDataSource();
    ~ComponentDataSource() override;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    bool IsValidParent(const GameCore::GameCoreEntity* parent) const override;

    virtual void SetDataSource(const SmartPtr<DataSource>& source);
    virtual void SetDataSource(const AsciiString& name);

    // Null while no source is bound, so screens report such a component as having none.
    const IDataSourceReference* GetDataSourceReference() const;
    DataSource* GetBoundSource() const { return m_source.GetPtr(); }
    const AsciiString& GetDataSourceName() const { return m_dataSourceName.GetValue(); }

    void OnDataSourceModified(const DataSource& source);

private:
    UIProperty<AsciiString> m_dataSourceName;
    SmartPtr<DataSource> m_source;
    SmartPtr<DSReference> m_reference;
};
} // namespace Lattice
} // namespace Plinth
