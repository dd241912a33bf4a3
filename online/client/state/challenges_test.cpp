/*
 * Drives the challenge system, a user's challenges and their transactions through a client on a
 * scripted platform. JSON text is put into the user's confirmed data, and a rebuild of the working
 * data turns it into the active and completed lists. Actions made between BeginTransaction and
 * EndTransaction end up as one batch in the user's transaction log. The tests then look at the
 * lists, at the listeners' records and at the text of the logged operations. Definitions have to
 * be applied before entries can become instances, so the shared fixture applies them first.
 */
#include "online/client/state/challenges.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/cloud/cloud_object.h"
#include "online/client/core/device_clock.h"
#include "online/client/json/istring.h"
#include "online/client/scripted_client.h"
#include "online/client/social/reward.h"
#include "online/client/state/challenge_instance.h"
#include "online/client/state/record_transactions.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/transaction_log.h"

namespace
{

using Aerie::ChallengeInstance;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::User;

// ToString hands over a reference, which the adopting pointer releases at the end of the scope.
// The characters are copied into the returned string before that.
std::string ToText(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// Uses EXPECT because a gtest ASSERT cannot return from a function that has a result. Bad text is
// reported and the test goes on with whatever the value then holds.
JsonValue Parse(const char* text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// Gives three active challenges in the order run, jump, slide, and one known but retired. The
// difficulty of "jump" is text on purpose: only an integer counts.
const char* const c_definitions = R"([
  {"referenceId":"run","challengeName":"Run","challengeMetaData":{"difficulty":2}},
  {"referenceId":"jump","challengeName":"Jump","challengeMetaData":{"difficulty":"hard"}},
  {"referenceId":"old","retired":true},
  {"referenceId":"slide"}
])";

// Gives each test a fresh client with one user. The two list objects are fetched once and read
// again after every rebuild, so the tests rely on rebuilds refilling the same lists, not replacing
// them.
class ChallengesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        m_system = m_client->GetChallengeSystem();
        // Before the user's data is touched, since entries stay unknown until a first set of
        // definitions is in.
        ApplyDefinitions(c_definitions);
        m_user = m_client->GetUser("u1");
        m_challenges = StrongPtr<Aerie::UserChallenges>::Adopt(m_system->GetUserChallenges(m_user.Get()));
        m_active = StrongPtr<Aerie::ChallengeList>::Adopt(m_challenges->GetActiveChallenges());
        m_completed = StrongPtr<Aerie::ChallengeList>::Adopt(m_challenges->GetCompletedChallenges());
    }
    void TearDown() override
    {
        // Lists, user challenges and user are let go before the client they were made from. The
        // platform is not reset here and outlives the client.
        m_active = nullptr;
        m_completed = nullptr;
        m_challenges = nullptr;
        m_user = nullptr;
        m_client = nullptr;
    }

    void ApplyDefinitions(const char* json)
    {
        // The section is kept for the fixture's lifetime, because a challenge shares its metadata
        // with the static data and does not copy it.
        m_definitions.push_back(Parse(json));
        m_system->ApplyStaticData(m_definitions.back());
    }

    // The confirmed "challenges" of the user, then a rebuild as after loading.
    void StoreChallenges(const char* json)
    {
        // Replaces the whole "challenges" value, so entries of an earlier call are gone. Batches
        // still in the log are applied on top during the rebuild, so the lists can differ from the
        // text given here.
        m_user->GetUserDataFile()->GetData()["challenges"].Assign(Parse(json));
        m_user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    }

    // Every logged batch as the texts of its operations.
    std::vector<std::vector<std::string>> Logged()
    {
        // Outer order is the order of the batches in the log, inner order that of the operations
        // in a batch. The result is a copy: a test that logs more must call this again.
        std::vector<std::vector<std::string>> out;
        for (const StrongPtr<Aerie::TransactionBatch>& batch : m_user->GetTransactionLog()->GetBatches())
        {
            std::vector<std::string> operations;
            for (const StrongPtr<Aerie::Transaction>& transaction : batch->GetTransactions())
            {
                JsonValue entry;
                transaction->Write(&entry);
                operations.push_back(ToText(entry));
            }
            out.push_back(operations);
        }
        return out;
    }

    std::vector<std::string> ActiveIds(Aerie::ChallengeSystem* system)
    {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < system->GetChallengeCount(); ++i)
        {
            StrongPtr<Aerie::IChallenge> challenge =
                StrongPtr<Aerie::IChallenge>::Adopt(system->GetChallenge(i));
            ids.push_back(challenge->GetReferenceId());
        }
        return ids;
    }

    // Null when the active list has no such hash, which lets tests use the result as a check. In a
    // call such as Active(1).Get() the temporary keeps the instance alive until the statement
    // ends.
    StrongPtr<ChallengeInstance> Active(uint32_t hash)
    {
        return StrongPtr<ChallengeInstance>::Adopt(m_active->GetChallengeInstance(hash));
    }

    // A pending "run" challenge with the description given.
    StrongPtr<Aerie::IPendingChallenge> Prepare(const char* referenceId, const char* descriptionMember,
                                                int32_t value)
    {
        // The reference taken here ends with this function; the pending challenge holds its own to
        // the definition.
        StrongPtr<Aerie::IChallenge> challenge =
            StrongPtr<Aerie::IChallenge>::Adopt(m_system->GetChallenge(referenceId));
        StrongPtr<Aerie::IPendingChallenge> pending =
            StrongPtr<Aerie::IPendingChallenge>::Adopt(m_challenges->PrepareChallengeForAdd(challenge.Get()));
        (*pending->GetDescriptionObject())[descriptionMember] = value;
        // The hash comes from the description, so the same member and value give the same hash
        // again. The duplicate test depends on that.
        return pending;
    }

    // Declared before the client, so it is destroyed after it.
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    // A plain pointer without a reference, valid only while m_client lives.
    Aerie::ChallengeSystem* m_system = nullptr;
    std::vector<JsonValue> m_definitions;
    StrongPtr<User> m_user;
    StrongPtr<Aerie::UserChallenges> m_challenges;
    StrongPtr<Aerie::ChallengeList> m_active;
    StrongPtr<Aerie::ChallengeList> m_completed;
};

