/*
 * Runs ServerTime against a scripted platform, a time file in memory and a device clock that reads
 * m_now, so seconds pass only when a test changes that field. Initialise puts a request on the
 * platform, Answer replies to it, and the queue's Update carries the reply into OnReply, which
 * saves to the file and tells the listener. Frames and seconds are independent here: Frame counts
 * down the retry delay without moving the clock. The file, the listener and the host outlive a
 * clock replaced by Make, so a second clock loads what the first one saved.
 */
#include "online/client/net/server_time.h"

#include "online/client/core/device_clock.h"
#include "online/client/json/json_value.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/service_host.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::ServerTime;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

// The universe rule comes from the real ServiceHost. GetServerTime here is a stub that ServerTime
// does not consult, so its 0 has no effect on the results.
class Host : public Aerie::ServiceHost
{
public:
    Aerie::IPlatform* GetPlatform() override { return m_platform.Get(); }
    Aerie::RequestQueue* GetRequestQueue() override { return &m_queue; }
    const char* GetUniverse() override { return m_universe.c_str(); }
    const char* GetBuildId() override { return "b"; }
    const char* GetDeviceId() override { return "d"; }
    uint32_t GetServerTime() override { return 0; }
    void NotifyRegenerateDeviceIdRequested() override {}

    StrongPtr<ScriptedPlatform> m_platform{new ScriptedPlatform};
    Aerie::RequestQueue m_queue{nullptr};
    std::string m_universe = "https://service.example/aerie/";
};

// Goes through ReadTimeData and WriteTimeData, so the values pass through JSON and its signed and
// unsigned numbers. Until m_present is set Load fails, and Initialise then tells listeners
// nothing.
class MemoryTimeFile : public Aerie::ITimeFile
{
public:
    bool Load(uint32_t& serverTime, uint32_t& timeDifference) override
    {
        if (!m_present)
            return false;
        Aerie::ReadTimeData(m_data, serverTime, timeDifference);
        return true;
    }
    void Save(uint32_t serverTime, int32_t timeDifference) override
    {
        Aerie::WriteTimeData(m_data, serverTime, timeDifference);
        m_present = true;
        ++m_saves;
    }
    bool m_present = false;
    Aerie::JsonValue m_data;
    int m_saves = 0;
};

// One letter per event, appended in order, so a single string checks both the number of
// notifications and their sequence.
class Listener : public Aerie::ITimeProviderListener
{
public:
    void OnServerTimeSynchronised(Aerie::ITimeProvider*) override { m_events += "S"; }
    void OnServerTimeInvalidated(Aerie::ITimeProvider*) override { m_events += "I"; }
    std::string m_events;
};

class ServerTimeTest : public ::testing::Test
{
protected:
    // Must run before a ServerTime is made, because its constructor already reads the device
    // clock.
    void SetUp() override { Aerie::SetDeviceClock(&ServerTimeTest::Now, this); }
    void TearDown() override
    {
        m_clock = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
    }
    static int64_t Now(void* context) { return static_cast<ServerTimeTest*>(context)->m_now; }

    void Make()
    {
        m_clock = new ServerTime(&m_host, m_file.Get());
        m_clock->AddListener(m_listener.Get());
    }

    // The platform's requests that went out and wait for an answer.
    ScriptedRequest* Waiting() const
    {
        // Answered requests stay in the platform's list, so the status is what picks out the one
        // still open.
        for (ScriptedRequest* request : m_host.m_platform->Requests())
        {
            if (request->GetStatus() == Aerie::WEBREQUESTSTATUS_SENT)
                return request;
        }
        return nullptr;
    }

    void Frame()
    {
        // The queue goes first, so a reply delivered in this frame has already set the countdown
        // and validity that the clock's Update looks at.
        m_host.m_queue.Update();
        m_clock->Update();
    }

