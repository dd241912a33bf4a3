/*
 * Tests the DNS client on two levels: messages written and parsed purely in memory, and whole
 * queries run over TCP against a resolver on the loopback address. For the second kind the fixture
 * starts a server whose behaviour Respond picks from the first label of the asked name, so each
 * test selects its scenario just by the name it queries. Ask starts a query on the shared
 * DnsResolver, PumpUntil calls Update until a condition holds, and a Recorder keeps what the
 * callback received. The resolver and its endpoint setting are shared by the tests, so the
 * endpoint must be set before a query starts and the queries drained afterwards.
 */
#include "engine/platform/dns_client.h"

#include "engine/platform/linux/dns_socket.h"
#include "engine/platform/linux/resolv_conf.h"
#include "tests/peers/dns_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Plinth;
using namespace std::chrono_literals;

namespace
{

using Peers::DnsWire::Be16;
using Peers::DnsWire::Bytes;
using Peers::DnsWire::Header;
using Peers::DnsWire::Record;

// Question section of "txt.example.test" type 16 class 1, starting at offset 12.
const std::string c_question = std::string("\3txt\7example\4test\0", 18) + Be16(16) + Be16(1);

// ---------------------------------------------------------------------------------------------
// The loopback resolver answers according to the first label of the asked name.
bool Respond(Peers::DnsPeer::Exchange& exchange)
{
    const std::string label = exchange.FirstLabel();
    const unsigned int id = exchange.Id();
    // Answers point back at the question's name (offset 12); the second one adds a label in front
    // of that pointer.
    const std::string question = exchange.Question();
    // Builds a complete TCP reply: a two-byte length, then a message with one question and two
    // answers. The text must be five characters long, because its length byte is fixed at 5;
    // "hello", "wrong" and "right" all fit.
    auto reply = [&](unsigned int replyId, const std::string& text)
    {
        std::string message = Header(replyId, 0x8180, 1, 2) + question +
                              Record(Bytes({0xC0, 0x0C}), 16, 300, "\5" + text + "\3bye") +
                              Record("\5chunk" + Bytes({0xC0, 0x0C}), 16, 60, "\2ok");
        return Be16(message.size()) + message;
    };

    if (label == "txt")
        exchange.Send(reply(id, "hello"));
    else if (label == "split")
    {
        const std::string whole = reply(id, "hello");
        // The cuts fall inside fields on purpose. The first piece is half of the length prefix,
        // and the second is its other byte plus three header bytes. For "split.example.test" the
        // cut at 41 is message offset 39, in the middle of the first answer's type: 12 header
        // bytes, 24 of question and 2 of pointer put that type at offset 38.
        const std::size_t cuts[] = {0, 1, 5, 20, 41, whole.size()};
        // Six cuts make five pieces, so the loop stops one short of the last entry.
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
        {
            exchange.Send(whole.substr(cuts[i], cuts[i + 1] - cuts[i]));
            // The pause is much longer than the 2 ms between updates, so the client gets to see
            // the pieces one at a time.
            std::this_thread::sleep_for(30ms);
        }
    }
    else if (label == "wrongid")
    {
        // XOR with a nonzero value can never give the same id back, so this reply is a stray one
        // whatever id the query drew.
        exchange.Send(reply(id ^ 0x5A5A, "wrong"));
        // Leaves the client time to set the stray reply aside before the matching one arrives on
        // the same connection.
        std::this_thread::sleep_for(100ms);
        exchange.Send(reply(id, "right"));
    }
    else if (label == "wrongonly")
    {
        // Only the lowest bit differs, so a comparison of part of the id could miss it.
        exchange.Send(reply(id ^ 0x0001, "wrong"));
        exchange.Hold();
    }
    else if (label == "short")
        exchange.Send(Be16(60) + Header(id, 0x8180, 1, 1) + question); // then closes
    else if (label == "loop")
    {
        // The answer's name is a pointer to itself.
        const std::string header = Header(id, 0x8180, 1, 1) + question;
        // The offset at which the answer's name starts. For "loop.example.test" it is 12 + 19 + 4
        // = 35, so the pointer bytes are C0 23 and lead back to themselves.
        const std::size_t at = header.size();
        exchange.SendMessage(header + Record(Bytes({0xC0 | static_cast<int>(at >> 8), static_cast<int>(at & 0xFF)}),
                                             16, 1, "\1x"));
        exchange.Hold();
    }
    else if (label == "silent")
        exchange.Hold();
    return true;
}

// Callback target for one query. The delegate is bound to its address, so a recorder has to
// outlive the query it was passed to.
struct Recorder
{
    void OnReply(const DnsPacket& reply)
    {
        ++m_calls;
        // Copied because the reference leads to the reply held by the query's item, which does not
        // stay around after the query ends.
        m_reply = reply;
        m_at = std::chrono::steady_clock::now();
    }
    // A count rather than a flag, so that a second callback shows up as 2.
    int m_calls = 0;
    DnsPacket m_reply;
    std::chrono::steady_clock::time_point m_at;
};

// Builds a query with a fresh pseudo-random id from the packet's constructor. Its flags, type and
// class must stay equal to what TxtAnswersWithCompressedNames expects on the wire.
DnsPacket TxtQuery(const std::string& name)
{
    DnsPacket packet;
    packet.m_flags = 256;
    DnsQuestion& question = packet.CreateQuestion();
    question.m_name = name;
    question.m_type = 16;
    question.m_class = 1;
    return packet;
}

void Ask(const std::string& name, Recorder& recorder)
{
    DnsResolver::GetInstance().Query(TxtQuery(name), DnsCallback(&recorder, &Recorder::OnReply));
}

// Nothing advances a query between calls to Update, so each wait in these tests has to go through
// here. The condition is evaluated once more at the end, so one met by the very last Update still
// counts. A condition that is always false keeps updating for the whole limit, which gives an
// unwanted second callback time to appear.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        DnsResolver::GetInstance().Update();
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

std::string TxtOf(const DnsResourceRecord& record)
{
    std::string text;
    DnsTxtReader(record).Read(text);
    return text;
}

class DnsLoopback : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running. The endpoint is set last because it
    // needs the port of the started server.
    void SetUp() override
    {
        m_server.SetResponder(&Respond);
        ASSERT_TRUE(m_server.Start());
        Linux::SetDnsResolverEndpoint("127.0.0.1", m_server.Port());
    }
    void TearDown() override
    {
        // The resolver outlives each test, so queries left over here would be counted in the next
        // one. The server is stopped only after they have had up to 500 ms to end.
        PumpUntil([] { return DnsResolver::GetInstance().GetQueryCount() == 0; }, 500ms);
        m_server.Stop();
        Linux::ResetDnsResolverEndpoint();
    }

