// Chunked downloads over the Linux platform against a loopback content server whose answers go
// wrong on purpose, one fault per request as the test plans them; the clock is the test's, stepped a
// second per frame, so hold-offs pass quickly.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/crypto/digest.h"
#include "online/client/downloads/incremental_download_manager.h"
#include "online/client/state/error.h"
#include "tests/peers/http_peer.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;

// Each case of the table runs one download with a new server, storage directory and client, and
// checks the error, the number of ranges asked for and, on success, the file. ContentServer gives
// the HEAD its own planned answer and takes one plan from a queue for each GET; when the queue is
// empty it answers correctly. Plans therefore have to be in place before the download starts. The
// test loop updates the client and moves g_now forward until the completion callback sets done.
enum class Fault
{
    None,
    Whole,       // 200 and the whole file
    WrongStart,  // the range one byte on
    WrongTotal,  // the file's size changed since the HEAD
    Flip,        // a byte changed
    Status,      // the planned status alone
    Drop,        // the connection reset
    Stall,       // nothing until the client gives up
    NoLength,    // a HEAD without Content-Length
};

// A default one means a correct answer, so {{}, {Fault::WrongTotal, 0}} serves the first chunk
// properly and spoils the second. The status is read only for Fault::Status.
struct Planned
{
    Fault m_fault = Fault::None;
    int m_status = 0;
};

class ContentServer
{
public:
    explicit ContentServer(std::string body)
        : m_body(std::move(body))
    {
        // Set in the constructor's body, once all the members Answer uses are built. The handler
        // keeps this pointer, so the server must stay where it is.
        m_peer.SetHandler([this](Peers::HttpPeer::Exchange& exchange) { return Answer(exchange); });
    }

    std::string Url() const { return m_peer.Url("/ota/levels/archive.zip"); }
    // Answer reads m_head without the mutex, so this is called before the client sends anything.
    void PlanHead(Planned planned) { m_head = planned; }
    void PlanGets(std::deque<Planned> plan)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gets = std::move(plan);
    }
    std::vector<std::string> Ranges()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ranges;
    }

private:
    // Handles the faults that HEAD and GET share. True means the exchange is finished; false
    // leaves the caller to write the answer.
    bool Serve(Peers::HttpPeer::Exchange& exchange, const Planned& planned)
    {
        switch (planned.m_fault)
        {
        case Fault::Status:
            exchange.Reply(planned.m_status, "", "busy");
            return true;
        case Fault::Drop:
            exchange.Reset();
            return true;
        case Fault::Stall:
            exchange.WaitForClose();
            return true;
        default:
            return false;
        }
    }

    bool Answer(Peers::HttpPeer::Exchange& exchange)
    {
        if (exchange.Request().m_method == "HEAD")
        {
            if (Serve(exchange, m_head))
                return true;
            // Written raw, so the missing length is exactly what the client sees; closing the
            // connection marks the end.
            if (m_head.m_fault == Fault::NoLength)
                exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            else
                exchange.Reply(200, "", m_body);
            return true;
        }
        Planned planned;
        unsigned long long first = 0;
        unsigned long long last = 0;
        std::sscanf(exchange.Request().Get("range").c_str(), "bytes=%llu-%llu", &first, &last);
        {
            // Logging the range and taking its plan under one lock keeps the nth range with the
            // nth plan. The lock ends before Serve, because a stalled answer would otherwise hold
            // it until the client gives up. Requests that go on to fail are counted too.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ranges.push_back(exchange.Request().Get("range"));
            if (!m_gets.empty())
            {
                planned = m_gets.front();
                m_gets.pop_front();
            }
        }
        if (Serve(exchange, planned))
            return true;
        if (planned.m_fault == Fault::Whole)
        {
            exchange.Reply(200, "", m_body);
            return true;
        }
        // Both ends are included: bytes 0-524287 are 524288 bytes, hence the + 1.
        std::string body = m_body.substr(first, last - first + 1);
        unsigned long long shown = first;
        unsigned long long total = m_body.size();
        // Only the header moves, by one at both ends; the body is still the bytes asked for. The
        // client can notice this from Content-Range alone.
        if (planned.m_fault == Fault::WrongStart)
            ++shown;
        if (planned.m_fault == Fault::WrongTotal)
            ++total;
        // Length and headers stay right, so only a checksum can tell.
        if (planned.m_fault == Fault::Flip)
            body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 1);
        exchange.Reply(206,
                       "Content-Range: bytes " + std::to_string(shown) + "-" + std::to_string(shown + last - first) +
                           "/" + std::to_string(total) + "\r\n",
                       body);
        return true;
    }

    Peers::HttpPeer m_peer;
    std::string m_body;
    Planned m_head;
    // Guards m_gets and m_ranges, which the handler and the test both use.
    std::mutex m_mutex;
    std::deque<Planned> m_gets;
    std::vector<std::string> m_ranges;
};

