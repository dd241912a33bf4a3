/*
 * Keeps an asset's path in normal form, whether it comes through the constructor or the setter,
 * and defines the type info of the asset entities.
 */
#include "engine/ui/core/entity_asset.h"

#include "engine/core/file.h"
#include "engine/ui/core/entity_system.h"

namespace Plinth
{
namespace GameCore
{
namespace Assets
{
EntityAsset::EntityAsset(const AsciiString& path) : m_path(PathNormalize(path)) {}

// Changes only the path; the unsaved flag stays as it was.
void EntityAsset::SetAssetFilePath(const AsciiString& path)
{
    m_path = PathNormalize(path);
}

UIComponentTypeInfo
    EntityAssetBase::TypeInfo("EntityAssetBase", GenerateCustomTypeId(), 1, &EntityAssetBase::GetContracts,
                              &GameCoreEntity::TypeInfo,
                              new Entities::EntityBuilder<EntityAssetBase>("EntityAssetBase"));

void EntityAssetBase::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    // Providing and accepting the same contract lets asset entities be nested under each other.
    sets.provided.insert(UIComponentTypeInfo::ContractName("EntityAsset"));
    sets.children.insert(UIComponentTypeInfo::ContractName("EntityAsset"));
}

EntityAssetBase::EntityAssetBase()
{
    SetTypeInfo(&TypeInfo);
}

UIComponentTypeInfo
    EntityAssetTexture::TypeInfo("EntityAssetTexture", GenerateCustomTypeId(), 1,
                                 &EntityAssetBase::GetContracts, &EntityAssetBase::TypeInfo,
                                 new Entities::EntityBuilder<EntityAssetTexture>("EntityAssetTexture"));

EntityAssetTexture::EntityAssetTexture()
{
    // The base constructor has already set the base's type info, so this has to come after it for
    // the entity to report its own type.
    SetTypeInfo(&TypeInfo);
}
} // namespace Assets
} // namespace GameCore
} // namespace Plinth
