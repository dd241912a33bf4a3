#pragma once

#include "engine/core/file_system_memory.h"
#include "engine/ui/core/entity_asset.h"

namespace Plinth
{
namespace GameCore
{
class GameCoreEntity;
}
namespace Bundle
{
// What the bundles ask of the editor: no undo history to clear, and entity saves into the
// editor's own memory file system. No editor channel is ever connected here, so the saved bytes
// stay there for whoever reads them.
class BundleEditor
{
public:
    static BundleEditor& GetInstance();

    void ClearUndoHistory() {}
    bool SaveEntity(const GameCore::GameCoreEntity* entity, const GameCore::Assets::EntityAsset& asset);
    FileSystem_BasicMemFS& GetFileSystem() { return m_fileSystem; }

private:
    BundleEditor() = default;
    FileSystem_BasicMemFS m_fileSystem;
};
} // namespace Bundle
} // namespace Plinth
