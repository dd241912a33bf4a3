/*
 * Serves DNS queries over loopback TCP, one per connection, from records and faults the test sets.
 * AcceptLoop runs on its own thread and gives each connection a thread in Serve, which reads the
 * framed query, notes the asked name and offers the exchange to the responder before
 * AnswerFromZone replies. The zone, faults, responder, logs and thread list are shared under
 * m_lock, which is let go before anything is sent or waited for. The waiting loops watch m_stop,
 * which lets Stop join the threads in good time.
 */
#include "tests/peers/dns_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace Peers
{
namespace DnsWire
{
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// High byte first; bits above the low 16 are dropped, so a length passed here has to stay below
// 65536.
std::string Be16(unsigned int value)
{
    return Bytes({static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

std::string Header(unsigned int id, unsigned int flags, unsigned int questions, unsigned int answers,
                   unsigned int authority, unsigned int additional)
{
    return Be16(id) + Be16(flags) + Be16(questions) + Be16(answers) + Be16(authority) + Be16(additional);
}

// The 1 after the type is the class field. The 32-bit ttl goes out as two halves, the high one
// first: 70000 becomes 0x0001 and 0x1170.
std::string Record(const std::string& wireName, unsigned int type, unsigned int ttl, const std::string& data)
{
    return wireName + Be16(type) + Be16(1) + Be16(ttl >> 16) + Be16(ttl & 0xFFFF) + Be16(data.size()) + data;
}

// "a.b" and "a.b." both give 1 'a' 1 'b' 0, since a final dot leaves nothing for another round.
// Labels are cut to 63 bytes, the longest DNS allows.
std::string EncodeName(const std::string& dotted)
{
    std::string out;
    size_t start = 0;
    while (start < dotted.size())
    {
        size_t end = dotted.find('.', start);
        if (end == std::string::npos)
            end = dotted.size();
        const std::string label = dotted.substr(start, std::min<size_t>(end - start, 63));
        out.push_back(static_cast<char>(label.size()));
        out += label;
        start = end + 1;
    }
    out.push_back('\0');
    return out;
}

// An empty string still gives its zero length byte, while an empty list gives no data at all.
std::string TxtData(const std::vector<std::string>& strings)
{
    std::string out;
    for (const std::string& text : strings)
    {
        const std::string piece = text.substr(0, 255);
        out.push_back(static_cast<char>(piece.size()));
        out += piece;
    }
    return out;
}
} // namespace DnsWire

using namespace DnsWire;

// Serve hands out exchanges only with at least 13 query bytes, so both bytes exist. The casts keep
// a byte of 0x80 or more from being sign-extended into the id.
unsigned int DnsPeer::Exchange::Id() const
{
    return (static_cast<unsigned char>(m_query[0]) << 8) | static_cast<unsigned char>(m_query[1]);
}

std::string DnsPeer::Exchange::FirstLabel() const
{
    return m_name.substr(0, m_name.find('.'));
}

// Sends the bytes unframed. MSG_NOSIGNAL keeps a client that has already closed from ending the
// test process with SIGPIPE.
void DnsPeer::Exchange::Send(const std::string& bytes)
{
    ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void DnsPeer::Exchange::SendMessage(const std::string& message)
{
    Send(Be16(message.size()) + message);
}

void DnsPeer::Exchange::Hold()
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!m_peer->m_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
}

bool DnsPeer::Start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    // The port is left at zero, so the system picks a free one and getsockname reads it back for
    // Port().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 512) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // Cleared before the thread starts, or after an earlier Stop the accept loop would end at
    // once.
    m_stop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

// The accept thread is joined first, so no connection can be added once the list is taken. A
// second call finds nothing to join or close, which lets the destructor follow an explicit Stop.
void DnsPeer::Stop()
{
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        connections.swap(m_connections);
    }
    // Joined without m_lock: a connection still in Serve may need that lock to finish.
    for (std::thread& connection : connections)
        connection.join();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

std::string DnsPeer::Normalise(const std::string& name)
{
    std::string out = name;
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void DnsPeer::SetTxt(const std::string& name, const std::vector<std::string>& strings, uint32_t ttl)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_zone[Normalise(name)] = Entry{strings, ttl};
}

void DnsPeer::RemoveTxt(const std::string& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_zone.erase(Normalise(name));
}

// Applies whether or not the name has a record, and stays until replaced; Fault::None brings back
// the plain answer.
void DnsPeer::SetFault(const std::string& name, Fault fault)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_faults[Normalise(name)] = fault;
}

void DnsPeer::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_responder = std::move(responder);
}

std::vector<std::string> DnsPeer::Asked()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_asked;
}

// The label is looked up as given, so it has to be lower-case like the stored ones. One never
// asked for gives an empty string.
std::string DnsPeer::QueryFor(const std::string& label)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queries[label];
}

