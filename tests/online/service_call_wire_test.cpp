// Service calls and the server clock over the Linux platform against the loopback service, with the
// service's faults. The device clock is the test's, so retry delays and the window after a 503 are
// counted in seconds the test moves on; requests in flight are waited for in real time.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/core/device_clock.h"
#include "online/client/json/json_value.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/server_time.h"
#include "online/client/net/service_host.h"
#include "online/client/transport/envelope.h"
#include "online/client/transport/service_call.h"
#include "tests/peers/online/online_peer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::IValue;
using Aerie::ServiceCall;
using Aerie::StrongPtr;

// The copy and its text are both owned here, so the characters go into a std::string before either
// is released. The value is dereferenced at once and must not be null; "no error" arrives as a
// JSON null, which comes back as the text null.
std::string JsonText(const IValue* value)
{
    IValue* copy = value->CreateCopy();
    Aerie::IString* text = copy->ToString();
    std::string result = text->GetString();
    text->Release();
    copy->Release();
    return result;
}

// The Linux platform with the device facts a test wants.
class WirePlatform : public Plinth::Aerie_Platform
{
public:
    using Plinth::Aerie_Platform::Aerie_Platform;
    // Changes the answer the client gets, not the network: calls still reach the loopback service,
    // and the offline cases differ in their retry delays.
    bool IsInternetAvailable() override { return !m_offline; }
    const char* GetDeviceProperty(int32_t property) override
    {
        // Read from m_locale on each query, so a test can change it between calls. Left empty, it
        // makes the envelope carry en-US.
        if (property == Aerie::DEVICEPROPERTY_LOCALE)
            return m_locale.c_str();
        return Plinth::Aerie_Platform::GetDeviceProperty(property);
    }
    Aerie::IWebRequest* CreateWebRequest(const char* url, int32_t mode) override
    {
        // Counted before the request is made, so a count of 0 shows that the client did not even
        // ask for one.
        ++m_created;
        return Plinth::Aerie_Platform::CreateWebRequest(url, mode);
    }
    bool m_offline = false;
    std::string m_locale;
    int m_created = 0;
};

// Remembers nothing: Load reports failure and Save drops its values, so a clock starts without a
// stored time and has to fetch one.
class MemoryTimeFile : public Aerie::ITimeFile
{
public:
    bool Load(uint32_t&, uint32_t&) override { return false; }
    void Save(uint32_t, int32_t) override {}
};

class WireHost : public Aerie::ServiceHost
{
public:
    explicit WireHost(WirePlatform* platform) : m_platform(platform)
    {
        m_clock = new Aerie::ServerTime(this, new MemoryTimeFile);
    }
    Aerie::IPlatform* GetPlatform() override { return m_platform.Get(); }
    Aerie::RequestQueue* GetRequestQueue() override { return &m_queue; }
    const char* GetUniverse() override { return m_universe.c_str(); }
    const char* GetBuildId() override { return "wire-build"; }
    const char* GetDeviceId() override { return m_deviceId.c_str(); }
    uint32_t GetServerTime() override { return m_clock->GetServerTime(); }
    // Counts the request and leaves m_deviceId alone; a test that wants a new id changes it
    // itself.
    void NotifyRegenerateDeviceIdRequested() override { ++m_regenerateRequests; }

    StrongPtr<WirePlatform> m_platform;
    Aerie::RequestQueue m_queue{nullptr};
    StrongPtr<Aerie::ServerTime> m_clock;
    std::string m_universe;
    std::string m_deviceId = "device-a";
    int m_regenerateRequests = 0;
};

struct Completion
{
    // An absolute device second, so tests subtract m_start to get the delay since the dispatch.
    int64_t m_second = 0;
    // JSON text, quotes included: null for a call that went well, "error" with its quotes for one
    // that failed.
    std::string m_error;
    std::string m_result;
};

class Recorder : public Aerie::RefCounted
{
public:
    explicit Recorder(const int64_t* now) : m_now(now) {}
    // Reads the clock through the pointer at the moment of completion and turns both values into
    // text, so nothing of the call's is kept. Completions pile up until Reset, so a size of 1 also
    // shows that the handler did not run twice.
    void OnDone(ServiceCall&, IValue* error, IValue* result) { m_done.push_back({*m_now, JsonText(error), JsonText(result)}); }
    const int64_t* m_now;
    std::vector<Completion> m_done;
};

