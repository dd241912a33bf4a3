#pragma once

class FileManager;

namespace Plinth
{
class IFile;

// A mounted store of files: a device folder, the asset archive, an in-memory store or the downloaded
// content packages. Names are relative to the mount; "/" and "\" both separate folders.
class IFileSystem
{
public:
    IFileSystem() : m_mountId(0), m_priority(0) {}
    virtual ~IFileSystem() {}

    IFileSystem(const IFileSystem&) = delete;
    IFileSystem& operator=(const IFileSystem&) = delete;

    virtual bool FileExists(const char* name) = 0;
    // 0xFFFFFFFF for a missing file.
    virtual unsigned int FileSize(const char* name) = 0;
    // When *data is non-null it is a caller buffer of *size bytes and at most that many bytes are read
    // (owns becomes false); otherwise a block of the file's size is allocated with array new and handed
    // over (owns becomes true). On success *size holds the bytes delivered; on failure an allocated block
    // is freed and *data is null again.
    virtual bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) = 0;
    // A new stream owned by the caller, or null.
    virtual IFile* OpenFile(const char* name, unsigned int mode) = 0;
    virtual bool RemoveDirectory(const char* name) = 0;
    virtual const char* GetRootDirectory() const { return nullptr; }
    virtual void Reserved1() {}

    unsigned int GetMountId() const { return m_mountId; }
    int GetPriority() const { return m_priority; }

private:
    friend class ::FileManager;

    unsigned int m_mountId;
    int m_priority;
};

// A file system and a mount id; a null file system with mount id 0 means every mount.
struct IFileSystemReference
{
    IFileSystem* fileSystem;
    unsigned int mountId;
};

} // namespace Plinth
