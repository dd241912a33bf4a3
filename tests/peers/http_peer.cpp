/*
 * Accepts connections on one thread and serves each on a thread of its own, answering from a
 * handler or from a table of files with planned faults. AcceptLoop hands an accepted socket to
 * Serve, which repeats ReadRequest, the handler and ServeFile until an exchange ends without a
 * kept-open reply, then closes the socket. The files, faults, handler, seen requests and
 * connection list are shared under m_mutex; the flags and counters are atomics. Waits for
 * connections and bytes are cut into polls of 10 ms so that threads notice m_stop, and Stop joins
 * the acceptor before the connection threads.
 */
#include "tests/peers/http_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Peers
{
// Compares exactly with names ReadRequest has lower-cased, so ask for "range", not "Range". A
// header sent twice counts twice.
int HttpSeenRequest::Count(const std::string& name) const
{
    int n = 0;
    for (const auto& h : m_headers)
        n += h.first == name;
    return n;
}

std::string HttpSeenRequest::Get(const std::string& name) const
{
    // The first of repeated headers wins. An empty value comes back as "", which keeps it apart
    // from an absent header.
    for (const auto& h : m_headers)
        if (h.first == name)
            return h.second;
    return "<none>";
}

void HttpPeer::Exchange::Reply(int status, const std::string& extraHeaders, const std::string& body)
{
    // A request whose body was left unread leaves the connection out of step with the client.
    m_keepOpen = m_peer->m_keepAlive && !m_request.m_bodyTooLarge;
    // extraHeaders is pasted in as it stands, so each line in it must end with "\r\n". For HEAD
    // the length still tells the size of the body that is left out.
    SendRaw("HTTP/1.1 " + std::to_string(status) + " Whatever\r\n" + (m_keepOpen ? "" : "Connection: close\r\n") +
            extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
            (m_request.m_method == "HEAD" ? "" : body));
}

// Leaves m_keepOpen alone: it starts false, so an exchange answered only by raw bytes ends with
// Serve closing the connection.
void HttpPeer::Exchange::SendRaw(const std::string& bytes)
{
    m_peer->SendAll(m_socket, bytes);
}

// The time allowed is what remains of the exchange's ten seconds, which began before its request
// was read.
bool HttpPeer::Exchange::WaitForClose()
{
    std::string ignored;
    while (m_peer->ReadSome(m_socket, ignored, m_deadline))
        ignored.clear();
    // ReadSome returns false for a stop, a passed deadline and a closed connection alike; ruling
    // out the first two leaves the client's hang-up, the one case that is counted.
    if (m_peer->m_stop || Clock::now() >= m_deadline)
        return false;
    ++m_peer->m_closedSlow;
    return true;
}

void HttpPeer::Exchange::Reset()
{
    // Lingering switched on with a zero timeout makes close drop unsent data and send a reset. The
    // close itself comes in Serve, which m_reset makes leave its loop even after a kept-open
    // reply.
    linger hard{1, 0};
    setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    m_reset = true;
}

HttpPeer::HttpPeer(std::chrono::seconds lifetime, int port) : m_lifetime(lifetime)
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    int yes = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    // On failure no acceptor starts and m_port stays 0, which is how a caller can tell through
    // Port.
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listen, 512) != 0)
        return;
    socklen_t length = sizeof(address);
    // With port 0 the system picks the port, so the real number has to be read back before Url can
    // use it.
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

HttpPeer::~HttpPeer()
{
    Stop();
    close(m_listen);
}

// Must not be called from a handler, since the serving thread would then join itself. A second
// call finds nothing left to join.
void HttpPeer::Stop()
{
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<Connection> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The list is taken out under the lock but joined without it: a serving thread may still
        // need m_mutex to finish its request. With the acceptor already gone, nothing adds to the
        // list.
        connections.swap(m_connections);
    }
    for (Connection& c : connections)
        c.m_thread.join();
}

std::string HttpPeer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Serve copies the handler for each request, so one replaced here may still be running for a
// request already under way. An empty handler leaves everything to the files.
void HttpPeer::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

// The path is matched without a query, so "/a" also serves "/a?x=1". An empty content type is sent
// as text/plain.
void HttpPeer::SetFile(const std::string& path, const std::string& body, const std::string& contentType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = {body, contentType};
}

void HttpPeer::RemoveFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.erase(path);
}

// The path needs no file for Status, Reset or Stall to take effect. Fault::None restores normal
// serving.
void HttpPeer::SetFault(const std::string& path, Fault fault, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[path] = Planned{fault, status};
}

std::vector<HttpSeenRequest> HttpPeer::Seen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