// The expected numbers are fixed values, so a change in the hash shows up here even if the client
// still agrees with itself. The rows for 1.5 and 1 show that the fraction counts; an empty array
// and an empty object both give 0.
TEST(ChallengeHashTest, HashesTheTreeAsTheServiceDoes)
{
    const struct
    {
        const char* json;
        uint32_t hash;
    } cases[] = {
        // A null member still counts: CRC-32 from 0 over its key.
        {R"({"a":null})", 3904355907u},
        {R"({"a":1.5})", 1561132937u},
        {R"({"a":1})", 3174122627u},
        {"[]", 0u},
        {"{}", 0u},
        {R"(["x","y"])", 1847329239u},
        {R"({"k":{"a":true},"n":-2})", 2662789639u},
        // Member order does not matter (XOR), the key bytes do.
        {R"({"n":-2,"k":{"a":true}})", 2662789639u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Aerie::ChallengeHash(Parse(c.json)), c.hash) << c.json;
    // A value that was never set hashes to 0, like the empty containers above.
    EXPECT_EQ(Aerie::ChallengeHash(JsonValue()), 0u);
}

TEST_F(ChallengesTest, DefinitionsRetireAndComeBackInOrder)
{
    // The order is that of the definitions array; "old" is left out because it came in retired.
    EXPECT_EQ(ActiveIds(m_system), (std::vector<std::string>{"run", "jump", "slide"}));
    StrongPtr<Aerie::IChallenge> old = StrongPtr<Aerie::IChallenge>::Adopt(m_system->GetChallenge("old"));
    ASSERT_TRUE(old);
    // Found by id although retired. It has no metadata, so the difficulty falls back to -1.
    EXPECT_EQ(old->GetDifficulty(), -1);
    StrongPtr<Aerie::IChallenge> run = StrongPtr<Aerie::IChallenge>::Adopt(m_system->GetChallenge("run"));
    EXPECT_EQ(run->GetDifficulty(), 2);
    StrongPtr<Aerie::IChallenge> jump = StrongPtr<Aerie::IChallenge>::Adopt(m_system->GetChallenge("jump"));
    EXPECT_EQ(jump->GetDifficulty(), -1);
    // Three challenges are active, so 2 is the last valid position and 3 the first one past the
    // end. A null result carries no reference, so nothing has to be adopted.
    EXPECT_EQ(m_system->GetChallenge(3), nullptr);
    EXPECT_EQ(m_system->GetChallenge(-1), nullptr);

    // Retiring the middle one keeps the others in order; the returning one goes to the end.
    ApplyDefinitions(R"([{"referenceId":"jump","retired":true},{"referenceId":"old","retired":false}])");
    // run, jump, slide loses its middle entry and becomes run, slide; "old" is then appended.
    EXPECT_EQ(ActiveIds(m_system), (std::vector<std::string>{"run", "slide", "old"}));
    StrongPtr<Aerie::IChallenge> retired =
        StrongPtr<Aerie::IChallenge>::Adopt(m_system->GetChallenge("jump"));
    ASSERT_TRUE(retired);
    // Retiring keeps the same object, so pointers held by players' instances stay good. The update
    // gave no name, and the earlier "Jump" is kept.
    EXPECT_EQ(retired.Get(), jump.Get());
    EXPECT_STREQ(retired->GetName(), "Jump");
}

TEST_F(ChallengesTest, UnknownAndMalformedEntries)
{
    // Entry 11 is unknown; 12 has the hash 0, 13 a number as its id and 14 an array as its
    // description, so these three are malformed. 17 repeats the hash of 15. What stays is one
    // instance for hash 15 and one for 16, the count of 2 checked below.
    StoreChallenges(R"({
      "active":{
        "11":{"referenceId":"gone","hash":11,"description":{}},
        "12":{"referenceId":"run","hash":0,"description":{}},
        "13":{"referenceId":7,"hash":13,"description":{}},
        "14":{"referenceId":"run","hash":14,"description":[]},
        "15":{"referenceId":"run","hash":15,"description":{"x":1}},
        "16":{"referenceId":"old","hash":16,"description":{"x":2}},
        "17":{"referenceId":"run","hash":15,"description":{"x":3}}},
      "complete":{"21":{"referenceId":"gone","hash":21,"description":{}}}})");
    // Each unknown entry leaves with a batch of its own; malformed ones are skipped without one.
    const std::vector<std::vector<std::string>> logged = Logged();
    // One batch for the unknown active entry and one for the unknown completed entry. No
    // transaction is open during this rebuild, so the client opens its own for each.
    ASSERT_EQ(logged.size(), 2u);
    ASSERT_EQ(logged[0].size(), 1u);
    ASSERT_EQ(logged[1].size(), 1u);
    EXPECT_NE(logged[0][0].find(R"("op":"remove")"), std::string::npos) << logged[0][0];
    EXPECT_NE(logged[0][0].find(R"("obj":11)"), std::string::npos) << logged[0][0];
    EXPECT_NE(logged[1][0].find(R"("op":"removeComplete")"), std::string::npos) << logged[1][0];
    EXPECT_NE(logged[1][0].find(R"("obj":21)"), std::string::npos) << logged[1][0];
    // A retired definition is still known.
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 2);
    EXPECT_TRUE(Active(15));
    EXPECT_TRUE(Active(16));
    EXPECT_EQ(m_completed->GetChallengeInstanceCount(), 0);
    // The entry has no "instanceId", which reads as -1.
    EXPECT_EQ(Active(15)->GetInstanceId(), -1);
    // A member repeating a hash already filed is skipped: the first one found keeps it.
    for (int32_t i = 0; i < m_active->GetChallengeInstanceCount(); ++i)
    {
        StrongPtr<ChallengeInstance> instance =
            StrongPtr<ChallengeInstance>::Adopt(m_active->GetChallengeInstance(i));
        EXPECT_EQ(Active(instance->GetHash()).Get(), instance.Get());
    }

    // Definitions are never removed: a later set finds nothing more to drop.
    ApplyDefinitions(R"([{"referenceId":"old","retired":true}])");
    // Still the two batches from before: the removals of 11 and 21 are not logged a second time.
    EXPECT_EQ(Logged().size(), 2u);
}

