/*
 * Maps mount-relative names onto files below a root folder and reads and writes them through stdio
 * streams. Lookups, loads, opens and deletes first turn the name into a full path, and an empty
 * path means the name was refused. A writing open works on that path plus a suffix; closing the
 * stream flushes, syncs and renames the result over the target, while abandoning it deletes the
 * result. A stream on the real file, opened for reading or for updating in place, has nothing to
 * rename when it closes.
 */
#include "engine/core/file_system_direct.h"

#include "engine/core/os_string.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Plinth
{

namespace
{
constexpr const char TemporarySuffix[] = "tmp";
// The terminating zero is not counted: sizeof gives 4 for "tmp", so this is 3. Translation is
// therefore limited to 512 - 3 = 509 bytes, that is 508 characters and a zero, and appending the
// suffix to the longest path fills the 512-byte buffer exactly.
constexpr unsigned int TemporarySuffixLength = sizeof(TemporarySuffix) - 1;
constexpr unsigned int CopyBlockSize = 8192;

bool IsWritingMode(unsigned int mode)
{
    return (mode & FileOpenMode::WritingMask) != 0;
}

// The length of an open stream, which is left at its start; false for streams too long for the 32-bit
// sizes of the file layer.
bool MeasureStream(FILE* stream, unsigned int& length)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(stream);
    std::rewind(stream);
    // A negative end means ftell failed. 0xFFFFFFFF itself is refused too, because FileSize
    // returns that value for a missing file.
    if (end < 0 || static_cast<unsigned long>(end) >= 0xFFFFFFFFul)
        return false;
    length = static_cast<unsigned int>(end);
    return true;
}

// Takes everything before the last "/" as the folder: "/data/save/a.bin" gives "/data/save". A
// bare name, or one directly below "/", leaves no folder to create, so the caller's first failure
// stands.
bool CreateParentFolder(const char* path)
{
    const char* lastSeparator = std::strrchr(path, '/');
    if (!lastSeparator || lastSeparator == path)
        return false;
    const std::string parent(path, static_cast<size_t>(lastSeparator - path));
    return FileFunctions::CreateDirectory(parent.c_str());
}
} // namespace

FileSystem_Direct::FileSystem_Direct() : m_root(nullptr), m_readOnly(false) {}

FileSystem_Direct::~FileSystem_Direct()
{
    delete[] m_root;
}

void FileSystem_Direct::Initialise(const char* root, bool readOnly)
{
    // A second call replaces the root, and a pointer obtained earlier from GetRootDirectory dies
    // here. An empty root is stored as null, the one form TranslateFileName tests for.
    delete[] m_root;
    m_root = nullptr;
    if (root && root[0])
    {
        const size_t length = std::strlen(root);
        m_root = new char[length + 1];
        std::memcpy(m_root, root, length + 1);
    }
    m_readOnly = readOnly;
}

void FileSystem_Direct::TranslateFileName(const char* name, char* out, unsigned int capacity) const
{
    if (capacity == 0)
        return;
    // Emptied first, so that returning before anything is written reads as a refusal to the
    // callers, which test path[0].
    out[0] = '\0';
    if (!IsMountRelativePath(name))
        return;
    if (!m_root)
    {
        const size_t length = std::strlen(name);
        if (length + 1 < capacity)
            std::memcpy(out, name, length + 1);
        return;
    }
    // The joiner drops leading separators; an absolute root keeps its "/" so it does not turn into a
    // path below the working folder.
    if (m_root[0] == '/' || m_root[0] == '\\')
    {
        if (capacity < 2)
            return;
        // For the root "/data" and the name "a.txt" the joiner writes "data/a.txt" from out[1] on,
        // and the slash goes in front afterwards. If the joiner leaves nothing, out[0] stays zero
        // and the path still reads as refused.
        CombineFilePathsSized(m_root, name, out + 1, capacity - 1);
        if (out[1] != '\0')
            out[0] = '/';
        return;
    }
    CombineFilePathsSized(m_root, name, out, capacity);
}

