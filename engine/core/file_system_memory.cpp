/*
 * Keeps whole files in memory, found by a hash of their mount-relative name. A file's bytes sit
 * either in a chain of fixed-size blocks, which can grow during writing, or in one contiguous
 * buffer, which can be handed out as a single pointer. Condensing turns a chain into a buffer;
 * opening a buffered file for anything but reading drops the buffer and starts an empty chain.
 * Handles work directly on the file's record, so a file has at most one open handle, and code that
 * frees or replaces the storage closes that handle first.
 */
#include "engine/core/file_system_memory.h"

#include "engine/core/string_hash.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Plinth
{

namespace
{
using Block = FileSystem_BasicMemFS::Block;
using FileInfo = FileSystem_BasicMemFS::FileInfo;

// Only one handle may stand on a file: one left behind would point at blocks that a later delete or
// condense frees, so the previous one is closed first.
void Register(FileInfo* info, IFile* handle, bool forWrite)
{
    // The old handle object stays with its caller but loses its record, so its reads, writes and
    // seeks fail from here on. If it wrote, this close also cuts the file to its final length
    // before the new handle looks at it.
    if (info->openHandle && info->openHandle != handle)
        info->openHandle->Close();
    info->openHandle = handle;
    info->openForWrite = forWrite;
}

// Works in 64 bits so that a negative or oversized target reaches the caller intact: position 10
// with offset -20 gives -10. An unknown origin gives 0, which is also a valid target, so callers
// check the origin separately.
long long SeekTarget(unsigned int origin, int offset, unsigned int position, unsigned int size)
{
    switch (origin)
    {
    case FileSeekMode::Start:
        return offset;
    case FileSeekMode::Current:
        return static_cast<long long>(position) + offset;
    case FileSeekMode::End:
        return static_cast<long long>(size) + offset;
    default:
        return 0;
    }
}
} // namespace

FileSystem_BasicMemFS::FileSystem_BasicMemFS() {}

FileSystem_BasicMemFS::~FileSystem_BasicMemFS()
{
    // Remove closes an open handle, so one that outlives the file system keeps no pointer to a
    // freed record.
    while (!m_files.empty())
        Remove(m_files.begin());
}

void FileSystem_BasicMemFS::FreeData(FileInfo& info)
{
    // The flag selects the delete that matches the allocation. The record ends up as an empty
    // chain, but size is left for the caller to set.
    if (info.contiguous)
    {
        delete[] static_cast<unsigned char*>(info.data);
    }
    else
    {
        Block* block = static_cast<Block*>(info.data);
        while (block)
        {
            Block* next = block->next;
            delete block;
            block = next;
        }
    }
    info.data = nullptr;
    info.contiguous = false;
}

void FileSystem_BasicMemFS::CopyOut(const FileInfo& info, unsigned char* out, unsigned int length)
{
    // The length may have been taken before the file shrank; CondenceFile depends on this limit.
    length = std::min(length, info.size);
    if (info.contiguous)
    {
        if (length > 0)
            std::memcpy(out, info.data, length);
        return;
    }
    const Block* block = static_cast<const Block*>(info.data);
    unsigned int copied = 0;
    while (copied < length && block)
    {
        const unsigned int count = std::min(length - copied, BlockSize);
        std::memcpy(out + copied, block->data, count);
        copied += count;
        block = block->next;
    }
}

FileInfo* FileSystem_BasicMemFS::Find(const char* name)
{
    if (!IsMountRelativePath(name))
        return nullptr;
    // The hash is the whole key; the name is not stored. The returned pointer stays valid while
    // other files come and go, because std::map does not move its elements, and open handles rely
    // on that.
    auto file = m_files.find(FileStringHash(name));
    return file == m_files.end() ? nullptr : &file->second;
}

void FileSystem_BasicMemFS::Remove(std::map<unsigned int, FileInfo>::iterator file)
{
    // Closing comes first because a handle that wrote walks and trims the block chain in its
    // Close, so the chain must still exist.
    if (file->second.openHandle)
        file->second.openHandle->Close();
    FreeData(file->second);
    m_files.erase(file);
}

bool FileSystem_BasicMemFS::FileExists(const char* name)
{
    return Find(name) != nullptr;
}

unsigned int FileSystem_BasicMemFS::FileSize(const char* name)
{
    const FileInfo* info = Find(name);
    return info ? info->size : 0xFFFFFFFFu;
}

bool FileSystem_BasicMemFS::GetFileData(const char* name, void** data, unsigned int* size, bool& owns)
{
    const FileInfo* info = Find(name);
    if (!info)
        return false;
    const bool callerBuffer = *data != nullptr;
    // The recorded size follows each write, so a file still open for writing is delivered as it
    // stands at this moment.
    const unsigned int delivered = callerBuffer ? std::min(*size, info->size) : info->size;
    unsigned char* block = callerBuffer ? static_cast<unsigned char*>(*data)
                                        : new (std::nothrow) unsigned char[delivered == 0 ? 1 : delivered];
    if (!block)
        return false;
    CopyOut(*info, block, delivered);
    *data = block;
    *size = delivered;
    owns = !callerBuffer;
    return true;
}

IFile* FileSystem_BasicMemFS::OpenFile(const char* name, unsigned int mode)
{
    if (!IsMountRelativePath(name))
        return nullptr;
    FileInfo* info = Find(name);
    if (!info)
    {
        // Any mode other than Read creates the missing file, which then exists even if nothing is
        // written to it.
        if (mode == FileOpenMode::Read)
            return nullptr;
        info = &m_files[FileStringHash(name)];
        *info = FileInfo{0, nullptr, nullptr, false, false};
        return new IFile_BasicMemFS(this, info, true);
    }
    // Only a pure read keeps the contiguous buffer. The block handle works on chains alone, and
    // its constructor empties a file stored this way.
    if (info->contiguous && mode == FileOpenMode::Read)
        return new IFile_BasicMemFSCondencedRO(this, info);
    return new IFile_BasicMemFS(this, info, (mode & FileOpenMode::Write) != 0);
}

void* FileSystem_BasicMemFS::CreateFile(const char* name, int size)
{
    if (!IsMountRelativePath(name) || size < 0)
        return nullptr;
    // The extra byte holds a zero behind the content, which size does not count. The old file of
    // this name is removed only after this allocation succeeds, so running out of memory leaves it
    // untouched.
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<unsigned int>(size) + 1u];
    if (!buffer)
        return nullptr;
    buffer[size] = 0;
    const unsigned int hash = FileStringHash(name);
    auto existing = m_files.find(hash);
    if (existing != m_files.end())
        Remove(existing);
    m_files[hash] = FileInfo{static_cast<unsigned int>(size), buffer, nullptr, false, true};
    // The file system keeps ownership and the caller fills the buffer in. The pointer lasts until
    // the file is deleted, created again or opened in a mode other than Read.
    return buffer;
}

