/*
 * Exercises the HTTP client over real loopback connections, and the request buffers, header
 * splitting, URL coding and URL cache on their own. A client test starts a server, begins requests
 * through an Owner and runs its frames until nothing is pending. It then compares the Outcome
 * filed under the request's URL and, where the wire matters, what the server saw. Outcomes are
 * copied inside the callback because the client deletes the request right after it. The cache
 * tests share a global clock that they move by hand, and the fixture takes the shared cache away
 * again when a test ends.
 */
#include "engine/platform/http_client_linux.h"
#include "engine/platform/http_url.h"
#include "engine/platform/http_url_cache.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// The loopback server answers by path.
using SeenRequest = Peers::HttpSeenRequest;

// Each path stands for one server behaviour, so a test picks what it needs by URL alone.
class TestServer : public Peers::HttpPeer
{
public:
    TestServer()
    {
        SetHandler([this](Exchange& exchange) { return Answer(exchange); });
    }

private:
    bool Answer(Exchange& exchange)
    {
        const std::string path = exchange.Path();
        auto reply = [&](int status, const std::string& extraHeaders, const std::string& body)
        { exchange.Reply(status, extraHeaders, body); };
        if (path.rfind("/status/", 0) == 0)
        {
            // "/status/" is eight characters long, so "/status/404" leaves "404". A 204 gets an
            // empty body, since HTTP allows it none.
            const int status = std::stoi(path.substr(8));
            reply(status, "Content-Type: text/plain\r\n", status == 204 ? "" : "status " + path.substr(8));
        }
        else if (path == "/headers")
        {
            // Content-Length is sent by the reply in the usual case; this one repeats it oddly cased
            // through a raw reply instead.
            exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\nCoNtEnT-LeNgTh: 5\r\n"
                             "content-TYPE:   Text/HTML; Charset=UTF-8  \r\nX-Clock: 12:30:45\r\n"
                             "x-LOWER-upper:\tmixed value \r\n\r\nhello");
        }
        else if (path == "/chunked")
            exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "3\r\nabc\r\n0\r\n\r\n");
        else if (path.rfind("/cache/", 0) == 0)
        {
            // The rest of the path is the Cache-Control value; the body counts the visits.
            int visit = 0;
            {
                // Visits are counted per path, so two different Cache-Control values each start at
                // 1. The number in the body is what later tells a stored answer from a fresh one.
                std::lock_guard<std::mutex> lock(m_visitsLock);
                visit = ++m_cacheVisits[path];
            }
            // "/cache/" is seven characters long: "/cache/max-age=60" is answered with
            // "Cache-Control: max-age=60".
            reply(200, "Cache-Control: " + path.substr(7) + "\r\n", "served " + std::to_string(visit));
        }
        else if (path == "/echo")
            reply(200, "X-Method: " + exchange.Request().m_method + "\r\n", exchange.Request().m_body);
        else if (path == "/set-cookie")
            reply(200, "Set-Cookie: session=secret; Path=/\r\n", "ok");
        else if (path == "/redirect")
            reply(302, "Location: /status/201\r\n", "moved");
        else if (path == "/big")
        {
            std::string body(10u * 1024u * 1024u, '\0');
            // The first term repeats every 256 bytes and the second shifts the pattern by one in
            // each 4 KiB block: byte 0 is 0 and byte 4096 is 1. Neighbouring blocks that were
            // swapped, doubled or lost would therefore show.
            for (size_t i = 0; i < body.size(); ++i)
                body[i] = static_cast<char>((i * 7u + i / 4096u) & 0xFF);
            reply(200, "Content-Type: application/octet-stream\r\n", body);
        }
        else if (path == "/slow")
        {
            // Never answers; waits until the client gives up (the peer closes) or the server stops.
            exchange.WaitForClose();
        }
        else
            reply(404, "", "not here");
        // True tells the peer that the exchange has been dealt with, unknown paths included.
        return true;
    }

    std::mutex m_visitsLock;
    std::map<std::string, int> m_cacheVisits;
};

// ---------------------------------------------------------------------------------------------
// What a callback saw, copied out while the pointers are valid.
struct Outcome
{
    int m_calls = 0;
    bool m_inUpdate = false;
    // Starts at a value other than 0, because 0 is the code of a request that could not be
    // started.
    int m_code = -12345;
    bool m_complete = false;
    std::string m_body;
    std::vector<std::string> m_headers;
    uint32_t m_contentLength = 0;
    std::string m_contentType;
};

// Stands in for a piece of the game that keeps its own client. The callbacks made by Make hold a
// pointer to this object, so it must stay in place while its requests are pending.
struct Owner
{
    std::unique_ptr<HttpClient> m_client{HttpClient::CreateInstance()};
    bool m_updating = false;
    std::map<std::string, Outcome> m_outcomes; // by URL

