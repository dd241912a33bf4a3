// The REST calls against the loopback analytics peer: the request each operation makes, the
// answers that finish a call, put it back or drop it, one request at a time, the legacy queue
// file, and what never leaves (no key, a base URI that is not safe, a path part from a file that
// is not a key or a type).

#include "engine/services/providers/kontagent/kontagent_api.h"

#include "engine/platform/http_client.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/services/providers/kontagent/kontagent_test_support.h"
#include "tests/peers/analytics_peer.h"

#include <gmock/gmock.h>
#include <json/json.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace
{
using Peers::AnalyticsPeer;
using testing::ElementsAre;
using testing::HasSubstr;

// One report to the callback "cb": the call's id, and 1 for accepted or 0 for not.
struct Outcome
{
    unsigned int id;
    int result;
};

// Runs a real KontagentAPI and HttpClient against a peer on the loopback address. Time is
// simulated through the argument of Update, so a dispatch interval passes without waiting; only
// answers and request timeouts take real time.
class KontagentApiTest : public KontagentTesting::KontagentTest
{
protected:
    void SetUp() override
    {
        KontagentTest::SetUp();
        AddClock();
        Manager().InitialiseProviders();
        // Calls made with timestamp 0 are expected to leave with ts=77.
        m_clock->m_time = 77;
        // Send puts calls back when the network is not reachable, so the state is forced and does
        // not depend on the machine.
        Linux::SetForcedReachability(Linux::kReachabilityViaWiFi);
        m_client.reset(HttpClient::CreateInstance());
    }
    void TearDown() override
    {
        // The API goes first: its destructor puts back the call in flight and saves the queue,
        // which needs the storage that the base class takes down last.
        m_api.reset();
        m_peer.Stop();
        Linux::ClearForcedReachability();
        KontagentTest::TearDown();
    }

    // Made at first use, so a test can write files for the constructor to read beforehand. The key
    // counts only in the call that creates the object; later calls return the same one whatever
    // they pass.
    KontagentAPI& Api(const char* key = "K")
    {
        if (!m_api)
        {
            m_api = std::make_unique<KontagentAPI>(m_client.get());
            m_api->SetAPITargets(m_peer.BaseUrl().c_str(), key);
            // A stalled request then fails after about a second, well within the limit in Settle.
            m_api->SetRequestTimeout(1);
            m_api->RegisterCallback(AsciiString("cb"),
                                    KontagentAPI::Callback(this, &KontagentApiTest::Heard));
        }
        return *m_api;
    }
    void Heard(unsigned int id, int result) { m_outcomes.push_back({id, result}); }

    // One frame of a second: the client delivers what finished, the API dispatches and saves.
    void Second()
    {
        // The client comes first, so an answer that has arrived frees the single flight before the
        // API looks for something to dispatch in the same frame.
        m_client->Update();
        Api().Update(1.0f);
    }
    // Frames until the call in flight has its answer (the peer runs on its own threads).
    void Settle()
    {
        // The limit turns an answer that never comes into a failed expectation instead of a
        // hanging test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Api().GetCallInFlight() != nullptr && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_client->Update();
            // Zero time lets the queue save but adds nothing to the dispatch interval, so no
            // further call starts while this one settles.
            Api().Update(0.0f);
        }
    }
    // Sends until the queue is empty or the peer has seen count requests.
    void SendAll(size_t count)
    {
        // count is the total the peer has seen since the test began, earlier requests included.
        // The 200 rounds bound the loop when calls are dropped or held and the total is never
        // reached.
        for (int step = 0; step < 200 && m_peer.Count() < count; ++step)
        {
            Second();
            Settle();
        }
        Settle();
    }
    // The n parameter of each request in the order of arrival, which shows which events left and
    // in what order.
    std::vector<std::string> Ns()
    {
        std::vector<std::string> ns;
        for (const Peers::AnalyticsSeenCall& call : m_peer.Calls())
            ns.push_back(call.Get("n"));
        return ns;
    }

    AnalyticsPeer m_peer;
    // Declared before m_api, which holds a plain pointer to it, so that it is destroyed after it.
    std::unique_ptr<HttpClient> m_client;
    std::unique_ptr<KontagentAPI> m_api;
    std::vector<Outcome> m_outcomes;
};