bool FileSystem_BasicMemFS::DeleteFile(const char* name)
{
    if (!IsMountRelativePath(name))
        return false;
    auto file = m_files.find(FileStringHash(name));
    if (file == m_files.end())
        return false;
    Remove(file);
    return true;
}

void FileSystem_BasicMemFS::CondenceFile(const char* name)
{
    FileInfo* info = Find(name);
    if (!info || info->contiguous || info->size == 0)
        return;
    // Allocated before anything changes, so a failure leaves the chain and its open handle as they
    // were. Unlike CreateFile, this adds no zero behind the content.
    unsigned char* buffer = new (std::nothrow) unsigned char[info->size];
    if (!buffer)
        return;
    if (info->openHandle)
        info->openHandle->Close();
    // Closing a writer may have shortened the file: if it held 100 bytes and the handle wrote 10,
    // the buffer has room for 100 but CopyOut stops at the new size of 10.
    CopyOut(*info, buffer, info->size);
    FreeData(*info);
    info->data = buffer;
    info->contiguous = true;
}

void* FileSystem_BasicMemFS::GetContiguousFileData(const char* name)
{
    FileInfo* info = Find(name);
    if (!info || info->size == 0)
        return nullptr;
    // Condensing closes an open handle, while an already contiguous file keeps its handle. If
    // memory runs out the file stays a chain and the result is null.
    if (!info->contiguous)
        CondenceFile(name);
    return info->contiguous ? info->data : nullptr;
}

// m_block is the block holding the byte before m_position, or null at position 0; code that moves
// the position has to keep the two paired. An m_highWater of -1 means that no write or writing
// seek has happened, and Close then leaves the length alone.
IFile_BasicMemFS::IFile_BasicMemFS(IFileSystem* owner, FileInfo* info, bool forWrite)
    : IFile(owner), m_block(nullptr), m_info(info), m_blockShift(FileSystem_BasicMemFS::BlockShift),
      m_position(0), m_highWater(-1)
{
    // Registering comes before the buffer is freed, since an earlier read-only handle may still be
    // using it.
    Register(info, this, forWrite);
    if (info->contiguous)
    {
        FileSystem_BasicMemFS::FreeData(*info);
        info->size = 0;
    }
}

