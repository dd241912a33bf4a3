#pragma once

#include "engine/core/vector.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_weak_ptr.h"

namespace Plinth
{
// A visual that can stand where the game draws one of its world entities: tied to an entity whose
// transforms the game can supply, it places its children over that entity, and its three world
// properties drive the entity's own position, angles and scale. Untied it is a plain visual that
// recomputes its transform on every update. It draws nothing itself.
class ComponentVisual3d : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentVisual3d();
    ~ComponentVisual3d() override;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void CalculateAbsoluteTransform(const UIComponentTransform& parent, const UIComponentTransform& local,
                                    UIComponentTransform& out) const override;
    using ComponentVisual::CalculateAbsoluteTransform;

    // Ties the component to a world entity (null unties it). The entity's own "position", "angles"
    // and "scale" entries, where it has them as three-component vectors, take the three world
    // properties from now on.
    void SetWorldEntity(GameCore::GameCoreEntity* entity);
    GameCore::GameCoreEntity* GetWorldEntity() const { return m_worldEntity.Get(); }

    const _Vector3<float>& GetWorldEntityPosition() const { return m_worldEntityPosition.GetValue(); }
    const _Vector3<float>& GetWorldEntityAngles() const { return m_worldEntityAngles.GetValue(); }
    const _Vector3<float>& GetWorldEntityScale() const { return m_worldEntityScale.GetValue(); }

private:
    // The linked entries belong to the entity: valid only while the weak reference still holds it.
    UIPropertyMapEntry<_Vector3<float>>* Linked(UIPropertyMapEntry<_Vector3<float>>* entry) const
    {
        return m_worldEntity.Get() != nullptr ? entry : nullptr;
    }

    GameCore::GameCoreEntityWeakPtr<GameCore::GameCoreEntity> m_worldEntity;
    UIPropertyMapEntry<_Vector3<float>>* m_linkedPosition = nullptr;
    UIPropertyMapEntry<_Vector3<float>>* m_linkedAngles = nullptr;
    UIPropertyMapEntry<_Vector3<float>>* m_linkedScale = nullptr;
    UIProperty<_Vector3<float>> m_worldEntityPosition;
    UIProperty<_Vector3<float>> m_worldEntityAngles;
    UIProperty<_Vector3<float>> m_worldEntityScale;
};
} // namespace Plinth
