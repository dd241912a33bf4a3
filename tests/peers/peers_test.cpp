// The peers other tests lean on, checked over plain sockets: the HTTP server's files, ranges and
// faults, and the resolver's zone.

#include "tests/peers/dns_peer.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