IFile_BasicMemFS::~IFile_BasicMemFS()
{
    Close();
}

unsigned int IFile_BasicMemFS::Size()
{
    return m_info ? m_info->size : 0;
}

// Walks from the head, so the cost grows with the offset. Null when the chain is too short.
IFile_BasicMemFS::Block* IFile_BasicMemFS::BlockHolding(unsigned int byte) const
{
    Block* block = static_cast<Block*>(m_info->data);
    for (unsigned int index = byte >> m_blockShift; index > 0 && block; --index)
        block = block->next;
    return block;
}

bool IFile_BasicMemFS::Reserve(unsigned int length)
{
    if (length == 0)
        return true;
    // Rounds up to whole blocks: if a block held 1024 bytes, 1024 would need 1 block and 1025
    // would need 2. Length 0 has returned already, as the subtraction would wrap.
    const unsigned int needed = ((length - 1) >> m_blockShift) + 1;
    Block* last = nullptr;
    unsigned int have = 0;
    for (Block* block = static_cast<Block*>(m_info->data); block; block = block->next)
    {
        last = block;
        ++have;
    }
    for (; have < needed; ++have)
    {
        Block* block = new (std::nothrow) Block;
        // Blocks added so far stay in the chain beyond the file's size, where later writes can use
        // them.
        if (!block)
            return false;
        block->previous = last;
        block->next = nullptr;
        if (last)
            last->next = block;
        else
            m_info->data = block;
        last = block;
    }
    return true;
}

bool IFile_BasicMemFS::Read(void* buffer, unsigned int length)
{
    if (!m_info)
        return false;
    // Stops at the end of the file and still returns true: with 10 bytes left, a request for 16
    // copies 10, and only Tell shows the difference.
    const unsigned int count = std::min(length, m_info->size - std::min(m_position, m_info->size));
    unsigned char* out = static_cast<unsigned char*>(buffer);
    unsigned int done = 0;
    while (done < count)
    {
        const unsigned int offset = m_position & (FileSystem_BasicMemFS::BlockSize - 1);
        if (offset == 0)
        {
            // On a block boundary the current block is used up, or at position 0 none has been
            // entered yet, so the next one comes from the link or from the head.
            Block* next = m_block ? m_block->next : static_cast<Block*>(m_info->data);
            if (!next)
                break;
            m_block = next;
        }
        const unsigned int piece = std::min(count - done, FileSystem_BasicMemFS::BlockSize - offset);
        std::memcpy(out + done, m_block->data + offset, piece);
        done += piece;
        m_position += piece;
    }
    return true;
}

bool IFile_BasicMemFS::Write(const void* data, unsigned int length)
{
    if (!m_info)
        return false;
    // Refuses the whole write before storing anything if it would pass the largest position an int
    // mark can hold. m_position stays within that limit, so the subtraction cannot wrap.
    if (length > 0x7FFFFFFFu - m_position)
        return false;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned int done = 0;
    while (done < length)
    {
        const unsigned int offset = m_position & (FileSystem_BasicMemFS::BlockSize - 1);
        if (offset == 0)
        {
            // Blocks already in the chain are overwritten in place; a new one is appended only
            // past its end.
            Block* next = m_block ? m_block->next : static_cast<Block*>(m_info->data);
            if (!next)
            {
                next = new (std::nothrow) Block;
                if (!next)
                    return false;
                next->previous = m_block;
                next->next = nullptr;
                if (m_block)
                    m_block->next = next;
                else
                    m_info->data = next;
            }
            m_block = next;
        }
        const unsigned int piece = std::min(length - done, FileSystem_BasicMemFS::BlockSize - offset);
        std::memcpy(m_block->data + offset, in + done, piece);
        done += piece;
        m_position += piece;
        // Updated after each piece, so the record still matches the stored bytes if a later block
        // cannot be allocated.
        m_info->size = std::max(m_info->size, m_position);
        m_highWater = std::max(m_highWater, static_cast<int>(m_position));
    }
    return true;
}

