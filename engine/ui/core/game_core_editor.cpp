/*
 * Saves an entity into the editor's memory files and passes the bytes to a connected editor; it
 * also holds the lookup through which lower code finds the editor.
 */
#include "engine/ui/core/game_core_editor.h"

#include "engine/core/file.h"
#include "engine/ui/core/entity_asset.h"
#include "engine/ui/core/entity_serializer_xml.h"
#include "engine/ui/core/lattice_comms_base.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
namespace GameCore
{
namespace
{
EditorLookup s_editorLookup = nullptr;
}

namespace Editor
{
bool GameCoreEditor::SaveEntity(const GameCoreEntity* entity, const Assets::EntityAsset& asset)
{
    const char* path = asset.GetAssetFilePath()._GetPtr();
    File file(path, FileOpenMode::Write, 0);
    // A path that cannot be opened ends the save before anything is sent.
    if (!file.Open(&m_fileSystem))
        return false;
    const bool saved = Serialization::EntitySerializerXML::SaveToFile(entity, file);
    // Closed before sending, because SendSavedFile reads the contents back by path.
    file.Close();
    // Sent even when the serializer refused, so a null entity yields a message with no bytes and
    // an answer of false.
    SendSavedFile(CurrentComms(), m_fileSystem, path);
    return saved;
}

void SendSavedFile(Lattice::Comms::LatticeCommsBase* comms, FileSystem_BasicMemFS& files, const char* path)
{
    if (comms == nullptr)
        return;
    const void* data = files.GetContiguousFileData(path);
    comms->MessageFileSaveData(AsciiString(path), 0, data, files.FileSize(path));
}

Lattice::Comms::LatticeCommsBase* CurrentComms()
{
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    return ui != nullptr ? ui->GetComms() : nullptr;
}
} // namespace Editor

void SetEditorLookup(EditorLookup lookup)
{
    s_editorLookup = lookup;
}

EditorLookup GetEditorLookup()
{
    return s_editorLookup;
}

Editor::GameCoreEditor* GetEditor()
{
    return s_editorLookup != nullptr ? s_editorLookup() : nullptr;
}
} // namespace GameCore
} // namespace Plinth