// Dispatch notes the starting second, Settle drives platform and queue without moving the device
// clock, and RunUntilDone moves it between Settles. Completions and arrivals are both stamped from
// m_now, so tests can compare them exactly in spite of real network time.
class ServiceCallWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the host and its clock are built, so they start on the test's seconds.
        Aerie::SetDeviceClock(&ServiceCallWire::Now, this);
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/service-call-wire-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Plinth::Aerie_Platform::Options platform;
        platform.m_storageRoot = (m_dir / "client").string();
        // Counted in real seconds, unlike the retry delays; this is what ends a stalled request.
        platform.m_requestTimeoutSeconds = 1;
        m_host = std::make_unique<WireHost>(new WirePlatform(platform));
        // An ASSERT leaves just the function it stands in; the wrapper makes SetUp stop as well
        // when StartPeer fails.
        ASSERT_NO_FATAL_FAILURE(StartPeer(false));
    }

    // A new service on a folder of its own, the host's universe pointing at it.
    void StartPeer(bool keepAlive)
    {
        // The old service goes before its replacement starts, and m_seen returns to 0 because it
        // counts entries in the old service's log. m_host must exist by now, as its universe is
        // set at the end.
        m_peer.reset();
        m_seen = 0;
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / (keepAlive ? "kept-peer" : "peer")).string();
        options.m_keepAlive = keepAlive;
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        // Puts the service far from real time, so that a time taken from a local clock cannot pass
        // for the fetched one.
        m_peer->SetClockOffset(100000);
        Json::Value scripted(Json::objectValue);
        scripted["result"]["answer"] = 42;
        scripted["error"] = Json::Value();
        m_peer->ScriptReply("system", "echo", scripted);
        m_host->m_universe = m_peer->UniverseUrl();
    }

    void TearDown() override
    {
        // The host goes while the service and the device clock are still there. The clock hook
        // points at this fixture and is taken out before the fixture dies; the folder goes last,
        // after the service that keeps its state in it.
        m_host.reset();
        m_peer.reset();
        Aerie::SetDeviceClock(nullptr, nullptr);
        fs::remove_all(m_dir);
    }

    static int64_t Now(void* context) { return static_cast<ServiceCallWire*>(context)->m_now; }

    // Waits in real time for every request in flight, letting completions run.
    void Settle()
    {
        // A guard against a hang. Running into it reports nothing here; the caller sees a missing
        // completion or call.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
        {
            m_host->m_platform->Update();
            m_host->m_queue.Update();
            // Read after both updates, since a completion may start a new request, which then
            // keeps the loop going.
            if (m_host->m_platform->GetInFlightCount() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        m_host->m_queue.Update();
        RecordCalls();
    }

    // The device second at which each call reached the service.
    void RecordCalls()
    {
        const std::vector<Json::Value> log = m_peer->Log();
        // Entries before m_seen were handled by an earlier Settle; clock fetches advance it too
        // but are not recorded. With m_start at 1'700'000'000, a resend that arrives while m_now
        // is 1'700'000'002 is recorded as 2.
        for (size_t i = m_seen; i < log.size(); ++i)
        {
            if (log[i]["kind"].asString() == "call")
                m_callSeconds.push_back(m_now - m_start);
        }
        m_seen = log.size();
    }

    // Moves the device clock on a second at a time until the call completes (or the limit).
    void RunUntilDone(int seconds)
    {
        // This first Settle runs at the second of the dispatch, so a call answered straight away
        // is recorded at 0. The clock then stops at the second of the completion. If m_done
        // already holds an entry, the whole method is this one Settle.
        Settle();
        for (int second = 0; second < seconds && m_recorder->m_done.empty(); ++second)
        {
            ++m_now;
            Settle();
        }
    }

    void Dispatch(ServiceCall& call, int32_t retries)
    {
        // Set before the call goes, as a refused call completes inside Dispatch.
        m_start = m_now;
        // retries counts the attempts after the first, so 2 allows three sends.
        call.Dispatch(m_host.get(), m_recorder.Get(), &Recorder::OnDone, nullptr, 0, retries);
    }

    std::vector<Json::Value> Calls() const
    {
        // Covers the whole life of the current service, since Reset does not clear its log.
        std::vector<Json::Value> calls;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["kind"].asString() == "call")
                calls.push_back(entry);
        }
        return calls;
    }

    void Reset()
    {
        // Starts a new case within a test. The device clock, the log, the reply form, the locale
        // and offline settings and the window after a 503 carry over.
        m_recorder->m_done.clear();
        m_callSeconds.clear();
        m_peer->ClearFaults();
    }

    static Peers::OnlineFaultPlan Fault(Peers::OnlineFault fault, int count = -1)
    {
        // With the default count the fault stays in force for attempt after attempt; a count of 1
        // spends it on one request, so the next is answered.
        Peers::OnlineFaultPlan plan;
        plan.m_fault = fault;
        plan.m_count = count;
        return plan;
    }

    int64_t m_now = 1'700'000'000;
    int64_t m_start = 0;
    fs::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    std::unique_ptr<WireHost> m_host;
    StrongPtr<Recorder> m_recorder{new Recorder(&m_now)};
    std::vector<int64_t> m_callSeconds;
    size_t m_seen = 0;
};