// The calls are queued together and leave in the order they were made, so the index into calls
// matches the order of the operations here.
TEST_F(KontagentApiTest, EachOperationMakesItsRequest)
{
    KontagentAPI& api = Api();
    Json::Value data(Json::objectValue);
    data["a"] = "b";
    api.CustomEvent("42", "level up", "3", "7", "x", "y", "z", 0, &data, nullptr);
    api.UserInformation("42", "GB", "1.2.3", "pc", "ios_6", "apple", "1990", "m", "3", 0, &data, nullptr);
    // With every argument null, only the timestamp is left to send.
    api.CustomEvent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    api.CustomEvent(nullptr, "a b+c", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    api.PageRequestAndUserLocation("42", nullptr, nullptr, 5, nullptr, nullptr);
    api.RevenueTracking("42", "250", "coin_spend", nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    api.ApplicationAdded("42", "tag", nullptr, 0, nullptr, nullptr);
    SendAll(7);
    const std::vector<Peers::AnalyticsSeenCall> calls = m_peer.Calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].m_key, "K");
    EXPECT_EQ(calls[0].m_type, "evt");
    // The order is not that of the arguments of CustomEvent, and the timestamp comes last.
    EXPECT_EQ(calls[0].Keys(), "v,s,n,l,st1,st2,st3,data,ts");
    EXPECT_EQ(calls[0].Get("n"), "level up");
    EXPECT_EQ(calls[0].m_data, "{\"a\":\"b\"}");
    // The Base64 of the compact JSON, its padding sent as it is.
    EXPECT_EQ(calls[0].Get("data"), "eyJhIjoiYiJ9");
    EXPECT_EQ(calls[0].m_ts, "77");
    EXPECT_EQ(calls[1].m_type, "cpu");
    // No trace of the birth year, the gender or the friend count passed above.
    EXPECT_EQ(calls[1].Keys(), "m,s,d,os,lc,data,v_maj,ts");
    EXPECT_EQ(calls[2].m_query, "&ts=77");
    // A space becomes '+', so a real plus sign has to be escaped as %2B.
    EXPECT_THAT(calls[3].m_query, HasSubstr("n=a+b%2Bc&"));
    EXPECT_EQ(calls[4].m_type, "pgr");
    // A timestamp given by the caller is kept; the clock's 77 is only for calls that pass 0.
    EXPECT_EQ(calls[4].m_ts, "5");
    EXPECT_EQ(calls[5].m_type, "mtu");
    EXPECT_EQ(calls[5].Get("tu"), "coin_spend");
    EXPECT_EQ(calls[6].m_type, "apa");
    EXPECT_EQ(calls[6].Get("su"), "tag");
    // The invite tag was null, so its parameter is absent.
    EXPECT_EQ(calls[6].Get("u"), "<none>");
}

TEST_F(KontagentApiTest, ABaseWithOrWithoutItsSlashGivesTheSameRequest)
{
    for (const std::string& base :
         {m_peer.BaseUrl(), m_peer.BaseUrl().substr(0, m_peer.BaseUrl().size() - 1)})
    {
        Api().SetAPITargets(base.c_str(), "K");
        Api().CustomEvent(nullptr, "n", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr);
    }
    SendAll(2);
    const std::vector<Peers::AnalyticsSeenCall> calls = m_peer.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].m_query, calls[1].m_query);
    EXPECT_EQ(calls[0].m_key, "K");
    EXPECT_EQ(calls[1].m_key, "K");
}

