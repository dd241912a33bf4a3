#pragma once

#include "engine/core/file_system_memory.h"

#include <cstdint>

namespace Plinth
{
class AsciiString;
namespace Lattice
{
namespace Comms
{
class LatticeCommsBase;
}
} // namespace Lattice
namespace GameCore
{
class GameCoreEntity;
namespace Assets
{
class EntityAsset;
}
namespace Editor
{
// The editor's hooks object (edit mode, selection, picking, saving). The game base creates it on
// demand and owns it; saves land in the editor's own memory file system, from which a connected
// editor receives the bytes.
class GameCoreEditor
{
public:
    GameCoreEditor() = default;
    virtual ~GameCoreEditor() = default;

    GameCoreEditor(const GameCoreEditor&) = delete;
    GameCoreEditor& operator=(const GameCoreEditor&) = delete;

    // Nothing here keeps an undo history.
    void ClearUndoHistory() {}
    // Writes the entity's XML to the asset's path and hands the bytes to the UI manager's editor
    // channel, when it has one. Answers whether the entity was written.
    bool SaveEntity(const GameCoreEntity* entity, const Assets::EntityAsset& asset);
    FileSystem_BasicMemFS& GetFileSystem() { return m_fileSystem; }

private:
    FileSystem_BasicMemFS m_fileSystem;
};

// Sends a file written to a memory file system through the channel as a file-save message with
// flags 0; no channel sends nothing.
void SendSavedFile(Lattice::Comms::LatticeCommsBase* comms, FileSystem_BasicMemFS& files, const char* path);
// The running UI manager's editor channel, null without a manager or a channel.
Lattice::Comms::LatticeCommsBase* CurrentComms();
} // namespace Editor

// The game object's editor, made on first request; the game base lives above this library, so
// the shell's start-up fills the lookup. Null while it is empty.
using EditorLookup = Editor::GameCoreEditor* (*)();
void SetEditorLookup(EditorLookup lookup);
EditorLookup GetEditorLookup();
Editor::GameCoreEditor* GetEditor();
} // namespace GameCore
} // namespace Plinth
