#pragma once

namespace Plinth
{
class IFile;
class IFileSystem;
} // namespace Plinth

// The process-wide list of mounted file systems, searched in descending priority (equal priorities in the
// order they were added), plus the engine cache, which name lookups never search.
class FileManager
{
public:
    static FileManager* GetInstance();

    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Takes ownership. Inserted after every mount of equal or higher priority; null is ignored.
    void AddSystem(Plinth::IFileSystem* fileSystem, unsigned int mountId, int priority);
    // Unlinks and deletes; nothing happens for null or for a file system that is not mounted.
    void RemoveSystem(Plinth::IFileSystem* fileSystem);
    void ClearSystems();
    Plinth::IFileSystem* FindSystem(unsigned int mountId) const;

    void SetEngineCache(Plinth::IFileSystem* fileSystem);
    Plinth::IFileSystem* GetEngineCache() const { return m_engineCache; }

    // Mount id 0 searches every mount. The existence test and the whole-file load pass over mounts of
    // priority -1 then; the size query and opening search them too.
    bool FileExists(const char* name, unsigned int mountId) const;
    unsigned int FileSize(const char* name, unsigned int mountId) const;
    bool GetFileData(const char* name, void** data, unsigned int* size, unsigned int mountId,
                     bool& owns) const;
    Plinth::IFile* OpenFile(const char* name, unsigned int mode, unsigned int mountId) const;

private:
    struct Mount
    {
        Plinth::IFileSystem* fileSystem;
        Mount* previous;
        Mount* next;
    };

    FileManager();
    ~FileManager();

    void Unlink(Mount* mount);

    Mount* m_first;
    Mount* m_last;
    Plinth::IFileSystem* m_engineCache;
};
