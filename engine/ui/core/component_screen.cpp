#include "engine/ui/core/component_screen.h"

#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/entity_system.h"

namespace Plinth
{
UIComponentTypeInfo
    ComponentScreen::TypeInfo("ComponentScreen", GenerateCustomTypeId(), 1, &ComponentScreen::GetContracts,
                              &Component::TypeInfo,
                              new GameCore::Entities::EntityBuilder<ComponentScreen>("ComponentScreen"));

void ComponentScreen::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("ComponentScreen"));
    sets.children.insert(UIComponentTypeInfo::ContractName("ComponentScreen"));
}
} // namespace Plinth

namespace Plinth
{
bool ComponentScreen::AddUICallback(UICallback* callback)
{
    if (callback == nullptr || !m_callbacks.AddUICallback(callback))
        return false;
    callback->SetScreen(this);
    return true;
}

bool ComponentScreen::RemoveUICallback(UICallback* callback)
{
    if (callback == nullptr || !m_callbacks.RemoveUICallback(callback))
        return false;
    callback->SetScreen(nullptr);
    return true;
}
} // namespace Plinth

namespace Plinth
{
const Lattice::IDataSourceReference* ComponentScreen::GetDataSource(const AsciiString& name)
{
    Lattice::ComponentDataSource* child = TryCast<Lattice::ComponentDataSource>(FindChildComponent(name));
    return child ? child->GetDataSourceReference() : nullptr;
}

Lattice::DataSourceReferenceMap ComponentScreen::GetDataSources()
{
    Lattice::DataSourceReferenceMap sources;
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
    {
        Lattice::ComponentDataSource* child = TryCast<Lattice::ComponentDataSource>(c);
        if (child == nullptr)
            continue;
        if (const Lattice::IDataSourceReference* reference = child->GetDataSourceReference())
            sources.emplace(child->GetId(), reference);
    }
    return sources;
}
} // namespace Plinth
