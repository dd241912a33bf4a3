#pragma once

#include <cstdint>

namespace Plinth
{

// An open file of a downloaded content package. The engine's handle closes it and then releases it.
class IPackageFile
{
public:
    virtual unsigned int Size() = 0;
    virtual void Close() = 0;
    // Called as Read(length, buffer, length); returns the number of bytes read.
    virtual unsigned int Read(unsigned int length, void* buffer, unsigned int capacity) = 0;
    // Origins: 0 current position, 1 start, 2 end.
    virtual bool Seek(int origin, int64_t offset) = 0;
    virtual unsigned int Position() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IPackageFile() {}
};

// What the mounted content packages provide, as the package file system sees it. The service
// framework's package aggregate answers it; the shell's start-up installs that answer below.
class IPackageFileSource
{
public:
    virtual ~IPackageFileSource() {}

    virtual bool FileExists(const char* name) = 0;
    virtual unsigned int FileSize(const char* name) = 0;
    // The engine passes mode 1.
    virtual IPackageFile* OpenFile(const char* name, int mode) = 0;
};

// The process's source of package files, or null while none is installed. Main thread only.
void SetPackageFileSource(IPackageFileSource* source);
IPackageFileSource* GetPackageFileSource();

} // namespace Plinth
