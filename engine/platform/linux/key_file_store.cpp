#include "engine/platform/linux/key_file_store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plinth
{
namespace Linux
{
namespace
{
constexpr size_t c_maxNameLength = 200;

bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Makes sure the rename itself reaches the disk, not only the file's content.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

bool IsValidKeyName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '.')
        return false;
    size_t length = 0;
    for (const char* c = name; *c != '\0'; ++c, ++length)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (length >= c_maxNameLength || byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' ||
            byte == ':')
            return false;
    }
    return true;
}

bool KeyFileStore::MakeFolder() const
{
    if (m_folder.empty())
        return false;
    // Each missing level is made private; levels that exist already belong to someone else's
    // layout (the documents folder) and are left as they are.
    for (size_t slash = m_folder.find('/', 1);; slash = m_folder.find('/', slash + 1))
    {
        const std::string level = m_folder.substr(0, slash);
        if (!level.empty() && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (::stat(m_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // A folder made by an older build or by hand may be readable by others; tighten it.
    if ((info.st_mode & 077) != 0 && ::chmod(m_folder.c_str(), 0700) != 0)
        return false;
    return true;
}

KeyFileStore::ReadResult KeyFileStore::Read(const char* name, std::string& value) const
{
    if (!IsValidKeyName(name))
        return ReadResult::Failed;
    // Built on the stack: the override check reads a key every few seconds during play, which must
    // not touch the heap when the key is missing.
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "%s/%s", m_folder.c_str(), name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path)
        return ReadResult::Failed;
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;

    ReadResult result = ReadResult::Failed;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<unsigned long long>(info.st_size) <= MaxValueSize)
    {
        std::string content(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        bool failed = false;
        while (done < content.size())
        {
            const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                // A file that shrank under us was replaced by a rename, which never happens to
                // an open file's own content; anything short is an error.
                failed = true;
                break;
            }
            done += static_cast<size_t>(got);
        }
        if (!failed)
        {
            value = std::move(content);
            result = ReadResult::Found;
        }
    }
    ::close(fd);
    return result;
}

bool KeyFileStore::Write(const char* name, std::string_view value)
{
    if (!IsValidKeyName(name) || !MakeFolder())
        return false;
    // mkstemp makes the file 0600 and gives every writer, in any process, a name of its own.
    std::string temporary = m_folder + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, value.data(), value.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), PathOf(name).c_str()) == 0;
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(m_folder);
    return true;
}

bool KeyFileStore::Remove(const char* name)
{
    if (!IsValidKeyName(name))
        return false;
    return ::unlink(PathOf(name).c_str()) == 0 || errno == ENOENT;
}

KeyFileStore::Transaction::Transaction(KeyFileStore& store)
{
    if (!store.MakeFolder())
        return;
    m_folderFd = ::open(store.m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return;
    int locked;
    do
        locked = ::flock(m_folderFd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
    {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

KeyFileStore::Transaction::~Transaction()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd); // closing the only descriptor releases the lock
}
} // namespace Linux
} // namespace Plinth