// Stands outside the fixture, whose SetUp already applies definitions and so cannot show the state
// before them.
TEST(ChallengeDefinitionsTest, EntriesWaitForTheFirstDefinitionsBeforeAnyIsDropped)
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "gr");
    StrongPtr<User> user = client->GetUser("u1");
    user->GetUserDataFile()->GetData()["challenges"].Assign(Parse(R"({"active":{
        "1":{"referenceId":"run","hash":1,"description":{}},"2":{"referenceId":"gone","hash":2,"description":{}}}})"));
    // Before the static data is in, every challenge is unknown: nothing may leave the data.
    user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches().empty());
    JsonValue definitions = Parse(R"([{"referenceId":"run"}])");
    client->GetChallengeSystem()->ApplyStaticData(definitions);
    // Applying the definitions is enough to log the removal of "gone"; no rebuild is asked for in
    // between.
    ASSERT_EQ(user->GetTransactionLog()->GetBatches().size(), 1u);
    user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    StrongPtr<Aerie::UserChallenges> challenges =
        StrongPtr<Aerie::UserChallenges>::Adopt(client->GetChallengeSystem()->GetUserChallenges(user.Get()));
    StrongPtr<Aerie::ChallengeList> active =
        StrongPtr<Aerie::ChallengeList>::Adopt(challenges->GetActiveChallenges());
    EXPECT_EQ(active->GetChallengeInstanceCount(), 1);
    // The removal is already in the log, so the second rebuild adds no other batch for the same
    // entry.
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), 1u);
}

