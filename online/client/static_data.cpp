/*
 * Keeps the signed static data files in use, one for each kind, and a state file that remembers
 * the data version and where each kind's file lies. Loading restores the remembered set, or falls
 * back to the offline set when the version differs or a needed file fails. An update collects the
 * announced files and their signatures beside the set in use and replaces files only once all have
 * arrived and loaded. Load must run first, because it builds the name lookup and the state file
 * that the other steps rely on.
 */
#include "online/client/static_data.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/digest.h"
#include "online/client/download_manager.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

namespace
{

constexpr const char* c_stateFile = "StaticData.json";
constexpr const char* c_offlineSuffix = ".offline";
constexpr const char* c_errorEvent = "aerie.static_data.error";

// Both tables are indexed by kind, so their order must match the enumeration. An entry may differ
// from its partner below only in letter case: member names are looked up through KindOf, whose map
// is built from these names.
constexpr const char* c_kindNames[STATICDATAKIND_COUNT] = {
    "Catalogue",  "Items",         "Categories",   "Scripts",     "Currencies", "PaymentProviders",
    "Achievements", "Leaderboards", "Settings",    "OfflineInfo", "ItemGroups", "CloudObjects",
    "Challenges", "Actions",       "ObjectSets",   "System",      "OtaPackages",
};
constexpr const char* c_memberNames[STATICDATAKIND_COUNT] = {
    "catalogue",  "items",         "categories",   "scripts",     "currencies", "paymentProviders",
    "achievements", "leaderboards", "settings",    "offlineInfo", "itemGroups", "cloudObjects",
    "challenges", "actions",       "objectSets",   "system",      "otaPackages",
};

// Only the letters A to Z change, so the result does not depend on the locale. The text must not
// be null.
std::string Lower(const char* text)
{
    std::string lower = text;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// A member of an object, or null; never adds one.
IValue* FindMember(IValue& value, const char* name)
{
    if (!value.IsObject() || !value.HasMember(name))
        return nullptr;
    return value.GetMember(name);
}

std::string Sha1Hex(const std::string& text)
{
    uint8_t digest[Sha1::c_digestSize];
    Sha1 sha;
    sha.Init();
    sha.Update(text.data(), static_cast<uint32_t>(text.size()));
    sha.Final(digest);
    // Each byte becomes two digits, so 10 is written as 0a. Every snprintf also writes a
    // terminator that the next one overwrites; the extra character makes room for the last.
    char hex[2 * Sha1::c_digestSize + 1];
    for (uint32_t i = 0; i < Sha1::c_digestSize; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 2 * Sha1::c_digestSize);
}

} // namespace

const char* GetStaticDataKindName(int32_t kind)
{
    return kind >= 0 && kind < STATICDATAKIND_COUNT ? c_kindNames[kind] : "Count";
}

const char* GetStaticDataMemberName(int32_t kind)
{
    return kind >= 0 && kind < STATICDATAKIND_COUNT ? c_memberNames[kind] : "";
}

IValue* GetStaticDocumentData(SignedJsonFile& file)
{
    return FindMember(file.GetRoot(), "data");
}

StaticDataSystem::StaticDataSystem(Client* client)
    : m_client(client)
{
}

StaticDataSystem::~StaticDataSystem() = default;

// Ignores case and answers STATICDATAKIND_COUNT for a null or unknown name. Until Load has filled
// the map, every name is unknown.
int32_t StaticDataSystem::KindOf(const char* name) const
{
    if (name == nullptr)
        return STATICDATAKIND_COUNT;
    const auto found = m_kindNames.find(Lower(name));
    return found != m_kindNames.end() ? found->second : STATICDATAKIND_COUNT;
}

// The pointer is borrowed and lasts only while the file stays in the set, unless the caller adds a
// reference. Null means that the set has no file of this kind.
SignedJsonFile* StaticDataSystem::GetFile(int32_t kind) const
{
    const auto found = m_files.find(kind);
    return found != m_files.end() ? found->second.Get() : nullptr;
}

IValue& StaticDataSystem::Current()
{
    return *m_stateFile->GetDataObject().GetObjectMember("current");
}

void StaticDataSystem::ReportError(int32_t code, const char* text)
{
    JsonValue meta;
    meta["errorcode"] = code;
    meta["errormsg"] = text;
    m_client->TrackEvent(c_errorEvent, meta);
}

void StaticDataSystem::Load()
{
    m_kindNames.clear();
    for (int32_t kind = 0; kind < STATICDATAKIND_COUNT; ++kind)
        m_kindNames[Lower(c_kindNames[kind])] = kind;
    m_stateFile = m_client->CreateJsonFile(m_client->GetStoragePath(c_stateFile).c_str());
    m_stateFile->Load();
    // The empty set's hash until a set loads.
    RecomputeHash();
    CheckVersion();
}

void StaticDataSystem::CheckVersion()
{
    if (!m_stateFile)
        return;
    IValue& data = m_stateFile->GetDataObject();
    IValue* version = FindMember(data, "version");
    // A set saved under another data version is not used, even if all its files are still there. A
    // missing version counts as a different one.
    if (version == nullptr || !version->IsString() ||
        std::string(version->AsString("")) != m_client->GetStaticDataVersion())
    {
        // The reset loads the offline set itself when it may.
        ResetToOffline();
        return;
    }
    IValue* current = FindMember(data, "current");
    IValue* infoPath = current != nullptr ? FindMember(*current, "offlineInfo") : nullptr;
    std::vector<std::string> names;
    if (infoPath == nullptr || !infoPath->IsString() || !ReadOfflineInfo(infoPath->AsString(""), names))
    {
        ResetToOffline();
        return;
    }

    // All or nothing: the first file that fails ends the load and the offline set takes over.
    names.insert(names.begin(), c_memberNames[STATICDATAKIND_OFFLINE_INFO]);
    std::map<int32_t, StrongPtr<SignedJsonFile>> files;
    std::vector<int32_t> kinds;
    for (const std::string& name : names)
    {
        const int32_t kind = KindOf(name.c_str());
        if (kind == STATICDATAKIND_COUNT)
        {
            Log("static data: the offline info lists an unknown kind \"%s\"; it is skipped", name.c_str());
            continue;
        }
        IValue* path = FindMember(*current, name.c_str());
        StrongPtr<SignedJsonFile> file;
        if (path != nullptr && path->IsString())
            file = m_client->CreateSignedJsonFile(path->AsString(""));
        if (!file || !file->Load())
        {
            Log("static data: the current file of %s does not load; the offline set is restored", name.c_str());
            ResetToOffline();
            return;
        }
        // The offline info may list a name twice, or list itself. The test comes before the
        // assignment so that each kind is handed on once.
        if (files.count(kind) == 0)
            kinds.push_back(kind);
        files[kind] = file;
    }
    // Until this swap the files in use are untouched, so a failed load does not leave a mixed set.
    // The replaced files are held by the local map until the function returns.
    m_files.swap(files);
    RecomputeHash();
    m_client->ApplyStaticData(kinds);
    m_reloadAllowed = true;
}

void StaticDataSystem::ResetToOffline()
{
    IValue& data = m_stateFile->GetDataObject();
    // Writing the client's version here lets the next CheckVersion pass its version test and go on
    // to the paths below.
    data["version"] = m_client->GetStaticDataVersion();
    // A fresh "current": members of a downloaded set the offline set does not have must not stay.
    if (data.HasMember("current"))
        data.RemoveMember("current");
    IValue& current = *data.GetObjectMember("current");
    const std::string infoPath = std::string(c_memberNames[STATICDATAKIND_OFFLINE_INFO]) + c_offlineSuffix;
    // Offline paths are the member name plus the suffix, so items is stored as items.offline. If
    // the offline info cannot be read, this path is the only one saved.
    current["offlineInfo"] = infoPath.c_str();
    std::vector<std::string> names;
    if (ReadOfflineInfo(infoPath.c_str(), names))
    {
        for (const std::string& name : names)
            current[name.c_str()] = (name + c_offlineSuffix).c_str();
    }
    m_stateFile->Save();
    if (m_reloadAllowed)
    {
        // Cleared before the call to keep the recursion finite: if the offline set fails as well,
        // the nested reset finds the flag false and returns after saving. A complete load sets it
        // again.
        m_reloadAllowed = false;
        CheckVersion();
    }
}

bool StaticDataSystem::ReadOfflineInfo(const char* path, std::vector<std::string>& names)
{
    names.clear();
    StrongPtr<SignedJsonFile> file = m_client->CreateSignedJsonFile(path);
    IValue* data = file->Load() ? GetStaticDocumentData(*file) : nullptr;
    IValue* files = data ? FindMember(*data, "files") : nullptr;
    IValue* version = data ? FindMember(*data, "version") : nullptr;
    // Both the file list and a version string must be present, although the version's value is not
    // used here. On failure the names are left empty.
    if (files == nullptr || !files->IsArray() || version == nullptr || !version->IsString())
    {
        ReportError(1000, "failed to load the offlineInfo file");
        return false;
    }
    for (uint32_t i = 0; i < files->Size(); ++i)
    {
        IValue* entry = files->GetAt(i);
        if (entry != nullptr && entry->IsString())
            names.emplace_back(entry->AsString(""));
    }
    return true;
}

void StaticDataSystem::ComputeHash(std::string& out) const
{
    std::vector<std::string> hashes;
    hashes.reserve(m_files.size());
    for (const auto& [kind, file] : m_files)
        hashes.emplace_back(file->GetHash());
    // Sorting makes the result depend on the files alone and not on the order of their kinds: b2
    // and a1 are joined as a1b2 whichever comes first.
    std::sort(hashes.begin(), hashes.end());
    std::string joined;
    for (const std::string& hash : hashes)
        joined += hash;
    out = Sha1Hex(joined);
}

void StaticDataSystem::RecomputeHash()
{
    ComputeHash(m_currentHash);
}

void StaticDataSystem::StartUpdate(const char* hash, const char* baseUrl, IValue& hashTable)
{
    const std::string announced = hash != nullptr ? hash : "";
    // Announcing the set in use or the one already being fetched again starts nothing. A different
    // hash replaces the pending set, whose remaining downloads may still finish later.
    if (announced == m_currentHash || announced == m_pendingHash)
        return;
    m_pendingHash = announced;
    m_pendingFiles.clear();
    std::string base = baseUrl != nullptr ? baseUrl : "";
    // A base of cdn/sets becomes cdn/sets/, so the file name can simply be appended.
    if (base.empty() || base.back() != '/')
        base += '/';

    // The names are kept apart from the pending records because a download that completes at once
    // can clear those records while the loop below still runs.
    std::vector<std::string> names;
    if (hashTable.IsObject())
    {
        for (uint32_t i = 0; i < hashTable.Size(); ++i)
        {
            IValue* key = hashTable.GetMemberName(i);
            IValue* value = hashTable.GetMemberAt(i);
            if (key == nullptr || value == nullptr || !key->IsString() || !value->IsString())
                continue;
            const int32_t kind = KindOf(key->AsString(""));
            if (kind == STATICDATAKIND_COUNT)
                continue;
            PendingFile record;
            record.m_kind = kind;
            record.m_fileName = value->AsString("");
            names.push_back(record.m_fileName);
            m_pendingFiles.push_back(std::move(record));
        }
    }
    if (m_pendingFiles.empty())
    {
        DropPending("the announced set names no known kind");
        return;
    }

    DownloadManager* downloads = m_client->GetDownloadManager();
    // Each completion holds the system, so a download finishing late still finds it; whether it
    // still belongs to the pending set is decided by its file name and hash.
    StrongPtr<StaticDataSystem> self(this);
    for (const std::string& name : names)
    {
        for (const bool signature : {false, true})
        {
            const std::string url = base + name + (signature ? ".sig" : "");
            downloads->Download(
                url.c_str(),
                DownloadCallback([self, announced, name, signature](bool success, const char* path) {
                    if (success)
                        self->OnFileDownloaded(path, name.c_str(), signature);
                    else
                        self->OnDownloadFailed(announced, name);
                }),
                nullptr, false, true);
            // A download answered from a stored file may have finished (or dropped) the update.
            if (m_pendingHash != announced)
                return;
        }
    }
}

void StaticDataSystem::OnDownloadFailed(const std::string& hash, const std::string& fileName)
{
    // The first failure drops the whole set and clears the hash, so later failures of the same set
    // end here.
    if (hash != m_pendingHash || m_pendingHash.empty())
        return;
    Log("static data: %s of the announced set could not be downloaded", fileName.c_str());
    DropPending("a download failed");
}

void StaticDataSystem::DropPending(const char* why)
{
    if (!m_pendingHash.empty())
        Log("static data: the update to %s was dropped: %s", m_pendingHash.c_str(), why);
    m_pendingHash.clear();
    m_pendingFiles.clear();
}

void StaticDataSystem::OnFileDownloaded(const char* localPath, const char* fileName, bool isSignature)
{
    if (fileName == nullptr || m_pendingFiles.empty())
        return;
    bool matched = false;
    // The loop does not stop at the first match, because two kinds may name the same file and each
    // of their records must be marked.
    for (PendingFile& record : m_pendingFiles)
    {
        if (record.m_fileName != fileName)
            continue;
        matched = true;
        if (isSignature)
            record.m_signatureDownloaded = true;
        else
        {
            record.m_dataDownloaded = true;
            record.m_localPath = localPath != nullptr ? localPath : "";
        }
    }
    if (!matched)
        return;
    // Completions may come in any order, and only the one that fills the last gap goes on: with
    // three files that is the sixth.
    for (const PendingFile& record : m_pendingFiles)
    {
        if (!record.m_dataDownloaded || !record.m_signatureDownloaded)
            return;
    }

    // Files are gathered here first, so one that does not load drops the update while the set in
    // use and the state file stay as they were.
    std::map<int32_t, StrongPtr<SignedJsonFile>> loaded;
    for (const PendingFile& record : m_pendingFiles)
    {
        StrongPtr<SignedJsonFile> file = m_client->CreateSignedJsonFile(record.m_localPath.c_str());
        if (!file->Load())
        {
            Log("static data: %s of the announced set does not verify; the set is dropped", record.m_fileName.c_str());
            DropPending("a file failed its check");
            return;
        }
        IValue* data = GetStaticDocumentData(*file);
        // An offline info without a data object is left out rather than failing the set; the merge
        // below then keeps the one in use, if there is one.
        if (record.m_kind == STATICDATAKIND_OFFLINE_INFO && (data == nullptr || !data->IsObject()))
            continue;
        loaded[record.m_kind] = file;
    }

    IValue& current = Current();
    std::map<int32_t, StrongPtr<SignedJsonFile>> files;
    std::vector<int32_t> kinds;
    // Kinds the update did not bring keep their present file. If only items and currencies were
    // announced, all other loaded kinds carry over and are applied again with them.
    for (int32_t kind = 0; kind < STATICDATAKIND_COUNT; ++kind)
    {
        const auto fresh = loaded.find(kind);
        if (fresh != loaded.end())
        {
            files[kind] = fresh->second;
            // The new path goes into the state file, where the next CheckVersion looks for it.
            current[c_memberNames[kind]] = fresh->second->GetPath();
        }
        else if (SignedJsonFile* kept = GetFile(kind))
            files[kind] = kept;
        else
            continue;
        kinds.push_back(kind);
    }
    m_stateFile->Save();
    m_files.swap(files);
    RecomputeHash();
    // Clearing the hash also ends StartUpdate's loop when the last download completes inside it.
    // It happens before ApplyStaticData, so code called from there finds the new hash in place and
    // nothing pending.
    m_pendingHash.clear();
    m_pendingFiles.clear();
    m_client->ApplyStaticData(kinds);
}

} // namespace Aerie
