#pragma once

// Whole-file downloads by URL into the client's download folder, one GET at a time. Where each URL
// was stored is remembered in "DownloadManager.json", so a later request for the same URL is
// answered from the stored file while that file still exists. Host thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/platform/platform.h"

namespace Aerie
{

class Client;
class DownloadManager;

// (true, path of the stored file) or (false, null); called at most once per request it was given to.
using DownloadCallback = Callback<void(bool success, const char* path)>;

class DownloadRequest : public RefCounted
{
public:
    DownloadRequest(DownloadManager* manager, Client* client, const char* url, const char* destination, bool retry);

    const std::string& GetUrl() const { return m_url; }
    int32_t GetFailureCount() const { return m_failureCount; }

private:
    friend class DownloadManager;

    WeakPtr<DownloadManager> m_manager;
    StrongPtr<IWebRequest> m_webRequest;
    std::vector<DownloadCallback> m_callbacks;
    uint32_t m_lastFailure = 0;
    int32_t m_failureCount = 0;
    std::string m_url;
    std::string m_destination;
    bool m_retry = false;
    Client* m_client;
};

class DownloadManager : public RefCounted
{
public:
    // A failed attempt of a retried request waits this long before its second and last try.
    static constexpr uint32_t c_retryDelaySeconds = 120;
    static constexpr int32_t c_maxAttempts = 2;

    explicit DownloadManager(Client* client);
    ~DownloadManager() override;

    // Destination null or empty: the file is named after the URL's last segment. Unless forced, a
    // URL already stored whose file still exists is answered before this returns.
    void Download(const char* url, const DownloadCallback& callback, const char* destination, bool force, bool retry);

    void Load();
    bool Save();
    // Once per frame: starts the next download when none is in flight.
    void Update();

    size_t GetPendingCount() const { return m_pending.size(); }
    bool IsBusy() const { return m_current || !m_pending.empty(); }
    // The stored path of a URL, or null.
    const char* FindCompleted(const char* url) const;

private:
    void Start(DownloadRequest* request);
    void OnRequestDone(DownloadRequest* request, IWebRequest* webRequest);
    // Takes the request out of the pending map and calls a copy of its callbacks.
    void Finish(DownloadRequest* request, bool success, const char* path);
    bool Store(DownloadRequest* request, IWebRequest* webRequest, std::string& path);

    Client* m_client;
    StrongPtr<DownloadRequest> m_current;
    std::map<std::string, StrongPtr<DownloadRequest>> m_pending;
    std::map<std::string, std::string> m_completed;
};

// True for a name the download folder may hold: not empty, not "." or "..", no backslash.
bool IsStorableDownloadName(const std::string& name);

} // namespace Aerie
