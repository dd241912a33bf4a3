/*
 * Encodes and decodes DNS messages and runs queries over a stream socket without blocking. A query
 * passed to DnsResolver becomes a DnsResolverItem, which opens its socket at once and is then
 * moved forward by repeated calls to DnsResolver::Update: it sends the length-prefixed message,
 * collects the two length bytes of the reply, then the reply itself. Reading works on offsets: a
 * reader takes the position to start at and returns the position after what it read, or
 * c_dnsReadFailed, so that calls can be chained. Success and failure both end in the caller's
 * callback, after which the resolver deletes the item.
 */
#include "engine/platform/dns_client.h"

#include "engine/platform/linux/dns_socket.h"

#include <algorithm>
#include <limits>
#include <random>

namespace Plinth
{

namespace
{

// RFC 1035 limits a name to 255 bytes on the wire; its dotted text is one shorter.
constexpr std::size_t c_maxNameTextLength = 254;
constexpr uint32_t c_headerSize = 12;
// Seconds allowed for a phase (connecting, the length, the reply), not for the query as a whole.
constexpr int c_phaseSeconds = 4;
constexpr int c_maxPollErrors = 10;

// Big-endian, as the wire format requires. The bytes go through unsigned char because a signed
// char of 0x80 or more would spread its sign over the high bits. Bytes 0x01 0x2C give 300. There
// is no bounds check here; callers use Fits first.
uint16_t ReadU16(std::string_view buffer, uint32_t at)
{
    return static_cast<uint16_t>((static_cast<unsigned char>(buffer[at]) << 8) |
                                 static_cast<unsigned char>(buffer[at + 1]));
}

uint32_t ReadU32(std::string_view buffer, uint32_t at)
{
    return (static_cast<uint32_t>(ReadU16(buffer, at)) << 16) | ReadU16(buffer, at + 2);
}

void WriteU16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}

void WriteU32(std::string& out, uint32_t value)
{
    WriteU16(out, static_cast<uint16_t>(value >> 16));
    WriteU16(out, static_cast<uint16_t>(value & 0xFFFF));
}

// Subtracts instead of testing at + size, which could wrap around for large offsets. A size of 0
// exactly at the end fits, which lets a record with no data close a message.
bool Fits(std::string_view buffer, uint32_t at, uint32_t size)
{
    return at <= buffer.size() && buffer.size() - at >= size;
}

// Every compression pointer must lead to a point before the labels it was found among. The start
// of those labels falls with each jump, so pointers can neither loop nor run forward, and the
// whole name costs at most one pass over the message per jump.
uint32_t ReadName(std::string_view buffer, uint32_t offset, std::string& name)
{
    name.clear();
    uint32_t at = offset;
    uint32_t runStart = offset;
    // Holds where reading resumes once a pointer has been followed; until then it keeps the
    // failure value as a "no pointer yet" mark.
    uint32_t afterPointer = c_dnsReadFailed;
    for (;;)
    {
        if (!Fits(buffer, at, 1))
            return c_dnsReadFailed;
        const unsigned int length = static_cast<unsigned char>(buffer[at]);
        // A zero length ends the name. The root name is this byte alone and yields an empty
        // string; other names come out with a trailing dot.
        if (length == 0)
            return afterPointer != c_dnsReadFailed ? afterPointer : at + 1;
        // Two set top bits mark a pointer, and the remaining 14 bits are its target: 0xC0 0x0C
        // leads to 12, the first byte after the header. Targets count from the start of the
        // buffer, not from the offset given to DnsPacket::Read.
        if (length >= 192)
        {
            if (!Fits(buffer, at, 2))
                return c_dnsReadFailed;
            const uint32_t target = ReadU16(buffer, at) & 0x3FFFu;
            if (target >= runStart)
                return c_dnsReadFailed;
            // Only the first pointer sets the resume position. Later jumps happen inside names
            // stored elsewhere, and their ends say nothing about where this field ends.
            if (afterPointer == c_dnsReadFailed)
                afterPointer = at + 2;
            runStart = target;
            at = target;
            continue;
        }
        // The extra 1 is the dot about to be added: after 250 characters a label of 3 still fits
        // at 254, while one of 4 is refused.
        if (!Fits(buffer, at + 1, length) || name.size() + length + 1 > c_maxNameTextLength)
            return c_dnsReadFailed;
        name.append(buffer.data() + at + 1, length);
        name.push_back('.');
        at += 1 + length;
    }
}

// Writes labels as a length byte and their text, then a zero: "ab.c" becomes 2 a b 1 c 0. A
// trailing dot changes nothing, so names produced by ReadName can be written back, and an empty
// name gives just the zero. Names are written in full, without pointers.
void WriteName(const std::string& name, std::string& out)
{
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            break;
        out.push_back(static_cast<char>(dot - start));
        out.append(name, start, dot - start);
        start = dot + 1;
    }
    if (start < name.size())
    {
        out.push_back(static_cast<char>(name.size() - start));
        out.append(name, start, std::string::npos);
    }
    out.push_back('\0');
}

