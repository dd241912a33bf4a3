/*
 * Ties a UI component to an entity in the world. SetWorldEntity looks up the entity's position,
 * angles and scale entries, and OnPropertyChanged writes the component's matching properties
 * through to them. In the other direction the entity decides where the component appears: Update
 * marks the transform as changed, and CalculateAbsoluteTransform builds it from the entity's
 * transforms and the current view.
 */
#include "engine/ui/widgets/component_visual3d.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
UIComponentTypeInfo ComponentVisual3d::TypeInfo("ComponentVisual3d", GenerateCustomTypeId(), 1,
                                                &ComponentVisual3d::GetContracts, &ComponentVisual::TypeInfo,
                                                new GameCore::Entities::EntityBuilder<ComponentVisual3d>(
                                                    "ComponentVisual3d"));

void ComponentVisual3d::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentVisual3d::ComponentVisual3d()
{
    // Zero position and angles with a scale of one leave an entity as it is; a zero scale would
    // collapse it.
    m_worldEntityPosition.Init(this, UIPropertyMapEntryGeneric::Name("worldEntityPosition"),
                               _Vector3<float>(0.0f, 0.0f, 0.0f));
    m_worldEntityAngles.Init(this, UIPropertyMapEntryGeneric::Name("worldEntityAngles"),
                             _Vector3<float>(0.0f, 0.0f, 0.0f));
    m_worldEntityScale.Init(this, UIPropertyMapEntryGeneric::Name("worldEntityScale"),
                            _Vector3<float>(1.0f, 1.0f, 1.0f));
}

ComponentVisual3d::~ComponentVisual3d()
{
    // Lets go of the entity before the members are destroyed.
    m_worldEntity.Set(nullptr);
}

void ComponentVisual3d::SetWorldEntity(GameCore::GameCoreEntity* entity)
{
    m_worldEntity.Set(entity);
    // The old links are cleared first, so that with a null entity no later write reaches the
    // entity linked before.
    m_linkedPosition = nullptr;
    m_linkedAngles = nullptr;
    m_linkedScale = nullptr;
    if (entity != nullptr)
    {
        UIPropertyMap& map = entity->GetPropertyMap();
        m_linkedPosition = map.GetProperty<_Vector3<float>>(AsciiString("position"));
        m_linkedAngles = map.GetProperty<_Vector3<float>>(AsciiString("angles"));
        m_linkedScale = map.GetProperty<_Vector3<float>>(AsciiString("scale"));
    }
    // Linking copies no values here; a property reaches the entity when it next changes. The mark
    // is also needed for null, because the transform then goes back to the ordinary calculation.
    MarkTransformChanged();
}

void ComponentVisual3d::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_worldEntityPosition.GetEntry())
    {
        // Linked may give null, for instance with no entity set, and the value then stays on the
        // component alone.
        if (UIPropertyMapEntry<_Vector3<float>>* linked = Linked(m_linkedPosition))
            linked->SetValue(m_worldEntityPosition.GetValue());
    }
    else if (entry == m_worldEntityAngles.GetEntry())
    {
        if (UIPropertyMapEntry<_Vector3<float>>* linked = Linked(m_linkedAngles))
            linked->SetValue(m_worldEntityAngles.GetValue());
    }
    else if (entry == m_worldEntityScale.GetEntry())
    {
        if (UIPropertyMapEntry<_Vector3<float>>* linked = Linked(m_linkedScale))
            linked->SetValue(m_worldEntityScale.GetValue());
    }
}

void ComponentVisual3d::Update(float dt)
{
    ComponentVisual::Update(dt);
    // The entity may have moved in the world since the last frame: the transform is never trusted.
    MarkTransformChanged();
}

void ComponentVisual3d::CalculateAbsoluteTransform(const UIComponentTransform& parent, const UIComponentTransform& local,
                                                   UIComponentTransform& out) const
{
    // Without an entity, or when its transforms cannot be had, the component is placed like any
    // other visual. The first transform returned is not used in the product.
    GameCore::GameCoreEntity* entity = m_worldEntity.Get();
    UIComponentTransform unused;
    UIComponentTransform second;
    UIComponentTransform third;
    UIComponentTransform fourth;
    if (entity == nullptr || !UserInterfaceManager::TryGetEntityTransforms(*entity, unused, second, third, fourth))
    {
        ComponentVisual::CalculateAbsoluteTransform(parent, local, out);
        return;
    }
    // The world's y axis points up, the UI's down.
    const UIComponentTransform flip(_Vector3<float>(0.0f, 0.0f, 0.0f), 0.0f, _Vector3<float>(1.0f, -1.0f, 1.0f));
    // Stays as constructed when there is no current manager.
    UIComponentTransform viewProjectionInverse;
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->GetViewProjectionInverse(viewProjectionInverse);
    // Multiplication depends on the order, so the factors must stay as they are: local, flip, the
    // entity's three transforms, then the view. The flip scales y by -1, so 10 becomes -10. The
    // parent's transform plays no part on this path.
    UIComponentTransform product = UIComponentTransform::Multiply(local, flip);
    product = UIComponentTransform::Multiply(product, second);
    product = UIComponentTransform::Multiply(product, third);
    product = UIComponentTransform::Multiply(product, fourth);
    out = UIComponentTransform::Multiply(product, viewProjectionInverse);
}
} // namespace Plinth
