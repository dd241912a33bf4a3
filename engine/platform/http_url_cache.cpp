/*
 * Stores HTTP responses by URL in two tiers, a list in memory and one file per entry in a folder,
 * until the time their headers give. Store works out the expiry once, writes the file and then
 * hands the entry to memory; Lookup tries memory, then the folder, and brings a disk hit back into
 * memory. The public methods that touch entries take m_mutex, which is not recursive, and the
 * private helpers rely on it being held already. Both tiers evict from the back of their list,
 * guided by byte totals that must move with every insert and erase.
 */
#include "engine/platform/http_url_cache.h"

#include "engine/platform/http_request.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace Plinth
{
namespace
{
HttpUrlCache* g_shared = nullptr;

// An entry file: magic, status, expiry, then the URL, the header lines and the body, each behind
// its length. Native byte order: the folder never leaves the machine.
constexpr char c_magic[4] = {'P', 'U', 'C', '1'};
// ScanDisk knows entry files by this ending behind 16 characters, so after a change here the files
// written before would no longer be counted.
constexpr const char* c_suffix = ".cache";
// Checked on writing as well as on reading, so no file is written that would be refused for its
// line count, and a damaged count cannot drive a long loop.
constexpr size_t c_maxHeaderLines = 1024;

int64_t WallClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The result names the entry's file, so a change to it would orphan the files already in a folder.
// Two URLs can share a hash, which is why ReadFromDisk compares the URL stored inside the file.
uint64_t NameHash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// -1 when the text is no HTTP date.
int64_t ParseHttpDate(const std::string& text)
{
    std::tm parts{};
    // Text behind the seconds, such as "GMT", is not looked at; timegm then takes the fields as
    // UTC whatever the local time zone.
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &parts);
    if (end == nullptr)
        return -1;
    return static_cast<int64_t>(timegm(&parts));
}

// False when the text is not a whole non-negative number.
bool ParseSeconds(const std::string& text, int64_t& out)
{
    // At most 18 digits, so the value stays below 10^18 and still fits int64_t when the current
    // time is added to it. A sign or a blank is refused too, and out is then left as it was.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

void PutU32(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

void PutBytes(std::string& out, const void* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    out.append(static_cast<const char*>(data), size);
}

// Reads behind a cursor, never past the end.
struct Reader
{
    // Only a reference, so the string must outlive the reader.
    const std::string& bytes;
    size_t at = 0;

    bool Take(void* out, size_t size)
    {
        // The cursor never passes the end, so this subtraction cannot wrap, while at + size could.
        if (size > bytes.size() - at)
            return false;
        std::memcpy(out, bytes.data() + at, size);
        at += size;
        return true;
    }
    bool TakeU32(uint32_t& out) { return Take(&out, sizeof(out)); }
    bool TakeText(std::string& out)
    {
        uint32_t size = 0;
        // The length is checked before use, so a damaged one cannot make assign read past the end.
        // On failure the cursor may already stand behind the length, so the caller has to stop at
        // the first false.
        if (!TakeU32(size) || size > bytes.size() - at)
            return false;
        out.assign(bytes.data() + at, size);
        at += size;
        return true;
    }
};
} // namespace

HttpUrlCache::HttpUrlCache(size_t memoryCapacity, size_t diskCapacity, const std::string& diskFolder, Clock clock)
    : m_memoryCapacity(memoryCapacity), m_diskCapacity(diskCapacity), m_folder(diskFolder),
      m_clock(clock != nullptr ? clock : &WallClock)
{
}

HttpUrlCache::~HttpUrlCache()
{
    // Keeps GetShared from handing out a deleted cache when the shared one is destroyed directly.
    if (g_shared == this)
        g_shared = nullptr;
}

void HttpUrlCache::SetShared(HttpUrlCache* cache)
{
    // The new pointer is in place before the delete, so the old cache's destructor no longer finds
    // itself shared and leaves g_shared alone. A pointer taken earlier from GetShared dangles once
    // its cache is replaced, so its users must be done with it first.
    HttpUrlCache* old = g_shared;
    g_shared = cache;
    if (old != cache)
        delete old;
}

HttpUrlCache* HttpUrlCache::GetShared()
{
    return g_shared;
}

int64_t HttpUrlCache::Now() const
{
    return m_clock();
}

// Max-age wins over Expires in whatever order they come. With max-age=600 and an Age of 100, 500
// seconds remain; without max-age, an Expires 300 seconds after Date and an Age of 50 leave 250.
int64_t HttpUrlCache::FreshnessSeconds(const std::vector<std::string>& headerLines, int64_t now)
{
    bool hasMaxAge = false;
    int64_t maxAge = 0;
    int64_t age = 0;
    int64_t date = -1;
    int64_t expires = -1;
    bool hasExpires = false;
    std::string name;
    std::string value;
    for (const std::string& line : headerLines)
    {
        if (!Http::SplitHeaderLine(line.data(), line.size(), name, value))
            continue;
        if (strcasecmp(name.c_str(), "Cache-Control") == 0 || strcasecmp(name.c_str(), "Pragma") == 0)
        {
            size_t start = 0;
            // The last directive sets start to size() + 1, which ends the loop.
            while (start <= value.size())
            {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos)
                    comma = value.size();
                const std::string directive = Trimmed(value.substr(start, comma - start));
                start = comma + 1;
                if (strcasecmp(directive.c_str(), "no-store") == 0 || strcasecmp(directive.c_str(), "no-cache") == 0)
                    return -1;
                if (strncasecmp(directive.c_str(), "max-age=", 8) == 0)
                {
                    // A malformed max-age makes the response stale, as though it said 0.
                    if (!ParseSeconds(Trimmed(directive.substr(8)), maxAge))
                        maxAge = 0;
                    hasMaxAge = true;
                }
            }
        }
        else if (strcasecmp(name.c_str(), "Vary") == 0)
        {
            // The stored response would stand for requests it may not answer.
            if (!Trimmed(value).empty())
                return -1;
        }
        else if (strcasecmp(name.c_str(), "Age") == 0)
        {
            if (!ParseSeconds(Trimmed(value), age))
                age = 0;
        }
        else if (strcasecmp(name.c_str(), "Date") == 0)
            date = ParseHttpDate(value);
        else if (strcasecmp(name.c_str(), "Expires") == 0)
        {
            hasExpires = true;
            expires = ParseHttpDate(value);
        }
    }
    // Expires is measured against the sender's own Date where there is one, so a difference
    // between its clock and ours does not change the lifetime.
    int64_t fresh = -1;
    if (hasMaxAge)
        fresh = maxAge - age;
    else if (hasExpires)
        fresh = expires < 0 ? -1 : expires - (date >= 0 ? date : now) - age;
    // Nothing left counts as stale, so 0 is answered as -1 too.
    return fresh > 0 ? fresh : -1;
}

// A memory hit does not touch the disk list, whose order stays as it was. An entry is stale from
// the very second it expires: with m_expires at 1000 it is given out at 999 but not at 1000.
bool HttpUrlCache::Lookup(const std::string& url, Response& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = Now();
    auto found = m_memoryIndex.find(url);
    if (found != m_memoryIndex.end())
    {
        if (found->second->m_expires <= now)
        {
            // Takes the file along as well, or the next Lookup would read the same stale entry
            // from disk.
            RemoveLocked(url);
            return false;
        }
        // splice relinks the node without copying it, so the iterator in m_memoryIndex stays
        // valid.
        m_memory.splice(m_memory.begin(), m_memory, found->second);
        out = found->second->m_response;
        return true;
    }
    Entry entry;
    if (!ReadFromDisk(url, entry))
        return false;
    if (entry.m_expires <= now)
    {
        RemoveLocked(url);
        return false;
    }
    // Copied before the next line moves the entry away.
    out = entry.m_response;
    KeepInMemory(std::move(entry));
    return true;
}

void HttpUrlCache::Store(const std::string& url, const Response& response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Comes before the checks, so a response that may not be kept still displaces the older one.
    // It also gives KeepInMemory and KeepOnDisk what they count on: no entry for this URL yet.
    RemoveLocked(url);
    if (response.m_code != 200)
        return;
    const int64_t now = Now();
    const int64_t fresh = FreshnessSeconds(response.m_headerLines, now);
    if (fresh <= 0)
        return;
    Entry entry;
    entry.m_url = url;
    entry.m_expires = now + fresh;
    entry.m_response = response;
    // Counts the text and the body but not the containers' own overhead, so real memory use runs
    // above this figure.
    entry.m_size = url.size() + response.m_body.size();
    for (const std::string& line : response.m_headerLines)
        entry.m_size += line.size();
    // Disk goes first because KeepInMemory empties the entry. Each tier may turn it down by its
    // own capacity without affecting the other.
    KeepOnDisk(entry);
    KeepInMemory(std::move(entry));
}

void HttpUrlCache::Remove(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RemoveLocked(url);
}

size_t HttpUrlCache::GetCurrentMemoryUsage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memoryUsed;
}

