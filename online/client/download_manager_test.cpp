/*
 * Runs the download manager inside a client on a scripted platform, with a hand-moved clock and
 * captured log lines. Download registers a Recorder callback, whose calls collect in m_answers.
 * Pump runs one client frame and returns the request that frame started, and Serve combines a
 * frame to start the GET, a scripted answer and a frame to take it. The tests then compare the
 * answers, the platform's files and its list of requests.
 */
#include "online/client/download_manager.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/scripted_client.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

// m_nullPath keeps a null path apart from an empty one, since m_path is empty for both.
struct Answer
{
    std::string m_caller;
    bool m_success = false;
    bool m_nullPath = true;
    std::string m_path;
};

// The log hook's lambda captures nothing, so the lines live in a static that SetUp clears for each
// test.
std::vector<std::string>& LogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

class DownloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogLines().clear();
        Aerie::SetLogHook([](const char* line) { LogLines().emplace_back(line); });
        // The clock reads m_now through this fixture, so TearDown must detach it before the
        // fixture goes away.
        Aerie::SetDeviceClock(&DownloadManagerTest::Now, this);
        m_platform = new ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
    }
    void TearDown() override
    {
        // The client is released while the clock and log hook are still in place, in case its
        // destruction uses them.
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* self) { return static_cast<DownloadManagerTest*>(self)->m_now; }

    Aerie::DownloadManager& Manager() { return *m_client->GetDownloadManager(); }

    // The callback keeps the caller pointer and not a copy of the text, so pass string literals or
    // others that last as long as the request.
    Aerie::DownloadCallback Recorder(const char* caller)
    {
        return [this, caller](bool success, const char* path) {
            m_answers.push_back({caller, success, path == nullptr, path != nullptr ? path : ""});
        };
    }

    void Download(const char* url, const char* caller, bool force = false, bool retry = false,
                  const char* destination = nullptr)
    {
        Manager().Download(url, Recorder(caller), destination, force, retry);
    }

    // One frame; the request it starts, if any.
    ScriptedRequest* Pump()
    {
        // Without this count a frame that starts nothing would return an older request from
        // LastRequest.
        const size_t before = m_platform->Requests().size();
        m_client->Update();
        return m_platform->Requests().size() > before ? m_platform->LastRequest() : nullptr;
    }

    // A frame to start the GET, the answer, a frame to take it.
    void Serve(int32_t code, const std::string& body)
    {
        ScriptedRequest* request = Pump();
        // A failed assertion here leaves only Serve; the calling test goes on.
        ASSERT_NE(request, nullptr);
        request->Answer(code, body);
        Pump();
    }

    // In seconds, and moved only by the tests, so no time passes between frames unless a test adds
    // it.
    int64_t m_now = 1700000000;
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::vector<Answer> m_answers;
};

TEST_F(DownloadManagerTest, OneGetServesEveryCallerInOrderAndIsRememberedAcrossClients)
{
    // Both calls come before the first frame, so the second joins the waiting request and its
    // callback is added after the first.
    Download("http://127.0.0.1/c/b.png", "first");
    Download("http://127.0.0.1/c/b.png", "second");
    ScriptedRequest* request = Pump();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetUrl(), "http://127.0.0.1/c/b.png");
    EXPECT_EQ(request->GetMode(), Aerie::WEBREQUESTMODE_GET);
    EXPECT_EQ(Pump(), nullptr) << "one download in flight at a time, and one GET for the URL";
    request->Answer(200, "png bytes");
    Pump();
    ASSERT_EQ(m_answers.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_answers[i].m_caller, i == 0 ? "first" : "second");
        EXPECT_TRUE(m_answers[i].m_success);
        EXPECT_EQ(m_answers[i].m_path, "save/ota/b.png");
    }
    EXPECT_EQ(m_platform->Files()["save/ota/b.png"], "png bytes");
    EXPECT_EQ(m_platform->Requests().size(), 1u);

    // A new client reads the table and answers at once, before Download returns.
    m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
    Manager().Load();
    m_answers.clear();
    Download("http://127.0.0.1/c/b.png", "again");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_TRUE(m_answers[0].m_success);
    EXPECT_EQ(m_answers[0].m_path, "save/ota/b.png");
    EXPECT_EQ(Pump(), nullptr);

    // Forced, it is fetched again and the stored copy replaced.
    m_answers.clear();
    // The table still holds this URL and the file exists, so only the force flag leads to a new
    // GET.
    Download("http://127.0.0.1/c/b.png", "forced", true);
    EXPECT_TRUE(m_answers.empty());
    Serve(200, "new bytes");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_platform->Files()["save/ota/b.png"], "new bytes");
    EXPECT_STREQ(Manager().FindCompleted("http://127.0.0.1/c/b.png"), "save/ota/b.png");

    // A stored file that is gone is fetched again.
    m_platform->Files().erase("save/ota/b.png");
    m_answers.clear();
    Download("http://127.0.0.1/c/b.png", "deleted");
    EXPECT_TRUE(m_answers.empty());
    Serve(200, "third");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_TRUE(m_answers[0].m_success);
    EXPECT_EQ(m_platform->Files()["save/ota/b.png"], "third");
}

