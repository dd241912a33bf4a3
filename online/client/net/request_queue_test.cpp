/*
 * Drives RequestQueue by hand: the fixture replaces the device clock with a counter, and scripted
 * requests are answered or failed on command, so each Update is one exact step. Handlers made by
 * Recorder append "name:status" to a shared log, whose content and order the tests compare.
 * Reference counts show what the queue still holds.
 */
#include "online/client/net/request_queue.h"

#include "online/client/core/device_clock.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

class RequestQueueTest : public ::testing::Test
{
protected:
    // The clock callback gets this fixture as its context, so TearDown must uninstall it before
    // the fixture is destroyed.
    void SetUp() override { Aerie::SetDeviceClock(&RequestQueueTest::Now, this); }
    void TearDown() override { Aerie::SetDeviceClock(nullptr, nullptr); }

    static int64_t Now(void* context) { return static_cast<RequestQueueTest*>(context)->m_now; }

    // The returned pointer is borrowed: m_owned takes over the reference that came with creation
    // and keeps the request valid to the end of the test, even after the queue lets go.
    ScriptedRequest* NewRequest(const char* url)
    {
        Aerie::IWebRequest* request = m_platform->CreateWebRequest(url, Aerie::WEBREQUESTMODE_POST);
        m_owned.push_back(StrongPtr<Aerie::IWebRequest>::Adopt(request));
        return static_cast<ScriptedRequest*>(request);
    }

    Aerie::RequestHandler Recorder(const std::string& name)
    {
        return [this, name](Aerie::IWebRequest* request) {
            m_calls.push_back(name + ":" + std::to_string(request->GetStatus()));
        };
    }

    // Whole seconds; time moves only when a test changes this.
    int64_t m_now = 1'000'000;
    StrongPtr<ScriptedPlatform> m_platform{new ScriptedPlatform};
    std::vector<StrongPtr<Aerie::IWebRequest>> m_owned;
    std::vector<std::string> m_calls;
};

// Due at 1000005 and compared strictly, the send stays back for clock values 1000000 to 1000005
// and goes at 1000006. Two passes per second show that repeated polling does not bring it forward.
TEST_F(RequestQueueTest, ADelayedSendWaitsFiveWholeSecondsThenGoesOnTheNextPass)
{
    Aerie::RequestQueue queue(nullptr);
    ScriptedRequest* request = NewRequest("http://127.0.0.1/a");
    queue.Add(request, Recorder("a"), new Aerie::DelayedSend(m_now + 5, "body", 4));
    for (int second = 0; second <= 5; ++second)
    {
        queue.Update();
        queue.Update();
        EXPECT_FALSE(request->WasSent()) << second;
        ++m_now;
    }
    // Now six seconds on: the due time has fully passed.
    queue.Update();
    ASSERT_EQ(request->GetSendCount(), 1);
    EXPECT_EQ(request->GetSentBody(), "body");
    // The pass that sends does not complete, even if the answer is already there.
    request->Answer(200, "ok");
    EXPECT_TRUE(m_calls.empty());
    queue.Update();
    EXPECT_EQ(m_calls, std::vector<std::string>{"a:2"});
    // Still 1: the delayed entry is dropped as it is sent, so the later pass only polls the
    // status.
    EXPECT_EQ(request->GetSendCount(), 1);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
}

TEST_F(RequestQueueTest, HandlersRunOnceInTheOrderAddedAndSentRequestsWait)
{
    Aerie::RequestQueue queue(nullptr);
    ScriptedRequest* first = NewRequest("http://127.0.0.1/1");
    ScriptedRequest* second = NewRequest("http://127.0.0.1/2");
    ScriptedRequest* waiting = NewRequest("http://127.0.0.1/3");
    ScriptedRequest* unsent = NewRequest("http://127.0.0.1/4");
    for (ScriptedRequest* request : {first, second, waiting})
        request->Send(nullptr, 0);
    queue.Add(first, Recorder("first"), nullptr);
    queue.Add(second, Recorder("second"), nullptr);
    queue.Add(waiting, Recorder("waiting"), nullptr);
    queue.Add(unsent, Recorder("unsent"), nullptr);
    queue.Add(nullptr, Recorder("null"), nullptr);
    // Answered in reverse order, yet the log follows the order of adding. A 404 is still an
    // answer, so it reports 2; only the failed request reports 0.
    second->Answer(404, "missing");
    first->Fail();
    queue.Update();
    queue.Update();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first:0", "second:0"}));
    // Left are the waiting request, the unsent one and the null one, which is skipped on every
    // pass and never leaves.
    EXPECT_EQ(queue.GetPendingCount(), 3u);
    waiting->Answer(200, "");
    queue.Update();
    EXPECT_EQ(m_calls.back(), "waiting:2");
    EXPECT_EQ(m_calls.size(), 3u);
}

// Removing the first entry puts the appended one at the index the loop looks at next, so its ready
// answer is found without another Update.
TEST_F(RequestQueueTest, AHandlersNewRequestIsPolledInTheSamePass)
{
    Aerie::RequestQueue queue(nullptr);
    ScriptedRequest* first = NewRequest("http://127.0.0.1/1");
    ScriptedRequest* follow = NewRequest("http://127.0.0.1/2");
    follow->Send(nullptr, 0);
    follow->Answer(200, "done");
    first->Send(nullptr, 0);
    first->Answer(200, "done");
    queue.Add(first,
              [&](Aerie::IWebRequest*) {
                  m_calls.push_back("first");
                  queue.Add(follow, Recorder("follow"), nullptr);
              },
              nullptr);
    queue.Update();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first", "follow:2"}));
    EXPECT_EQ(queue.GetPendingCount(), 0u);
}

TEST_F(RequestQueueTest, DestructionCallsNoHandlerAndReleasesEveryRequest)
{
    ScriptedRequest* plain = NewRequest("http://127.0.0.1/1");
    ScriptedRequest* delayed = NewRequest("http://127.0.0.1/2");
    {
        // The inner scope destroys the queue while the test can still inspect both requests.
        Aerie::RequestQueue queue(nullptr);
        plain->Send(nullptr, 0);
        queue.Add(plain, Recorder("plain"), nullptr);
        queue.Add(delayed, Recorder("delayed"), new Aerie::DelayedSend(m_now + 60, "x", 1));
        // The platform's, the test's, and the queue's (two for the delayed one).
        EXPECT_EQ(plain->GetRefCount(), 3);
        EXPECT_EQ(delayed->GetRefCount(), 4);
        // Both are answered but no Update follows, so an empty log shows that destruction does not
        // deliver finished requests.
        plain->Answer(200, "");
        delayed->Answer(200, "");
    }
    EXPECT_TRUE(m_calls.empty());
    // Back to the platform's and the test's references; the delayed request has given up both the
    // pending entry's and the delay's.
    EXPECT_EQ(plain->GetRefCount(), 2);
    EXPECT_EQ(delayed->GetRefCount(), 2);
}

// A request without a handler still completes and leaves the list, and the queue's reference goes
// with it.
TEST_F(RequestQueueTest, AnEmptyHandlerOnlyDropsTheRequest)
{
    Aerie::RequestQueue queue(nullptr);
    ScriptedRequest* request = NewRequest("http://127.0.0.1/1");
    request->Send(nullptr, 0);
    queue.Add(request, Aerie::RequestHandler(), nullptr);
    request->Answer(500, "");
    queue.Update();
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    EXPECT_EQ(request->GetRefCount(), 2);
}

} // namespace
