#pragma once

#include "engine/core/delegate.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// A small DNS client: one query over TCP to one recursive resolver, the parsed reply handed to a
// callback. No cache and no thread; the user's per-frame update advances it.
namespace Plinth
{
// Every Read below returns the offset after what it read, or this when the bytes run out, a label
// or pointer is malformed, or compression pointers would loop. An entry always takes bytes, so no
// successful read returns 0.
constexpr uint32_t c_dnsReadFailed = 0;

struct DnsQuestion
{
    std::string m_name; // dotted; a name read from a message ends with a dot after its last label
    uint16_t m_type = 0;
    uint16_t m_class = 0;

    uint32_t Read(std::string_view buffer, uint32_t offset);
    void Write(std::string& out) const;
};

struct DnsResourceRecord
{
    DnsQuestion m_question;
    uint32_t m_timeToLive = 0; // seconds
    std::string m_data;        // the raw record data

    uint32_t Read(std::string_view buffer, uint32_t offset);
    void Write(std::string& out) const;
};

class DnsPacket
{
public:
    // A pseudo-random id from 0 to 65534 and flags 0.
    DnsPacket();

    // A new empty entry at the end of that list; the reference lasts until the list grows again.
    DnsQuestion& CreateQuestion();
    DnsResourceRecord& CreateAnswerRR();
    DnsResourceRecord& CreateAuthorityRR();
    DnsResourceRecord& CreateAdditionalRR();

    // Appends the header (counts from the list sizes) and every entry.
    void Write(std::string& out) const;
    // Empties the four lists and reads a message starting at offset. On failure the entries read
    // in full before the fault stay in the lists.
    uint32_t Read(std::string_view buffer, uint32_t offset);

    uint16_t m_id;
    uint16_t m_flags;
    std::vector<DnsQuestion> m_questions;
    std::vector<DnsResourceRecord> m_answers;
    std::vector<DnsResourceRecord> m_authorityRecords;
    std::vector<DnsResourceRecord> m_additionalRecords;
};

using DnsCallback = Delegate1<void, const DnsPacket&>;

// One query in flight.
class DnsResolverItem
{
public:
    enum State
    {
        Connecting = 0,
        WaitingForLength = 1, // query sent
        WaitingForReply = 2,
        Finished = 3,
    };

    // Starts connecting; when no socket can be made the item finishes at once and the callback
    // runs here with the empty reply.
    DnsResolverItem(const DnsPacket& query, const DnsCallback& callback);
    ~DnsResolverItem();
    DnsResolverItem(const DnsResolverItem&) = delete;
    DnsResolverItem& operator=(const DnsResolverItem&) = delete;

    void Update();
    int GetState() const { return m_state; }

private:
    void Fail();
    void Finish();
    void CloseSocket();
    bool PastDeadline() const;
    void RenewDeadline();
    void StepConnecting(unsigned int ready);
    void StepWaitingForLength(unsigned int ready);
    void StepWaitingForReply(unsigned int ready);

    DnsPacket m_query;
    DnsPacket m_reply;
    DnsCallback m_callback;
    int m_socket = -1;
    int m_state = Connecting;
    uint32_t m_expectedLength = 0;
    int m_errorCount = 0;
    std::time_t m_deadline = 0; // seconds since the epoch

    // A reply may arrive in several segments: its length prefix and body are gathered here until
    // complete or the deadline passes.
    unsigned char m_lengthBytes[2] = {0, 0};
    uint32_t m_lengthBytesRead = 0;
    std::string m_received;
    // Once a reply with another id has been set aside, later phases no longer push the deadline
    // back, so a stream of stray replies cannot keep the query alive.
    bool m_ignoredReply = false;
};

class DnsResolver
{
public:
    static DnsResolver& GetInstance();

    // Copies the packet and the callback. The callback runs exactly once, from Query (no socket)
    // or from a later Update: with the parsed reply on success, otherwise the reply as far as it
    // was read — callers tell failure by the lack of answers.
    void Query(const DnsPacket& packet, const DnsCallback& callback);
    // Advances every query once. A callback may start new queries; a call from inside a callback
    // does nothing, as the outer pass is still walking the items.
    void Update();

    std::size_t GetQueryCount() const { return m_items.size(); }

    // Drops every query in flight without calling back.
    ~DnsResolver();

private:
    DnsResolver() = default;

    std::vector<DnsResolverItem*> m_items;
    bool m_updating = false;
};

// The text of a TXT record.
class DnsTxtReader
{
public:
    explicit DnsTxtReader(const DnsResourceRecord& record) : m_record(record) {}

    // The record's first character-string: its length byte, then at most that many of the bytes
    // that follow. Further strings are not read.
    void Read(std::string& out) const;

private:
    const DnsResourceRecord& m_record;
};
} // namespace Plinth
