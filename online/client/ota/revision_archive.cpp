#include "online/client/ota/revision_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <zip.h>

#include "online/client/client.h"
#include "online/client/crypto/hash.h"
#include "online/client/json/json_value.h"
#include "online/client/ota/package_registry.h"

namespace Aerie
{

namespace
{

constexpr size_t c_messageSize = 1024;

char Fold(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c == '\\' ? '/' : c;
}

} // namespace

bool SameArchivePath(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Fold(*a) != Fold(*b))
            return false;
    return *a == *b;
}

// ---------------------------------------------------------------------------------------------------

ArchiveFile::ArchiveFile(std::string bytes)
    : m_bytes(std::move(bytes))
{
}

bool ArchiveFile::Close()
{
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_open = false;
    m_position = 0;
    return true;
}

uint32_t ArchiveFile::Read(uint32_t size, void* buffer, uint32_t capacity)
{
    if (!m_open || buffer == nullptr)
        return 0;
    const int64_t left = static_cast<int64_t>(m_bytes.size()) - m_position;
    const uint32_t count = static_cast<uint32_t>(std::max<int64_t>(0, std::min<int64_t>({size, capacity, left})));
    std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return count;
}

int64_t ArchiveFile::Seek(int64_t offset, int32_t origin)
{
    int64_t base = m_position;
    if (origin == FILESEEK_SET)
        base = 0;
    else if (origin == FILESEEK_END)
        base = static_cast<int64_t>(m_bytes.size());
    else if (origin != FILESEEK_CURRENT)
        return m_position;
    m_position = std::max<int64_t>(0, base + offset);
    return m_position;
}

// ---------------------------------------------------------------------------------------------------

RevisionArchive::RevisionArchive(Client* client, PackageRevision* verifier)
    : m_client(client)
    , m_verifier(verifier)
{
}

RevisionArchive::~RevisionArchive()
{
    Close();
}

void RevisionArchive::Close()
{
    if (m_archive != nullptr)
        zip_discard(m_archive);
    m_archive = nullptr;
    m_entries.clear();
}

void RevisionArchive::Report(int32_t code, const char* format, const char* argument)
{
    char message[c_messageSize];
    std::snprintf(message, sizeof message, format, argument);
    JsonValue meta;
    meta["errorcode"] = code;
    meta["errormsg"] = message;
    meta["file"] = m_path.c_str();
    m_client->TrackEvent("aerie.file_system.error", meta);
}

bool RevisionArchive::Open(const char* path, const char* prefix, const char* password)
{
    Close();
    m_path = path != nullptr ? path : "";
    m_prefix = prefix != nullptr ? prefix : "";
    int error = 0;
    m_archive = zip_open(m_path.c_str(), ZIP_RDONLY, &error);
    if (m_archive == nullptr)
    {
        char message[c_messageSize];
        std::snprintf(message, sizeof message, "failed to open zip file '%s' - Error: %d", m_path.c_str(), error);
        Report(2200, "%s", message);
        return false;
    }
    zip_set_default_password(m_archive, password);
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (name == nullptr || zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            continue;
        Entry entry;
        entry.m_hash = HashPathNoCase(name);
        // A size past 32 bits cannot be read whole; it is kept as the largest so the limit refuses it.
        entry.m_size = (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size <= 0xFFFFFFFEu
                           ? static_cast<uint32_t>(stat.size)
                           : 0xFFFFFFFEu;
        entry.m_index = static_cast<uint32_t>(i);
        entry.m_name = name;
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty())
    {
        Report(2202, "zip file '%s' has no entries", m_path.c_str());
        Close();
        return false;
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.m_hash < b.m_hash; });
    return true;
}

const RevisionArchive::Entry* RevisionArchive::Find(const char* path) const
{
    if (path == nullptr || m_entries.empty())
        return nullptr;
    const std::string full = m_prefix + path;
    const uint32_t hash = HashPathNoCase(full.c_str());
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                               [](const Entry& entry, uint32_t value) { return entry.m_hash < value; });
    // Names that share a hash are told apart by the names themselves.
    for (; it != m_entries.end() && it->m_hash == hash; ++it)
        if (SameArchivePath(it->m_name.c_str(), full.c_str()))
            return &*it;
    return nullptr;
}

bool RevisionArchive::FileExists(const char* path) const
{
    return Find(path) != nullptr;
}

uint32_t RevisionArchive::FileSize(const char* path) const
{
    const Entry* entry = Find(path);
    return entry != nullptr ? entry->m_size : 0xFFFFFFFFu;
}

IPlatformFile* RevisionArchive::OpenFile(const char* path, int32_t mode)
{
    if (mode != FILEMODE_READ || m_archive == nullptr)
        return nullptr;
    const Entry* entry = Find(path);
    if (entry == nullptr)
        return nullptr;
    if (entry->m_size > m_maxEntrySize)
    {
        Report(2201, "data for zip file '%s' was not read in full", m_path.c_str());
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(m_archive, entry->m_index, 0);
    if (file == nullptr)
    {
        Report(2201, "data for zip file '%s' was not read in full", m_path.c_str());
        return nullptr;
    }
    std::string bytes(entry->m_size, '\0');
    zip_int64_t total = 0;
    while (total < static_cast<zip_int64_t>(bytes.size()))
    {
        const zip_int64_t read = zip_fread(file, bytes.data() + total, bytes.size() - static_cast<size_t>(total));
        if (read <= 0)
            break;
        total += read;
    }
    zip_fclose(file);
    if (total != static_cast<zip_int64_t>(bytes.size()))
    {
        Report(2201, "data for zip file '%s' was not read in full", m_path.c_str());
        return nullptr;
    }
    if (!m_verifier || !m_verifier->VerifyFile(path, bytes.data(), static_cast<uint32_t>(bytes.size())))
    {
        Report(2202, "data for zip file '%s' could not be verified", m_path.c_str());
        return nullptr;
    }
    ArchiveFile* opened = new ArchiveFile(std::move(bytes));
    opened->AddRef();
    return opened;
}

// ---------------------------------------------------------------------------------------------------

MountedArchiveList::~MountedArchiveList()
{
    m_archives.clear();
}

void MountedArchiveList::Add(RevisionArchive* archive, uint32_t mountHash, int32_t priority)
{
    if (archive == nullptr)
        return;
    archive->SetMount(mountHash, priority);
    auto it = std::find_if(m_archives.begin(), m_archives.end(),
                           [priority](const StrongPtr<RevisionArchive>& other) { return other->GetMountPriority() < priority; });
    m_archives.insert(it, StrongPtr<RevisionArchive>(archive));
}

void MountedArchiveList::Remove(uint32_t mountHash)
{
    auto it = std::find_if(m_archives.begin(), m_archives.end(),
                           [mountHash](const StrongPtr<RevisionArchive>& archive) { return archive->GetMountHash() == mountHash; });
    if (it != m_archives.end())
        m_archives.erase(it);
}

bool MountedArchiveList::FileExists(const char* path) const
{
    for (const auto& archive : m_archives)
        if (archive->FileExists(path))
            return true;
    return false;
}

uint32_t MountedArchiveList::FileSize(const char* path) const
{
    for (const auto& archive : m_archives)
        if (archive->FileExists(path))
            return archive->FileSize(path);
    return 0xFFFFFFFFu;
}

IPlatformFile* MountedArchiveList::OpenFile(const char* path, int32_t mode)
{
    for (const auto& archive : m_archives)
        if (IPlatformFile* file = archive->OpenFile(path, mode))
            return file;
    return nullptr;
}

} // namespace Aerie
