/*
 * Keeps mounted file systems in a doubly linked list ordered by descending priority and answers
 * name lookups by walking it from the front until one mount succeeds. Mount id and priority are
 * stored in the file system itself, so the list order and the lookup filters read the same values.
 * Mounted systems and the separate engine cache are owned here and deleted on removal, replacement
 * or destruction.
 */
#include "engine/core/file_manager.h"

#include "engine/core/file.h"
#include "engine/core/file_system.h"

using Plinth::IFile;
using Plinth::IFileSystem;

namespace
{
// Mounts that only their explicit id reaches for the existence test and the whole-file load.
constexpr int HiddenPriority = -1;

bool Considered(const IFileSystem* fileSystem, unsigned int mountId)
{
    return mountId == 0 || fileSystem->GetMountId() == mountId;
}

// With mount id 0, a file held only by a priority -1 mount is not found through this filter, yet
// Considered still lets its size be read and the file be opened.
bool ConsideredByName(const IFileSystem* fileSystem, unsigned int mountId)
{
    if (mountId == 0)
        return fileSystem->GetPriority() != HiddenPriority;
    return fileSystem->GetMountId() == mountId;
}
} // namespace

FileManager* FileManager::GetInstance()
{
    static FileManager instance;
    return &instance;
}

FileManager::FileManager() : m_first(nullptr), m_last(nullptr), m_engineCache(nullptr) {}

FileManager::~FileManager()
{
    delete m_engineCache;
    m_engineCache = nullptr;
    ClearSystems();
}

void FileManager::AddSystem(IFileSystem* fileSystem, unsigned int mountId, int priority)
{
    if (!fileSystem)
        return;
    fileSystem->m_mountId = mountId;
    fileSystem->m_priority = priority;

    Mount* mount = new Mount{fileSystem, nullptr, nullptr};
    Mount* before = m_first;
    // Passing equal priorities keeps insertion order: adding 5 to 10, 5, -1 stops at -1 and gives
    // 10, 5, 5, -1. A null result means the new mount goes last.
    while (before && before->fileSystem->GetPriority() >= priority)
        before = before->next;

    mount->next = before;
    mount->previous = before ? before->previous : m_last;
    if (mount->previous)
        mount->previous->next = mount;
    else
        m_first = mount;
    if (before)
        before->previous = mount;
    else
        m_last = mount;
}

// Only relinks the neighbours and the list ends; the caller still has to delete the file system
// and the node.
void FileManager::Unlink(Mount* mount)
{
    if (mount->previous)
        mount->previous->next = mount->next;
    else
        m_first = mount->next;
    if (mount->next)
        mount->next->previous = mount->previous;
    else
        m_last = mount->previous;
}

void FileManager::RemoveSystem(IFileSystem* fileSystem)
{
    if (!fileSystem)
        return;
    for (Mount* mount = m_first; mount; mount = mount->next)
    {
        if (mount->fileSystem == fileSystem)
        {
            Unlink(mount);
            delete mount->fileSystem;
            delete mount;
            return;
        }
    }
}

void FileManager::ClearSystems()
{
    // Unlink moves m_first on to the next mount, which is what ends this loop.
    while (m_first)
    {
        Mount* mount = m_first;
        Unlink(mount);
        delete mount->fileSystem;
        delete mount;
    }
}

// Id 0 is no wildcard here, unlike in the lookups: it matches only a mount added with id 0. If ids
// repeat, the first in search order is returned.
IFileSystem* FileManager::FindSystem(unsigned int mountId) const
{
    for (Mount* mount = m_first; mount; mount = mount->next)
    {
        if (mount->fileSystem->GetMountId() == mountId)
            return mount->fileSystem;
    }
    return nullptr;
}

void FileManager::SetEngineCache(IFileSystem* fileSystem)
{
    // Setting the current cache again must return early, or the delete below would leave
    // m_engineCache pointing at a freed object. Null drops the cache.
    if (fileSystem == m_engineCache)
        return;
    delete m_engineCache;
    m_engineCache = fileSystem;
}

bool FileManager::FileExists(const char* name, unsigned int mountId) const
{
    for (Mount* mount = m_first; mount; mount = mount->next)
    {
        if (ConsideredByName(mount->fileSystem, mountId) && mount->fileSystem->FileExists(name))
            return true;
    }
    return false;
}

unsigned int FileManager::FileSize(const char* name, unsigned int mountId) const
{
    for (Mount* mount = m_first; mount; mount = mount->next)
    {
        if (!Considered(mount->fileSystem, mountId))
            continue;
        unsigned int size = mount->fileSystem->FileSize(name);
        // 0xFFFFFFFF marks a file the mount cannot size, so an empty file's 0 still ends the
        // search.
        if (size != 0xFFFFFFFFu)
            return size;
    }
    return 0xFFFFFFFFu;
}

bool FileManager::GetFileData(const char* name, void** data, unsigned int* size, unsigned int mountId,
                              bool& owns) const
{
    // A mount that fails may not leave a partial delivery behind for the next one: a caller buffer keeps
    // its capacity, and an allocation has already been freed by the failing file system.
    const unsigned int capacity = *size;
    for (Mount* mount = m_first; mount; mount = mount->next)
    {
        if (!ConsideredByName(mount->fileSystem, mountId))
            continue;
        *size = capacity;
        if (mount->fileSystem->GetFileData(name, data, size, owns))
            return true;
    }
    *size = capacity;
    return false;
}

IFile* FileManager::OpenFile(const char* name, unsigned int mode, unsigned int mountId) const
{
    for (Mount* mount = m_first; mount; mount = mount->next)
    {
        if (!Considered(mount->fileSystem, mountId))
            continue;
        if (IFile* stream = mount->fileSystem->OpenFile(name, mode))
            return stream;
    }
    return nullptr;
}
