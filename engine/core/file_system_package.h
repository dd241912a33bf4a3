#pragma once

#include "engine/core/file.h"
#include "engine/core/file_system.h"

namespace Plinth
{
class IPackageFile;
class IPackageFileSource;

// The downloaded content packages, read-only. The package service mounts it ahead of every other mount so
// that downloaded files replace shipped ones.
class FileSystem_PackageService : public IFileSystem
{
public:
    // The service is not owned.
    explicit FileSystem_PackageService(IPackageFileSource* service);

    bool FileExists(const char* name) override;
    unsigned int FileSize(const char* name) override;
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override;
    IFile* OpenFile(const char* name, unsigned int mode) override;
    bool RemoveDirectory(const char*) override { return false; }

private:
    IPackageFileSource* m_service;
};

class FileSystem_PackageServiceFile : public IFile
{
public:
    // Takes the package file object.
    FileSystem_PackageServiceFile(IFileSystem* owner, IPackageFile* file);
    ~FileSystem_PackageServiceFile() override;

    unsigned int Size() override;
    bool Close() override;
    bool Read(void* buffer, unsigned int length) override;
    bool Write(const void*, unsigned int) override { return false; }
    bool Seek(unsigned int origin, int offset, bool readOnly) override;
    unsigned int Tell() override;

private:
    IPackageFile* m_file;
    bool m_closed;
};

} // namespace Plinth
