// A user's synchronisation on the in-memory platform: the service's side of each exchange is played
// by the test, through the envelope as the independent encoder writes it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/record_transactions.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/deferred_login.h"
#include "online/client/user/user.h"
#include "tools/online_data_tool/online_data_tool.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::TransactionBatch;
using Aerie::User;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

void Quiet(const char*) {}

// ToString hands over a reference, so Adopt takes it without adding one; the characters are copied
// into the std::string before text releases it.
std::string Text(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// A text that does not parse fails the test but does not stop it, since gtest's ASSERT macros
// cannot be used in a function that returns a value. The caller then goes on with whatever Parse
// left in the value.
JsonValue Parse(const std::string& text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text.c_str())) << text;
    return value;
}

// What the user told its listeners, in order.
class Journal : public Aerie::IUserListener
{
public:
    void OnPreSynchronize(User*) override { m_events.push_back("pre"); }
    void OnSynchronize(User*, int32_t error, const char* message) override
    {
        // The whole event becomes one text, so a test can compare order, error and message in a
        // single vector. A null message is written as "null", which keeps a success, "sync 0
        // null", apart from one with an empty message.
        m_events.push_back("sync " + std::to_string(error) + " " + (message ? message : "null"));
    }
    void OnMergeUser(User*, int32_t error, const char* message) override
    {
        m_events.push_back("merge " + std::to_string(error) + " " + (message ? message : "null"));
    }
    void OnShouldMergeUser(User*, bool merge, int32_t error, const char* message) override
    {
        m_events.push_back(std::string("should ") + (merge ? "true " : "false ") + std::to_string(error) + " " +
                           (message ? message : "null"));
    }
    void OnUserDataCleared(User*, int32_t error, const char*) override
    {
        // The message is left out here, so a test can tell only that the data was cleared and with
        // which error.
        m_events.push_back("cleared " + std::to_string(error));
    }
    // Swapping empties the journal as it is read. Each check therefore sees just what was heard
    // since the last Take, and a test calls it on purpose to throw away events it is not about.
    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        events.swap(m_events);
        return events;
    }
    std::vector<std::string> m_events;
};

// Keeps the source of each notification in order. The size of m_sources is a running total, so the
// tests compare it with cumulative counts.
class ChangeCounter : public Aerie::IUserDataChangeReceiver
{
public:
    void NotifyUserDataChanged(User*, int32_t source) override { m_sources.push_back(source); }
    std::vector<int32_t> m_sources;
};

// The cloud objects as the user sees them: one own object whose pending program and crc the test
// sets, and a count of resets.
class FakeStore : public Aerie::ISyncObjectStore
{
public:
    StrongPtr<TransactionBatch> TakePendingTransactions(User* user, bool hasResetCount, uint32_t resetCount,
                                                        JsonValue* lastCrcs) override
    {
        // The crc is written before the early return below, so a request reports it even when
        // there is no program to send. With the default crc, acc-1 gives {"acc-1":{"save":0}}. A
        // user without an account id gets no crc entry.
        const char* id = user->GetAerieId();
        if (lastCrcs && id)
            (*lastCrcs)[id]["save"] = m_crc;
        if (m_program.empty())
            return {};
        // The false makes this an ordinary batch, not a one-shot one that a refused
        // synchronisation drops.
        StrongPtr<TransactionBatch> batch(new TransactionBatch(nullptr, false));
        if (hasResetCount)
            batch->SetResetCount(resetCount);
        StrongPtr<Aerie::CloudObjectTransaction> transaction(new Aerie::CloudObjectTransaction(nullptr));
        transaction->Set(id ? id : "", "save", Parse(m_program));
        batch->AddTransaction(transaction.Get());
        // The program is handed out once. Without this line each later request would carry the
        // same change again.
        m_program.clear();
        return batch;
    }
    void ApplyCloudObjectData(User*, const JsonValue&, int32_t) override {}
    void ResetUserObjects(User*) override { ++m_resets; }
    void RefileUserObjects(User*, const std::string&, const std::string&) override {}

    std::string m_program;
    uint32_t m_crc = 0;
    int m_resets = 0;
};