    void OnResponse(HttpRequest* request, HttpResponse* response)
    {
        // A second callback for the same URL lands in the same entry: it raises m_calls and
        // appends its headers, while the other fields are overwritten.
        Outcome& o = m_outcomes[request->GetURL()];
        ++o.m_calls;
        // True only between the two assignments in Update, so it proves that the callback ran
        // inside the client's Update and not from BeginRequest.
        o.m_inUpdate = m_updating;
        o.m_code = response->GetResponseCode();
        o.m_complete = response->IsComplete();
        o.m_contentLength = response->GetContentLength();
        o.m_contentType = response->GetContentType()._GetPtr();
        for (unsigned int i = 0; i < response->GetNumHeaders(); ++i)
            o.m_headers.emplace_back(response->GetHeader(i));
        const size_t size = response->GetResponseBufferSize();
        // The string is sized first because the read copies straight into its storage; an empty
        // body skips the read.
        o.m_body.resize(size);
        if (size > 0)
            response->ReadFromResponseBuffer(o.m_body.data(), static_cast<unsigned int>(size), true);
    }

    HttpRequest Make(const std::string& url,
                     Network::HttpRequestType::HttpRequestType method = Network::HttpRequestType::Get)
    {
        HttpRequest request(url.c_str(), method);
        request.SetResponseCallback(HttpRequest::ResponseCallback(this, &Owner::OnResponse));
        return request;
    }

    void Update()
    {
        m_updating = true;
        m_client->Update();
        m_updating = false;
    }

    // Frames at about 1 ms until nothing is pending; bounded in time.
    bool RunUntilIdle(std::chrono::milliseconds limit = std::chrono::milliseconds(8000))
    {
        // The bound turns a request that never completes into a false result, which the tests
        // assert on, instead of an endless loop.
        const auto deadline = Clock::now() + limit;
        while (m_client->HasPendingRequests() && Clock::now() < deadline)
        {
            Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !m_client->HasPendingRequests();
    }
};

// Compares whole lines exactly, letter case included, so it also checks that the client leaves
// names as the server wrote them.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
TEST(HttpClient, StatusCodesArriveWithBodyAndHeadersNotAsFailures)
{
    TestServer server;
    Owner owner;
    // The 301 here comes without a Location header, so there is nothing to follow and it arrives
    // as an answer of its own.
    const int statuses[] = {200, 201, 204, 301, 404, 500, 503};
    for (int status : statuses)
        owner.m_client->BeginRequest(owner.Make(server.Url("/status/" + std::to_string(status))));
    // All seven requests are in flight on one client together, which also tests that results are
    // matched to the right request.
    ASSERT_TRUE(owner.RunUntilIdle());
    for (int status : statuses)
    {
        SCOPED_TRACE(status);
        const Outcome& o = owner.m_outcomes[server.Url("/status/" + std::to_string(status))];
        EXPECT_EQ(o.m_calls, 1);
        EXPECT_TRUE(o.m_inUpdate);
        EXPECT_EQ(o.m_code, status);
        EXPECT_TRUE(o.m_complete);
        EXPECT_EQ(o.m_contentType, "text/plain");
        const std::string body = status == 204 ? "" : "status " + std::to_string(status);
        EXPECT_EQ(o.m_body, body);
        // For the 204 both sides are 0; for the others the length is that of "status " and three
        // digits, which is 10.
        EXPECT_EQ(o.m_contentLength, body.size());
    }
}

TEST(HttpClient, ResponseHeadersInMixedCaseAreSplitAtTheFirstColonAndTrimmed)
{
    TestServer server;
    Owner owner;
    owner.m_client->BeginRequest(owner.Make(server.Url("/headers")));
    owner.m_client->BeginRequest(owner.Make(server.Url("/chunked")));
    ASSERT_TRUE(owner.RunUntilIdle());

    const Outcome& o = owner.m_outcomes[server.Url("/headers")];
    EXPECT_EQ(o.m_code, 200);
    EXPECT_EQ(o.m_body, "hello");
    EXPECT_EQ(o.m_contentLength, 5u);
    // The blanks around the value are gone, but its letters are not lowered.
    EXPECT_EQ(o.m_contentType, "Text/HTML; Charset=UTF-8");
    EXPECT_TRUE(HasLine(o.m_headers, "CoNtEnT-LeNgTh: 5"));
    EXPECT_TRUE(HasLine(o.m_headers, "X-Clock: 12:30:45"));
    // The tab after the colon has become a single space and the trailing blank has been cut.
    EXPECT_TRUE(HasLine(o.m_headers, "x-LOWER-upper: mixed value"));

    // Without a Content-Length header the length stays 0 whatever the body.
    const Outcome& chunked = owner.m_outcomes[server.Url("/chunked")];
    EXPECT_EQ(chunked.m_body, "abc");
    EXPECT_EQ(chunked.m_contentLength, 0u);
}

TEST(HttpClient, RequestHeadersAreSentSplitAtTheFirstColonAndUnsafeLinesAreDropped)
{
    TestServer server;
    Owner owner;
    HttpRequest request = owner.Make(server.Url("/echo"));
    request.AddHeader("X-Time: 12:30:45");
    // The value has colons of its own, and there is no space after the first one; neither may
    // change where the line is split.
    request.AddHeader("X-Link:http://example.invalid/a?b=c");
    request.AddHeader("X-Padded:    spaced out   ");
    request.AddHeader("X-Empty:");
    request.AddHeader("NoColonAtAll");
    request.AddHeader("Bad Name: x");
    request.AddHeader(": no name");
    // A line break inside a header would let its tail travel as a header of its own.
    request.AddHeader("X-Inject: a\r\nX-Evil: 1");
    owner.m_client->BeginRequest(request);
    ASSERT_TRUE(owner.RunUntilIdle());

    const std::vector<SeenRequest> seen = server.Seen();
    ASSERT_EQ(seen.size(), 1u);
    const SeenRequest& s = seen[0];
    EXPECT_EQ(s.Get("x-time"), "12:30:45");
    EXPECT_EQ(s.Get("x-link"), "http://example.invalid/a?b=c");
    EXPECT_EQ(s.Get("x-padded"), "spaced out");
    EXPECT_EQ(s.Get("x-empty"), "");
    // One sum covers all the refused lines. Both halves of the line with the break are looked for,
    // because it has to be dropped whole and not cut at the break.
    EXPECT_EQ(s.Count("nocolonatall") + s.Count("bad name") + s.Count("") + s.Count("x-evil") +
                  s.Count("x-inject"),
              0);
}

TEST(HttpClient, CookiesGoOutAsOneHeaderAndNothingIsRemembered)
{
    TestServer server;
    Owner owner;
    owner.m_client->AddCookie("a=1");
    owner.m_client->AddCookie("b=2");
    HttpRequest withOwn = owner.Make(server.Url("/set-cookie"));
    withOwn.AddCookie("c=3");
    owner.m_client->BeginRequest(withOwn);
    ASSERT_TRUE(owner.RunUntilIdle());
    // Begun after the first answer has been handled, so a cookie remembered from Set-Cookie would
    // already be there to go out.
    owner.m_client->BeginRequest(owner.Make(server.Url("/echo")));
    ASSERT_TRUE(owner.RunUntilIdle());

    const std::vector<SeenRequest> seen = server.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Count("cookie"), 1);
    // The request's own cookie leads, and the client's follow in the order in which they were
    // added.
    EXPECT_EQ(seen[0].Get("cookie"), "c=3;a=1;b=2");
    // The server's Set-Cookie is not replayed: only the client's own cookies go out.
    EXPECT_EQ(seen[1].Count("cookie"), 1);
    EXPECT_EQ(seen[1].Get("cookie"), "a=1;b=2");

