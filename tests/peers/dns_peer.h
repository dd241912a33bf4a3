#pragma once

// A DNS resolver over TCP on 127.0.0.1 for tests: one framed query per connection, answered from a
// zone of TXT records the test sets, or by the test's own responder. Written against the message
// layout, not the client's code.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Peers
{
namespace DnsWire
{
std::string Bytes(std::initializer_list<int> values);
std::string Be16(unsigned int value);
std::string Header(unsigned int id, unsigned int flags, unsigned int questions, unsigned int answers,
                   unsigned int authority = 0, unsigned int additional = 0);
// A record with an already-encoded name.
std::string Record(const std::string& wireName, unsigned int type, unsigned int ttl, const std::string& data);
// "a.b." or "a.b" as length-prefixed labels and the final zero.
std::string EncodeName(const std::string& dotted);
// TXT record data: each string behind its length byte (strings longer than 255 are cut).
std::string TxtData(const std::vector<std::string>& strings);
} // namespace DnsWire

class DnsPeer
{
public:
    enum class Fault
    {
        None,
        Drop,    // closes without a reply
        Silent,  // keeps the connection open and says nothing
        WrongId, // replies under another id, then stays quiet
        Split,   // the right reply in several small writes
    };

    // One connection's query, for a responder.
    class Exchange
    {
    public:
        const std::string& Query() const { return m_query; } // without the length prefix
        unsigned int Id() const;
        // The asked name as dotted labels without the final ".", lower-cased.
        const std::string& Name() const { return m_name; }
        // The first label of the asked name.
        std::string FirstLabel() const;
        // The question section as it came (from offset 12).
        std::string Question() const { return m_query.substr(12); }
        void Send(const std::string& bytes);
        // The message with its two-byte length in front.
        void SendMessage(const std::string& message);
        // Keeps the connection open and quiet until the peer stops (bounded).
        void Hold();

    private:
        friend class DnsPeer;
        DnsPeer* m_peer = nullptr;
        int m_socket = -1;
        std::string m_query;
        std::string m_name;
    };
    // Answers the exchange and returns true, or returns false to leave it to the zone.
    using Responder = std::function<bool(Exchange&)>;

    DnsPeer() = default;
    ~DnsPeer() { Stop(); }
    DnsPeer(const DnsPeer&) = delete;
    DnsPeer& operator=(const DnsPeer&) = delete;

    bool Start();
    void Stop();
    uint16_t Port() const { return m_port; }

    // Names with or without the final ".", any case.
    void SetTxt(const std::string& name, const std::vector<std::string>& strings, uint32_t ttl = 300);
    void RemoveTxt(const std::string& name);
    void SetFault(const std::string& name, Fault fault);
    void SetResponder(Responder responder);

    // Every asked name in arrival order (dotted, no final ".", lower-cased).
    std::vector<std::string> Asked();
    // The raw query last received for a first label.
    std::string QueryFor(const std::string& label);

private:
    struct Entry
    {
        std::vector<std::string> m_strings;
        uint32_t m_ttl = 300;
    };

    void AcceptLoop();
    bool ReadExactly(int client, std::string& out, std::size_t size);
    void Serve(int client);
    void AnswerFromZone(Exchange& exchange);
    static std::string Normalise(const std::string& name);

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    std::mutex m_lock;
    std::vector<std::thread> m_connections;
    std::map<std::string, Entry> m_zone;
    std::map<std::string, Fault> m_faults;
    Responder m_responder;
    std::vector<std::string> m_asked;
    std::map<std::string, std::string> m_queries;
};
} // namespace Peers