// Tests both sides of c_maxCompleted: with 16 completed challenges an add is refused, with 15 it
// goes through. The active list is empty in both rounds.
TEST_F(ChallengesTest, AddingRespectsTheCompletedLimitAndTheHash)
{
    // The completed list's size decides, not the active one's.
    for (int completed : {16, 15})
    {
        std::string json = R"({"active":{},"complete":{)";
        for (int i = 1; i <= completed; ++i)
            json += (i > 1 ? "," : "") + std::string("\"") + std::to_string(i) +
                    R"(":{"referenceId":"run","hash":)" + std::to_string(i) + R"(,"description":{"n":)" +
                    std::to_string(i) + "}}";
        json += "}}";
        StoreChallenges(json.c_str());
        ASSERT_EQ(m_completed->GetChallengeInstanceCount(), completed);
        // AddChallenge needs the user's open transaction, because it records an operation in that
        // batch.
        m_user->BeginTransaction();
        StrongPtr<Aerie::IPendingChallenge> pending = Prepare("run", "goal", completed);
        pending->SetEngagementRating(4);
        StrongPtr<ChallengeInstance> added =
            StrongPtr<ChallengeInstance>::Adopt(m_challenges->AddChallenge(pending.Get()));
        m_user->EndTransaction();
        if (completed == 16)
        {
            EXPECT_FALSE(added);
            continue;
        }
        ASSERT_TRUE(added);
        // The instance's key is computed from the description the host filled in, so both sides of
        // this comparison start from the same object.
        EXPECT_EQ(added->GetHash(), Aerie::ChallengeHash(*pending->GetDescriptionObject()));
        EXPECT_EQ(added->GetEngagementRating(), 4);
        EXPECT_EQ(Active(added->GetHash()).Get(), added.Get());
        // The last operation of the newest batch. It is copied, since the vectors returned by
        // Logged() are gone after this statement.
        const std::string last = Logged().back().back();
        EXPECT_NE(last.find(R"("op":"add")"), std::string::npos) << last;
        EXPECT_NE(last.find(R"("engagementRating":4)"), std::string::npos) << last;

        // The same description again has the same hash.
        m_user->BeginTransaction();
        StrongPtr<Aerie::IPendingChallenge> again = Prepare("run", "goal", completed);
        // In the round with 15, {"goal":15} is already held under its hash, so the second add
        // gives null and creates no instance.
        EXPECT_EQ(m_challenges->AddChallenge(again.Get()), nullptr);
        m_user->EndTransaction();
    }
    // A null pending challenge is refused, also with no transaction open.
    EXPECT_EQ(m_challenges->AddChallenge(nullptr), nullptr);
}

TEST_F(ChallengesTest, AnUnknownEntryFoundInsideTheHostsTransactionJoinsItsBatch)
{
    StoreChallenges(R"({"active":{"1":{"referenceId":"run","hash":1,"description":{"a":1}}}})");
    // Nothing is logged yet, so whatever the log holds at the end comes from the transaction
    // below.
    ASSERT_TRUE(Logged().empty());
    // The service's copy now holds an entry of a challenge this client does not know.
    m_user->GetUserDataFile()->GetData()["challenges"]["active"]["2"].Assign(
        Parse(R"({"referenceId":"gone","hash":2,"description":{}})"));
    // The unknown entry 2 is in the confirmed data but no rebuild has run since, so it is first
    // noticed while this transaction is open.
    m_user->BeginTransaction();
    m_user->SetMetaData("seen", "yes");
    StrongPtr<Aerie::IPendingChallenge> pending = Prepare("jump", "goal", 3);
    StrongPtr<ChallengeInstance> added =
        StrongPtr<ChallengeInstance>::Adopt(m_challenges->AddChallenge(pending.Get()));
    m_user->EndTransaction();
    ASSERT_TRUE(added);
    const std::vector<std::vector<std::string>> logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    // In order: the metadata, the added challenge, and the removal of entry 2. A separate batch
    // for the removal would split the host's transaction.
    ASSERT_EQ(logged[0].size(), 3u);
    EXPECT_NE(logged[0][0].find("metaData"), std::string::npos) << logged[0][0];
    EXPECT_NE(logged[0][1].find(R"("op":"add")"), std::string::npos) << logged[0][1];
    EXPECT_NE(logged[0][2].find(R"("op":"remove")"), std::string::npos) << logged[0][2];
    EXPECT_STREQ(m_user->GetMetaData("seen"), "yes");
    // Entry 1 and the added challenge; entry 2 never becomes an instance.
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 2);
}

