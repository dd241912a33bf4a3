#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plinth
{

// The application's shared cache of GET responses, kept in memory and in a folder of its own, which
// the engine's HTTP clients consult before they go to the network. A response is kept only for as
// long as its own headers say it stays fresh (Cache-Control max-age, else Expires against Date); one
// that says no-store, no-cache, names a Vary or gives no freshness at all is never kept. Each half
// holds at most its capacity in bytes and drops its least recently used entries to stay there.
class HttpUrlCache
{
public:
    struct Response
    {
        int m_code = 0;
        // As received, without line ends.
        std::vector<std::string> m_headerLines;
        std::vector<uint8_t> m_body;
    };
    // Seconds since the epoch.
    using Clock = int64_t (*)();

    HttpUrlCache(size_t memoryCapacity, size_t diskCapacity, const std::string& diskFolder, Clock clock = nullptr);
    ~HttpUrlCache();
    HttpUrlCache(const HttpUrlCache&) = delete;
    HttpUrlCache& operator=(const HttpUrlCache&) = delete;

    // The one the clients use; takes ownership and deletes the one it replaces. Null removes it.
    static void SetShared(HttpUrlCache* cache);
    static HttpUrlCache* GetShared();

    // A fresh stored response for the URL; a stale one is dropped.
    bool Lookup(const std::string& url, Response& out);
    // Keeps a 200 response whose headers allow it; otherwise forgets what was kept for the URL.
    void Store(const std::string& url, const Response& response);
    void Remove(const std::string& url);
    // Forgets every stored response, in memory and in the folder.
    void RemoveAll();

    size_t GetMemoryCapacity() const { return m_memoryCapacity; }
    size_t GetDiskCapacity() const { return m_diskCapacity; }
    const std::string& GetDiskFolder() const { return m_folder; }
    size_t GetCurrentMemoryUsage() const;
    size_t GetCurrentDiskUsage();

    // How many seconds a response with these header lines stays fresh from `now`; negative when
    // it must not be kept.
    static int64_t FreshnessSeconds(const std::vector<std::string>& headerLines, int64_t now);

private:
    struct Entry
    {
        std::string m_url;
        int64_t m_expires = 0;
        Response m_response;
        size_t m_size = 0;
    };
    struct DiskEntry
    {
        std::string m_file;
        size_t m_size = 0;
    };

    int64_t Now() const;
    void RemoveLocked(const std::string& url);
    void KeepInMemory(Entry&& entry);
    void KeepOnDisk(const Entry& entry);
    bool ReadFromDisk(const std::string& url, Entry& out);
    void ScanDisk();
    std::string FileFor(const std::string& url) const;

    const size_t m_memoryCapacity;
    const size_t m_diskCapacity;
    const std::string m_folder;
    const Clock m_clock;

    mutable std::mutex m_mutex;
    // Most recently used first.
    std::list<Entry> m_memory;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_memoryIndex;
    size_t m_memoryUsed = 0;
    bool m_diskScanned = false;
    // Most recently used first, by file name.
    std::list<DiskEntry> m_disk;
    size_t m_diskUsed = 0;
};

} // namespace Plinth