// Gives each test a client on an in-memory platform, a clock that moves only when the test changes
// m_now, and one user with the account acc-1. Requests stay unanswered until the test answers
// them, so it can look at the state between sending and reply.
class UserSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        // The clock hook is given this fixture and reads m_now through it, so it must be taken off
        // again in TearDown before the fixture goes.
        Aerie::SetDeviceClock(&UserSyncTest::Now, this);
        m_platform = new ScriptedPlatform();
        m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_DEVICE_ID, "device-1");
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "build-7";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        m_store = new FakeStore();
        m_client->SetSyncObjectStore(m_store.Get());
        m_user = MakeUser("acc-1", "tok-1");
        m_journal = new Journal();
        // The journal joins after the user has its token, so a test starts with nothing noted from
        // the set-up.
        m_user->AddListener(m_journal.Get());
    }
    // The user goes before the client it was made from, and the clock and log hooks come off after
    // both, so code that runs while they are released still finds the test's clock.
    void TearDown() override
    {
        m_user = nullptr;
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* self) { return static_cast<UserSyncTest*>(self)->m_now; }

    // Makes a user that can synchronise at once. Tests that need one without a token call
    // CreateUser directly.
    StrongPtr<User> MakeUser(const char* aerieId, const char* token)
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        EXPECT_TRUE(user->SetAuthToken(token, aerieId, false));
        return user;
    }

    // Finds the calls of one method that still wait for an answer, oldest first. The platform
    // keeps answered requests in its list too, so the status test is what makes a call drop out of
    // the result once Answer has run.
    std::vector<ScriptedRequest*> Calls(const char* method) const
    {
        std::vector<ScriptedRequest*> found;
        for (ScriptedRequest* request : m_platform->Requests())
        {
            // Requests to other addresses, such as the login's, are passed over before their
            // bodies are decoded as game envelopes.
            if (request->GetUrl().find("/game") == std::string::npos || request->GetStatus() != 1)
                continue;
            // The std::string makes this a comparison of texts; two plain character pointers would
            // be compared by address.
            if (std::string(Envelope(request)["method"].AsString("")) == method)
                found.push_back(request);
        }
        return found;
    }
    // The one call of that method waiting for its answer.
    ScriptedRequest* Waiting(const char* method = "sync")
    {
        // A wrong number of calls fails the test but does not end it. With several the newest is
        // returned, with none null, which Answer then refuses.
        std::vector<ScriptedRequest*> found = Calls(method);
        EXPECT_EQ(found.size(), 1u) << method;
        return found.empty() ? nullptr : found.back();
    }
    // Decodes the body with the data tool's own decoder instead of the client's code, so an error
    // the client made in both directions alike would still show.
    static JsonValue Envelope(const ScriptedRequest* request)
    {
        std::string text;
        std::string reason;
        EXPECT_TRUE(OnlineData::DecodeEnvelope(request->GetSentBody(), OnlineData::DefaultWireKeys(), text, reason))
            << reason;
        return Parse(text);
    }
    static JsonValue Request(const ScriptedRequest* request)
    {
        JsonValue params = Envelope(request);
        JsonValue copy;
        // The request object is the fourth positional parameter of a sync call, hence index 3. The
        // parameters of merge and shouldMerge are plain texts, so those tests read them through
        // Envelope.
        copy.Assign(params["params"][3]);
        return copy;
    }
    void Answer(ScriptedRequest* request, const std::string& envelope)
    {
        // ASSERT leaves only this helper. The test that called it runs on, with the failure noted.
        ASSERT_NE(request, nullptr);
        // The HTTP status is 200 for failures as well: an error of the service travels inside the
        // envelope, in its "error" member.
        request->Answer(200, OnlineData::EncodeEnvelope(envelope, OnlineData::DefaultWireKeys()),
                        {{"Content-Type", "application/x-aerie"}});
        // Update lets the client work through the reply before the helper returns, so a test can
        // check listeners, files and follow-up calls on its very next line.
        m_client->Update();
    }
    // A success for acc-1 with these members besides "user".
    void Succeed(ScriptedRequest* request, const std::string& members = "")
    {
        // The members come without a leading comma, which is added here. For example
        // "transactionsClock":51 gives a result of
        // {"user":{"aerieId":"acc-1"},"transactionsClock":51}.
        Answer(request, R"({"error":null,"result":{"user":{"aerieId":"acc-1"})" +
                            (members.empty() ? "" : "," + members) + "}}");
    }
    void Fail(ScriptedRequest* request) { Answer(request, R"({"error":[500,"broken"],"result":null})"); }

    // Each call opens and closes its own transaction and so logs one batch. On a new user the
    // first gets clock 1, the second clock 2 and so on, which is what the clocks in the replies
    // refer to.
    void AddBatch(User& user, double coins, bool urgent = false)
    {
        user.BeginTransaction();
        StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(m_client.Get()));
        bank->Set("add", "coins", coins);
        user.AddTransaction(bank.Get(), urgent);
        user.EndTransaction();
    }
    // Events are named by number, so a test can follow single ones through the queue:
    // QueueEvents(45, 60) adds e60 to e104.
    void QueueEvents(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            m_user->QueueAnalyticsEvent(Parse(R"({"evt":"e)" + std::to_string(i) + R"("})"));
    }
    std::vector<std::string> EventNames(const IValue& events)
    {
        std::vector<std::string> names;
        // A value that is not an array, such as a missing "analytics", gives an empty list. The
        // cast is there because the events arrive as const while GetAt is called on a value that
        // is not.
        for (uint32_t i = 0; events.IsArray() && i < events.Size(); ++i)
            names.emplace_back(const_cast<IValue&>(events).GetAt(i)->GetMember("evt")->AsString(""));
        return names;
    }

    // Device time in seconds. It stands still unless a test moves it, so synchronisations made
    // without touching it all fall in the same second.
    int64_t m_now = 1000000;
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<FakeStore> m_store;
    StrongPtr<User> m_user;
    StrongPtr<Journal> m_journal;
};

// The default limits are 2 in 5 seconds, 2 in 10 and 3 in 30, counted over a sliding window.
// Second 2 is refused by the first limit, second 9 by the second, seconds 11 and 29 by the third.
// At 30 the one made at 0 has left the window. The forced one at 9 uses up nothing: if it counted,
// 0, 1 and 9 would already make three and the one at 10 would be refused.
TEST_F(UserSyncTest, TheThrottleHoldsUnforcedSynchronisationsToItsPeriods)
{
    // (seconds after the first, forced, allowed); each allowed one is answered before the next.
    struct Step
    {
        int64_t at;
        bool force;
        bool allowed;
    };
    const Step steps[] = {{0, false, true},  {1, false, true},  {2, false, false}, {9, false, false},
                          {9, true, true},   {10, false, true}, {11, false, false}, {29, false, false},
                          {30, false, true}};
    const int64_t start = m_now;
    uint32_t refused = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.at);
        m_now = start + step.at;
        m_user->Synchronize(step.force);
        if (!step.allowed)
        {
            ++refused;
            // A refused synchronisation still announces itself with "pre", so listeners get a
            // matching pair of calls either way.
            EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"pre", "sync 4 too early to sync"}));
            EXPECT_EQ(m_user->GetThrottledSyncCount(), refused);
            continue;
        }
        ScriptedRequest* call = Waiting();
        JsonValue request = Request(call);
        // The refusals since the last synchronisation travel with the next one, which resets them.
        EXPECT_EQ(request.HasMember("throttledSyncs"), refused != 0);
        // The forced one at 9 reports 2, for the refusals at 2 and 9, and the one at 30 reports 2,
        // for those at 11 and 29. In the others the member is absent, which reads as 0.
        EXPECT_EQ(request["throttledSyncs"].AsUInt(), refused);
        EXPECT_EQ(m_user->GetThrottledSyncCount(), 0u);
        refused = 0;
        Succeed(call);
        EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"pre", "sync 0 null"}));
    }

    // An urgent batch passes a throttle that would refuse.
    m_user->Synchronize(false);
    // The clock is still at 30, where the synchronisations at 1, 10 and 30 fill the limit of 3 in
    // 30 seconds.
    EXPECT_EQ(m_journal->Take().back(), "sync 4 too early to sync");
    AddBatch(*m_user, 1, true);
    m_user->Synchronize(false);
    // The urgent batch is the first one logged, so it has clock 1. The reply lists it as a success
    // and names 2 as the next clock, which empties the log.
    Succeed(Waiting(), R"("transactionsProcessed":{"success":[1]},"transactionsClock":2)");
    EXPECT_TRUE(m_user->GetTransactionLog()->GetBatches().empty());
}