TEST_F(ChallengesTest, RemoveCompleteAndClear)
{
    // The three ways completing can go: 1 has an empty rewards list and completes at once, 2 has a
    // reward and must wait, 3 is already waiting.
    StoreChallenges(R"({"active":{
        "1":{"referenceId":"run","hash":1,"description":{"a":1},"rewards":[]},
        "2":{"referenceId":"run","hash":2,"description":{"a":2},"rewards":[{"id":"r"}]},
        "3":{"referenceId":"run","hash":3,"description":{"a":3},"pendingRemoval":true,"rewards":[{"id":"r"}]}}})");
    m_user->BeginTransaction();
    m_challenges->CompleteActiveChallenge(Active(1).Get());
    // A challenge with rewards waits for the service; one already waiting is left alone.
    m_challenges->CompleteActiveChallenge(Active(2).Get());
    m_challenges->CompleteActiveChallenge(Active(3).Get());
    m_user->EndTransaction();
    // Entries 2 and 3 remain active while 1 has moved to the completed list.
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 2);
    ASSERT_EQ(m_completed->GetChallengeInstanceCount(), 1);
    EXPECT_TRUE(Active(2)->IsPendingRemoval());
    ASSERT_EQ(Logged().size(), 1u);
    // One operation each for 1 and 2. Completing 3 records nothing.
    EXPECT_EQ(Logged()[0].size(), 2u);

    StrongPtr<ChallengeInstance> done =
        StrongPtr<ChallengeInstance>::Adopt(m_completed->GetChallengeInstance(0));
    m_user->BeginTransaction();
    m_challenges->RemoveCompletedChallenge(done.Get());
    // Waiting for removal does not stop the host from removing the challenge itself.
    m_challenges->RemoveActiveChallenge(Active(3).Get());
    m_user->EndTransaction();
    EXPECT_EQ(m_completed->GetChallengeInstanceCount(), 0);
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 1);

    m_system->RefreshUserChallenges(m_user.Get());
    // Only the lists are emptied. The data and the log are untouched, which is why the rebuild
    // below brings back entry 2, the one neither completed nor removed.
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 0);
    // The next rebuild fills the lists again.
    m_user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 1);
}

// Counts the cleared reports; the reward report keeps its empty default.
class ClearedCounter : public Aerie::IUserChallengesListener
{
public:
    void OnUserChallengesCleared(Aerie::UserChallenges*) override { ++m_count; }
    int m_count = 0;
};

TEST_F(ChallengesTest, ClearingAndResettingTheUsersDataEmptiesTheLists)
{
    StrongPtr<ClearedCounter> cleared(new ClearedCounter());
    m_challenges->AddListener(cleared.Get());
    const char* const held = R"({"active":{"5":{"referenceId":"run","hash":5,"description":{}}},
        "meta":{"crc":3,"data":{"seen":1},"meta":null}})";
    StoreChallenges(held);
    ASSERT_EQ(m_active->GetChallengeInstanceCount(), 1);
    m_user->ClearUserData();
    EXPECT_EQ(cleared->m_count, 1);
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 0);
    // The logged clearing keeps them empty through the next rebuild.
    m_user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 0);

    StoreChallenges(held);
    // The clearing is still in the log and would empty the lists on every rebuild. Acknowledging
    // the log's clock drops it, and the rebuild after it shows the stored entry again.
    m_user->GetTransactionLog()->AcknowledgeClock(m_user->GetTransactionLog()->GetClock());
    m_user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    ASSERT_EQ(m_active->GetChallengeInstanceCount(), 1);
    StrongPtr<Aerie::CloudObject> meta =
        StrongPtr<Aerie::CloudObject>::Adopt(m_challenges->GetMetaDataObject());
    EXPECT_EQ(meta->GetLastCrc(), 3u);
    m_user->ResetLocalData();
    EXPECT_EQ(cleared->m_count, 2);
    EXPECT_EQ(m_active->GetChallengeInstanceCount(), 0);
    // The object fetched before the reset is the one set back, so a host holding it sees the crc
    // go from 3 to 0.
    EXPECT_EQ(meta->GetLastCrc(), 0u);
}

