// A chunked download survives being killed at any moment: the probe fetches a 5 MiB file from a
// loopback content server, is SIGKILLed at random moments and started again each time. After every
// kill the download state file decrypts and parses; at the end the file is whole, and the server's
// access log shows no range fetched twice except the one in flight when a kill came.

#include "engine/core/test_child_process.h"
#include "online/client/json/json_value.h"
#include "tests/peers/http_peer.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// Serves one file with HEAD and single ranges, each range answer held back a little so that kills
// land among the chunks, and logs every range asked for.
class ContentServer
{
public:
    ContentServer(std::string path, std::string body)
        : m_path(std::move(path))
        , m_body(std::move(body))
    {
        m_peer.SetKeepSeen(false);
        m_peer.SetHandler([this](Peers::HttpPeer::Exchange& exchange) { return Answer(exchange); });
    }

    std::string Url() const { return m_peer.Url(m_path); }
    bool Idle() const { return m_peer.Idle(); }

    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

private:
    bool Answer(Peers::HttpPeer::Exchange& exchange)
    {
        if (exchange.Path() != m_path)
        {
            exchange.Reply(404, "", "");
            return true;
        }
        if (exchange.Request().m_method == "HEAD")
        {
            exchange.Reply(200, "", m_body);
            return true;
        }
        const std::string range = exchange.Request().Get("range");
        unsigned long long first = 0;
        unsigned long long last = 0;
        if (std::sscanf(range.c_str(), "bytes=%llu-%llu", &first, &last) != 2 || last < first || last >= m_body.size())
        {
            exchange.Reply(416, "", "");
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(range);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        exchange.Reply(206,
                       "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                           std::to_string(m_body.size()) + "\r\n",
                       m_body.substr(first, last - first + 1));
        return true;
    }

    Peers::HttpPeer m_peer{std::chrono::seconds(280)};
    std::string m_path;
    std::string m_body;
    std::mutex m_mutex;
    std::vector<std::string> m_log;
};

TEST(DownloadKillTest, AKilledTransferResumesWithoutFetchingARangeTwice)
{
    char pattern[] = "/tmp/online-fetch-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path storage = pattern;

    std::string body(5 * 1024 * 1024, '\0');
    std::mt19937 random(20261230u);
    for (char& byte : body)
        byte = static_cast<char>(random());
    ContentServer server("/content/levels.zip", body);

    const std::vector<std::string> command = {ONLINE_PROBE, "--storage", storage.string(), "--game-family", "runner",
                                              "fetch", server.Url(), "levels.zip"};
    const fs::path state = storage / "save" / "IncrementalDownloadManager.json";
    std::uniform_int_distribution<int> delay(0, 300000);
    // Where the log stood at each kill: only the range last asked for before it may come again.
    std::vector<size_t> killedAt;
    int finished = -1;
    for (int kill = 0; kill < 100; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild(command, output);
        ASSERT_GT(child, 0);
        const int64_t until = MonotonicMicroseconds() + delay(random);
        int status = 0;
        pid_t ended = 0;
        while (ended == 0 && MonotonicMicroseconds() < until)
        {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ended == 0)
        {
            ::kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A request the child sent just before it died may not have been read yet; the log
            // stands where the kill left it only once the server has served what was sent.
            const int64_t settled = MonotonicMicroseconds() + 20000000;
            while (!server.Idle() && MonotonicMicroseconds() < settled)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            killedAt.push_back(server.Log().size());
        }
        close(output);
        if (ended == child)
        {
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
            if (finished < 0)
                finished = kill;
        }
        if (fs::exists(state))
        {
            std::string text;
            ASSERT_TRUE(OnlineData::Decrypt(ReadWhole(state), OnlineData::DefaultFileKeys(), text));
            Aerie::JsonValue root;
            ASSERT_TRUE(root.Parse(text.c_str())) << "after kill " << kill;
        }
    }
    // A last run goes to its end; once the file is whole it asks for nothing more.
    {
        int output = -1;
        const pid_t child = StartChild(command, output);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(output);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_GT(killedAt.size(), 10u);
    std::printf("%zu kills, %zu ranges asked for, first whole after run %d\n", killedAt.size(), server.Log().size(),
                finished);
    EXPECT_TRUE(Sha256(ReadWhole(storage / "save" / "levels.zip")) == Sha256(body));

    const std::vector<std::string> log = server.Log();
    for (size_t j = 0; j < log.size(); ++j)
    {
        size_t previous = j;
        for (size_t p = 0; p < j; ++p)
            if (log[p] == log[j])
                previous = p;
        if (previous == j)
            continue;
        // Asked for again: its earlier request must be the last one before some kill that came
        // between the two.
        bool inFlight = false;
        for (const size_t at : killedAt)
            inFlight = inFlight || (at == previous + 1 && at <= j);
        EXPECT_TRUE(inFlight) << log[j] << " fetched again at " << j << " after " << previous;
    }
    fs::remove_all(storage);
}

} // namespace