// Works for questions and records alike, since both offer the same Read. On failure the entries
// completed before the bad one stay in the vector.
template <typename Entry>
uint32_t ReadEntries(std::string_view buffer, uint32_t at, unsigned int count, std::vector<Entry>& entries)
{
    for (unsigned int i = 0; i < count; ++i)
    {
        Entry entry;
        at = entry.Read(buffer, at);
        if (at == c_dnsReadFailed)
            return c_dnsReadFailed;
        entries.push_back(std::move(entry));
    }
    return at;
}

// The generator is per thread and seeded once, so ids need no lock. The range ends at 65534, so
// 65535 is never drawn.
uint16_t NewPacketId()
{
    thread_local std::minstd_rand generator(std::random_device{}());
    return static_cast<uint16_t>(std::uniform_int_distribution<unsigned int>(0, 65534)(generator));
}

void ClearEntries(DnsPacket& packet)
{
    packet.m_questions.clear();
    packet.m_answers.clear();
    packet.m_authorityRecords.clear();
    packet.m_additionalRecords.clear();
}

} // namespace

// ---------------------------------------------------------------------------------------------

uint32_t DnsQuestion::Read(std::string_view buffer, uint32_t offset)
{
    uint32_t at = ReadName(buffer, offset, m_name);
    if (at == c_dnsReadFailed || !Fits(buffer, at, 4))
        return c_dnsReadFailed;
    m_type = ReadU16(buffer, at);
    m_class = ReadU16(buffer, at + 2);
    return at + 4;
}

void DnsQuestion::Write(std::string& out) const
{
    WriteName(m_name, out);
    WriteU16(out, m_type);
    WriteU16(out, m_class);
}

// A record starts with the same name, type and class as a question, so that part is delegated.
// Then come 4 bytes of time to live, 2 of data length and the data. The data is copied raw: names
// inside it are not expanded, and pointers there still refer to the whole message.
uint32_t DnsResourceRecord::Read(std::string_view buffer, uint32_t offset)
{
    uint32_t at = m_question.Read(buffer, offset);
    if (at == c_dnsReadFailed || !Fits(buffer, at, 6))
        return c_dnsReadFailed;
    m_timeToLive = ReadU32(buffer, at);
    const uint16_t dataLength = ReadU16(buffer, at + 4);
    at += 6;
    if (!Fits(buffer, at, dataLength))
        return c_dnsReadFailed;
    m_data.assign(buffer.data() + at, dataLength);
    return at + dataLength;
}