// Never set back between cases, so time only runs forward for each new client.
int64_t g_now = 1700000000;
int64_t Clock(void*)
{
    return g_now;
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DownloadWireTest, TransfersAgainstAContentServerThatGoesWrong)
{
    struct Case
    {
        const char* m_name;
        Planned m_head;
        std::deque<Planned> m_gets;
        bool m_crcs;
        int32_t m_code;
        // Compared as a beginning, so whatever follows "response code=" after a drop or a stall is
        // accepted. The empty text of the successful cases matches any message.
        const char* m_message;
        size_t m_ranges;
    };
    const Planned busy{Fault::Status, 503};
    // The body makes three chunks, so a good run asks for 3 ranges. Three 503s are each tried
    // again, giving 3 + 3 = 6, and a flipped byte costs one more fetch, giving 4. The other faults
    // end the download at the request they hit, and a failed HEAD means no range at all.
    const Case cases[] = {
        {"good", {}, {}, true, 0, "", 3},
        {"200 instead of 206", {}, {{Fault::Whole, 0}}, false, 1103,
         "chunk download got 200 response code, expected 206", 1},
        {"a wrong start", {}, {{Fault::WrongStart, 0}}, false, 1103, "chunk received does not match request", 1},
        {"the size changed since the HEAD", {}, {{}, {Fault::WrongTotal, 0}}, false, 1103,
         "download file has changed in size", 2},
        {"three 503s", {}, {busy, busy, busy}, false, 0, "", 6},
        {"a flipped byte", {}, {{Fault::Flip, 0}}, true, 0, "", 4},
        {"a 404", {}, {{Fault::Status, 404}}, false, 1102, "chunk download failed - response code=404", 1},
        {"a drop", {}, {{Fault::Drop, 0}}, false, 1102, "chunk download failed - response code=", 1},
        {"a stall", {}, {{Fault::Stall, 0}}, false, 1102, "chunk download failed - response code=", 1},
        {"a HEAD without Content-Length", {Fault::NoLength, 0}, {}, false, 1102,
         "no content-length header found in response", 0},
        {"a HEAD of 500", {Fault::Status, 500}, {}, false, 1102, "failed to request headers - response code=500", 0},
    };
    // Two full chunks and a short one of 1000 bytes, 1049576 in all.
    std::string body(2 * 524288 + 1000, '\0');
    // The bytes follow from the index, so every run has the same file. Moving on by one chunk adds
    // 64 to the byte, so chunks written in the wrong order show up in the final comparison.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 2654435761u >> 13);
    std::vector<uint32_t> crcs;
    // One checksum per chunk, in file order, at starts 0, 524288 and 1048576; substr cuts the last
    // to what is left. The step has to equal the client's chunk size.
    for (size_t start = 0; start < body.size(); start += 524288)
    {
        Aerie::Crc32 crc;
        crc.Reset(0);
        const std::string chunk = body.substr(start, 524288);
        crc.Update(chunk.data(), static_cast<uint32_t>(chunk.size()));
        crcs.push_back(crc.Value());
    }
    Aerie::SetDeviceClock(&Clock, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // mkdtemp writes the name it chose over the X's, so each case needs a new writable array.
        char pattern[] = "/tmp/online-download-wire-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path storage = pattern;
        ContentServer server(body);
        server.PlanHead(c.m_head);
        server.PlanGets(c.m_gets);
        Plinth::Aerie_Platform::Options options;
        options.m_storageRoot = storage.string();
        options.m_deviceId = "download-wire";
        // Keeps the stall case short, as it ends only when the request times out.
        options.m_requestTimeoutSeconds = 1;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        // The temporary pointer holds the platform only to the end of this statement; after that
        // it lives by references taken during CreateClient.
        StrongPtr<Aerie::Client> client = StrongPtr<Aerie::Client>::Adopt(
            Aerie::CreateClient(settings, StrongPtr<Plinth::Aerie_Platform>(new Plinth::Aerie_Platform(options)).Get()));
        client->Initialise();
        const std::string destination = client->GetStoragePath("archive.zip");
        bool done = false;
        int32_t code = -1;
        std::string message;
        client->GetIncrementalDownloadManager()->StartDownload(
            server.Url().c_str(), 0, c.m_crcs ? crcs : std::vector<uint32_t>{}, destination.c_str(), true, {},
            [&](const char*, const char*, Aerie::Error* error, const Aerie::DownloadStatistics*) {
                done = true;
                code = error != nullptr ? error->GetCode() : 0;
                message = error != nullptr ? error->GetMessage() : "";
            });
        // Measured on the real clock, since the test's clock runs far ahead of it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < deadline)
        {
            client->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // A hold-off of 60 seconds passes in 60 frames, a little over a tenth of a second of
            // real time.
            ++g_now;
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(code, c.m_code) << message;
        EXPECT_EQ(message.rfind(c.m_message, 0), 0u) << message;
        EXPECT_EQ(server.Ranges().size(), c.m_ranges);
        if (c.m_code == 0)
        {
            // Compared inside EXPECT_TRUE so that a mismatch doesn't print two files of a megabyte
            // each.
            EXPECT_TRUE(ReadWhole(storage / "save" / "archive.zip") == body);
        }
        // The client goes first: its callback refers to the locals of this case, and its storage
        // is deleted next.
        client = nullptr;
        fs::remove_all(storage);
    }
    // The clock is shared by the whole process, so it is taken out again for tests that run later.
    Aerie::SetDeviceClock(nullptr, nullptr);
}

} // namespace
