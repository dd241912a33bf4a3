#include "online/client/ota/package_system_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "online/client/client.h"
#include "online/client/crypto/hash.h"
#include "online/client/error_log.h"
#include "online/client/files/json_file.h"
#include "online/client/ota/package_update.h"
#include "online/client/ota/revision_archive.h"
#include "online/client/state/error.h"

namespace Aerie
{

namespace
{

constexpr const char* c_stateFileName = "OTAState.json";
constexpr size_t c_messageSize = 1024;

// A member without adding it: GetMember adds a missing one.
IValue* Find(IValue* object, const char* name)
{
    return object != nullptr && object->IsObject() && object->HasMember(name) ? object->GetMember(name) : nullptr;
}

bool ReadFlag(IValue* object, const char* name)
{
    IValue* member = Find(object, name);
    return member != nullptr && member->IsBool() && member->AsBool(false);
}

// A stored revision number: a whole number from 0 to 2^32 - 1, anything else refused.
bool ReadNumber(IValue* value, uint32_t& number)
{
    if (value == nullptr || !value->IsNumber())
        return false;
    const double stored = value->AsDouble(-1.0);
    if (!(stored >= 0.0 && stored <= 4294967295.0) || stored != static_cast<double>(static_cast<uint64_t>(stored)))
        return false;
    number = static_cast<uint32_t>(stored);
    return true;
}

} // namespace

const char* GetRevisionStateName(int32_t state)
{
    static const char* const names[] = {"error",           "timed out",        "ready to download", "downloading udef",
                                        "downloading",     "patching",         "patching failed",   "patching success",
                                        "ready to mount",  "mounted",          "download cancelled"};
    if (state < 0 || state > REVISIONSTATE_DOWNLOAD_CANCELLED)
        return "unknown state";
    return names[state];
}

int32_t GetPublicRevisionState(int32_t state)
{
    static const int32_t states[] = {2, 1, 0, 3, 3, 3, 3, 3, 4, 5, 0};
    if (state < 0 || state > REVISIONSTATE_DOWNLOAD_CANCELLED)
        return 2;
    return states[state];
}

// ---------------------------------------------------------------------------------------------------

RevisionSet::RevisionSet(Client* client, PackageRegistry* registry)
    : m_client(client)
    , m_registry(registry)
{
}

Package* RevisionSet::GetPackage(uint32_t index) const
{
    if (index >= m_packages.size())
        return nullptr;
    m_packages[index]->AddRef();
    return m_packages[index].Get();
}

uint32_t RevisionSet::GetRevisionNumber(Package* package) const
{
    const auto found = m_numbers.find(package);
    return found != m_numbers.end() ? found->second : 0;
}

void RevisionSet::Set(Package* package, uint32_t number)
{
    if (package == nullptr)
        return;
    if (m_numbers.count(package) == 0)
        m_packages.emplace_back(package);
    m_numbers[package] = number;
}

bool RevisionSet::Equals(const RevisionSet& other) const
{
    if (Count() != other.Count())
        return false;
    for (const auto& [package, number] : m_numbers)
    {
        const auto found = other.m_numbers.find(package);
        if (found == other.m_numbers.end() || found->second != number)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------

PackageSystemManager::PackageSystemManager(Client* client, PackageSystem* system)
    : m_client(client)
    , m_system(system)
{
}

PackageSystemManager::~PackageSystemManager()
{
    m_listeners.Clear();
    m_records.clear();
    m_archiveList = nullptr;
}

void PackageSystemManager::Initialise()
{
    if (!m_stateFile)
    {
        m_stateFile = m_client->CreateJsonFile(m_client->GetStoragePath(c_stateFileName).c_str());
        // A missing or unreadable file leaves an empty root: nothing is mounted from it.
        m_stateFile->Load();
    }
    if (!m_archiveList)
        m_archiveList = new MountedArchiveList();
}

uint32_t PackageSystemManager::Now() const
{
    return m_client->GetServerTime();
}

PackageSystemManager::Record& PackageSystemManager::RecordOf(PackageRevision* revision)
{
    Record& record = m_records[revision];
    if (!record.m_revision)
    {
        record.m_revision = revision;
        record.m_package = revision->GetPackage();
    }
    return record;
}

const PackageSystemManager::Record* PackageSystemManager::FindRecord(PackageRevision* revision) const
{
    const auto found = m_records.find(revision);
    return found != m_records.end() ? &found->second : nullptr;
}

bool PackageSystemManager::FindRevisionState(PackageRevision* revision, int32_t& state) const
{
    const Record* record = FindRecord(revision);
    if (record == nullptr || !record->m_hasState)
        return false;
    state = record->m_state;
    return true;
}

bool PackageSystemManager::HasState(PackageRevision* revision, int32_t state) const
{
    int32_t current = 0;
    return FindRevisionState(revision, current) && current == state;
}

const char* PackageSystemManager::GetRevisionStateName(PackageRevision* revision) const
{
    int32_t state = 0;
    return FindRevisionState(revision, state) ? Aerie::GetRevisionStateName(state) : "error";
}

int32_t PackageSystemManager::GetRevisionState(PackageRevision* revision)
{
    int32_t state = 0;
    return FindRevisionState(revision, state) ? GetPublicRevisionState(state) : 2;
}

PackageUpdate* PackageSystemManager::GetJob(PackageRevision* revision) const
{
    const Record* record = FindRecord(revision);
    return record != nullptr ? record->m_job.Get() : nullptr;
}

uint32_t PackageSystemManager::GetRetryTime(PackageRevision* revision) const
{
    const Record* record = FindRecord(revision);
    return record != nullptr && record->m_hasRetry ? record->m_retryAt : 0;
}

PackageRevision* PackageSystemManager::RevisionIn(RevisionSet* set, Package* package) const
{
    if (set == nullptr || package == nullptr)
        return nullptr;
    return package->GetRevision(set->GetRevisionNumber(package));
}

void PackageSystemManager::SetRevisionState(PackageRevision* revision, int32_t state)
{
    if (revision == nullptr)
        return;
    StrongPtr<PackageRevision> keep(revision);
    Record& record = RecordOf(revision);
    const bool hadState = record.m_hasState;
    const int32_t previous = record.m_state;
    record.m_hasState = true;
    record.m_state = state;
    if (state == REVISIONSTATE_ERROR)
    {
        ++m_retryCounter;
        DeleteRevisionFiles(revision);
        Record& after = RecordOf(revision);
        after.m_state = REVISIONSTATE_TIMED_OUT;
        after.m_hasRetry = true;
        after.m_retryAt = Now() + m_retryCounter * m_retryCounter * 10;
    }
    else if (state == REVISIONSTATE_MOUNTED)
    {
        if (m_mounted)
            m_mounted->m_recheck = false;
    }
    else if (state == REVISIONSTATE_READY_TO_MOUNT)
    {
        if (OpenRevisionArchive(revision))
        {
            SaveState();
            const bool wasReady = hadState && (previous == REVISIONSTATE_READY_TO_MOUNT || previous == REVISIONSTATE_MOUNTED);
            if (!m_pending && m_mounted && !wasReady)
                m_mounted->m_recheck = true;
        }
    }
}

void PackageSystemManager::DeleteRevisionFiles(PackageRevision* revision)
{
    Package* package = revision != nullptr ? revision->GetPackage() : nullptr;
    if (package == nullptr)
        return;
    StrongPtr<Package> keep(package);
    IPlatform* platform = m_client->GetPlatform();
    const std::string archive = m_client->GetOtaRevisionPath(package->GetPackageId(), revision->GetHash(), false);
    const std::string definition = m_client->GetOtaDefinitionPath(package->GetPackageId(), revision->GetHash());
    // The archive may be open for reading: it goes before its file does.
    RecordOf(revision).m_archive = nullptr;
    platform->FileDelete(archive.c_str());
    platform->FileDelete(definition.c_str());
    m_hashFlags.erase(revision->GetHash());
    RecordOf(revision).m_state = REVISIONSTATE_READY_TO_DOWNLOAD;
    if (package->GetType() == 0 && m_mounted && m_mounted->GetRevisionNumber(package) == revision->GetNumber())
        UnmountAll();
    SaveState();
}

bool PackageSystemManager::OpenRevisionArchive(PackageRevision* revision)
{
    Record& record = RecordOf(revision);
    record.m_archive = nullptr;
    Package* package = revision->GetPackage();
    bool opened = false;
    if (package != nullptr && revision->GetHash()[0] != '\0')
    {
        StrongPtr<RevisionArchive> archive(new RevisionArchive(m_client, revision));
        const std::string path = m_client->GetOtaRevisionPath(package->GetPackageId(), revision->GetHash(), true);
        if (archive->Open(path.c_str(), nullptr, nullptr))
        {
            RecordOf(revision).m_archive = archive;
            return true;
        }
        opened = true;
    }
    const std::string packageId = package != nullptr ? package->GetPackageId() : "";
    SetRevisionState(revision, REVISIONSTATE_ERROR);
    if (opened)
    {
        const std::string path = m_client->GetOtaRevisionPath(packageId.c_str(), revision->GetHash(), true);
        ReportError(2012, "failed to initialise new content '%s' for revision hash '%s' for OTA package '%s'",
                    path.c_str(), revision->GetHash(), packageId.c_str());
    }
    return false;
}

void PackageSystemManager::OnPackagesChanged(PackageRegistry* registry)
{
    if (registry == nullptr)
        return;
    StrongPtr<RevisionSet> latest(new RevisionSet(m_client, registry));
    for (uint32_t i = 0; i < registry->GetPackageCount(); ++i)
    {
        StrongPtr<Package> package = StrongPtr<Package>::Adopt(registry->GetPackageAt(i));
        latest->Set(package.Get(), package->GetCurrentRevision());
    }
    if (m_latest && latest->Equals(*m_latest))
        return;
    m_latest = latest;
    for (const StrongPtr<Package>& package : latest->Packages())
    {
        StrongPtr<PackageRevision> revision =
            StrongPtr<PackageRevision>::Adopt(package->GetRevision(latest->GetRevisionNumber(package.Get())));
        int32_t state = 0;
        if (revision && !FindRevisionState(revision.Get(), state))
            SetRevisionState(revision.Get(), REVISIONSTATE_READY_TO_DOWNLOAD);
    }
    if (!m_loaded)
    {
        m_loaded = true;
        m_loading = true;
        LoadState();
        m_loading = false;
    }
}

void PackageSystemManager::LoadState()
{
    if (!m_stateFile)
        return;
    IValue& root = m_stateFile->GetDataObject();
    IValue* states = Find(&root, "revisionStates");
    if (states != nullptr && states->IsObject())
    {
        for (uint32_t i = 0; i < states->Size(); ++i)
        {
            IValue* name = states->GetMemberName(i);
            IValue* value = states->GetMemberAt(i);
            if (name == nullptr || !name->IsString() || value == nullptr || !value->IsObject())
                continue;
            HashFlags& flags = Flags(name->AsString(""));
            flags.m_def = ReadFlag(value, "def");
            flags.m_patch = ReadFlag(value, "patch");
            flags.m_finalZip = ReadFlag(value, "finalZip");
        }
    }
    IValue* systemStates = Find(&root, "systemStates");
    if (systemStates == nullptr || !systemStates->IsObject())
        return;
    ReadRevisionSet(Find(systemStates, "mounted"), m_mounted);
    ReadRevisionSet(Find(systemStates, "mountable"), m_mountable);
    ReadRevisionSet(Find(systemStates, "pending"), m_pending);
    IValue* mountedRevisions = Find(&root, "mountedRevisions");
    if (!m_mounted || mountedRevisions == nullptr || !mountedRevisions->IsObject())
        return;
    PackageRegistry* registry = m_system.Get() != nullptr ? m_system->GetPackageRegistry() : nullptr;
    for (uint32_t i = 0; i < mountedRevisions->Size(); ++i)
    {
        IValue* name = mountedRevisions->GetMemberName(i);
        uint32_t number = 0;
        StrongPtr<Package> package;
        StrongPtr<PackageRevision> revision;
        if (name != nullptr && name->IsString() && ReadNumber(mountedRevisions->GetMemberAt(i), number) &&
            registry != nullptr)
        {
            package = StrongPtr<Package>::Adopt(registry->FindPackage(name->AsString("")));
            if (package)
                revision = StrongPtr<PackageRevision>::Adopt(package->GetRevision(number));
        }
        if (!revision)
        {
            UnmountAll();
            return;
        }
        SetRevisionState(revision.Get(), REVISIONSTATE_READY_TO_MOUNT);
        MountRevision(revision.Get(), true);
    }
}

void PackageSystemManager::ReadRevisionSet(IValue* value, StrongPtr<RevisionSet>& role)
{
    PackageRegistry* registry = m_system.Get() != nullptr ? m_system->GetPackageRegistry() : nullptr;
    if (value == nullptr || !value->IsObject() || registry == nullptr)
        return;
    StrongPtr<RevisionSet> set(new RevisionSet(m_client, registry));
    for (uint32_t i = 0; i < value->Size(); ++i)
    {
        IValue* name = value->GetMemberName(i);
        uint32_t number = 0;
        if (name == nullptr || !name->IsString() || !ReadNumber(value->GetMemberAt(i), number))
            return;
        StrongPtr<Package> package = StrongPtr<Package>::Adopt(registry->FindPackage(name->AsString("")));
        if (!package)
            return;
        set->Set(package.Get(), number);
    }
    role = set;
    if (m_latest && set->Equals(*m_latest))
    {
        m_latest = set;
        role = set;
    }
    for (const StrongPtr<Package>& package : set->Packages())
    {
        StrongPtr<PackageRevision> revision = StrongPtr<PackageRevision>::Adopt(RevisionIn(set.Get(), package.Get()));
        if (!revision)
            continue;
        const HashFlags flags = Flags(revision->GetHash());
        if (!flags.m_def || !flags.m_finalZip)
            continue;
        StrongPtr<PackageUpdate> job(new PackageUpdate(m_client, registry, this, package.Get(), nullptr, revision.Get()));
        if (Error* error = job->LoadDefinition())
        {
            ReportError(error->GetCode(), "Loading state for '%s' failed: %s", package->GetPackageId(),
                        error->GetMessage());
            error->Release();
            continue;
        }
        RecordOf(revision.Get()).m_job = job;
        SetRevisionState(revision.Get(), REVISIONSTATE_READY_TO_MOUNT);
    }
}

void PackageSystemManager::Update()
{
    if (m_savePending)
        SaveState();
    const uint32_t now = Now();
    // A state change may add records; the walk starts again after each expired timer.
    bool expired = true;
    while (expired)
    {
        expired = false;
        for (auto& [revision, record] : m_records)
        {
            if (record.m_hasRetry && record.m_retryAt < now)
            {
                record.m_hasRetry = false;
                StrongPtr<PackageRevision> keep = record.m_revision;
                SetRevisionState(keep.Get(), REVISIONSTATE_READY_TO_DOWNLOAD);
                expired = true;
                break;
            }
        }
    }
    if (m_mounted && m_mounted->m_recheck)
    {
        m_mounted->m_recheck = false;
        if (m_mounted->Count() != 0 && IsReadyToMount(m_mounted.Get()))
        {
            m_mountable = m_mounted;
            NotifyAvailable();
        }
    }
    if (m_mounted.Get() == m_latest.Get())
        return;
    StartPendingDownloads();
    if (IsReadyToMount(m_pending.Get()))
    {
        m_mountable = m_pending;
        m_pending = nullptr;
        if (m_mountable->Count() != 0)
            NotifyAvailable();
    }
    else if (!m_pending && m_latest && m_latest->Count() != 0 && m_latest.Get() != m_mounted.Get() &&
             m_latest.Get() != m_mountable.Get())
    {
        m_pending = m_latest;
        const std::vector<StrongPtr<Package>> packages = m_pending->Packages();
        for (const StrongPtr<Package>& package : packages)
        {
            if (package->GetType() != 0)
                continue;
            if (!DownloadLatestRevision(package.Get()))
            {
                m_pending = nullptr;
                break;
            }
        }
    }
}

void PackageSystemManager::NotifyAvailable()
{
    StrongPtr<PackageSystemManager> keep(this);
    m_listeners.Notify([this](IPackageSystemListener& listener) { listener.PackagesAvailableToMount(this); });
}

void PackageSystemManager::StartPendingDownloads()
{
    if (!m_pending)
        return;
    // Runs every frame while downloads wait: walks the set in place, allocating nothing.
    StrongPtr<RevisionSet> pending = m_pending;
    for (uint32_t i = 0; i < pending->Packages().size(); ++i)
    {
        StrongPtr<Package> package = pending->Packages()[i];
        if (package->GetType() != 0)
            continue;
        StrongPtr<PackageRevision> revision =
            StrongPtr<PackageRevision>::Adopt(RevisionIn(pending.Get(), package.Get()));
        if (!revision)
        {
            m_pending = nullptr;
            return;
        }
        if (HasState(revision.Get(), REVISIONSTATE_READY_TO_DOWNLOAD))
            StartRevisionJob(revision.Get());
    }
}

bool PackageSystemManager::DownloadLatestRevision(Package* package)
{
    if (package == nullptr || !m_latest)
        return false;
    const uint32_t number = m_latest->GetRevisionNumber(package);
    if (number == 0)
        return false;
    StrongPtr<PackageRevision> revision = StrongPtr<PackageRevision>::Adopt(package->GetRevision(number));
    if (!revision)
    {
        ReportError(2007, "failed to retrieve PackageRevision for package '%s' and revision %d",
                    package->GetPackageId(), static_cast<int32_t>(number));
        return false;
    }
    StartRevisionJob(revision.Get());
    return true;
}

bool PackageSystemManager::StartRevisionJob(PackageRevision* revision)
{
    int32_t state = 0;
    if (revision == nullptr || revision->GetPackage() == nullptr || !FindRevisionState(revision, state) ||
        (state != REVISIONSTATE_READY_TO_DOWNLOAD && state != REVISIONSTATE_DOWNLOAD_CANCELLED))
        return false;
    StrongPtr<PackageRevision> keep(revision);
    Package* package = revision->GetPackage();
    uint32_t base = 0;
    if (m_mountable && m_mountable->GetRevisionNumber(package) != 0)
        base = m_mountable->GetRevisionNumber(package);
    else if (m_mounted)
        base = m_mounted->GetRevisionNumber(package);
    StrongPtr<PackageRevision> from;
    if (base != 0 && base != revision->GetNumber())
        from = StrongPtr<PackageRevision>::Adopt(package->GetRevision(base));
    PackageRegistry* registry = m_system.Get() != nullptr ? m_system->GetPackageRegistry() : nullptr;
    StrongPtr<PackageUpdate> job(new PackageUpdate(m_client, registry, this, package, from.Get(), revision));
    Record& record = RecordOf(revision);
    if (record.m_job && record.m_job->GetDownload() != nullptr)
        job->AdoptDownload(record.m_job->GetDownload());
    record.m_job = job;
    return job->Start();
}

bool PackageSystemManager::IsReadyToMount(RevisionSet* set) const
{
    if (set == nullptr || set->Count() == 0)
        return false;
    bool anyReady = false;
    for (const StrongPtr<Package>& package : set->Packages())
    {
        const uint32_t number = set->GetRevisionNumber(package.Get());
        StrongPtr<PackageRevision> revision = StrongPtr<PackageRevision>::Adopt(package->GetRevision(number));
        int32_t state = -1;
        const bool known = revision && FindRevisionState(revision.Get(), state);
        const bool ready = known && (state == REVISIONSTATE_READY_TO_MOUNT || state == REVISIONSTATE_MOUNTED);
        if (known && state == REVISIONSTATE_READY_TO_MOUNT)
            anyReady = true;
        bool held = package->GetType() == 0 && number != 0;
        if (package->GetType() == 1)
        {
            StrongPtr<PackageRevision> mounted =
                StrongPtr<PackageRevision>::Adopt(RevisionIn(m_mounted.Get(), package.Get()));
            held = mounted && HasState(mounted.Get(), REVISIONSTATE_MOUNTED);
        }
        if (held && !ready)
            return false;
    }
    return anyReady;
}

bool PackageSystemManager::MountPackages()
{
    if (m_mountable)
        return MountRevisionSet(StrongPtr<RevisionSet>(m_mountable).Get());
    if (m_mounted)
        return MountRevisionSet(StrongPtr<RevisionSet>(m_mounted).Get());
    return false;
}

bool PackageSystemManager::MountRevisionSet(RevisionSet* set)
{
    StrongPtr<RevisionSet> keep(set);
    std::vector<StrongPtr<PackageRevision>> taken;
    std::vector<StrongPtr<PackageUpdate>> jobs;
    for (const StrongPtr<Package>& package : std::vector<StrongPtr<Package>>(set->Packages()))
    {
        StrongPtr<PackageRevision> revision = StrongPtr<PackageRevision>::Adopt(RevisionIn(set, package.Get()));
        if (!revision || HasState(revision.Get(), REVISIONSTATE_MOUNTED))
            continue;
        if (!HasState(revision.Get(), REVISIONSTATE_READY_TO_MOUNT))
        {
            if (package->GetType() == 0)
                return false;
            continue;
        }
        bool take = package->GetType() == 0;
        if (!take)
        {
            StrongPtr<PackageSystemManager> self(this);
            m_listeners.Notify([&](IPackageSystemListener& listener) {
                if (listener.ShouldMountPackage(this, package.Get()))
                    take = true;
            });
        }
        if (!take)
            continue;
        PackageUpdate* job = GetJob(revision.Get());
        if (job == nullptr)
        {
            ReportError(2007, "could not mount package revision - no PackageUpdate found");
            return false;
        }
        taken.push_back(revision);
        jobs.emplace_back(job);
    }
    if (taken.empty())
        return false;
    for (const StrongPtr<PackageRevision>& revision : taken)
        MountRevision(revision.Get(), false);
    m_mounted = set;
    if (m_mountable.Get() == set)
        m_mountable = nullptr;
    std::vector<IPackageUpdate*> updates;
    for (const StrongPtr<PackageUpdate>& job : jobs)
        updates.push_back(job.Get());
    StrongPtr<PackageSystemManager> self(this);
    m_listeners.Notify([&](IPackageSystemListener& listener) {
        listener.PackagesMounted(this, updates.data(), static_cast<uint32_t>(updates.size()));
    });
    SaveState();
    return true;
}

void PackageSystemManager::MountRevision(PackageRevision* revision, bool quiet)
{
    Package* package = revision != nullptr ? revision->GetPackage() : nullptr;
    const Record* record = FindRecord(revision);
    if (!m_archiveList || package == nullptr || record == nullptr || !record->m_archive)
        return;
    const char* packageId = package->GetPackageId();
    const uint32_t hash = HashNoCase(packageId, static_cast<uint32_t>(std::strlen(packageId)));
    m_archiveList->Remove(hash);
    m_archiveList->Add(record->m_archive.Get(), hash, 1);
    SetRevisionState(revision, REVISIONSTATE_MOUNTED);
    if (!quiet)
    {
        JsonValue meta;
        meta["package"] = packageId;
        meta["revision"] = revision->GetNumber();
        m_client->TrackEvent("aerie.ota.mounted", meta);
    }
}

bool PackageSystemManager::Unmount(Package* package)
{
    if (package == nullptr || package->GetType() != 1)
        return false;
    return UnmountPackage(package, REVISIONSTATE_READY_TO_MOUNT, true);
}

bool PackageSystemManager::UnmountPackage(Package* package, int32_t state, bool save)
{
    if (!m_mounted || !m_archiveList || package == nullptr)
        return false;
    StrongPtr<Package> keepPackage(package);
    const char* packageId = package->GetPackageId();
    m_archiveList->Remove(HashNoCase(packageId, static_cast<uint32_t>(std::strlen(packageId))));
    StrongPtr<PackageRevision> revision = StrongPtr<PackageRevision>::Adopt(RevisionIn(m_mounted.Get(), package));
    if (!revision)
        return false;
    SetRevisionState(revision.Get(), state);
    StrongPtr<PackageUpdate> job(GetJob(revision.Get()));
    if (!job)
        return false;
    job->Retire();
    StrongPtr<PackageSystemManager> self(this);
    m_listeners.Notify([&](IPackageSystemListener& listener) { listener.PackageUnmounted(this, job.Get()); });
    RecordOf(revision.Get()).m_job = nullptr;
    PackageRegistry* registry = m_system.Get() != nullptr ? m_system->GetPackageRegistry() : nullptr;
    StrongPtr<PackageUpdate> fresh(new PackageUpdate(m_client, registry, this, package, nullptr, revision.Get()));
    if (Error* error = fresh->LoadDefinition())
    {
        ReportError(error->GetCode(), "Unmount package '%s' failed: %s", packageId, error->GetMessage());
        error->Release();
        return false;
    }
    RecordOf(revision.Get()).m_job = fresh;
    JsonValue meta;
    meta["package"] = packageId;
    meta["revision"] = revision->GetNumber();
    m_client->TrackEvent("aerie.ota.unmounted", meta);
    if (save)
        SaveState();
    return true;
}

void PackageSystemManager::UnmountAll()
{
    if (!m_mounted)
        return;
    StrongPtr<RevisionSet> mounted = m_mounted;
    for (const StrongPtr<Package>& package : std::vector<StrongPtr<Package>>(mounted->Packages()))
        UnmountPackage(package.Get(), REVISIONSTATE_READY_TO_DOWNLOAD, false);
    m_mounted = nullptr;
}

bool PackageSystemManager::FileExists(const char* path)
{
    return m_archiveList && m_archiveList->FileExists(path);
}

uint32_t PackageSystemManager::FileSize(const char* path)
{
    return m_archiveList ? m_archiveList->FileSize(path) : 0xFFFFFFFFu;
}

IPlatformFile* PackageSystemManager::OpenFile(const char* path, int32_t mode)
{
    return m_archiveList ? m_archiveList->OpenFile(path, mode) : nullptr;
}

void PackageSystemManager::CancelDownload(Package* package)
{
    StrongPtr<PackageRevision> revision = StrongPtr<PackageRevision>::Adopt(RevisionIn(m_latest.Get(), package));
    if (!revision)
        return;
    StrongPtr<PackageUpdate> job(GetJob(revision.Get()));
    if (job && !job->IsFinished())
        job->Cancel();
}

void PackageSystemManager::ReportError(int32_t code, const char* format, ...)
{
    if (format == nullptr)
        return;
    char message[c_messageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    JsonValue meta;
    meta["errormsg"] = message;
    meta["errorcode"] = code;
    m_client->TrackEvent("aerie.ota.error", meta);
    if (ErrorLog* log = m_client->GetErrorLog())
        log->Log("%s", message);
}

void PackageSystemManager::SaveState()
{
    if (m_loading)
    {
        m_savePending = true;
        return;
    }
    m_savePending = false;
    if (!m_stateFile)
        return;
    IValue& root = m_stateFile->GetDataObject();
    root.RemoveMember("systemStates");
    root.RemoveMember("mountedRevisions");
    root.RemoveMember("revisionStates");
    IValue& systemStates = *root.GetObjectMember("systemStates");
    const std::pair<const char*, RevisionSet*> roles[] = {
        {"mounted", m_mounted.Get()}, {"mountable", m_mountable.Get()}, {"pending", m_pending.Get()}};
    for (const auto& [name, set] : roles)
    {
        if (set == nullptr)
            continue;
        IValue& object = *systemStates.GetObjectMember(name);
        for (const StrongPtr<Package>& package : set->Packages())
            object[package->GetPackageId()] = static_cast<int32_t>(set->GetRevisionNumber(package.Get()));
    }
    IValue& mountedRevisions = *root.GetObjectMember("mountedRevisions");
    if (m_mounted)
    {
        for (const StrongPtr<Package>& package : m_mounted->Packages())
        {
            StrongPtr<PackageRevision> revision =
                StrongPtr<PackageRevision>::Adopt(RevisionIn(m_mounted.Get(), package.Get()));
            if (revision && HasState(revision.Get(), REVISIONSTATE_MOUNTED))
                mountedRevisions[package->GetPackageId()] = revision->GetNumber();
        }
    }
    IValue& revisionStates = *root.GetObjectMember("revisionStates");
    for (const auto& [hash, flags] : m_hashFlags)
    {
        if (hash.empty())
            continue;
        IValue& entry = *revisionStates.GetObjectMember(hash.c_str());
        entry["def"] = flags.m_def;
        entry["patch"] = flags.m_patch;
        entry["finalZip"] = flags.m_finalZip;
    }
    // A failed write leaves the previous file whole: it is replaced only when it closes.
    m_stateFile->Save();
}

} // namespace Aerie
