/*
 * Writes an entity as XML into the in-memory file system of one shared editor, and reports false
 * when the entity or path is missing or the file cannot be opened.
 */
#include "engine/bundles/bundle_editor.h"

#include "engine/core/file.h"
#include "engine/ui/core/entity_serializer_xml.h"

namespace Plinth
{
namespace Bundle
{
BundleEditor& BundleEditor::GetInstance()
{
    static BundleEditor s_editor;
    return s_editor;
}

bool BundleEditor::SaveEntity(const GameCore::GameCoreEntity* entity, const GameCore::Assets::EntityAsset& asset)
{
    if (entity == nullptr || asset.GetAssetFilePath().IsEmpty())
        return false;
    File file(asset.GetAssetFilePath()._GetPtr(), FileOpenMode::Write, 0);
    if (!file.Open(&m_fileSystem))
        return false;
    // The result is held back so that the file is closed after a failed save too.
    const bool saved = GameCore::Serialization::EntitySerializerXML::SaveToFile(entity, file);
    file.Close();
    return saved;
}
} // namespace Bundle
} // namespace Plinth