TEST_F(UserSyncTest, SyncSettingsComeFromTheReplyAndFallBackToTheDefaults)
{
    using Periods = std::map<uint32_t, uint32_t>;
    // The key is the length of a period in seconds, the value the number of synchronisations
    // allowed within it.
    const Periods defaults = {{5, 2}, {10, 2}, {30, 3}};
    EXPECT_EQ(m_user->GetSyncPeriods(), defaults);
    EXPECT_EQ(m_user->GetSyncTtl(), 1u);
    struct Case
    {
        const char* settings;
        uint32_t ttl;
        Periods periods;
    };
    // In the first case the entry without "c" and the one with a negative "s" are skipped, and of
    // the two for 60 seconds the later wins, which leaves {60: 2}. In the last case "s" is a text,
    // so no usable period remains and the defaults return, just as for an empty list. The cases
    // run in order on one user, and the second relies on what the first stored.
    const Case cases[] = {
        {R"({"ts":3,"sync":{"ttl":4,"periods":[{"s":60,"c":1},{"s":5},{"s":60,"c":2},{"s":-1,"c":1}]}})", 4,
         {{60, 2}}},
        // No "periods": those read before stay; no "ttl": 1.
        {R"({"ts":4,"sync":{}})", 1, {{60, 2}}},
        {R"({"ts":5,"sync":{"ttl":2,"periods":[]}})", 2, defaults},
        {R"({"ts":6,"sync":{"periods":[{"s":"5","c":1}]}})", 1, defaults},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        // Forced, because the limits under test would otherwise refuse some of these calls, which
        // all happen in the same second.
        m_user->Synchronize(true);
        Succeed(Waiting(), std::string(R"("settings":)") + c.settings);
        EXPECT_EQ(m_user->GetSyncTtl(), c.ttl);
        EXPECT_EQ(m_user->GetSyncPeriods(), c.periods);
        // The settings' time travels with the next request.
        m_user->Synchronize(true);
        EXPECT_EQ(Request(Waiting())["settings_ts"].AsUInt(), Parse(c.settings)["ts"].AsUInt());
        // The second call has to be answered too, or the next case would be refused as a pending
        // synchronisation.
        Succeed(Waiting());
    }
}

TEST_F(UserSyncTest, ASynchronisationThatCannotStartSaysWhyAndDropsTheOneShotBatches)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* heard; // null: nothing heard
    };
    StrongPtr<User> guest = m_client->CreateUser(nullptr);
    // The case "in flight" has to come last: its first synchronisation is never answered, so
    // m_user would refuse all that follow. It also takes the "pre" of that call out of the
    // journal, leaving only what the refused one says.
    const Case cases[] = {
        {"no connection", [&] { m_platform->SetConnectivity(0); }, "sync 2 no connection"},
        // Refused before any call: nothing was sent, so it is not a success.
        {"no token", [&] { m_user = guest; m_user->AddListener(m_journal.Get()); }, "sync 3 not authenticated"},
        {"in flight", [&] { m_user->Synchronize(true); m_journal->Take(); }, "sync 4 pending sync"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case without a token puts the guest in place of m_user. This reference keeps the
        // real user alive and lets the end of the loop put it back.
        StrongPtr<User> keep = m_user;
        c.arrange();
        StrongPtr<Aerie::MessageTransaction> message(new Aerie::MessageTransaction(m_client.Get()));
        // The true makes the batch a one-shot one. It is added after arrange, so in the in-flight
        // case it is the refused synchronisation that drops it, not the one already sent.
        StrongPtr<TransactionBatch> oneShot(new TransactionBatch(m_client.Get(), true));
        oneShot->AddTransaction(message.Get());
        m_user->GetTransactionLog()->Add(oneShot.Get());
        m_user->Synchronize(true);
        EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"pre", c.heard}));
        EXPECT_TRUE(m_user->GetTransactionLog()->GetBatches().empty());
        // Undoes the first case for the next one; for the other cases it changes nothing.
        m_platform->SetConnectivity(1);
        m_user = keep;
    }
    // The single call is the one left in flight by the last case, so none of the three refusals
    // sent anything.
    EXPECT_EQ(Calls("sync").size(), 1u);
}

TEST_F(UserSyncTest, ARequestCarriesAtMostFiftyBatchesAndEventsAndAFullOneIsFollowedAtOnce)
{
    // The 120 batches get the clocks 1 to 120 and go out as 1 to 50, 51 to 100 and 101 to 120. The
    // 70 events go out as 50 and then 20.
    for (int i = 0; i < 120; ++i)
        AddBatch(*m_user, 1);
    QueueEvents(70);
    m_user->Synchronize(true);
    ScriptedRequest* first = Waiting();
    JsonValue request = Request(first);
    // ASSERT, because the next line indexes into the array.
    ASSERT_EQ(request["transactionsPending"].Size(), 50u);
    EXPECT_EQ(request["transactionsPending"][0]["clock"].AsUInt(), 1u);
    EXPECT_EQ(request["analytics"].Size(), 50u);
    EXPECT_STREQ(request["transactionsClockId"].AsString(""), m_user->GetTransactionLog()->GetClockId().c_str());
    EXPECT_EQ(Text(request["userData"]["cloudObjectData"]), R"({"acc-1":{"save":0}})");

    // All fifty confirmed: the next synchronisation starts at once, with the next fifty and the
    // events left.
    Succeed(first, R"("transactionsClock":51)");
    // No batch is listed in the reply: "transactionsClock":51 alone confirms the clocks below 51.
    // That takes 50 of the 120 from the log.
    EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), 70u);
    // Nobody asked for this call. The client made it while handling the reply, and no throttle
    // held it back although no time had passed.
    ScriptedRequest* second = Waiting();
    request = Request(second);
    EXPECT_EQ(request["transactionsPending"].Size(), 50u);
    EXPECT_EQ(request["transactionsPending"][0]["clock"].AsUInt(), 51u);
    EXPECT_EQ(EventNames(request["analytics"]).front(), "e50");
    EXPECT_EQ(request["analytics"].Size(), 20u);
    Succeed(second, R"("transactionsClock":101)");
    ScriptedRequest* third = Waiting();
    EXPECT_EQ(Request(third)["transactionsPending"].Size(), 20u);
    Succeed(third, R"("transactionsClock":121)");
    EXPECT_TRUE(m_user->GetTransactionLog()->GetBatches().empty());
    // The third request held 20 batches, fewer than a full one, so nothing follows it.
    EXPECT_TRUE(Calls("sync").empty());
}