bool HttpPeer::Idle() const
{
    // The queue first: a connection taken from it after this look is already counted as busy.
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        return false;
    return m_busy.load() == 0;
}

void HttpPeer::JoinFinished()
{
    std::vector<Connection> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_connections.size();)
        {
            if (m_connections[i].m_done->load())
            {
                finished.push_back(std::move(m_connections[i]));
                // The last entry fills the gap, and i stays put because that entry has not been
                // looked at yet.
                m_connections[i] = std::move(m_connections.back());
                m_connections.pop_back();
            }
            else
                ++i;
        }
    }
    // These threads have already set their done flag, so the joins are short, and they run outside
    // the lock so as not to hold up requests.
    for (Connection& c : finished)
        c.m_thread.join();
}

void HttpPeer::AcceptLoop()
{
    const bool forever = m_lifetime.count() == 0;
    const auto deadline = Clock::now() + m_lifetime;
    while (!m_stop && (forever || Clock::now() < deadline))
    {
        // Finished threads are joined as the loop goes round; otherwise a long run would pile them
        // up until Stop.
        JoinFinished();
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        // Counted before it leaves the listen queue, so that Idle never misses it in between.
        ++m_busy;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
        {
            const int number = ++m_accepted;
            // The flag is shared by the thread and its list entry because JoinFinished moves
            // entries about while the thread runs.
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard<std::mutex> lock(m_mutex);
            // m_mutex is held from before the thread starts until its entry is in the list, so
            // JoinFinished and Stop cannot see a half-made one.
            m_connections.push_back(Connection{std::thread([this, fd, number, done] {
                                                   Serve(fd, number);
                                                   *done = true;
                                                   // Dropped after Serve has closed the socket, so Idle
                                                   // does not report a connection as finished while its
                                                   // reply is still being sent.
                                                   --m_busy;
                                               }),
                                               done});
        }
        else
            --m_busy;
    }
}

// Appends what one recv gives, which may be part of a request or more than one. False means the
// client closed, the read failed, the peer is stopping or the deadline passed.
bool HttpPeer::ReadSome(int fd, std::string& into, Clock::time_point deadline)
{
    while (!m_stop && Clock::now() < deadline)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(got));
        return true;
    }
    return false;
}

void HttpPeer::SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // could end the whole test process. The rest of the bytes is then dropped without a
        // report.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

bool HttpPeer::ReadRequest(int fd, std::string& data, HttpSeenRequest& seen, Clock::time_point deadline)
{
    // The search comes before the first read, because data may already hold the next request of a
    // kept connection.
    size_t headerEnd;
    // Headers longer than 64 KiB are no request of a test's client.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (data.size() > 65536 || !ReadSome(fd, data, deadline))
            return false;
    size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    seen.m_method = requestLine.substr(0, requestLine.find(' '));
    // For "GET /a?b HTTP/1.1" the method has 3 characters and the last space is at 8, so the path
    // is the 8 - 3 - 1 = 4 characters from index 4: "/a?b".
    seen.m_path = requestLine.substr(seen.m_method.size() + 1, requestLine.rfind(' ') - seen.m_method.size() - 1);
    size_t contentLength = 0;
    bool hasLength = false;
    for (size_t lineStart = lineEnd + 2; lineStart < headerEnd; lineStart = lineEnd + 2)
    {
        // The last header's line end is the first half of the blank-line mark, so this search
        // always finds one at or before headerEnd.
        lineEnd = data.find("\r\n", lineStart);
        const std::string line = data.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (name == "content-length")
        {
            contentLength = std::strtoul(value.c_str(), nullptr, 10);
            hasLength = true;
        }
        seen.m_headers.emplace_back(name, value);
    }
    seen.m_bodyTooLarge = contentLength > m_bodyLimit;
    // A body cut short by a close or the deadline still counts as a request: m_body then holds
    // what arrived, and the handler is called as usual.
    while (!seen.m_bodyTooLarge && data.size() < headerEnd + 4 + contentLength)
        if (!ReadSome(fd, data, deadline))
            break;
    if (seen.m_bodyTooLarge)
        data.clear();
    else if (hasLength)
    {
        // The next request of a kept connection may already follow the body.
        seen.m_body = data.substr(headerEnd + 4, contentLength);
        data.erase(0, std::min(data.size(), headerEnd + 4 + contentLength));
    }
    else
    {
        // Without a Content-Length, the bytes that came in with the headers are taken as the body
        // and no more are read. A client on a kept connection therefore has to wait for the reply
        // before it sends again.
        seen.m_body = data.substr(headerEnd + 4);
        data.clear();
    }
    return true;
}