void DnsPeer::AcceptLoop()
{
    // Bounded: the longest test runs well under this.
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!m_stop && std::chrono::steady_clock::now() < end)
    {
        // The 20 ms limit brings the loop back to look at m_stop even when no client connects.
        pollfd entry{m_listener, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Without this the system could join small writes together, and Fault::Split relies on
        // them leaving separately.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> hold(m_lock);
        m_connections.emplace_back(
            [this, client]
            {
                Serve(client);
                ::close(client);
            });
    }
}

bool DnsPeer::ReadExactly(int client, std::string& out, std::size_t size)
{
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (out.size() < size && !m_stop && std::chrono::steady_clock::now() < end)
    {
        pollfd entry{client, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        char chunk[512];
        // Never asks for more than is still missing, so reading the two-byte prefix leaves the
        // message itself in the socket.
        const ssize_t got = ::recv(client, chunk, std::min(sizeof chunk, size - out.size()), 0);
        if (got <= 0)
            return false;
        out.append(chunk, static_cast<std::size_t>(got));
    }
    return out.size() == size;
}

void DnsPeer::Serve(int client)
{
    std::string prefix;
    Exchange exchange;
    exchange.m_peer = this;
    exchange.m_socket = client;
    if (!ReadExactly(client, prefix, 2))
        return;
    const std::size_t length = (static_cast<unsigned char>(prefix[0]) << 8) | static_cast<unsigned char>(prefix[1]);
    // Twelve header bytes and at least one of the question. Returning here closes the connection
    // without a reply.
    if (length < 13 || !ReadExactly(client, exchange.m_query, length))
        return;
    // The asked name, label by label (queries carry no compression).
    const std::string& query = exchange.m_query;
    size_t at = 12;
    std::string name;
    while (at < query.size() && query[at] != 0)
    {
        const size_t labelLength = static_cast<unsigned char>(query[at]);
        if (at + 1 + labelLength > query.size())
            return;
        if (!name.empty())
            name += '.';
        name += query.substr(at + 1, labelLength);
        at += 1 + labelLength;
    }
    exchange.m_name = Normalise(name);
    Responder responder;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_asked.push_back(exchange.m_name);
        m_queries[exchange.FirstLabel()] = query;
        // Copied so that it runs without m_lock: a responder may hold the connection for seconds,
        // or call SetTxt, which takes the same lock.
        responder = m_responder;
    }
    if (responder && responder(exchange))
        return;
    AnswerFromZone(exchange);
}

void DnsPeer::AnswerFromZone(Exchange& exchange)
{
    Entry entry;
    bool found = false;
    Fault fault = Fault::None;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto record = m_zone.find(exchange.Name());
        if (record != m_zone.end())
        {
            entry = record->second;
            found = true;
        }
        const auto planned = m_faults.find(exchange.Name());
        if (planned != m_faults.end())
            fault = planned->second;
    }
    // The answer's name points back at the question (offset 12).
    const std::string message =
        found ? Header(exchange.Id(), 0x8180, 1, 1) + exchange.Question() +
                    Record(Bytes({0xC0, 0x0C}), 16, entry.m_ttl, TxtData(entry.m_strings))
              : Header(exchange.Id(), 0x8183, 1, 0) + exchange.Question();
    const std::string framed = Be16(message.size()) + message;
    switch (fault)
    {
    case Fault::Drop:
        return;
    case Fault::Silent:
        exchange.Hold();
        return;
    case Fault::WrongId:
    {
        std::string wrong = framed;
        // Bytes 0 and 1 are the length, so byte 2 is the id's high byte. XOR with a nonzero value
        // is sure to change it: id 0x1234 goes out as 0x4834.
        wrong[2] = static_cast<char>(wrong[2] ^ 0x5A);
        exchange.Send(wrong);
        exchange.Hold();
        return;
    }
    case Fault::Split:
        // The first write carries the length and only five bytes of the header, so the client has
        // to gather the reply over several reads.
        for (size_t at = 0; at < framed.size(); at += 7)
        {
            exchange.Send(framed.substr(at, 7));
            std::this_thread::sleep_for(5ms);
        }
        return;
    case Fault::None:
        exchange.Send(framed);
        return;
    }
}
} // namespace Peers