TEST_F(UserSyncTest, TheProgressParameterIsZeroUntilTheGameSetsAShortText)
{
    // A user read back from files that hold an empty text starts from "0" like a new one: nothing
    // the files say makes the parameter empty.
    m_user->GetUserDataFile()->GetDataObject()["progress_param"] = "";
    // The empty text has to be in the file itself, because the second user below shares only the
    // id and reads its data from there.
    ASSERT_TRUE(m_user->GetUserDataFile()->Save());
    // Read before any step runs, so nothing the first user is given later can be in it.
    StrongPtr<User> loaded(new User(m_client.Get(), m_user->GetId(), nullptr));
    struct Step
    {
        const char* what;
        std::function<void(User&)> set;
        const char* sent;
    };
    // The steps build on each other: "12a" has to survive both the empty text and the four bytes,
    // which shows that a refused text leaves the earlier one in place. One to three bytes are
    // accepted.
    const Step steps[] = {
        {"untouched", [](User&) {}, "0"},
        {"an empty text", [](User& user) { user.SetProgressParam(""); }, "0"},
        {"null", [](User& user) { user.SetProgressParam(nullptr); }, "0"},
        {"three bytes", [](User& user) { user.SetProgressParam("12a"); }, "12a"},
        {"an empty text after one was set", [](User& user) { user.SetProgressParam(""); }, "12a"},
        {"four bytes", [](User& user) { user.SetProgressParam("1234"); }, "12a"},
        {"one byte", [](User& user) { user.SetProgressParam("7"); }, "7"},
    };
    for (User* user : {m_user.Get(), loaded.Get()})
    {
        SCOPED_TRACE(user == loaded.Get() ? "loaded from its files" : "new");
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            step.set(*user);
            user->Synchronize(true);
            ScriptedRequest* call = Waiting();
            ASSERT_NE(call, nullptr);
            // The fallback text cannot be mistaken for a sent value, so a parameter that is
            // missing or not a text shows up as such.
            EXPECT_STREQ(Request(call)["userData"]["progress_param"].AsString("(not a text)"), step.sent);
            Succeed(call);
        }
    }
}

// The first request takes e0 to e49 and leaves e50 to e59 pending; e60 to e104 arrive while it is
// in flight. When it fails, the sent ones return to the front, which makes 105, and the cap of 100
// cuts e0 to e4.
TEST_F(UserSyncTest, EventsOfAFailedSynchronisationGoBackBeforeThePendingOnes)
{
    QueueEvents(60);
    m_user->Synchronize(true);
    ScriptedRequest* call = Waiting();
    QueueEvents(45, 60);
    Fail(call);
    // The service's own code, 500, does not reach the listener. It hears the client's error 4
    // together with the service's message.
    EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"pre", "sync 4 broken"}));
    // 50 sent + 10 left + 45 new: the five oldest are past the cap.
    JsonValue pending;
    pending.Assign(m_user->GetAnalyticsFile()->GetData()["pending"]);
    std::vector<std::string> names = EventNames(pending);
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "e5");
    // Positions 44 and 45 are the seam between the returned events and those that were never sent.
    EXPECT_EQ(names[44], "e49");
    EXPECT_EQ(names[45], "e50");
    EXPECT_EQ(names.back(), "e104");
    // Events still noted as sent after they went back would stand in the file twice.
    EXPECT_TRUE(m_user->GetAnalyticsFile()->GetData()["sent"].IsNull());

    // A success forgets what it sent.
    m_user->Synchronize(true);
    call = Waiting();
    EXPECT_EQ(EventNames(Request(call)["analytics"]).front(), "e5");
    Succeed(call);
    // The request took e5 to e54 of the hundred pending. After the success the other fifty are
    // left and nothing is kept as sent.
    EXPECT_EQ(m_user->GetAnalyticsFile()->GetData()["pending"].Size(), 50u);
    EXPECT_TRUE(m_user->GetAnalyticsFile()->GetData()["sent"].IsNull());
}

TEST_F(UserSyncTest, AReplyForAnotherAccountChangesNoFile)
{
    AddBatch(*m_user, 5);
    QueueEvents(3);
    // In turn: another account's id, no id at all, an id that is a number, and a profile that is a
    // text instead of an object. Each has to count as a mismatch, not as "nothing to check".
    const char* const replies[] = {
        R"({"aerieId":"acc-2"})",
        R"({"name":"no id"})",
        R"({"aerieId":7})",
        R"("acc-1")",
    };
    for (const char* profile : replies)
    {
        SCOPED_TRACE(profile);
        m_user->Synchronize(true);
        ScriptedRequest* call = Waiting();
        // Copied after the request has gone out, because sending writes files of its own. Any
        // difference below therefore comes from handling the reply.
        const std::map<std::string, std::string> before = m_platform->Files();
        // The rest of the reply is well formed and would confirm the batch, change the bank, raise
        // the reset counter and store settings. The account must therefore be checked before any
        // part is applied. Succeed cannot be used here, as it names acc-1.
        Answer(call, std::string(R"({"error":null,"result":{"user":)") + profile +
                         R"(,"transactionsProcessed":{"success":[1]},"transactionsClock":2,)"
                         R"("userData":{"bank":{"coins":{"qty":1}},"resetCounter":4},"settings":{"ts":9}}})");
        EXPECT_EQ(m_journal->Take().back(), "sync 4 incorrect aerieId in response");
        EXPECT_EQ(m_platform->Files(), before);
        EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), 1u);
        // The rejected reply still ends the synchronisation; a user left busy could not start the
        // next round.
        EXPECT_FALSE(m_user->IsBusy());
    }
}