    // Answers the waiting fetch and lets the queue deliver it.
    void Answer(int32_t code, const std::string& body)
    {
        ScriptedRequest* request = Waiting();
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_NE(request, nullptr);
        request->Answer(code, body, {{"Content-Type", "application/json"}});
        // Only the queue is updated, not the clock, so delivering a reply uses up none of the
        // countdown and tests can count frames from 1 afterwards.
        m_host.m_queue.Update();
    }

    // Leaves the countdown at c_fetchInterval, set when the request was sent, since a good reply
    // does not change it. If the file already holds a time, the listener gets "I" before "S".
    void Synchronise(const std::string& serverTime)
    {
        m_clock->Initialise();
        Answer(200, serverTime);
        ASSERT_TRUE(m_clock->IsValid());
    }

    int64_t m_now = 1'700'000'000;
    Host m_host;
    StrongPtr<MemoryTimeFile> m_file{new MemoryTimeFile};
    StrongPtr<Listener> m_listener{new Listener};
    StrongPtr<ServerTime> m_clock;
};

TEST_F(ServerTimeTest, TheServiceTimeIsTheReplyPlusHalfTheRoundTrip)
{
    Make();
    // Before a load or a fetch the difference is 0, so the clock answers with plain device time.
    EXPECT_EQ(m_clock->GetServerTime(), static_cast<uint32_t>(m_now));
    m_clock->Initialise();
    ASSERT_NE(Waiting(), nullptr);
    EXPECT_EQ(Waiting()->GetUrl(), "https://service.example/aerie/utc");
    EXPECT_EQ(Waiting()->GetMode(), Aerie::WEBREQUESTMODE_GET);
    EXPECT_FALSE(m_clock->IsValid());

    // A round trip of 4 seconds adds half of it: 1000000000 + 2. The stored difference is then
    // 1700000004 - 1000000002 = 700000002.
    m_now += 4;
    Answer(200, "1000000000");
    uint32_t seconds = 0;
    EXPECT_TRUE(m_clock->GetServerTime(seconds));
    EXPECT_EQ(seconds, 1000000002u);
    EXPECT_EQ(m_listener->m_events, "S");
    EXPECT_EQ(m_file->m_saves, 1);
    EXPECT_EQ(m_file->m_data.GetMember("servertime")->AsUInt(), 1000000002u);
    EXPECT_EQ(m_file->m_data.GetMember("timedif")->AsInt(), static_cast<int32_t>(m_now - 1000000002));

    // The difference holds as the device clock runs on.
    m_now += 30;
    EXPECT_EQ(m_clock->GetServerTime(), 1000000032u);
    // A clock ahead of the device's is a negative difference, kept across the file.
    uint32_t serverTime = 0;
    uint32_t difference = 0;
    Aerie::JsonValue data;
    // 4000000000 is above the largest int32, which shows that "servertime" stays unsigned. The -5
    // comes back as 4294967291, and subtracting that in 32 bits wraps round to adding 5.
    Aerie::WriteTimeData(data, 4000000000u, -5);
    Aerie::ReadTimeData(data, serverTime, difference);
    EXPECT_EQ(serverTime, 4000000000u);
    EXPECT_EQ(difference, static_cast<uint32_t>(-5));
}

TEST_F(ServerTimeTest, TheClockIsFetchedOverTheUniversesOwnScheme)
{
    struct Case
    {
        const char* universe;
        const char* url;
    };
    const Case cases[] = {
        {"https://service.example/aerie/", "https://service.example/aerie/utc"},
        {"https://service.example/aerie", "https://service.example/aerie/utc"},
        {"http://127.0.0.1:4000/aerie/", "http://127.0.0.1:4000/aerie/utc"},
        {"http://service.example/aerie/", nullptr}, // plain http elsewhere: nothing goes out
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.universe);
        Host host;
        host.m_universe = c.universe;
        // Without a file, Initialise skips the load and goes straight to the fetch.
        StrongPtr<ServerTime> clock(new ServerTime(&host, nullptr));
        clock->Initialise();
        const auto& requests = host.m_platform->Requests();
        if (c.url == nullptr)
        {
            // The two cases stop at different points: an empty universe returns before the
            // countdown is set, a refused one ends like a failed fetch with 120 frames to wait.
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]->GetUrl(), c.url);
    }
}