TEST_F(ChallengesTest, TheSameInstanceSurvivesARebuildWhileItsInstanceIdStays)
{
    StoreChallenges(R"({"active":{"5":{"referenceId":"run","hash":5,"instanceId":1,"description":{}}}})");
    // Holding this reference keeps the first instance alive, so its address cannot be reused and
    // the pointer comparisons below are meaningful.
    StrongPtr<ChallengeInstance> first = Active(5);
    ASSERT_TRUE(first);
    StoreChallenges(
        R"({"active":{"5":{"referenceId":"run","hash":5,"instanceId":1,"description":{},"ts":9}}})");
    // Only "ts" differs and instanceId is still 1, so the instance is read again in place.
    EXPECT_EQ(Active(5).Get(), first.Get());
    StoreChallenges(R"({"active":{"5":{"referenceId":"run","hash":5,"instanceId":2,"description":{}}}})");
    ASSERT_TRUE(Active(5));
    // The hash is the same but instanceId went from 1 to 2: this is another taking on of the
    // challenge and gets a new object.
    EXPECT_NE(Active(5).Get(), first.Get());
    EXPECT_EQ(Active(5)->GetInstanceId(), 2);
}

TEST_F(ChallengesTest, RewardsAndSponsorsAreKeptByIdAndShownWhenUsable)
{
    StoreChallenges(R"({"active":{"5":{"referenceId":"run","hash":5,"description":{},
        "sponsors":[{"id":"s1","provider":"p","image":{"icon":"http://x/i.png","small":"http://x/s.png"}},
                    {"id":"s2","provider":"p","confirmed":true}],
        "rewards":[{"id":"r1","provider":"beintoo","rewards":{"coins":5,"":3,"name":"x","gems":true},"expireUTC":0},
                   {"id":"r2","provider":"beintoo"},{"id":""},7]}}})");
    StrongPtr<ChallengeInstance> instance = Active(5);
    ASSERT_TRUE(instance);
    // s1 waits for its images; s2 came confirmed.
    EXPECT_EQ(instance->GetRewardCount(), 3);
    EXPECT_EQ(instance->GetHiddenSponsorCount(), 1u);
    StrongPtr<Aerie::IReward> r1 = StrongPtr<Aerie::IReward>::Adopt(instance->FindReward("beintoo", "r1"));
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->GetType(), Aerie::REWARDTYPE_REWARD);
    // Of the four members only "coins" and "gems" count: the empty name is skipped and "x" is no
    // amount. True counts as 1.
    ASSERT_EQ(r1->GetRewardCount(), 2u);
    int32_t count = 0;
    EXPECT_STREQ(r1->GetRewardAt(0, &count), "coins");
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(r1->GetRewardAmount("gems", &count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(r1->GetRewardAmount("name", &count));
    EXPECT_EQ(instance->FindReward(nullptr, "r1"), nullptr);
    EXPECT_EQ(instance->FindReward("beintoo", nullptr), nullptr);
    StrongPtr<Aerie::IReward> s2 = StrongPtr<Aerie::IReward>::Adopt(instance->FindReward("p", "s2"));
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->GetType(), Aerie::REWARDTYPE_SPONSOR);

    // Only "rewards" [r1] now: the sponsors go, r1 is the same record, read again.
    StoreChallenges(R"({"active":{"5":{"referenceId":"run","hash":5,"description":{},
        "rewards":[{"id":"r1","provider":"beintoo","rewards":{"coins":5}}]}}})");
    // Neither text has an instanceId, so both read as -1 and the instance stays.
    EXPECT_EQ(Active(5).Get(), instance.Get());
    ASSERT_EQ(instance->GetRewardCount(), 1);
    EXPECT_EQ(instance->GetRecordCount(), 1u);
    StrongPtr<Aerie::IReward> again = StrongPtr<Aerie::IReward>::Adopt(instance->GetReward(0));
    EXPECT_EQ(again.Get(), r1.Get());
    // "gems" is gone: reading a record again replaces its amounts and does not merge them.
    EXPECT_EQ(r1->GetRewardCount(), 1u);
    EXPECT_EQ(instance->GetReward(1), nullptr);
    EXPECT_EQ(instance->GetReward(-1), nullptr);
}