void DnsResourceRecord::Write(std::string& out) const
{
    m_question.Write(out);
    WriteU32(out, m_timeToLive);
    // A record's data cannot say more than 65535 bytes; keep the length and the bytes in step.
    const std::size_t dataLength = std::min<std::size_t>(m_data.size(), 0xFFFF);
    WriteU16(out, static_cast<uint16_t>(dataLength));
    out.append(m_data, 0, dataLength);
}

// ---------------------------------------------------------------------------------------------

DnsPacket::DnsPacket() : m_id(NewPacketId()), m_flags(0) {}

// The reference stays valid only until the next question is added, because the vector may move its
// elements. The three functions below share this rule.
DnsQuestion& DnsPacket::CreateQuestion()
{
    return m_questions.emplace_back();
}
DnsResourceRecord& DnsPacket::CreateAnswerRR()
{
    return m_answers.emplace_back();
}
DnsResourceRecord& DnsPacket::CreateAuthorityRR()
{
    return m_authorityRecords.emplace_back();
}
DnsResourceRecord& DnsPacket::CreateAdditionalRR()
{
    return m_additionalRecords.emplace_back();
}

// Appends to out without clearing it. The counts come from the vectors themselves, and the
// sections must follow in the same order as their counts, since a reader has nothing else to tell
// them apart.
void DnsPacket::Write(std::string& out) const
{
    WriteU16(out, m_id);
    WriteU16(out, m_flags);
    WriteU16(out, static_cast<uint16_t>(m_questions.size()));
    WriteU16(out, static_cast<uint16_t>(m_answers.size()));
    WriteU16(out, static_cast<uint16_t>(m_authorityRecords.size()));
    WriteU16(out, static_cast<uint16_t>(m_additionalRecords.size()));
    for (const DnsQuestion& question : m_questions)
        question.Write(out);
    for (const DnsResourceRecord& record : m_answers)
        record.Write(out);
    for (const DnsResourceRecord& record : m_authorityRecords)
        record.Write(out);
    for (const DnsResourceRecord& record : m_additionalRecords)
        record.Write(out);
}

uint32_t DnsPacket::Read(std::string_view buffer, uint32_t offset)
{
    // Clearing first lets a packet be reused without mixing in old entries. If the header does not
    // fit, the id and flags keep their previous values.
    ClearEntries(*this);
    if (buffer.size() > std::numeric_limits<uint32_t>::max() || !Fits(buffer, offset, c_headerSize))
        return c_dnsReadFailed;
    m_id = ReadU16(buffer, offset);
    m_flags = ReadU16(buffer, offset + 2);
    const unsigned int questionCount = ReadU16(buffer, offset + 4);
    const unsigned int answerCount = ReadU16(buffer, offset + 6);
    const unsigned int authorityCount = ReadU16(buffer, offset + 8);
    const unsigned int additionalCount = ReadU16(buffer, offset + 10);

    // Counts are not trusted for allocation: entries are added only as they are read in full.
    uint32_t at = offset + c_headerSize;
    // Sections have no markers, so each starts where the last ended, and one failure skips the
    // rest.
    at = ReadEntries(buffer, at, questionCount, m_questions);
    if (at != c_dnsReadFailed)
        at = ReadEntries(buffer, at, answerCount, m_answers);
    if (at != c_dnsReadFailed)
        at = ReadEntries(buffer, at, authorityCount, m_authorityRecords);
    if (at != c_dnsReadFailed)
        at = ReadEntries(buffer, at, additionalCount, m_additionalRecords);
    return at;
}

// ---------------------------------------------------------------------------------------------

DnsResolverItem::DnsResolverItem(const DnsPacket& query, const DnsCallback& callback)
    : m_query(query), m_callback(callback)
{
    // If the socket cannot be opened, the callback runs inside this constructor, before
    // DnsResolver::Query has returned. The item is still queued and is removed by the next update
    // as finished.
    m_socket = Linux::DnsSocket::OpenAndConnect(Linux::GetDnsResolverEndpoint());
    if (m_socket < 0)
    {
        Fail();
        return;
    }
    m_deadline = std::time(nullptr) + c_phaseSeconds;
}

