/*
 * Runs whole downloads of one address against a scripted platform and a clock that moves only when
 * a test moves it. Start begins a transfer and records its progress and outcome, and Run then
 * repeats frames in which the client updates, Serve answers what was sent, and the client updates
 * again. Serve takes one planned fault for each chunk request and gives good answers once the plan
 * is empty, so content, headers and plan must be set before Run. The tests then compare the
 * outcome, the files, the times of the requests and the entry in the state file.
 */
#include "online/client/downloads/incremental_download_manager.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/crypto/digest.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/scripted_client.h"
#include "online/client/state/error.h"

#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

constexpr const char* c_url = "http://cdn.test/levels/big.zip";
constexpr const char* c_destination = "save/ota/big.zip";

enum class Fault
{
    None,
    Status,       // the status alone
    Whole,        // 200 and the whole file
    WrongStart,   // the range header one byte on
    WrongTotal,   // another total in the range header
    Flip,         // one byte of the body changed
    NoRange,      // no Content-Range
    Short,        // a byte missing from the body
};

// The status is read only for Fault::Status; the other kinds answer 200 or 206 whatever stands
// here.
struct Planned
{
    Fault m_fault = Fault::None;
    int32_t m_status = 206;
};

struct Outcome
{
    // Tells a success from a completion that never ran, since the code is 0 in both cases.
    bool m_called = false;
    int32_t m_code = 0;
    std::string m_message;
    Aerie::DownloadStatistics m_statistics;
};

