/*
 * Presents a package service as a read-only file system. Opening checks the mode and name, then
 * wraps the service's file object in a handle that forwards reads and seeks, translating the seek
 * origins. Loading a whole file goes through such a handle. The handle closes the package object
 * once and releases it on destruction.
 */
#include "engine/core/file_system_package.h"

#include "engine/core/package_service.h"

#include <algorithm>
#include <new>

namespace Plinth
{

namespace
{
// The package service numbers its origins differently from stdio.
constexpr int PackageOriginCurrent = 0;
constexpr int PackageOriginStart = 1;
constexpr int PackageOriginEnd = 2;
constexpr unsigned int PackageOpenMode = 1;
constexpr unsigned int RefusedModes = FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create;
IPackageFileSource* s_packageFileSource = nullptr;
} // namespace

void SetPackageFileSource(IPackageFileSource* source)
{
    s_packageFileSource = source;
}

IPackageFileSource* GetPackageFileSource()
{
    return s_packageFileSource;
}

FileSystem_PackageService::FileSystem_PackageService(IPackageFileSource* service) : m_service(service) {}

// Package names may map onto the service's own storage, so names that would leave a mount never reach it.
bool FileSystem_PackageService::FileExists(const char* name)
{
    return m_service && IsMountRelativePath(name) && m_service->FileExists(name);
}

unsigned int FileSystem_PackageService::FileSize(const char* name)
{
    // The all-ones value marks failure, which leaves 0 free to mean an empty file.
    if (!m_service || !IsMountRelativePath(name))
        return 0xFFFFFFFFu;
    return m_service->FileSize(name);
}

IFile* FileSystem_PackageService::OpenFile(const char* name, unsigned int mode)
{
    // FileExists also rejects a null service and an escaping name, so m_service can be used below
    // without another check.
    if ((mode & RefusedModes) != 0 || !FileExists(name))
        return nullptr;
    IPackageFile* file = m_service->OpenFile(name, PackageOpenMode);
    if (!file)
        return nullptr;
    return new FileSystem_PackageServiceFile(this, file);
}

// A non-null *data is the caller's buffer with *size as its capacity, and longer files are cut to
// fit. With null, *size is ignored and the caller receives a new block to delete[].
bool FileSystem_PackageService::GetFileData(const char* name, void** data, unsigned int* size, bool& owns)
{
    IFile* file = OpenFile(name, FileOpenMode::Read);
    if (!file)
        return false;
    const bool callerBuffer = *data != nullptr;
    const unsigned int length = file->Size();
    const unsigned int delivered = callerBuffer ? std::min(*size, length) : length;
    unsigned char* block = callerBuffer ? static_cast<unsigned char*>(*data)
                                        : new (std::nothrow) unsigned char[delivered == 0 ? 1 : delivered];
    // An empty file succeeds without a read; its one-byte block keeps the pointer non-null.
    bool read = block != nullptr && (delivered == 0 || file->Read(block, delivered));
    delete file;
    if (!read)
    {
        if (!callerBuffer)
        {
            delete[] block;
            *data = nullptr;
        }
        return false;
    }
    *data = block;
    *size = delivered;
    owns = !callerBuffer;
    return true;
}

FileSystem_PackageServiceFile::FileSystem_PackageServiceFile(IFileSystem* owner, IPackageFile* file)
    : IFile(owner), m_file(file), m_closed(false)
{
}

FileSystem_PackageServiceFile::~FileSystem_PackageServiceFile()
{
    // Closing has to precede Release, after which the object may be gone.
    Close();
    m_file->Release();
}

unsigned int FileSystem_PackageServiceFile::Size()
{
    return m_file->Size();
}

bool FileSystem_PackageServiceFile::Close()
{
    // The package object is closed once, whether the holder closes the handle or only deletes it.
    if (!m_closed)
        m_file->Close();
    m_closed = true;
    return true;
}

bool FileSystem_PackageServiceFile::Read(void* buffer, unsigned int length)
{
    if (m_closed)
        return false;
    // The length also serves as the buffer capacity. A short read returns false, though the bytes
    // delivered stay in the buffer.
    return m_file->Read(length, buffer, length) == length;
}

bool FileSystem_PackageServiceFile::Seek(unsigned int origin, int offset, bool)
{
    if (m_closed)
        return false;
    // Any origin other than Current or End counts as Start.
    int packageOrigin = PackageOriginStart;
    if (origin == FileSeekMode::Current)
        packageOrigin = PackageOriginCurrent;
    else if (origin == FileSeekMode::End)
        packageOrigin = PackageOriginEnd;
    return m_file->Seek(packageOrigin, static_cast<int64_t>(offset));
}

unsigned int FileSystem_PackageServiceFile::Tell()
{
    return m_file->Position();
}

} // namespace Plinth
