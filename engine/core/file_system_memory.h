#pragma once

#include "engine/core/file.h"
#include "engine/core/file_system.h"

#include <map>

namespace Plinth
{

// Files in memory, each either a chain of 512-byte blocks (while it is written) or one contiguous buffer
// (after condensing, or made by CreateFile). A scratch area for one owner on one thread: a document is
// written through the ordinary file interface and then handed on as one block. Names differing only in
// letter case or slash direction are the same file.
class FileSystem_BasicMemFS : public IFileSystem
{
public:
    struct Block
    {
        Block* previous;
        Block* next;
        unsigned char data[512];
    };

    struct FileInfo
    {
        unsigned int size;
        // The first block of the chain, or the buffer of a contiguous file; null for an empty chain.
        void* data;
        IFile* openHandle;
        bool openForWrite;
        bool contiguous;
    };

    FileSystem_BasicMemFS();
    ~FileSystem_BasicMemFS() override;

    bool FileExists(const char* name) override;
    unsigned int FileSize(const char* name) override;
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override;
    IFile* OpenFile(const char* name, unsigned int mode) override;
    bool RemoveDirectory(const char*) override { return false; }

    // Replaces any file of that name with a contiguous one of `size` bytes (plus a terminating zero byte)
    // and returns its buffer for the caller to fill; null for a refused name or size.
    virtual void* CreateFile(const char* name, int size);
    virtual bool DeleteFile(const char* name);
    // Joins a non-empty chained file into one buffer; closes a handle open on it first, as its blocks go.
    virtual void CondenceFile(const char* name);
    // The file's bytes in one piece (condensing it when needed), or null for a missing or empty file.
    virtual void* GetContiguousFileData(const char* name);

    static constexpr unsigned int BlockShift = 9;
    static constexpr unsigned int BlockSize = 1u << BlockShift;

    // Chain helpers shared with the handles.
    static void FreeData(FileInfo& info);
    static void CopyOut(const FileInfo& info, unsigned char* out, unsigned int length);

private:
    FileInfo* Find(const char* name);
    void Remove(std::map<unsigned int, FileInfo>::iterator file);

    std::map<unsigned int, FileInfo> m_files;
};

// A handle over a chained memory file. Its current block holds the byte before the position (none at 0).
class IFile_BasicMemFS : public IFile
{
public:
    IFile_BasicMemFS(IFileSystem* owner, FileSystem_BasicMemFS::FileInfo* info, bool forWrite);
    ~IFile_BasicMemFS() override;

    unsigned int Size() override;
    bool Close() override;
    bool Read(void* buffer, unsigned int length) override;
    bool Write(const void* data, unsigned int length) override;
    bool Seek(unsigned int origin, int offset, bool readOnly) override;
    unsigned int Tell() override { return m_position; }

private:
    using Block = FileSystem_BasicMemFS::Block;

    Block* BlockHolding(unsigned int byte) const;
    // Grows the chain so that it holds `length` bytes; false when memory ran out.
    bool Reserve(unsigned int length);

    Block* m_block;
    FileSystem_BasicMemFS::FileInfo* m_info;
    unsigned int m_blockShift;
    unsigned int m_position;
    int m_highWater;
};

// A read-only handle over a contiguous memory file.
class IFile_BasicMemFSCondencedRO : public IFile
{
public:
    IFile_BasicMemFSCondencedRO(IFileSystem* owner, FileSystem_BasicMemFS::FileInfo* info);
    ~IFile_BasicMemFSCondencedRO() override;

    unsigned int Size() override { return m_info ? m_info->size : 0; }
    bool Close() override;
    bool Read(void* buffer, unsigned int length) override;
    bool Write(const void*, unsigned int) override { return false; }
    bool Seek(unsigned int origin, int offset, bool readOnly) override;
    unsigned int Tell() override { return m_position; }

private:
    FileSystem_BasicMemFS::FileInfo* m_info;
    unsigned int m_position;
};

} // namespace Plinth
