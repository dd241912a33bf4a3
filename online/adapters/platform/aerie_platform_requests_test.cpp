/*
 * Runs web requests through a real platform object against a local HTTP peer and checks both ends:
 * what the caller reads from the request, and what the peer received. A test first tells the peer
 * how to answer, then creates a request, sends it and pumps Update until the status leaves SENT.
 * Status, code, headers and body are checked after that, because nothing arrives without pumping.
 * The peer's Seen list keeps the calls in order of arrival, which is how the tests tell one
 * delivery from a repeated one.
 */
#include "online/adapters/platform/aerie_platform.h"

#include "tests/peers/http_peer.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;

// Holds one peer and one platform per test. A test that needs other options calls MakePlatform
// again, which replaces the platform that SetUp made.
class AeriePlatformRequests : public ::testing::Test
{
protected:
    void SetUp() override { MakePlatform(Plinth::Aerie_Platform::Options()); }

    void MakePlatform(Plinth::Aerie_Platform::Options options)
    {
        // No test here opens a file, so the storage root does not have to exist.
        options.m_storageRoot = "/nonexistent-storage-root";
        // Only the default is shortened; a test that asks for 1 second keeps it. Five seconds is
        // below the 10 that Wait allows, so a stuck request ends by its own timeout before the
        // pumping gives up.
        if (options.m_requestTimeoutSeconds == Plinth::c_aerieRequestTimeout)
            options.m_requestTimeoutSeconds = 5;
        m_platform = new Plinth::Aerie_Platform(options);
    }

    StrongPtr<Aerie::IWebRequest> Make(const std::string& path, int32_t mode)
    {
        // Adopt takes over the reference that CreateWebRequest hands out. Adding another one would
        // keep the request alive after its last holder and upset the reference count checked in
        // the last test.
        return StrongPtr<Aerie::IWebRequest>::Adopt(m_platform->CreateWebRequest(m_peer.Url(path).c_str(), mode));
    }

    // Pumps the platform as the client's frame would until the request leaves state 1.
    void Wait(Aerie::IWebRequest* request, double seconds = 10)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Reaching the deadline is not reported here: the request simply stays in SENT, so callers
        // must check the status afterwards.
        while (request->GetStatus() == Aerie::WEBREQUESTSTATUS_SENT && std::chrono::steady_clock::now() < deadline)
        {
            m_platform->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static std::string Body(Aerie::IWebRequest* request)
    {
        std::string body(request->GetBytesAvailable(), '\0');
        // Cut to the count Read returned, so a short read shows up as a shorter text and not as
        // trailing zero bytes.
        body.resize(request->Read(body.data(), static_cast<uint32_t>(body.size())));
        return body;
    }

    // Declared before the platform and so destroyed after it: the peer is still there while the
    // platform ends its requests.
    Peers::HttpPeer m_peer;
    StrongPtr<Plinth::Aerie_Platform> m_platform;
};

TEST_F(AeriePlatformRequests, GetPostAndHeadGoThroughStates3To1To2)
{
    m_peer.SetHandler([](Peers::HttpPeer::Exchange& exchange) {
        const Peers::HttpSeenRequest& seen = exchange.Request();
        // The answer repeats the method, the body and one request header, so a single reply proves
        // that all three reached the peer.
        exchange.Reply(200, "Content-Type: application/x-aerie\r\nX-Echo: " + seen.Get("x-token") + "\r\n",
                       seen.m_method + " " + seen.m_body);
        return true;
    });
    struct Case
    {
        int32_t m_mode;
        const char* m_body;
        const char* m_answer;
    };
    // A GET without a body gives "GET " with the trailing space. The HEAD case expects an empty
    // body although the handler supplies "HEAD ", since an HTTP answer to HEAD carries none.
    for (const Case& c : {Case{Aerie::WEBREQUESTMODE_GET, "", "GET "}, Case{Aerie::WEBREQUESTMODE_POST, "payload", "POST payload"},
                          Case{Aerie::WEBREQUESTMODE_HEAD, "", ""}})
    {
        StrongPtr<Aerie::IWebRequest> request = Make("/call", c.m_mode);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_CREATED);
        // Until an answer has arrived the code is -1, which cannot be confused with an HTTP
        // status.
        EXPECT_EQ(request->GetResponseCode(), -1);
        request->SetRequestHeader("X-Token", "t1");
        request->Send(c.m_body, static_cast<uint32_t>(std::string(c.m_body).size()));
        EXPECT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_SENT);
        Wait(request.Get());
        ASSERT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_OK) << c.m_mode;
        EXPECT_EQ(request->GetResponseCode(), 200);
        EXPECT_STREQ(request->GetResponseContentType(), "application/x-aerie");
        // The peer wrote "X-Echo"; asking in lower case also checks that the lookup ignores case.
        EXPECT_STREQ(request->GetResponseHeader("x-echo"), "t1");
        EXPECT_EQ(Body(request.Get()), c.m_answer);
        // Body has consumed everything, and reading moves the position forward, so nothing is
        // left.
        EXPECT_EQ(request->GetBytesAvailable(), 0u);
    }
    const std::vector<Peers::HttpSeenRequest> seen = m_peer.Seen();
    // Exactly three calls for three requests: none was lost and none was sent twice.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].m_method, "GET");
    EXPECT_EQ(seen[1].m_method, "POST");
    EXPECT_EQ(seen[1].m_body, "payload");
    EXPECT_EQ(seen[2].m_method, "HEAD");
}

