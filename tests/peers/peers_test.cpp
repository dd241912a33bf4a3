// The peers other tests lean on, checked over plain sockets: the HTTP server's files, ranges and
// faults, and the resolver's zone.

#include "tests/peers/dns_peer.h"
#include "tests/peers/http_peer.h"
#include "tests/peers/peer_program.h"
#include "tests/peers/social_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sys/wait.h>
#include <spawn.h>
#include <fstream>
#include <filesystem>
#include <cstring>
#include <cstdlib>
#include <csignal>
#include <string>

namespace
{
// Sends the bytes to the port and reads until the peer closes (or two seconds pass).
std::string Exchange(int port, const std::string& bytes)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end)
        {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return reply;
}

std::string Get(int port, const std::string& method, const std::string& path, const std::string& headers = "")
{
    return Exchange(port, method + " " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
}

std::string Body(const std::string& reply)
{
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
}
} // namespace

TEST(HttpPeer, FilesRangesHeadAndFaults)
{
    Peers::HttpPeer peer;
    peer.SetFile("/f.json", "0123456789");
    const struct
    {
        const char* what;
        std::string method;
        std::string headers;
        std::string status;
        std::string body;
    } cases[] = {
        {"GET", "GET", "", "HTTP/1.1 200", "0123456789"},
        {"HEAD", "HEAD", "", "HTTP/1.1 200", ""},
        {"a range", "GET", "Range: bytes=2-4\r\n", "HTTP/1.1 206", "234"},
        {"an open range", "GET", "Range: bytes=7-\r\n", "HTTP/1.1 206", "789"},
        {"a range past the end", "GET", "Range: bytes=20-30\r\n", "HTTP/1.1 416", ""},
    };
    for (const auto& c : cases)
    {
        const std::string reply = Get(peer.Port(), c.method, "/f.json", c.headers);
        EXPECT_EQ(reply.substr(0, c.status.size()), c.status) << c.what;
        EXPECT_EQ(Body(reply), c.body) << c.what;
    }
    EXPECT_NE(Get(peer.Port(), "GET", "/f.json", "Range: bytes=2-4\r\n").find("Content-Range: bytes 2-4/10"),
              std::string::npos);
    EXPECT_EQ(Get(peer.Port(), "GET", "/missing").substr(0, 12), "HTTP/1.1 404");

    peer.SetFault("/f.json", Peers::HttpPeer::Fault::Status, 503);
    EXPECT_EQ(Get(peer.Port(), "GET", "/f.json").substr(0, 12), "HTTP/1.1 503");
    peer.SetFault("/f.json", Peers::HttpPeer::Fault::Cut);
    const std::string cut = Get(peer.Port(), "GET", "/f.json");
    EXPECT_NE(cut.find("Content-Length: 10"), std::string::npos);
    EXPECT_EQ(Body(cut), "01234");
    peer.SetFault("/f.json", Peers::HttpPeer::Fault::Corrupt);
    const std::string corrupt = Body(Get(peer.Port(), "GET", "/f.json"));
    EXPECT_EQ(corrupt.size(), 10u);
    EXPECT_NE(corrupt, "0123456789");
    peer.SetFault("/f.json", Peers::HttpPeer::Fault::Reset);
    EXPECT_EQ(Get(peer.Port(), "GET", "/f.json"), "");
    EXPECT_EQ(peer.Seen().size(), 11u);
}

TEST(DnsPeer, ZoneAnswersCarryTheTtlAndEveryString)
{
    using namespace Peers::DnsWire;
    Peers::DnsPeer peer;
    ASSERT_TRUE(peer.Start());
    peer.SetTxt("cfg.example.test.", {"first", "second"}, 600);
    const std::string question = EncodeName("CFG.example.test") + Be16(16) + Be16(1);
    const std::string query = Header(0x1234, 0x0100, 1, 0) + question;
    const std::string reply = Exchange(peer.Port(), Be16(query.size()) + query);
    const std::string expected = Header(0x1234, 0x8180, 1, 1) + question +
                                 Record(Bytes({0xC0, 0x0C}), 16, 600, TxtData({"first", "second"}));
    EXPECT_EQ(reply, Be16(expected.size()) + expected);

    const std::string missing = Header(7, 0x0100, 1, 0) + EncodeName("none.test") + Be16(16) + Be16(1);
    const std::string nx = Exchange(peer.Port(), Be16(missing.size()) + missing);
    ASSERT_GE(nx.size(), 14u);
    EXPECT_EQ(nx.substr(4, 2), Be16(0x8183));
    EXPECT_EQ(peer.Asked(), (std::vector<std::string>{"cfg.example.test", "none.test"}));
    peer.Stop();
}