DnsResolverItem::~DnsResolverItem()
{
    CloseSocket();
}

void DnsResolverItem::Update()
{
    if (m_state == Finished)
        return;
    if (!Linux::DnsSocket::IsStreamSocket(m_socket))
    {
        Fail();
        return;
    }
    const unsigned int ready = Linux::DnsSocket::Poll(m_socket);
    if ((ready & Linux::DnsSocket::PollError) != 0)
    {
        // Errors are counted over the life of the item: nine are tolerated and the tenth fails it.
        // A round with an error takes no step, but the deadline below still applies.
        if (++m_errorCount >= c_maxPollErrors)
            Fail();
    }
    else if (m_state == Connecting && (ready & Linux::DnsSocket::Writable) != 0)
        StepConnecting(ready);
    else if (m_state == WaitingForLength && (ready & Linux::DnsSocket::Readable) != 0)
        StepWaitingForLength(ready);
    else if (m_state == WaitingForReply && (ready & Linux::DnsSocket::Readable) != 0)
        StepWaitingForReply(ready);

    // Also after a step that took bytes but did not complete the reply: a peer that trickles
    // bytes must not hold the query open past its deadline.
    if (m_state != Finished && PastDeadline())
        Fail();
}

void DnsResolverItem::StepConnecting(unsigned int)
{
    // A socket also turns writable when its connection attempt has failed, so the pending error
    // must be read before anything is sent.
    if (Linux::DnsSocket::PendingError(m_socket) != 0)
    {
        Fail();
        return;
    }
    std::string message;
    m_query.Write(message);
    // The length prefix has 16 bits and could not describe a longer message.
    if (message.size() > 0xFFFF)
    {
        Fail();
        return;
    }
    std::string framed;
    framed.reserve(message.size() + 2);
    WriteU16(framed, static_cast<uint16_t>(message.size()));
    framed += message;
    // A fresh connection takes a few hundred bytes in one send; a short send would leave the
    // framing broken, so it counts as a failure rather than being resumed.
    if (Linux::DnsSocket::Send(m_socket, framed.data(), framed.size()) != static_cast<long>(framed.size()))
    {
        Fail();
        return;
    }
    RenewDeadline();
    m_lengthBytesRead = 0;
    m_state = WaitingForLength;
}

void DnsResolverItem::StepWaitingForLength(unsigned int)
{
    // The two length bytes may arrive separately. After one byte the next call stores into the
    // second slot and asks for one byte only, so it never takes bytes of the message.
    const long got =
        Linux::DnsSocket::Receive(m_socket, m_lengthBytes + m_lengthBytesRead, 2 - m_lengthBytesRead);
    // -2 means nothing to read yet, so the state is kept; 0 or another negative value ends the
    // query.
    if (got == -2)
        return;
    if (got <= 0)
    {
        Fail();
        return;
    }
    m_lengthBytesRead += static_cast<uint32_t>(got);
    if (m_lengthBytesRead < 2)
        return;
    m_expectedLength = (static_cast<uint32_t>(m_lengthBytes[0]) << 8) | m_lengthBytes[1];
    if (m_expectedLength < c_headerSize)
    {
        Fail();
        return;
    }
    m_received.clear();
    m_received.reserve(m_expectedLength);
    RenewDeadline();
    m_state = WaitingForReply;
}