TEST_F(AeriePlatformRequests, OtherAnswersEndInState0WithTheirCode)
{
    m_peer.SetHandler([](Peers::HttpPeer::Exchange& exchange) {
        const std::string path = exchange.Path();
        // A partial answer is a success in HTTP terms, yet the request must still end as FAILED,
        // because 200 is the only code that counts as OK.
        if (path == "/range")
            exchange.Reply(206, "Content-Range: bytes 0-3/10\r\n", "abcd");
        else
            exchange.Reply(std::stoi(path.substr(1)), "", "no");
        return true;
    });
    for (int code : {404, 500, 503})
    {
        StrongPtr<Aerie::IWebRequest> request = Make("/" + std::to_string(code), Aerie::WEBREQUESTMODE_GET);
        request->Send(nullptr, 0);
        Wait(request.Get());
        EXPECT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_FAILED) << code;
        // FAILED does not hide the reason: the peer's code stays readable, unlike the -1 of a
        // request that got no answer.
        EXPECT_EQ(request->GetResponseCode(), code);
        // No Content-Type in the answer: the empty text, never null.
        EXPECT_STREQ(request->GetResponseContentType(), "");
    }
    StrongPtr<Aerie::IWebRequest> range = Make("/range", Aerie::WEBREQUESTMODE_GET);
    range->Send(nullptr, 0);
    Wait(range.Get());
    EXPECT_EQ(range->GetStatus(), Aerie::WEBREQUESTSTATUS_FAILED);
    EXPECT_EQ(range->GetResponseCode(), 206);
    for (const char* name : {"Content-Range", "content-range", "CONTENT-RANGE"})
        EXPECT_STREQ(range->GetResponseHeader(name), "bytes 0-3/10") << name;
    // A missing header gives null here, while a missing content type gives the empty text; callers
    // have to treat the two differently.
    EXPECT_EQ(range->GetResponseHeader("X-Missing"), nullptr);
    // The body of a failed request can still be read.
    EXPECT_EQ(Body(range.Get()), "abcd");
}