bool IFile_BasicMemFS::Seek(unsigned int origin, int offset, bool readOnly)
{
    if (!m_info)
        return false;
    const long long target = SeekTarget(origin, offset, m_position, m_info->size);
    // A target before the start moves the handle to 0 and returns false, whereas IFile_Direct
    // keeps its old position.
    bool result = target >= 0 && origin <= FileSeekMode::End;
    // Positions stay within what a signed high-water mark can record.
    unsigned long long t = static_cast<unsigned long long>(std::clamp<long long>(target, 0, 0x7FFFFFFF));
    if (t > m_info->size)
    {
        // A readOnly seek must not grow the file, so it stops at the end and fails, as does one
        // that finds no memory to grow.
        if (readOnly || !Reserve(static_cast<unsigned int>(t)))
        {
            t = m_info->size;
            result = false;
        }
        else
        {
            // Fill the gap so the grown bytes are defined: zero, as in a sparse stdio file.
            const unsigned int oldSize = m_info->size;
            // Clears up to the end of one block at a time: with 1024-byte blocks, growing from
            // 1000 to 3000 would clear 24, 1024 and 952 bytes.
            for (unsigned int byte = oldSize; byte < t;)
            {
                Block* block = BlockHolding(byte);
                const unsigned int blockOffset = byte & (FileSystem_BasicMemFS::BlockSize - 1);
                const unsigned int piece = std::min(static_cast<unsigned int>(t) - byte,
                                                    FileSystem_BasicMemFS::BlockSize - blockOffset);
                std::memset(block->data + blockOffset, 0, piece);
                byte += piece;
            }
            m_info->size = static_cast<unsigned int>(t);
        }
    }
    m_position = static_cast<unsigned int>(t);
    // A seek that is not readOnly counts as reaching its target, and Close cuts the file there: in
    // a 100-byte file, seeking to 40 and closing leaves 40 bytes, while seeking to the end keeps
    // 100.
    if (!readOnly && result)
        m_highWater = std::max(m_highWater, static_cast<int>(t));
    // Looks up the byte before the position. On a boundary this gives the block just finished; the
    // one after it would make the next read or write skip a block.
    m_block = m_position == 0 ? nullptr : BlockHolding(m_position - 1);
    return result;
}

bool IFile_BasicMemFS::Close()
{
    if (!m_info)
        return true;
    if (m_highWater >= 0)
    {
        // A handle that wrote ends the file at the highest byte it reached.
        const unsigned int end = static_cast<unsigned int>(m_highWater);
        // A 100-byte chain that is reopened, given 3 bytes and closed ends up 3 bytes long. The
        // block with the last byte stays and those behind it are freed; an end of 0 frees the
        // whole chain.
        Block* last = end == 0 ? nullptr : BlockHolding(end - 1);
        Block* drop = last ? last->next : static_cast<Block*>(m_info->data);
        if (last)
            last->next = nullptr;
        else
            m_info->data = nullptr;
        while (drop)
        {
            Block* next = drop->next;
            delete drop;
            drop = next;
        }
        m_info->size = end;
    }
    if (m_info->openHandle == this)
    {
        m_info->openHandle = nullptr;
        m_info->openForWrite = false;
    }
    // Cleared last, because the trimming above reaches the chain through m_info.
    m_info = nullptr;
    m_block = nullptr;
    m_position = 0;
    return true;
}

IFile_BasicMemFSCondencedRO::IFile_BasicMemFSCondencedRO(IFileSystem* owner, FileInfo* info)
    : IFile(owner), m_info(info), m_position(0)
{
    // Reads straight from the file's buffer without a copy, so it has to be registered for whoever
    // frees that buffer to close it.
    Register(info, this, false);
}

IFile_BasicMemFSCondencedRO::~IFile_BasicMemFSCondencedRO()
{
    Close();
}

bool IFile_BasicMemFSCondencedRO::Close()
{
    // openForWrite needs no reset, as this handle registered with it false.
    if (m_info && m_info->openHandle == this)
        m_info->openHandle = nullptr;
    m_info = nullptr;
    m_position = 0;
    return true;
}

bool IFile_BasicMemFSCondencedRO::Read(void* buffer, unsigned int length)
{
    if (!m_info)
        return false;
    const unsigned int count = std::min(length, m_info->size - std::min(m_position, m_info->size));
    if (count > 0)
        std::memcpy(buffer, static_cast<const unsigned char*>(m_info->data) + m_position, count);
    m_position += count;
    return true;
}

bool IFile_BasicMemFSCondencedRO::Seek(unsigned int origin, int offset, bool)
{
    if (!m_info)
        return false;
    const long long target = SeekTarget(origin, offset, m_position, m_info->size);
    // The buffer cannot grow, so a seek past the end stops there and fails. A negative target or
    // an unknown origin goes to 0 and fails as well.
    const long long t = std::max<long long>(target, 0);
    if (t > m_info->size)
    {
        m_position = m_info->size;
        return false;
    }
    m_position = static_cast<unsigned int>(t);
    return target >= 0 && origin <= FileSeekMode::End;
}

} // namespace Plinth
