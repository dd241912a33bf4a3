/*
 * Carries one request from its creation to the end of its answer. Headers are collected first,
 * Send packs them with the URL and body into a transfer and hands it to the platform, and Finish
 * stores the result that the getters and Read then serve. The status moves from CREATED to SENT
 * and on to OK or FAILED, and never back.
 */
#include "online/adapters/platform/aerie_web_request.h"

#include "engine/platform/http_request.h"
#include "engine/platform/platform_log.h"
#include "online/adapters/platform/aerie_platform.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace
{

bool IsCleanHeaderText(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '\r' || *c == '\n')
            return false;
    }
    return true;
}

} // namespace

Aerie_WebRequest::Aerie_WebRequest(Aerie_Platform* platform, std::string url, int32_t mode)
    : m_platform(platform)
    , m_url(std::move(url))
    , m_mode(mode)
{
}

Aerie_WebRequest::~Aerie_WebRequest() = default;

void Aerie_WebRequest::SetRequestHeader(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    if (name[0] == '\0' || std::strchr(name, ':') != nullptr || !IsCleanHeaderText(name) || !IsCleanHeaderText(value))
    {
        PlatformLog("online requests: a header with a line break or a bad name was refused");
        return;
    }
    m_requestHeaders.emplace_back(name, value);
}

void Aerie_WebRequest::Send(const void* body, uint32_t length)
{
    // A request can be sent once; a second call changes nothing, even after a failure.
    if (m_status != Aerie::WEBREQUESTSTATUS_CREATED)
        return;
    Linux::HttpTransportRequest transfer;
    transfer.m_url = m_url;
    transfer.m_method = m_mode == Aerie::WEBREQUESTMODE_POST   ? Linux::HttpTransportRequest::Post
                        : m_mode == Aerie::WEBREQUESTMODE_HEAD ? Linux::HttpTransportRequest::Head
                                                               : Linux::HttpTransportRequest::Get;
    transfer.m_headers = m_requestHeaders;
    if (body != nullptr && length != 0)
        transfer.m_body.assign(static_cast<const uint8_t*>(body), static_cast<const uint8_t*>(body) + length);
    Aerie_Platform* platform = m_platform.Get();
    // The platform is held weakly, so it may already be gone; the request then fails at once
    // instead of waiting for an answer that cannot come.
    if (platform == nullptr || !platform->StartRequest(this, std::move(transfer), m_transferId))
    {
        m_status = Aerie::WEBREQUESTSTATUS_FAILED;
        return;
    }
    m_status = Aerie::WEBREQUESTSTATUS_SENT;
}

void Aerie_WebRequest::Finish(Linux::HttpTransportResult&& result)
{
    m_transferId = 0;
    // Zero or less means no HTTP answer and is reported as -1.
    m_code = result.m_code > 0 ? result.m_code : -1;
    m_responseHeaders.clear();
    for (const std::string& line : result.m_headerLines)
    {
        std::string name;
        std::string value;
        // Lines that do not split into a name and a value are skipped.
        if (Http::SplitHeaderLine(line.data(), line.size(), name, value))
            m_responseHeaders.emplace_back(std::move(name), std::move(value));
    }
    m_body = std::move(result.m_body);
    m_read = 0;
    // Only 200 is OK: a 206 ends as FAILED, with its code, headers and body kept.
    m_status = m_code == 200 ? Aerie::WEBREQUESTSTATUS_OK : Aerie::WEBREQUESTSTATUS_FAILED;
}

const char* Aerie_WebRequest::GetResponseContentType() const
{
    const char* type = GetResponseHeader("Content-Type");
    return type != nullptr ? type : "";
}

const char* Aerie_WebRequest::GetResponseHeader(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto& [key, value] : m_responseHeaders)
    {
        // The first match wins when a header occurs more than once. The returned text belongs to
        // this request and must not outlive it.
        if (strcasecmp(key.c_str(), name) == 0)
            return value.c_str();
    }
    return nullptr;
}

uint32_t Aerie_WebRequest::GetBytesAvailable() const
{
    return static_cast<uint32_t>(m_body.size() - m_read);
}

uint32_t Aerie_WebRequest::Read(void* buffer, uint32_t size)
{
    if (buffer == nullptr)
        return 0;
    // Limited to what is left: with 10 bytes stored and 8 read, a request for 4 copies 2. This
    // also keeps m_read from passing the size, on which the subtraction in GetBytesAvailable
    // relies.
    const size_t count = std::min<size_t>(size, m_body.size() - m_read);
    // An empty body has no storage to copy from, not even nothing.
    if (count == 0)
        return 0;
    std::memcpy(buffer, m_body.data() + m_read, count);
    m_read += count;
    return static_cast<uint32_t>(count);
}

} // namespace Plinth