// The same size gives the same bytes each time, and chunks of one content differ, so a chunk
// written to the wrong place is noticed. The byte comes from bits 16 to 23 because the lowest bits
// of such a generator repeat after very few steps. The unsigned product wraps by definition.
std::string Content(uint32_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

uint32_t CrcOf(const std::string& bytes)
{
    Aerie::Crc32 crc;
    crc.Reset(0);
    crc.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return crc.Value();
}

std::vector<uint32_t> ChunkCrcs(const std::string& content)
{
    std::vector<uint32_t> crcs;
    // The last piece may be shorter, as substr stops at the end: 1048577 bytes give CRCs over
    // 524288, 524288 and 1 bytes.
    for (size_t start = 0; start < content.size(); start += Aerie::c_chunkLength)
        crcs.push_back(CrcOf(content.substr(start, Aerie::c_chunkLength)));
    return crcs;
}

class IncrementalDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the client is made, so that the client sees the test's time from its first
        // moment.
        Aerie::SetDeviceClock(&IncrementalDownloadTest::Now, this);
        m_platform = new ScriptedPlatform();
        MakeClient();
    }
    void TearDown() override
    {
        // The client goes while the test clock is still in place, so its destruction does not see
        // a jump in time. The clock must be taken off too, because it holds a pointer to this
        // fixture.
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
    }
    // Static, because the clock takes a plain function and hands the fixture back through its
    // context pointer.
    static int64_t Now(void* self) { return static_cast<IncrementalDownloadTest*>(self)->m_now; }

    void MakeClient()
    {
        // The old client is let go first; the assignment below alone would build the new one while
        // the old still used the same platform. The platform and its files stay, which is what
        // lets this stand for a restart.
        m_client = nullptr;
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            // The text comes with a reference that is given back below, after its characters have
            // been copied into the event.
            Aerie::IString* text = meta.ToString();
            m_events.push_back(std::string(name) + " " + text->GetString());
            text->Release();
        });
    }

    Aerie::IncrementalDownloadManager& Manager() { return *m_client->GetIncrementalDownloadManager(); }

    StrongPtr<Aerie::IncrementalDownloadRequest> Start(uint32_t size, const std::vector<uint32_t>& crcs = {},
                                                       bool overwrite = false)
    {
        // Reset before the call, not after it: a refused start runs the completion before
        // StartDownload returns, and a later reset would wipe that result.
        m_outcome = Outcome();
        return Manager().StartDownload(
            c_url, size, crcs, c_destination, overwrite,
            [this](const char*, const char*, float fraction) { m_progress.push_back(fraction); },
            [this](const char*, const char*, Aerie::Error* error, const Aerie::DownloadStatistics* statistics) {
                m_outcome.m_called = true;
                m_outcome.m_code = error != nullptr ? error->GetCode() : 0;
                m_outcome.m_message = error != nullptr ? error->GetMessage() : "";
                // Copied, so the numbers can be read after the callback. There is no null check,
                // so a refused start has to pass statistics as well.
                m_outcome.m_statistics = *statistics;
            });
    }

    // Answers every request sent and not answered yet: the HEAD from m_headHeaders, each GET by the
    // next planned fault (a good answer once the plan is used up).
    void Serve()
    {
        for (ScriptedRequest* request : m_platform->Requests())
        {
            // The platform keeps requests that were dealt with before, and the client may send
            // some to other addresses; only new ones for the test file are answered.
            if (!request->WasSent() || m_answered.count(request) != 0 || request->GetUrl() != c_url)
                continue;
            m_answered.insert(request);
            if (request->GetMode() == Aerie::WEBREQUESTMODE_HEAD)
            {
                ++m_heads;
                request->Answer(m_headStatus, "", m_headHeaders);
                continue;
            }
            uint32_t first = 0;
            uint32_t last = 0;
            std::string range;
            for (const auto& [name, value] : request->GetRequestHeaders())
                if (name == "Range")
                    range = value;
            std::sscanf(range.c_str(), "bytes=%u-%u", &first, &last);
            // Noted before the fault is chosen, so failed tries count too and the gaps between the
            // times show the hold-offs.
            m_gets.push_back({first, static_cast<uint32_t>(m_now)});
            Planned planned;
            if (!m_plan.empty())
            {
                planned = m_plan.front();
                m_plan.pop_front();
            }
            // The range is inclusive, hence the + 1: "bytes=0-524287" takes 524288 bytes.
            std::string body = m_content.substr(first, last - first + 1);
            uint32_t total = static_cast<uint32_t>(m_content.size());
            uint32_t shownFirst = first;
            std::map<std::string, std::string> headers;
            switch (planned.m_fault)
            {
            case Fault::Status:
                request->Answer(planned.m_status, "busy");
                // Inside the switch, continue moves on to the next request and so passes over the
                // shared 206 answer at the end, which would answer this one twice.
                continue;
            case Fault::Whole:
                request->Answer(200, m_content);
                continue;
            case Fault::WrongStart:
                ++shownFirst;
                break;
            case Fault::WrongTotal:
                ++total;
                break;
            case Fault::Flip:
                // Turning one bit is sure to change the byte, while length and range stay right,
                // so only a CRC can notice it.
                body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x40);
                break;
            case Fault::Short:
                body.pop_back();
                break;
            case Fault::NoRange:
            case Fault::None:
                break;
            }
            // Both ends move with shownFirst, so a wrong start keeps the right span: for
            // 524288-1048575 the header says 524289-1048576, and only the position disagrees.
            if (planned.m_fault != Fault::NoRange)
                headers["Content-Range"] = "bytes " + std::to_string(shownFirst) + "-" +
                                           std::to_string(shownFirst + last - first) + "/" + std::to_string(total);
            request->Answer(206, body, headers);
        }
    }

    // Frames a second apart until the completion runs (or the frames run out).
    void Run(int frames = 2000)
    {
        // The default of 2000 frames leaves room for the longest series of waits, 30 + 90 + 190 +
        // 330 = 640 seconds. The clock also moves at the end of the frame in which the completion
        // runs, so afterwards m_now is one second past it.
        for (int i = 0; i < frames && !m_outcome.m_called; ++i)
        {
            // Answers are taken in the same second they were given.
            m_client->Update();
            // Called once a frame, so the request after a good chunk is seen one second later at
            // the earliest; that is the wait of 1 in the retry table.
            Serve();
            m_client->Update();
            ++m_now;
        }
    }

    void SetContent(uint32_t size)
    {
        // The content and the length announced for it are set together; a test that wants them to
        // disagree changes the headers by itself.
        m_content = Content(size);
        m_headHeaders = {{"Content-Length", std::to_string(size)}};
    }

    Aerie::IValue& Entry()
    {
        // Looked up anew on each call, because a new client brings a new state file. The key is
        // the address, a dash and the destination, so one address saved to two places has two
        // entries.
        return Manager().GetStateFile()->GetDataObject()[(std::string(c_url) + "-" + c_destination).c_str()];
    }

    int64_t m_now = 1700000000;
    // Declared before the client, so it is destroyed after it, and kept when the client is
    // replaced.
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::set<ScriptedRequest*> m_answered;
    std::string m_content;
    int32_t m_headStatus = 200;
    std::map<std::string, std::string> m_headHeaders;
    std::deque<Planned> m_plan;
    int m_heads = 0;
    struct Get
    {
        uint32_t m_first;
        uint32_t m_time;
    };
    // Every chunk request in the order served, with its first byte and the second in which it was
    // seen.
    std::vector<Get> m_gets;
    std::vector<float> m_progress;
    std::vector<std::string> m_events;
    Outcome m_outcome;
};