TEST_F(UserSyncTest, TheResetCounterResetsTheObjectsOnlyWhenItRises)
{
    struct Step
    {
        const char* counter;
        bool cleared;
        uint32_t stored;
    };
    // 0 over none is stored without a reset; 2 then resets; 3 over 2 resets again; 3 again does not,
    // nor does a counter that is not a number.
    const Step steps[] = {{"0", false, 0}, {"2", true, 2}, {"3", true, 3}, {"3", false, 3}, {"\"9\"", false, 3}};
    int resets = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.counter);
        m_user->Synchronize(true);
        // Removes the "pre" of this synchronisation, so the first event after the reply is
        // "cleared 0" if there was a reset and "sync 0 null" if not.
        m_journal->Take();
        Succeed(Waiting(), std::string(R"("userData":{"resetCounter":)") + step.counter + "}");
        // The store counts resets over the whole test, so the expected number adds up: 0, 1, 2, 2,
        // 2 after the five steps.
        resets += step.cleared ? 1 : 0;
        EXPECT_EQ(m_store->m_resets, resets);
        EXPECT_EQ(m_journal->Take().front() == "cleared 0", step.cleared);
        EXPECT_EQ(m_user->GetUserDataFile()->GetData()["resetCounter"].AsUInt(), step.stored);
    }
    // The next batch and the cloud objects' batch carry the counter.
    AddBatch(*m_user, 1);
    m_store->m_program = "[20,\"gameCount\",1]";
    m_user->Synchronize(true);
    JsonValue request = Request(Waiting());
    EXPECT_EQ(request["userData"]["resetCounter"].AsUInt(), 3u);
    // The logged batch comes first and the cloud objects' batch after it, which is why the type is
    // checked at index 1.
    ASSERT_EQ(request["transactionsPending"].Size(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(request["transactionsPending"][i]["resetCount"].AsUInt(), 3u) << i;
    EXPECT_STREQ(request["transactionsPending"][1]["transactionals"][0]["type"].AsString(""), "cloudObject");
}

TEST_F(UserSyncTest, ChangeFlagsFollowWhatTheReplyChanged)
{
    StrongPtr<ChangeCounter> achievements(new ChangeCounter());
    StrongPtr<ChangeCounter> bank(new ChangeCounter());
    m_user->SetChangeReceiver(Aerie::ChangeBits_Achievements, achievements.Get());
    m_user->SetChangeReceiver(Aerie::ChangeBits_Bank, bank.Get());
    m_user->Synchronize(true);
    Succeed(Waiting(), R"("userData":{"achievements":{"run":{"progress":3}},"achievements_ts":5})");
    EXPECT_EQ(achievements->m_sources, std::vector<int32_t>{2});

    // The same progress again, with a new member of the record: no news. A new key is.
    struct Case
    {
        const char* achievements;
        // The total number of notifications heard so far, counting the one from the first reply;
        // it is not the number for this case alone.
        size_t heard;
    };
    // The first case adds only "ts" to a record whose progress is still 3, so the total stays 1.
    // The second brings a key the user does not have, so it rises to 2.
    const Case cases[] = {{R"({"run":{"progress":3,"ts":9}})", 1}, {R"({"jump":{"progress":1}})", 2}};
    for (const Case& c : cases)
    {
        m_user->Synchronize(true);
        Succeed(Waiting(), std::string(R"("userData":{"achievements":)") + c.achievements + "}");
        EXPECT_EQ(achievements->m_sources.size(), c.heard) << c.achievements;
    }
    // No reply had a "bank" section, so its receiver must stay silent although the other one was
    // called.
    EXPECT_TRUE(bank->m_sources.empty());
    JsonValue data;
    data.Assign(m_user->GetUserDataFile()->GetData());
    // The later replies left out "achievements_ts", and the last one left out "run"; what a reply
    // omits stays as it was. The "ts" of 9 was stored even though it was not worth a notification.
    EXPECT_EQ(data["achievements_ts"].AsUInt(), 5u);
    EXPECT_EQ(data["achievements"]["run"]["ts"].AsUInt(), 9u);
    EXPECT_EQ(data["achievements"]["jump"]["progress"].AsUInt(), 1u);
}

// The merge walks each section beside the reply: records only the user has, several in a row, must
// not hide a change further on, and every record of the reply still lands where it belongs.
TEST_F(UserSyncTest, ARecordChangedPastRecordsTheReplyLeftOutIsStillNews)
{
    StrongPtr<ChangeCounter> achievements(new ChangeCounter());
    m_user->SetChangeReceiver(Aerie::ChangeBits_Achievements, achievements.Get());
    // Builds twenty records, {"r0":{"progress":0},"r1":{"progress":1}} and so on up to r19.
    std::string all = "{";
    for (int i = 0; i < 20; ++i)
        all += (i ? ",\"r" : "\"r") + std::to_string(i) + R"(":{"progress":)" + std::to_string(i) + "}";
    all += "}";
    m_user->Synchronize(true);
    Succeed(Waiting(), R"("userData":{"achievements":)" + all + "}");
    ASSERT_EQ(achievements->m_sources.size(), 1u);

    // Members in the order the section keeps them: leave out four in a row and change the last.
    JsonValue order;
    order.Parse(all.c_str());
    // The first pass sends the same progress with a gap and has to stay silent. The second differs
    // only in the last record, so a comparison that lost its place in the gap would miss that
    // change or report a false one.
    for (const bool changeLast : {false, true})
    {
        std::string reply = "{";
        bool first = true;
        for (uint32_t i = 0; i < order.Size(); ++i)
        {
            // Leaves out the positions 3 to 6. These are places in the parsed order, which need
            // not be the records r3 to r6.
            if (i >= 3 && i < 7)
                continue;
            const std::string name = order.GetMemberName(i)->AsString("");
            int progress = order.GetMemberAt(i)->GetMember("progress")->AsInt();
            if (changeLast && i + 1 == order.Size())
                progress += 100;
            // The added "ts" marks each record the reply contained, so the check at the end can
            // tell them from the four left out.
            reply += (first ? "\"" : ",\"") + name + R"(":{"progress":)" + std::to_string(progress) + ",\"ts\":4}";
            first = false;
        }
        reply += "}";
        m_user->Synchronize(true);
        Succeed(Waiting(), R"("userData":{"achievements":)" + reply + "}");
        EXPECT_EQ(achievements->m_sources.size(), changeLast ? 2u : 1u) << changeLast;
    }
    JsonValue data;
    data.Assign(m_user->GetUserDataFile()->GetData()["achievements"]);
    EXPECT_EQ(data.Size(), 20u);
    for (uint32_t i = 0; i < order.Size(); ++i)
    {
        const char* name = order.GetMemberName(i)->AsString("");
        const int progress = order.GetMemberAt(i)->GetMember("progress")->AsInt();
        const bool left = i >= 3 && i < 7;
        // The record in the last place, 19, has gained 100 and the others keep their first
        // progress, those in the gap included. "ts" is missing exactly from the four left out, so
        // no record's data landed in a neighbour.
        EXPECT_EQ(data[name]["progress"].AsInt(), progress + (i + 1 == order.Size() ? 100 : 0)) << name;
        EXPECT_EQ(data[name].HasMember("ts"), !left) << name;
    }
}

