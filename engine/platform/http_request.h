#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Network
{
namespace HttpRequestType
{
// Request methods. Any other value goes out as GET.
enum HttpRequestType : int
{
    Get = 0,
    Post = 1,
    Put = 2,
    Delete = 3,
    Head = 5,
};
} // namespace HttpRequestType
} // namespace Network

namespace Http
{
// Splits a header line "Name: value" at its first colon, so a value may itself hold colons (a time
// of day, a URL). The name and the value come back without the white space around them. False when
// the line has no colon, when the name is empty or not a plain token, or when the line holds a
// carriage return, line feed or zero byte: such a line could smuggle a second header into a
// request, so it is neither sent nor believed.
bool SplitHeaderLine(const char* line, size_t length, std::string& name, std::string& value);
} // namespace Http

class HttpResponse;

class HttpRequest
{
public:
    using ResponseCallback = Delegate2<void, HttpRequest*, HttpResponse*>;

    HttpRequest();
    HttpRequest(const char* url, Network::HttpRequestType::HttpRequestType method);
    HttpRequest(const HttpRequest& other);
    HttpRequest& operator=(const HttpRequest&) = delete;
    virtual ~HttpRequest();

    virtual void Submit() {}
    virtual void CreateResponse() {}
    virtual HttpResponse* GetResponse() { return m_response; }
    virtual void OnResponseReady();

    void SetURL(const char* url) { m_url = url != nullptr ? url : ""; }
    const std::string& GetURL() const { return m_url; }
    void SetRequestType(Network::HttpRequestType::HttpRequestType method) { m_method = method; }
    Network::HttpRequestType::HttpRequestType GetRequestType() const { return m_method; }
    void SetResponseCallback(const ResponseCallback& callback) { m_responseCallback = callback; }
    void SetRequestTimeout(int32_t seconds) { m_timeoutSeconds = seconds < 0 ? 0 : seconds; }
    int32_t GetRequestTimeout() const { return m_timeoutSeconds; }
    // Off: a redirect is the answer itself (its status and Location), not fetched on.
    void SetFollowRedirects(bool follow) { m_followRedirects = follow; }
    bool GetFollowRedirects() const { return m_followRedirects; }
    // A longer response body fails the request (a negative code) rather than being held; 0 is no
    // limit.
    void SetMaxResponseBytes(size_t bytes) { m_maxResponseBytes = bytes; }
    size_t GetMaxResponseBytes() const { return m_maxResponseBytes; }

    void AddHeader(const char* line);
    void AddCookie(const char* cookie);
    const std::vector<std::string>& GetHeaders() const { return m_headers; }
    const std::vector<std::string>& GetCookies() const { return m_cookies; }

    void WriteToRequestBuffer(const void* bytes, unsigned int length);
    unsigned int ReadFromRequestBuffer(void* destination, unsigned int length, bool consume);
    const std::vector<uint8_t>& GetRequestBuffer() const { return m_body; }

protected:
    std::string m_url;
    Network::HttpRequestType::HttpRequestType m_method = Network::HttpRequestType::Get;
    std::vector<std::string> m_headers;
    std::vector<uint8_t> m_body;
    HttpResponse* m_response = nullptr;
    ResponseCallback m_responseCallback;
    std::vector<std::string> m_cookies;
    int32_t m_timeoutSeconds = 60;
    bool m_followRedirects = true;
    size_t m_maxResponseBytes = 0;
};

class HttpResponse
{
public:
    HttpResponse() = default;
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    int32_t GetResponseCode() const { return m_responseCode; }
    void SetResponseCode(int32_t code) { m_responseCode = code; }
    uint32_t GetContentLength() const { return m_contentLength; }
    const AsciiString& GetContentType() const { return m_contentType; }
    void SetContentType(const AsciiString& type) { m_contentType = type; }
    bool IsComplete() const { return m_complete; }
    void SetComplete(bool complete) { m_complete = complete; }

    unsigned int GetNumHeaders() const { return static_cast<unsigned int>(m_headers.size()); }
    // Null past the last line.
    const char* GetHeader(unsigned int index) const;
    // The value of the first well-formed header of that name (in any letter case), else "".
    std::string FindHeaderValue(const char* name) const;
    void AddHeader(const char* line);

    unsigned int ReadFromResponseBuffer(void* destination, unsigned int length, bool consume);
    void WriteToResponseBuffer(const void* bytes, unsigned int length);
    size_t GetResponseBufferSize() const { return m_body.size(); }
    bool GetResponseAsString(std::string& out);

private:
    AsciiString m_contentType;
    std::vector<uint8_t> m_body;
    int32_t m_responseCode = 200;
    std::vector<std::string> m_headers;
    bool m_complete = false;
    uint32_t m_contentLength = 0;
};

} // namespace Plinth
