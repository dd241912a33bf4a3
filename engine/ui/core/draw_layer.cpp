/*
 * Builds a draw layer from its definition and keeps the components queued into it, which it refers
 * to but never deletes. It also defines the type info of the entity that stands for a layer.
 */
#include "engine/ui/core/draw_layer.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"

namespace Plinth
{
namespace GameCore
{
UIComponentTypeInfo DrawLayer::TypeInfo("DrawLayer", GenerateCustomTypeId(), 1, &GameCoreEntity::GetContracts,
                                        &GameCoreEntity::TypeInfo, new Entities::EntityBuilder<DrawLayer>("DrawLayer"));

DrawLayer::DrawLayer()
{
    SetTypeInfo(&TypeInfo);
    m_layerIndex.Init(this, UIPropertyMapEntryGeneric::Name("layerIndex"), -1);
    GetEditorHeader()->m_flagAfterUnsaved = 0;
}
} // namespace GameCore

// Only a definition value of exactly 1 switches a flag on; 2 or -1 reads as off.
ComponentDrawLayer::ComponentDrawLayer(const LayerDefinition& definition)
    : m_name(definition.name), m_layerIndex(definition.number), m_hasRenderTarget(definition.renderTarget == 1 ? 1 : 0),
      m_depthTestEnabled(definition.depthTest == 1 ? 1 : 0)
{
}

ComponentDrawLayer::~ComponentDrawLayer()
{
    m_components.Clear();
}

void ComponentDrawLayer::AddComponent(Component* component)
{
    if (component == nullptr || component->IsMarkedForDeletion())
        return;
    // Queueing A, B, A leaves an empty slot, then B, then A: the last request decides the place in
    // the order.
    m_components.Add(component, GameCore::DuplicateAction::Rebind);
}

Component* ComponentDrawLayer::GetComponentAt(unsigned int index) const
{
    if (index >= m_components.Size())
        return nullptr;
    // The slot may have lost its entity since it was queued, so a valid index can still give null.
    GameCore::EntityExclusiveListSlot* slot = *(m_components.Begin() + index);
    return slot != nullptr ? static_cast<Component*>(slot->GetEntity()) : nullptr;
}
} // namespace Plinth