bool FileSystem_Direct::FileExists(const char* name)
{
    char path[PathCapacity];
    TranslateFileName(name, path, PathCapacity - TemporarySuffixLength);
    struct stat status;
    // A folder of that name counts as missing. OpenFile relies on this when it decides whether
    // there is a file to copy for Modify.
    return path[0] && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

unsigned int FileSystem_Direct::FileSize(const char* name)
{
    char path[PathCapacity];
    TranslateFileName(name, path, PathCapacity - TemporarySuffixLength);
    struct stat status;
    if (!path[0] || stat(path, &status) != 0 ||
        static_cast<unsigned long long>(status.st_size) >= 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return static_cast<unsigned int>(status.st_size);
}

bool FileSystem_Direct::GetFileData(const char* name, void** data, unsigned int* size, bool& owns)
{
    char path[PathCapacity];
    TranslateFileName(name, path, PathCapacity - TemporarySuffixLength);
    if (!path[0])
        return false;
    FILE* stream = std::fopen(path, "rb");
    if (!stream)
        return false;
    unsigned int length = 0;
    if (!MeasureStream(stream, length))
    {
        std::fclose(stream);
        return false;
    }

    // Decides who frees the block after a failed read and what owns reports, so it is taken before
    // *data is overwritten.
    const bool callerBuffer = *data != nullptr;
    unsigned int delivered = length;
    char* block = nullptr;
    if (callerBuffer)
    {
        // A 100-byte file loaded into a 16-byte buffer delivers its first 16 bytes and still
        // succeeds.
        if (delivered > *size)
            delivered = *size;
        block = static_cast<char*>(*data);
    }
    else
    {
        // An empty file is an empty block, not a failure.
        block = new (std::nothrow) char[length == 0 ? 1 : length];
        if (!block)
        {
            std::fclose(stream);
            return false;
        }
    }
    const bool complete = delivered == 0 || std::fread(block, 1, delivered, stream) == delivered;
    std::fclose(stream);
    if (!complete)
    {
        if (!callerBuffer)
            delete[] block;
        if (!callerBuffer)
            *data = nullptr;
        return false;
    }
    *data = block;
    *size = delivered;
    owns = !callerBuffer;
    return true;
}

bool FileSystem_Direct::CopyFile(const char* from, const char* to) const
{
    FILE* source = std::fopen(from, "rb");
    if (!source)
        return false;
    FILE* target = std::fopen(to, "wb");
    if (!target && CreateParentFolder(to))
        target = std::fopen(to, "wb");
    if (!target)
    {
        std::fclose(source);
        return false;
    }
    char block[CopyBlockSize];
    bool ok = true;
    for (;;)
    {
        const size_t count = std::fread(block, 1, sizeof(block), source);
        if (count > 0 && std::fwrite(block, 1, count, target) != count)
        {
            ok = false;
            break;
        }
        // A short block means the end of the file or a read error, and ferror tells them apart. A
        // 10000-byte file takes blocks of 8192 and 1808; one of exactly 8192 bytes ends with a
        // block of 0.
        if (count < sizeof(block))
        {
            ok = !std::ferror(source);
            break;
        }
    }
    std::fclose(source);
    // fclose writes out what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(target) != 0)
        ok = false;
    if (!ok)
        std::remove(to);
    return ok;
}

IFile* FileSystem_Direct::OpenFile(const char* name, unsigned int mode)
{
    // Any mode but reading writes something: Create alone truncates the real file in place.
    if (m_readOnly && mode != FileOpenMode::Read)
        return nullptr;
    char target[PathCapacity];
    TranslateFileName(name, target, PathCapacity - TemporarySuffixLength);
    if (!target[0])
        return nullptr;

    char path[PathCapacity];
    std::strcpy(path, target);
    // Taken before the mode is edited below: Modify alone on a missing file becomes 0, the same
    // value as Read, and then only this flag tells that the stream is a temporary file to be
    // written.
    const bool writing = IsWritingMode(mode);
    if (writing)
        std::strcat(path, TemporarySuffix);

    if ((mode & FileOpenMode::Modify) && !FileExists(name))
        mode &= ~static_cast<unsigned int>(FileOpenMode::Modify);
    // With Truncate there is no old content to keep, so the copy is skipped and the temporary file
    // starts empty.
    if ((mode & FileOpenMode::Truncate) && (mode & FileOpenMode::Modify))
        mode &= ~static_cast<unsigned int>(FileOpenMode::Modify);
    if ((mode & FileOpenMode::Modify) && !CopyFile(target, path))
        return nullptr;

    // Reading opens the real file; Create alone is not a writing mode either, and empties the real file to
    // update it in place. Exactly Write, and Modify without a file to copy, start an empty temporary file
    // like the other writing modes, so whatever the caller writes is the whole new content.
    const char* streamMode = "w+b";
    if (mode == FileOpenMode::Read && !writing)
        streamMode = "rb";
    else if (mode & FileOpenMode::Modify)
        streamMode = "r+b";
    FILE* stream = std::fopen(path, streamMode);
    if (!stream && streamMode[0] == 'w' && CreateParentFolder(path))
        stream = std::fopen(path, streamMode);
    if (!stream)
    {
        // Removes the copy made above, which would otherwise stay behind under the temporary name.
        if (mode & FileOpenMode::Modify)
            std::remove(path);
        return nullptr;
    }

    unsigned int length = 0;
    if (!MeasureStream(stream, length))
    {
        std::fclose(stream);
        if (writing)
            std::remove(path);
        return nullptr;
    }
    return new IFile_Direct(this, stream, length, path, writing);
}

bool FileSystem_Direct::RemoveDirectory(const char* name)
{
    if (m_readOnly)
        return false;
    char path[PathCapacity];
    TranslateFileName(name, path, PathCapacity - TemporarySuffixLength);
    if (!path[0])
        return false;
    // std::remove takes a file or an empty folder, so plain files can be deleted here too. A
    // folder with contents fails there and goes on to the helper.
    if (std::remove(path) == 0 || FileFunctions::RemoveDirectory(path))
        return true;
    std::fprintf(stderr, "Error deleting file: %s\n", std::strerror(errno));
    return false;
}

IFile_Direct::IFile_Direct(IFileSystem* owner, FILE* stream, unsigned int size, const char* path,
                           bool replacesTarget)
    : IFile(owner), m_stream(stream), m_size(size), m_position(0), m_writeFailed(false),
      m_replacesTarget(replacesTarget)
{
    // OpenFile only passes paths that fit, so nothing is cut here.
    const size_t length = std::min(std::strlen(path), sizeof(m_path) - 1);
    std::memcpy(m_path, path, length);
    m_path[length] = '\0';
}

IFile_Direct::~IFile_Direct()
{
    // A handle deleted without Close still commits, but the result is lost; a caller that must
    // know whether the target was replaced calls Close itself.
    Close();
}

bool IFile_Direct::Read(void* buffer, unsigned int length)
{
    if (!m_stream)
        return false;
    // A short read moves m_position by the bytes delivered, which keeps Tell in step with the
    // stream: asking for 16 bytes with 10 left moves it by 10 and returns false.
    const size_t count = length == 0 ? 0 : std::fread(buffer, 1, length, m_stream);
    m_position += static_cast<unsigned int>(count);
    return count == length;
}

bool IFile_Direct::Write(const void* data, unsigned int length)
{
    if (!m_stream)
        return false;
    const size_t count = length == 0 ? 0 : std::fwrite(data, 1, length, m_stream);
    m_position += static_cast<unsigned int>(count);
    // Later writes that succeed do not clear this, so Commit discards the whole file.
    if (count != length)
        m_writeFailed = true;
    return count == length;
}

bool IFile_Direct::EncryptWrite(const void* data, unsigned int length)
{
    if (!m_stream)
        return false;
    unsigned char* copy = new (std::nothrow) unsigned char[length == 0 ? 1 : length];
    if (!copy)
    {
        // The missing bytes count as a short write, so the incomplete file does not replace its
        // target.
        m_writeFailed = true;
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The table index follows the file position, not the offset in this call, so splitting the
    // data over several calls gives the same bytes: after 5 bytes from the start, the next call
    // begins at entry 5. Position 255 wraps to entry 0.
    for (unsigned int i = 0; i < length; ++i)
        copy[i] = bytes[i] ^ g_fileScrambleTable[(m_position + i) % 255];
    const bool written = Write(copy, length);
    delete[] copy;
    return written;
}

bool IFile_Direct::Seek(unsigned int origin, int offset, bool)
{
    if (!m_stream || origin > FileSeekMode::End)
        return false;
    // The origin reaches fseek unchanged, so FileSeekMode has to number its values like SEEK_SET,
    // SEEK_CUR and SEEK_END. A refused seek leaves m_position as it was.
    if (std::fseek(m_stream, offset, static_cast<int>(origin)) != 0)
        return false;
    // The stream knows where a seek from the end landed even after writes grew the file.
    const long position = std::ftell(m_stream);
    m_position = position < 0 ? 0 : static_cast<unsigned int>(position);
    return true;
}

bool IFile_Direct::Close()
{
    // A null stream marks a closed handle. Closing again, or deleting the handle after Close or
    // Abandon, does nothing and reports success, even if the earlier commit failed.
    if (!m_stream)
        return true;
    m_position = 0;
    if (!m_replacesTarget)
    {
        std::fclose(m_stream);
        m_stream = nullptr;
        return true;
    }
    return Commit();
}

void IFile_Direct::Abandon()
{
    if (!m_stream)
        return;
    std::fclose(m_stream);
    m_stream = nullptr;
    m_position = 0;
    // Only a temporary file is deleted; what was written in place stays in the real file.
    if (m_replacesTarget)
        std::remove(m_path);
}

bool IFile_Direct::Commit()
{
    // The temporary file reaches the disk before it takes the target's name, and rename replaces the
    // target in one step: a crash at any point leaves either the old or the new content under that name.
    bool written = !m_writeFailed && std::fflush(m_stream) == 0 && !std::ferror(m_stream);
    // fflush has handed stdio's buffer to the system, and fsync sends it on to the disk. In the
    // other order the buffered bytes would miss the sync.
    if (written && fsync(fileno(m_stream)) != 0)
        written = false;
    // Runs after a failure too, since the stream has to be released either way.
    if (std::fclose(m_stream) != 0)
        written = false;
    m_stream = nullptr;

    const size_t length = std::strlen(m_path);
    if (length <= TemporarySuffixLength)
        return false;
    // Cuts the suffix off again: "saves/a.txttmp" gives "saves/a.txt".
    std::string target(m_path, length - TemporarySuffixLength);
    if (!written)
    {
        std::remove(m_path);
        return false;
    }
    // Fails, for instance, when the target's name belongs to a folder with contents; that folder
    // stays and the temporary file is removed.
    if (std::rename(m_path, target.c_str()) != 0)
    {
        std::fprintf(stderr, "Error renaming file: %s\n", std::strerror(errno));
        std::remove(m_path);
        return false;
    }
    return true;
}

} // namespace Plinth