TEST_F(ServiceCallWire, TheServiceReadsTheEnvelopeOfEveryCall)
{
    m_host->m_clock->Initialise();
    Settle();
    ASSERT_TRUE(m_host->m_clock->IsValid());
    const uint32_t serverTime = m_host->GetServerTime();
    // The service's clock, not the device's.
    EXPECT_GT(serverTime, static_cast<uint32_t>(m_now) + 1000u);

    struct Case
    {
        const char* locale;
        const char* sent;
    };
    for (const Case& c : {Case{"de-AT", "de-AT"}, Case{"", "en-US"}})
    {
        SCOPED_TRACE(c.sent);
        m_host->m_platform->m_locale = c.locale;
        ServiceCall call("system", "echo");
        // The null in the middle must arrive as an empty string, keeping "b" in third place.
        call.AddParams("tok", nullptr, "b");
        Dispatch(call, 0);
        RunUntilDone(3);
    }
    // Dispatched again: the same number.
    ServiceCall again("system", "echo");
    // Nothing is pumped between the two sends of this object. m_done already has two entries, so
    // RunUntilDone is a single Settle, which has to bring in both.
    Dispatch(again, 0);
    const int32_t number = again.GetCallNumber();
    Dispatch(again, 0);
    RunUntilDone(3);

    ASSERT_EQ(m_recorder->m_done.size(), 4u);
    for (const Completion& done : m_recorder->m_done)
    {
        EXPECT_EQ(done.m_error, "null");
        EXPECT_EQ(done.m_result, R"({"answer":42})");
    }
    const std::vector<Json::Value> calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    const char* locales[] = {"de-AT", "en-US", "en-US", "en-US"};
    // The calls of the loop take 0 and 1; the object dispatched twice takes its number at the
    // first dispatch and keeps it.
    const int ids[] = {0, 1, number, number};
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const Json::Value& entry = calls[i];
        SCOPED_TRACE(entry.toStyledString());
        EXPECT_EQ(entry["service"].asString(), "system");
        EXPECT_EQ(entry["method"].asString(), "echo");
        EXPECT_EQ(entry["id"].asInt(), ids[i]);
        EXPECT_EQ(entry["ver"].asUInt(), 3411u);
        EXPECT_EQ(entry["buildId"].asString(), "wire-build");
        EXPECT_EQ(entry["locale"].asString(), locales[i]);
        // Holds for all four calls because they complete without the device clock moving on.
        EXPECT_EQ(entry["time"].asUInt(), serverTime);
        EXPECT_EQ(entry["session"].asString(), Aerie::GetSessionId());
        EXPECT_EQ(entry["headers"]["content-type"].asString(), "application/x-aerie");
    }
    Json::Value params(Json::arrayValue);
    for (const char* text : {"tok", "", "b"})
        params.append(text);
    EXPECT_EQ(calls[0]["params"], params);
    EXPECT_EQ(number, 2);
    const std::string session = Aerie::GetSessionId();
    EXPECT_EQ(session.size(), 16u);
    EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(ServiceCallWire, RepliesInEveryFormTheServiceUsesAreRead)
{
    for (Peers::ReplyForm form : {Peers::ReplyForm::Envelope, Peers::ReplyForm::UpperCaseType, Peers::ReplyForm::PlainJson})
    {
        SCOPED_TRACE(static_cast<int>(form));
        Reset();
        m_peer->SetReplyForm(form);
        ServiceCall call("system", "echo");
        Dispatch(call, 0);
        RunUntilDone(3);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_result, R"({"answer":42})");
    }
    // Reset leaves the reply form alone, and the loop ended on PlainJson.
    m_peer->SetReplyForm(Peers::ReplyForm::Envelope);
    for (Peers::OnlineFault fault : {Peers::OnlineFault::NoContentType, Peers::OnlineFault::CompressedTooLarge,
                                     Peers::OnlineFault::NotBlocks, Peers::OnlineFault::CutBody})
    {
        SCOPED_TRACE(static_cast<int>(fault));
        Reset();
        // The service has read the call in these cases and just its reply is bad, so one arrival
        // and one error are expected.
        Peers::OnlineFaultPlan plan = Fault(fault, 1);
        plan.m_cutAfter = 5;
        m_peer->AddFault(plan);
        ServiceCall call("system", "echo");
        Dispatch(call, 0);
        RunUntilDone(3);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
        EXPECT_EQ(m_callSeconds.size(), 1u);
    }
}