// Walks the sizes around one and two chunks, where a plan gains a file. It looks once between
// reserving and fetching, and again after the end.
TEST_F(IncrementalDownloadTest, PlansGiveTheirChunksFilesAndReservedSizesAndEndAtTheSize)
{
    struct Case
    {
        uint32_t m_size;
        std::vector<std::pair<std::string, size_t>> m_reserved; // file and its reserved length
    };
    const std::string chunk = std::string(c_destination) + "_c";
    // Each reserved chunk file is one byte longer than its chunk, so its length alone tells it
    // from a downloaded one: 2 bytes for a last chunk of 1. A plan of one chunk uses the
    // destination itself and no _c file. With more chunks the destination is reserved at 524289
    // bytes, not at the full size.
    const Case cases[] = {
        {524287, {{c_destination, 524288}}},
        {524288, {{c_destination, 524289}}},
        {524289, {{chunk + "0", 524289}, {chunk + "1", 2}, {c_destination, 524289}}},
        {1048576, {{chunk + "0", 524289}, {chunk + "1", 524289}, {c_destination, 524289}}},
        {1048577, {{chunk + "0", 524289}, {chunk + "1", 524289}, {chunk + "2", 2}, {c_destination, 524289}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_size);
        m_platform->Files().clear();
        m_gets.clear();
        SetContent(c.m_size);
        // The count runs on over all cases, so the loop below compares it with its value at the
        // start of this one.
        const int heads = m_heads;
        StrongPtr<Aerie::IncrementalDownloadRequest> request = Start(c.m_size, ChunkCrcs(m_content), true);
        ASSERT_TRUE(request);
        // The size request, then the files are reserved before the first chunk arrives.
        for (int frame = 0; frame < 10 && m_heads == heads; ++frame)
        {
            m_client->Update();
            Serve();
        }
        // The loop stops as soon as the size request is answered; this update takes the answer and
        // reserves the files.
        m_client->Update();
        ASSERT_FALSE(m_outcome.m_called) << m_outcome.m_message;
        // The first chunk's reserved file is dropped just before its request, when it is found not
        // to be a downloaded chunk; the others stay reserved.
        ASSERT_EQ(m_platform->Files().count(c.m_reserved.front().first), 0u);
        for (size_t i = 1; i < c.m_reserved.size(); ++i)
        {
            const auto& [path, length] = c.m_reserved[i];
            ASSERT_EQ(m_platform->Files().count(path), 1u) << path;
            EXPECT_EQ(m_platform->Files()[path].size(), length) << path;
        }
        size_t chunkFiles = 0;
        // rfind with position 0 looks only at the start of the path, so it is a test for a prefix.
        for (const auto& [path, bytes] : m_platform->Files())
            chunkFiles += path.rfind(chunk, 0) == 0 ? 1 : 0;
        // Two entries are not counted: the destination, and the first chunk's file, which is gone
        // by now. For 1048577 that leaves 4 - 2 = 2, the files of chunks 1 and 2.
        EXPECT_EQ(chunkFiles, c.m_reserved.size() > 1 ? c.m_reserved.size() - 2 : 0u);
        Run();
        EXPECT_EQ(m_outcome.m_code, 0) << m_outcome.m_message;
        EXPECT_EQ(m_gets.size(), Aerie::ChunkCount(c.m_size));
        EXPECT_TRUE(m_platform->Files()[c_destination] == m_content);
        for (const auto& [path, bytes] : m_platform->Files())
            EXPECT_NE(path.rfind(chunk, 0), 0u) << path << " left behind";
        // Equality shows that no byte was fetched twice.
        EXPECT_EQ(m_outcome.m_statistics.m_bytesReceived, static_cast<double>(c.m_size));
        ASSERT_FALSE(m_progress.empty());
        EXPECT_EQ(m_progress.front(), 0.0f);
        EXPECT_EQ(m_progress.back(), 1.0f);
        m_progress.clear();
    }
}

TEST_F(IncrementalDownloadTest, ChunkAnswersAndTheirRetries)
{
    struct Case
    {
        const char* m_name;
        std::vector<Planned> m_plan;
        bool m_crcs;
        int32_t m_code;
        const char* m_message;
        size_t m_gets;
        // The waits after a status failure are 30, 90, 190 and 330 seconds, which is 20 * n * n +
        // 10 for the n-th failure. A wrong CRC waits 30 whatever came before it.
        std::vector<uint32_t> m_waits; // seconds between one GET and the next
        // A refused answer is charged at the length of its chunk, not of its body: the whole file
        // sent with 200, a body one byte short and a 404 each cost 524288. The retried statuses
        // cost nothing.
        uint32_t m_wasted;
    };
    const Planned busy{Fault::Status, 503};
    const Planned flip{Fault::Flip, 206};
    // Statuses 408, 503 and 599 are tried again, while a 404 or an answer that does not match the
    // request ends the transfer at once. Tries of both kinds add up: two 503s and three flips
    // reach five, and the last failure decides the code.
    const Case cases[] = {
        {"all good", {}, true, 0, "", 2, {}, 0},
        {"200", {{Fault::Whole, 200}}, false, 1103, "chunk download got 200 response code, expected 206", 1, {}, 524288},
        {"three 503s", {busy, busy, busy}, false, 0, "", 5, {30, 90, 190, 1}, 0},
        {"five 503s", {busy, busy, busy, busy, busy}, false, 1106, "download timed out after 5 retries", 5,
         {30, 90, 190, 330}, 0},
        {"other retried statuses", {{Fault::Status, 408}, {Fault::Status, 599}}, false, 0, "", 4, {30, 90, 1}, 0},
        {"two 503s then three flips", {busy, busy, flip, flip, flip}, true, 1108,
         "chunk verification failed after 5 retries", 5, {30, 90, 30, 30}, 3 * 524288},
        {"a flip", {flip}, true, 0, "", 3, {30, 1}, 524288},
        {"a flip without CRCs is taken", {flip}, false, 0, "", 2, {}, 0},
        {"wrong start", {{Fault::WrongStart, 206}}, false, 1103, "chunk received does not match request", 1, {},
         524288},
        {"wrong total", {{Fault::WrongTotal, 206}}, false, 1103, "download file has changed in size", 1, {}, 524288},
        {"no range", {{Fault::NoRange, 206}}, false, 1103, "no content-range header found in response", 1, {}, 524288},
        {"short", {{Fault::Short, 206}}, false, 1103, "chunk response returned wrong number of bytes", 1, {}, 524288},
        {"404", {{Fault::Status, 404}}, false, 1102, "chunk download failed - response code=404", 1, {}, 524288},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Cleared along with the client, because the expected waste holds only if no count is
        // carried over from the case before.
        m_platform->Files().clear();
        m_gets.clear();
        MakeClient();
        SetContent(1048576);
        m_plan.assign(c.m_plan.begin(), c.m_plan.end());
        Start(1048576, c.m_crcs ? ChunkCrcs(m_content) : std::vector<uint32_t>{});
        Run();
        ASSERT_TRUE(m_outcome.m_called);
        EXPECT_EQ(m_outcome.m_code, c.m_code) << m_outcome.m_message;
        // Only the start of the message is compared, so the table need not give any text that
        // follows.
        EXPECT_EQ(m_outcome.m_message.rfind(c.m_message, 0), 0u) << m_outcome.m_message;
        ASSERT_EQ(m_gets.size(), c.m_gets);
        for (size_t i = 0; i < c.m_waits.size() && i + 1 < m_gets.size(); ++i)
            EXPECT_EQ(m_gets[i + 1].m_time - m_gets[i].m_time, c.m_waits[i]) << "wait " << i;
        // Without CRCs a changed byte cannot be seen; the file still ends at its size.
        if (c.m_code == 0 && c.m_crcs)
            EXPECT_TRUE(m_platform->Files()[c_destination] == m_content);
        else if (c.m_code == 0)
            EXPECT_EQ(m_platform->Files()[c_destination].size(), m_content.size());
        else
            EXPECT_EQ(m_platform->Files().count(c_destination), 0u);
        EXPECT_EQ(Entry()["wasted"].AsUInt(), c.m_wasted);
        // Five failed tries still count as one failed transfer. After a success the count is 0,
        // whereas the waste of that transfer stays in the entry.
        EXPECT_EQ(Entry()["retries"].AsUInt(), c.m_code == 0 ? 0u : 1u);
    }
}

TEST_F(IncrementalDownloadTest, SizeRequestAnswers)
{
    struct Case
    {
        const char* m_name;
        int32_t m_status;
        std::map<std::string, std::string> m_headers;
        uint32_t m_size;
        std::vector<uint32_t> m_crcs;
        int32_t m_code;
        const char* m_message;
    };
    // A missing length gives 1102, but one that is present and unusable is read as 0 and gives
    // 1103. 4294967296 is the first value too large for 32 bits. A start size of 0 accepts any
    // usable length, while 999 must match. The 1000 bytes make one chunk, so two CRCs are one too
    // many.
    const Case cases[] = {
        {"206 is taken like 200", 206, {{"Content-Length", "1000"}}, 0, {}, 0, ""},
        {"404", 404, {{"Content-Length", "1000"}}, 0, {}, 1102, "failed to request headers - response code=404"},
        {"no length", 200, {}, 0, {}, 1102, "no content-length header found in response"},
        {"length 0", 200, {{"Content-Length", "0"}}, 0, {}, 1103, "Content-Length in headers response is 0"},
        {"negative", 200, {{"Content-Length", "-1000"}}, 0, {}, 1103, "Content-Length in headers response is 0"},
        {"hex", 200, {{"Content-Length", "0x400"}}, 0, {}, 1103, "Content-Length in headers response is 0"},
        {"2^32", 200, {{"Content-Length", "4294967296"}}, 0, {}, 1103, "Content-Length in headers response is 0"},
        {"trailing text", 200, {{"Content-Length", "1000abc"}}, 0, {}, 1103, "Content-Length in headers response is 0"},
        {"another size", 200, {{"Content-Length", "1000"}}, 999, {}, 1104,
         "content length mismatch (expected=999, was=1000)"},
        {"CRCs of the wrong count", 200, {{"Content-Length", "1000"}}, 0, {1, 2}, 1108,
         "File size does not match the number of CRCs in the update definition. Expecting 1 checksum(s), got 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_platform->Files().clear();
        m_gets.clear();
        MakeClient();
        // Set directly and not through SetContent, which would also write a correct length header;
        // here the case supplies the headers.
        m_content = Content(1000);
        m_headStatus = c.m_status;
        m_headHeaders = c.m_headers;
        Start(c.m_size, c.m_crcs);
        Run();
        ASSERT_TRUE(m_outcome.m_called);
        EXPECT_EQ(m_outcome.m_code, c.m_code);
        EXPECT_EQ(m_outcome.m_message, c.m_message);
        // The one good case needs a single chunk; after a bad size answer no chunk may be asked
        // for at all.
        EXPECT_EQ(m_gets.size(), c.m_code == 0 ? 1u : 0u);
    }
}

TEST_F(IncrementalDownloadTest, WastedDataFlagsTheDeviceForAWeek)
{
    SetContent(1048576);
    // One whole chunk below the limit, so the single flipped chunk brings the count to exactly
    // 10485760. Reaching the limit is enough, it need not be passed.
    Entry()["wasted"] = 10485760u - 524288u;
    Entry()["retries"] = 0u;
    m_plan = {{Fault::Flip, 206}};
    Start(1048576, ChunkCrcs(m_content));
    Run();
    EXPECT_EQ(m_outcome.m_code, 1109);
    EXPECT_EQ(m_outcome.m_message, "Device has been flagged as 'bad' due to too much data wasted");
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_NE(m_events[0].find("aerie.ota.download_failure"), std::string::npos);
    EXPECT_NE(m_events[0].find("\"reason\":\"bytesWasted\""), std::string::npos) << m_events[0];

    // Every start within the week fails before anything is asked; after it the transfer runs.
    const int heads = m_heads;
    // Ends about 100 seconds before the week is over. The 200 added further down then carry the
    // clock past it.
    m_now += 604800 - 100;
    Start(1048576, ChunkCrcs(m_content));
    Run();
    EXPECT_EQ(m_outcome.m_code, 1110);
    EXPECT_EQ(m_outcome.m_message.rfind("Failed to start download, this device is flagged as bad until utc: ", 0), 0u);
    // Unchanged, so the refusal came without even a size request.
    EXPECT_EQ(m_heads, heads);
    EXPECT_EQ(Entry()["retries"].AsUInt(), 1u);
    m_now += 200;
    Start(1048576, ChunkCrcs(m_content));
    Run();
    EXPECT_EQ(m_outcome.m_code, 0) << m_outcome.m_message;
}

TEST_F(IncrementalDownloadTest, TwentyFailedTransfersFlagTheDevice)
{
    SetContent(1000);
    m_headStatus = 404;
    // The twentieth transfer still reports its own 1102, although it is the one that sets the
    // flag; only the start after it gets 1110.
    for (int i = 0; i < 20; ++i)
    {
        Start(1000);
        Run();
        ASSERT_EQ(m_outcome.m_code, 1102);
    }
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_NE(m_events[0].find("\"reason\":\"retries\""), std::string::npos) << m_events[0];
    m_headStatus = 200;
    Start(1000);
    Run();
    EXPECT_EQ(m_outcome.m_code, 1110);
    // One size request for each of the twenty failures and none for the start that was refused.
    EXPECT_EQ(m_heads, 20);
}

TEST_F(IncrementalDownloadTest, ARetryOnTheNineteenthFailedTransferFlagsTheDevice)
{
    SetContent(1048576);
    Entry()["wasted"] = 0u;
    // One below the limit of 20, so the first 503 is enough to set the flag in the middle of a
    // transfer, without waiting for the five tries to be used up.
    Entry()["retries"] = 19u;
    m_plan = {{Fault::Status, 503}};
    Start(1048576);
    Run();
    EXPECT_EQ(m_outcome.m_code, 1109);
    EXPECT_EQ(m_outcome.m_message, "Device has been flagged as 'bad' due to too many failed download attempts");
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_NE(m_events[0].find("\"reason\":\"retries\""), std::string::npos) << m_events[0];
    EXPECT_NE(m_events[0].find("\"retries\":20"), std::string::npos) << "the values before the reset";
    EXPECT_EQ(Entry()["retries"].AsUInt(), 0u);
    // The week is counted from the second of the failure, and Run moved the clock once more after
    // it, hence the - 1.
    EXPECT_EQ(Entry()["timeout_ts"].AsUInt(), static_cast<uint32_t>(m_now) - 1 + 604800);
}

TEST_F(IncrementalDownloadTest, ARestartTakesTheChunksAlreadyOnDisk)
{
    // Four chunks, the last of them only 5 bytes long.
    SetContent(3 * 524288 + 5);
    Start(3 * 524288 + 5, ChunkCrcs(m_content));
    // The size request and the first chunk, then the client goes as a killed process would.
    while (m_gets.size() < 2)
    {
        m_client->Update();
        Serve();
    }
    MakeClient();
    // Emptied so that the list holds only what the second client asks for.
    m_gets.clear();
    Start(3 * 524288 + 5, ChunkCrcs(m_content));
    Run();
    EXPECT_EQ(m_outcome.m_code, 0) << m_outcome.m_message;
    EXPECT_TRUE(m_platform->Files()[c_destination] == m_content);
    // The first chunk was recorded; the second was fetched but its answer never taken.
    std::vector<uint32_t> firsts;
    for (const Get& get : m_gets)
        firsts.push_back(get.m_first);
    EXPECT_EQ(firsts, (std::vector<uint32_t>{524288, 2 * 524288, 3 * 524288}));
}

TEST_F(IncrementalDownloadTest, StateEntriesThatDoNotFitThePlanAreRebuilt)
{
    // In order: no chunk lists, another size, the same chunk twice, a start that is not on a chunk
    // boundary, a number outside the plan, and last an entry that does fit the plan.
    const char* entries[] = {
        R"({"size":1048576,"wasted":0,"retries":0})",
        R"({"size":1048577,"pendingChunks":[{"startByte":0,"endByte":524287,"number":0}],"wasted":0,"retries":0})",
        R"({"size":1048576,"completedChunks":[{"startByte":0,"endByte":524287,"number":0},)"
        R"({"startByte":0,"endByte":524287,"number":0}],"wasted":0,"retries":0})",
        R"({"size":1048576,"completedChunks":[{"startByte":5,"endByte":524287,"number":0}],)"
        R"("pendingChunks":[{"startByte":524288,"endByte":1048575,"number":1}],"wasted":0,"retries":0})",
        R"({"size":1048576,"completedChunks":[{"startByte":0,"endByte":524287,"number":7}],"wasted":0,"retries":0})",
        R"({"size":1048576,"completedChunks":[{"startByte":0,"endByte":524287,"number":0}],)"
        R"("pendingChunks":[{"startByte":524288,"endByte":1048575,"number":1}],"wasted":0,"retries":0})",
    };
    for (const char* entry : entries)
    {
        SCOPED_TRACE(entry);
        m_platform->Files().clear();
        m_gets.clear();
        MakeClient();
        SetContent(1048576);
        // Files in place of the right lengths, so only the entry decides.
        m_platform->Files()[std::string(c_destination) + "_c0"] = std::string(524289, '\0');
        m_platform->Files()[std::string(c_destination) + "_c1"] = std::string(524289, '\0');
        // These are the reserved lengths, one more than a chunk. So even the last entry, which
        // calls chunk 0 complete, does not save a request: its file is not 524288 bytes long.
        m_platform->Files()[c_destination] = std::string(524289, '\0');
        // Written after MakeClient, since it must land in the state file of the client that runs
        // the transfer.
        Entry().Parse(entry);
        // Overwriting is asked for because the destination above has content and would otherwise
        // stop the start. With no CRCs, only the entry and the files' lengths can tell what is
        // already there.
        Start(1048576, {}, true);
        Run();
        EXPECT_EQ(m_outcome.m_code, 0) << m_outcome.m_message;
        EXPECT_TRUE(m_platform->Files()[c_destination] == m_content);
        // Both chunks are fetched in every case, so nothing of the planted zeros is taken over.
        EXPECT_EQ(m_gets.size(), 2u);
    }
}

TEST_F(IncrementalDownloadTest, RefusalsAndCancels)
{
    SetContent(1000);
    m_platform->Files()[c_destination] = "old";
    StrongPtr<Aerie::IncrementalDownloadRequest> refused = Start(1000);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(m_outcome.m_called);
    EXPECT_EQ(m_outcome.m_code, 1100);
    EXPECT_EQ(m_outcome.m_message, std::string("destination file '") + c_destination + "' already exists");
    // The transfer never began, so its statistics are still at their initial values.
    EXPECT_EQ(m_outcome.m_statistics.m_startTime, 0u);
    // A message longer than its buffer is cut at 1023 characters.
    const std::string longName = "save/" + std::string(2000, 'n');
    m_platform->Files()[longName] = "old";
    // Called directly because Start always uses the fixed destination. The completion only notes
    // the message, which is already there when the call returns.
    EXPECT_FALSE(Manager().StartDownload(c_url, 1000, {}, longName.c_str(), false, {},
                                         [this](const char*, const char*, Aerie::Error* error,
                                                const Aerie::DownloadStatistics*) {
                                             m_outcome.m_message = error->GetMessage();
                                         }));
    // 1023 characters and the closing null fill a buffer of 1024.
    EXPECT_EQ(m_outcome.m_message.size(), 1023u);
    EXPECT_EQ(m_outcome.m_message.rfind("destination file 'save/nnn", 0), 0u);

    // An empty destination does not stop it; a cancel before the start is never heard of.
    m_platform->Files()[c_destination] = "";
    StrongPtr<Aerie::IncrementalDownloadRequest> cancelled = Start(1000);
    ASSERT_TRUE(cancelled);
    cancelled->Cancel();
    // A completion is not expected, so only the frame limit ends this run; the short one is enough
    // to see that nothing is sent.
    Run(20);
    EXPECT_FALSE(m_outcome.m_called);
    EXPECT_EQ(m_heads, 0);
    // A cancelled transfer must also leave the queue, or the manager would never be idle again.
    EXPECT_TRUE(Manager().IsIdle());
}

} // namespace