TEST_F(KontagentApiTest, AnAcceptedCallIsGoneAndOneNotAcceptedComesBackFirst)
{
    struct Case
    {
        const char* name;
        AnalyticsPeer::Plan plan;
        // True for a case in which the request must not even start.
        bool offline;
    };
    // Two server errors, the 4xx code that is exempt from dropping, three transfers that break off
    // or never end, and a missing network: in each the call has to survive.
    const Case cases[] = {
        {"503", {AnalyticsPeer::Answer::Status, 503}, false},
        {"500", {AnalyticsPeer::Answer::Status, 500}, false},
        {"408", {AnalyticsPeer::Answer::Status, 408}, false},
        {"reset", {AnalyticsPeer::Answer::Reset, 0}, false},
        {"stall", {AnalyticsPeer::Answer::Stall, 0}, false},
        {"cut", {AnalyticsPeer::Answer::Cut, 0}, false},
        {"no connection", {AnalyticsPeer::Answer::Status, 200}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with a new API whose first update may dispatch at once. The case before
        // left no live calls, so its queue is empty.
        m_api.reset();
        m_outcomes.clear();
        // Offline, no request reaches the peer; a planned answer would stay behind and be used up
        // by the retry.
        m_peer.PlanNext(c.offline ? 0 : 1, c.plan);
        if (c.offline)
            Linux::SetForcedReachability(Linux::kReachabilityNotReachable);
        KontagentAPI& api = Api();
        const unsigned int first =
            api.CustomEvent(nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, "cb");
        const unsigned int second =
            api.CustomEvent(nullptr, "2", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, "cb");
        Second();
        Settle();
        // One attempt, one report: the first call failed and the second was not tried in its
        // place.
        ASSERT_EQ(m_outcomes.size(), 1u);
        EXPECT_EQ(m_outcomes[0].id, first);
        EXPECT_EQ(m_outcomes[0].result, 0);
        EXPECT_EQ(api.GetCallInFlight(), nullptr);
        Linux::SetForcedReachability(Linux::kReachabilityViaWiFi);
        // Tried again a second later, still ahead of the one behind it; then both are done.
        const size_t before = m_peer.Count();
        // Each frame of a second sends one call, so two rounds finish both: first the one put
        // back, then the one behind it.
        Second();
        Settle();
        Second();
        Settle();
        ASSERT_EQ(m_outcomes.size(), 3u);
        EXPECT_EQ(m_outcomes[1].id, first);
        EXPECT_EQ(m_outcomes[1].result, 1);
        EXPECT_EQ(m_outcomes[2].id, second);
        EXPECT_EQ(m_outcomes[2].result, 1);
        // The failed attempt is already part of before, so exactly two more requests show that
        // neither call was sent twice after that.
        EXPECT_EQ(m_peer.Count(), before + 2);
        EXPECT_EQ(api.GetQueue()->GetLiveCallCount(), 0u);
    }
}

TEST_F(KontagentApiTest, ACallRefusedForGoodIsDroppedAndDoesNotHoldTheOthers)
{
    // Planned by type, so the event that follows gets the peer's normal answer.
    m_peer.PlanType("mtu", {AnalyticsPeer::Answer::Status, 400});
    KontagentAPI& api = Api();
    api.RevenueTracking(nullptr, "1", nullptr, nullptr, nullptr, nullptr, 1, nullptr, "cb");
    api.CustomEvent(nullptr, "2", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, "cb");
    testing::internal::CaptureStderr();
    SendAll(2);
    const std::string log = testing::internal::GetCapturedStderr();
    // The id is 1 because this is the first call of a new queue.
    EXPECT_THAT(log, HasSubstr("refused for good (400) and dropped: call 1 of type mtu"));
    // The log names the call, never its URL (the key and the player's ids).
    EXPECT_EQ(log.find("127.0.0.1"), std::string::npos);
    ASSERT_EQ(m_outcomes.size(), 2u);
    // A call dropped for good still reports its failure, exactly once, and the event behind it is
    // then accepted.
    EXPECT_EQ(m_outcomes[0].result, 0);
    EXPECT_EQ(m_outcomes[1].result, 1);
    EXPECT_EQ(api.GetRefusedCount(), 1u);
    EXPECT_EQ(api.GetQueue()->GetLiveCallCount(), 0u);
}

TEST_F(KontagentApiTest, NoResponseAtAllCountsAsNotAccepted)
{
    KontagentAPI& api = Api();
    api.CustomEvent(nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, "cb");
    Second();
    // The next step would prove nothing without a call in flight, as the callback returns at once
    // in that case.
    ASSERT_NE(api.GetCallInFlight(), nullptr);
    // Without a response the code counts as 0, which is neither accepted nor refused for good, so
    // the call goes back to the queue.
    api.RestResponseCallback(nullptr, nullptr);
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].result, 0);
    EXPECT_EQ(api.GetQueue()->GetReadList().size(), 1u);
    // The real answer of that request finds nothing in flight.
    Settle();
    m_client->Update();
}