    // A client without cookies must send no Cookie header at all, not an empty one.
    Owner bare;
    bare.m_client->BeginRequest(bare.Make(server.Url("/echo")));
    ASSERT_TRUE(bare.RunUntilIdle());
    EXPECT_EQ(server.Seen().back().Count("cookie"), 0);
}

TEST(HttpClient, MethodsAndBodies)
{
    struct Case
    {
        int m_method;
        const char* m_body;
        const char* m_wire;
        const char* m_sentBody;
        const char* m_contentLength;
    };
    // The empty POST still announces a length of 0, while methods that send no body carry no
    // Content-Length, even though bytes were written to the request. The method value 4 in the
    // last row is expected to go out as GET.
    const Case cases[] = {
        {Network::HttpRequestType::Post, "name=value&x=1", "POST", "name=value&x=1", "14"},
        {Network::HttpRequestType::Post, "", "POST", "", "0"},
        {Network::HttpRequestType::Put, "put body", "PUT", "put body", "8"},
        {Network::HttpRequestType::Get, "never sent", "GET", "", "<none>"},
        {Network::HttpRequestType::Delete, "never sent", "DELETE", "", "<none>"},
        {Network::HttpRequestType::Head, "never sent", "HEAD", "", "<none>"},
        {4, "never sent", "GET", "", "<none>"},
    };
    TestServer server;
    Owner owner;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        HttpRequest request =
            owner.Make(server.Url("/echo?case=" + std::to_string(i)),
                       static_cast<Network::HttpRequestType::HttpRequestType>(cases[i].m_method));
        request.WriteToRequestBuffer(cases[i].m_body,
                                     static_cast<unsigned int>(std::strlen(cases[i].m_body)));
        owner.m_client->BeginRequest(request);
        ASSERT_TRUE(owner.RunUntilIdle());
        SCOPED_TRACE(cases[i].m_wire);
        const SeenRequest s = server.Seen().back();
        EXPECT_EQ(s.m_method, cases[i].m_wire);
        EXPECT_EQ(s.m_body, cases[i].m_sentBody);
        EXPECT_EQ(s.Get("content-length"), cases[i].m_contentLength);
        const Outcome& o = owner.m_outcomes[server.Url("/echo?case=" + std::to_string(i))];
        EXPECT_EQ(o.m_code, 200);
        // The reply to a HEAD has headers and no body, so nothing is expected back for it.
        EXPECT_EQ(o.m_body, s.m_method == "HEAD" ? "" : cases[i].m_sentBody);
    }
}

TEST(HttpClient, RedirectsAreFollowedAndOnlyTheFinalResponseIsReported)
{
    TestServer server;
    Owner owner;
    owner.m_client->BeginRequest(owner.Make(server.Url("/redirect")));
    ASSERT_TRUE(owner.RunUntilIdle());
    // The outcome is filed under the address first asked for, since the request keeps its URL
    // through the redirect.
    const Outcome& o = owner.m_outcomes[server.Url("/redirect")];
    EXPECT_EQ(o.m_code, 201);
    EXPECT_EQ(o.m_body, "status 201");
    // The headers of the 302 in between must not be mixed into those of the final answer.
    EXPECT_FALSE(HasLine(o.m_headers, "Location: /status/201"));
}

