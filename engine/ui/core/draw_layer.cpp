#include "engine/ui/core/draw_layer.h"

#include "engine/ui/core/entity_system.h"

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
} // namespace Plinth