    // The sizes are asserted before the lists are indexed. A failed ASSERT returns from this
    // helper only; the calling test goes on, already marked as failed.
    void ExpectHelloAnswers(const DnsPacket& reply, const std::string& firstText)
    {
        ASSERT_EQ(reply.m_answers.size(), 2u);
        ASSERT_EQ(reply.m_questions.size(), 1u);
        EXPECT_EQ(reply.m_questions[0].m_name, "txt.example.test.");
        EXPECT_EQ(reply.m_flags, 0x8180);
        EXPECT_EQ(reply.m_answers[0].m_question.m_name, reply.m_questions[0].m_name);
        EXPECT_EQ(reply.m_answers[0].m_question.m_type, 16);
        EXPECT_EQ(reply.m_answers[0].m_question.m_class, 1);
        EXPECT_EQ(reply.m_answers[0].m_timeToLive, 300u);
        EXPECT_EQ(TxtOf(reply.m_answers[0]), firstText);
        EXPECT_EQ(reply.m_answers[1].m_question.m_name, "chunk." + reply.m_questions[0].m_name);
        EXPECT_EQ(reply.m_answers[1].m_timeToLive, 60u);
        EXPECT_EQ(TxtOf(reply.m_answers[1]), "ok");
    }

    Peers::DnsPeer m_server;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Messages

TEST(DnsMessage, NamesAreWrittenLabelByLabel)
{
    const struct
    {
        // Each label becomes a length byte and its characters, and a zero byte ends the name. One
        // dot at the end adds nothing, while an empty label elsewhere is written as a zero of its
        // own: "a..b" gives 1 a 0 1 b 0. The wire strings are built with explicit lengths, as they
        // would otherwise stop at their first zero.
        const char* name;
        std::string wire;
    } cases[] = {
        {"a.b.c", std::string("\1a\1b\1c\0", 7)},
        {"a.b.c.", std::string("\1a\1b\1c\0", 7)},
        {"", std::string("\0", 1)},
        {".a", std::string("\0\1a\0", 4)},
        {"a..b", std::string("\1a\0\1b\0", 6)},
    };
    for (const auto& c : cases)
    {
        DnsQuestion question;
        question.m_name = c.name;
        question.m_type = 16;
        question.m_class = 1;
        std::string out;
        question.Write(out);
        EXPECT_EQ(out, c.wire + Be16(16) + Be16(1)) << c.name;
    }
}

TEST(DnsMessage, WriteThenReadGivesTheSamePacket)
{
    DnsPacket packet = TxtQuery("cfg.example.test");
    EXPECT_LE(packet.m_id, 65534);
    DnsResourceRecord& answer = packet.CreateAnswerRR();
    answer.m_question = {"cfg.example.test", 16, 1};
    // Four different bytes, so any mistake in byte order changes the value.
    answer.m_timeToLive = 0x01020304;
    // The zero and the 0xFF byte show that record data is carried by length and not cut like a C
    // string. The reference stays valid down to the comparison below, because only the other lists
    // grow in between.
    answer.m_data = std::string("\3abc\0\xff", 6);
    packet.CreateAuthorityRR().m_question = {"ns.test", 2, 1};
    packet.CreateAdditionalRR().m_data = "x";

    // Write must append behind these four bytes. Read then starts at offset 4, and the offset it
    // returns still counts from the start of the buffer, hence the comparison with the full size.
    std::string wire = "junk";
    packet.Write(wire);
    DnsPacket read;
    EXPECT_EQ(read.Read(wire, 4), wire.size());
    EXPECT_EQ(read.m_id, packet.m_id);
    EXPECT_EQ(read.m_flags, 256);
    ASSERT_EQ(read.m_questions.size(), 1u);
    // The name was written without a final dot, but names read from a message carry one.
    EXPECT_EQ(read.m_questions[0].m_name, "cfg.example.test.");
    ASSERT_EQ(read.m_answers.size(), 1u);
    EXPECT_EQ(read.m_answers[0].m_timeToLive, 0x01020304u);
    EXPECT_EQ(read.m_answers[0].m_data, answer.m_data);
    ASSERT_EQ(read.m_authorityRecords.size(), 1u);
    EXPECT_EQ(read.m_authorityRecords[0].m_question.m_type, 2);
    ASSERT_EQ(read.m_additionalRecords.size(), 1u);
    // The name was never set, so it goes out as a single zero byte and comes back empty, without a
    // dot.
    EXPECT_EQ(read.m_additionalRecords[0].m_question.m_name, "");

    // Reading again replaces, not appends.
    EXPECT_EQ(read.Read(wire, 4), wire.size());
    EXPECT_EQ(read.m_answers.size(), 1u);
}

// The answer's name is the label "cn" followed by a pointer to offset 12, where the question's
// name begins.
TEST(DnsMessage, CompressedNameContinuesBehindThePointer)
{
    const std::string message =
        Header(7, 0x8180, 1, 1) + c_question + Record("\2cn" + Bytes({0xC0, 0x0C}), 16, 9, "\3abc");
    DnsPacket packet;
    // Reaching the exact end shows that parsing resumed right after the two pointer bytes, and not
    // where the name they lead to ends.
    ASSERT_EQ(packet.Read(message, 0), message.size());
    ASSERT_EQ(packet.m_answers.size(), 1u);
    EXPECT_EQ(packet.m_answers[0].m_question.m_name, "cn.txt.example.test.");
    EXPECT_EQ(packet.m_answers[0].m_question.m_type, 16);
    EXPECT_EQ(packet.m_answers[0].m_timeToLive, 9u);
    EXPECT_EQ(TxtOf(packet.m_answers[0]), "abc");
}

TEST(DnsMessage, MalformedMessagesAreRefusedWithinTheirBytes)
{
    // A valid question comes first, so the cases built on this go wrong in the answer and offset
    // 12 holds a usable name to point at.
    const std::string header = Header(7, 0, 1, 1) + c_question;
    // 12 header bytes and 22 of question make this 34, which fits the pointer's second byte. In
    // the case of two pointers, the label at 34 is followed by a pointer at 36 to 38, and the one
    // at 38 leads back to 34.
    const int at = static_cast<int>(header.size()); // where the answer starts
    const struct
    {
        const char* what;
        std::string message;
    } cases[] = {
        {"short header", Header(7, 0, 0, 0).substr(0, 11)},
        {"question counted but absent", Header(7, 0, 1, 0)},
        {"label past the end", Header(7, 0, 1, 0) + "\7exa"},
        {"name without its end", Header(7, 0, 1, 0) + "\3txt"},
        {"question without type and class", Header(7, 0, 1, 0) + std::string("\1a\0", 3) + Be16(16)},
        {"pointer to itself", header + Record(Bytes({0xC0, at}), 16, 1, "")},
        {"pointer forward", header + Record(Bytes({0xC0, at + 2}) + std::string("\0", 1), 16, 1, "")},
        {"pointers to each other", header + Record("\1a" + Bytes({0xC0, at + 4, 0xC0, at}), 16, 1, "")},
        {"pointer cut in half", header + Bytes({0xC0})},
        {"pointer past the message", header + Record(Bytes({0xFF, 0xFF}), 16, 1, "")},
        {"data longer than the message", header + Record(Bytes({0xC0, 0x0C}), 16, 1, "abc").substr(0, 14)},
        {"time to live cut", header + Bytes({0xC0, 0x0C}) + Be16(16) + Be16(1) + Be16(0)},
        {"answer count far beyond the bytes",
         Header(7, 0, 1, 65535) + c_question + Record(Bytes({0xC0, 0x0C}), 16, 1, "")},
        {"name longer than 255 bytes", Header(7, 0, 1, 0) +
                                           []
                                           {
                                               // "\77" is octal for 63, the longest label. Five of
                                               // them with their length bytes take 320 bytes, 321
                                               // with the final zero. Each label is valid on its
                                               // own, so only the total length can be at fault.
                                               std::string name;
                                               for (int i = 0; i < 5; ++i)
                                                   name += "\77" + std::string(63, 'a');
                                               return name + std::string("\0", 1) + Be16(16) + Be16(1);
                                           }()},
    };
    for (const auto& c : cases)
    {
        DnsPacket packet;
        EXPECT_EQ(packet.Read(c.message, 0), c_dnsReadFailed) << c.what;
        // What was read in full before the fault is kept; a half-read entry is not.
        EXPECT_LE(packet.m_questions.size(), 1u) << c.what;
        // The case that counts 65535 answers holds one complete record, so a single kept entry is
        // the most that can be right.
        EXPECT_LE(packet.m_answers.size(), 1u) << c.what;
        for (const DnsResourceRecord& answer : packet.m_answers)
            EXPECT_EQ(answer.m_question.m_name, "txt.example.test.") << c.what;
    }

    // An offset past the buffer refuses rather than reading outside it.
    DnsPacket packet;
    EXPECT_EQ(packet.Read(header, static_cast<uint32_t>(header.size() + 10)), c_dnsReadFailed);
}

TEST(DnsMessage, TxtReaderTakesTheFirstStringWithinTheData)
{
    const struct
    {
        // The escapes are octal: "\11" announces 9 bytes where only 3 follow, so the reader has to
        // stop at the end of the data. In the last case the length byte is 0, and the bytes behind
        // it must not leak into the text.
        std::string data;
        std::string text;
    } cases[] = {
        {"\5hello\3bye", "hello"}, // further strings are not read
        {"\11abc", "abc"},         // length beyond the data: what is there
        {"", ""},
        {std::string("\0xyz", 4), ""},
    };
    for (const auto& c : cases)
    {
        DnsResourceRecord record;
        record.m_data = c.data;
        EXPECT_EQ(TxtOf(record), c.text);
    }
}

TEST(DnsResolvConf, FirstIPv4NameserverIsTaken)
{
    const struct
    {
        // The second text passes over an IPv6 address and accepts leading blanks, a tab and a
        // trailing comment. The third holds nothing usable: a longer keyword, a commented line and
        // an octet above 255.
        const char* text;
        bool found;
        const char* address;
    } cases[] = {
        {"# comment\nsearch lan\nnameserver 10.0.0.2\nnameserver 10.0.0.3\n", true, "10.0.0.2"},
        {"nameserver ::1\n  nameserver\t192.168.1.1 # home\n", true, "192.168.1.1"},
        {"nameservers 1.2.3.4\n;nameserver 1.2.3.5\nnameserver 999.1.1.1\n", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
    {
        std::string address;
        EXPECT_EQ(Linux::FindFirstIPv4Nameserver(c.text, address), c.found) << c.text;
        // Checked for the failing texts too: the address must then still be empty.
        EXPECT_EQ(address, c.address) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Queries against a loopback resolver

TEST_F(DnsLoopback, TxtAnswersWithCompressedNames)
{
    Recorder recorder;
    Ask("txt.example.test", recorder);
    ASSERT_TRUE(PumpUntil([&] { return recorder.m_calls > 0; }, 2000ms));
    ExpectHelloAnswers(recorder.m_reply, "hello");

    // The query went out as the resolver expects it.
    const std::string query = m_server.QueryFor("txt");
    // substr throws when it starts past the end, so the length is asserted first.
    ASSERT_GE(query.size(), 12u);
    // Bytes 0 and 1 are the random id and are skipped. The ten compared bytes are the flags, then
    // the four counts taken from offset 4 of a header with one question and nothing else.
    EXPECT_EQ(query.substr(2, 10), Be16(256) + Header(0, 0, 1, 0).substr(4, 8));
    EXPECT_EQ(query.substr(12), c_question);

    PumpUntil([] { return DnsResolver::GetInstance().GetQueryCount() == 0; }, 200ms);
    EXPECT_EQ(recorder.m_calls, 1);
    EXPECT_EQ(DnsResolver::GetInstance().GetQueryCount(), 0u);
}

TEST_F(DnsLoopback, ReplySplitOverSeveralWritesIsAssembled)
{
    Recorder recorder;
    Ask("split.example.test", recorder);
    // The four pauses between pieces take at least 120 ms, so this also covers many updates that
    // find the reply incomplete.
    ASSERT_TRUE(PumpUntil([&] { return recorder.m_calls > 0; }, 2000ms));
    // The server answered "txt.example.test"-shaped records for the name it was asked.
    ASSERT_EQ(recorder.m_reply.m_answers.size(), 2u);
    EXPECT_EQ(recorder.m_reply.m_answers[0].m_question.m_name, "split.example.test.");
    EXPECT_EQ(TxtOf(recorder.m_reply.m_answers[0]), "hello");
    EXPECT_EQ(recorder.m_reply.m_answers[1].m_question.m_name, "chunk.split.example.test.");
}

TEST_F(DnsLoopback, ReplyWithAnotherIdIsIgnored)
{
    Recorder recorder;
    Ask("wrongid.example.test", recorder);
    ASSERT_TRUE(PumpUntil([&] { return recorder.m_calls > 0; }, 2000ms));
    ASSERT_EQ(recorder.m_reply.m_answers.size(), 2u);
    EXPECT_EQ(TxtOf(recorder.m_reply.m_answers[0]), "right");
    // Keeps updating after the result, so that a second callback would be counted.
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(recorder.m_calls, 1);
}

TEST_F(DnsLoopback, BrokenRepliesAndUnreachableResolversCallBackOnceWithoutAnswers)
{
    Recorder shortReply, loop, refused, badAddress;
    // These two start connecting inside Query, so the endpoint changes further down no longer
    // affect them.
    Ask("short.example.test", shortReply);
    Ask("loop.example.test", loop);

    // Nothing listens on a port that was just bound and released.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to pick a free one, and getsockname then tells which it
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    // The socket address holds the port in network byte order, hence ntohs.
    Linux::SetDnsResolverEndpoint("127.0.0.1", ntohs(address.sin_port));
    Ask("refused.example.test", refused);

    // No socket can be aimed at this: the callback runs inside Query.
    Linux::SetDnsResolverEndpoint("not-an-address", 53);
    Ask("bad.example.test", badAddress);
    // Checked before any further Update, which shows that the call came from Query itself.
    EXPECT_EQ(badAddress.m_calls, 1);

    // The sum alone could reach 3 through a double call, so the loop below checks every recorder
    // separately.
    ASSERT_TRUE(PumpUntil([&] { return shortReply.m_calls + loop.m_calls + refused.m_calls == 3; }, 2000ms));
    PumpUntil([] { return false; }, 50ms);
    for (Recorder* recorder : {&shortReply, &loop, &refused, &badAddress})
    {
        EXPECT_EQ(recorder->m_calls, 1);
        EXPECT_TRUE(recorder->m_reply.m_answers.empty());
    }
    // The short reply ended before it could be parsed; the looping one kept its question.
    EXPECT_EQ(shortReply.m_reply.m_questions.size(), 0u);
    EXPECT_EQ(loop.m_reply.m_questions.size(), 1u);
    EXPECT_EQ(DnsResolver::GetInstance().GetQueryCount(), 0u);
}

TEST_F(DnsLoopback, CallbackMayStartTheNextQuery)
{
    // The second query is started while Update is still walking its items. Its recorder is a
    // member of the chain, so it is still there when the later reply arrives.
    struct Chain
    {
        void OnFirst(const DnsPacket& reply)
        {
            m_first = reply.m_answers.size();
            DnsResolver::GetInstance().Query(TxtQuery("split.example.test"),
                                             DnsCallback(&m_second, &Recorder::OnReply));
        }
        std::size_t m_first = 0;
        Recorder m_second;
    } chain;
    DnsResolver::GetInstance().Query(TxtQuery("txt.example.test"), DnsCallback(&chain, &Chain::OnFirst));
    ASSERT_TRUE(PumpUntil([&] { return chain.m_second.m_calls > 0; }, 2000ms));
    EXPECT_EQ(chain.m_first, 2u);
    EXPECT_EQ(chain.m_second.m_reply.m_answers.size(), 2u);
}

// Slow by nature: the resolver's deadline is whole seconds.
TEST_F(DnsLoopback, SilenceAndStrayRepliesTimeOutOnceAfterTheDeadline)
{
    Recorder silent, stray, answered;
    const auto start = std::chrono::steady_clock::now();
    Ask("silent.example.test", silent);
    Ask("wrongonly.example.test", stray);
    Ask("txt.example.test", answered);

    // The limit lies well above the upper bound checked below, so a timeout that comes somewhat
    // late is reported by that bound with its actual duration.
    ASSERT_TRUE(PumpUntil([&] { return silent.m_calls > 0 && stray.m_calls > 0; }, 7000ms));
    PumpUntil([] { return false; }, 50ms);
    for (Recorder* recorder : {&silent, &stray})
    {
        EXPECT_EQ(recorder->m_calls, 1);
        EXPECT_TRUE(recorder->m_reply.m_answers.empty());
        const auto waited = recorder->m_at - start;
        // The deadline is held in whole seconds, so the real wait depends on where within a second
        // the query began; a range is checked instead of one value. The same upper bound for the
        // stray case shows that an ignored reply does not prolong the query.
        EXPECT_GE(waited, 4000ms);
        EXPECT_LE(waited, 5500ms);
    }
    // The answered one finished early without holding up or skipping the others.
    EXPECT_EQ(answered.m_calls, 1);
    // Uses the time stored by the callback, since the loop above ran until the slow queries had
    // ended.
    EXPECT_LT(answered.m_at - start, 1000ms);
    EXPECT_EQ(DnsResolver::GetInstance().GetQueryCount(), 0u);
}