void HttpPeer::Serve(int fd, int connection)
{
    std::string data;
    for (int earlier = 0;; ++earlier)
    {
        // A new Exchange for each request resets m_keepOpen and m_reset, while data lives outside
        // the loop to carry over bytes already read.
        Exchange exchange;
        exchange.m_peer = this;
        exchange.m_socket = fd;
        exchange.m_earlier = earlier;
        // Covers reading the request as well as a later WaitForClose, so a kept connection that
        // stays silent is closed after ten seconds too.
        exchange.m_deadline = Clock::now() + std::chrono::seconds(10);
        HttpSeenRequest& seen = exchange.m_request;
        seen.m_connection = connection;
        if (!ReadRequest(fd, data, seen, exchange.m_deadline))
            break;
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before it is answered, so a client that has its reply will find the request
            // in Seen.
            if (m_keepSeen)
                m_seen.push_back(seen);
            // Copied so that it runs without the lock: a handler may itself call SetFile, SetFault
            // or Seen, which take m_mutex.
            handler = m_handler;
        }
        if (!handler || !handler(exchange))
            ServeFile(exchange);
        if (!exchange.m_keepOpen || exchange.m_reset)
            break;
    }
    close(fd);
}

void HttpPeer::ServeFile(Exchange& exchange)
{
    const std::string path = exchange.Path();
    std::pair<std::string, std::string> file;
    bool found = false;
    Planned planned;
    {
        // File and fault are copied in one locked step, so a test changing them meanwhile cannot
        // alter a reply halfway.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto known = m_files.find(path);
        if (known != m_files.end())
        {
            file = known->second;
            found = true;
        }
        const auto fault = m_faults.find(path);
        if (fault != m_faults.end())
            planned = fault->second;
    }
    const std::string& body = file.first;
    const std::string type = "Content-Type: " + (file.second.empty() ? std::string("text/plain") : file.second) + "\r\n";
    switch (planned.m_fault)
    {
    case Fault::Status:
        // Responses with 204 and 304 carry no body by the rules of HTTP, so the text is left out
        // for them.
        exchange.Reply(planned.m_status, "Content-Type: text/plain\r\n",
                       planned.m_status == 304 || planned.m_status == 204 ? "" : "status " + std::to_string(planned.m_status));
        return;
    case Fault::Cut:
        // An 11-byte file is announced as 11 bytes and 5 are sent; the close that follows shows
        // the client the shortfall.
        exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n" + type +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, body.size() / 2));
        return;
    case Fault::Corrupt:
    {
        std::string changed = body;
        // Flips up to 8 bytes from a third of the way in: for 30 bytes, those at 10 to 17. XOR
        // with a nonzero value changes each of them, and the length stays right.
        for (size_t i = changed.size() / 3; i < changed.size() / 3 + 8 && i < changed.size(); ++i)
            changed[i] = static_cast<char>(changed[i] ^ 0x21);
        exchange.Reply(200, type, changed);
        return;
    }
    case Fault::Reset:
        exchange.Reset();
        return;
    case Fault::Stall:
        exchange.WaitForClose();
        return;
    case Fault::HangUpWhenKept:
        // Returning without a reply leaves m_keepOpen false, which makes Serve close the
        // connection.
        if (exchange.m_earlier > 0)
            return;
        break;
    case Fault::None:
        break;
    }
    if (!found)
    {
        exchange.Reply(404, "Content-Type: text/plain\r\n", "not here");
        return;
    }
    // One range "bytes=a-b" or "bytes=a-"; anything else gets the whole file.
    const std::string range = exchange.Request().Get("range");
    if (range.rfind("bytes=", 0) == 0 && !body.empty())
    {
        const std::string bounds = range.substr(6);
        const size_t dash = bounds.find('-');
        // A dash at the start ("bytes=-5") or a comma (several ranges) falls through to the whole
        // file with 200.
        if (dash != std::string::npos && dash > 0 && bounds.find(',') == std::string::npos)
        {
            const size_t first = std::strtoul(bounds.substr(0, dash).c_str(), nullptr, 10);
            size_t last = dash + 1 < bounds.size() ? std::strtoul(bounds.substr(dash + 1).c_str(), nullptr, 10) : body.size() - 1;
            if (last >= body.size())
                last = body.size() - 1;
            if (first <= last)
            {
                exchange.Reply(206,
                               type + "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                   std::to_string(body.size()) + "\r\n",
                               body.substr(first, last - first + 1));
                return;
            }
            exchange.Reply(416, "Content-Range: bytes */" + std::to_string(body.size()) + "\r\n", "");
            return;
        }
    }
    exchange.Reply(200, type, body);
}
} // namespace Peers
