// The loopback online service as a client sees it on the wire: requests made with the data tool,
// read back with a small HTTP reader of the test's own.
#include "tests/peers/online/online_peer.h"
#include "tests/peers/peer_program.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs an OnlinePeer inside the test process, talks to it over real loopback sockets and compares
// the replies with the peer's own log and account state. A request starts as a JSON envelope, is
// encoded with the default wire keys, wrapped in HTTP text and sent by Exchange, and the fixture's
// Call decodes the answer back to JSON. Scripted replies, handlers and fault plans are set
// directly on the peer before the request they are meant for. Tests that need a restart or another
// folder replace the fixture's peer through Start. One test starts the separate program instead
// and knows it just by its printed port.
extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Peers::OnlineFault;
using Peers::OnlineFaultPlan;
using Peers::OnlinePeer;
using Peers::OnlinePeerOptions;

// What Exchange could read of a reply. Status 0 also covers a refused connection and a reply whose
// headers never ended, so tests use it to recognise a closed or stalled exchange. A header sent
// twice keeps its last value.
struct HttpReply
{
    int status = 0; // 0: no status line came
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? "<none>" : found->second;
    }
};

// Sends the request as it stands and reads until the peer closes or the time runs out.
HttpReply Exchange(int port, const std::string& request, int timeoutMs = 5000)
{
    HttpReply reply;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return reply;
    }
    // Without MSG_NOSIGNAL, writing to a connection the peer has already closed would raise
    // SIGPIPE and end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string data;
    for (;;)
    {
        pollfd p{fd, POLLIN, 0};
        // The timeout applies to each wait, not to the whole exchange: data that arrives starts it
        // again. A peer that kept the connection open after its reply would cost one full timeout
        // here.
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        char buffer[65536];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative value an error. Both end the reading, and what
        // arrived before is still parsed, which lets the tests look at replies that were cut
        // short.
        if (got <= 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    const size_t end = data.find("\r\n\r\n");
    // rfind with position 0 tests for a prefix. A reply without the blank line after its headers
    // counts as no reply, even if its status line came.
    if (data.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos)
        return reply;
    // "HTTP/1.1 " is nine characters long, so the number starts at offset 9, and atoi stops at the
    // space before the reason phrase.
    reply.status = std::atoi(data.c_str() + 9);
    size_t line = data.find("\r\n") + 2;
    // The blank line's first line break also ends the last header, so the loop stops by itself. In
    // "HTTP/1.1 200 OK", then "A: b", then the blank line, the header starts at 17 and end is 21;
    // next is found at 21 and line becomes 23. With no headers, line is already past end.
    while (line < end)
    {
        const size_t next = data.find("\r\n", line);
        const std::string text = data.substr(line, next - line);
        std::string name = text.substr(0, text.find(':'));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = text.substr(text.find(':') + 1);
        // For a value of nothing but spaces the search gives npos, and the erase then empties it.
        value.erase(0, value.find_first_not_of(' '));
        reply.headers[name] = value;
        line = next + 2;
    }
    // The body is whatever followed the headers, not cut or checked against Content-Length. Tests
    // of false lengths rely on this to compare the announced size with the bytes that came.
    reply.body = data.substr(end + 4);
    return reply;
}

std::string Post(const std::string& path, const std::string& body, const std::string& type = "application/x-aerie")
{
    // An empty type leaves the Content-Type header out altogether. The length is taken from the
    // string's size, so encrypted bodies with zero bytes in them go out whole.
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (type.empty() ? "" : "Content-Type: " + type + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Get(const std::string& path, const std::string& extra = "", const std::string& method = "GET")
{
    // The closing blank line follows extra directly, so extra must be empty or consist of whole
    // header lines, each with its own line break.
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

std::string Compact(const Json::Value& value)
{
    // An empty indentation puts the value on one line without spaces, and JsonCpp keeps object
    // members sorted by name. Equal values therefore give equal text, and tests can compare
    // against literals such as "[4,5,7]".
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

Json::Value Parsed(const std::string& text)
{
    // The parser's verdict and messages are dropped, so bad text shows up as a failed expectation
    // on the value and not as an error here.
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    Json::parseFromStream(builder, in, &value, &errors);
    return value;
}

Json::Value Envelope(const std::string& method, const Json::Value& params, int id = 1)
{
    // This envelope meets all the rules the peer checks: version 3411, a non-empty build id, an
    // unsigned time and a session of 16 lower-case hexadecimal digits. The refusal test starts
    // from it and spoils one member at a time.
    Json::Value envelope(Json::objectValue);
    envelope["method"] = method;
    envelope["id"] = id;
    envelope["ver"] = 3411;
    envelope["buildId"] = "test-build";
    envelope["locale"] = "en-US";
    envelope["time"] = 1700000000u;
    envelope["params"] = params;
    envelope["session"] = "0123456789abcdef";
    return envelope;
}

std::string Frame(uint32_t c, uint32_t r, const std::string& stream, size_t padTo)
{
    // Lays out a body before encryption: c in bytes 0 to 3 and r in bytes 4 to 7, lowest byte
    // first, then the stream and zeros. A c of 300, 0x012C, becomes 2C 01 00 00. The two lengths
    // are not compared with the stream, so a caller can frame false ones.
    std::string plain(8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        plain[static_cast<size_t>(i)] = static_cast<char>((c >> (8 * i)) & 0xFF);
        plain[4 + static_cast<size_t>(i)] = static_cast<char>((r >> (8 * i)) & 0xFF);
    }
    plain += stream;
    // Taking the larger size means resize can add zeros but never cut the stream when padTo is too
    // small.
    plain.resize(std::max(padTo, plain.size()), '\0');
    return plain;
}

// The framed plain body of a text (header, zlib stream, padding), to change before encryption.
std::string PlainBody(const std::string& text)
{
    std::string plain;
    // EncodeEnvelope compresses, frames and encrypts; Decrypt takes off the encryption alone. The
    // result can be altered and handed to Encrypt again.
    OnlineData::Decrypt(OnlineData::EncodeEnvelope(text, OnlineData::DefaultWireKeys()), OnlineData::DefaultWireKeys(), plain);
    return plain;
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a running peer on a state folder of its own, plus helpers that speak to it as
// one client with a fixed device id and build id. The folder name joins the process id and the
// test name, so test programs running side by side do not share state.
class OnlinePeerTest : public ::testing::Test
{
protected:
    OnlinePeerTest()
        : m_dir(fs::temp_directory_path() / ("online-peer-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // A process that died earlier may have had the same id and left its folder behind. The
        // tests count log entries from zero, so old state would break them.
        fs::remove_all(m_dir);
        Start(m_dir / "state");
    }
    ~OnlinePeerTest() override
    {
        // The peer goes first, so that it no longer has its files in use when the folder is
        // removed.
        m_peer.reset();
        fs::remove_all(m_dir);
    }

    void Start(const fs::path& state, const std::string& source = ONLINE_STATIC_SOURCES)
    {
        // The old peer must be gone before the new one opens its folder, which may be the same
        // one. Assigning the new peer directly would have both alive for a moment.
        m_peer.reset();
        OnlinePeerOptions options;
        options.m_stateDir = state.string();
        options.m_staticSource = source;
        m_peer = std::make_unique<OnlinePeer>(options);
        // ASSERT macros need a function that returns void, so the check sits here and not in the
        // constructor. It ends Start alone; after a later call from a test body, the test itself
        // goes on.
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
    }

    // The port is asked for on every request because a peer made by a later Start may listen on
    // another one.
    HttpReply Send(const std::string& request, int timeoutMs = 5000) { return Exchange(m_peer->Port(), request, timeoutMs); }

    HttpReply PostBody(const std::string& service, const std::string& body, const std::string& type = "application/x-aerie")
    {
        return Send(Post("/aerie/" + service, body, type));
    }

    // The reply envelope of a call, or null when it did not come back as one.
    Json::Value Call(const std::string& service, const Json::Value& envelope, HttpReply* raw = nullptr)
    {
        const HttpReply reply = PostBody(service, OnlineData::EncodeEnvelope(Compact(envelope), OnlineData::DefaultWireKeys()));
        // The raw reply is handed over before anything is checked, so a caller can examine a reply
        // that does not decode.
        if (raw != nullptr)
            *raw = reply;
        std::string text;
        std::string reason;
        // Any status other than 200 and any body that fails to decode give null, and members read
        // from that are null as well.
        if (reply.status != 200 || !OnlineData::DecodeEnvelope(reply.body, OnlineData::DefaultWireKeys(), text, reason))
            return Json::Value();
        return Parsed(text);
    }

    Json::Value AuthParams(Json::Value fields = Json::Value(Json::objectValue))
    {
        // The device and build ids are set last and replace any the caller gave. Params is an
        // array holding this one object, the form the auth methods expect.
        fields["deviceId"] = "device-1";
        fields["productBuildId"] = "test-build";
        Json::Value params(Json::arrayValue);
        params.append(fields);
        return params;
    }

    // Just the result member is returned. It holds the new account's id, its token and a first
    // sync with the user and their data.
    Json::Value Guest() { return Call("auth", Envelope("guest", AuthParams()))["result"]; }

    Json::Value Sync(const std::string& token, const Json::Value& request)
    {
        // A sync takes its params by position: token, device id, build id, then the request
        // object. The device and build match those of AuthParams.
        Json::Value params(Json::arrayValue);
        params.append(token);
        params.append("device-1");
        params.append("test-build");
        params.append(request);
        return Call("game", Envelope("sync", params));
    }

    fs::path m_dir;
    std::unique_ptr<OnlinePeer> m_peer;
};

// Sends one request for each rule and expects status 400, the reason as the reply's body and the
// same reason in the log. After the bad rows a correct request goes through, which shows that the
// base envelope was not what got refused.
TEST_F(OnlinePeerTest, EveryEnvelopeRuleRefusesWith400AndLogsItsReason)
{
    const auto keys = OnlineData::DefaultWireKeys();
    const std::string good = Compact(Envelope("ping", Json::Value(Json::arrayValue)));
    const auto encrypt = [&](const std::string& plain) { return OnlineData::Encrypt(plain, keys); };
    // Encodes the changed envelope completely, so the framing is correct and the JSON rule is what
    // fails. A null value takes the member out instead of setting it to null.
    const auto withMember = [&](const char* name, const Json::Value& value) {
        Json::Value envelope = Envelope("ping", Json::Value(Json::arrayValue));
        if (value.isNull() && std::string(name) != "params")
            envelope.removeMember(name);
        else if (value.isNull())
            envelope.removeMember("params");
        else
            envelope[name] = value;
        return OnlineData::EncodeEnvelope(Compact(envelope), keys);
    };
    const std::string plain = PlainBody(good);
    // Two bytes of the four-byte length are enough here, because the stream of this small envelope
    // is far shorter than 65536 bytes.
    const uint32_t c = static_cast<uint32_t>(static_cast<unsigned char>(plain[0])) |
                       static_cast<uint32_t>(static_cast<unsigned char>(plain[1])) << 8;
    const std::string stream = plain.substr(8, c);
    // The defaults are the correct type and method, so a row names them just when they are what it
    // spoils.
    struct Row
    {
        const char* reason;
        std::string body;
        std::string type = "application/x-aerie";
        std::string method = "POST";
    };
    // This works while the framed text ends in at least one padding byte. If a change to the
    // envelope made 8 + c an exact multiple of 16, the altered byte would belong to the stream and
    // the reason would differ.
    std::string nonZeroPadding = plain;
    nonZeroPadding.back() = '\x01';
    // Byte 3 lies behind the two-byte zlib header, so the stream still looks like zlib and breaks
    // while being inflated. Its lengths stay true, so the earlier checks pass.
    std::string brokenStream = stream;
    brokenStream[3] = static_cast<char>(brokenStream[3] ^ 0x40);
    // The lengths sit close to their limits. After the 8-byte header there is room for
    // plain.size() - 8 bytes, so plain.size() - 7 is one too many. The raw length is tried one
    // below and one above the true size, and 1032 * c + 65 lies beyond the roughly 1032 to 1 that
    // deflate can reach. Sixteen more zeros are refused too: padding may fill the last block but
    // not add another.
    const Row rows[] = {
        {"body is empty", ""},
        {"body is not a multiple of 16 bytes", encrypt(plain).substr(1)},
        {"compressed length larger than the body", encrypt(Frame(static_cast<uint32_t>(plain.size() - 7), 0, stream, plain.size()))},
        {"raw length too small", encrypt(Frame(c, static_cast<uint32_t>(good.size() - 1), stream, plain.size()))},
        {"raw length too small", encrypt(Frame(c, 0, stream, plain.size()))},
        {"raw length does not match", encrypt(Frame(c, static_cast<uint32_t>(good.size() + 1), stream, plain.size()))},
        {"raw length larger than the stream can give", encrypt(Frame(c, 1032 * c + 65, stream, plain.size()))},
        {"padding is not zeros up to the next block", encrypt(nonZeroPadding)},
        {"padding is not zeros up to the next block", encrypt(plain + std::string(16, '\0'))},
        {"inflation failed", encrypt(Frame(c, static_cast<uint32_t>(good.size()), brokenStream, plain.size()))},
        {"not JSON", OnlineData::EncodeEnvelope("{\"method\":", keys)},
        {"envelope is not an object", OnlineData::EncodeEnvelope("[1]", keys)},
        {"\"method\" is not text", withMember("method", 5)},
        {"\"id\" is not an integer", withMember("id", "1")},
        {"\"id\" is not an integer", withMember("id", Json::Value())},
        {"\"ver\" is not 3411", withMember("ver", 3410)},
        {"\"buildId\" is missing or empty", withMember("buildId", "")},
        {"\"locale\" is not text", withMember("locale", Json::Value())},
        {"\"time\" is not an unsigned number", withMember("time", -1)},
        {"\"params\" is missing", withMember("params", Json::Value())},
        {"\"session\" is not 16 lower-case hexadecimal digits", withMember("session", "0123456789ABCDEF")},
        {"\"session\" is not 16 lower-case hexadecimal digits", withMember("session", "0123456789abcde")},
        {"content type is not application/x-aerie", OnlineData::EncodeEnvelope(good, keys), "application/json"},
        {"content type is not application/x-aerie", OnlineData::EncodeEnvelope(good, keys), ""},
        {"not a POST", OnlineData::EncodeEnvelope(good, keys), "application/x-aerie", "PUT"},
        {"content type is not application/x-aerie", encrypt(plain), "text/plain"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.reason);
        std::string request = Post("/aerie/system", row.body, row.type);
        // Post writes "POST" at the front, so another method is put in by replacing those four
        // characters.
        if (row.method != "POST")
            request.replace(0, 4, row.method);
        const HttpReply reply = Send(request);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, row.reason);
        // Requests go out one at a time, so once the reply is here the last log entry belongs to
        // this row.
        const std::vector<Json::Value> log = m_peer->Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back()["kind"].asString(), "refused");
        EXPECT_EQ(log.back()["reason"].asString(), row.reason);
        EXPECT_EQ(log.back()["service"].asString(), "system");
    }
    // The correct request, the content type in any case: accepted and logged as a call.
    HttpReply raw;
    m_peer->ScriptReply("system", "ping", Parsed(R"({"result": "pong", "error": null})"));
    const HttpReply reply = PostBody("system", OnlineData::EncodeEnvelope(good, keys), "Application/X-Aerie");
    EXPECT_EQ(reply.status, 200);
    std::string text, reason;
    ASSERT_TRUE(OnlineData::DecodeEnvelope(reply.body, keys, text, reason)) << reason;
    EXPECT_EQ(Parsed(text)["result"].asString(), "pong");
    const Json::Value last = m_peer->Log().back();
    EXPECT_EQ(last["kind"].asString(), "call");
    EXPECT_EQ(last["method"].asString(), "ping");
    EXPECT_EQ(last["session"].asString(), "0123456789abcdef");
    // The type is compared without regard to case but logged exactly as the client sent it.
    EXPECT_EQ(last["headers"]["content-type"].asString(), "Application/X-Aerie");
}

TEST_F(OnlinePeerTest, AGuestSyncsItsBatchesAndTheServiceSurvivesARestart)
{
    const Json::Value guest = Guest();
    ASSERT_TRUE(guest["id"].isString());
    ASSERT_TRUE(guest["token"].isString());
    EXPECT_EQ(guest["sync"]["user"]["aerieId"], guest["id"]);
    const std::string token = guest["token"].asString();

    Json::Value request(Json::objectValue);
    // Clock 6 is left out on purpose: the next clock in the reply is 8, one past the highest
    // processed, and not a count of the batches.
    for (unsigned clock : {4u, 5u, 7u})
    {
        Json::Value batch(Json::objectValue);
        batch["clock"] = clock;
        batch["transactionals"] = Json::Value(Json::arrayValue);
        request["transactionsPending"].append(batch);
    }
    // This differs from the service's own fingerprint, so the reply has to announce the static
    // data with its hash, url and hash table.
    request["staticData"] = std::string(40, '0');
    request["analytics"].append(Parsed(R"({"name": "run.start"})"));
    request["userData"]["bank_ts"] = 12;
    // The 2 comes back as resetCounter inside the synced user data, next to the bank section set
    // here.
    m_peer->SetUserData(guest["id"].asString(), Parsed(R"({"bank": {"coins": {"qty": 3}}})"), 2);
    const Json::Value reply = Sync(token, request);
    ASSERT_TRUE(reply["error"].isNull()) << Compact(reply);
    const Json::Value& result = reply["result"];
    EXPECT_EQ(Compact(result["transactionsProcessed"]["success"]), "[4,5,7]");
    EXPECT_EQ(result["transactionsClock"].asUInt(), 8u);
    EXPECT_EQ(result["user"]["aerieId"], guest["id"]);
    EXPECT_EQ(result["userData"]["bank"]["coins"]["qty"].asInt(), 3);
    EXPECT_EQ(result["userData"]["resetCounter"].asInt(), 2);
    EXPECT_EQ(result["staticData"]["hash"].asString(), m_peer->StaticDataHash());
    EXPECT_EQ(result["staticData"]["url"].asString(), m_peer->StaticDataUrl());
    for (const char* member : {"offlineInfo", "system", "settings"})
        EXPECT_TRUE(result["staticData"]["hashTable"][member].isString()) << member;
    const Json::Value account = m_peer->Account(guest["id"].asString());
    // The account remembers the processed clocks, the analytics and the section times the client
    // sent, so the test sees what was stored and not just what was answered.
    EXPECT_EQ(Compact(account["clocks"]), "[4,5,7]");
    EXPECT_EQ(account["analytics"][0]["name"].asString(), "run.start");
    EXPECT_EQ(account["sectionTimes"]["bank_ts"].asInt(), 12);

    // An up-to-date fingerprint gets no announcement; a failed clock is listed as failed.
    request["staticData"] = m_peer->StaticDataHash();
    // Only the batch with clock 4 is left. It succeeded in the first sync, yet FailClocks has it
    // listed as failed now, and the next clock stays at 8.
    request["transactionsPending"].resize(1);
    m_peer->FailClocks({4});
    const Json::Value second = Sync(token, request)["result"];
    EXPECT_FALSE(second.isMember("staticData"));
    EXPECT_EQ(Compact(second["transactionsProcessed"]["success"]), "[]");
    EXPECT_EQ(Compact(second["transactionsProcessed"]["failed"]), "[4]");
    EXPECT_EQ(second["transactionsClock"].asUInt(), 8u);

    // The same folder is the same service: the token works, the log kept every request.
    const std::vector<Json::Value> before = m_peer->Log();
    // The guest call and the two syncs. Calls made directly on the peer, such as SetUserData,
    // leave no entry.
    ASSERT_EQ(before.size(), 3u);
    Start(m_dir / "state");
    EXPECT_TRUE(Sync(token, request)["error"].isNull());
    const std::vector<Json::Value> after = m_peer->Log();
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    // The log file has one line for each request, and the restarted peer added to it: three lines
    // from before and one from after.
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(std::ifstream(m_dir / "state" / "requests.jsonl").rdbuf()), {}, '\n'), 4);
    // A fresh folder is a new service that never gave that token.
    Start(m_dir / "fresh");
    // Tokens live in the state folder, so a peer on an empty one answers with the service's error
    // pair of number and word.
    EXPECT_EQ(Compact(Sync(token, request)["error"]), "[401,\"invalid token\"]");
}

// Follows one account through a first batch, the same batch sent again, a sync with nothing new,
// and a mix of refused and held batches. The steps build on each other: each depends on the
// balance, clock and checksums the one before left.
TEST_F(OnlinePeerTest, BatchesApplyOnceAndOnlyWhatChangedIsAnswered)
{
    Start(m_dir / "game", (fs::path(ONLINE_STATIC_SOURCES) / "game").string());
    const Json::Value guest = Guest();
    const std::string id = guest["id"].asString();
    const std::string token = guest["token"].asString();
    // A new account starts from the static data's gifts and initial objects.
    const Json::Value& seeded = guest["sync"]["userData"];
    EXPECT_EQ(seeded["bank"]["coins"]["qty"].asInt(), 100);
    EXPECT_EQ(seeded["bank"]["gems"]["qty"].asInt(), 5);
    EXPECT_EQ(Compact(seeded["cloudObjectData"][id]["save"]["data"]["rounds"]), "[]");
    EXPECT_NE(seeded["cloudObjectData"][id]["save"]["crc"].asUInt(), 0u);

    Json::Value request(Json::objectValue);
    request["transactionsClockId"] = "c1";
    // The request tells the service which versions the client already has: a time for the bank and
    // a checksum for each cloud object. What matches is left out of the answer, so the checksums
    // are copied from the seeded data.
    request["userData"]["bank_ts"] = seeded["bank_ts"];
    for (const std::string& name : seeded["cloudObjectData"][id].getMemberNames())
        request["userData"]["cloudObjectData"][id][name] = seeded["cloudObjectData"][id][name]["crc"];
    // One batch with two operations: 5 coins on top of the seeded 100 give 105, and the save's
    // empty rounds list becomes [1]. The changed data must also change the save's checksum.
    request["transactionsPending"].append(Parsed(R"({"clock":1,"transactionals":[)"
                                                 R"({"type":"bank","obj":"coins","op":"add","value":5},)"
                                                 R"({"type":"cloudObject","obj":[")" + id +
                                                 R"(","save"],"op":"update","value":[41,"rounds",1]}]})"));
    const Json::Value first = Sync(token, request)["result"];
    EXPECT_EQ(Compact(first["transactionsProcessed"]["success"]), "[1]");
    EXPECT_EQ(first["transactionsClock"].asUInt(), 2u);
    EXPECT_EQ(first["userData"]["bank"]["coins"]["qty"].asInt(), 105);
    const Json::Value& save = first["userData"]["cloudObjectData"][id]["save"];
    EXPECT_EQ(Compact(save["data"]["rounds"]), "[1]");
    EXPECT_NE(save["crc"], seeded["cloudObjectData"][id]["save"]["crc"]);

    // Sent again, as after a kill before the answer arrived: listed, not applied again.
    const Json::Value again = Sync(token, request)["result"];
    // Clock 1 is already processed, so it is confirmed without effect and the coins stay at 105
    // instead of reaching 110. The bank and the save are still sent, because this request carries
    // their old time and checksum.
    EXPECT_EQ(Compact(again["transactionsProcessed"]["success"]), "[1]");
    EXPECT_EQ(again["userData"]["bank"]["coins"]["qty"].asInt(), 105);
    EXPECT_EQ(Compact(again["userData"]["cloudObjectData"][id]["save"]["data"]["rounds"]), "[1]");

    // Up to date: neither the section nor the object comes back.
    request["userData"]["bank_ts"] = first["userData"]["bank_ts"];
    request["userData"]["cloudObjectData"][id]["save"] = save["crc"];
    request["transactionsPending"] = Json::Value(Json::arrayValue);
    const Json::Value quiet = Sync(token, request)["result"];
    EXPECT_FALSE(quiet["userData"].isMember("bank"));
    EXPECT_FALSE(quiet["userData"].isMember("cloudObjectData"));
    EXPECT_EQ(quiet["transactionsClock"].asUInt(), 2u);

    // A held batch stops the processing at it; a batch the rules refuse is failed with its results.
    m_peer->HoldClocks({3});
    // Taking 50 from 5 gems would leave -45, so the rules refuse the batch.
    request["transactionsPending"].append(Parsed(R"({"clock":2,"transactionals":[)"
                                                 R"({"type":"bank","obj":"gems","op":"add","value":-50}]})"));
    request["transactionsPending"].append(Parsed(R"({"clock":3,"transactionals":[]})"));
    request["transactionsPending"].append(Parsed(R"({"clock":4,"transactionals":[]})"));
    const Json::Value held = Sync(token, request)["result"];
    EXPECT_EQ(Compact(held["transactionsProcessed"]["success"]), "[]");
    // A batch the rules refuse is listed with its clock and the result by operation index, here
    // operation 0. A batch failed through FailClocks is listed as the bare clock.
    EXPECT_EQ(Compact(held["transactionsProcessed"]["failed"]), R"([[2,{"0":"refused"}]])");
    // The refused batch 2 counts as dealt with and moves the clock to 3, while the held batch 3
    // does not. Batch 4 has nothing wrong with it but comes after the held one, so it appears in
    // neither list.
    EXPECT_EQ(held["transactionsClock"].asUInt(), 3u);
    EXPECT_EQ(m_peer->Account(id)["userData"]["bank"]["gems"]["qty"].asInt(), 5);
}

