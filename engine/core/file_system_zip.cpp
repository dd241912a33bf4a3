/*
 * Serves the entries of one zip archive as a read-only file system. Initialise opens the archive
 * through libzip and builds a table of name hashes, sorted for binary search. Loads and opens look
 * their record up with Find and pass it to ReadEntry, which fills a block in memory; AES entries
 * branch off to ReadAesEntry, which fetches the raw bytes and leaves the decoding to ZipAes. Reads
 * share one libzip handle and touch it only under SharedFileAccess, while Initialise and Reset
 * take no lock and so must not overlap them. An opened file works on its own block, not on the
 * archive.
 */
#include "engine/core/file_system_zip.h"

#include "engine/core/string_hash.h"
#include "engine/core/zip_aes_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <zip.h>

namespace Plinth
{

namespace
{
// Deflate cannot expand data by more than about 1032 to 1; an entry claiming more than its compressed bytes
// can hold is damaged, and its size must not drive an allocation.
constexpr unsigned long long MaxInflateRatio = 1032;
// Keeps tiny entries from failing on the ratio alone: 2 compressed bytes may claim up to 2 * 1032
// + 4096 = 6160.
constexpr unsigned long long InflateSlack = 4096;

// Holds the shared file lock for a scope, so the early returns in the readers release it too. It
// cannot be copied, since a copy would unlock a second time.
class SharedFileAccess
{
public:
    SharedFileAccess() { File::LockSharedFileAccess(); }
    ~SharedFileAccess() { File::UnlockSharedFileAccess(); }
    SharedFileAccess(const SharedFileAccess&) = delete;
    SharedFileAccess& operator=(const SharedFileAccess&) = delete;
};

// Decides whether an entry's claimed size may enter the table. The allocations made later rely on
// this check and do not repeat it.
bool PlausibleSize(const zip_stat_t& stat, unsigned long long archiveSize)
{
    // libzip marks which fields it filled in; a field without its bit holds no usable value.
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & needed) != needed)
        return false;
    // 0xFFFFFFFF is FileSize's answer for a missing file, so a real size must stay below it, which
    // also lets it fit the table's 32-bit field. Bounding comp_size first keeps the multiplication
    // below small.
    if (stat.size >= 0xFFFFFFFFull || stat.comp_size > archiveSize)
        return false;
    // Not an equality, because the compressed size of an encrypted entry also counts its salt and
    // authentication code.
    if (stat.comp_method == ZIP_CM_STORE)
        return stat.size <= stat.comp_size;
    return stat.size <= stat.comp_size * MaxInflateRatio + InflateSlack;
}
} // namespace

void FileArc_Sort(FILE_ARCHIVE_ENTRY* entries, unsigned int first, unsigned int last)
{
    // last is inclusive, so equal bounds mean a single record. An empty table has no valid last,
    // and callers must test for it before computing count - 1.
    if (!entries || last <= first)
        return;
    // Same order as repeated passes of adjacent swaps, without their quadratic cost on large archives.
    std::stable_sort(entries + first, entries + last + 1,
                     [](const FILE_ARCHIVE_ENTRY& a, const FILE_ARCHIVE_ENTRY& b)
                     { return a.hash < b.hash; });
}