TEST_F(ServerTimeTest, AFailedFetchIsTriedAgainOnTheHundredAndTwentiethFrame)
{
    struct Case
    {
        const char* name;
        int32_t code;
        std::string body;
    };
    // Each case fails a different check in OnReply: the status, the byte count, the parse, and the
    // test for a number. The first has a usable body, so only its status can reject it.
    const Case cases[] = {
        {"500", 500, "1000"}, {"empty body", 200, ""}, {"not json", 200, "abc"}, {"a string", 200, "\"1000\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case leaves its second request open. A new platform keeps Waiting from
        // finding that one and starts the request count at zero.
        m_host.m_platform = new ScriptedPlatform;
        Make();
        m_clock->Initialise();
        Answer(c.code, c.body);
        EXPECT_FALSE(m_clock->IsValid());
        EXPECT_EQ(m_file->m_saves, 0);
        // These 119 frames take the countdown from 120 to 1. The next one lowers it to 0 and goes
        // on to Fetch in the same Update.
        for (int frame = 1; frame < ServerTime::c_failedFetchInterval; ++frame)
            Frame();
        EXPECT_EQ(m_host.m_platform->Requests().size(), 1u);
        Frame();
        EXPECT_EQ(m_host.m_platform->Requests().size(), 2u);
    }
}

TEST_F(ServerTimeTest, AfterAFetchTheNextWaitsUntilTheTimeIsInDoubtAndTheIntervalHasRun)
{
    Make();
    Synchronise("1000000000");
    // Valid: no fetch however long the countdown has run out.
    for (int frame = 0; frame < 2 * ServerTime::c_fetchInterval; ++frame)
        Frame();
    EXPECT_EQ(m_host.m_platform->Requests().size(), 1u);

    // In doubt: the next fetch still waits for its interval from the last one sent.
    Make();
    Synchronise("1000000000");
    const size_t before = m_host.m_platform->Requests().size();
    // One second back is enough for doubt, as the clock then reads less than m_lastLocalTime. The
    // frame that notices it is also the first of the 1800 counted.
    m_now -= 1;
    Frame();
    EXPECT_FALSE(m_clock->IsValid());
    for (int frame = 2; frame < ServerTime::c_fetchInterval; ++frame)
        Frame();
    EXPECT_EQ(m_host.m_platform->Requests().size(), before);
    Frame();
    EXPECT_EQ(m_host.m_platform->Requests().size(), before + 1);

    // ClearRetryDelay lets the next frame fetch at once.
    m_host.m_platform = new ScriptedPlatform;
    Make();
    m_clock->Initialise();
    Answer(500, "");
    // Has to follow the reply: while a fetch is open another cannot start even at 0, and the
    // failure would set the 120 frames again.
    m_clock->ClearRetryDelay();
    const size_t failed = m_host.m_platform->Requests().size();
    Frame();
    EXPECT_EQ(m_host.m_platform->Requests().size(), failed + 1);
}

TEST_F(ServerTimeTest, ClockJumpsAndLongSuspensionsPutTheTimeInDoubt)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> steps; // device clock moves, one refresh after each
        bool valid;
        std::string events;
    };
    // Drift is added after the check in RefreshLocalClock, so a total reached in one refresh
    // counts from the next: nine steps give 549, ten give 610. Only gaps above 60 count, so forty
    // steps of 60 add nothing.
    const Case cases[] = {
        {"back one second", {-1}, false, "SI"},
        {"forward 599", {599}, true, "S"},
        {"forward 600", {600}, false, "SI"},
        {"nine suspensions of 61 s", std::vector<int64_t>(9, 61), true, "S"},
        {"ten suspensions reach 610, doubted at the next refresh", std::vector<int64_t>(10, 61), true, "S"},
        {"and the refresh after that", [] {
             // The step of 1 second adds no drift itself; its refresh is the one that finds 610.
             std::vector<int64_t> steps(10, 61);
             steps.push_back(1);
             return steps;
         }(), false, "SI"},
        {"short steps never add up", std::vector<int64_t>(40, 60), true, "S"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_listener->m_events.clear();
        // The last case saved its time. With that file Initialise would load it and put an "I" in
        // front of the expected events.
        m_file = new MemoryTimeFile;
        Make();
        Synchronise("1000000000");
        for (int64_t step : c.steps)
        {
            m_now += step;
            uint32_t seconds = 0;
            m_clock->GetServerTime(seconds);
        }
        // IsValid does not refresh the clock, so asking here cannot itself cause the doubt being
        // tested.
        EXPECT_EQ(m_clock->IsValid(), c.valid);
        EXPECT_EQ(m_listener->m_events, c.events);
    }
}