size_t HttpUrlCache::GetCurrentDiskUsage()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The folder may hold files from an earlier run, which enter m_diskUsed only through the scan.
    ScanDisk();
    return m_diskUsed;
}

void HttpUrlCache::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_memory.clear();
    m_memoryIndex.clear();
    m_memoryUsed = 0;
    if (m_folder.empty())
        return;
    // Without the scan, files from an earlier run would not be listed and would survive.
    ScanDisk();
    for (const DiskEntry& entry : m_disk)
    {
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(m_folder) / entry.m_file, error);
    }
    m_disk.clear();
    m_diskUsed = 0;
}

// The url must not refer to the stored entry's own m_url, since it is read again for the file name
// after that entry is erased. The file is found by name alone, so one that belongs to another URL
// with the same hash goes too.
void HttpUrlCache::RemoveLocked(const std::string& url)
{
    auto found = m_memoryIndex.find(url);
    if (found != m_memoryIndex.end())
    {
        m_memoryUsed -= found->second->m_size;
        m_memory.erase(found->second);
        m_memoryIndex.erase(found);
    }
    if (m_folder.empty())
        return;
    ScanDisk();
    const std::string file = FileFor(url);
    for (auto it = m_disk.begin(); it != m_disk.end(); ++it)
    {
        if (it->m_file != file)
            continue;
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(m_folder) / file, error);
        m_diskUsed -= it->m_size;
        m_disk.erase(it);
        break;
    }
}