TEST_F(OnlinePeerTest, LoginsFindTheirAccountsAndLogoutEndsTheToken)
{
    const Json::Value guest = Guest();
    // The logins must lead to this account and not to the guest's. Google is registered twice
    // because a login can bring either an access token or a code.
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterEmail("a@example.com", "secret", account);
    m_peer->RegisterProvider("facebook", "fb-token", account);
    m_peer->RegisterProvider("kakao", "kakao-user", account);
    m_peer->RegisterProvider("google", "access-1", account);
    m_peer->RegisterProvider("google", "code-1", account);
    struct Row
    {
        const char* name;
        const char* fields;
        const char* error; // nullptr: a login to the account
    };
    // The kakao row is found by its user id; its access token "k" was never registered. The last
    // row uses a registered code under another service name, which shows that the two are matched
    // together.
    const Row rows[] = {
        {"email", R"({"method": "email", "email": "a@example.com", "password": "secret"})", nullptr},
        {"wrong password", R"({"method": "email", "email": "a@example.com", "password": "guess"})", "user not found"},
        {"unknown email", R"({"method": "email", "email": "b@example.com", "password": "secret"})", "user not found"},
        {"facebook", R"({"method": "facebook", "fbauth": "fb-token", "expires_in": "100"})", nullptr},
        {"kakao", R"({"method": "kakao", "accessToken": "k", "userId": "kakao-user", "hasJustRegistered": "false"})", nullptr},
        {"oauth token", R"({"method": "oauth", "service": "google", "access_token": "access-1"})", nullptr},
        {"oauth code", R"({"method": "oauth", "service": "google", "authCode": "code-1"})", nullptr},
        {"oauth other service", R"({"method": "oauth", "service": "other", "authCode": "code-1"})", "user not found"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Json::Value fields = Parsed(row.fields);
        // Each login carries the guest's token as the previous one, and the token it gets must be
        // a different one.
        fields["lastToken"] = guest["token"];
        const Json::Value reply = Call("auth", Envelope("login", AuthParams(fields)));
        if (row.error != nullptr)
        {
            // An error is an array of a number and a word, and the tests compare the word at index
            // 1.
            EXPECT_EQ(reply["error"][1].asString(), row.error);
            continue;
        }
        ASSERT_TRUE(reply["error"].isNull()) << Compact(reply);
        EXPECT_EQ(reply["result"]["id"].asString(), account);
        EXPECT_NE(reply["result"]["token"], guest["token"]);
        EXPECT_EQ(reply["result"]["sync"]["user"]["aerieId"].asString(), account);
        EXPECT_FALSE(reply.isMember("doMerge"));
    }
    // Neither the log nor the state folder holds the password as given.
    EXPECT_EQ(m_peer->Log()[1]["params"][0]["password"].asString(), "<masked>");
    EXPECT_EQ(ReadFile(m_dir / "state" / "state.json").find("secret"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir / "state" / "requests.jsonl").find("secret"), std::string::npos);
    // The flag is set after the loop because the rows above check that doMerge is absent by
    // default.
    m_peer->SetDoMerge(true);
    const Json::Value merged = Call("auth", Envelope("login", AuthParams(Parsed(rows[0].fields))));
    EXPECT_TRUE(merged["doMerge"].asBool());

    // Params must be one object with the device id and the build id.
    Json::Value noDevice(Json::arrayValue);
    // The params are built by hand here, since AuthParams would put the missing device id back.
    noDevice.append(Parsed(R"({"productBuildId": "b"})"));
    EXPECT_EQ(Call("auth", Envelope("guest", noDevice))["error"][1].asString(), "invalid params");

    Json::Value logout = Json::Value(Json::objectValue);
    logout["token"] = merged["result"]["token"];
    EXPECT_TRUE(Call("auth", Envelope("logout", AuthParams(logout)))["error"].isNull());
    // The token has to fail in both places after the logout: for a sync and for a second logout.
    EXPECT_EQ(Sync(merged["result"]["token"].asString(), Json::Value(Json::objectValue))["error"][1].asString(),
              "invalid token");
    EXPECT_EQ(Call("auth", Envelope("logout", AuthParams(logout)))["error"][1].asString(), "invalid token");
    EXPECT_TRUE(Call("auth", Envelope("sendForgotPasswordEmail", AuthParams(Parsed(R"({"email": "a@example.com"})"))))["error"]
                    .isNull());
    EXPECT_EQ(Call("auth", Envelope("sendForgotPasswordEmail", AuthParams(Parsed(R"({"email": "x@example.com"})"))))["error"][1]
                  .asString(),
              "user not found");
}

TEST_F(OnlinePeerTest, ScriptsHandlersReplyFormsAndTheClock)
{
    // The final 1 limits the script to one call. While it lasts it goes before the handler for the
    // same method, so the first reply shows the scripted ttl and the second the handler's echo of
    // its params.
    m_peer->ScriptReply("store", "list", Parsed(R"({"result": [1], "error": null, "ttl": 30})"), 1);
    m_peer->SetHandler("store", "list", [](const OnlinePeer::Call& call) {
        Json::Value envelope(Json::objectValue);
        envelope["result"] = call.m_envelope["params"];
        return envelope;
    });
    const Json::Value first = Call("store", Envelope("list", Parsed("[\"a\"]")));
    EXPECT_EQ(first["ttl"].asInt(), 30);
    EXPECT_EQ(Compact(Call("store", Envelope("list", Parsed("[\"a\"]")))["result"]), "[\"a\"]");
    EXPECT_EQ(Call("store", Envelope("nothing", Parsed("[]")))["error"][1].asString(), "unknown method");

    const std::string body = OnlineData::EncodeEnvelope(Compact(Envelope("list", Parsed("[7]"))), OnlineData::DefaultWireKeys());
    m_peer->SetReplyForm(Peers::ReplyForm::PlainJson);
    // These calls use PostBody and not Call, because the headers and the undecoded body are what
    // is being checked.
    HttpReply reply = PostBody("store", body);
    EXPECT_EQ(reply.Header("content-type"), "application/json");
    EXPECT_EQ(Compact(Parsed(reply.body)["result"]), "[7]");
    m_peer->SetReplyForm(Peers::ReplyForm::UpperCaseType);
    reply = PostBody("store", body);
    EXPECT_EQ(reply.Header("content-type"), "APPLICATION/X-AERIE");
    // The type is merely spelled differently; the body must still be whole 16-byte blocks.
    EXPECT_EQ(reply.body.size() % 16, 0u);

    m_peer->SetClockOffset(1000);
    reply = Send(Get("/aerie/utc"));
    ASSERT_EQ(reply.status, 200);
    const Json::Value clock = Parsed(reply.body);
    ASSERT_TRUE(clock.isIntegral()) << reply.body;
    // The reply is a bare JSON number. The tolerance of two seconds allows for the clock ticking
    // between the peer's reading and this one.
    EXPECT_NEAR(static_cast<double>(clock.asLargestInt()), static_cast<double>(std::time(nullptr) + 1000), 2.0);
    EXPECT_EQ(m_peer->Log().back()["kind"].asString(), "utc");

    // A plan that names nothing hits the next requests, whatever they are.
    OnlineFaultPlan next;
    // The plan has a count of 2 and names no target. It takes one utc request and one store call,
    // and the third request is answered normally.
    next.m_fault = OnlineFault::Status;
    next.m_status = 504;
    next.m_count = 2;
    m_peer->AddFault(next);
    EXPECT_EQ(Send(Get("/aerie/utc")).status, 504);
    EXPECT_EQ(PostBody("store", body).status, 504);
    EXPECT_EQ(Send(Get("/aerie/utc")).status, 200);
}

// A test that gives up early destroys its peer while a call is still being answered: the call is
// answered in full first, from a peer that still has all it serves with (the urls it names).
TEST_F(OnlinePeerTest, APeerDestroyedDuringACallAnswersItFirst)
{
    std::atomic<bool> answering{false};
    // The handler needs a pointer of its own: reset empties m_peer before it destroys the object,
    // so going through m_peer during the destruction would find null.
    const OnlinePeer* peer = m_peer.get();
    m_peer->SetHandler("store", "list", [&answering, peer](const OnlinePeer::Call&) {
        answering = true;
        // The pause keeps the call open long enough for the destruction to begin in the middle of
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Json::Value envelope(Json::objectValue);
        envelope["result"] = peer->UniverseUrl();
        return envelope;
    });
    // The port and the expected url are read now because m_peer is empty later. The client thread
    // calls Exchange for the same reason, since Send would go through m_peer.
    const int port = m_peer->Port();
    const std::string expected = m_peer->UniverseUrl();
    const std::string body = OnlineData::EncodeEnvelope(Compact(Envelope("list", Parsed("[]"))), OnlineData::DefaultWireKeys());
    HttpReply reply;
    std::thread client([&] { reply = Exchange(port, Post("/aerie/store", body, "application/x-aerie")); });
    // Waiting until the handler has been entered makes sure the call is under way; otherwise the
    // peer could be gone before the request reached it.
    while (!answering)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_peer.reset();
    // The reply is written by the client thread and may be read here only after the join.
    client.join();
    ASSERT_EQ(reply.status, 200);
    std::string text;
    std::string reason;
    ASSERT_TRUE(OnlineData::DecodeEnvelope(reply.body, OnlineData::DefaultWireKeys(), text, reason)) << reason;
    EXPECT_EQ(Parsed(text)["result"].asString(), expected);
}

TEST_F(OnlinePeerTest, CallFaultsAppearOnTheWireAsPlanned)
{
    m_peer->ScriptReply("system", "ping", Parsed(R"({"result": "pong", "error": null})"));
    const std::string body = OnlineData::EncodeEnvelope(Compact(Envelope("ping", Parsed("[]"))), OnlineData::DefaultWireKeys());
    const std::string text = Compact(Parsed(R"({"result": "pong", "error": null})"));
    // Reads one number of the frame header, at 0 for the compressed and 4 for the raw length. The
    // header fills 8 bytes, so decrypting the first 16-byte block is enough. Going from the
    // highest byte down rebuilds the low-byte-first value: 2C 01 00 00 gives 300.
    const auto header = [](const std::string& reply, int at) {
        std::string plain;
        OnlineData::Decrypt(reply.substr(0, 16), OnlineData::DefaultWireKeys(), plain);
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(plain[static_cast<size_t>(at + i)]);
        return value;
    };
    // The check receives the faulty reply. The status matters to the rows with the Status fault,
    // where 503 is the default.
    struct Row
    {
        const char* name;
        OnlineFault fault;
        std::function<void(const HttpReply&)> check;
        int status = 503;
    };
    // Expects decoding to fail with exactly this reason, so that a fault is caught by the check it
    // is aimed at and not by another one.
    const auto decodes = [&](const HttpReply& reply, const char* reason) {
        std::string out, why;
        EXPECT_FALSE(OnlineData::DecodeEnvelope(reply.body, OnlineData::DefaultWireKeys(), out, why));
        EXPECT_EQ(why, reason);
    };
    const Row rows[] = {
        {"close", OnlineFault::Close, [](const HttpReply& r) { EXPECT_EQ(r.status, 0); }},
        {"status 503", OnlineFault::Status, [](const HttpReply& r) { EXPECT_EQ(r.status, 503); }},
        {"status 408", OnlineFault::Status, [](const HttpReply& r) { EXPECT_EQ(r.status, 408); }, 408},
        {"cut", OnlineFault::CutBody,
         [](const HttpReply& r) {
             // The headers announce the whole body but only the ten bytes set as m_cutAfter
             // follow, which is how a connection lost halfway looks to a client.
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.body.size(), 10u);
             EXPECT_GT(std::stoul(r.Header("content-length")), 10u);
         }},
        {"flipped", OnlineFault::FlippedBytes,
         [&](const HttpReply& r) {
             // Flipped bytes may break the frame or come through as different text. Either will
             // do, as long as the original text does not come back.
             std::string out, why;
             const bool decoded = OnlineData::DecodeEnvelope(r.body, OnlineData::DefaultWireKeys(), out, why);
             EXPECT_TRUE(!decoded || out != text);
         }},
        {"no type", OnlineFault::NoContentType, [](const HttpReply& r) { EXPECT_EQ(r.Header("content-type"), "<none>"); }},
        {"wrong type", OnlineFault::WrongContentType,
         [](const HttpReply& r) { EXPECT_EQ(r.Header("content-type"), "text/html"); }},
        {"C too large", OnlineFault::CompressedTooLarge,
         [&](const HttpReply& r) { decodes(r, "compressed length larger than the body"); }},
        {"R zero", OnlineFault::RawZero, [&](const HttpReply& r) { EXPECT_EQ(header(r.body, 4), 0u); }},
        {"R too small", OnlineFault::RawTooSmall,
         [&](const HttpReply& r) {
             // The raw length is halved while the stream stays whole, so inflating it gives more
             // than the header allows.
             EXPECT_EQ(header(r.body, 4), text.size() / 2);
             decodes(r, "raw length too small");
         }},
        {"not blocks", OnlineFault::NotBlocks, [](const HttpReply& r) { EXPECT_NE(r.body.size() % 16, 0u); }},
        {"service word", OnlineFault::ServiceError,
         [](const HttpReply& r) {
             // The envelope itself decodes; the fault is in its content. The delay of 5 comes from
             // the plan's m_extra and sits beside the error.
             std::string out, why;
             ASSERT_TRUE(OnlineData::DecodeEnvelope(r.body, OnlineData::DefaultWireKeys(), out, why));
             const Json::Value envelope = Parsed(out);
             EXPECT_EQ(envelope["error"][1].asString(), "retry");
             EXPECT_EQ(envelope["delay"].asInt(), 5);
         }},
        {"plain string", OnlineFault::PlainStringError,
         [](const HttpReply& r) {
             // Here the error is a bare string instead of the usual pair, a form a client has to
             // cope with as well.
             std::string out, why;
             ASSERT_TRUE(OnlineData::DecodeEnvelope(r.body, OnlineData::DefaultWireKeys(), out, why));
             EXPECT_TRUE(Parsed(out)["error"].isString());
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        OnlineFaultPlan plan;
        // Each plan is aimed at system.ping and lasts for one request. All the settings are filled
        // in for all rows, so the loop needs no special case.
        plan.m_fault = row.fault;
        plan.m_service = "system";
        plan.m_method = "ping";
        plan.m_count = 1;
        plan.m_status = row.status;
        plan.m_cutAfter = 10;
        plan.m_extra["delay"] = 5;
        m_peer->AddFault(plan);
        row.check(PostBody("system", body));
        // The plan was for one request: the next is clean.
        std::string out, why;
        const HttpReply clean = PostBody("system", body);
        ASSERT_TRUE(OnlineData::DecodeEnvelope(clean.body, OnlineData::DefaultWireKeys(), out, why)) << why;
        EXPECT_EQ(out, text);
    }

    // A stall holds the reply past the client's patience; a plan for two calls misses the third
    // and a plan for another method misses this one.
    OnlineFaultPlan stall;
    stall.m_fault = OnlineFault::Stall;
    stall.m_count = 1;
    m_peer->AddFault(stall);
    // The client gives up after 300 ms without a byte, which Exchange reports as status 0. The
    // plan's single use is spent on this request, so the calls below are not held up.
    EXPECT_EQ(Send(Post("/aerie/system", body), 300).status, 0);
    OnlineFaultPlan twice;
    twice.m_fault = OnlineFault::Status;
    twice.m_count = 2;
    m_peer->AddFault(twice);
    // A copy of the plan above with its method changed to one nobody calls. The 200 on the third
    // ping shows that the first plan ran out and this one did not match.
    OnlineFaultPlan other = twice;
    other.m_method = "pong";
    other.m_count = -1;
    m_peer->AddFault(other);
    EXPECT_EQ(PostBody("system", body).status, 503);
    EXPECT_EQ(PostBody("system", body).status, 503);
    EXPECT_EQ(PostBody("system", body).status, 200);
}

TEST_F(OnlinePeerTest, TheContentServerAnswersRangesAndItsFaults)
{
    std::string file(1000, '\0');
    // The letters depend on the position, so a range served from a slightly wrong offset gives a
    // different body.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>('a' + i % 26);
    m_peer->SetContent("pack.bin", file);
    const std::string path = "/content/pack.bin";
    struct Row
    {
        const char* range;
        int status;
        const char* contentRange;
        size_t first;
        size_t length;
    };
    // Both ends of a range count, so 0-99 is 100 bytes. A suffix of 100 starts at 1000 - 100 =
    // 900, and one of 5000 is cut to the whole file. An end past the file is cut to 999, which
    // leaves 10 bytes from 990. A start of 1000 is already past the last byte and gets 416 with
    // the size alone and no body.
    const Row rows[] = {
        {"bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
        {"bytes=900-", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-100", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
        {"bytes=990-2000", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=999-999", 206, "bytes 999-999/1000", 999, 1},
        {"bytes=1000-", 416, "bytes */1000", 0, 0},
        {"bytes=5000-6000", 416, "bytes */1000", 0, 0},
        {nullptr, 200, "<none>", 0, 1000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.range == nullptr ? "no range" : row.range);
        const HttpReply reply =
            Send(Get(path, row.range == nullptr ? "" : std::string("Range: ") + row.range + "\r\n"));
        EXPECT_EQ(reply.status, row.status);
        EXPECT_EQ(reply.Header("content-range"), row.contentRange);
        EXPECT_EQ(reply.body, file.substr(row.first, row.length));
        EXPECT_EQ(reply.Header("content-length"), std::to_string(row.length));
        const Json::Value logged = m_peer->Log().back();
        EXPECT_EQ(logged["kind"].asString(), "content");
        // The range is logged as the client wrote it, and as null when there was none.
        EXPECT_EQ(logged["range"], row.range == nullptr ? Json::Value() : Json::Value(row.range));
    }
    // HEAD gives the length the GET would have but sends no body.
    HttpReply head = Send(Get(path, "", "HEAD"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("content-length"), "1000");
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(Send(Get("/content/missing.bin")).status, 404);

    struct FaultRow
    {
        const char* name;
        OnlineFault fault;
        std::function<void(const HttpReply&)> check;
    };
    const FaultRow faults[] = {
        {"200 for a range", OnlineFault::FullInsteadOfPartial,
         [&](const HttpReply& r) {
             // The client asked for 100 bytes and gets the entire file with 200, so it must not
             // treat the body as the part it asked for.
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.body, file);
         }},
        {"start", OnlineFault::WrongRangeStart, [](const HttpReply& r) { EXPECT_EQ(r.Header("content-range"), "bytes 1-99/1000"); }},
        {"end", OnlineFault::WrongRangeEnd, [](const HttpReply& r) { EXPECT_EQ(r.Header("content-range"), "bytes 0-100/1000"); }},
        {"total", OnlineFault::WrongRangeTotal, [](const HttpReply& r) { EXPECT_EQ(r.Header("content-range"), "bytes 0-99/1001"); }},
        {"size changed", OnlineFault::SizeChanged,
         [](const HttpReply& r) { EXPECT_EQ(r.Header("content-range"), "bytes 0-99/1001"); }},
        {"no length", OnlineFault::NoContentLength,
         [&](const HttpReply& r) {
             // Without a length the end of the body is marked by the close alone, and the bytes
             // are still the right ones.
             EXPECT_EQ(r.Header("content-length"), "<none>");
             EXPECT_EQ(r.body, file.substr(0, 100));
         }},
        {"zero length", OnlineFault::ZeroContentLength,
         [](const HttpReply& r) {
             EXPECT_EQ(r.Header("content-length"), "0");
             EXPECT_EQ(r.body, "");
         }},
        {"flipped byte", OnlineFault::FlippedFileByte,
         [&](const HttpReply& r) {
             ASSERT_EQ(r.body.size(), 100u);
             // Counts the positions that differ: exactly one byte must be wrong while the size
             // stays right, so nothing but a look at the content reveals it.
             size_t differing = 0;
             for (size_t i = 0; i < 100; ++i)
                 differing += r.body[i] != file[i];
             EXPECT_EQ(differing, 1u);
         }},
        {"stall", OnlineFault::Stall, [](const HttpReply& r) { EXPECT_EQ(r.status, 0); }},
        {"status", OnlineFault::Status, [](const HttpReply& r) { EXPECT_EQ(r.status, 503); }},
    };
    for (const FaultRow& row : faults)
    {
        SCOPED_TRACE(row.name);
        OnlineFaultPlan plan;
        plan.m_fault = row.fault;
        // The name is the one given to SetContent, without the /content/ prefix of the request
        // path.
        plan.m_path = "pack.bin";
        plan.m_count = 1;
        m_peer->AddFault(plan);
        // The short timeout is there for the stall row, which would otherwise wait the default
        // five seconds. The request after it shows that the plan is used up.
        row.check(Send(Get(path, "Range: bytes=0-99\r\n"), 300));
        const HttpReply clean = Send(Get(path, "Range: bytes=0-99\r\n"));
        EXPECT_EQ(clean.status, 206);
        EXPECT_EQ(clean.body, file.substr(0, 100));
    }
    // The size a HEAD gives is the one the fault changes on GET.
    OnlineFaultPlan changed;
    changed.m_fault = OnlineFault::SizeChanged;
    changed.m_path = "pack.bin";
    m_peer->AddFault(changed);
    // HEAD goes first on purpose: it shows the true size and leaves the plan in force for the GET,
    // which then reports one byte more.
    EXPECT_EQ(Send(Get(path, "", "HEAD")).Header("content-length"), "1000");
    EXPECT_EQ(Send(Get(path)).Header("content-length"), "1001");
}

TEST_F(OnlinePeerTest, TheStaticDataSetIsServedSignedUnderItsUrl)
{
    // Start passes no signing key, so the peer's default key has to be the counterpart of this
    // public one.
    const std::string publicPem = ReadFile(fs::path(ONLINE_TEST_KEYS) / "public.pem");
    const Json::Value table = m_peer->StaticDataHashTable();
    ASSERT_EQ(table.size(), 3u);
    std::vector<std::string> hashes;
    for (const std::string& member : table.getMemberNames())
    {
        SCOPED_TRACE(member);
        const std::string name = table[member].asString();
        const std::string base = m_peer->StaticDataUrl();
        const std::string path = base.substr(base.find('/', 7)) + name;
        const HttpReply file = Send(Get(path));
        const HttpReply signature = Send(Get(path + ".sig"));
        ASSERT_EQ(file.status, 200);
        ASSERT_EQ(signature.status, 200);
        std::string text, error;
        ASSERT_TRUE(OnlineData::Unpack(file.body, signature.body, publicPem, OnlineData::DefaultWireKeys(), text, error))
            << error;
        // The hash is taken over the unpacked text, not over the bytes served. The hashes
        // collected here must then combine to the set's own hash, the one a sync compares.
        hashes.push_back(OnlineData::Sha1Hex(text));
        if (member == "offlineInfo")
        {
            // The list names the other two members of the set and leaves out offlineInfo itself.
            EXPECT_EQ(Compact(Parsed(text)["data"]["files"]), "[\"settings\",\"system\"]");
        }
    }
    EXPECT_EQ(m_peer->StaticDataHash(), OnlineData::SetHash(hashes));
}

TEST(OnlinePeerProgram, ServesOnItsPrintedPortUntilSigterm)
{
    const fs::path state = fs::temp_directory_path() / ("online-peer-program-" + std::to_string(::getpid()));
    fs::remove_all(state);
    // The argument list keeps a pointer into this string, so it must outlive the start of the
    // program.
    const std::string stateText = state.string();
    // Port 0 leaves the choice to the system, so parallel runs do not compete for a port. The list
    // ends with a null pointer, as starting a program requires.
    const char* argv[] = {ONLINE_PEER_PROGRAM, "--state", stateText.c_str(), "--port", "0", "--static-data",
                          ONLINE_STATIC_SOURCES, nullptr};
    int port = 0;
    std::string line;
    const pid_t pid = Peers::StartPeerProgram(ONLINE_PEER_PROGRAM, argv, port, line);
    ASSERT_NE(pid, 0);
    ASSERT_NE(port, 0) << line;
    const HttpReply clock = Exchange(port, Get("/aerie/utc"));
    EXPECT_EQ(clock.status, 200);
    EXPECT_TRUE(Parsed(clock.body).isIntegral());
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by the signal would not count as exited. This and the zero status show that
    // the program took SIGTERM itself and returned from main.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The folder was removed at the start, so the file can only come from this run, and it is
    // still there after the program has ended.
    EXPECT_TRUE(fs::exists(state / "requests.jsonl"));
    fs::remove_all(state);
}

// The peer's cost over the wire, both ends counted: the process's processor time, since on a
// shared machine the wall clock measures the neighbours as well. A thousand take about 0.6 s of it
// alone and passed 1 s with the whole suite running beside them (contended caches and cores cost
// processor time too), so the bound catches a peer grown several times slower, not the machine's
// load.
TEST_F(OnlinePeerTest, AThousandEnvelopesInARowTakeUnderThreeSecondsOfProcessorTime)
{
    // The reply is scripted and the request body encoded once before the clock starts, so the loop
    // measures connecting, exchanging and the peer's own work.
    m_peer->ScriptReply("system", "ping", Parsed(R"({"result": "pong", "error": null})"));
    const std::string body =
        OnlineData::EncodeEnvelope(Compact(Envelope("ping", Parsed("[]"))), OnlineData::DefaultWireKeys());
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    const double limit = 20.0; // instrumented builds measure the instruments
#else
    const double limit = 3.0;
#endif
    // This clock adds up the processor time of all threads in the process, so the peer's threads
    // are counted together with the client loop.
    const auto processorSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    const double start = processorSeconds();
    // The wall time is not tested. It appears in the failure message, where it helps to tell a
    // slow peer from a busy machine.
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(PostBody("system", body).status, 200) << i;
    const double seconds = processorSeconds() - start;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_LT(seconds, limit) << "wall clock " << wall << " s";
    // No other request is made in this test, so the log must hold exactly the thousand calls, with
    // none lost.
    EXPECT_EQ(m_peer->Log().size(), 1000u);
}
} // namespace