TEST_F(AeriePlatformRequests, SilenceARefusedConnectionAndAnOversizedBodyFail)
{
    Plinth::Aerie_Platform::Options options;
    options.m_requestTimeoutSeconds = 1;
    // The two files below sit on either side of this limit: 4096 bytes must pass and 4097 must
    // fail, which pins the comparison to the exact byte.
    options.m_maxResponseBytes = 4096;
    MakePlatform(options);
    m_peer.SetFault("/silent", Peers::HttpPeer::Fault::Stall);
    m_peer.SetFile("/big", std::string(4097, 'b'));
    m_peer.SetFile("/fits", std::string(4096, 'f'));

    StrongPtr<Aerie::IWebRequest> silent = Make("/silent", Aerie::WEBREQUESTMODE_GET);
    const auto start = std::chrono::steady_clock::now();
    silent->Send(nullptr, 0);
    Wait(silent.Get());
    EXPECT_EQ(silent->GetStatus(), Aerie::WEBREQUESTSTATUS_FAILED);
    EXPECT_EQ(silent->GetResponseCode(), -1);
    // Four seconds lies between the 1 second set here and the fixture's usual 5, so the check
    // fails if the option is ignored.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

    StrongPtr<Aerie::IWebRequest> big = Make("/big", Aerie::WEBREQUESTMODE_GET);
    big->Send(nullptr, 0);
    Wait(big.Get());
    EXPECT_EQ(big->GetStatus(), Aerie::WEBREQUESTSTATUS_FAILED);
    // Nothing of the oversized body is handed out, not even the part that would have fitted.
    EXPECT_EQ(big->GetBytesAvailable(), 0u);
    StrongPtr<Aerie::IWebRequest> fits = Make("/fits", Aerie::WEBREQUESTMODE_GET);
    fits->Send(nullptr, 0);
    Wait(fits.Get());
    EXPECT_EQ(fits->GetStatus(), Aerie::WEBREQUESTSTATUS_OK);
    EXPECT_EQ(fits->GetBytesAvailable(), 4096u);

    // A port nobody listens on: bound and closed again, so it is free but silent.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system to pick a free one;
    // getsockname then tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    // The port is stored in network byte order and must be converted before it is printed into the
    // URL.
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
    StrongPtr<Aerie::IWebRequest> refused =
        StrongPtr<Aerie::IWebRequest>::Adopt(m_platform->CreateWebRequest(url.c_str(), Aerie::WEBREQUESTMODE_GET));
    refused->Send(nullptr, 0);
    Wait(refused.Get());
    EXPECT_EQ(refused->GetStatus(), Aerie::WEBREQUESTSTATUS_FAILED);
    // No HTTP answer was received, so the code is -1, as for the silent peer.
    EXPECT_EQ(refused->GetResponseCode(), -1);
}

// The service closing a kept-alive connection after it read a call, before it answered: the call
// must reach it once, because it may have been applied; a GET may be sent again.
TEST_F(AeriePlatformRequests, AKeptConnectionThatDiesUnderAPostFailsItUnsentAgainAndAGetIsSentAgain)
{
    m_peer.SetKeepAlive(true);
    for (const char* path : {"/warm", "/call"})
        m_peer.SetFile(path, "answered", "application/x-aerie");
    // The fault concerns a connection that has already served a request, which is why each case
    // sends "/warm" first.
    m_peer.SetFault("/call", Peers::HttpPeer::Fault::HangUpWhenKept);
    struct Case
    {
        int32_t m_mode;
        int32_t m_status;
        const char* m_body;
        // For each read of the call: whether it came on the warm request's connection.
        std::vector<bool> m_onWarmConnection;
    };
    // The POST is read once, on the warm connection, and fails. The GET is read there too, then a
    // second time on another connection, where it is answered.
    for (const Case& c : {Case{Aerie::WEBREQUESTMODE_POST, Aerie::WEBREQUESTSTATUS_FAILED, "", {true}},
                          Case{Aerie::WEBREQUESTMODE_GET, Aerie::WEBREQUESTSTATUS_OK, "answered", {true, false}}})
    {
        SCOPED_TRACE(c.m_mode);
        MakePlatform(Plinth::Aerie_Platform::Options());
        // The peer's list runs on through both cases, so each case remembers where its own part
        // begins. With the expected counts, POST starts at 0 and adds two entries; GET starts at 2
        // and adds three.
        const size_t before = m_peer.Seen().size();
        StrongPtr<Aerie::IWebRequest> warm = Make("/warm", Aerie::WEBREQUESTMODE_GET);
        warm->Send(nullptr, 0);
        Wait(warm.Get());
        ASSERT_EQ(warm->GetStatus(), Aerie::WEBREQUESTSTATUS_OK);
        StrongPtr<Aerie::IWebRequest> call = Make("/call", c.m_mode);
        call->Send("payload", 7);
        Wait(call.Get());
        EXPECT_EQ(call->GetStatus(), c.m_status);
        EXPECT_EQ(Body(call.Get()), c.m_body);
        const std::vector<Peers::HttpSeenRequest> seen = m_peer.Seen();
        // The warm request is entry "before"; at least one more entry must exist, or the loop
        // below would have nothing to check.
        ASSERT_GT(seen.size(), before + 1);
        std::vector<bool> onWarm;
        for (size_t i = before + 1; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].m_path, "/call");
            // Both modes are given "payload", but a GET must reach the peer without a body.
            EXPECT_EQ(seen[i].m_body, c.m_mode == Aerie::WEBREQUESTMODE_POST ? "payload" : "");
            // Compares connections with the warm request of the same case, so the result does not
            // depend on how the peer numbers them.
            onWarm.push_back(seen[i].m_connection == seen[before].m_connection);
        }
        EXPECT_EQ(onWarm, c.m_onWarmConnection);
    }
}

