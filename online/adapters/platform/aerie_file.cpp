#include "online/adapters/platform/aerie_file.h"

#include "engine/platform/platform_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Plinth
{
namespace
{

Aerie_File::WriteFaultHook s_faultHook = nullptr;
void* s_faultContext = nullptr;

// The parent folders of a path, each 0700: they hold tokens and keys.
bool MakeParents(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

void Aerie_File::SetWriteFaultHook(WriteFaultHook hook, void* context)
{
    s_faultHook = hook;
    s_faultContext = context;
}

Aerie_File::Aerie_File(int fd, std::string path, bool writing)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_writing(writing)
{
}

Aerie_File::~Aerie_File()
{
    Close();
}

Aerie_File* Aerie_File::OpenForReading(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return nullptr;
    }
    return new Aerie_File(fd, path, false);
}

Aerie_File* Aerie_File::OpenForWriting(const std::string& path)
{
    if (!MakeParents(path))
    {
        PlatformLog("online files: cannot make the folders of a file");
        return nullptr;
    }
    // O_TRUNC: a stray temporary from a killed write is replaced, never appended to.
    const int fd = open(TemporaryPathFor(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    fchmod(fd, 0600);
    return new Aerie_File(fd, path, true);
}

bool Aerie_File::Close()
{
    if (m_fd < 0)
        return false;
    const std::string temporary = TemporaryPathFor(m_path);
    bool committed = true;
    if (m_writing)
    {
        // The bytes reach the disk before the name does, so a crash shows the old file or the new.
        committed = !m_failed && fsync(m_fd) == 0;
    }
    if (close(m_fd) != 0 && m_writing)
        committed = false;
    m_fd = -1;
    if (!m_writing)
        return true;
    if (!committed || rename(temporary.c_str(), m_path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        PlatformLog("online files: a write failed; the file keeps its earlier content");
        return false;
    }
    const int folder = open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        fsync(folder);
        close(folder);
    }
    return true;
}

uint32_t Aerie_File::Length() const
{
    struct stat info;
    if (m_fd < 0 || fstat(m_fd, &info) != 0)
        return 0;
    return info.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(info.st_size);
}

uint32_t Aerie_File::Read(uint32_t size, void* buffer, uint32_t capacity)
{
    if (m_fd < 0 || m_writing || buffer == nullptr)
        return 0;
    const uint32_t wanted = size < capacity ? size : capacity;
    uint32_t done = 0;
    while (done < wanted)
    {
        const ssize_t got = read(m_fd, static_cast<uint8_t*>(buffer) + done, wanted - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t Aerie_File::Write(uint32_t size, const void* data)
{
    if (m_fd < 0 || !m_writing || m_failed || (data == nullptr && size != 0))
    {
        m_failed = true;
        return 0;
    }
    uint32_t allowed = size;
    if (s_faultHook != nullptr)
        allowed = s_faultHook(size, s_faultContext);
    uint32_t done = 0;
    while (done < allowed)
    {
        const ssize_t put = write(m_fd, static_cast<const uint8_t*>(data) + done, allowed - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<uint32_t>(put);
    }
    if (done != size)
    {
        m_failed = true;
        return 0;
    }
    return size;
}

int64_t Aerie_File::Seek(int64_t offset, int32_t origin)
{
    if (m_fd < 0)
        return -1;
    int64_t base = 0;
    if (origin == Aerie::FILESEEK_CURRENT)
        base = lseek(m_fd, 0, SEEK_CUR);
    else if (origin == Aerie::FILESEEK_END)
        base = static_cast<int64_t>(Length());
    else if (origin != Aerie::FILESEEK_SET)
        return Tell();
    int64_t target = base + offset;
    if (target < 0)
        target = 0;
    return lseek(m_fd, static_cast<off_t>(target), SEEK_SET);
}

int64_t Aerie_File::Tell() const
{
    return m_fd < 0 ? -1 : static_cast<int64_t>(lseek(m_fd, 0, SEEK_CUR));
}

} // namespace Plinth