void DnsResolverItem::StepWaitingForReply(unsigned int)
{
    // Grows the buffer to full size, receives into the unfilled tail, then shrinks it to what
    // arrived. With 100 of 300 bytes held and 50 received, it ends at 150. The size must be right
    // before the returns below, since the next call takes it as its progress.
    const std::size_t have = m_received.size();
    m_received.resize(m_expectedLength);
    const long got = Linux::DnsSocket::Receive(m_socket, m_received.data() + have, m_expectedLength - have);
    m_received.resize(have + static_cast<std::size_t>(std::max(got, 0L)));
    if (got == -2)
        return;
    if (got <= 0)
    {
        Fail();
        return;
    }
    if (m_received.size() < m_expectedLength)
        return;

    // The message must end exactly at its announced length; leftover bytes are refused just like a
    // malformed entry.
    const uint32_t end = m_reply.Read(m_received, 0);
    if (end != m_expectedLength)
    {
        Fail();
        return;
    }
    if (m_reply.m_id != m_query.m_id)
    {
        // Not the answer to this query (a late or forged reply): set it aside and keep waiting
        // for the right one within the time already given.
        ClearEntries(m_reply);
        // From here on RenewDeadline does nothing, so a stream of replies with other ids cannot
        // prolong the query.
        m_ignoredReply = true;
        m_lengthBytesRead = 0;
        m_received.clear();
        m_state = WaitingForLength;
        return;
    }
    Finish();
}

// Compares whole seconds, and strictly: with a deadline set at second 100 the limit is 104, and
// the query fails once the clock shows 105.
bool DnsResolverItem::PastDeadline() const
{
    return std::time(nullptr) > m_deadline;
}

void DnsResolverItem::RenewDeadline()
{
    if (!m_ignoredReply)
        m_deadline = std::time(nullptr) + c_phaseSeconds;
}

// The socket is closed and the state set before the callback runs, so the callback sees a
// completed item. Update returns at once for a finished item, which keeps the callback to a single
// call.
void DnsResolverItem::Finish()
{
    CloseSocket();
    m_state = Finished;
    m_callback(m_reply);
}

// Failure has no signal of its own: the callback gets m_reply as it stands, without answers if no
// reply was ever parsed.
void DnsResolverItem::Fail()
{
    CloseSocket();
    m_state = Finished;
    m_callback(m_reply);
}

void DnsResolverItem::CloseSocket()
{
    Linux::DnsSocket::Close(m_socket);
    m_socket = -1;
}

// ---------------------------------------------------------------------------------------------

DnsResolver& DnsResolver::GetInstance()
{
    static DnsResolver instance;
    return instance;
}

void DnsResolver::Query(const DnsPacket& packet, const DnsCallback& callback)
{
    m_items.push_back(new DnsResolverItem(packet, callback));
}

void DnsResolver::Update()
{
    // A callback may call Update again. Letting it in could delete the item whose Update is still
    // running further up the stack.
    if (m_updating)
        return;
    m_updating = true;
    // By index: callbacks may append queries, which then run in this same pass.
    std::size_t i = 0;
    while (i < m_items.size())
    {
        // The items are held by pointer, so a query appended by the callback may reallocate the
        // vector without moving the running item.
        m_items[i]->Update();
        if (m_items[i]->GetState() != DnsResolverItem::Finished)
        {
            ++i;
            continue;
        }
        DnsResolverItem* finished = m_items[i];
        // The last item fills the gap and i stays put, so that item is updated next: with A, B, C
        // and A finished, the list becomes C, B. Order is not kept.
        m_items[i] = m_items.back();
        m_items.pop_back();
        delete finished;
    }
    m_updating = false;
}

DnsResolver::~DnsResolver()
{
    // Queries still open are dropped without calling their callbacks; deleting an item only closes
    // its socket.
    for (DnsResolverItem* item : m_items)
        delete item;
    m_items.clear();
}

// ---------------------------------------------------------------------------------------------

void DnsTxtReader::Read(std::string& out) const
{
    out.clear();
    const std::string& data = m_record.m_data;
    if (data.empty())
        return;
    // The first byte gives the length of the first string in the record, and only that string is
    // returned. The length is capped by the bytes present: a length of 5 followed by "he" yields
    // "he".
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(data[0]), data.size() - 1);
    out.assign(data, 1, length);
}

} // namespace Plinth