TEST_F(ServiceCallWire, TransportFailuresAreResentAfterOneThenTwoSeconds)
{
    // A delayed send goes on the first whole device second past its due time.
    struct Case
    {
        const char* name;
        Peers::OnlineFault fault;
        int status;
        bool offline;
        std::vector<int64_t> seen;
    };
    // The delay is 1 after the first failure and 2 after the second. A send at 0 is due again at 1
    // and goes at 2; failing there, it is due at 4 and goes at 5. Offline the second delay is 1 as
    // well: due at 3, sent at 4.
    const Case cases[] = {
        {"dropped", Peers::OnlineFault::Close, 0, false, {0, 2, 5}},
        {"404", Peers::OnlineFault::Status, 404, false, {0, 2, 5}},
        {"500", Peers::OnlineFault::Status, 500, false, {0, 2, 5}},
        {"dropped while offline", Peers::OnlineFault::Close, 0, true, {0, 2, 4}},
        {"500 while offline", Peers::OnlineFault::Status, 500, true, {0, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        m_host->m_platform->m_offline = c.offline;
        Peers::OnlineFaultPlan plan = Fault(c.fault);
        plan.m_status = c.status;
        m_peer->AddFault(plan);
        ServiceCall call("system", "echo");
        Dispatch(call, 2);
        RunUntilDone(10);
        EXPECT_EQ(m_callSeconds, c.seen);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
        // The last failure is reported in the second it happens, without a further wait.
        EXPECT_EQ(m_recorder->m_done[0].m_second - m_start, c.seen.back());
    }
}

// The service closing a kept-alive connection after it read a call, before it answered: it may
// have applied the call, so the call reaches it again only as the next attempt of the retry rule.
TEST_F(ServiceCallWire, ACallTheServiceHangsUpOnReachesItOncePerAttempt)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer(true));
    struct Case
    {
        int32_t retries;
        std::vector<int64_t> seen;
        const char* error;
    };
    for (const Case& c : {Case{0, {0}, R"("error")"}, Case{1, {0, 2}, "null"}})
    {
        SCOPED_TRACE(c.retries);
        // An answered call leaves its connection in the pool for the next.
        Reset();
        ServiceCall warm("system", "echo");
        Dispatch(warm, 0);
        RunUntilDone(3);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        ASSERT_EQ(m_recorder->m_done[0].m_error, "null");

        Reset();
        // Spent on the first attempt, so with one retry the second is answered.
        m_peer->AddFault(Fault(Peers::OnlineFault::Close, 1));
        ServiceCall call("system", "echo");
        Dispatch(call, c.retries);
        RunUntilDone(5);
        // A quiet resend by the connection layer would show up here as a second 0.
        EXPECT_EQ(m_callSeconds, c.seen);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, c.error);
        EXPECT_EQ(m_recorder->m_done[0].m_second - m_start, c.seen.back());
        const std::vector<Json::Value> calls = Calls();
        // The log also holds the warm-up call and the earlier case, so this call's attempts are
        // its last entries; they must share one number.
        for (size_t i = calls.size() - c.seen.size(); i < calls.size(); ++i)
            EXPECT_EQ(calls[i]["id"].asInt(), call.GetCallNumber());
    }
}