TEST_F(KontagentApiTest, OneRequestAtATimeAndAClickMadeMeanwhileIsNext)
{
    // The first request gets no answer and ends only by the one second timeout.
    m_peer.PlanNext(1, {AnalyticsPeer::Answer::Stall, 0});
    KontagentAPI& api = Api();
    api.CustomEvent(nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr);
    api.CustomEvent(nullptr, "2", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr);
    Second();
    ASSERT_NE(api.GetCallInFlight(), nullptr);
    // Seconds pass while the first waits: nothing else goes.
    for (int i = 0; i < 3; ++i)
    {
        // These frames pass in far less than a real second, so the request has not timed out yet.
        // The dispatch interval elapses three times, but the flight is taken.
        m_client->Update();
        api.Update(1.0f);
    }
    // SendPriority finds the flight taken and puts the click ahead of event 2.
    api.ThirdPartyCommunicationClick("T", nullptr, nullptr, "tag", nullptr, nullptr, nullptr, "0", 1, nullptr,
                                     nullptr);
    // The timeout puts event 1 back at the front, so the order is now event 1, click, event 2.
    Settle();
    // The stalled call came back ahead of the click; the click goes next, then the second event.
    SendAll(4);
    const std::vector<Peers::AnalyticsSeenCall> calls = m_peer.Calls();
    // Event 1 counts twice, once for the stalled attempt and once for the retry.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Get("n"), "1");
    EXPECT_EQ(calls[1].Get("n"), "1");
    EXPECT_EQ(calls[2].m_type, "ucc");
    // The click's target, not the API's key K, names the path.
    EXPECT_EQ(calls[2].m_key, "T");
    // The null subtypes are left out; i is always sent, and tu falls back to "ad" when no tracking
    // type is given.
    EXPECT_EQ(calls[2].Keys(), "c,i,su,tu,ts");
    EXPECT_EQ(calls[2].Get("tu"), "ad");
    EXPECT_EQ(calls[3].Get("n"), "2");
}

