/*
 * Carries HTTP requests over a polled transport, with a shared URL cache in front of it.
 * BeginRequest copies the caller's request, adds the client's cookies, and either completes the
 * copy from the cache or submits it. Update collects finished transfers, matches them to requests
 * by transfer id, offers the results to the cache, then runs the callbacks and deletes the
 * requests that are done. A request that completes early is merely marked done, so its callback
 * still comes from Update. The client owns the copies, which point at its transport and must be
 * deleted before it.
 */
#include "engine/platform/http_client_linux.h"

#include "engine/platform/http_url_cache.h"

#include <cctype>
#include <strings.h>

#include <utility>

namespace Plinth
{

HttpClient* HttpClient::CreateInstance()
{
    return new HttpClientLinux;
}

// ---------------------------------------------------------------------------------------------
HttpRequestLinux::HttpRequestLinux(const HttpRequest& request, Linux::HttpTransport* transport)
    : HttpRequest(request), m_transport(transport)
{
}

HttpRequestLinux::~HttpRequestLinux()
{
    // An id of 0 means no transfer is running: either none started or Finish has cleared it. So a
    // delivered transfer is not cancelled afterwards.
    if (m_transferId != 0 && m_transport != nullptr)
        m_transport->Cancel(m_transferId);
}

void HttpRequestLinux::CreateResponse()
{
    // Drops the response of an earlier run, so headers and body do not pile up across submissions.
    delete m_response;
    m_response = new HttpResponseLinux;
}

void HttpRequestLinux::Submit()
{
    CreateResponse();

    Linux::HttpTransportRequest out;
    out.m_url = m_url;
    out.m_timeoutSeconds = m_timeoutSeconds;
    out.m_followRedirects = m_followRedirects;
    out.m_maxBodyBytes = m_maxResponseBytes;
    switch (m_method)
    {
    case Network::HttpRequestType::Post:
        out.m_method = Linux::HttpTransportRequest::Post;
        break;
    case Network::HttpRequestType::Put:
        out.m_method = Linux::HttpTransportRequest::Put;
        break;
    case Network::HttpRequestType::Delete:
        out.m_method = Linux::HttpTransportRequest::Delete;
        break;
    case Network::HttpRequestType::Head:
        out.m_method = Linux::HttpTransportRequest::Head;
        break;
    // A method value without a case of its own goes out as GET.
    default:
        out.m_method = Linux::HttpTransportRequest::Get;
        break;
    }
    if (out.m_method == Linux::HttpTransportRequest::Post || out.m_method == Linux::HttpTransportRequest::Put)
    {
        // Post and Put alone send a body. It is moved to spare a copy, and the clear gives the
        // moved-from buffer a definite empty state.
        out.m_body = std::move(m_body);
        m_body.clear();
    }

    for (const std::string& line : m_headers)
    {
        std::string name;
        std::string value;
        // A line that does not split into a name and a value is left out, and the request goes on
        // without it.
        if (Http::SplitHeaderLine(line.data(), line.size(), name, value))
            out.m_headers.emplace_back(std::move(name), std::move(value));
    }
    if (!m_cookies.empty())
    {
        std::string joined;
        for (const std::string& cookie : m_cookies)
        {
            // A cookie that could end the header line would let its text become headers of its own.
            if (cookie.find_first_of("\r\n", 0) != std::string::npos ||
                cookie.find('\0') != std::string::npos)
                continue;
            if (!joined.empty())
                joined += ';';
            joined += cookie;
        }
        // Cookies "c=3", "a=1" and "b=2" become the one header "Cookie: c=3;a=1;b=2". When none is
        // left after the check, no header is sent at all.
        if (!joined.empty())
            out.m_headers.emplace_back("Cookie", std::move(joined));
    }

    // Without a transport, or when Start returns 0, the request completes here with code 0. The
    // callback is not run at this point, so BeginRequest never calls back into its caller.
    m_transferId = m_transport != nullptr ? m_transport->Start(std::move(out)) : 0;
    if (m_transferId == 0)
    {
        m_response->SetResponseCode(0);
        m_response->SetComplete(true);
        m_done = true;
    }
}

void HttpRequestLinux::Finish(Linux::HttpTransportResult&& result)
{
    // Cleared first, so the destructor does not cancel a transfer that has already ended.
    m_transferId = 0;
    m_done = true;
    HttpResponse* response = m_response;
    if (response == nullptr)
        return;
    std::string name;
    std::string value;
    for (const std::string& line : result.m_headerLines)
    {
        if (!Http::SplitHeaderLine(line.data(), line.size(), name, value))
            continue;
        if (strcasecmp(name.c_str(), "Content-Type") == 0)
            response->SetContentType(AsciiString(value.c_str(), static_cast<unsigned int>(value.size())));
        // The line is rebuilt from its trimmed parts: "X-A:  b " is kept as "X-A: b", with the
        // name's letter case unchanged.
        response->AddHeader((name + ": " + value).c_str());
    }
    response->SetResponseCode(result.m_code);
    response->SetComplete(true);
    // A failed transfer, with a code of 0 or below, hands over no body even if some bytes had
    // arrived.
    if (result.m_code > 0 && !result.m_body.empty())
    {
        // The response buffer takes lengths of 32 bits; bodies past that arrive in pieces.
        const uint8_t* bytes = result.m_body.data();
        size_t left = result.m_body.size();
        while (left > 0)
        {
            // Pieces are at most 1 GiB, so a body of 2.5 GiB is written as 1, 1 and 0.5 GiB.
            const unsigned int piece = left > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(left);
            response->WriteToResponseBuffer(bytes, piece);
            bytes += piece;
            left -= piece;
        }
    }
}

namespace
{
// Whether the request's Cache-Control or Pragma lines carry the directive.
bool RequestSays(const std::vector<std::string>& headers, const char* directive)
{
    std::string name;
    std::string value;
    for (const std::string& line : headers)
    {
        if (!Http::SplitHeaderLine(line.data(), line.size(), name, value))
            continue;
        if (strcasecmp(name.c_str(), "Cache-Control") != 0 && strcasecmp(name.c_str(), "Pragma") != 0)
            continue;
        // The value is lowered and the directive is not, so callers must pass the directive in
        // lower case.
        for (char& c : value)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (value.find(directive) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

bool HttpRequestLinux::MayAnswerFromCache() const
{
    return m_method == Network::HttpRequestType::Get && !RequestSays(m_headers, "no-cache") &&
           !RequestSays(m_headers, "no-store");
}

bool HttpRequestLinux::MayStoreInCache() const
{
    // Unlike above, "no-cache" does not count here: such a request goes to the network, but its
    // answer may still replace the stored one.
    return m_method == Network::HttpRequestType::Get && !RequestSays(m_headers, "no-store");
}

bool HttpRequestLinux::FinishFromCache()
{
    HttpUrlCache* cache = HttpUrlCache::GetShared();
    HttpUrlCache::Response stored;
    if (cache == nullptr || !MayAnswerFromCache() || !cache->Lookup(m_url, stored))
        return false;
    // Submit normally makes the response but is not run for a cached answer, and Finish drops the
    // result when there is no response to fill.
    CreateResponse();
    Linux::HttpTransportResult result;
    result.m_code = stored.m_code;
    result.m_headerLines = std::move(stored.m_headerLines);
    result.m_body = std::move(stored.m_body);
    Finish(std::move(result));
    return true;
}

// ---------------------------------------------------------------------------------------------
HttpClientLinux::~HttpClientLinux()
{
    // Runs while m_transport is still alive, because deleting a request in flight cancels through
    // it.
    Destroy();
}

void HttpClientLinux::Destroy()
{
    // Requests are dropped without their callbacks being run.
    for (HttpRequestLinux* request : m_requests)
        delete request;
    m_requests.clear();
    m_finished.clear();
}

void HttpClientLinux::BeginRequest(const HttpRequest& request)
{
    HttpRequestLinux* copy = new HttpRequestLinux(request, &m_transport);
    m_requests.push_back(copy);
    // The cookies must be on the copy before Submit, which builds the Cookie header from them.
    // They follow the request's own.
    for (const std::string& cookie : m_cookies)
        copy->AddCookie(cookie.c_str());
    // A cached answer is still handed over in the next Update, like any other.
    if (!copy->FinishFromCache())
        copy->Submit();
}

void HttpClientLinux::Update()
{
    if (m_requests.empty())
        return;

    m_finished.clear();
    m_transport.Poll(m_finished);
    for (auto& [id, result] : m_finished)
        for (HttpRequestLinux* request : m_requests)
            if (!request->IsDone() && request->GetTransferId() == id)
            {
                // The cache takes its copy before Finish, which is given the result as an rvalue
                // and after which it must not be read.
                HttpUrlCache* cache = HttpUrlCache::GetShared();
                if (cache != nullptr && request->MayStoreInCache() && result.m_code > 0)
                {
                    HttpUrlCache::Response response;
                    response.m_code = result.m_code;
                    response.m_headerLines = result.m_headerLines;
                    if (result.m_code == 200)
                        response.m_body = result.m_body;
                    cache->Store(request->GetURL(), response);
                }
                request->Finish(std::move(result));
                break;
            }
    m_finished.clear();

    // A callback may begin new requests on this client; those wait for the next update, so only
    // the requests present now are visited, by index because the list may grow underneath.
    const size_t count = m_requests.size();
    // Counts the slots filled so far while the list is packed in place. With A pending, B done and
    // C pending, and B's callback adding D, A stays at 0, C moves to 1, D moves from 3 to 2, and
    // the list shrinks to three.
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        HttpRequestLinux* request = m_requests[i];
        if (!request->IsDone())
        {
            m_requests[kept++] = request;
            continue;
        }
        // The slot is emptied before the callback, so the list never holds a pointer to a deleted
        // request.
        m_requests[i] = nullptr;
        request->OnResponseReady();
        delete request;
    }
    // Requests begun by callbacks sit past the visited ones; close the gap in front of them.
    for (size_t i = count; i < m_requests.size(); ++i)
        m_requests[kept++] = m_requests[i];
    m_requests.resize(kept);
}

} // namespace Plinth