namespace
{
int Status(const std::string& reply)
{
    return reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0;
}

std::string HeaderValue(const std::string& reply, const std::string& name)
{
    const size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "<none>";
    const size_t from = at + name.size() + 4;
    return reply.substr(from, reply.find("\r\n", from) - from);
}
} // namespace

TEST(SocialPeer, MeNamesTheBearersUserOnlyAndEveryFaultAnswersAsPlanned)
{
    Peers::SocialPeer peer;
    peer.AddUser("tok-1", "100001", "Ann \"A\"");
    const std::string bearer = "Authorization: Bearer tok-1\r\n";
    std::string reply = Get(peer.Port(), "GET", "/me", bearer);
    EXPECT_EQ(Status(reply), 200);
    EXPECT_EQ(Body(reply), R"({"id":"100001","name":"Ann \"A\""})");
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/me", "Authorization: Bearer other\r\n")), 401);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/me", "Authorization: Basic tok-1\r\n")), 401);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/me?access_token=tok-1")), 400);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/me?access_token=tok-1", bearer)), 400);

    peer.SetMeFault(Peers::SocialPeer::MeFault::Unauthorized);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/me", bearer)), 401);
    peer.SetMeFault(Peers::SocialPeer::MeFault::NotJson);
    reply = Get(peer.Port(), "GET", "/me", bearer);
    EXPECT_EQ(Status(reply), 200);
    EXPECT_EQ(Body(reply), "<html>maintenance</html>");
    peer.SetMeFault(Peers::SocialPeer::MeFault::Cut);
    reply = Get(peer.Port(), "GET", "/me", bearer);
    EXPECT_EQ(HeaderValue(reply, "Content-Length"), "34");
    EXPECT_LT(Body(reply).size(), 34u);
    peer.SetMeFault(Peers::SocialPeer::MeFault::Reset);
    EXPECT_EQ(Get(peer.Port(), "GET", "/me", bearer), "");

    const std::vector<Peers::SocialSeenCall> calls = peer.Calls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].m_bearer, "tok-1");
    EXPECT_EQ(calls[2].m_bearer, "");
    EXPECT_EQ(calls[3].m_path, "/me?access_token=tok-1");
}

TEST(SocialPeer, DialogsRedirectAsPlannedOrToTheirDefaultResults)
{
    Peers::SocialPeer peer;
    std::string reply = Get(peer.Port(), "GET", "/dialog/feed?app_id=1&link=x");
    EXPECT_EQ(Status(reply), 302);
    EXPECT_EQ(HeaderValue(reply, "Location"), "fbconnect://success?post_id=1_2");
    reply = Get(peer.Port(), "GET", "/dialog/apprequests?to=11%2C22&data=");
    EXPECT_EQ(HeaderValue(reply, "Location"), "fbconnect://success?request=900&to%5B0%5D=11&to%5B1%5D=22");
    reply = Get(peer.Port(), "GET", "/dialog/apprequests?to=&data=");
    EXPECT_EQ(HeaderValue(reply, "Location"), "fbconnect://success?request=900");

    peer.PlanDialog("feed", {200, "", "done"});
    reply = Get(peer.Port(), "GET", "/dialog/feed");
    EXPECT_EQ(Status(reply), 200);
    EXPECT_EQ(HeaderValue(reply, "Location"), "<none>");
    peer.PlanDialog("apprequests", {500, "", "broken"});
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/dialog/apprequests?to=1")), 500);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/dialog/other")), 404);
}

