#include "engine/platform/linux/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Plinth
{
namespace Linux
{

struct HttpTransport::Transfer
{
    uint64_t m_id = 0;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    // libcurl reads the body from here while the transfer runs.
    std::vector<uint8_t> m_body;
    size_t m_maxBodyBytes = 0;
    HttpTransportResult m_result;
    // A POST goes out once: a second send is allowed only after an answer (a redirect).
    bool m_sendsOnce = false;
    int m_sends = 0;
    bool m_answered = false;
    bool m_resendRefused = false;

    ~Transfer()
    {
        if (m_easy != nullptr)
            curl_easy_cleanup(m_easy);
        curl_slist_free_all(m_headers);
    }
};

namespace
{
size_t OnBodyBytes(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<HttpTransport::Transfer*>(user);
    const size_t bytes = size * count;
    const size_t held = transfer->m_result.m_body.size();
    if (transfer->m_maxBodyBytes != 0 && (held > transfer->m_maxBodyBytes || bytes > transfer->m_maxBodyBytes - held))
        return 0; // libcurl ends the transfer with a write error
    transfer->m_result.m_body.insert(transfer->m_result.m_body.end(), data, data + bytes);
    return bytes;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<HttpTransport::Transfer*>(user);
    const size_t bytes = size * count;
    size_t length = bytes;
    while (length > 0 && (data[length - 1] == '\r' || data[length - 1] == '\n'))
        --length;
    // Each status line opens a new response (after a redirect or an interim 1xx): only the last
    // one's headers and body belong to the result.
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
    {
        transfer->m_answered = true;
        transfer->m_result.m_headerLines.clear();
        transfer->m_result.m_body.clear();
    }
    else if (length > 0)
        transfer->m_result.m_headerLines.emplace_back(data, length);
    return bytes;
}

// libcurl sends a request again, on a fresh connection, when the reused connection it went out on
// closes before any answer. The server may well have read that request and acted on it already,
// so a POST is not sent again: the transfer fails and the caller's own retry rule decides. A
// request that was answered (a redirect) may go out again.
int OnBeforeSend(void* user, char*, char*, int, int)
{
    auto* transfer = static_cast<HttpTransport::Transfer*>(user);
    if (transfer->m_sendsOnce && transfer->m_sends > 0 && !transfer->m_answered)
    {
        transfer->m_resendRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    ++transfer->m_sends;
    transfer->m_answered = false;
    return CURL_PREREQFUNC_OK;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

HttpTransport::HttpTransport()
{
    GlobalInit();
    m_multi = curl_multi_init();
}

HttpTransport::~HttpTransport()
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    for (Transfer* transfer : m_transfers)
    {
        if (multi != nullptr)
            curl_multi_remove_handle(multi, transfer->m_easy);
        delete transfer;
    }
    m_transfers.clear();
    if (multi != nullptr)
        curl_multi_cleanup(multi);
}

uint64_t HttpTransport::Start(HttpTransportRequest&& request)
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    if (multi == nullptr)
        return 0;
    Transfer* transfer = new Transfer;
    transfer->m_easy = curl_easy_init();
    if (transfer->m_easy == nullptr)
    {
        delete transfer;
        return 0;
    }
    CURL* easy = transfer->m_easy;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };

    set(curl_easy_setopt(easy, CURLOPT_URL, request.m_url.c_str()));
    // A URL from a server or a user must not reach files, mail or anything but the web.
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.m_followRedirects ? 1L : 0L));
    set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    // Name lookups must not raise signals in a program that is not ours to arrange.
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::max(request.m_timeoutSeconds, 0)) * 1000L));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBodyBytes));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer));
    set(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnBeforeSend));
    set(curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer));
    transfer->m_sendsOnce = request.m_method == HttpTransportRequest::Post;

    transfer->m_body = std::move(request.m_body);
    transfer->m_maxBodyBytes = request.m_maxBodyBytes;
    static const char kNoBody[] = "";
    const char* body =
        transfer->m_body.empty() ? kNoBody : reinterpret_cast<const char*>(transfer->m_body.data());
    switch (request.m_method)
    {
    case HttpTransportRequest::Post:
    case HttpTransportRequest::Put:
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->m_body.size())));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body));
        if (request.m_method == HttpTransportRequest::Put)
            set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT"));
        break;
    case HttpTransportRequest::Delete:
        set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE"));
        break;
    case HttpTransportRequest::Head:
        set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
        break;
    case HttpTransportRequest::Get:
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        break;
    }

    // libcurl would otherwise hold large bodies back waiting for a "100 Continue" that plain
    // servers never send.
    transfer->m_headers = curl_slist_append(transfer->m_headers, "Expect:");
    for (const auto& [name, value] : request.m_headers)
    {
        // "Name;" is libcurl's spelling of a header with an empty value; "Name:" would remove it.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(transfer->m_headers, line.c_str());
        if (grown == nullptr)
        {
            ok = false;
            break;
        }
        transfer->m_headers = grown;
    }
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->m_headers));

    if (!ok || curl_multi_add_handle(multi, easy) != CURLM_OK)
    {
        delete transfer;
        return 0;
    }
    transfer->m_id = m_nextId++;
    m_transfers.push_back(transfer);
    return transfer->m_id;
}

void HttpTransport::Cancel(uint64_t id)
{
    auto found =
        std::find_if(m_transfers.begin(), m_transfers.end(), [id](Transfer* t) { return t->m_id == id; });
    if (found == m_transfers.end())
        return;
    curl_multi_remove_handle(static_cast<CURLM*>(m_multi), (*found)->m_easy);
    delete *found;
    m_transfers.erase(found);
}

void HttpTransport::Poll(std::vector<std::pair<uint64_t, HttpTransportResult>>& finished)
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    if (multi == nullptr || m_transfers.empty())
        return;
    int running = 0;
    curl_multi_perform(multi, &running);

    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto found = std::find_if(m_transfers.begin(), m_transfers.end(),
                                  [easy](Transfer* t) { return t->m_easy == easy; });
        if (found == m_transfers.end())
            continue;
        Transfer* transfer = *found;
        HttpTransportResult& result = transfer->m_result;
        if (code == CURLE_OK)
        {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            result.m_code = static_cast<int>(status);
        }
        else
        {
            result.m_code = transfer->m_resendRefused ? kHttpTransportGotNothing : -static_cast<int>(code);
            result.m_body.clear();
        }
        curl_multi_remove_handle(multi, easy);
        finished.emplace_back(transfer->m_id, std::move(result));
        m_transfers.erase(found);
        delete transfer;
    }
}

size_t HttpTransport::GetActiveCount() const
{
    return m_transfers.size();
}

} // namespace Linux
} // namespace Plinth
