#pragma once

#include "engine/core/file.h"
#include "engine/core/file_system.h"

#include <cstdio>

namespace Plinth
{

// A folder of the device. Writes go to the target's name with "tmp" appended and replace the target only
// when the stream closes, so an interrupted write leaves the old file or the new one, never a torn one.
class FileSystem_Direct : public IFileSystem
{
public:
    // Translated paths live in buffers of this size, and leave room for the temporary suffix.
    static constexpr unsigned int PathCapacity = 512;

    FileSystem_Direct();
    ~FileSystem_Direct() override;

    bool FileExists(const char* name) override;
    unsigned int FileSize(const char* name) override;
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override;
    IFile* OpenFile(const char* name, unsigned int mode) override;
    bool RemoveDirectory(const char* name) override;
    const char* GetRootDirectory() const override { return m_root; }

    virtual void Initialise(const char* root, bool readOnly);

    // The full path of a mount-relative name, or the empty text when the name is refused (empty,
    // absolute, climbing out with "..") or the path does not fit.
    void TranslateFileName(const char* name, char* out, unsigned int capacity) const;

private:
    bool CopyFile(const char* from, const char* to) const;

    char* m_root;
    bool m_readOnly;
};

class IFile_Direct : public IFile
{
public:
    // `replacesTarget`: the path is a temporary name whose content takes the target's name on close.
    IFile_Direct(IFileSystem* owner, FILE* stream, unsigned int size, const char* path, bool replacesTarget);
    ~IFile_Direct() override;

    unsigned int Size() override { return m_size; }
    bool Close() override;
    void Abandon() override;
    bool Read(void* buffer, unsigned int length) override;
    bool EncryptWrite(const void* data, unsigned int length) override;
    bool Write(const void* data, unsigned int length) override;
    bool Seek(unsigned int origin, int offset, bool readOnly) override;
    unsigned int Tell() override { return m_position; }

private:
    bool Commit();

    FILE* m_stream;
    unsigned int m_size;
    unsigned int m_position;
    // Set by a short write: a stream with a gap in it must not replace the target.
    bool m_writeFailed;
    bool m_replacesTarget;
    // The whole path is kept: a cut path would name some other file when the suffix is stripped from it.
    char m_path[FileSystem_Direct::PathCapacity];
};

} // namespace Plinth