TEST(HttpClient, ARequestThatDoesNotFollowRedirectsIsAnsweredByTheRedirectItself)
{
    TestServer server;
    Owner owner;
    HttpRequest request = owner.Make(server.Url("/redirect"));
    EXPECT_TRUE(request.GetFollowRedirects());
    request.SetFollowRedirects(false);
    // The copy the client sends keeps the switch.
    owner.m_client->BeginRequest(request);
    ASSERT_TRUE(owner.RunUntilIdle());
    const Outcome& o = owner.m_outcomes[server.Url("/redirect")];
    EXPECT_EQ(o.m_calls, 1);
    EXPECT_EQ(o.m_code, 302);
    EXPECT_EQ(o.m_body, "moved");
    EXPECT_TRUE(HasLine(o.m_headers, "Location: /status/201"));
}

// Keeps connections alive and hangs up, unanswered, on a request for "/hang-up" that comes on a
// connection it has answered before: a server closing an idle kept connection just as the client
// sends on it. "/moved" sends a 307 to "/answer".
class HangingUpServer : public Peers::HttpPeer
{
public:
    HangingUpServer()
    {
        SetKeepAlive(true);
        for (const char* path : {"/warm", "/answer", "/hang-up"})
            SetFile(path, "answered", "text/plain");
        // This fault strikes only on a connection that has already answered something, which is
        // why the test warms one up first.
        SetFault("/hang-up", Fault::HangUpWhenKept);
        SetHandler([](Exchange& exchange) {
            // False leaves the path to the files and the fault set up above.
            if (exchange.Path() != "/moved")
                return false;
            exchange.Reply(307, "Location: /answer\r\n", "");
            return true;
        });
    }
};