TEST_F(KontagentApiTest, WithoutAKeyNothingLeavesYetEverythingIsSaved)
{
    // An empty key makes the targets unusable, so Update skips the dispatch and only saves.
    KontagentAPI& api = Api("");
    api.CustomEvent(nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        Second();
    EXPECT_EQ(m_peer.Count(), 0u);
    // Ends the first run; what the next one sends must come from the saved files.
    m_api.reset();
    // The next run, with its key, sends what the first one made.
    m_api = std::make_unique<KontagentAPI>(m_client.get());
    m_api->SetAPITargets(m_peer.BaseUrl().c_str(), "K");
    SendAll(1);
    EXPECT_THAT(Ns(), ElementsAre("1"));
}

TEST_F(KontagentApiTest, UnsafeTargetsAndPathPartsSendNothing)
{
    struct Case
    {
        const char* uri;
        bool allowed;
    };
    // The refusals come in several kinds: plain http to a host that is not loopback, a name that
    // merely begins like a loopback address, another scheme, no host at all, and numbers that
    // break the form, as 1270 does not begin with "127." and 256 is above 255.
    const Case uris[] = {
        {"https://api.example.test/", true},
        {"HTTPS://api.example.test", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.1.2.3", true},
        {"http://example.test/", false},
        {"http://127.0.0.1.example.test/", false},
        {"ftp://127.0.0.1/", false},
        {"https:///", false},
        {"", false},
        {"http://1270.0.0.1/", false},
        {"http://127.0.0.256/", false},
    };
    for (const Case& c : uris)
        EXPECT_EQ(KontagentAPI::IsAllowedBaseUri(c.uri), c.allowed) << c.uri;

    // A key or a type read from a file that could not be one: dropped, logged, never sent.
    std::unique_ptr<AnalyticsQueue> queue = std::make_unique<AnalyticsQueue>("kontagent");
    // Queued under the name the API uses, so that its own queue later reads these calls from
    // storage as if an earlier run had left them. The second one's type holds a slash, which would
    // add a path part.
    queue->Enqueue(queue->CreateCall("evt", 1, nullptr, "../../x", "n=1", 0));
    queue->Enqueue(queue->CreateCall("e/t", 1, nullptr, nullptr, "n=2", 0));
    queue->Enqueue(queue->CreateCall("evt", 1, nullptr, nullptr, "n=3", 0));
    // Destroying the queue writes the calls out, and must happen before the first Api() opens the
    // same files.
    queue.reset();
    testing::internal::CaptureStderr();
    // The first two dispatches each drop a call and the third sends one, so a bad call costs one
    // interval but does not block the rest.
    SendAll(1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(Ns(), ElementsAre("3"));
    EXPECT_THAT(log, HasSubstr("dropped, its key or type cannot name a request path: call 1 of type evt"));
    EXPECT_THAT(log, HasSubstr("call 2 of type e/t"));

    // A base URI that is not safe: refused, logged, and the calls wait.
    testing::internal::CaptureStderr();
    Api().SetAPITargets("http://example.test/", "K");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("nothing is sent"));
    Api().CustomEvent(nullptr, "4", nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        Second();
    // Still the one request from before: the new event was never dispatched.
    EXPECT_EQ(m_peer.Count(), 1u);
    // The event has not been lost; it waits for a base URI that is allowed.
    EXPECT_EQ(Api().GetQueue()->GetReadList().size(), 1u);
}

TEST_F(KontagentApiTest, TheLegacyFileBecomesQueuedCallsAndIsEmptiedOnceTheyAreSaved)
{
    // Written before Api(), because the constructor reads the file. Of its four elements the null
    // and the one without a callType give no call, which leaves two.
    KontagentTesting::WriteBytes(
        Documents() / "kontagent.dat",
        R"([{"callType":"evt","timestamp":9,"callbackName":"cb","parameters":{"n":"old 1","x":3}},)"
        R"(null,{"apiTargetKey":"K2"},{"callType":"pgr","apiTargetKey":"K2","parameters":{"u":"p"}}])");
    KontagentAPI& api = Api("");
    ASSERT_EQ(api.GetQueue()->GetReadList().size(), 2u);
    // The ids run on without a gap, so the skipped elements used none.
    EXPECT_EQ(api.GetQueue()->GetReadList()[0]->GetCallID(), 1u);
    EXPECT_EQ(api.GetQueue()->GetReadList()[1]->GetCallID(), 2u);
    // The calls exist only in memory so far, so the file must still hold them.
    EXPECT_FALSE(Document("kontagent.dat").empty());
    Second();
    // Without a key, but the calls are in their chunk: the old file is emptied.
    EXPECT_TRUE(Document("kontagent.dat").empty());
    api.SetAPITargets(m_peer.BaseUrl().c_str(), "K");
    SendAll(2);
    const std::vector<Peers::AnalyticsSeenCall> calls = m_peer.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The first element had no key of its own and takes the one set later; the second keeps its
    // K2.
    EXPECT_EQ(calls[0].m_key, "K");
    // The number x is missing because only string parameters are taken from the old format.
    EXPECT_EQ(calls[0].m_query, "n=old+1&ts=9");
    EXPECT_EQ(calls[1].m_key, "K2");
    EXPECT_EQ(calls[1].m_type, "pgr");
    // Two calls were accepted but only one names a callback.
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].result, 1);

    // A legacy file that cannot be emptied is tried again: its calls are not queued twice.
    m_api.reset();
    KontagentTesting::WriteBytes(Documents() / "kontagent.dat", "not json");
    KontagentAPI& again = Api("");
    // Text that does not parse gives no calls, yet the file counts as read, so the next saving
    // update empties it like any other.
    EXPECT_EQ(again.GetQueue()->GetReadList().size(), 0u);
    Second();
    EXPECT_TRUE(Document("kontagent.dat").empty());
}

TEST_F(KontagentApiTest, DataJoinsTheGlobalDataWithoutReplacingItsOwn)
{
    KontagentAPI& api = Api();
    std::string out;
    // Neither own nor global data: there is nothing to encode.
    EXPECT_FALSE(api.JsonEncodeAdditionalData(nullptr, out));
    Json::Value global;
    Json::CharReaderBuilder builder;
    std::string error;
    std::istringstream text(R"({"g":1,"a":"global","o":{"x":1,"y":2}})");
    ASSERT_TRUE(Json::parseFromStream(builder, text, &global, &error));
    api.SetGlobalData(global);
    Json::Value own;
    std::istringstream ownText(R"({"a":"own","o":{"x":5},"n":null})");
    ASSERT_TRUE(Json::parseFromStream(builder, ownText, &own, &error));
    ASSERT_TRUE(api.JsonEncodeAdditionalData(&own, out));
    // The own a and x = 5 win, while g and y are filled in from the global data. The null n stays,
    // as the global data has no member of that name.
    EXPECT_EQ(AnalyticsPeer::DecodeBase64(out), R"({"a":"own","g":1,"n":null,"o":{"x":5,"y":2}})");
    ASSERT_TRUE(api.JsonEncodeAdditionalData(nullptr, out));
    // Without data of its own a call carries the global data unchanged; the merge before this did
    // not alter it.
    EXPECT_EQ(AnalyticsPeer::DecodeBase64(out), R"({"a":"global","g":1,"o":{"x":1,"y":2}})");
    // A null value removes the global data, so a null value of the call's own then leaves nothing
    // to send.
    api.SetGlobalData(Json::Value());
    const Json::Value null;
    EXPECT_FALSE(api.JsonEncodeAdditionalData(&null, out));
}
} // namespace
} // namespace Plinth
