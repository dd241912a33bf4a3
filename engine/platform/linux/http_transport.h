#pragma once

// The machine's HTTP: transfers over libcurl's multi interface, driven without blocking by
// whoever owns the transport, once per frame. No thread of its own; every call on the thread that
// made the transport. TLS peer and host verification are always on, only http and https are
// spoken (redirects included), and no cookie engine runs: a transfer sends exactly the headers it
// is given and remembers nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Linux
{

// Failure codes are the negated libcurl result; these are the ones callers meet most.
constexpr int kHttpTransportCouldNotResolve = -6;
constexpr int kHttpTransportCouldNotConnect = -7;
constexpr int kHttpTransportTimedOut = -28;
// The body passed the request's limit (libcurl's write error).
constexpr int kHttpTransportBodyTooLarge = -23;
// The connection closed before any answer came (libcurl's "empty reply"). A POST ends so when a
// kept-alive connection dies under it: the transport never sends a POST twice by itself, because
// the server may have acted on the first send.
constexpr int kHttpTransportGotNothing = -52;

struct HttpTransportRequest
{
    enum Method
    {
        Get,
        Post,
        Put,
        Delete,
        Head,
    };

    std::string m_url;
    Method m_method = Get;
    // Sent as "name: value" in this order; the caller has already vetted them.
    std::vector<std::pair<std::string, std::string>> m_headers;
    // Sent only for Post and Put, also when empty.
    std::vector<uint8_t> m_body;
    // The whole transfer's limit; 0 is no limit.
    int m_timeoutSeconds = 60;
    // Off: a redirect ends the transfer as the final response.
    bool m_followRedirects = true;
    // A response body longer than this ends the transfer with kHttpTransportBodyTooLarge, so a
    // peer cannot make the client hold any amount it likes; 0 is no limit.
    size_t m_maxBodyBytes = 0;
};

struct HttpTransportResult
{
    // The HTTP status, or a negative failure code.
    int m_code = 0;
    // The final response's header lines as received, without their line ends. Redirects and
    // interim responses are not included.
    std::vector<std::string> m_headerLines;
    // Empty on failure.
    std::vector<uint8_t> m_body;
};

class HttpTransport
{
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // The transfer's id, or 0 when it cannot be started.
    uint64_t Start(HttpTransportRequest&& request);
    // Stops a transfer and forgets it; unknown ids are ignored.
    void Cancel(uint64_t id);
    // Moves every transfer on as far as it can go without waiting and appends the ones that
    // finished since the last poll.
    void Poll(std::vector<std::pair<uint64_t, HttpTransportResult>>& finished);
    size_t GetActiveCount() const;

    struct Transfer;

private:
    void* m_multi = nullptr;
    uint64_t m_nextId = 1;
    std::vector<Transfer*> m_transfers;
};

} // namespace Linux
} // namespace Plinth
