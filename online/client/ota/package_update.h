#pragma once

// One package revision carried from "ready to download" to "ready to mount": its update definition
// (which files to fetch, which assets go), the revision definition checked against the digests the
// signed static data trusts, the archive or patch files through the incremental download manager,
// and patches merged into the new revision archive. Once finished, the same object is the record of
// the mounted revision the host sees. The package system manager owns the revision states it moves.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/downloads/incremental_download_manager.h"
#include "online/client/ota/update_definition.h"

namespace Aerie
{

class Client;
class Error;
class IWebRequest;
class Package;
class PackageRegistry;
class PackageRevision;
class PackageSystemManager;

class AssetList : public RefCounted
{
public:
    uint32_t Count() const { return static_cast<uint32_t>(m_paths.size()); }
    // Null past the end.
    const char* Get(uint32_t index) const { return index < m_paths.size() ? m_paths[index].c_str() : nullptr; }
    std::vector<std::string>& Paths() { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

class IPackageUpdate : public RefCounted
{
public:
    // A reference added.
    virtual Package* GetPackage() = 0;
    virtual uint32_t GetAddedAssetCount() = 0;
    virtual const char* GetAddedAsset(uint32_t index) = 0;
    virtual uint32_t GetModifiedAssetCount() = 0;
    virtual const char* GetModifiedAsset(uint32_t index) = 0;
    virtual uint32_t GetRemovedAssetCount() = 0;
    virtual const char* GetRemovedAsset(uint32_t index) = 0;
};

// Completion with the error (null on success, the callee does not keep it) and the statistics.
using RevisionCompletion = Callback<void(Error* error, const DownloadStatistics& statistics)>;

class RevisionDownload : public RefCounted
{
public:
    RevisionDownload(Client* client, PackageRegistry* registry, PackageSystemManager* manager, const char* packageId,
                     PackageRevision* from, PackageRevision* to);

    void Start(const std::vector<UpdateSource>& sources, const RevisionCompletion& completion);
    void Cancel();
    // The job that reuses this download may carry other revisions' links.
    void SetRevisions(PackageRevision* from, PackageRevision* to);

    const std::vector<UpdateSource>& GetSources() const { return m_sources; }
    uint32_t GetAttempts() const { return m_attempts; }
    uint32_t GetRetryAfter() const { return m_retryAfter; }
    float GetLastProgress() const { return m_lastProgress; }
    bool IsCancelled() const { return m_cancelled; }
    const DownloadStatistics& GetStatistics() const { return m_statistics; }
    // True once after a failure that has already set the revision's error state.
    bool TakeFailureRecorded() { return std::exchange(m_failureRecorded, false); }

private:
    void FetchDefinition();
    void OnDefinitionDownloaded(const DownloadStatistics* statistics, Error* error);
    void DownloadNextAsset();
    void OnAssetProgress(float fraction);
    void OnAssetDownloaded(const DownloadStatistics* statistics, Error* error);
    void AddStatistics(const DownloadStatistics* statistics);
    void Finish(int32_t code, const char* message);

    Client* m_client;
    WeakPtr<PackageRegistry> m_registry;
    WeakPtr<PackageSystemManager> m_manager;
    std::string m_packageId;
    StrongPtr<PackageRevision> m_from;
    StrongPtr<PackageRevision> m_to;
    StrongPtr<IncrementalDownloadRequest> m_transfer;
    std::vector<UpdateSource> m_sources;
    uint32_t m_current = 0;
    RevisionCompletion m_completion;
    uint32_t m_attempts = 0;
    uint32_t m_retryAfter = 0;
    DownloadStatistics m_statistics;
    float m_lastProgress = 0.0f;
    bool m_cancelled = false;
    bool m_failureRecorded = false;
};

// Merges the sources in order into target (all with the storage root): entries named in removed
// (without regard to case) are left out, an entry already in the target with the same size and
// CRC is left as it is, any other replaces it. Null on success, else a new error (2100-2104) for
// the caller to release.
Error* MergeZipArchives(const std::vector<std::string>& sources, const std::string& target,
                        const std::vector<std::string>& removed);

class RevisionPatcher : public RefCounted
{
public:
    explicit RevisionPatcher(Client* client);

    // Runs the completion before it returns.
    void Patch(PackageRevision* from, PackageRevision* to, AssetList* removed, const Callback<void(Error*)>& completion);
    std::vector<std::string>& Files() { return m_files; }

private:
    Client* m_client;
    std::vector<std::string> m_files;
    Callback<void(Error*)> m_completion;
};

class PackageUpdate : public IPackageUpdate
{
public:
    PackageUpdate(Client* client, PackageRegistry* registry, PackageSystemManager* manager, Package* package,
                  PackageRevision* from, PackageRevision* to);
    ~PackageUpdate() override;

    Package* GetPackage() override;
    uint32_t GetAddedAssetCount() override { return Count(m_added.Get()); }
    const char* GetAddedAsset(uint32_t index) override { return Get(m_added.Get(), index); }
    uint32_t GetModifiedAssetCount() override { return Count(m_modified.Get()); }
    const char* GetModifiedAsset(uint32_t index) override { return Get(m_modified.Get(), index); }
    uint32_t GetRemovedAssetCount() override { return Count(m_removed.Get()); }
    const char* GetRemovedAsset(uint32_t index) override { return Get(m_removed.Get(), index); }

    // True when the update definition is on its way.
    bool Start();
    // Null, or a new error (2004) for the caller to release.
    Error* LoadDefinition();
    void Retire();
    void Cancel();
    // A restarted job keeps its predecessor's download: attempts and the retry time survive.
    void AdoptDownload(RevisionDownload* download);

    bool IsStarted() const { return m_started; }
    bool IsFinished() const { return m_finished; }
    bool IsCancelled() const { return m_cancelled; }
    PackageRevision* GetBaseRevision() const { return m_from.Get(); }
    PackageRevision* GetTargetRevision() const { return m_to.Get(); }
    RevisionDownload* GetDownload() const { return m_download.Get(); }
    const DownloadStatistics& GetStatistics() const { return m_statistics; }
    double GetBytes() const { return m_bytes; }

private:
    static uint32_t Count(const AssetList* list) { return list != nullptr ? list->Count() : 0; }
    static const char* Get(const AssetList* list, uint32_t index)
    {
        return list != nullptr ? list->Get(index) : nullptr;
    }

    void FetchUpdateDefinition();
    void OnUpdateDefinition(IWebRequest* request);
    void OnDownloadFinished(Error* error, const DownloadStatistics& statistics);
    void Fail(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Finish(Error* error);
    void SetTargetState(int32_t state);
    int32_t TargetState() const;
    void AddRevisionNumbers(IValue& meta) const;

    Client* m_client;
    WeakPtr<PackageRegistry> m_registry;
    WeakPtr<PackageSystemManager> m_manager;
    StrongPtr<Package> m_package;
    StrongPtr<PackageRevision> m_from;
    StrongPtr<PackageRevision> m_to;
    StrongPtr<RevisionDownload> m_download;
    StrongPtr<RevisionPatcher> m_patcher;
    StrongPtr<AssetList> m_added;
    StrongPtr<AssetList> m_modified;
    StrongPtr<AssetList> m_removed;
    bool m_started = false;
    bool m_finished = false;
    bool m_startEventSent = false;
    bool m_cancelled = false;
    DownloadStatistics m_statistics;
    double m_bytes = 0.0;
};

} // namespace Aerie
