#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/game_core_entity.h"

namespace Plinth
{
namespace GameCore
{
namespace Assets
{
// The asset file an entity stands for, always kept in the file layer's normal form.
class EntityAsset
{
public:
    EntityAsset() = default;
    explicit EntityAsset(const AsciiString& path);

    void SetAssetFilePath(const AsciiString& path);
    const AsciiString& GetAssetFilePath() const { return m_path; }
    bool IsUnsaved() const { return m_unsaved == 1; }
    void SetUnsaved() { m_unsaved = 1; }

private:
    AsciiString m_path;
    int m_unsaved = 0;
};

// The entity an asset's metadata tree is rooted at; tools parent asset entities under it.
class EntityAssetBase : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    EntityAssetBase();
};

// The asset entity of a texture file; it takes its contracts from the asset base.
class EntityAssetTexture : public EntityAssetBase
{
public:
    static UIComponentTypeInfo TypeInfo;

    EntityAssetTexture();
};
} // namespace Assets
} // namespace GameCore
} // namespace Plinth