TEST_F(DownloadManagerTest, AStoredUrlIsReusedOnlyForItsOwnDestination)
{
    Download("http://127.0.0.1/c/x", "named", false, false, "pic.png");
    Serve(200, "x");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].m_path, "save/ota/pic.png");
    // Both spellings name the same file: the bare name inside the download folder and the full
    // stored path.
    for (const char* destination : {"pic.png", "save/ota/pic.png"})
    {
        m_answers.clear();
        Download("http://127.0.0.1/c/x", destination, false, false, destination);
        EXPECT_EQ(m_answers.size(), 1u) << destination;
    }
    m_answers.clear();
    Download("http://127.0.0.1/c/x", "other", false, false, "other.png");
    EXPECT_TRUE(m_answers.empty()) << "another destination is a new download";
}

TEST_F(DownloadManagerTest, ARetriedRequestWaitsTwoMinutesFailsOnceForAllAndThenStartsAfresh)
{
    Download("http://127.0.0.1/c/f.json", "first", false, true);
    Download("http://127.0.0.1/c/f.json", "second", false, true);
    // The failure is recorded at 1700000000 and the request stays in the pending map with a count
    // of 1.
    Serve(503, "busy");
    EXPECT_TRUE(m_answers.empty()) << "the first failure of a retried request is not reported";
    // At 119 seconds the retry is still held back; one second more makes exactly 120, which is
    // enough because the limit itself counts as due.
    m_now += 119;
    EXPECT_EQ(Pump(), nullptr);
    m_now += 1;
    // The second failure reaches the limit of two attempts, so both callers are answered and the
    // request leaves the map.
    Serve(404, "gone");
    ASSERT_EQ(m_answers.size(), 2u);
    for (const Answer& answer : m_answers)
    {
        EXPECT_FALSE(answer.m_success);
        EXPECT_TRUE(answer.m_nullPath);
    }
    EXPECT_EQ(Manager().GetPendingCount(), 0u);

    // A later caller is answered: the failed request does not linger.
    m_answers.clear();
    Download("http://127.0.0.1/c/f.json", "later", false, true);
    Serve(200, "{}");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_TRUE(m_answers[0].m_success);
}

TEST_F(DownloadManagerTest, FailuresWithoutRetryAndUnwritableFilesAnswerFalseAtOnce)
{
    Download("http://127.0.0.1/c/a", "status");
    Serve(500, "");
    Download("http://127.0.0.1/c/b", "transport");
    ScriptedRequest* request = Pump();
    ASSERT_NE(request, nullptr);
    // A request that fails without any status code ends the same way as the 500 above.
    request->Fail();
    Pump();
    Download("http://127.0.0.1/c/c", "write", false, true);
    // Set only now because the two failures before have already saved the table, so the next write
    // is the body of this download.
    m_platform->FailNextWrite();
    Serve(200, "bytes");
    ASSERT_EQ(m_answers.size(), 3u);
    for (const Answer& answer : m_answers)
    {
        EXPECT_FALSE(answer.m_success) << answer.m_caller;
        EXPECT_TRUE(answer.m_nullPath) << answer.m_caller;
    }
    EXPECT_EQ(m_platform->Files().count("save/ota/c"), 0u);
    EXPECT_EQ(Manager().GetPendingCount(), 0u) << "a write failure is final even with retries";
}

TEST_F(DownloadManagerTest, NamesThatCannotBeStoredAreRefusedWithOneLine)
{
    // In turn the last segments are empty, ".", ".." and a name holding a single backslash.
    for (const char* url : {"http://127.0.0.1/c/", "http://127.0.0.1/c/.", "http://127.0.0.1/c/..",
                            "http://127.0.0.1/c/a\\b"})
    {
        SCOPED_TRACE(url);
        m_answers.clear();
        LogLines().clear();
        Download(url, "caller");
        // The name is checked only when the body is to be stored, so the GET is still sent and
        // answered with 200.
        Serve(200, "evil");
        ASSERT_EQ(m_answers.size(), 1u);
        EXPECT_FALSE(m_answers[0].m_success);
        EXPECT_TRUE(m_answers[0].m_nullPath);
        // A search limited to position 0 tests for the prefix. The table's own file lies outside
        // "save/ota/" and may be present.
        for (const auto& [path, bytes] : m_platform->Files())
            EXPECT_NE(path.rfind("save/ota/", 0), 0u) << path;
        EXPECT_EQ(LogLines().size(), 1u);
    }
    // Other names stand as they are, percent signs and all.
    m_answers.clear();
    // The name is not percent-decoded, so "%2F" does not turn into a slash and the file keeps that
    // exact name.
    Download("http://127.0.0.1/c/a%2Fb", "kept");
    Serve(200, "ok");
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].m_path, "save/ota/a%2Fb");
}

TEST_F(DownloadManagerTest, ACallbackMayAskForTheNextDownload)
{
    Manager().Download(
        "http://127.0.0.1/c/one",
        [this](bool success, const char*) {
            // This runs inside Finish, after the first request has left the pending map, so the
            // nested call adds a fresh entry.
            EXPECT_TRUE(success);
            Download("http://127.0.0.1/c/two", "chained");
        },
        nullptr, false, false);
    // The second frame inside Serve both takes the first answer and starts the chained download,
    // which is why no further Pump is needed before looking at the last request.
    Serve(200, "1");
    // Asked from the completion, it starts in the same frame.
    ScriptedRequest* second = m_platform->LastRequest();
    ASSERT_EQ(second->GetUrl(), "http://127.0.0.1/c/two");
    second->Answer(200, "2");
    Pump();
    // The first callback records nothing, so the single answer belongs to the chained download.
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].m_path, "save/ota/two");
}

} // namespace
