/*
 * Drives the embedded player from outside: against a small page server on the loopback, against a
 * port with no listener, and through its overlay panel, with a shell script standing in for the
 * browser. The tests play the game's frame loop, calling Update until the player leaves Loading,
 * and then look at its state, the ready count and what the server or the script received. The
 * embed host, the main view and the URL opener are settings of the whole process, so the tests or
 * their fixture put them back before the next test runs.
 */
#include "engine/platform/embedded_player.h"

#include "engine/platform/linux/open_url.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/main_view.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using Youtube::EmbeddedPlayer;
using Clock = std::chrono::steady_clock;

namespace
{
// Answers every request with a small page and remembers each request line.
class PageServer
{
public:
    // Port 0 in the address lets the kernel pick a free port, and getsockname reads back which one
    // it was. The thread starts last, when the socket and port are settled; if bind or listen
    // fails there is no thread, which the destructor allows for.
    PageServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listen, 4) != 0)
            return;
        socklen_t length = sizeof(address);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~PageServer()
    {
        // The order matters: the flag ends the loop, the join waits for it, and only then is the
        // listening socket closed, so the thread never polls a descriptor that is already gone.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        close(m_listen);
    }
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> RequestLines()
    {
        // Returns a copy made under the lock, because the server thread may append while the test
        // reads.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void Serve()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!m_stop && Clock::now() < deadline)
        {
            pollfd p{m_listen, POLLIN, 0};
            // The short wait bounds how long the loop takes to notice m_stop.
            if (poll(&p, 1, 10) <= 0)
                continue;
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::string request;
            char buffer[4096];
            // TCP may deliver the request head in pieces, so it is gathered until the blank line
            // that ends it, until the peer closes or fails, or until the deadline.
            while (request.find("\r\n\r\n") == std::string::npos && Clock::now() < deadline)
            {
                pollfd r{fd, POLLIN, 0};
                if (poll(&r, 1, 10) <= 0)
                    continue;
                const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Recorded before the reply goes out, so a client that has its answer can rely on
                // its request line being in the list.
                m_lines.push_back(request.substr(0, request.find("\r\n")));
            }
            const std::string body = "<html><body>a video</body></html>";
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            // Without MSG_NOSIGNAL a client that has already hung up would raise SIGPIPE and end
            // the whole test process.
            send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A port on the loopback that nobody listens on.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 obtains a free number; the socket never listens, and closing it leaves the
    // number without a listener.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Bounds and drawable have the same size, so one point is one pixel and the test's coordinates
// need no scaling. The context calls refuse because nothing is drawn.
class PointsView : public PlinthView
{
public:
    int GetDrawableWidth() const override { return 480; }
    int GetDrawableHeight() const override { return 320; }
    float GetBoundsWidth() const override { return 480; }
    float GetBoundsHeight() const override { return 320; }
    int GetScreenModeWidth() const override { return 480; }
    int GetScreenModeHeight() const override { return 320; }
    bool CreateContext() override { return false; }
    bool HasContext() const override { return false; }
    bool MakeCurrent() override { return false; }
    void ClearCurrent() override {}
    unsigned int GetFrameBuffer() const override { return 0; }
};

// Counts instead of setting a flag, so a second ready call would show.
struct ReadyCount
{
    int m_calls = 0;
    void OnReady(EmbeddedPlayer&) { ++m_calls; }
};

// Frames of about 2 ms until the player leaves loading; bounded.
void UpdateWhileLoading(EmbeddedPlayer& player)
{
    // If the time runs out the state is still Loading, and the caller's next expectation fails
    // instead of the test hanging.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (player.GetState() == EmbeddedPlayer::Loading && Clock::now() < deadline)
    {
        player.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class EmbeddedPlayerTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has left the test body early, so neither the test's host nor a
    // pointer to its local view reaches the next test.
    void TearDown() override
    {
        EmbeddedPlayer::SetEmbedHost("");
        SetMainView(nullptr);
    }
};
} // namespace

TEST(EmbeddedPlayerUrl, TheVideoIdCanAddNoPathOrQueryOfItsOwn)
{
    EmbeddedPlayer::SetEmbedHost("http://videos.invalid");
    // In the second case the dots, slash, question mark, equals sign and hash are all encoded, so
    // the id stays a single path segment. A carriage return and line feed are expected to vanish:
    // "ab\r\ncd" gives "abcd".
    const struct
    {
        const char* id;
        const char* url;
    } cases[] = {
        {"dQw4w9_-Xc", "http://videos.invalid/embed/dQw4w9_-Xc?rel=0"},
        {"../admin?x=1#top", "http://videos.invalid/embed/%2E%2E%2Fadmin%3Fx%3D1%23top?rel=0"},
        {"ab\r\ncd", "http://videos.invalid/embed/abcd?rel=0"},
        {"a b", "http://videos.invalid/embed/a%20b?rel=0"},
        {"", "http://videos.invalid/embed/?rel=0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedPlayer::EmbedUrl(c.id), c.url);
    EmbeddedPlayer::SetEmbedHost("");
    // Compares just the seven characters of the scheme, so the test does not depend on which host
    // is the default.
    EXPECT_EQ(EmbeddedPlayer::GetEmbedHost().compare(0, 7, "http://"), 0) << "the default is restored";
}

TEST_F(EmbeddedPlayerTest, APageThatArrivesLoadsThePlayerAndCallsReadyOnce)
{
    PageServer server;
    EmbeddedPlayer::SetEmbedHost(server.Host());
    std::unique_ptr<EmbeddedPlayer> player(EmbeddedPlayer::Create());
    EXPECT_EQ(player->GetState(), EmbeddedPlayer::Idle);
    ReadyCount ready;
    player->Load("crypt_run", EmbeddedPlayer::ReadyCallback(&ready, &ReadyCount::OnReady));
    // Load itself must set Loading: UpdateWhileLoading returns at once for a player in another
    // state.
    EXPECT_EQ(player->GetState(), EmbeddedPlayer::Loading);
    UpdateWhileLoading(*player);
    EXPECT_EQ(player->GetState(), EmbeddedPlayer::Loaded);
    // Further frames after the page has arrived must not repeat the callback.
    for (int i = 0; i < 3; ++i)
        player->Update();
    EXPECT_EQ(ready.m_calls, 1);
    // An ASSERT, because the next line indexes the first element.
    ASSERT_EQ(server.RequestLines().size(), 1u);
    EXPECT_EQ(server.RequestLines()[0], "GET /embed/crypt_run?rel=0 HTTP/1.1");
}

TEST_F(EmbeddedPlayerTest, APageThatCannotBeReachedFailsWithoutCallingReady)
{
    EmbeddedPlayer::SetEmbedHost("http://127.0.0.1:" + std::to_string(ClosedPort()));
    std::unique_ptr<EmbeddedPlayer> player(EmbeddedPlayer::Create());
    ReadyCount ready;
    player->Load("crypt_run", EmbeddedPlayer::ReadyCallback(&ready, &ReadyCount::OnReady));
    UpdateWhileLoading(*player);
    EXPECT_EQ(player->GetState(), EmbeddedPlayer::Failed);
    // One more frame after the failure shows that ready is not called late either.
    player->Update();
    EXPECT_EQ(ready.m_calls, 0);
}

TEST_F(EmbeddedPlayerTest, TheShownPanelOpensTheVideoOnAClickAndLeavesWithThePlayer)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("embedded-player-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string output = folder + "/opened";
    const std::string script = folder + "/opener";
    // The script writes its first argument to a temporary file and then renames it. The rename
    // happens in one step, so the polling loop below finds either no file or the complete line,
    // never half of it.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << output << ".tmp'\nmv '" << output
                          << ".tmp' '" << output << "'\n";
    chmod(script.c_str(), 0700);
    Linux::SetUrlOpenerProgram(script);

    EmbeddedPlayer::SetEmbedHost("http://videos.invalid");
    // Declared before the player, so it outlives the player on every way out of the test.
    PointsView view;
    std::unique_ptr<EmbeddedPlayer> player(EmbeddedPlayer::Create());
    player->Load("crypt_run", EmbeddedPlayer::ReadyCallback());
    // Without a root view there is nowhere to show it.
    player->Show(10, 20, 200, 120);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);

    SetMainView(&view);
    // Negative extents span the same rectangle from the other corner.
    player->Show(210, 140, -200, -120);
    // From x 210 a width of -200 reaches back to 10, and from y 140 a height of -120 reaches back
    // to 20. The panel therefore covers 10 to 210 by 20 to 140, and the touches below are chosen
    // against that.
    ASSERT_EQ(Linux::GetOverlayPanelCount(), 1);
    // A touch that leaves the panel before it ends clicks nothing, but stays the panel's.
    EXPECT_TRUE(Linux::HandleOverlayTouch(1, PlinthTouch::Began, 50, 50));
    EXPECT_TRUE(Linux::HandleOverlayTouch(1, PlinthTouch::Ended, 300, 300));
    // Outside the panel the game gets its touches.
    EXPECT_FALSE(Linux::HandleOverlayTouch(2, PlinthTouch::Began, 5, 5));
    // Both ends of this touch lie inside the panel, so it counts as a click although it moved by a
    // point.
    EXPECT_TRUE(Linux::HandleOverlayTouch(3, PlinthTouch::Began, 100, 100));
    EXPECT_TRUE(Linux::HandleOverlayTouch(3, PlinthTouch::Ended, 101, 99));
    std::string opened;
    // The opener is a separate process, so its file appears some time after the click; the loop
    // allows about two seconds.
    for (int i = 0; i < 200 && opened.empty(); ++i)
    {
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        opened = text.str();
        if (opened.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(opened, "http://videos.invalid/embed/crypt_run?rel=0\n");

    player->Hide();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
    // Puts a panel back, so that deleting the player has one to remove.
    player->Show(0, 0, 100, 100);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 1);
    player.reset();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0) << "a deleted player takes its panel with it";

    // The script lives in the folder removed below, so the openers get up to about two seconds to
    // finish first.
    for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Linux::SetUrlOpenerProgram("");
    std::filesystem::remove_all(folder);
}