void HttpUrlCache::KeepInMemory(Entry&& entry)
{
    // Too large even for an empty cache, so the other entries are not thrown out in vain.
    if (entry.m_size > m_memoryCapacity)
        return;
    // With a capacity of 100, 80 in use and 30 to come, dropping a last entry of 25 leaves 55, and
    // the new total is 85. The index entry is erased before the node, as its key is read from
    // there.
    while (!m_memory.empty() && m_memoryUsed + entry.m_size > m_memoryCapacity)
    {
        m_memoryUsed -= m_memory.back().m_size;
        m_memoryIndex.erase(m_memory.back().m_url);
        m_memory.pop_back();
    }
    m_memoryUsed += entry.m_size;
    // The key is copied because the entry is moved into the list before the index is filled.
    const std::string url = entry.m_url;
    m_memory.push_front(std::move(entry));
    m_memoryIndex[url] = m_memory.begin();
}

std::string HttpUrlCache::FileFor(const std::string& url) const
{
    char name[32];
    std::snprintf(name, sizeof(name), "%016llx", static_cast<unsigned long long>(NameHash(url)));
    return std::string(name) + c_suffix;
}

void HttpUrlCache::ScanDisk()
{
    if (m_diskScanned || m_folder.empty())
        return;
    // Set before the folder is read, so a missing or unreadable folder is not tried again. From
    // here on the methods that write and delete files keep m_disk and m_diskUsed up to date.
    m_diskScanned = true;
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, DiskEntry>> found;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // Passes over foreign files and over ".tmp" files left by an interrupted write.
        if (name.size() != 16 + std::strlen(c_suffix) || name.compare(16, std::string::npos, c_suffix) != 0 ||
            !it->is_regular_file(error))
            continue;
        DiskEntry entry{name, static_cast<size_t>(it->file_size(error))};
        found.emplace_back(it->last_write_time(error), entry);
    }
    // The order of use is not stored anywhere, so after a restart the latest write time stands in
    // for it.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [time, entry] : found)
    {
        m_diskUsed += entry.m_size;
        m_disk.push_back(entry);
    }
}