TEST_F(ServerTimeTest, TheStoredDifferenceIsUsedButNotTrustedUntilAFetch)
{
    // Only the difference of 100 affects the answer, 1700000000 - 100; the stored 900 is loaded
    // but not used in the sum.
    Aerie::WriteTimeData(m_file->m_data, 900, 100);
    m_file->m_present = true;
    Make();
    m_clock->Initialise();
    EXPECT_EQ(m_listener->m_events, "I");
    uint32_t seconds = 0;
    EXPECT_FALSE(m_clock->GetServerTime(seconds));
    EXPECT_EQ(seconds, static_cast<uint32_t>(m_now) - 100u);
    // No time passes before the reply, so nothing is added to it. The difference becomes -50, is
    // saved, and serves the second clock below.
    Answer(200, std::to_string(m_now + 50));
    EXPECT_TRUE(m_clock->GetServerTime(seconds));
    EXPECT_EQ(seconds, static_cast<uint32_t>(m_now) + 50u);
    EXPECT_EQ(m_listener->m_events, "IS");

    // Without a universe nothing is fetched and the stored difference keeps answering.
    m_host.m_universe.clear();
    Make();
    const size_t before = m_host.m_platform->Requests().size();
    m_clock->Initialise();
    // 200 frames go beyond the 120 of a failed fetch. With no universe Fetch returns before
    // setting a countdown, so it is called and gives up on every frame.
    for (int frame = 0; frame < 200; ++frame)
        Frame();
    EXPECT_EQ(m_host.m_platform->Requests().size(), before);
    EXPECT_FALSE(m_clock->GetServerTime(seconds));
    EXPECT_EQ(seconds, static_cast<uint32_t>(m_now) + 50u);
}

// A listener that removes itself while being told must not upset the others.
class Leaver : public Aerie::ITimeProviderListener
{
public:
    void OnServerTimeSynchronised(Aerie::ITimeProvider* provider) override
    {
        ++m_calls;
        // Erases the entry and drops the list's reference during the walk. Notify goes through a
        // copy and holds its own reference, so neither the walk nor this object is cut short.
        provider->RemoveListener(this);
    }
    void OnServerTimeInvalidated(Aerie::ITimeProvider*) override {}
    int m_calls = 0;
};

TEST_F(ServerTimeTest, ListenersMayLeaveWhileBeingTold)
{
    StrongPtr<Leaver> leaver(new Leaver);
    // Made without Make so that the leaver stands before m_listener; the final "S" then shows that
    // the listener after it was still told.
    m_clock = new ServerTime(&m_host, m_file.Get());
    m_clock->AddListener(leaver.Get());
    m_clock->AddListener(leaver.Get());
    m_clock->AddListener(m_listener.Get());
    // One reference is the test's and one the list's: the second AddListener found a duplicate and
    // took none.
    EXPECT_EQ(leaver->GetRefCount(), 2);
    Synchronise("1000");
    EXPECT_EQ(leaver->m_calls, 1);
    EXPECT_EQ(leaver->GetRefCount(), 1);
    EXPECT_EQ(m_listener->m_events, "S");
}

} // namespace