TEST_F(ServiceCallWire, After503NothingReachesTheServiceForSixtySeconds)
{
    m_host->m_clock->Initialise();
    Settle();
    ASSERT_TRUE(m_host->m_clock->IsValid());
    // Added after the clock has been fetched, so that the one fault meets the call. No status is
    // set, so the test rests on the plan's default.
    m_peer->AddFault(Fault(Peers::OnlineFault::Status, 1));
    ServiceCall first("system", "echo");
    // A 503 ends the call at once, so the four retries allowed go unused.
    Dispatch(first, 4);
    RunUntilDone(3);
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("service unavailable")");
    EXPECT_EQ(m_recorder->m_done[0].m_second, m_start);
    EXPECT_EQ(m_callSeconds.size(), 1u);

    for (int64_t wait : {0, 59})
    {
        SCOPED_TRACE(wait);
        Reset();
        m_now = m_start + wait;
        ServiceCall call("system", "echo");
        // Not the Dispatch helper, which would move m_start off the second of the 503 that the
        // waits are counted from.
        call.Dispatch(m_host.get(), m_recorder.Get(), &Recorder::OnDone, nullptr, 0, 4);
        // Checked before Settle: a call inside the window is refused within Dispatch itself.
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
        Settle();
        EXPECT_TRUE(m_callSeconds.empty());
    }
    Reset();
    // From 59 to 60, the first second at which a call goes out again.
    m_now += 1;
    ServiceCall later("system", "echo");
    Dispatch(later, 0);
    RunUntilDone(3);
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, "null");
    EXPECT_EQ(m_callSeconds.size(), 1u);
}

TEST_F(ServiceCallWire, TheServicesWordsRetryAndRegenerate)
{
    // "retry" with a delay: one resend, silent, and the second "retry" reaches the handler.
    Peers::OnlineFaultPlan retry = Fault(Peers::OnlineFault::ServiceError);
    retry.m_word = "retry";
    // Due at second 5, so by the whole-second rule it goes at 6. Dispatch allows no retries, so
    // the resend comes from the service's word alone.
    retry.m_extra["delay"] = 5;
    m_peer->AddFault(retry);
    ServiceCall call("system", "echo");
    Dispatch(call, 0);
    RunUntilDone(12);
    EXPECT_EQ(m_callSeconds, (std::vector<int64_t>{0, 6}));
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_second - m_start, 6);
    EXPECT_NE(m_recorder->m_done[0].m_error.find("\"retry\""), std::string::npos) << m_recorder->m_done[0].m_error;
    const std::vector<Json::Value> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["id"], calls[1]["id"]);

    // A plain string is no word of the service, even one that spells "retry".
    Reset();
    Peers::OnlineFaultPlan plain = Fault(Peers::OnlineFault::PlainStringError);
    plain.m_word = "retry";
    m_peer->AddFault(plain);
    ServiceCall plainCall("system", "echo");
    // The two retries stay unused: they are for transport failures, and this is an error in a
    // reply that could be read.
    Dispatch(plainCall, 2);
    RunUntilDone(5);
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("retry")");
    EXPECT_EQ(m_callSeconds.size(), 1u);

    // "regenerate deviceid": the listeners are told, unless the id already changed.
    for (bool changed : {false, true})
    {
        SCOPED_TRACE(changed);
        Reset();
        m_host->m_regenerateRequests = 0;
        Peers::OnlineFaultPlan regenerate = Fault(Peers::OnlineFault::ServiceError);
        regenerate.m_word = "regenerate deviceid";
        m_peer->AddFault(regenerate);
        ServiceCall device("system", "echo");
        Dispatch(device, 0);
        // Changed between the send and the handling of the reply, so the answer is about an id the
        // device no longer has.
        if (changed)
            m_host->m_deviceId += "-new";
        RunUntilDone(3);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_host->m_regenerateRequests, changed ? 0 : 1);
    }
}

