#pragma once

#include "engine/core/file.h"
#include "engine/core/file_system.h"

#include <string>

struct zip;

namespace Plinth
{

// One archive entry, found by the hash of its name below the prefix (FileStringHash: letter case and slash
// direction do not matter).
struct FILE_ARCHIVE_ENTRY
{
    unsigned int hash;
    unsigned int size;
    unsigned int index;
};

// Orders the records [first, last] (last is the index of the final record) by unsigned hash; records with
// equal hashes keep their relative order.
void FileArc_Sort(FILE_ARCHIVE_ENTRY* entries, unsigned int first, unsigned int last);
// Binary search over [0, count); of several records with one hash, whichever the search meets first.
FILE_ARCHIVE_ENTRY* FileArc_FindEntry(FILE_ARCHIVE_ENTRY* entries, unsigned int count, unsigned int hash);

// The entries of a zip archive, read-only. Every load or open inflates the whole entry into one block while
// the shared file lock is held, so any thread may read.
class FileSystem_Zip : public IFileSystem
{
public:
    FileSystem_Zip();
    ~FileSystem_Zip() override;

    // An archive that cannot be opened, or has no entries, leaves an empty table: every lookup fails.
    bool Initialise(const char* archivePath, const char* prefix, const char* password);

    bool FileExists(const char* name) override;
    unsigned int FileSize(const char* name) override;
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override;
    IFile* OpenFile(const char* name, unsigned int mode) override;
    bool RemoveDirectory(const char*) override { return false; }

private:
    const FILE_ARCHIVE_ENTRY* Find(const char* name) const;
    // Reads min(entry size, capacity) bytes of the entry; true when exactly that many arrived.
    bool ReadEntry(const FILE_ARCHIVE_ENTRY& entry, void* buffer, unsigned int length) const;
    // An AES entry: its raw bytes come through libzip under the shared file lock, and are then
    // authenticated, decrypted and inflated here, outside it.
    bool ReadAesEntry(const FILE_ARCHIVE_ENTRY& entry, unsigned int keyBits, unsigned long long rawSize,
                      int method, unsigned int crc, void* buffer, unsigned int length) const;
    void Reset();

    zip* m_archive;
    // Kept for the AES entries, which this reader decrypts itself; never written anywhere.
    std::string m_password;
    char* m_prefix;
    unsigned int m_entryCount;
    FILE_ARCHIVE_ENTRY* m_entries;
};

class IFile_Zip : public IFile
{
public:
    // Takes the block (array new).
    IFile_Zip(IFileSystem* owner, unsigned char* data, unsigned int size);
    ~IFile_Zip() override;

    unsigned int Size() override { return m_size; }
    bool Close() override;
    bool Read(void* buffer, unsigned int length) override;
    bool Write(const void*, unsigned int) override { return false; }
    bool Seek(unsigned int origin, int offset, bool readOnly) override;
    unsigned int Tell() override { return m_position; }

private:
    unsigned char* m_data;
    unsigned int m_size;
    unsigned int m_position;
};

} // namespace Plinth
