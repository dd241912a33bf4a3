#pragma once

// A file of the online client on this machine. Reads go straight to the file; every write goes to
// a temporary file beside the target ("<name>.tmp", one per target, so a killed write leaves at most
// one stray that the next write replaces) and is renamed over the target at Close. A write that
// failed or came up short is thrown away at Close and never replaces good bytes. The rename alone
// survives a killed process; surviving a crash of the machine too costs an fsync, which is never
// made on the thread that closes the file: a durable file is handed to a flusher instead.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/client/platform/platform.h"

namespace Plinth
{

// The fsync calls the online files made in this process, by where they were made.
struct Aerie_FileSyncCounts
{
    uint64_t m_onClosingThread = 0;
    uint64_t m_onFlusher = 0;
    uint64_t m_commits = 0; // writes renamed over their target
};

// A worker that puts written files on the disk: each path handed over is fsynced, then its folder,
// every path and folder once however often it was handed over while the worker slept.
class Aerie_FileFlusher
{
public:
    Aerie_FileFlusher() = default;
    // Flushes what still waits.
    ~Aerie_FileFlusher();
    Aerie_FileFlusher(const Aerie_FileFlusher&) = delete;
    Aerie_FileFlusher& operator=(const Aerie_FileFlusher&) = delete;

    void Add(const std::string& path);
    // Returns once every path handed over before the call is on the disk.
    void Drain();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::string> m_waiting;
    bool m_flushing = false;
    bool m_stopping = false;
    std::thread m_thread; // started by the first Add
};

class Aerie_File : public Aerie::IPlatformFile
{
public:
    // The test's way to make the next writes fail as a full disk would: the hook is asked before each
    // write with the bytes about to go out and answers how many of them to write.
    using WriteFaultHook = uint32_t (*)(uint32_t size, void* context);
    static void SetWriteFaultHook(WriteFaultHook hook, void* context);

    // Null when the file cannot be opened; the path is already vetted by the platform.
    static Aerie_File* OpenForReading(const std::string& path);
    // With a flusher, the committed file is handed to it to be made durable; without, it is only
    // renamed into place.
    static Aerie_File* OpenForWriting(const std::string& path, Aerie_FileFlusher* flusher);

    static Aerie_FileSyncCounts GetSyncCounts();

    ~Aerie_File() override;

    bool Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    uint32_t Length() const override;
    uint32_t Read(uint32_t size, void* buffer, uint32_t capacity) override;
    uint32_t Write(uint32_t size, const void* data) override;
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() const override;

    static std::string TemporaryPathFor(const std::string& path) { return path + ".tmp"; }

private:
    Aerie_File(int fd, std::string path, bool writing, Aerie_FileFlusher* flusher);

    int m_fd = -1;
    std::string m_path;
    Aerie_FileFlusher* m_flusher = nullptr;
    bool m_writing = false;
    bool m_failed = false;
};

} // namespace Plinth