FILE_ARCHIVE_ENTRY* FileArc_FindEntry(FILE_ARCHIVE_ENTRY* entries, unsigned int count, unsigned int hash)
{
    if (!entries)
        return nullptr;
    unsigned int low = 0;
    unsigned int high = count;
    // A matching record, if there is one, lies in [low, high). With hashes 5, 10, 10, 20, 30, 40
    // and 10 wanted, the search looks at index 3, sets high to 3, and stops at index 1.
    while (low < high)
    {
        const unsigned int middle = low + (high - low) / 2;
        if (entries[middle].hash == hash)
            return &entries[middle];
        if (entries[middle].hash < hash)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

FileSystem_Zip::FileSystem_Zip() : m_archive(nullptr), m_prefix(nullptr), m_entryCount(0), m_entries(nullptr)
{
}

FileSystem_Zip::~FileSystem_Zip()
{
    Reset();
}

// Returns to the state the constructor leaves, so it serves both the destructor and a repeated
// Initialise. Records handed out by Find dangle afterwards.
void FileSystem_Zip::Reset()
{
    if (m_archive)
        zip_discard(m_archive);
    m_archive = nullptr;
    m_password.clear();
    delete[] m_prefix;
    m_prefix = nullptr;
    delete[] m_entries;
    m_entries = nullptr;
    m_entryCount = 0;
}

bool FileSystem_Zip::Initialise(const char* archivePath, const char* prefix, const char* password)
{
    // Done before the first check, so a failed call leaves an empty table rather than the previous
    // archive.
    Reset();
    struct stat archiveStatus;
    if (!archivePath || stat(archivePath, &archiveStatus) != 0)
        return false;
    int error = 0;
    m_archive = zip_open(archivePath, ZIP_RDONLY, &error);
    if (!m_archive)
        return false;
    zip_set_default_password(m_archive, password && password[0] ? password : nullptr);
    // A std::string cannot be built from a null pointer, so no password is kept as an empty one.
    m_password = password ? password : "";

    size_t prefixLength = 0;
    if (prefix)
    {
        prefixLength = std::strlen(prefix);
        // Two spare bytes: one for a slash that may be added, one for the terminator. "data" takes
        // 6 bytes and becomes "data/".
        m_prefix = new char[prefixLength + 2];
        std::memcpy(m_prefix, prefix, prefixLength + 1);
        if (prefixLength > 0)
        {
            if (m_prefix[prefixLength - 1] == '/' || m_prefix[prefixLength - 1] == '\\')
                m_prefix[prefixLength - 1] = '/';
            else
                m_prefix[prefixLength++] = '/';
            m_prefix[prefixLength] = '\0';
        }
    }

    // The result is true from here on even if no table is built: the archive did open, and lookups
    // simply find nothing. Larger counts would not fit the 32-bit index.
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (count <= 0 || count >= 0xFFFFFFFFll)
        return true;
    m_entries = new (std::nothrow) FILE_ARCHIVE_ENTRY[static_cast<size_t>(count)];
    if (!m_entries)
        return true;

    // An archive may begin with an entry for the prefix folder itself, which has no name below the
    // prefix.
    zip_uint64_t index = 0;
    if (prefixLength > 0)
    {
        const char* firstName = zip_get_name(m_archive, 0, 0);
        if (firstName && std::strcmp(firstName, m_prefix) == 0)
            index = 1;
    }
    const unsigned long long archiveSize = static_cast<unsigned long long>(archiveStatus.st_size);
    for (; index < static_cast<zip_uint64_t>(count); ++index)
    {
        const char* name = zip_get_name(m_archive, index, 0);
        if (!name)
            continue;
        // Compares exact bytes, so unlike looked-up names the prefix must match the archive in
        // letter case.
        if (prefixLength > 0 && std::strncmp(name, m_prefix, prefixLength) != 0)
            continue;
        zip_stat_t entryStatus;
        if (zip_stat_index(m_archive, index, 0, &entryStatus) != 0 ||
            !PlausibleSize(entryStatus, archiveSize))
            continue;
        // The count grows only for accepted entries, so the table has no gaps, and it cannot
        // outgrow the array, which has room for all entries.
        FILE_ARCHIVE_ENTRY& entry = m_entries[m_entryCount++];
        entry.hash = name[prefixLength] ? FileStringHash(name + prefixLength) : 0;
        entry.size = static_cast<unsigned int>(entryStatus.size);
        entry.index = static_cast<unsigned int>(index);
    }
    // Find depends on this order.
    if (m_entryCount > 0)
        FileArc_Sort(m_entries, 0, m_entryCount - 1);
    return true;
}

const FILE_ARCHIVE_ENTRY* FileSystem_Zip::Find(const char* name) const
{
    // Hashes cannot climb out of the archive, but names that would on a folder are refused here too, so
    // every mount answers such a name alike.
    if (m_entryCount == 0 || !IsMountRelativePath(name))
        return nullptr;
    return FileArc_FindEntry(m_entries, m_entryCount, FileStringHash(name));
}

namespace
{
// 0 means the entry is not AES and libzip can read it in full.
unsigned int AesKeyBits(zip_uint16_t encryptionMethod)
{
    switch (encryptionMethod)
    {
    case ZIP_EM_AES_128:
        return 128;
    case ZIP_EM_AES_192:
        return 192;
    case ZIP_EM_AES_256:
        return 256;
    default:
        return 0;
    }
}
} // namespace

// length must not exceed the entry's size; a smaller one reads just the beginning. On failure the
// buffer may already be partly written.
bool FileSystem_Zip::ReadEntry(const FILE_ARCHIVE_ENTRY& entry, void* buffer, unsigned int length) const
{
    unsigned int keyBits = 0;
    unsigned long long rawSize = 0;
    int method = 0;
    unsigned int crc = 0;
    {
        // The lock ends with this block, because ReadAesEntry takes it for itself and decodes
        // without it.
        SharedFileAccess access;
        zip_stat_t status;
        if (zip_stat_index(m_archive, entry.index, 0, &status) != 0)
            return false;
        if ((status.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0)
            keyBits = AesKeyBits(status.encryption_method);
        rawSize = status.comp_size;
        method = status.comp_method;
        crc = (status.valid & ZIP_STAT_CRC) != 0 ? status.crc : 0;
    }
    if (keyBits != 0)
        return ReadAesEntry(entry, keyBits, rawSize, method, crc, buffer, length);

    SharedFileAccess access;
    zip_file_t* file = zip_fopen_index(m_archive, entry.index, 0);
    if (!file)
        return false;
    // An error gives -1 and an early end a smaller count; both fail the comparison.
    bool complete = zip_fread(file, buffer, length) == static_cast<zip_int64_t>(length);
    if (complete && length == entry.size)
    {
        // Reading on to the end makes libzip check the checksum (or the authentication code of an AES
        // entry), so a damaged entry or one opened with a wrong password is refused.
        unsigned char probe;
        complete = zip_fread(file, &probe, 1) == 0;
    }
    if (zip_fclose(file) != 0)
        complete = false;
    return complete;
}

bool FileSystem_Zip::ReadAesEntry(const FILE_ARCHIVE_ENTRY& entry, unsigned int keyBits, unsigned long long rawSize,
                                  int method, unsigned int crc, void* buffer, unsigned int length) const
{
    if (method != ZIP_CM_STORE && method != ZIP_CM_DEFLATE)
        return false;
    // Sizes were held to what the archive can hold when the table was built.
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawSize == 0 ? 1 : rawSize]);
    if (!raw)
        return false;
    {
        SharedFileAccess access;
        // Yields the bytes as they lie in the archive, still encrypted and compressed.
        zip_file_t* file = zip_fopen_index(m_archive, entry.index, ZIP_FL_ENCRYPTED);
        if (!file)
            return false;
        // Exactly the stored bytes, and no read on to the end: there libzip would hold a stored
        // entry's raw bytes to the CRC of its plain text. The authentication code covers them.
        const bool complete = zip_fread(file, raw.get(), rawSize) == static_cast<zip_int64_t>(rawSize);
        zip_fclose(file);
        if (!complete)
            return false;
    }
    ZipAes::Entry aes;
    aes.keyBits = keyBits;
    aes.method = method == ZIP_CM_STORE ? ZipAes::Method::Stored : ZipAes::Method::Deflated;
    aes.crc = crc;
    // The full size goes along beside length, which is smaller when the caller's buffer holds only
    // part of the entry.
    aes.size = entry.size;
    return ZipAes::Decode(aes, m_password, raw.get(), static_cast<size_t>(rawSize), static_cast<uint8_t*>(buffer),
                          length);
}

bool FileSystem_Zip::FileExists(const char* name)
{
    return Find(name) != nullptr;
}

unsigned int FileSystem_Zip::FileSize(const char* name)
{
    const FILE_ARCHIVE_ENTRY* entry = Find(name);
    return entry ? entry->size : 0xFFFFFFFFu;
}

// A non-null *data is the caller's buffer with *size as its capacity; a null one asks for a block
// that the caller must free with delete[]. size and owns are written only on success.
bool FileSystem_Zip::GetFileData(const char* name, void** data, unsigned int* size, bool& owns)
{
    const FILE_ARCHIVE_ENTRY* entry = Find(name);
    if (!entry)
        return false;
    const bool callerBuffer = *data != nullptr;
    unsigned int delivered = entry->size;
    unsigned char* block = nullptr;
    if (callerBuffer)
    {
        delivered = std::min(delivered, *size);
        block = static_cast<unsigned char*>(*data);
    }
    else
    {
        block = new (std::nothrow) unsigned char[delivered == 0 ? 1 : delivered];
        if (!block)
            return false;
    }
    if (!ReadEntry(*entry, block, delivered))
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

// The whole entry is read here, so later reads and seeks need neither the lock nor libzip.
IFile* FileSystem_Zip::OpenFile(const char* name, unsigned int mode)
{
    if (mode != FileOpenMode::Read)
        return nullptr;
    const FILE_ARCHIVE_ENTRY* entry = Find(name);
    if (!entry)
        return nullptr;
    unsigned char* block = new (std::nothrow) unsigned char[entry->size == 0 ? 1 : entry->size];
    if (!block)
        return nullptr;
    if (!ReadEntry(*entry, block, entry->size))
    {
        delete[] block;
        return nullptr;
    }
    return new IFile_Zip(this, block, entry->size);
}

IFile_Zip::IFile_Zip(IFileSystem* owner, unsigned char* data, unsigned int size)
    : IFile(owner), m_data(data), m_size(size), m_position(0)
{
}

IFile_Zip::~IFile_Zip()
{
    Close();
}

// May be called repeatedly, and the destructor does so. Afterwards the file behaves as an empty
// one.
bool IFile_Zip::Close()
{
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    return true;
}

bool IFile_Zip::Read(void* buffer, unsigned int length)
{
    // Seek and Read keep m_position at or below m_size, so the subtraction cannot wrap. A short
    // read still delivers what is left and moves to the end, but returns false.
    const unsigned int count = std::min(length, m_size - m_position);
    if (count > 0)
        std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count == length;
}

bool IFile_Zip::Seek(unsigned int origin, int offset, bool)
{
    // Wide enough that position plus offset neither wraps nor goes wrong below zero. In a file of
    // 9 bytes, 100 past position 4 gives 104, which is clamped to 9 and reported as false.
    long long target;
    switch (origin)
    {
    case FileSeekMode::Start:
        target = offset;
        break;
    case FileSeekMode::Current:
        target = static_cast<long long>(m_position) + offset;
        break;
    case FileSeekMode::End:
        target = static_cast<long long>(m_size) + offset;
        break;
    default:
        return false;
    }
    // Like stdio the end itself is a valid position; unlike stdio a read-only block cannot go past it.
    m_position = static_cast<unsigned int>(std::clamp<long long>(target, 0, m_size));
    return target >= 0 && target <= static_cast<long long>(m_size);
}

} // namespace Plinth