TEST(HttpClient, APostGoesOutOnceWhileGetsKeepTheirPooledConnectionsAndTheirResend)
{
    using Type = Network::HttpRequestType::HttpRequestType;
    struct Case
    {
        const char* what;
        Type method;
        const char* path;
        int code;
        // The connections on which the server read each request after the first, in order.
        std::vector<std::pair<std::string, int>> reads;
    };
    // A GET cut off on connection 1 is repeated on connection 2. A POST is not, since the server
    // may already have acted on it, so it is read once and reported as failed. In the last row a
    // 307 keeps method and body, so the POST itself goes on to "/answer".
    const Case cases[] = {
        {"a GET the server hangs up on is sent again and answered", Network::HttpRequestType::Get, "/hang-up", 200,
         {{"GET /hang-up", 1}, {"GET /hang-up", 2}}},
        {"a POST the server hangs up on is read once and fails", Network::HttpRequestType::Post, "/hang-up",
         Linux::kHttpTransportGotNothing, {{"POST /hang-up", 1}}},
        {"a GET goes out on the pooled connection", Network::HttpRequestType::Get, "/answer", 200,
         {{"GET /answer", 1}}},
        {"a POST goes out on the pooled connection", Network::HttpRequestType::Post, "/answer", 200,
         {{"POST /answer", 1}}},
        {"a POST answered by a 307 follows it", Network::HttpRequestType::Post, "/moved", 200,
         {{"POST /moved", 1}, {"POST /answer", 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HangingUpServer server;
        Owner owner;
        // Leaves connection 1 open in the client's pool. Without this request the one under test
        // would open a new connection and never meet the hang-up.
        owner.m_client->BeginRequest(owner.Make(server.Url("/warm")));
        ASSERT_TRUE(owner.RunUntilIdle());
        HttpRequest request = owner.Make(server.Url(c.path), c.method);
        // Written for the GETs too; the body check below shows that they do not send it.
        request.WriteToRequestBuffer("order=1", 7);
        owner.m_client->BeginRequest(request);
        ASSERT_TRUE(owner.RunUntilIdle());
        const Outcome& o = owner.m_outcomes[server.Url(c.path)];
        EXPECT_EQ(o.m_code, c.code);
        EXPECT_EQ(o.m_body, c.code == 200 ? "answered" : "");
        std::vector<std::pair<std::string, int>> reads;
        const std::vector<SeenRequest> seen = server.Seen();
        // Starts at 1 to pass over the warm-up request.
        for (size_t i = 1; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].m_body, c.method == Network::HttpRequestType::Post ? "order=1" : "");
            reads.emplace_back(seen[i].m_method + " " + seen[i].m_path, seen[i].m_connection);
        }
        EXPECT_EQ(reads, c.reads);
    }
}

TEST(HttpClient, SlowServerHitsTheTimeOut)
{
    TestServer server;
    Owner owner;
    HttpRequest request = owner.Make(server.Url("/slow"));
    request.SetRequestTimeout(1);
    const auto start = Clock::now();
    owner.m_client->BeginRequest(request);
    ASSERT_TRUE(owner.RunUntilIdle());
    const auto elapsed = Clock::now() - start;
    const Outcome& o = owner.m_outcomes[server.Url("/slow")];
    EXPECT_EQ(o.m_calls, 1);
    EXPECT_TRUE(o.m_inUpdate);
    EXPECT_EQ(o.m_code, Linux::kHttpTransportTimedOut);
    EXPECT_TRUE(o.m_complete);
    EXPECT_TRUE(o.m_body.empty());
    // The lower bound sits a little under the one second asked for, leaving room for timer
    // rounding. The upper bound is far below the default of 60 seconds, so it shows that the
    // request's own limit was used.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(4000));
}

TEST(HttpClient, RefusedConnectionFailsWithANegativeCode)
{
    // A bound socket that never listens refuses connections, and keeps the port from anyone else.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    Owner owner;
    owner.m_client->BeginRequest(owner.Make(url));
    ASSERT_TRUE(owner.RunUntilIdle());
    // Closed only after the request has finished, so no other process could take the port and
    // answer in the meantime.
    close(holder);
    const Outcome& o = owner.m_outcomes[url];
    EXPECT_EQ(o.m_calls, 1);
    EXPECT_TRUE(o.m_inUpdate);
    EXPECT_EQ(o.m_code, Linux::kHttpTransportCouldNotConnect);
    EXPECT_TRUE(o.m_body.empty());
}

TEST(HttpClient, OnlyWebSchemesAreSpoken)
{
    Owner owner;
    owner.m_client->BeginRequest(owner.Make("file:///etc/passwd"));
    ASSERT_TRUE(owner.RunUntilIdle());
    const Outcome& o = owner.m_outcomes["file:///etc/passwd"];
    // A refused scheme is reported through the callback with a negative code, like other failed
    // transfers.
    EXPECT_LT(o.m_code, 0);
    EXPECT_TRUE(o.m_body.empty());
}

TEST(HttpClient, TenMegabyteBodyArrivesWhole)
{
    TestServer server;
    Owner owner;
    owner.m_client->BeginRequest(owner.Make(server.Url("/big")));
    ASSERT_TRUE(owner.RunUntilIdle());
    const Outcome& o = owner.m_outcomes[server.Url("/big")];
    ASSERT_EQ(o.m_code, 200);
    EXPECT_EQ(o.m_contentLength, 10u * 1024u * 1024u);
    ASSERT_EQ(o.m_body.size(), 10u * 1024u * 1024u);
    size_t wrong = 0;
    // Recomputes the server's pattern and counts the differences, which gives one expectation
    // instead of ten million.
    for (size_t i = 0; i < o.m_body.size(); ++i)
        wrong += static_cast<unsigned char>(o.m_body[i]) != ((i * 7u + i / 4096u) & 0xFF);
    EXPECT_EQ(wrong, 0u);
}

TEST(HttpClient, UnstartableRequestCompletesWithCodeZeroAtTheNextUpdate)
{
    Owner owner;
    // libcurl refuses URLs past its input limit, so the transfer cannot be created.
    const std::string huge = "http://127.0.0.1/" + std::string(9u * 1024u * 1024u, 'a');
    owner.m_client->BeginRequest(owner.Make(huge));
    // The request is already finished at this point, but BeginRequest must not run the callback;
    // it stays pending until an Update hands it over.
    EXPECT_TRUE(owner.m_outcomes.empty());
    EXPECT_TRUE(owner.m_client->HasPendingRequests());

    // The callback begins another unstartable request: it waits for the update after.
    bool chained = false;
    // The delegate points at this object, so it has to live until the callback has run. It files
    // the outcome as usual and then begins a further request from inside the callback.
    struct Chain
    {
        Owner* m_owner;
        std::string m_url;
        bool* m_chained;
        void OnResponse(HttpRequest* request, HttpResponse* response) const
        {
            *m_chained = true;
            m_owner->OnResponse(request, response);
            m_owner->m_client->BeginRequest(m_owner->Make(m_url + "b"));
        }
    } chain{&owner, huge, &chained};
    HttpRequest first = owner.Make(huge + "a");
    // Replaces the callback that Make installed.
    first.SetResponseCallback(HttpRequest::ResponseCallback(&chain, &Chain::OnResponse));
    owner.m_client->BeginRequest(first);

    // This one Update hands over both requests begun so far. The one started by the callback sits
    // behind them in the list and is not visited yet.
    owner.Update();
    EXPECT_TRUE(chained);
    EXPECT_EQ(owner.m_outcomes[huge].m_calls, 1);
    EXPECT_EQ(owner.m_outcomes[huge].m_code, 0);
    EXPECT_TRUE(owner.m_outcomes[huge].m_complete);
    // Uses count because indexing the map would create the entry whose absence is being checked.
    EXPECT_EQ(owner.m_outcomes.count(huge + "b"), 0u);
    EXPECT_TRUE(owner.m_client->HasPendingRequests());

    owner.Update();
    EXPECT_EQ(owner.m_outcomes[huge + "b"].m_calls, 1);
    EXPECT_EQ(owner.m_outcomes[huge + "b"].m_code, 0);
    EXPECT_FALSE(owner.m_client->HasPendingRequests());
}

TEST(HttpClient, RequestWithoutCallbackIsDeletedAndDestroyDropsRequestsInFlight)
{
    TestServer server;
    {
        Owner owner;
        // With no callback set, the request must still leave the list, or the client would never
        // become idle.
        owner.m_client->BeginRequest(
            HttpRequest(server.Url("/status/200").c_str(), Network::HttpRequestType::Get));
        EXPECT_TRUE(owner.RunUntilIdle());
    }
    Owner owner;
    HttpRequest slow = owner.Make(server.Url("/slow"));
    slow.SetRequestTimeout(30);
    owner.m_client->BeginRequest(slow);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The server has already seen the "/status/200" request, so a second entry means the slow one
    // has reached it and is truly in flight.
    while (server.Seen().size() < 2 && Clock::now() < deadline)
    {
        owner.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.Seen().size(), 2u);
    owner.m_client->Destroy();
    EXPECT_FALSE(owner.m_client->HasPendingRequests());
    // An Update after Destroy finds an empty list, so no callback comes for the dropped request.
    owner.Update();
    EXPECT_TRUE(owner.m_outcomes.empty());
    // The transfer itself was stopped: the server sees its connection close long before 30 s.
    while (server.ClosedSlowConnections() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Deleting the request cancels its transfer, which closes the connection; otherwise it would
    // stay open until the 30 second limit.
    EXPECT_EQ(server.ClosedSlowConnections(), 1);
}

// ---------------------------------------------------------------------------------------------
TEST(HttpRequestBuffers, ReadCopiesFromTheFrontAndConsumesOnRequest)
{
    HttpRequest request;
    EXPECT_EQ(request.GetRequestTimeout(), 60);
    request.SetRequestTimeout(-5);
    // A negative time-out is stored as 0.
    EXPECT_EQ(request.GetRequestTimeout(), 0);
    request.WriteToRequestBuffer("abcdef", 6);
    char out[8] = {};
    // With false the bytes stay, so the next read finds "abcd" again. That one takes them out,
    // leaving "ef", and asking for 8 then yields just 2.
    EXPECT_EQ(request.ReadFromRequestBuffer(out, 4, false), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(request.ReadFromRequestBuffer(out, 4, true), 4u);
    EXPECT_EQ(request.ReadFromRequestBuffer(out, 8, true), 2u);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(request.ReadFromRequestBuffer(out, 8, true), 0u);

    HttpResponse response;
    std::string text = "kept";
    // An empty buffer gives false and leaves the caller's string untouched.
    EXPECT_FALSE(response.GetResponseAsString(text));
    EXPECT_EQ(text, "kept");
    // The twelve bytes are "before", a zero byte and "after". The string ends at the zero, yet the
    // whole buffer is consumed, so the next read finds nothing.
    response.WriteToResponseBuffer("before\0after", 12);
    EXPECT_TRUE(response.GetResponseAsString(text));
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(response.GetResponseAsString(text));
}

TEST(HttpResponseHeaders, ContentLengthIsReadFromItsHeaderInAnyCase)
{
    // 4294967295 is the largest value that fits in 32 bits, and one more gives 0 instead of
    // wrapping round. A sign, trailing letters or a missing number also give 0, and a name that
    // merely contains the words does not count.
    const struct
    {
        const char* m_line;
        uint32_t m_length;
    } cases[] = {
        {"Content-Length: 42", 42},
        {"  content-LENGTH:\t 7 \r\n", 7},
        {"CONTENT-LENGTH:4294967295", 4294967295u},
        {"Content-Length: 4294967296", 0},
        {"Content-Length: -1", 0},
        {"Content-Length: 12abc", 0},
        {"Content-Length:", 0},
        {"Content-Lengthy: 5", 0},
        {"X-Content-Length: 5", 0},
    };
    for (const auto& c : cases)
    {
        HttpResponse response;
        response.AddHeader(c.m_line);
        EXPECT_EQ(response.GetContentLength(), c.m_length) << c.m_line;
        EXPECT_EQ(response.GetNumHeaders(), 1u);
        // The line is kept exactly as given, even when its length could not be used.
        EXPECT_STREQ(response.GetHeader(0), c.m_line);
    }
    HttpResponse response;
    // A new response reports 200 before anything has been set, and a header index past the end
    // gives null.
    EXPECT_EQ(response.GetResponseCode(), 200);
    EXPECT_EQ(response.GetHeader(0), nullptr);
}

TEST(HttpHeaderLine, SplitsAtTheFirstColonOnly)
{
    const struct
    {
        const char* m_line;
        bool m_ok;
        const char* m_name;
        const char* m_value;
    } cases[] = {
        {"Name: value", true, "Name", "value"},
        {"Name:value", true, "Name", "value"},
        {"  X-Time :  12:30:45 \t", true, "X-Time", "12:30:45"},
        {"Location: http://a.invalid:80/b", true, "Location", "http://a.invalid:80/b"},
        {"Empty:", true, "Empty", ""},
        {"no colon", false, "", ""},
        {": value", false, "", ""},
        {"Two Words: value", false, "", ""},
        {"Name: a\r\nEvil: b", false, "", ""},
        {"Name: a\nb", false, "", ""},
    };
    for (const auto& c : cases)
    {
        std::string name = "", value = "";
        EXPECT_EQ(Http::SplitHeaderLine(c.m_line, std::strlen(c.m_line), name, value), c.m_ok) << c.m_line;
        // Name and value are compared only after a success; after a refusal the test expects
        // nothing of them.
        if (c.m_ok)
        {
            EXPECT_EQ(name, c.m_name);
            EXPECT_EQ(value, c.m_value);
        }
    }
    std::string name, value;
    // The length is given by hand because strlen would stop at the zero byte, which is what must
    // make the line refused.
    EXPECT_FALSE(Http::SplitHeaderLine("A: b\0c", 6, name, value));
}

TEST(Url, EncodeKeepsQueryValuesFromAddingParameters)
{
    // Asking for "+" turns a blank into "+", while a real plus sign becomes "%2B", so decoding can
    // tell them apart. "&" and "=" are encoded with either setting of m_separators, and bytes
    // above ASCII are encoded one at a time.
    const struct
    {
        const char* m_text;
        bool m_separators;
        bool m_plus;
        const char* m_encoded;
    } cases[] = {
        {"a b", false, false, "a%20b"},
        {"a b", true, true, "a+b"},
        {"x&admin=1", false, false, "x%26admin%3D1"},
        {"x&admin=1", true, false, "x%26admin%3D1"},
        {"+;/?#[]@:", false, true, "%2B%3B%2F%3F%23%5B%5D%40%3A"},
        {"!$'()*,", false, false, "%21%24%27%28%29%2A%2C"},
        {"Az09-._~%", false, false, "Az09-._%7E%25"},
        {"\xC3\xA9", false, false, "%C3%A9"},
        {"", false, false, ""},
    };
    for (const auto& c : cases)
    {
        // The old text shows that the result replaces what the string held.
        std::string out = "stale";
        EXPECT_STREQ(Url::Encode(c.m_text, out, c.m_separators, c.m_plus), c.m_encoded) << c.m_text;
        std::string back;
        // Decoding must give back the input for both spellings of a blank, "%20" and "+".
        EXPECT_EQ(std::string(Url::Decode(out.c_str(), back)), c.m_text);
    }
}

TEST(Url, Decode)
{
    // An escape cut short at the end is dropped: "end%4" gives "end". A character that is no hex
    // digit counts as 0, so "%z1" becomes the byte 1 and the "x" after it is kept.
    const struct
    {
        const char* m_text;
        const char* m_decoded;
    } cases[] = {
        {"a+b", "a b"}, {"a%2Fb%2fc", "a/b/c"}, {"end%", "end"},    {"end%4", "end"},
        {"", ""},       {"%z1x", "\x01x"},      {"100%25", "100%"},
    };
    for (const auto& c : cases)
    {
        std::string out = "stale";
        EXPECT_STREQ(Url::Decode(c.m_text, out), c.m_decoded) << c.m_text;
    }
}

// ---------------------------------------------------------------------------------------------
// The shared URL cache, with a clock the test moves.
int64_t g_cacheNow = 1000000;
// The cache takes its clock as a plain function, so the time has to sit in a global; it counts
// seconds.
int64_t CacheClock()
{
    return g_cacheNow;
}

class SharedUrlCache : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the folder's real name in place of the X
        // characters.
        char pattern[] = "/tmp/plinth_url_cache_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // Earlier tests move the clock, so each one begins from the same time.
        g_cacheNow = 1000000;
        HttpUrlCache::SetShared(new HttpUrlCache(2097152, 16777216, m_folder + "/nsurlcache", &CacheClock));
    }
    void TearDown() override
    {
        // The cache goes first, so none is in use while its folder is removed.
        HttpUrlCache::SetShared(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    // One request through a fresh owner, run to its answer.
    Outcome Fetch(const std::string& url, const char* header = nullptr,
                  Network::HttpRequestType::HttpRequestType method = Network::HttpRequestType::Get)
    {
        // A new client for each fetch means that the shared cache is all that can link two of
        // them.
        Owner owner;
        HttpRequest request = owner.Make(url, method);
        if (header)
            request.AddHeader(header);
        owner.m_client->BeginRequest(request);
        EXPECT_TRUE(owner.RunUntilIdle());
        return owner.m_outcomes[url];
    }

    std::string m_folder;
};

TEST_F(SharedUrlCache, AGetWithinMaxAgeIsAnsweredFromTheCacheAndANoStoreAnswerNeverIs)
{
    TestServer server;
    const std::string fresh = server.Url("/cache/max-age=60");
    const Outcome first = Fetch(fresh);
    EXPECT_EQ(first.m_body, "served 1");
    // At 59 of 60 seconds the stored answer still holds: the body says "served 1" again and the
    // server has seen a single request.
    g_cacheNow += 59;
    const Outcome second = Fetch(fresh);
    EXPECT_EQ(second.m_calls, 1);
    EXPECT_EQ(second.m_code, 200);
    EXPECT_EQ(second.m_body, "served 1");
    EXPECT_TRUE(HasLine(second.m_headers, "Cache-Control: max-age=60"));
    EXPECT_EQ(server.Seen().size(), 1u);

    // Past its age, and when the request itself refuses stored answers, the network answers.
    g_cacheNow += 2;
    EXPECT_EQ(Fetch(fresh).m_body, "served 2");
    EXPECT_EQ(Fetch(fresh, "Cache-Control: no-cache").m_body, "served 3");
    EXPECT_EQ(Fetch(fresh, nullptr, Network::HttpRequestType::Post).m_body, "served 4");
    // "served 3" was stored by the "no-cache" request, which refuses stored answers but not
    // storing. The POST in between got "served 4" and left the entry alone.
    EXPECT_EQ(Fetch(fresh).m_body, "served 3");

    const size_t diskBefore = HttpUrlCache::GetShared()->GetCurrentDiskUsage();
    const std::string never = server.Url("/cache/no-store");
    EXPECT_EQ(Fetch(never).m_body, "served 1");
    EXPECT_EQ(Fetch(never).m_body, "served 2");
    HttpUrlCache::Response kept;
    EXPECT_FALSE(HttpUrlCache::GetShared()->Lookup(never, kept));
    EXPECT_EQ(HttpUrlCache::GetShared()->GetCurrentDiskUsage(), diskBefore);
    // Four requests for the first address and two for the second reached the server; the other two
    // fetches came from the cache.
    EXPECT_EQ(server.Seen().size(), 6u);
}

TEST_F(SharedUrlCache, TheDiskHalfAnswersANewCacheOverTheSameFolder)
{
    TestServer server;
    const std::string url = server.Url("/cache/public,max-age=600");
    EXPECT_EQ(Fetch(url).m_body, "served 1");
    HttpUrlCache::SetShared(new HttpUrlCache(2097152, 16777216, m_folder + "/nsurlcache", &CacheClock));
    // Nothing is in memory yet, so the answer below has to come from the files. Reading it brings
    // it back into memory, as the last line checks.
    EXPECT_EQ(HttpUrlCache::GetShared()->GetCurrentMemoryUsage(), 0u);
    EXPECT_EQ(Fetch(url).m_body, "served 1");
    EXPECT_EQ(server.Seen().size(), 1u);
    EXPECT_GT(HttpUrlCache::GetShared()->GetCurrentMemoryUsage(), 0u);
}

TEST(HttpUrlCache, EachHalfKeepsWithinItsCapacityDroppingTheLeastRecentlyUsed)
{
    char pattern[] = "/tmp/plinth_url_cache_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    g_cacheNow = 1000000;
    // Each body is 1000 bytes, so memory holds at most two entries. The disk holds at most four,
    // because five bodies fill the 5000 bytes before their headers are counted.
    HttpUrlCache cache(2500, 5000, folder, &CacheClock);
    HttpUrlCache::Response response;
    response.m_code = 200;
    response.m_headerLines = {"Cache-Control: max-age=100"};
    response.m_body.assign(1000, 'x');
    for (const char* url : {"http://127.0.0.1/a", "http://127.0.0.1/b", "http://127.0.0.1/c"})
        cache.Store(url, response);
    EXPECT_LE(cache.GetCurrentMemoryUsage(), 2500u);
    HttpUrlCache::Response out;
    // "a" left memory but not the disk; touching it makes "b" the oldest on disk.
    EXPECT_TRUE(cache.Lookup("http://127.0.0.1/a", out));
    for (const char* url : {"http://127.0.0.1/d", "http://127.0.0.1/e", "http://127.0.0.1/f"})
        cache.Store(url, response);
    EXPECT_LE(cache.GetCurrentDiskUsage(), 5000u);
    EXPECT_LE(cache.GetCurrentMemoryUsage(), 2500u);
    // A second cache over the same folder starts with empty memory, so its answers show what is
    // really on disk.
    HttpUrlCache reopened(2500, 5000, folder, &CacheClock);
    EXPECT_FALSE(reopened.Lookup("http://127.0.0.1/b", out));
    EXPECT_TRUE(reopened.Lookup("http://127.0.0.1/f", out));
    EXPECT_EQ(out.m_body, response.m_body);
    // A damaged entry file is refused and removed, not read.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::resize_file(entry.path(), 20);
    HttpUrlCache damaged(2500, 5000, folder, &CacheClock);
    EXPECT_FALSE(damaged.Lookup("http://127.0.0.1/f", out));
    // The files were cut to 20 bytes each, so this holds only if the refused entry has left both
    // the folder and the usage count.
    EXPECT_EQ(damaged.GetCurrentDiskUsage(), 20u * (std::distance(std::filesystem::directory_iterator(folder),
                                                                    std::filesystem::directory_iterator())));
    std::filesystem::remove_all(folder);
}

TEST(HttpUrlCache, FreshnessComesFromTheResponsesOwnHeaders)
{
    const int64_t now = 1700000000;
    // A result of -1 means the answer may not be reused. An Age of 10 leaves 50 of 60 seconds, and
    // max-age wins over Expires. In the fourth row the Date line is the same moment as now, and
    // Expires lies 100 seconds later. A max-age of 0 counts as -1, not as 0.
    struct Case
    {
        std::vector<std::string> lines;
        int64_t fresh;
    } cases[] = {
        {{"Cache-Control: max-age=60"}, 60},
        {{"Cache-Control: public, max-age=60", "Age: 10"}, 50},
        {{"Cache-Control: max-age=60", "Expires: Thu, 01 Jan 1970 00:00:00 GMT"}, 60},
        {{"Date: Tue, 14 Nov 2023 22:13:20 GMT", "Expires: Tue, 14 Nov 2023 22:15:00 GMT"}, 100},
        {{"Expires: 0"}, -1},
        {{"Cache-Control: no-store, max-age=60"}, -1},
        {{"cache-control: NO-CACHE"}, -1},
        {{"Pragma: no-cache", "Cache-Control: max-age=60"}, -1},
        {{"Cache-Control: max-age=60", "Vary: Accept-Encoding"}, -1},
        {{"Cache-Control: max-age=soon"}, -1},
        {{"Cache-Control: max-age=0"}, -1},
        {{"Content-Type: text/plain"}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(HttpUrlCache::FreshnessSeconds(c.lines, now), c.fresh);
    }
}
} // namespace
