/*
 * Splits raw header lines into name and value, and holds the headers, cookies and body bytes of a
 * request and its response. Both bodies are byte vectors that grow at the back through Append and
 * are read from the front through CopyFromFront, so bytes come out in the order they went in.
 * Header lines are stored as given and split again at each lookup, while Content-Length is parsed
 * once, as its line is added.
 */
#include "engine/platform/http_request.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace Plinth
{
namespace
{
bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// RFC 9110 token characters: what a field name may be made of.
bool IsTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminator of its string, so a zero byte would pass as a token
    // character without the second test.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// Copies at most what the buffer holds and returns that count, so a short read is normal and 0
// means nothing was copied. With consume false it peeks; with a null destination and consume true
// it skips bytes.
unsigned int CopyFromFront(std::vector<uint8_t>& buffer, void* destination, unsigned int length, bool consume)
{
    const size_t count = std::min<size_t>(length, buffer.size());
    if (count == 0)
        return 0;
    if (destination != nullptr)
        std::memcpy(destination, buffer.data(), count);
    if (consume)
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<unsigned int>(count);
}

// The bytes must not lie inside the buffer itself, as the insert may reallocate it.
void Append(std::vector<uint8_t>& buffer, const void* bytes, unsigned int length)
{
    if (bytes == nullptr || length == 0)
        return;
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    buffer.insert(buffer.end(), begin, begin + length);
}
} // namespace

bool Http::SplitHeaderLine(const char* line, size_t length, std::string& name, std::string& value)
{
    if (line == nullptr)
        return false;
    // Refuses a line that still carries its line ending, so callers strip that first.
    for (size_t i = 0; i < length; ++i)
        if (line[i] == '\r' || line[i] == '\n' || line[i] == '\0')
            return false;
    // The first colon splits, so "Host: a:80" gives the value "a:80".
    const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
    if (colon == nullptr)
        return false;

    const char* nameBegin = line;
    const char* nameEnd = colon;
    while (nameBegin < nameEnd && IsWhite(*nameBegin))
        ++nameBegin;
    while (nameEnd > nameBegin && IsWhite(nameEnd[-1]))
        --nameEnd;
    if (nameBegin == nameEnd)
        return false;
    // Only the ends were trimmed, so a space inside the name fails here.
    for (const char* c = nameBegin; c < nameEnd; ++c)
        if (!IsTokenChar(static_cast<unsigned char>(*c)))
            return false;

    const char* valueBegin = colon + 1;
    const char* valueEnd = line + length;
    while (valueBegin < valueEnd && IsWhite(*valueBegin))
        ++valueBegin;
    while (valueEnd > valueBegin && IsWhite(valueEnd[-1]))
        --valueEnd;

    // The outputs are written only on success; an empty value is accepted, an empty name is not.
    name.assign(nameBegin, nameEnd);
    value.assign(valueBegin, valueEnd);
    return true;
}

// ---------------------------------------------------------------------------------------------
HttpRequest::HttpRequest() = default;

HttpRequest::HttpRequest(const char* url, Network::HttpRequestType::HttpRequestType method)
    : m_url(url != nullptr ? url : ""), m_method(method)
{
}

// The request's own cookies travel with the copy too: the copy is what gets sent, and a cookie
// added to the request would otherwise never reach the server.
HttpRequest::HttpRequest(const HttpRequest& other)
    : m_url(other.m_url), m_method(other.m_method), m_headers(other.m_headers), m_body(other.m_body),
      m_responseCallback(other.m_responseCallback), m_cookies(other.m_cookies),
      m_timeoutSeconds(other.m_timeoutSeconds), m_followRedirects(other.m_followRedirects),
      m_maxResponseBytes(other.m_maxResponseBytes)
{
}

HttpRequest::~HttpRequest()
{
    // The copy constructor does not carry this pointer over, so a copy does not delete the
    // original's response.
    delete m_response;
}

void HttpRequest::OnResponseReady()
{
    if (!m_responseCallback.IsEmpty())
        m_responseCallback(this, GetResponse());
}

void HttpRequest::AddHeader(const char* line)
{
    if (line != nullptr)
        m_headers.emplace_back(line);
}

void HttpRequest::AddCookie(const char* cookie)
{
    if (cookie != nullptr)
        m_cookies.emplace_back(cookie);
}

void HttpRequest::WriteToRequestBuffer(const void* bytes, unsigned int length)
{
    Append(m_body, bytes, length);
}

unsigned int HttpRequest::ReadFromRequestBuffer(void* destination, unsigned int length, bool consume)
{
    return CopyFromFront(m_body, destination, length, consume);
}

// ---------------------------------------------------------------------------------------------
const char* HttpResponse::GetHeader(unsigned int index) const
{
    // The pointer lasts only until the header list changes.
    return index < m_headers.size() ? m_headers[index].c_str() : nullptr;
}

// The first matching line wins, ignoring case. An empty result means either no such header or an
// empty value. The name must not be null.
std::string HttpResponse::FindHeaderValue(const char* name) const
{
    for (const std::string& line : m_headers)
    {
        std::string found;
        std::string value;
        if (Http::SplitHeaderLine(line.c_str(), line.size(), found, value) && strcasecmp(found.c_str(), name) == 0)
            return value;
    }
    return std::string();
}

void HttpResponse::AddHeader(const char* line)
{
    if (line == nullptr)
        return;
    // Stored before any parsing, so a line with an unusable length is still kept.
    m_headers.emplace_back(line);

    const char* name = line;
    while (IsWhite(*name))
        ++name;
    static const char kContentLength[] = "content-length:";
    const size_t nameLength = sizeof(kContentLength) - 1;
    if (strncasecmp(name, kContentLength, nameLength) != 0)
        return;
    const char* number = name + nameLength;
    while (IsWhite(*number))
        ++number;
    // Only a plain decimal that fits counts; anything else leaves the length as it was rather
    // than wrapping a negative or oversized number into a plausible one.
    uint64_t parsed = 0;
    const char* digit = number;
    for (; *digit >= '0' && *digit <= '9'; ++digit)
    {
        parsed = parsed * 10u + static_cast<uint64_t>(*digit - '0');
        // Testing after each digit keeps parsed within 32 bits before the next multiplication, so
        // the 64-bit sum cannot wrap: 4294967295 passes, 4294967296 returns here.
        if (parsed > UINT32_MAX)
            return;
    }
    // No digits at all, as in "-5" or an empty value.
    if (digit == number)
        return;
    while (IsWhite(*digit))
        ++digit;
    // Trailing text such as "12abc" disqualifies the whole number.
    if (*digit != '\0')
        return;
    m_contentLength = static_cast<uint32_t>(parsed);
}

unsigned int HttpResponse::ReadFromResponseBuffer(void* destination, unsigned int length, bool consume)
{
    return CopyFromFront(m_body, destination, length, consume);
}

void HttpResponse::WriteToResponseBuffer(const void* bytes, unsigned int length)
{
    Append(m_body, bytes, length);
}

bool HttpResponse::GetResponseAsString(std::string& out)
{
    if (m_body.empty())
        return false;
    // The text ends at the first zero byte, yet the whole body is cleared, so bytes after it are
    // dropped. A body starting with zero yields an empty string and true.
    const auto zero = std::find(m_body.begin(), m_body.end(), uint8_t{0});
    out.assign(m_body.begin(), zero);
    m_body.clear();
    return true;
}

} // namespace Plinth