TEST(SocialPeer, PeopleNamesTheBearersPersonOnlyAndFaultsAsPlanned)
{
    Peers::SocialPeer peer;
    peer.AddPerson("g-1", "/* kept */ {\"displayName\": \"Ann\"}");
    const std::string bearer = "Authorization: Bearer g-1\r\n";
    std::string reply = Get(peer.Port(), "GET", "/plus/v1/people/me?fields=displayName", bearer);
    EXPECT_EQ(Status(reply), 200);
    EXPECT_EQ(Body(reply), "/* kept */ {\"displayName\": \"Ann\"}");
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/plus/v1/people/me", "Authorization: Bearer spent\r\n")), 401);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/plus/v1/people/me?fields=displayName&access_token=g-1")), 400);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/plus/v1/people/me?access_token=g-1", bearer)), 400);
    // The graph's users and the people are told apart.
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/me", bearer)), 401);

    peer.SetPeopleFault(Peers::SocialPeer::MeFault::Unauthorized);
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/plus/v1/people/me", bearer)), 401);
    peer.SetPeopleFault(Peers::SocialPeer::MeFault::Cut);
    reply = Get(peer.Port(), "GET", "/plus/v1/people/me", bearer);
    EXPECT_EQ(HeaderValue(reply, "Content-Length"), "33");
    EXPECT_LT(Body(reply).size(), 33u);
    peer.SetPeopleFault(Peers::SocialPeer::MeFault::Reset);
    EXPECT_EQ(Get(peer.Port(), "GET", "/plus/v1/people/me", bearer), "");
    EXPECT_EQ(Peers::SocialPeer::PeopleBody("A \"B\""), R"({"displayName":"A \"B\""})");
}

TEST(SocialPeer, ConsentAndShareRedirectToTheRequestsOwnSchemeAsPlanned)
{
    Peers::SocialPeer peer;
    const std::string consent =
        "/o/oauth2/auth?response_type=code&client_id=c&redirect_uri=net.graverunner.game%3A%2Foauth2callback"
        "&scope=s&state=a%2Bb";
    std::string reply = Get(peer.Port(), "GET", consent);
    EXPECT_EQ(Status(reply), 302);
    EXPECT_EQ(HeaderValue(reply, "Location"), "net.graverunner.game:/oauth2callback?code=peer-code-1&state=a%2Bb");
    peer.PlanConsent({false, ""});
    EXPECT_EQ(HeaderValue(Get(peer.Port(), "GET", consent), "Location"),
              "net.graverunner.game:/oauth2callback?error=access_denied&state=a%2Bb");
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/o/oauth2/auth?state=x")), 400);

    reply = Get(peer.Port(), "GET", "/share?text=hi&bundle_id=net.graverunner.game&client_id=c");
    EXPECT_EQ(Status(reply), 302);
    EXPECT_EQ(HeaderValue(reply, "Location"), "net.graverunner.game://share?result=success");
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/share?text=hi")), 400);
    peer.PlanDialog("share", {302, "//share?result=canceled", ""});
    EXPECT_EQ(HeaderValue(Get(peer.Port(), "GET", "/share?bundle_id=x"), "Location"), "//share?result=canceled");
    peer.PlanDialog("share", {500, "", "broken"});
    EXPECT_EQ(Status(Get(peer.Port(), "GET", "/share?bundle_id=x")), 500);
}

TEST(SocialPeerProgram, ServesOnItsPrintedPortAndLogsWithoutTheToken)
{
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("social-peer-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    const std::string logText = log.string();
    const char* argv[] = {SOCIAL_PEER_PROGRAM, "--port", "0", "--log", logText.c_str(), "--user", "tok-9,99,Nine", nullptr};
    int port = 0;
    std::string line;
    const pid_t pid = Peers::StartPeerProgram(SOCIAL_PEER_PROGRAM, argv, port, line);
    ASSERT_NE(pid, 0);
    ASSERT_NE(port, 0) << line;
    EXPECT_EQ(Body(Get(port, "GET", "/me", "Authorization: Bearer tok-9\r\n")), R"({"id":"99","name":"Nine"})");
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(log);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged, "GET /me bearer\n");
    std::filesystem::remove(log);
}
