/*
 * Keeps a record per package revision, with its state, job, archive and retry time, beside the
 * four sets that say which revision plays which role. Registry changes enter through
 * PackagesChanged, the host calls in through IPackageSystemManager, and running jobs report back
 * through SetRevisionState and Flags. What is already on disk is remembered per hash and not in
 * the record, so a later job can skip finished steps. The set getters hand out a reference that
 * the caller must release.
 */
#pragma once

// Which revision of each over-the-air package is wanted, downloaded, ready and mounted. One state per
// revision, four revision sets (mounted, mountable, pending, latest), the archives the host reads
// files from, and "OTAState.json", which lets a restart mount again without asking the network.
// Host thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/ota/package_registry.h"
#include "online/client/platform/platform.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class EncryptedJsonFile;
class IPackageUpdate;
class MountedArchiveList;
class PackageSystemManager;
class PackageUpdate;
class RevisionArchive;

// A first download passes 2, 3, back to 2, then 4, 5 and 8: the job asks for the update definition
// in 3 and returns to 2, because RevisionDownload starts its fetch from no other state. 4 is
// skipped when the hash's m_def flag is already set. A revision set to 0 does not rest there: it
// reads back as 1 while its retry timer runs.
enum RevisionState : int32_t
{
    REVISIONSTATE_ERROR = 0,
    REVISIONSTATE_TIMED_OUT = 1,
    REVISIONSTATE_READY_TO_DOWNLOAD = 2,
    REVISIONSTATE_DOWNLOADING_UDEF = 3,
    REVISIONSTATE_DOWNLOADING = 4,
    REVISIONSTATE_PATCHING = 5,
    REVISIONSTATE_PATCHING_FAILED = 6,
    REVISIONSTATE_PATCHING_SUCCESS = 7,
    REVISIONSTATE_READY_TO_MOUNT = 8,
    REVISIONSTATE_MOUNTED = 9,
    REVISIONSTATE_DOWNLOAD_CANCELLED = 10,
};

// "unknown state" above 10.
const char* GetRevisionStateName(int32_t state);
// 0 can be downloaded, 1 waiting to retry, 2 failed, 3 busy, 4 ready to mount, 5 mounted.
int32_t GetPublicRevisionState(int32_t state);

// Pairs packages with one revision number each. GetRevisionNumber answers 0 for an absent package,
// so 0 cannot serve as the number of a real revision.
class RevisionSet : public RefCounted
{
public:
    RevisionSet(Client* client, PackageRegistry* registry);

    virtual uint32_t Count() const { return static_cast<uint32_t>(m_numbers.size()); }
    // A reference added; null past the end.
    virtual Package* GetPackage(uint32_t index) const;
    // 0 when absent.
    virtual uint32_t GetRevisionNumber(Package* package) const;

    // A package already present only changes its number.
    void Set(Package* package, uint32_t number);
    bool Equals(const RevisionSet& other) const;
    const std::vector<StrongPtr<Package>>& Packages() const { return m_packages; }

    bool m_recheck = false;

private:
    Client* m_client;
    WeakPtr<PackageRegistry> m_registry;
    std::vector<StrongPtr<Package>> m_packages;
    // Keyed by raw pointer: an entry here must not outlive the package's strong reference in
    // m_packages.
    std::map<Package*, uint32_t> m_numbers;
};

class IPackageSystemListener : public RefCounted
{
public:
    virtual void PackagesAvailableToMount(PackageSystemManager* manager) = 0;
    virtual bool ShouldMountPackage(PackageSystemManager* manager, Package* package) = 0;
    virtual void PackagesMounted(PackageSystemManager* manager, IPackageUpdate** updates, uint32_t count) = 0;
    virtual void PackageUnmounted(PackageSystemManager* manager, IPackageUpdate* update) = 0;
};

class IPackageSystemManager : public IPackageRegistryListener
{
public:
    virtual void OnPackagesChanged(PackageRegistry* registry) = 0;
    virtual void AddListener(IPackageSystemListener* listener) = 0;
    virtual void RemoveListener(IPackageSystemListener* listener) = 0;
    virtual void Update() = 0;
    virtual RevisionSet* GetMountedSet() = 0;
    virtual RevisionSet* GetMountableSet() = 0;
    virtual RevisionSet* GetPendingSet() = 0;
    virtual RevisionSet* GetLatestSet() = 0;
    virtual int32_t GetRevisionState(PackageRevision* revision) = 0;
    virtual bool DownloadLatestRevision(Package* package) = 0;
    virtual bool MountPackages() = 0;
    virtual bool Unmount(Package* package) = 0;
    virtual bool FileExists(const char* path) = 0;
    virtual uint32_t FileSize(const char* path) = 0;
    virtual IPlatformFile* OpenFile(const char* path, int32_t mode) = 0;
    virtual void CancelDownload(Package* package) = 0;
    virtual void Initialise() = 0;
};

class PackageSystemManager : public IPackageSystemManager
{
public:
    PackageSystemManager(Client* client, PackageSystem* system);
    ~PackageSystemManager() override;

