/*
 * Gives the online client files whose new content appears under the target's name in one step.
 * OpenForWriting makes the folders and opens a temporary, Write fills it, and Close renames it
 * over the target, or deletes it once a Write has failed. The committed path may then pass to an
 * Aerie_FileFlusher, whose one thread syncs files and folders in batches, sharing its list with
 * the callers under a mutex.
 */
#include "online/adapters/platform/aerie_file.h"

#include "engine/platform/platform_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace Plinth
{
namespace
{

Aerie_File::WriteFaultHook s_faultHook = nullptr;
void* s_faultContext = nullptr;

std::atomic<uint64_t> s_syncsOnClosingThread{0};
std::atomic<uint64_t> s_syncsOnFlusher{0};
std::atomic<uint64_t> s_commits{0};
// Set by Run on the flusher's own thread; elsewhere it stays false, and that is how CountedSync
// picks its counter.
thread_local bool t_onFlusher = false;

// Every fsync of the online files goes through here, counted by the thread it holds up.
void CountedSync(int fd)
{
    (t_onFlusher ? s_syncsOnFlusher : s_syncsOnClosingThread).fetch_add(1, std::memory_order_relaxed);
    fsync(fd);
}

// The parent folders of a path, each 0700: they hold tokens and keys.
bool MakeParents(const std::string& path)
{
    // Starts at 1 to skip the root slash: /a/b/c.json makes /a, then /a/b, and not c.json itself.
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

// A worker's fsync of a file or folder by name; one that is gone by now needs none.
void SyncByName(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return;
    CountedSync(fd);
    close(fd);
}

} // namespace

Aerie_FileFlusher::~Aerie_FileFlusher()
{
    {
        // Set under the lock, or Run could miss it between its test and its sleep. The join waits
        // until the lock is released because Run needs the mutex to finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Aerie_FileFlusher::Add(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only waiting paths are compared: one whose batch is being synced now is queued again,
        // since that sync may have come too early for the new content.
        if (std::find(m_waiting.begin(), m_waiting.end(), path) == m_waiting.end())
            m_waiting.push_back(path);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void Aerie_FileFlusher::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An empty list is not enough, because Run empties it before the syncs begin; m_flushing
    // covers that time.
    m_idle.wait(lock, [this] { return m_waiting.empty() && !m_flushing; });
}

void Aerie_FileFlusher::Run()
{
    t_onFlusher = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        // Nothing waits here only when stopping, so paths added before the destructor are still
        // synced.
        if (m_waiting.empty())
            return;
        std::vector<std::string> batch;
        // The batch is taken and m_flushing set under one lock, so Drain cannot slip in between;
        // the lock is then dropped so Add does not wait for the disk.
        batch.swap(m_waiting);
        m_flushing = true;
        lock.unlock();
        // The files' bytes first, then the folders' entries that name them.
        std::vector<std::string> folders;
        for (const std::string& path : batch)
        {
            SyncByName(path, 0);
            const std::string folder = FolderOf(path);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        for (const std::string& folder : folders)
            SyncByName(folder, O_DIRECTORY);
        lock.lock();
        m_flushing = false;
        m_idle.notify_all();
    }
}

Aerie_FileSyncCounts Aerie_File::GetSyncCounts()
{
    Aerie_FileSyncCounts counts;
    counts.m_onClosingThread = s_syncsOnClosingThread.load(std::memory_order_relaxed);
    counts.m_onFlusher = s_syncsOnFlusher.load(std::memory_order_relaxed);
    counts.m_commits = s_commits.load(std::memory_order_relaxed);
    return counts;
}

void Aerie_File::SetWriteFaultHook(WriteFaultHook hook, void* context)
{
    s_faultHook = hook;
    s_faultContext = context;
}

Aerie_File::Aerie_File(int fd, std::string path, bool writing, Aerie_FileFlusher* flusher)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_flusher(flusher)
    , m_writing(writing)
{
}

Aerie_File::~Aerie_File()
{
    // A writer destroyed without Close is committed here too, unless a Write failed. After an
    // earlier Close this does nothing.
    Close();
}

Aerie_File* Aerie_File::OpenForReading(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Opening a folder for reading can succeed, so the kind is checked on the open descriptor.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return nullptr;
    }
    return new Aerie_File(fd, path, false, nullptr);
}

Aerie_File* Aerie_File::OpenForWriting(const std::string& path, Aerie_FileFlusher* flusher)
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
    // The mode given to open counts only for a new file; a leftover temporary would keep its own.
    fchmod(fd, 0600);
    return new Aerie_File(fd, path, true, flusher);
}

bool Aerie_File::Close()
{
    if (m_fd < 0)
        return false;
    const std::string temporary = TemporaryPathFor(m_path);
    bool committed = !m_failed;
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
    s_commits.fetch_add(1, std::memory_order_relaxed);
    // Comes after the rename, since the worker opens the file by its final name.
    if (m_flusher != nullptr)
        m_flusher->Add(m_path);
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
        // An error drops what was already read and returns 0; the end of the file gives a short
        // count instead.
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
    // If the hook answers 60 for 100, 60 bytes go out, the call returns 0 and the failure sticks,
    // so later writes are refused and Close deletes the temporary. The answer must not exceed
    // size.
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
    // From position 10 an offset of -30 lands on 0 instead of failing; a target past the end is
    // passed on as it is.
    if (target < 0)
        target = 0;
    return lseek(m_fd, static_cast<off_t>(target), SEEK_SET);
}

int64_t Aerie_File::Tell() const
{
    return m_fd < 0 ? -1 : static_cast<int64_t>(lseek(m_fd, 0, SEEK_CUR));
}

} // namespace Plinth