void HttpUrlCache::KeepOnDisk(const Entry& entry)
{
    if (m_folder.empty())
        return;
    std::string bytes(c_magic, sizeof(c_magic));
    PutU32(bytes, static_cast<uint32_t>(entry.m_response.m_code));
    bytes.append(reinterpret_cast<const char*>(&entry.m_expires), sizeof(entry.m_expires));
    PutBytes(bytes, entry.m_url.data(), entry.m_url.size());
    PutU32(bytes, static_cast<uint32_t>(entry.m_response.m_headerLines.size()));
    for (const std::string& line : entry.m_response.m_headerLines)
        PutBytes(bytes, line.data(), line.size());
    PutBytes(bytes, entry.m_response.m_body.data(), entry.m_response.m_body.size());
    // The whole file counts against the capacity, magic and lengths included.
    if (bytes.size() > m_diskCapacity || entry.m_response.m_headerLines.size() > c_maxHeaderLines)
        return;

    ScanDisk();
    namespace fs = std::filesystem;
    std::error_code error;
    while (!m_disk.empty() && m_diskUsed + bytes.size() > m_diskCapacity)
    {
        fs::remove(fs::path(m_folder) / m_disk.back().m_file, error);
        m_diskUsed -= m_disk.back().m_size;
        m_disk.pop_back();
    }
    fs::create_directories(m_folder, error);
    const std::string file = FileFor(entry.m_url);
    const fs::path final = fs::path(m_folder) / file;
    const fs::path temporary = fs::path(m_folder) / (file + ".tmp");
    {
        // The stream is closed at the end of this block, before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            out.close();
            fs::remove(temporary, error);
            return;
        }
    }
    // Replaced whole, so a crash leaves the old entry or the new one.
    fs::rename(temporary, final, error);
    if (error)
    {
        fs::remove(temporary, error);
        return;
    }
    // Store has already unlisted this file name through RemoveLocked, so it cannot stand in the
    // list twice.
    m_disk.push_front(DiskEntry{file, bytes.size()});
    m_diskUsed += bytes.size();
}

// Does not judge the expiry, which is left to Lookup. On failure out may be partly filled and must
// be thrown away.
bool HttpUrlCache::ReadFromDisk(const std::string& url, Entry& out)
{
    if (m_folder.empty())
        return false;
    ScanDisk();
    const std::string file = FileFor(url);
    auto listed = std::find_if(m_disk.begin(), m_disk.end(), [&](const DiskEntry& e) { return e.m_file == file; });
    if (listed == m_disk.end())
        return false;
    std::ifstream in(std::filesystem::path(m_folder) / file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader reader{bytes};
    char magic[4];
    uint32_t code = 0;
    uint32_t lines = 0;
    std::string storedUrl;
    std::string body;
    // Reads the fields in the order KeepOnDisk writes them and stops at the first failure; the two
    // must change together.
    bool ok = reader.Take(magic, sizeof(magic)) && std::memcmp(magic, c_magic, sizeof(magic)) == 0 &&
              reader.TakeU32(code) && reader.Take(&out.m_expires, sizeof(out.m_expires)) &&
              reader.TakeText(storedUrl) && reader.TakeU32(lines) && lines <= c_maxHeaderLines;
    for (uint32_t i = 0; ok && i < lines; ++i)
    {
        std::string line;
        ok = reader.TakeText(line);
        out.m_response.m_headerLines.push_back(std::move(line));
    }
    // Bytes left over behind the body count as damage too.
    ok = ok && reader.TakeText(body) && reader.at == bytes.size();
    // Another URL with the same file name, or a damaged file: not this URL's answer.
    if (!ok || storedUrl != url)
    {
        // A sound file that holds another URL stays, as it is still good for that one.
        if (!ok)
        {
            std::error_code error;
            std::filesystem::remove(std::filesystem::path(m_folder) / file, error);
            m_diskUsed -= listed->m_size;
            m_disk.erase(listed);
        }
        return false;
    }
    m_disk.splice(m_disk.begin(), m_disk, listed);
    out.m_url = url;
    out.m_response.m_code = static_cast<int>(code);
    out.m_response.m_body.assign(body.begin(), body.end());
    // The file's size, so a disk hit weighs more in memory than the same entry fresh from Store:
    // 100 bytes of content with three header lines make 100 + 28 + 3 * 4 = 140.
    out.m_size = bytes.size();
    return true;
}

} // namespace Plinth