    void PackagesChanged(PackageRegistry* registry) override { OnPackagesChanged(registry); }
    void OnPackagesChanged(PackageRegistry* registry) override;
    void AddListener(IPackageSystemListener* listener) override { m_listeners.Add(listener); }
    void RemoveListener(IPackageSystemListener* listener) override { m_listeners.Remove(listener); }
    void Update() override;
    RevisionSet* GetMountedSet() override { return Referenced(m_mounted.Get()); }
    RevisionSet* GetMountableSet() override { return Referenced(m_mountable.Get()); }
    RevisionSet* GetPendingSet() override { return Referenced(m_pending.Get()); }
    RevisionSet* GetLatestSet() override { return Referenced(m_latest.Get()); }
    // Answers in the numbers of GetPublicRevisionState, not of RevisionState: a revision that can
    // be downloaded is 0 here and 2 from FindRevisionState.
    int32_t GetRevisionState(PackageRevision* revision) override;
    bool DownloadLatestRevision(Package* package) override;
    bool MountPackages() override;
    bool Unmount(Package* package) override;
    bool FileExists(const char* path) override;
    uint32_t FileSize(const char* path) override;
    IPlatformFile* OpenFile(const char* path, int32_t mode) override;
    void CancelDownload(Package* package) override;
    void Initialise() override;

    // The jobs' side.
    void SetRevisionState(PackageRevision* revision, int32_t state);
    // False for a revision that has none.
    bool FindRevisionState(PackageRevision* revision, int32_t& state) const;
    // "error" for a revision without a state.
    const char* GetRevisionStateName(PackageRevision* revision) const;
    // What is already done for one hash. The job and its download set these as steps complete and
    // test them to skip a step on a later run; SaveState writes them out, so they also outlast a
    // restart.
    struct HashFlags
    {
        // The definition file has arrived. LoadDefinition takes this back when it deletes a file
        // whose digest is refused, which makes the next run fetch it again.
        bool m_def = false;
        // All sources of the update have been fetched, so only the merge is left.
        bool m_patch = false;
        // The job has finished. PackageUpdate::Start then needs no network, only a definition that
        // still loads.
        bool m_finalZip = false;
    };
    // Asking about an unknown hash creates its entry with all three flags false. The reference
    // stays valid while other hashes are added, as std::map does not move its nodes.
    HashFlags& Flags(const char* hash) { return m_hashFlags[hash != nullptr ? hash : ""]; }
    bool StartRevisionJob(PackageRevision* revision);
    // The positions are 3 and 4 because the hidden this pointer counts as argument 1.
    void ReportError(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SaveState();

    // Null when none.
    PackageUpdate* GetJob(PackageRevision* revision) const;
    uint32_t GetRetryCounter() const { return m_retryCounter; }
    // 0 when the revision waits for no timer.
    uint32_t GetRetryTime(PackageRevision* revision) const;
    // Borrowed, as is the archive list below: no reference is added, unlike the set getters.
    EncryptedJsonFile* GetStateFile() const { return m_stateFile.Get(); }
    MountedArchiveList* GetArchiveList() const { return m_archiveList.Get(); }

private:
    struct Record
    {
        StrongPtr<PackageRevision> m_revision;
        StrongPtr<Package> m_package; // the revision's package lives as long as its record
        // Needed because m_state's default, ERROR, is a real state: without it a new record would
        // look like a failed one.
        bool m_hasState = false;
        int32_t m_state = REVISIONSTATE_ERROR;
        StrongPtr<PackageUpdate> m_job;
        StrongPtr<RevisionArchive> m_archive;
        bool m_hasRetry = false;
        uint32_t m_retryAt = 0;
    };

    // Adds the reference that the public getters give away. A null set passes through, so callers
    // must test the result before they release it.
    static RevisionSet* Referenced(RevisionSet* set)
    {
        if (set != nullptr)
            set->AddRef();
        return set;
    }
    Record& RecordOf(PackageRevision* revision);
    const Record* FindRecord(PackageRevision* revision) const;
    // Each a reference added, or null.
    PackageRevision* RevisionIn(RevisionSet* set, Package* package) const;
    uint32_t Now() const;
    void DeleteRevisionFiles(PackageRevision* revision);
    bool OpenRevisionArchive(PackageRevision* revision);
    void LoadState();
    void ReadRevisionSet(IValue* value, StrongPtr<RevisionSet>& role);
    void StartPendingDownloads();
    bool IsReadyToMount(RevisionSet* set) const;
    bool MountRevisionSet(RevisionSet* set);
    void MountRevision(PackageRevision* revision, bool quiet);
    bool UnmountPackage(Package* package, int32_t state, bool save);
    void UnmountAll();
    bool HasState(PackageRevision* revision, int32_t state) const;
    void NotifyAvailable();

    Client* m_client;
    WeakPtr<PackageSystem> m_system;
    ListenerSet<IPackageSystemListener> m_listeners;
    StrongPtr<EncryptedJsonFile> m_stateFile;
    StrongPtr<MountedArchiveList> m_archiveList;
    StrongPtr<RevisionSet> m_mounted;
    StrongPtr<RevisionSet> m_mountable;
    StrongPtr<RevisionSet> m_pending;
    StrongPtr<RevisionSet> m_latest;
    // The raw keys stay valid because each record holds its own revision strongly in m_revision.
    std::map<PackageRevision*, Record> m_records;
    std::map<std::string, HashFlags> m_hashFlags;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_savePending = false;
    uint32_t m_retryCounter = 0;
};

} // namespace Aerie
