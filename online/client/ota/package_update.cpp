/*
 * Takes a package from an older revision, or from none, to a target revision. PackageUpdate
 * requests the update definition and passes its sources to RevisionDownload, which fetches the
 * revision's own definition and then the assets one after another; LoadDefinition checks the
 * former and RevisionPatcher merges the archives. The steps are tied together through the manager:
 * the revision's state decides which step may run, and the hash's flags let a repeated run skip
 * finished work. Completions can drop the last reference to the object that calls them, so methods
 * hold themselves alive meanwhile.
 */
#include "online/client/ota/package_update.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <zip.h>

#include "online/client/client.h"
#include "online/client/crypto/digest.h"
#include "online/client/json/json_value.h"
#include "online/client/net/request_queue.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/package_system_manager.h"
#include "online/client/ota/revision_archive.h"
#include "online/client/platform/platform.h"
#include "online/client/state/error.h"

namespace Aerie
{

namespace
{

constexpr size_t c_messageSize = 1024;

// With the caller's reference.
Error* NewError(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The added reference is the caller's: adopt the result or release it. Text beyond 1023 characters
// is cut.
Error* NewError(int32_t code, const char* format, ...)
{
    char message[c_messageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    Error* error = new Error(code, message);
    error->AddRef();
    return error;
}

// Folds only the letters A to Z, so other bytes must match exactly. The loop stops at the shorter
// string's end and the last comparison then tells "a.txt" from "a.txt2".
bool EqualNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// Widens the time span and sums the rest. A start of 0 means not started and must not win as the
// earliest: 0 and 500 give 500, 500 and 300 give 300.
void Accumulate(DownloadStatistics& total, const DownloadStatistics& more)
{
    if (more.m_startTime != 0 && (total.m_startTime == 0 || more.m_startTime < total.m_startTime))
        total.m_startTime = more.m_startTime;
    if (more.m_endTime > total.m_endTime)
        total.m_endTime = more.m_endTime;
    total.m_mobileSeconds += more.m_mobileSeconds;
    total.m_wifiSeconds += more.m_wifiSeconds;
    total.m_activeSeconds += more.m_activeSeconds;
    total.m_bytesReceived += more.m_bytesReceived;
}

const char* PackageIdOf(PackageRevision* revision)
{
    return revision != nullptr && revision->GetPackage() != nullptr ? revision->GetPackage()->GetPackageId() : "";
}

} // namespace

// ---------------------------------------------------------------------------------------------------

RevisionDownload::RevisionDownload(Client* client, PackageRegistry* registry, PackageSystemManager* manager,
                                   const char* packageId, PackageRevision* from, PackageRevision* to)
    : m_client(client)
    , m_registry(registry)
    , m_manager(manager)
    , m_packageId(packageId != nullptr ? packageId : "")
    , m_from(from)
    , m_to(to)
{
}

// For a download carried over from an earlier job: the revisions change, while the attempt count
// and the retry time stay.
void RevisionDownload::SetRevisions(PackageRevision* from, PackageRevision* to)
{
    m_from = from;
    m_to = to;
}

// Refuses to run before the retry time or without a connection, and reports either through the
// completion before returning. Otherwise it fetches the definition first and the sources after it.
void RevisionDownload::Start(const std::vector<UpdateSource>& sources, const RevisionCompletion& completion)
{
    m_sources = sources;
    m_completion = completion;
    m_cancelled = false;
    // Asked before connectivity, so that an early start cannot lengthen the wait by going through
    // the offline branch again. A start exactly at the retry time is allowed.
    if (m_client->GetServerTime() < m_retryAfter)
    {
        Finish(2010, "download is timed out at the moment");
        return;
    }
    if (!m_client->GetPlatform()->IsInternetAvailable())
    {
        Finish(2, "no internet connection");
        return;
    }
    // Counted only past both refusals, so offline starts do not raise the number that Finish
    // computes the wait from.
    ++m_attempts;
    FetchDefinition();
}

void RevisionDownload::FetchDefinition()
{
    PackageSystemManager* manager = m_manager.Get();
    PackageRegistry* registry = m_registry.Get();
    if (manager == nullptr || registry == nullptr || !m_to)
    {
        Finish(1, "package system is gone");
        return;
    }
    int32_t state = 0;
    // The only state to start from, which keeps a second fetch from running beside one that is in
    // progress. PackageUpdate puts the revision back into it just before calling Start.
    if (!manager->FindRevisionState(m_to.Get(), state) || state != REVISIONSTATE_READY_TO_DOWNLOAD)
    {
        char message[c_messageSize];
        std::snprintf(message, sizeof message, "unexpected FetchDefinition call with current state = '%s'",
                      manager->GetRevisionStateName(m_to.Get()));
        Finish(2006, message);
        return;
    }
    // The file is here from an earlier run, so go on as if it had just arrived, with no statistics
    // to add.
    if (manager->Flags(m_to->GetHash()).m_def)
    {
        OnDefinitionDownloaded(nullptr, nullptr);
        return;
    }
    manager->SetRevisionState(m_to.Get(), REVISIONSTATE_DOWNLOADING);
    const std::string url = registry->BuildDefinitionUrl(m_packageId.c_str(), m_to->GetHash());
    const std::string destination = m_client->GetOtaDefinitionPath(m_packageId.c_str(), m_to->GetHash());
    // The transfer is kept here and its callbacks hold this download only weakly: the job keeps it.
    WeakPtr<RevisionDownload> weak(this);
    m_transfer = m_client->GetIncrementalDownloadManager()->StartDownload(
        url.c_str(), 0, {}, destination.c_str(), true, {},
        [weak](const char*, const char*, Error* error, const DownloadStatistics* statistics) {
            if (RevisionDownload* self = weak.Get())
            {
                // The completion may end in the job being dropped, and this download with it; the
                // local reference keeps the object whole until the callback returns.
                StrongPtr<RevisionDownload> keep(self);
                self->m_transfer = nullptr;
                self->OnDefinitionDownloaded(statistics, error);
            }
        });
}

void RevisionDownload::AddStatistics(const DownloadStatistics* statistics)
{
    if (statistics != nullptr)
        Accumulate(m_statistics, *statistics);
}

// Reached by the transfer's callback or directly from FetchDefinition when the file was already
// present. Goes on to the assets, or finishes when there are no sources or they were fetched
// before.
void RevisionDownload::OnDefinitionDownloaded(const DownloadStatistics* statistics, Error* error)
{
    AddStatistics(statistics);
    if (error != nullptr)
    {
        Finish(error->GetCode(), error->GetMessage());
        return;
    }
    PackageSystemManager* manager = m_manager.Get();
    if (manager == nullptr || !m_to)
        return;
    // Noted before the cancel test: the file has arrived either way, and a later start need not
    // fetch it again.
    manager->Flags(m_to->GetHash()).m_def = true;
    if (m_cancelled)
        return;
    if (!m_sources.empty() && !manager->Flags(m_to->GetHash()).m_patch)
        DownloadNextAsset();
    else
        Finish(0, nullptr);
}

// Starts the first source not yet done and returns; OnAssetDownloaded marks it and calls back
// here, so one transfer runs at a time. When none is left, the m_patch flag is set and the
// download succeeds.
void RevisionDownload::DownloadNextAsset()
{
    PackageSystemManager* manager = m_manager.Get();
    PackageRegistry* registry = m_registry.Get();
    if (manager == nullptr || registry == nullptr || !m_to)
        return;
    for (uint32_t i = 0; i < m_sources.size(); ++i)
    {
        const UpdateSource& source = m_sources[i];
        if (source.m_done)
            continue;
        // Tells OnAssetDownloaded which source the running transfer belongs to.
        m_current = i;
        const std::string url = registry->BuildAssetUrl(m_packageId.c_str(), source.m_file.c_str());
        const std::string destination =
            m_from ? m_client->GetOtaPatchPath(m_packageId.c_str(), source.m_file.c_str(), false)
                   : m_client->GetOtaRevisionPath(m_packageId.c_str(), m_to->GetHash(), false);
        WeakPtr<RevisionDownload> weak(this);
        m_transfer = m_client->GetIncrementalDownloadManager()->StartDownload(
            url.c_str(), source.m_size, source.m_crcs, destination.c_str(), true,
            [weak](const char*, const char*, float fraction) {
                if (RevisionDownload* self = weak.Get())
                    self->OnAssetProgress(fraction);
            },
            [weak](const char*, const char*, Error* error, const DownloadStatistics* statistics) {
                if (RevisionDownload* self = weak.Get())
                {
                    StrongPtr<RevisionDownload> keep(self);
                    self->m_transfer = nullptr;
                    self->OnAssetDownloaded(statistics, error);
                }
            });
        return;
    }
    manager->Flags(m_to->GetHash()).m_patch = true;
    Finish(0, nullptr);
}

// The fraction is that of the current asset, not of the whole update. It is kept so that a later
// failure can be reported with the last progress known.
void RevisionDownload::OnAssetProgress(float fraction)
{
    m_lastProgress = fraction;
    if (m_to && m_to->GetPackage() != nullptr)
        m_to->GetPackage()->NotifyDownloadProgress(fraction, nullptr);
}

void RevisionDownload::OnAssetDownloaded(const DownloadStatistics* statistics, Error* error)
{
    AddStatistics(statistics);
    if (error != nullptr)
    {
        Finish(error->GetCode(), error->GetMessage());
        return;
    }
    // Marked only after a transfer without error, so the loop in DownloadNextAsset moves on to the
    // next source.
    if (m_current < m_sources.size())
        m_sources[m_current].m_done = true;
    if (!m_cancelled)
        DownloadNextAsset();
}

// Stops a running transfer and marks the revision as cancelled. The m_cancelled flag keeps a
// callback that still arrives from starting the next step; the next Start clears it.
void RevisionDownload::Cancel()
{
    m_cancelled = true;
    if (m_transfer)
    {
        // The member is cleared first and the local reference keeps the request alive, so a
        // callback that runs inside Cancel finds no transfer left here.
        StrongPtr<IncrementalDownloadRequest> transfer = m_transfer;
        m_transfer = nullptr;
        transfer->Cancel();
    }
    // Comes last, so that CANCELLED stands whatever state a callback set while the transfer was
    // being stopped.
    if (PackageSystemManager* manager = m_manager.Get())
        manager->SetRevisionState(m_to.Get(), REVISIONSTATE_DOWNLOAD_CANCELLED);
}

// Closes a run. Success leaves the state to the job, which still has to patch. A failure sets the
// state first and then calls the completion, so the job finds it already recorded.
void RevisionDownload::Finish(int32_t code, const char* message)
{
    StrongPtr<RevisionDownload> keep(this);
    // A copy, because the completion may call Start again, which assigns m_completion while it is
    // still running.
    const RevisionCompletion completion = m_completion;
    if (code == 0)
    {
        if (!completion.IsEmpty())
            completion(nullptr, m_statistics);
        return;
    }
    PackageSystemManager* manager = m_manager.Get();
    // Code 2 means no connection. It is a wait and not a failure until three attempts have been
    // counted.
    if (code == 2)
    {
        if (m_attempts < 3)
        {
            // Grows with the square of the attempts: 0 gives 60, 1 gives 80, 2 gives 140. Start
            // compares this with the server time.
            m_retryAfter = m_client->GetServerTime() + m_attempts * m_attempts * 20 + 60;
            if (manager != nullptr)
                manager->SetRevisionState(m_to.Get(), REVISIONSTATE_TIMED_OUT);
        }
        else
        {
            // Turned into an ordinary failure code, because PackageUpdate::Finish sends no events
            // for code 2.
            code = 2008;
            // Lets the job's Finish see that this failure was already passed to the manager, so
            // that it is not counted twice.
            m_failureRecorded = true;
            if (manager != nullptr)
                manager->SetRevisionState(m_to.Get(), REVISIONSTATE_ERROR);
        }
    }
    else if (manager != nullptr)
    {
        m_failureRecorded = true;
        manager->SetRevisionState(m_to.Get(), REVISIONSTATE_ERROR);
    }
    StrongPtr<Error> error(new Error(code, message != nullptr ? message : ""));
    if (!completion.IsEmpty())
        completion(error.Get(), m_statistics);
}

// ---------------------------------------------------------------------------------------------------

Error* MergeZipArchives(const std::vector<std::string>& sources, const std::string& target,
                        const std::vector<std::string>& removed)
{
    // Applies the sources in order, so an entry in a later archive replaces one of the same name
    // from an earlier one. Nothing reaches the disk before zip_close at the end. Returns null on
    // success, otherwise an error with the caller's reference.
    int zipError = 0;
    zip_t* destination = zip_open(target.c_str(), ZIP_CREATE, &zipError);
    if (destination == nullptr)
        return NewError(2100, "failed to create '%s' - error: %d", target.c_str(), zipError);
    std::vector<zip_t*> opened;
    Error* error = nullptr;
    for (const std::string& path : sources)
    {
        zip_t* source = zip_open(path.c_str(), ZIP_RDONLY, &zipError);
        if (source == nullptr)
        {
            error = NewError(2101, "failed to open source zip file '%s'", path.c_str());
            break;
        }
        opened.push_back(source);
        const zip_int64_t count = zip_get_num_entries(source, 0);
        for (zip_int64_t i = 0; i < count && error == nullptr; ++i)
        {
            const zip_uint64_t index = static_cast<zip_uint64_t>(i);
            const char* name = zip_get_name(source, index, 0);
            if (name == nullptr)
                continue;
            bool isRemoved = false;
            // Names match without regard to case. A removed name is skipped in every source, the
            // patches included.
            for (const std::string& asset : removed)
                isRemoved = isRemoved || EqualNoCase(asset.c_str(), name);
            if (isRemoved)
                continue;
            // Also finds entries queued earlier in this same merge, which is how a patch meets the
            // base's entries. Case is ignored here too, so two spellings do not end up side by
            // side.
            const zip_int64_t present = zip_name_locate(destination, name, ZIP_FL_NOCASE);
            if (present >= 0)
            {
                // Equal size and CRC count as equal content and the entry stays as it is. In a
                // merge of "old" with "new bytes" the sizes 3 and 9 differ, so the entry is
                // replaced.
                zip_stat_t ours;
                zip_stat_t theirs;
                zip_stat_init(&ours);
                zip_stat_init(&theirs);
                if (zip_stat_index(destination, static_cast<zip_uint64_t>(present), 0, &ours) == 0 &&
                    zip_stat_index(source, index, 0, &theirs) == 0 && ours.size == theirs.size &&
                    ours.crc == theirs.crc)
                    continue;
            }
            // Takes the entry's data from the open source archive, and libzip reads it only when
            // the target is closed.
            zip_source_t* data = zip_source_zip(destination, source, index, 0, 0, 0);
            if (data == nullptr)
            {
                error = NewError(2103, "failed to create zip source for file '%s'", name);
                break;
            }
            if (present < 0)
            {
                if (zip_file_add(destination, name, data, ZIP_FL_ENC_GUESS) < 0)
                {
                    // A successful add or replace hands the data source to the archive; only after
                    // a failure is it still ours to free.
                    zip_source_free(data);
                    error = NewError(2104, "failed to add '%s' to target zip - '%s'", name, zip_strerror(destination));
                }
            }
            else if (zip_file_replace(destination, static_cast<zip_uint64_t>(present), data, 0) < 0)
            {
                zip_source_free(data);
                error = NewError(2104, "failed to replace file '%s' in target zip - '%s'", name,
                                 zip_strerror(destination));
            }
        }
        if (error != nullptr)
            break;
    }
    if (error != nullptr)
    {
        // Drops what was queued, so the close has nothing to write and a new target is not
        // created. A partly merged file would otherwise pass for a finished one in Patch.
        zip_unchange_all(destination);
        zip_close(destination);
    }
    else if (zip_close(destination) != 0)
    {
        // A failed close leaves the archive open. The message must be built before zip_discard,
        // which frees the archive that holds it.
        error = NewError(2102, "failed to close '%s', error: '%s'", target.c_str(), zip_strerror(destination));
        zip_discard(destination);
    }
    // The sources feed the target until it is written.
    for (zip_t* source : opened)
        zip_close(source);
    return error;
}

RevisionPatcher::RevisionPatcher(Client* client)
    : m_client(client)
{
}

// Builds the target archive from the old revision and the fetched patches, and calls the
// completion before it returns, on every path. The caller relies on that when it passes a bare
// this pointer.
void RevisionPatcher::Patch(PackageRevision* from, PackageRevision* to, AssetList* removed,
                            const Callback<void(Error*)>& completion)
{
    m_completion = completion;
    if (to == nullptr)
    {
        StrongPtr<Error> error(new Error(1, "Patch failed because revision patching to is NULL"));
        completion(error.Get());
        return;
    }
    const char* packageId = PackageIdOf(to);
    const std::string target = m_client->GetOtaRevisionPath(packageId, to->GetHash(), true);
    // Without an old revision there is nothing to merge: the download wrote to the revision's own
    // path and not to a patch path.
    if (from == nullptr)
    {
        completion(nullptr);
        return;
    }
    {
        // A merge already written whole: nothing to do again.
        int zipError = 0;
        if (zip_t* existing = zip_open(target.c_str(), ZIP_RDONLY, &zipError))
        {
            zip_discard(existing);
            completion(nullptr);
            return;
        }
    }
    std::vector<std::string> sources;
    // The old revision comes first and the patches follow in the order of the definition, so that
    // patches win over it and later ones over earlier ones.
    sources.push_back(m_client->GetOtaRevisionPath(packageId, from->GetHash(), true));
    for (const std::string& file : m_files)
        sources.push_back(m_client->GetOtaPatchPath(packageId, file.c_str(), true));
    std::vector<std::string> names;
    if (removed != nullptr)
        names = removed->Paths();
    Error* error = MergeZipArchives(sources, target, names);
    // The error is only lent to the completion; the reference from MergeZipArchives is released
    // afterwards.
    completion(error);
    if (error != nullptr)
        error->Release();
}

// ---------------------------------------------------------------------------------------------------

PackageUpdate::PackageUpdate(Client* client, PackageRegistry* registry, PackageSystemManager* manager,
                             Package* package, PackageRevision* from, PackageRevision* to)
    : m_client(client)
    , m_registry(registry)
    , m_manager(manager)
    , m_package(package)
    , m_from(from)
    , m_to(to)
{
}

PackageUpdate::~PackageUpdate() = default;

Package* PackageUpdate::GetPackage()
{
    if (m_package)
        m_package->AddRef();
    return m_package.Get();
}

// Returns -1 when the manager is gone or the revision has no state. No enumerator has this value,
// so the callers' state checks fail as they would for a wrong state.
int32_t PackageUpdate::TargetState() const
{
    int32_t state = -1;
    PackageSystemManager* manager = m_manager.Get();
    if (manager == nullptr || !manager->FindRevisionState(m_to.Get(), state))
        return -1;
    return state;
}

void PackageUpdate::SetTargetState(int32_t state)
{
    if (PackageSystemManager* manager = m_manager.Get())
        manager->SetRevisionState(m_to.Get(), state);
}

// Takes over a download from an earlier job, and with it the attempts and waiting time it has
// gathered. OnUpdateDefinition creates a new one only when none was adopted.
void PackageUpdate::AdoptDownload(RevisionDownload* download)
{
    m_download = download;
    if (m_download)
        m_download->SetRevisions(m_from.Get(), m_to.Get());
}

// Returns true when it went on to request the update definition. False means either that the files
// were already complete, with the revision now READY_TO_MOUNT, or that there is no connection.
bool PackageUpdate::Start()
{
    m_started = true;
    PackageSystemManager* manager = m_manager.Get();
    if (manager != nullptr && m_to && manager->Flags(m_to->GetHash()).m_finalZip)
    {
        // The flag alone is not enough: the definition must still load and pass its digest check,
        // which also fills the asset lists again. If it fails, the error is dropped and the normal
        // download follows.
        if (Error* error = LoadDefinition())
        {
            error->Release();
        }
        else
        {
            SetTargetState(REVISIONSTATE_READY_TO_MOUNT);
            return false;
        }
    }
    if (!m_client->GetPlatform()->IsInternetAvailable())
        return false;
    FetchUpdateDefinition();
    return true;
}

// Revisions that are not set appear as 0, so a first installation of revision 2 reads from 0 to 2.
void PackageUpdate::AddRevisionNumbers(IValue& meta) const
{
    meta["package"] = m_package ? m_package->GetPackageId() : "";
    meta["from"] = m_from ? m_from->GetNumber() : 0u;
    meta["to"] = m_to ? m_to->GetNumber() : 0u;
}

// Tests its preconditions before it sends the start event or changes the state, so a refused call
// leaves no start without an end.
void PackageUpdate::FetchUpdateDefinition()
{
    const int32_t state = TargetState();
    if (state != REVISIONSTATE_READY_TO_DOWNLOAD && state != REVISIONSTATE_DOWNLOAD_CANCELLED)
    {
        PackageSystemManager* manager = m_manager.Get();
        Fail(2006, "unexpected FetchUpdateDefinition call with current state = '%s'",
             manager != nullptr ? manager->GetRevisionStateName(m_to.Get()) : "error");
        return;
    }
    if (!m_package || m_package->GetPackageId()[0] == '\0')
    {
        Fail(2007, "package has no ID");
        return;
    }
    PackageRegistry* registry = m_registry.Get();
    if (registry == nullptr)
    {
        Fail(1, "package registry is gone");
        return;
    }
    const std::string url = registry->BuildUpdateDefinitionUrl(m_package->GetPackageId(),
                                                               m_from ? m_from->GetHash() : nullptr, m_to->GetHash());
    JsonValue meta;
    AddRevisionNumbers(meta);
    m_client->TrackEvent("aerie.ota.revision_download.start", meta);
    // Finish sends a success or fail event only after this, so each of them has a start event
    // before it.
    m_startEventSent = true;
    SetTargetState(REVISIONSTATE_DOWNLOADING_UDEF);
    IWebRequest* request = m_client->GetPlatform()->CreateWebRequest(url.c_str(), WEBREQUESTMODE_GET);
    if (request == nullptr)
    {
        // Handled by the same method as an answer, which turns the null request into a failure.
        OnUpdateDefinition(nullptr);
        return;
    }
    request->Send(nullptr, 0);
    // The handler holds the job strongly, so it lives until the answer has been handled even if
    // the manager lets go of it first.
    StrongPtr<PackageUpdate> self(this);
    m_client->GetRequestQueue()->Add(request, RequestHandler([self](IWebRequest* answer) { self->OnUpdateDefinition(answer); }),
                                     nullptr);
    request->Release();
}

// Checks the answer, reads the sources and removed files out of it and starts the download. Any
// failure ends in Finish; a cancelled job stops without events.
void PackageUpdate::OnUpdateDefinition(IWebRequest* request)
{
    if (request == nullptr)
    {
        Fail(1, "update definition request callback was supplied NULL request parameter");
        return;
    }
    const uint32_t available = request->GetBytesAvailable();
    m_bytes += available;
    // Tested before the response code, so that a cancelled request does not count as a failure,
    // whatever its answer. The received bytes were already added above.
    if (m_cancelled)
    {
        SetTargetState(REVISIONSTATE_DOWNLOAD_CANCELLED);
        return;
    }
    const int32_t state = TargetState();
    if (state != REVISIONSTATE_DOWNLOADING_UDEF && state != REVISIONSTATE_DOWNLOAD_CANCELLED)
    {
        PackageSystemManager* manager = m_manager.Get();
        Fail(2006, "unexpected UpdateDefinitionRequestCallback call with current state = '%s'",
             manager != nullptr ? manager->GetRevisionStateName(m_to.Get()) : "error");
        return;
    }
    if (request->GetResponseCode() != 200)
    {
        Fail(2008, "request to download update definition failed - response code=%d", request->GetResponseCode());
        return;
    }
    std::string text(available, '\0');
    // Less than the announced number of bytes is a failure; a cut definition is not parsed.
    if (available != 0 && request->Read(text.data(), available) != available)
    {
        Fail(2007, "failed to read update definition file data");
        return;
    }
    std::vector<UpdateSource> sources;
    std::vector<std::string> removed;
    if (Error* error = ReadUpdateDefinition(text.data(), available, sources, removed))
    {
        Finish(error);
        error->Release();
        return;
    }
    m_removed = new AssetList();
    m_removed->Paths() = removed;
    // FetchDefinition refuses DOWNLOADING_UDEF, so the state goes back one step before the
    // download starts.
    SetTargetState(REVISIONSTATE_READY_TO_DOWNLOAD);
    if (!m_download)
        m_download = new RevisionDownload(m_client, m_registry.Get(), m_manager.Get(), m_package->GetPackageId(),
                                          m_from.Get(), m_to.Get());
    // The download keeps its completion, and the job keeps the download: the completion holds the
    // job only weakly (the manager holds it), or the two would keep each other forever.
    WeakPtr<PackageUpdate> weak(this);
    m_download->Start(sources, RevisionCompletion([weak](Error* error, const DownloadStatistics& statistics) {
                          if (PackageUpdate* job = weak.Get())
                              job->OnDownloadFinished(error, statistics);
                      }));
}

void PackageUpdate::OnDownloadFinished(Error* error, const DownloadStatistics& statistics)
{
    // Finish may lead the manager to drop this job, while the code below still uses its members.
    StrongPtr<PackageUpdate> keep(this);
    m_statistics = statistics;
    m_bytes += statistics.m_bytesReceived;
    if (error != nullptr)
    {
        Finish(error);
        return;
    }
    // Checked before patching, so that no merge is made for a revision whose definition is
    // refused.
    if (Error* loadError = LoadDefinition())
    {
        Finish(loadError);
        loadError->Release();
        return;
    }
    if (!m_patcher)
        m_patcher = new RevisionPatcher(m_client);
    // The patcher is reused, and files from an earlier run must not enter this merge. The order of
    // the sources is kept, because it decides which patch wins.
    m_patcher->Files().clear();
    for (const UpdateSource& source : m_download->GetSources())
        m_patcher->Files().push_back(source.m_file);
    if (!m_removed)
    {
        Fail(2007, "removed assets AssetList is NULL");
        return;
    }
    // Set before Patch, which runs the whole merge and calls Finish within this call; set
    // afterwards, it would overwrite the closing state.
    SetTargetState(REVISIONSTATE_PATCHING);
    m_patcher->Patch(m_from.Get(), m_to.Get(), m_removed.Get(), Callback<void(Error*)>([this](Error* patchError) {
                         Finish(patchError);
                     }));
}

// Reads the revision's definition, has the registry judge its SHA-1 digest, and only then parses
// it into the added assets and their hashes. Returns null on success, otherwise an error with the
// caller's reference.
Error* PackageUpdate::LoadDefinition()
{
    if (!m_to)
        return NewError(2004, "m_toRevision pointer is NULL");
    const char* packageId = m_package ? m_package->GetPackageId() : "";
    const std::string path = m_client->GetOtaDefinitionPath(packageId, m_to->GetHash());
    IPlatform* platform = m_client->GetPlatform();
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(platform->OpenFile(path.c_str(), FILEMODE_READ));
    if (!file || !file->IsOpen())
        return NewError(2004, "could not open file '%s'", path.c_str());
    const uint32_t length = file->Length();
    std::string bytes(length, '\0');
    if (length != 0 && file->Read(length, bytes.data(), length) != length)
        return NewError(2004, "failed to read %d bytes from file '%s'", static_cast<int32_t>(length), path.c_str());
    // Closed and released before the digest check, since a refused file is deleted below.
    file->Close();
    file = nullptr;
    Sha1 sha1;
    sha1.Init();
    sha1.Update(bytes.data(), length);
    uint8_t digest[Sha1::c_digestSize];
    sha1.Final(digest);
    PackageRegistry* registry = m_registry.Get();
    if (registry == nullptr || !registry->IsTrustedHash(digest))
    {
        // File and flag go together: were the flag left set, the next run would skip the fetch and
        // fail again on a file that is no longer there.
        platform->FileDelete(path.c_str());
        if (PackageSystemManager* manager = m_manager.Get())
            manager->Flags(m_to->GetHash()).m_def = false;
        // Two hexadecimal digits per byte and one terminator. Each snprintf writes two digits and
        // a zero, which the next round overwrites.
        char text[2 * Sha1::c_digestSize + 1];
        for (uint32_t i = 0; i < Sha1::c_digestSize; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
        return NewError(2004, "hash '%s' was not trusted", text);
    }
    JsonValue definition;
    if (!definition.Parse(bytes.c_str()))
        return NewError(2004, "could not parse data");
    auto& hashes = m_to->AssetHashes();
    // The revision outlives its jobs, so entries from an earlier load are dropped first. This
    // happens only after a successful parse; an unreadable definition leaves the old list in
    // place.
    hashes.clear();
    m_added = new AssetList();
    if (definition.IsObject() && definition.HasMember("add"))
    {
        IValue* add = definition.GetMember("add");
        if (add != nullptr && add->IsObject())
        {
            for (uint32_t i = 0; i < add->Size(); ++i)
            {
                IValue* name = add->GetMemberName(i);
                IValue* value = add->GetMemberAt(i);
                // Members that are not pairs of strings are passed over and do not fail the load.
                if (name == nullptr || !name->IsString() || value == nullptr || !value->IsString())
                    continue;
                m_added->Paths().emplace_back(name->AsString(""));
                hashes.emplace_back(name->AsString(""), value->AsString(""));
            }
        }
    }
    return nullptr;
}

// Turns the finished update round to describe the revision's removal: what it added or modified
// becomes the removed list, and the target becomes the old revision. An update from 1 to 2 then
// reads from 2 to 0.
void PackageUpdate::Retire()
{
    StrongPtr<AssetList> removed(new AssetList());
    if (m_added)
        removed->Paths() = m_added->Paths();
    if (m_modified)
        removed->Paths().insert(removed->Paths().end(), m_modified->Paths().begin(), m_modified->Paths().end());
    m_removed = removed;
    m_added = new AssetList();
    m_modified = new AssetList();
    m_from = m_to;
    m_to = nullptr;
}

// Has no effect on a finished job. Before the download exists only the flag is set, and
// OnUpdateDefinition acts on it when the answer comes.
void PackageUpdate::Cancel()
{
    if (m_finished)
        return;
    m_cancelled = true;
    if (m_download)
        m_download->Cancel();
}

void PackageUpdate::Fail(int32_t code, const char* format, ...)
{
    char message[c_messageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    StrongPtr<Error> error(new Error(code, message));
    Finish(error.Get());
}

// Ends the job for success and failure alike: events first, then progress listeners and the
// closing state. The error is only borrowed, and the caller still releases it.
void PackageUpdate::Finish(Error* error)
{
    StrongPtr<PackageUpdate> keep(this);
    m_finished = true;
    m_started = false;
    const int32_t code = error != nullptr ? error->GetCode() : 0;
    // Code 2, no connection, sends neither this event nor the error event below: the revision just
    // waits and is tried again.
    if (code != 2 && m_startEventSent)
    {
        JsonValue meta;
        AddRevisionNumbers(meta);
        m_client->TrackEvent(error == nullptr ? "aerie.ota.revision_download.success" : "aerie.ota.revision_download.fail",
                             meta, m_bytes);
    }
    if (error != nullptr && code != 2)
    {
        JsonValue meta;
        AddRevisionNumbers(meta);
        meta["errormsg"] = error->GetMessage();
        meta["errorcode"] = code;
        m_client->TrackEvent("aerie.ota.error", meta);
    }
    if (error != nullptr)
    {
        // Listeners learn of the failure together with the last fraction reached, or 0 when no
        // download was ever created.
        if (m_package)
            m_package->NotifyDownloadProgress(m_download ? m_download->GetLastProgress() : 0.0f, error);
        // A failure the download already recorded (its files deleted, the retry timer running)
        // is not counted a second time.
        if (!m_download || !m_download->TakeFailureRecorded())
            SetTargetState(REVISIONSTATE_ERROR);
        return;
    }
    PackageSystemManager* manager = m_manager.Get();
    // Set before the state, so whatever reacts to READY_TO_MOUNT already finds the flag. A later
    // Start uses it to go without the network.
    if (manager != nullptr && m_to)
        manager->Flags(m_to->GetHash()).m_finalZip = true;
    SetTargetState(REVISIONSTATE_READY_TO_MOUNT);
    JsonValue meta;
    AddRevisionNumbers(meta);
    meta["3g"] = m_statistics.m_mobileSeconds;
    meta["wifi"] = m_statistics.m_wifiSeconds;
    meta["start"] = m_statistics.m_startTime;
    meta["end"] = m_statistics.m_endTime;
    meta["dlTime"] = m_statistics.m_activeSeconds;
    m_client->TrackEvent("aerie.ota.revision_downloaded", meta, m_statistics.m_activeSeconds);
}

} // namespace Aerie
