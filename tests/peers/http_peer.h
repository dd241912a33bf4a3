#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests, one thread per connection, one request per
// connection unless the test keeps connections alive. It knows nothing of the client: it reads
// bytes, serves the files the test set (GET, HEAD and single byte ranges) or lets the test's handler
// answer, and records what it was sent.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Peers
{
struct HttpSeenRequest
{
    std::string m_method;
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_headers; // names lower-cased
    std::string m_body;
    // The body was longer than the peer's limit and was not read.
    bool m_bodyTooLarge = false;
    // The connection it came on, counted from 1 in the order the peer accepted them.
    int m_connection = 0;

    int Count(const std::string& name) const;
    // "<none>" when absent.
    std::string Get(const std::string& name) const;
};

class HttpPeer
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Fault
    {
        None,
        Status,  // the fault's status code with a short text body
        Cut,     // the headers promise the whole file, half of it is sent, then the connection closes
        Corrupt, // the whole length, with bytes in the middle changed
        Reset,   // the connection is reset instead of answered
        Stall,   // nothing is sent until the client gives up
        // On a kept connection that has answered before, the request is read and the connection
        // closed without an answer (a server closing an idle connection as the client sends on
        // it); the first request of a connection is served.
        HangUpWhenKept,
    };

    class Exchange
    {
    public:
        const HttpSeenRequest& Request() const { return m_request; }
        // The path without its query.
        std::string Path() const { return m_request.m_path.substr(0, m_request.m_path.find('?')); }
        // A whole response with Content-Length (no body for HEAD) and Connection: close, unless the
        // peer keeps connections alive: then the connection waits for the client's next request.
        // Any other end of an exchange closes the connection, a handler's that sends nothing too.
        void Reply(int status, const std::string& extraHeaders, const std::string& body);
        void SendRaw(const std::string& bytes);
        // Reads and drops until the client closes (true) or the peer stops or time runs out.
        bool WaitForClose();
        // Closes with a reset rather than an orderly end.
        void Reset();

    private:
        friend class HttpPeer;
        HttpPeer* m_peer = nullptr;
        int m_socket = -1;
        HttpSeenRequest m_request;
        Clock::time_point m_deadline;
        bool m_reset = false;
        bool m_keepOpen = false;
        // Requests the connection carried before this one.
        int m_earlier = 0;
    };
    // Answers and returns true, or returns false to leave the request to the files.
    using Handler = std::function<bool(Exchange&)>;

    // Starts listening on the port (0: a free one); the peer stops accepting after its lifetime
    // (0: not before it is destroyed), so a test that forgets it does not leave it running.
    explicit HttpPeer(std::chrono::seconds lifetime = std::chrono::seconds(120), int port = 0);
    ~HttpPeer();
    // Stops accepting and joins every serving thread; the handler is not called after it returns.
    // An owner whose handler reaches into the owner calls it before any of that goes.
    void Stop();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    std::string Url(const std::string& path) const;
    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const { return Url("/"); }
    int Port() const { return m_port; }

    void SetHandler(Handler handler);
    void SetFile(const std::string& path, const std::string& body, const std::string& contentType = "application/json");
    void RemoveFile(const std::string& path);
    // Applies to the path until changed; status is used by Fault::Status.
    void SetFault(const std::string& path, Fault fault, int status = 500);
    // Bodies longer than this are not read (HttpSeenRequest::m_bodyTooLarge); none by default.
    void SetBodyLimit(size_t bytes) { m_bodyLimit = bytes; }
    // Whether Seen keeps every request; a long-running server turns it off.
    void SetKeepSeen(bool keep) { m_keepSeen = keep; }
    // Whether replies leave their connection open for the next request (off by default). A kept
    // connection counts as served, for Idle, until the client closes it.
    void SetKeepAlive(bool keep) { m_keepAlive = keep; }

    std::vector<HttpSeenRequest> Seen();
    // Connections whose client hung up while the peer stalled or waited.
    int ClosedSlowConnections() const { return m_closedSlow.load(); }
    // No connection waits to be taken and none is being served: every request a client sent
    // before now (one since killed, say) has reached the handler and been answered.
    bool Idle() const;

private:
    struct Planned
    {
        Fault m_fault = Fault::None;
        int m_status = 500;
    };

    void AcceptLoop();
    bool ReadSome(int fd, std::string& into, Clock::time_point deadline);
    void SendAll(int fd, const std::string& bytes);
    // Reads the next request of the connection into seen; bytes past it stay in data.
    bool ReadRequest(int fd, std::string& data, HttpSeenRequest& seen, Clock::time_point deadline);
    void Serve(int fd, int connection);
    void ServeFile(Exchange& exchange);

    struct Connection
    {
        std::thread m_thread;
        std::shared_ptr<std::atomic<bool>> m_done;
    };
    void JoinFinished();

    int m_listen = -1;
    int m_port = 0;
    std::chrono::seconds m_lifetime;
    std::atomic<size_t> m_bodyLimit{static_cast<size_t>(-1)};
    std::atomic<bool> m_keepSeen{true};
    std::atomic<bool> m_keepAlive{false};
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_closedSlow{0};
    std::atomic<int> m_busy{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<Connection> m_connections;
    std::vector<HttpSeenRequest> m_seen;
    Handler m_handler;
    std::map<std::string, std::pair<std::string, std::string>> m_files; // path → body, type
    std::map<std::string, Planned> m_faults;
};
} // namespace Peers