TEST_F(ServiceCallWire, CallsThatMayNotGoReachNothing)
{
    // An empty leading token: "error" at once, and the number is used up.
    ServiceCall noToken("system", "echo");
    noToken.AddParams(std::string(), "a");
    Dispatch(noToken, 2);
    // No Settle has run, so the refusal came from within Dispatch.
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
    EXPECT_EQ(noToken.GetCallNumber(), 0);

    // Plain http to a host that is not this machine: the call never leaves, not even towards a
    // name that cannot resolve.
    Reset();
    const std::string universe = m_peer->UniverseUrl();
    // The search starts at 5 to pass the colon after http, at index 4, and find the one before the
    // port. The new host name begins with the loopback address, so a check that compared just the
    // start of the name would let it through.
    m_host->m_universe = "http://127.0.0.1.invalid" + universe.substr(universe.find(':', 5));
    ServiceCall insecure("system", "echo");
    Dispatch(insecure, 2);
    RunUntilDone(10);
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");

    // The clock is not initialised in this test, so no fetch of its own is counted here.
    EXPECT_EQ(m_host->m_platform->m_created, 0);
    EXPECT_TRUE(m_peer->Log().empty());
    ServiceCall next("system", "echo");
    Dispatch(next, 0);
    // Numbers 0 and 1 went to the two refused calls. The universe is still the foreign one, but a
    // number is taken all the same.
    EXPECT_EQ(next.GetCallNumber(), 2);
}

TEST_F(ServiceCallWire, AStalledServiceEndsInErrorAfterTheTimeOut)
{
    m_peer->AddFault(Fault(Peers::OnlineFault::Stall, 1));
    ServiceCall call("system", "echo");
    const auto started = std::chrono::steady_clock::now();
    Dispatch(call, 0);
    RunUntilDone(1);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
    // The bounds leave room around the time-out of one second. The upper one stays under the 10
    // seconds of Settle's guard, so a pass means that the request ended by itself.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(8));
    EXPECT_EQ(m_callSeconds.size(), 1u);
}

TEST_F(ServiceCallWire, TheClockFollowsTheServiceAndRetriesAfterAFailedFetch)
{
    Peers::OnlineFaultPlan plan = Fault(Peers::OnlineFault::Status, 1);
    plan.m_status = 500;
    plan.m_path = "utc";
    m_peer->AddFault(plan);
    m_host->m_clock->Initialise();
    Settle();
    EXPECT_FALSE(m_host->m_clock->IsValid());
    auto clockRequests = [this] {
        int count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["kind"].asString() == "utc" ? 1 : 0;
        return count;
    };
    // The wait after a failed fetch is counted in Update calls, not device seconds. This loop
    // makes one fewer than the interval and must send nothing; the single Update below completes
    // it.
    for (int frame = 1; frame < Aerie::ServerTime::c_failedFetchInterval; ++frame)
        m_host->m_clock->Update();
    Settle();
    EXPECT_EQ(clockRequests(), 1);
    m_host->m_clock->Update();
    Settle();
    EXPECT_EQ(clockRequests(), 2);
    ASSERT_TRUE(m_host->m_clock->IsValid());
    // The service answers real time plus its offset, whatever m_now says; the tolerance allows for
    // seconds passing between the fetch and this reading.
    const int64_t expected = static_cast<int64_t>(std::time(nullptr)) + 100000;
    EXPECT_NEAR(static_cast<double>(m_host->GetServerTime()), static_cast<double>(expected), 3.0);
}

} // namespace
