#pragma once

// What test children and benchmarks do to stand where the program stands: a content folder
// mounted as the bundle, a documents folder as "save" (the key store's folder too). Needs no test
// framework; nothing in the engine includes it.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"

namespace Plinth
{
namespace Testing
{
// Replaces the file layer's systems by the two folders; answers the documents' mount.
inline unsigned int MountProgramFolders(const char* content, const char* documents)
{
    FileManager::GetInstance()->ClearSystems();
    KeyStoreHost::SetDocumentsFolder(documents);
    auto* bundle = new FileSystem_Direct();
    bundle->Initialise(content, true);
    FileManager::GetInstance()->AddSystem(bundle, StringHash("bundle", 6), 5);
    auto* save = new FileSystem_Direct();
    save->Initialise(documents, false);
    const unsigned int mount = StringHash("save", 4);
    FileManager::GetInstance()->AddSystem(save, mount, 2);
    return mount;
}
} // namespace Testing
} // namespace Plinth
