#pragma once

// A package revision's zip archive, mounted read-only: entries found by their case-folded path,
// each read whole and checked against the revision definition before it is handed out. The list
// of mounted archives serves a path from the first archive, by priority, that holds it.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/platform/platform.h"

struct zip;

namespace Aerie
{

class Client;
class PackageRevision;

// An entry's bytes in memory, read only.
class ArchiveFile : public IPlatformFile
{
public:
    explicit ArchiveFile(std::string bytes);

    bool Close() override;
    bool IsOpen() const override { return m_open; }
    uint32_t Length() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Read(uint32_t size, void* buffer, uint32_t capacity) override;
    uint32_t Write(uint32_t, const void*) override { return 0; }
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() const override { return m_position; }

private:
    std::string m_bytes;
    int64_t m_position = 0;
    bool m_open = true;
};

class RevisionArchive : public RefCounted
{
public:
    // An entry stated larger than this is refused before anything is allocated for it.
    static constexpr uint32_t c_defaultMaxEntrySize = 64u * 1024u * 1024u;

    RevisionArchive(Client* client, PackageRevision* verifier);
    ~RevisionArchive() override;

    bool Open(const char* path, const char* prefix, const char* password);
    bool FileExists(const char* path) const;
    // 0xFFFFFFFF when absent.
    uint32_t FileSize(const char* path) const;
    // Mode 1 only; a new file with one reference for the caller, or null.
    IPlatformFile* OpenFile(const char* path, int32_t mode);

    void SetMaxEntrySize(uint32_t bytes) { m_maxEntrySize = bytes; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    uint32_t GetMountHash() const { return m_mountHash; }
    int32_t GetMountPriority() const { return m_mountPriority; }
    void SetMount(uint32_t hash, int32_t priority)
    {
        m_mountHash = hash;
        m_mountPriority = priority;
    }

private:
    struct Entry
    {
        uint32_t m_hash = 0;
        uint32_t m_size = 0;
        uint32_t m_index = 0;
        std::string m_name; // as the archive holds it, for entries that share a hash
    };

    const Entry* Find(const char* path) const;
    void Report(int32_t code, const char* format, const char* argument);
    void Close();

    Client* m_client;
    StrongPtr<PackageRevision> m_verifier;
    std::string m_path;
    std::string m_prefix;
    zip* m_archive = nullptr;
    std::vector<Entry> m_entries;
    uint32_t m_maxEntrySize = c_defaultMaxEntrySize;
    uint32_t m_mountHash = 0;
    int32_t m_mountPriority = 0;
};

class MountedArchiveList : public RefCounted
{
public:
    ~MountedArchiveList() override;

    void Add(RevisionArchive* archive, uint32_t mountHash, int32_t priority);
    void Remove(uint32_t mountHash);
    bool FileExists(const char* path) const;
    uint32_t FileSize(const char* path) const;
    IPlatformFile* OpenFile(const char* path, int32_t mode);
    size_t GetCount() const { return m_archives.size(); }

private:
    std::vector<StrongPtr<RevisionArchive>> m_archives;
};

// True when two entry paths name the same file: A-Z folded, "\" read as "/".
bool SameArchivePath(const char* a, const char* b);

} // namespace Aerie