// Keeps the events in the order they came. The id is copied into the text, so no reference to the
// reward is needed later.
class SponsorRecorder : public Aerie::IChallengeInstanceListener
{
public:
    void OnSponsorAvailable(ChallengeInstance*) override { m_events.push_back("available"); }
    void OnSponsorExpired(ChallengeInstance*, Aerie::IReward* reward) override
    {
        m_events.push_back(std::string("expired ") + reward->GetId());
    }
    std::vector<std::string> m_events;
};

TEST_F(ChallengesTest, UnusableImagesAndExpiredOffersCancelTheSponsors)
{
    const struct
    {
        // An empty event means the sponsor is cancelled without any report to the listener; only
        // an expired offer is reported.
        const char* sponsor;
        const char* event;
    } cases[] = {
        // Extensions are compared as written.
        {R"({"id":"s","image":{"icon":"http://x/i.PNG","small":"http://x/s.png"}})", ""},
        // The last "." before the last "/" is no extension; no "/" at all neither.
        {R"({"id":"s","image":{"icon":"http://x.y/icon","small":"http://x/s.png"}})", ""},
        {R"({"id":"s","image":{"icon":"icon.png","small":"http://x/s.png"}})", ""},
        {R"({"id":"s","expireUTC":1,"confirmed":true})", "expired s"},
    };
    uint32_t hash = 100;
    for (const auto& c : cases)
    {
        // A new hash per row gives each its own instance, so no records or listeners carry over
        // from the row before.
        ++hash;
        const std::string key = std::to_string(hash);
        const std::string json = R"({"active":{")" + key + R"(":{"referenceId":"run","hash":)" + key +
                                 R"(,"description":{},"sponsors":[)" + c.sponsor + "]}}}";
        StoreChallenges(json.c_str());
        StrongPtr<ChallengeInstance> instance = Active(hash);
        ASSERT_TRUE(instance) << c.sponsor;
        StrongPtr<SponsorRecorder> recorder(new SponsorRecorder());
        instance->AddListener(recorder.Get());
        // Batches of earlier rows stay in the log, so only the growth by one is checked.
        const size_t before = Logged().size();
        m_challenges->CheckSponsors();
        const std::vector<std::vector<std::string>> logged = Logged();
        ASSERT_EQ(logged.size(), before + 1) << c.sponsor;
        EXPECT_NE(logged.back()[0].find(R"("op":"cancelSponsors")"), std::string::npos) << logged.back()[0];
        EXPECT_EQ(instance->GetRecordCount(), 0u) << c.sponsor;
        EXPECT_EQ(instance->GetRewardCount(), 0) << c.sponsor;
        EXPECT_EQ(recorder->m_events,
                  *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{})
            << c.sponsor;
        // Nothing left to check until the service sends the lists again.
        m_challenges->CheckSponsors();
        EXPECT_EQ(Logged().size(), before + 1);
    }
}

// A time that stands still. With a running clock, the offer expiring exactly at "now" could
// already be past by the time it is checked.
int64_t FixedClock(void*)
{
    return 2000000000;
}

TEST_F(ChallengesTest, OffersExpireOnlyOnceTheServerClockIsPastThem)
{
    Aerie::SetDeviceClock(&FixedClock, nullptr);
    const uint32_t now = m_client->GetServerTime();
    const struct
    {
        uint32_t expiry;
        // The limit itself is still valid: an expiry equal to the server time stays, one less is
        // expired. 0 means the offer has no expiry, although it is smaller than any current time.
        bool expires;
    } cases[] = {{0, false}, {now, false}, {now + 1, false}, {now - 1, true}};
    uint32_t hash = 200;
    for (const auto& c : cases)
    {
        ++hash;
        const std::string key = std::to_string(hash);
        const std::string json = R"({"active":{")" + key + R"(":{"referenceId":"run","hash":)" + key +
                                 R"(,"description":{},"sponsors":[{"id":"s","confirmed":true,"expireUTC":)" +
                                 std::to_string(c.expiry) + "}]}}}";
        StoreChallenges(json.c_str());
        StrongPtr<ChallengeInstance> instance = Active(hash);
        ASSERT_TRUE(instance);
        StrongPtr<SponsorRecorder> recorder(new SponsorRecorder());
        instance->AddListener(recorder.Get());
        m_challenges->CheckSponsors();
        EXPECT_EQ(recorder->m_events.size(), c.expires ? 1u : 0u) << c.expiry << " at " << now;
        // The sponsor is confirmed and so shown from the start; the count drops to 0 only when it
        // expires.
        EXPECT_EQ(instance->GetRewardCount(), c.expires ? 0 : 1) << c.expiry;
    }
    // The clock is set outside the fixture, so it has to be put back here or later tests would run
    // on the fixed time.
    Aerie::SetDeviceClock(nullptr, nullptr);
}

TEST_F(ChallengesTest, APlainRewardWithAnUnsupportedImageStillCancels)
{
    // The cancel reaches the instance, which leaves plain rewards alone.
    StoreChallenges(R"({"active":{"5":{"referenceId":"run","hash":5,"description":{},
        "rewards":[{"id":"r","image":{"icon":"http://x/i.gif"}}],
        "sponsors":[{"id":"s","expireUTC":4000000000}]}}})");
    StrongPtr<ChallengeInstance> instance = Active(5);
    m_challenges->CheckSponsors();
    // The plain reward stays shown despite its .gif image, the sponsor stays hidden, and no
    // operation is logged.
    EXPECT_EQ(instance->GetRewardCount(), 1);
    EXPECT_EQ(instance->GetHiddenSponsorCount(), 1u);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ChallengesTest, ProgressChangesTravelAsOneBatch)
{
    StoreChallenges(R"({"active":{
        "5":{"referenceId":"run","hash":5,"description":{},"progress":{"crc":0,"data":{"n":1},"meta":null}},
        "6":{"referenceId":"run","hash":6,"description":{}}}})");
    // Loading progress is not a change, so there is nothing to collect.
    EXPECT_FALSE(m_challenges->CollectProgressTransactions());
    StrongPtr<Aerie::CloudObject> progress =
        StrongPtr<Aerie::CloudObject>::Adopt(Active(5)->GetProgressObject());
    StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(progress->GetValue());
    // The operation addresses the member inside the object's own value, so that value is held
    // while it runs.
    ASSERT_TRUE(progress->Atomic(&(*value)["n"], Aerie::CLOUDOPERATION_ADD, int32_t{2}));
    StrongPtr<Aerie::TransactionBatch> batch = m_challenges->CollectProgressTransactions();
    ASSERT_TRUE(batch);
    // Only challenge 5 was changed; 6 adds nothing to the batch.
    ASSERT_EQ(batch->GetTransactions().size(), 1u);
    JsonValue entry;
    batch->GetTransactions()[0]->Write(&entry);
    EXPECT_NE(ToText(entry).find("challengeProgress"), std::string::npos) << ToText(entry);
    // What was collected once is not handed out again.
    EXPECT_FALSE(m_challenges->CollectProgressTransactions());
}

} // namespace