TEST_F(AeriePlatformRequests, HeadersWithLineBreaksAreNeverSent)
{
    m_peer.SetFile("/h", "ok");
    StrongPtr<Aerie::IWebRequest> request = Make("/h", Aerie::WEBREQUESTMODE_GET);
    // One good header among the bad ones shows that a refusal drops only that header and leaves
    // the request usable.
    request->SetRequestHeader("X-Good", "fine");
    // If this value went out as it stands, the peer would read "X-Smuggled" as a header of its
    // own; hence the separate count for that name below.
    request->SetRequestHeader("X-Bad", "a\r\nX-Smuggled: yes");
    request->SetRequestHeader("X-Bad\n", "b");
    request->SetRequestHeader("X-Colon:", "c");
    request->SetRequestHeader("", "d");
    // Null names and values must be ignored without a crash; the request still has to finish with
    // OK.
    request->SetRequestHeader(nullptr, "e");
    request->SetRequestHeader("X-Null", nullptr);
    request->Send(nullptr, 0);
    Wait(request.Get());
    ASSERT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_OK);
    const std::vector<Peers::HttpSeenRequest> seen = m_peer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Get("x-good"), "fine");
    EXPECT_EQ(seen[0].Count("x-bad"), 0);
    EXPECT_EQ(seen[0].Count("x-smuggled"), 0);
    EXPECT_EQ(seen[0].Count("x-colon"), 0);
    EXPECT_EQ(seen[0].Count("x-null"), 0);
}

TEST_F(AeriePlatformRequests, AReleasedRequestRunsToItsEndAndLeavesNothing)
{
    m_peer.SetFile("/late", "answer");
    {
        StrongPtr<Aerie::IWebRequest> request = Make("/late", Aerie::WEBREQUESTMODE_POST);
        request->Send("x", 1);
    }
    // The test's reference is gone, yet the request still counts as in flight, because the
    // platform holds its own reference until the answer.
    EXPECT_EQ(m_platform->GetInFlightCount(), 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Wait needs a request to look at and none is held any more, so the loop watches the in-flight
    // count instead.
    while (m_platform->GetInFlightCount() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        m_platform->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(m_platform->GetInFlightCount(), 0u);
    EXPECT_EQ(m_peer.Seen().size(), 1u);

    // One still in flight when the platform goes: ended, released, not leaked (LeakSanitizer).
    m_peer.SetFault("/stall", Peers::HttpPeer::Fault::Stall);
    // Two stalled requests cover both owners: "held" is still referenced by the test, "dropped" by
    // the platform alone.
    StrongPtr<Aerie::IWebRequest> held = Make("/stall", Aerie::WEBREQUESTMODE_GET);
    held->Send(nullptr, 0);
    {
        StrongPtr<Aerie::IWebRequest> dropped = Make("/stall", Aerie::WEBREQUESTMODE_GET);
        dropped->Send(nullptr, 0);
    }
    m_platform->Update();
    // Releasing the platform must finish the stalled requests itself, as there is no later Update
    // to do it.
    m_platform = nullptr;
    EXPECT_EQ(held->GetStatus(), Aerie::WEBREQUESTSTATUS_FAILED);
    // Only the test's reference remains, so the platform has given back the one it held during the
    // transfer.
    EXPECT_EQ(held->GetRefCount(), 1);
}

} // namespace
