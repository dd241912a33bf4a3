/*
 * Fetches whole files by URL and remembers where each was stored. Download answers from
 * m_completed when it can and otherwise leaves a request in m_pending, keyed by URL; Update starts
 * one of these when m_current is empty. Start sends the GET and gives the request queue a handler
 * that leads to OnRequestDone. That stores the body, answers the callers through Finish and saves
 * the table, or keeps the request in m_pending for its second try. Load must run before the first
 * Save, which writes m_completed alone.
 */
#include "online/client/download_manager.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/files/json_file.h"
#include "online/client/net/request_queue.h"

namespace Aerie
{

namespace
{

constexpr const char* c_tableFile = "DownloadManager.json";
// "ota/" and the name together; a longer path is cut, as every path the platform is handed is.
constexpr size_t c_maxRelativePath = 511;

uint32_t Now()
{
    return static_cast<uint32_t>(GetDeviceTime());
}

} // namespace

// A zero byte is refused as well, since paths are handed on as C strings and would end there.
bool IsStorableDownloadName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The url must not be null, which Download checks first. A null destination becomes empty, which
// tells Store to name the file after the URL.
DownloadRequest::DownloadRequest(DownloadManager* manager, Client* client, const char* url, const char* destination,
                                 bool retry)
    : m_manager(manager)
    , m_url(url)
    , m_destination(destination != nullptr ? destination : "")
    , m_retry(retry)
    , m_client(client)
{
}

DownloadManager::DownloadManager(Client* client)
    : m_client(client)
{
}

// Requests still waiting are dropped without calling their callbacks.
DownloadManager::~DownloadManager()
{
    m_current = nullptr;
    m_pending.clear();
}

// Unlike Download, this does not check that the file still exists. The pointer leads into
// m_completed and holds only until that entry changes.
const char* DownloadManager::FindCompleted(const char* url) const
{
    const auto found = url != nullptr ? m_completed.find(url) : m_completed.end();
    return found != m_completed.end() ? found->second.c_str() : nullptr;
}

void DownloadManager::Download(const char* url, const DownloadCallback& callback, const char* destination, bool force,
                               bool retry)
{
    if (url == nullptr)
    {
        callback(false, nullptr);
        return;
    }
    if (!force)
    {
        const auto stored = m_completed.find(url);
        if (stored != m_completed.end())
        {
            const std::string& path = stored->second;
            // Without a destination any stored path will do. Otherwise the destination must be the
            // full stored path or, after the download folder's name, add up to it; a different one
            // leads to a new download.
            const bool matches = destination == nullptr || destination[0] == '\0' || path == destination ||
                                 path == std::string(GetDownloadFolderName()) + destination;
            FILESTAT status;
            if (matches && m_client->GetPlatform()->FileStatus(path.c_str(), &status) == 0)
            {
                // A copy: the callback may ask for more downloads and change the table.
                const std::string answer = path;
                callback(true, answer.c_str());
                return;
            }
        }
    }
    // A URL already waiting or in flight gets no second request. The caller joins it, and the
    // first caller's destination and retry flag stand, even for a forced call.
    const auto pending = m_pending.find(url);
    if (pending != m_pending.end())
    {
        if (!callback.IsEmpty())
            pending->second->m_callbacks.push_back(callback);
        return;
    }
    StrongPtr<DownloadRequest> request(new DownloadRequest(this, m_client, url, destination, retry));
    if (!callback.IsEmpty())
        request->m_callbacks.push_back(callback);
    m_pending.emplace(url, request);
}

void DownloadManager::Update()
{
    if (m_current || m_pending.empty())
        return;
    const uint32_t now = Now();
    // The map is ordered by URL, so waiting requests are tried in that order and not in the order
    // they were asked for.
    for (const auto& [url, request] : m_pending)
    {
        const bool fresh = request->m_failureCount == 0;
        // The subtraction is unsigned, so a clock set back would look like a long wait: a failure
        // at 1000 seen at 990 gives 4294967286. The last condition holds the retry back in that
        // case.
        const bool due = request->m_failureCount < c_maxAttempts &&
                         now - request->m_lastFailure >= c_retryDelaySeconds && now >= request->m_lastFailure;
        if (fresh || due)
        {
            Start(request.Get());
            // Leave the loop at once: Start can finish the request within the call, which erases
            // its entry from the map being walked.
            return;
        }
    }
}

void DownloadManager::Start(DownloadRequest* request)
{
    // Set before the web request is created, so that OnRequestDone clears it again when creation
    // fails.
    m_current = request;
    request->m_webRequest =
        StrongPtr<IWebRequest>::Adopt(m_client->GetPlatform()->CreateWebRequest(request->m_url.c_str(), WEBREQUESTMODE_GET));
    if (!request->m_webRequest)
    {
        // No request at all counts as a failed attempt, reported like any other.
        OnRequestDone(request, nullptr);
        return;
    }
    request->m_webRequest->Send(nullptr, 0);
    // The queue's copy of the handler holds the request; the request reaches its manager weakly,
    // so a handler outliving the manager does nothing.
    StrongPtr<DownloadRequest> held(request);
    m_client->GetRequestQueue()->Add(
        request->m_webRequest.Get(),
        RequestHandler([held](IWebRequest* webRequest) {
            if (DownloadManager* manager = held->m_manager.Get())
                manager->OnRequestDone(held.Get(), webRequest);
        }),
        nullptr);
}

void DownloadManager::OnRequestDone(DownloadRequest* request, IWebRequest* webRequest)
{
    StrongPtr<DownloadRequest> keep(request);
    if (m_current.Get() == request)
        m_current = nullptr;
    request->m_webRequest = nullptr;

    if (webRequest != nullptr && webRequest->GetStatus() == WEBREQUESTSTATUS_OK)
    {
        std::string path;
        const bool stored = Store(request, webRequest, path);
        if (stored)
            m_completed[request->m_url] = path;
        else
        {
            // A body that cannot be stored is final whatever the retry flag says: Finish takes the
            // request out of the map.
            request->m_failureCount = 100;
            request->m_lastFailure = Now();
        }
        // The table already holds the new path, so a callback asking for the same URL again can be
        // answered from it.
        Finish(request, stored, stored ? path.c_str() : nullptr);
        Save();
        return;
    }
    if (!request->m_retry)
    {
        Finish(request, false, nullptr);
        Save();
        return;
    }
    // With two attempts allowed, the first failure leaves the request in m_pending without telling
    // its callers, and Update takes it up again after the delay. The second failure ends it.
    ++request->m_failureCount;
    request->m_lastFailure = Now();
    if (request->m_failureCount >= c_maxAttempts)
    {
        // It leaves the map too: a request that stayed would swallow every later caller of the URL
        // without ever answering them.
        Log("download of %s failed on its retry", request->m_url.c_str());
        Finish(request, false, nullptr);
    }
}

bool DownloadManager::Store(DownloadRequest* request, IWebRequest* webRequest, std::string& path)
{
    std::string name = request->m_destination;
    if (name.empty())
    {
        const size_t slash = request->m_url.rfind('/');
        name = slash == std::string::npos ? request->m_url : request->m_url.substr(slash + 1);
    }
    if (!IsStorableDownloadName(name))
    {
        Log("download of %s refused: its file name cannot be stored", request->m_url.c_str());
        return false;
    }
    std::string relative = "ota/" + name;
    if (relative.size() > c_maxRelativePath)
        relative.resize(c_maxRelativePath);
    path = m_client->GetStoragePath(relative.c_str());

    StrongPtr<IPlatformFile> file =
        StrongPtr<IPlatformFile>::Adopt(m_client->GetPlatform()->OpenFile(path.c_str(), FILEMODE_REPLACE));
    if (!file || !file->IsOpen())
    {
        Log("download of %s could not open its file", request->m_url.c_str());
        return false;
    }
    std::string bytes(webRequest->GetBytesAvailable(), '\0');
    // Only the bytes actually read are kept, which may be fewer than announced.
    bytes.resize(webRequest->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    // The file shows under its path only once closed, so a failed write never replaces a good copy.
    if (file->Write(length, bytes.data()) != length || !file->Close())
    {
        Log("download of %s could not be written", request->m_url.c_str());
        return false;
    }
    return true;
}

void DownloadManager::Finish(DownloadRequest* request, bool success, const char* path)
{
    StrongPtr<DownloadRequest> keep(request);
    // Removed before the callbacks run, so that one asking for the same URL makes a new request
    // and does not join a finished one.
    const auto entry = m_pending.find(request->m_url);
    if (entry != m_pending.end() && entry->second.Get() == request)
        m_pending.erase(entry);
    // With the list copied and then cleared, no callback can be called twice.
    const std::vector<DownloadCallback> callbacks = request->m_callbacks;
    request->m_callbacks.clear();
    const std::string answer = path != nullptr ? path : "";
    for (const DownloadCallback& callback : callbacks)
        callback(success, success ? answer.c_str() : nullptr);
}

void DownloadManager::Load()
{
    // Made directly, not through the client: the table is the device's own and never uploaded.
    StrongPtr<EncryptedJsonFile> file(new EncryptedJsonFile(m_client, m_client->GetStoragePath(c_tableFile).c_str()));
    if (!file->Load())
        return;
    IValue& data = file->GetData();
    if (!data.IsObject() || !data.HasMember("items"))
        return;
    IValue& items = *data.GetMember("items");
    if (!items.IsObject())
        return;
    for (uint32_t i = 0; i < items.Size(); ++i)
    {
        IValue* name = items.GetMemberName(i);
        IValue* value = items.GetMemberAt(i);
        if (name == nullptr || value == nullptr)
            continue;
        const char* url = name->AsString("");
        // A value that is not a string is recorded with an empty path.
        m_completed[url] = value->IsString() ? value->AsString("") : "";
    }
}

bool DownloadManager::Save()
{
    // The table is built from m_completed without loading the stored file first, so entries
    // missing from the map are not carried over.
    StrongPtr<EncryptedJsonFile> file(new EncryptedJsonFile(m_client, m_client->GetStoragePath(c_tableFile).c_str()));
    IValue& items = *file->GetDataObject().GetObjectMember("items");
    for (const auto& [url, path] : m_completed)
        items[url.c_str()] = path.c_str();
    return file->Save();
}

} // namespace Aerie