TEST_F(UserSyncTest, MembersOfTheWrongTypeAreSkipped)
{
    AddBatch(*m_user, 5);
    m_user->Synchronize(true);
    // Each member is valid JSON of the wrong type. "transactionsClock" matters most: if the text
    // "9" were read as a number, it would confirm the batch with clock 1 and drop it from the log
    // unsent.
    Succeed(Waiting(), R"("transactionsProcessed":{"success":"1","failed":[[1],["1",[]],{"c":1}]},)"
                       R"("transactionsClock":"9","userData":{"bank":[1,2],"cloudObjectData":{"x":3},)"
                       R"("beintoo":{"token":5,"ts":"now"},"metaData":null},"settings":[],"staticData":{"hash":1})");
    // Wrong types do not make the synchronisation fail; what cannot be used is passed over and
    // success is reported.
    EXPECT_EQ(m_journal->Take().back(), "sync 0 null");
    EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), 1u);
    JsonValue data;
    data.Assign(m_user->GetUserDataFile()->GetData());
    EXPECT_FALSE(data["bank"].IsArray());
    EXPECT_TRUE(data["beintoo"].Size() == 0);
    // "settings" was an array, so the three default periods are still in force.
    EXPECT_EQ(m_user->GetSyncPeriods().size(), 3u);
}

TEST_F(UserSyncTest, ASchedulePassesInTimeAndOneFallingDueInFlightIsDropped)
{
    m_user->ScheduleSync(5);
    // Four of the five seconds have passed, so this tick must do nothing; the one a second later
    // starts the call.
    m_now += 4;
    m_user->SyncTick();
    EXPECT_TRUE(Calls("sync").empty());
    m_now += 1;
    m_user->SyncTick();
    ScriptedRequest* call = Waiting();

    // This one falls due while the first is still unanswered. The tick drops it even though it is
    // forced, and the answer does not bring it back: ten seconds later nothing is sent.
    m_user->ScheduleSync(2, true);
    m_now += 2;
    m_user->SyncTick();
    EXPECT_FALSE(m_user->IsSyncScheduled());
    Succeed(call);
    m_now += 10;
    m_user->SyncTick();
    EXPECT_TRUE(Calls("sync").empty());

    // A message sent now schedules a forced synchronisation a second later.
    m_now += 1;
    m_user->Synchronize(false);
    Succeed(Waiting());
    StrongPtr<Aerie::Message> message(new Aerie::Message(m_client.Get()));
    // No synchronisation is asked for here. Queueing the message sets the schedule, and the tick a
    // second later finds it due.
    m_user->QueueMessageNow(message.Get());
    m_now += 1;
    m_user->SyncTick();
    JsonValue request = Request(Waiting());
    EXPECT_STREQ(request["transactionsPending"][0]["transactionals"][0]["type"].AsString(""), "msg");
}

TEST_F(UserSyncTest, BusyCallsQueueOneTaskOfAKindAndAMergeRunsTheNextOnce)
{
    StrongPtr<User> guest = MakeUser("guest-1", "guest-tok");
    // Gives the guest something to lose, so that its empty log at the end shows that the merge
    // cleared it.
    AddBatch(*guest, 3);
    m_user->MergeUser(guest.Get(), "other-device");
    ScriptedRequest* merge = Waiting("merge");
    JsonValue params;
    params.Assign(Envelope(merge)["params"]);
    // The parameters are the account's token, device id and build id, followed by the guest's
    // token and the device name given to MergeUser.
    EXPECT_EQ(Text(params), R"(["tok-1","device-1","build-7","guest-tok","other-device"])");
    EXPECT_TRUE(m_user->IsBusy());
    m_user->Synchronize(false);
    m_user->Synchronize(true);
    m_user->MergeUser(guest.Get(), "other-device");
    m_user->MergeUser(guest.Get(), "other-device");
    // Four calls were made while the merge was in flight, two of each kind, and each kind is
    // queued once.
    EXPECT_EQ(m_user->GetQueuedTaskCount(), 2u);
    EXPECT_TRUE(m_user->IsTaskQueued("Synchronize"));
    EXPECT_TRUE(m_user->IsTaskQueued("MergeUser"));
    EXPECT_FALSE(m_user->IsTaskQueued(nullptr));
    m_journal->Take();

    // The merge's reply is a synchronisation reply; one task runs after it, the other waits.
    Succeed(merge, R"("userData":{"bank":{"coins":{"qty":9}}})");
    // The queued synchronisation has already said "pre" before the merge's own listener call. A
    // listener that acts on the merge's end therefore finds the user busy again.
    EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"sync 0 null", "pre", "merge 0 null"}));
    EXPECT_EQ(Calls("sync").size(), 1u);
    EXPECT_TRUE(Calls("merge").empty());
    // Running one task made the user busy, so the queued merge has to wait until that
    // synchronisation ends.
    EXPECT_EQ(m_user->GetQueuedTaskCount(), 1u);
    EXPECT_EQ(m_user->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 9);
    // The guest's progress went into the account: its own data is gone.
    EXPECT_TRUE(guest->GetTransactionLog()->GetBatches().empty());
    EXPECT_TRUE(guest->GetUserDataFile()->GetData().IsNull());
}