namespace
{

// Writes an operation, reads it into a second one and writes that: equal texts mean nothing was
// lost. The copy that was read, not the original, is then applied.
TEST(ChallengeTransactionTest, AConfirmationKeepsItsSponsorThroughTheLog)
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "gr");
    for (const char* op : {"confirmSponsors", "cancelSponsors"})
    {
        StrongPtr<Aerie::ChallengeTransaction> written(new Aerie::ChallengeTransaction(client.Get()));
        written->SetSponsor("run", 7, op, "s1");
        JsonValue entry;
        written->Write(&entry);
        StrongPtr<Aerie::ChallengeTransaction> read(new Aerie::ChallengeTransaction(client.Get()));
        read->Read(&entry);
        JsonValue again;
        read->Write(&again);
        EXPECT_EQ(ToText(again), ToText(entry)) << op;
        // The named sponsor is second in the list, so code that took the first entry instead of
        // matching the id would fail. The data is made anew for each operation.
        JsonValue data = Parse(R"({"challenges":{"active":{"7":{"sponsors":[{"id":"s0"},{"id":"s1"}]}}}})");
        int32_t bits = 0;
        ASSERT_TRUE(read->Apply(&data, &bits)) << op;
        // Confirming must set the flag on s1; after a cancel the same path must read as false.
        EXPECT_EQ(std::string(op) == "confirmSponsors",
                  data["challenges"]["active"]["7"]["sponsors"][1]["confirmed"].AsBool())
            << ToText(data);
    }
}

} // namespace