TEST_F(UserSyncTest, MergeRefusalsAndFailures)
{
    StrongPtr<User> guest = MakeUser("guest-1", "guest-tok");
    StrongPtr<User> tokenless = m_client->CreateUser(nullptr);
    // A source without a token and a null source are refused alike, with the same error and text.
    m_user->MergeUser(tokenless.Get(), "d");
    m_user->MergeUser(nullptr, "d");
    m_user->Lock();
    m_user->MergeUser(guest.Get(), "d");
    m_user->ShouldMergeUser("guest-1", nullptr, "d");
    m_user->Unlock();
    // Asked after Unlock, so the refusal comes from the unknown user id. While the user is locked
    // the lock is reported, even for a source that exists.
    m_user->ShouldMergeUser("nobody", nullptr, "d");
    // The five refusals are heard without a call to Update, so they are reported from within the
    // calls themselves.
    EXPECT_EQ(m_journal->Take(),
              (std::vector<std::string>{"merge 3 guest token is null", "merge 3 guest token is null", "merge 3 user locked",
                                        "should false 3 user locked", "should false 4 source user is null"}));

    AddBatch(*guest, 3);
    m_user->MergeUser(guest.Get(), "d");
    const std::map<std::string, std::string> before = m_platform->Files();
    Fail(Waiting("merge"));
    EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"merge 4 broken"}));
    EXPECT_EQ(m_platform->Files(), before);
    EXPECT_FALSE(m_user->IsBusy());
    // The guest's data may be cleared only once the service has taken it over. After a failure its
    // batch has to be there still, so the merge can be tried again.
    EXPECT_EQ(guest->GetTransactionLog()->GetBatches().size(), 1u);
}

TEST_F(UserSyncTest, ShouldMergeWaitsForTheSynchronisationsOfBothUsersOrOfTheUnlockedOne)
{
    for (bool sourceLocked : {false, true})
    {
        SCOPED_TRACE(sourceLocked);
        StrongPtr<User> guest = MakeUser(sourceLocked ? "guest-2" : "guest-1", "guest-tok");
        if (sourceLocked)
            guest->Lock();
        // The source can be named by its id or, as here, by its token.
        m_user->ShouldMergeUser(nullptr, "guest-tok", "d");
        // Taken once, before any answer: an answered call would be gone from a second look, and
        // the indexes would shift.
        std::vector<ScriptedRequest*> syncs = Calls("sync");
        // A locked guest cannot synchronise, so just the user's own call is waited for.
        ASSERT_EQ(syncs.size(), sourceLocked ? 1u : 2u);
        Succeed(syncs[0]);
        if (!sourceLocked)
        {
            EXPECT_TRUE(Calls("shouldMerge").empty());
            // A failed synchronisation counts as finished as well. The question goes to the
            // service after one success and one failure.
            Answer(syncs[1], R"({"error":[1,"down"],"result":null})");
        }
        ScriptedRequest* ask = Waiting("shouldMerge");
        EXPECT_EQ(Text(Envelope(ask)["params"]), R"(["tok-1","device-1","build-7","guest-tok","d"])");
        m_journal->Take();
        Answer(ask, R"({"error":null,"result":true})");
        EXPECT_EQ(m_journal->Take(), (std::vector<std::string>{"should true 0 null"}));
        // Both rounds use the same guest token, so the first guest is taken off the client before
        // the second round looks its own up by that token.
        m_client->RemoveAllUsers();
    }
}

// A synchronisation whose Nth write fails, for every N, with the client's own cloud objects: after a
// restart each change is in the object's "local" or in the log, exactly once.
TEST(SyncWriteFailureTest, EachChangeIsInLocalOrTheLogExactlyOnceWhicheverWriteFails)
{
    Aerie::SetLogHook(&Quiet);
    StrongPtr<ScriptedPlatform> platform(new ScriptedPlatform());
    StrongPtr<Aerie::Client> client;
    StrongPtr<User> user;
    StrongPtr<Aerie::CloudObject> save;
    // Plays a restart: everything in memory is dropped and a new client is made on the same
    // platform, whose files are all that carries over. The fixed id "u1" lets the new client find
    // the old user's files.
    const auto start = [&] {
        save = nullptr;
        user = nullptr;
        client = nullptr;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "build-7";
        client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
        // The static data comes first, so that the object "save" starts with a gameCount of 0 that
        // Atomic can add to.
        client->GetCloudObjectSystem()->ApplyStaticData(Parse(R"({"save":{"initialValue":{"gameCount":0}}})"));
        user = client->GetUser("u1");
        save = client->GetCloudObjectSystem()->GetUserObjects(user.Get())->GetUserObject("save");
    };
    const auto count = [](const std::string& text, const std::string& part) {
        size_t found = 0;
        // Searches on from one character past each hit, so a change written twice in a row is
        // counted twice.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    };
    int failing = 0;
    // Has no fixed end: the number of the failing write goes up until a run finishes without
    // reaching it, so writes added to the synchronisation later are covered too.
    for (;; ++failing)
    {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        platform->Files().clear();
        start();
        ASSERT_TRUE(user->SetAuthToken("tok-1", "acc-1", false));
        user->BeginTransaction();
        StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(client.Get()));
        bank->Set("add", "coins", 7);
        user->AddTransaction(bank.Get(), false);
        user->EndTransaction();
        {
            StrongPtr<IValue> data = StrongPtr<IValue>::Adopt(save->GetValue());
            ASSERT_TRUE(save->Atomic(data->GetMember("gameCount"), Aerie::CLOUDOPERATION_ADD, 1));
            ASSERT_TRUE(save->SaveLocalChanges());
        }
        // The writes of the set-up are counted out; the failure is meant for those made by
        // Synchronize.
        const int writesBefore = platform->GetWriteCount();
        platform->FailWriteAfter(failing);
        user->Synchronize(true);
        // Failed attempts are in the count too. With failing at 0 the first write fails and the
        // count rises by at least 1, which is more than 0. If the run makes no more than failing
        // writes, the failure was not reached.
        const bool failed = platform->GetWriteCount() - writesBefore > failing;
        // Failing has to be off before the restart below, which should show what the files hold
        // and not fail writes of its own.
        platform->FailWriteAfter(-1);

        start();
        std::string held;
        // Asked first because the next line dereferences the "local" member, which need not be
        // there without local changes.
        if (save->HasLocalChanges())
            held += Text(*save->GetFile()->GetData().GetMember("local"));
        for (const StrongPtr<TransactionBatch>& batch : user->GetTransactionLog()->GetBatches())
        {
            JsonValue entry;
            batch->Write(&entry);
            held += Text(entry);
        }
        // A count of 0 means the change was lost, 2 that it would be sent or applied twice. The
        // object's change may be in either place, depending on which write failed.
        EXPECT_EQ(count(held, R"(20,"gameCount",1)"), 1u) << held;
        EXPECT_EQ(count(held, R"("type":"bank")"), 1u) << held;
        // Leaves after the checks, so the run in which no write fails is checked as well.
        if (!failed)
            break;
    }
    // The request's own writes: the log with the object's batch, the object's file, the events.
    EXPECT_GE(failing, 3);
    save = nullptr;
    user = nullptr;
    client = nullptr;
    Aerie::SetLogHook(nullptr);
}

// The deferred login, on a user whose synchronisations the test answers.
class DeferredLoginTest : public UserSyncTest
{
protected:
    // Notes the state at the moment of the call, so a test sees both how often the login finished
    // and in what state.
    class Finished : public Aerie::IAuthenticationListener
    {
    public:
        void OnAuthenticationFinished(Aerie::IAuthenticationRequest* request) override
        {
            m_states.push_back(request->GetState());
        }
        std::vector<int32_t> m_states;
    };

    StrongPtr<Aerie::AuthenticationRequest> StartLogin()
    {
        m_finished = new Finished();
        // The listener is in place before Start, so even a login that ended at once would be
        // heard.
        m_client->GetAuthenticationSystem()->AddListener(m_finished.Get());
        StrongPtr<Aerie::AuthenticationRequest> login =
            m_client->GetAuthenticationSystem()->CreateEmailLogin(m_user.Get(), "a@b.c", "pw");
        login->Start();
        return login;
    }
    // Counts the login calls made so far, answered or not. Calls would miss them, as it looks at
    // game calls that still wait.
    size_t AuthCalls() const
    {
        size_t count = 0;
        for (ScriptedRequest* request : m_platform->Requests())
            count += request->GetUrl().find("/auth") != std::string::npos ? 1 : 0;
        return count;
    }
    StrongPtr<Finished> m_finished;
};

TEST_F(DeferredLoginTest, TheLoginGoesOnceTheMarkerBatchIsConfirmed)
{
    AddBatch(*m_user, 1);
    StrongPtr<Aerie::AuthenticationRequest> login = StartLogin();
    ScriptedRequest* call = Waiting();
    JsonValue pending;
    pending.Assign(Request(call)["transactionsPending"]);
    ASSERT_EQ(pending.Size(), 2u);
    // The bank batch has clock 1, so the marker, logged when the login started, has clock 2.
    EXPECT_EQ(pending[1]["clock"].AsUInt(), 2u);
    EXPECT_STREQ(pending[1]["transactionals"][0]["type"].AsString(""), "marker");
    // Only the older batch confirmed: the log's next clock is long past the marker, yet the marker
    // batch waits, so the login waits too.
    Succeed(call, R"("transactionsProcessed":{"success":[1]},"transactionsClock":2)");
    EXPECT_EQ(AuthCalls(), 0u);
    // The login itself asked for this second synchronisation, as the marker was still unconfirmed
    // after the first.
    call = Waiting();
    Succeed(call, R"("transactionsProcessed":{"success":[2]},"transactionsClock":3)");
    EXPECT_EQ(AuthCalls(), 1u);
    EXPECT_TRUE(Calls("sync").empty());
    // Sending the login is not its end; it stays running until the service answers.
    EXPECT_EQ(login->GetState(), Aerie::AuthenticationState_Running);
}

TEST_F(DeferredLoginTest, ASynchronisationRefusedWhileTheLoginWaitsNeitherSendsItEarlyNorCostsAnAttempt)
{
    StrongPtr<Aerie::AuthenticationRequest> login = StartLogin();
    ScriptedRequest* call = Waiting();
    // The game asks for one of its own meanwhile: refused, which drops the marker batch from the
    // log, yet the login still waits for the answer of the synchronisation that carries it.
    m_user->Synchronize(false);
    EXPECT_EQ(m_journal->Take().back(), "sync 4 pending sync");
    EXPECT_EQ(login->GetState(), Aerie::AuthenticationState_Running);
    EXPECT_EQ(AuthCalls(), 0u);
    // Nothing else was logged in this test, so the marker batch has clock 1, and this reply
    // confirms it although the batch is no longer in the log.
    Succeed(call, R"("transactionsProcessed":{"success":[1]},"transactionsClock":2)");
    EXPECT_EQ(AuthCalls(), 1u);
}

TEST_F(DeferredLoginTest, TwentyResultsWithoutTheMarkerGiveTwentySynchronisationsAndThenFailure)
{
    StrongPtr<Aerie::AuthenticationRequest> login = StartLogin();
    // Start makes the first synchronisation, and each of the first 20 results without the marker
    // causes one more. The 21st result finds the attempts used up: no call follows and the login
    // fails.
    for (int result = 1; result <= 21; ++result)
    {
        SCOPED_TRACE(result);
        // With no further members the reply confirms nothing, so the marker stays unconfirmed each
        // time.
        Succeed(Waiting());
        EXPECT_EQ(Calls("sync").size(), result <= 20 ? 1u : 0u);
    }
    EXPECT_EQ(AuthCalls(), 0u);
    EXPECT_EQ(login->GetState(), Aerie::AuthenticationState_Failed);
    EXPECT_EQ(m_finished->m_states, std::vector<int32_t>{Aerie::AuthenticationState_Failed});
    // A failed login must release the user, or a later attempt would find it busy.
    EXPECT_FALSE(m_client->GetAuthenticationSystem()->IsBusy(m_user.Get()));
}

} // namespace
