#include "online/client/state/transaction_batch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/record_transactions.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::Transaction;
using Aerie::TransactionBatch;

// Adopt takes over the string object that ToString hands out, and the result is copied from it
// before it is released.
std::string ToText(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

JsonValue Parse(const char* text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// Records every call in one shared journal; "fail" in its name makes its Apply fail. Its Apply
// appends its name to the data's "trail", so a revert that is skipped or doubled shows in the data.
std::vector<std::string>* g_journal = nullptr;

class RecordingTransaction : public Transaction
{
public:
    explicit RecordingTransaction(Aerie::Client* owner) : Transaction(owner) {}
    // The call is journalled before the failure check, so a failed attempt still shows, but it
    // touches neither the trail nor the change bits.
    bool Apply(IValue* userData, int32_t* changeBits) override
    {
        g_journal->push_back("apply " + m_name);
        if (m_name.find("fail") != std::string::npos)
            return false;
        (*userData)["trail"].PushBack(m_name.c_str());
        *changeBits |= m_bits;
        return true;
    }
    void Revert(IValue* userData) override
    {
        g_journal->push_back("revert " + m_name);
        (*userData)["trail"].PopBack();
        // An emptied trail has to go as well, or reverting the only operation would leave a
        // "trail" member that was not there before.
        if ((*userData)["trail"].Size() == 0)
            userData->RemoveMember("trail");
    }
    void Read(IValue* entry) override
    {
        m_name = (*entry)["name"].AsString("");
        m_bits = (*entry)["bits"].AsInt();
    }
    void Write(IValue* entry) override
    {
        (*entry)["type"] = "recording";
        (*entry)["name"] = m_name.c_str();
    }
    // Turns the call into one line, such as "result B ok {"x":2}", with "none" for a null result.
    void OnResult(bool success, IValue* result) override
    {
        g_journal->push_back("result " + m_name + (success ? " ok " : " failed ") +
                             (result ? ToText(*result) : std::string("none")));
    }
    bool IsUrgent() const override { return m_name == "urgent"; }

private:
    std::string m_name;
    int32_t m_bits = 0;
};

Transaction* MakeRecording(Aerie::Client* owner)
{
    return new RecordingTransaction(owner);
}

class Batches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_journal = &m_journal;
        // Read looks the type up by name in this shared registry, so it has to be there before a
        // test parses a "recording" entry.
        Aerie::RegisterCloudOperationType(Transaction::GetFactories(), "recording", &MakeRecording);
    }
    void TearDown() override
    {
        // The registry outlives the fixture, so the entry is taken out again for the tests that
        // follow.
        Transaction::GetFactories().erase("recording");
        g_journal = nullptr;
    }

    // A batch read from entries of the test's own type: {"name", "bits"}.
    StrongPtr<TransactionBatch> Make(const std::vector<std::pair<const char*, int32_t>>& operations)
    {
        StrongPtr<TransactionBatch> batch = new TransactionBatch(nullptr, false);
        for (const auto& [name, bits] : operations)
            batch->AddTransaction(Add(name, bits));
        return batch;
    }
    // The name and bits are private, so they are set through Read, the same way a stored entry
    // would set them.
    static Transaction* Add(const char* name, int32_t bits)
    {
        Transaction* transaction = new RecordingTransaction(nullptr);
        JsonValue entry;
        entry["name"] = name;
        entry["bits"] = bits;
        transaction->Read(&entry);
        return transaction;
    }

    // GoogleTest builds a new fixture for each test, so the journal starts empty every time.
    std::vector<std::string> m_journal;
};

TEST_F(Batches, AFailureRevertsWhatCameBeforeItLastFirst)
{
    StrongPtr<TransactionBatch> batch = Make({{"A", 1}, {"B", 2}, {"C fail", 4}});
    JsonValue data = Parse(R"({"bank":{"gold":{"qty":5}}})");
    const std::string before = ToText(data);
    EXPECT_FALSE(batch->Apply(&data));
    EXPECT_EQ(batch->GetChangeBits(), 0);
    EXPECT_EQ(ToText(data), before);
    // C itself is not reverted, since its Apply failed and changed nothing; B goes before A
    // because PopBack takes the last name off the trail.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"apply A", "apply B", "apply C fail", "revert B", "revert A"}));

    StrongPtr<TransactionBatch> good = Make({{"A", 1}, {"B", 8}});
    EXPECT_TRUE(good->Apply(&data));
    // The bits of all operations are combined: 1 | 8 = 9.
    EXPECT_EQ(good->GetChangeBits(), 9);
}

TEST_F(Batches, ApplyRemainingAppliesOnlyWhatIsNew)
{
    StrongPtr<TransactionBatch> batch = Make({{"A", 1}});
    JsonValue data;
    EXPECT_TRUE(batch->ApplyRemaining(&data, false));
    batch->AddTransaction(Add("B", 2));
    EXPECT_TRUE(batch->ApplyRemaining(&data, false));
    // Applying A a second time would have given ["A","A","B"].
    EXPECT_EQ(ToText(data), R"({"trail":["A","B"]})");
    EXPECT_EQ(batch->GetChangeBits(), 3);

    JsonValue fresh;
    // With true the batch starts again from its first operation, as needed for data that has seen
    // none of them.
    EXPECT_TRUE(batch->ApplyRemaining(&fresh, true));
    EXPECT_EQ(ToText(fresh), R"({"trail":["A","B"]})");

    // A failure reverts the earlier calls' operations as well.
    batch->AddTransaction(Add("C fail", 4));
    // Drops the earlier apply lines so that the journal holds the failing call alone.
    m_journal.clear();
    EXPECT_FALSE(batch->ApplyRemaining(&fresh, false));
    EXPECT_EQ(m_journal, (std::vector<std::string>{"apply C fail", "revert B", "revert A"}));
    EXPECT_EQ(ToText(fresh), "{}");
    EXPECT_EQ(batch->GetChangeBits(), 0);
    EXPECT_EQ(batch->GetAppliedCount(), 0u);
}

// An object's keys are positions in the batch: "1" reaches B, A has no entry and gets none, and
// "5" matches no operation and is ignored. An array is not matched by position, so both operations
// are told none even though it has two elements.
TEST_F(Batches, ResultsGoToTheOperationByPosition)
{
    struct Case
    {
        const char* results;
        bool success;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {R"({"1":{"x":2},"5":1})", true, {"result A ok none", "result B ok {\"x\":2}"}},
        {R"([{"x":1},{"x":2}])", false, {"result A failed none", "result B failed none"}},
        {nullptr, true, {"result A ok none", "result B ok none"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.results ? c.results : "null");
        StrongPtr<TransactionBatch> batch = Make({{"A", 0}, {"B", 0}});
        // The cases share one fixture, so the lines of the previous case must go first.
        m_journal.clear();
        JsonValue results;
        if (c.results)
            results = Parse(c.results);
        batch->ProcessResults(c.success, c.results ? &results : nullptr);
        EXPECT_EQ(m_journal, c.told);
    }
}

TEST_F(Batches, ReadSkipsWhatIsNotAnOperationAndKeepsTheRest)
{
    JsonValue entry = Parse(R"({"transactionals":[5,{"name":"no type"},{"type":null},{"type":"nonesuch"},
        {"type":"recording","name":"A"},{"type":"recording","name":"urgent"}],"id":3,"clock":7,"resetCount":2})");
    TransactionBatch batch(nullptr, false);
    batch.Read(&entry);
    // Four entries are dropped: a number, one without a type, one with a null type and one with an
    // unregistered type. The two after them are still read.
    ASSERT_EQ(batch.GetTransactions().size(), 2u);
    EXPECT_EQ(batch.GetTransactions()[0]->GetBatch(), &batch);
    // One urgent operation is enough to make the whole batch urgent.
    EXPECT_TRUE(batch.IsUrgent());
    EXPECT_EQ(batch.GetId(), 3u);
    EXPECT_EQ(batch.GetClock(), 7u);
    EXPECT_EQ(batch.GetResetCount(), 2u);

    JsonValue written;
    batch.Write(&written);
    EXPECT_EQ(ToText(written), ToText(Parse(R"({"transactionals":[{"type":"recording","name":"A"},
        {"type":"recording","name":"urgent"}],"id":3,"clock":7,"resetCount":2})")));
    // Text can't show the number's type, so the clock is checked separately for staying unsigned.
    EXPECT_EQ(static_cast<JsonValue*>(written.GetObjectMember("clock"))->GetType(), Aerie::JsonType_UInt);
}

TEST_F(Batches, AnEmptyBatchWritesNothingForSync)
{
    TransactionBatch empty(nullptr, false);
    JsonValue entry;
    EXPECT_FALSE(empty.WriteForSync(&entry));
    // Write still produces an entry where WriteForSync declines: the list stays null, and the id
    // and reset count are left out.
    empty.Write(&entry);
    EXPECT_EQ(ToText(entry), R"({"transactionals":null,"clock":0})");
}

// Real operations in one batch: the clipped and rounded ones come back exactly when a later one fails.
TEST_F(Batches, AFailedBatchLeavesBalancesAsTheyWere)
{
    TransactionBatch batch(nullptr, false);
    const char* entries[] = {
        R"({"type":"bank","obj":"gold","op":"addC","value":-10.0})",
        R"({"type":"bank","obj":"gems","op":"add","value":0.5})",
        R"({"type":"inventory","obj":"sword","op":"addC","value":-5})",
        R"({"type":"inventory","obj":"shield","op":"add","value":1})",
        R"({"type":"challenge","obj":7,"op":"complete"})",
        R"({"type":"achievement","obj":"a","op":"set","value":1})",
    };
    JsonValue list;
    for (const char* text : entries)
        list.PushBack(Parse(text));
    JsonValue entry;
    entry["transactionals"].Assign(list);
    // Read drops unregistered types, so registration has to come first; the count of six below
    // would catch a missing one.
    Aerie::RegisterCloudOperationTypes();
    batch.Read(&entry);
    ASSERT_EQ(batch.GetTransactions().size(), 6u);
    JsonValue data = Parse(R"({"bank":{"gold":{"qty":5},"gems":{"qty":1}},"inventory":{"sword":{"count":2}},
        "challenges":{"active":{"7":{"rewards":[]}}},"achievements":{"a":{"progress":4}}})");
    // The data covers different starting points: gold 5 with -10 and sword 2 with -5 would go
    // below zero, gems gets a fraction, and shield does not exist yet, so its entry must vanish
    // again.
    const std::string before = ToText(data);
    EXPECT_FALSE(batch.Apply(&data));
    EXPECT_EQ(ToText(data), before);
}

TEST(Registry, NamesAndReplacement)
{
    Aerie::TransactionFactories factories;
    EXPECT_EQ(Transaction::Create(factories, "bank", nullptr), nullptr);
    Aerie::RegisterCloudOperationType(factories, "x", &MakeRecording);
    // Registering a name again replaces its factory: the object made below writes "bank", not
    // "recording".
    Aerie::RegisterCloudOperationType(factories, "x", [](Aerie::Client* owner) -> Transaction* {
        return new Aerie::BankTransaction(owner);
    });
    StrongPtr<Transaction> made = Transaction::Create(factories, "x", nullptr);
    ASSERT_TRUE(made);
    JsonValue entry;
    made->Write(&entry);
    EXPECT_STREQ(entry["type"].AsString(""), "bank");
    // The caller's pointer holds the only reference, so nothing else keeps the new operation
    // alive.
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(Transaction::Create(factories, nullptr, nullptr), nullptr);
}

// The client registers the types itself: nothing else in a program that links the library need.
TEST(Registry, TheClientRegistersEveryType)
{
    // Earlier tests may have filled the shared registry; once it is emptied, every type found
    // below was registered while the client was created.
    Transaction::GetFactories().clear();
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform = new Aerie::Testing::ScriptedPlatform();
    Aerie::ClientSettings settings;
    settings.m_gameFamily = "runner";
    StrongPtr<Aerie::Client> client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
    for (const char* name : {"achievement", "bank", "challenge", "challengeSystemMeta", "challengeProgress",
                             "inventory", "skytrailMigration", "metaData", "migration", "reason", "clearData", "iap",
                             "cloudObject", "marker", "msg", "deleteNotification"})
    {
        StrongPtr<Transaction> made = Transaction::Create(Transaction::GetFactories(), name, client.Get());
        ASSERT_TRUE(made) << name;
        JsonValue entry;
        made->Write(&entry);
        // Writing the type back catches a name that is tied to the wrong class, which a non-null
        // check would miss.
        EXPECT_STREQ(entry["type"].AsString(""), name);
    }
}

// A trailing dot adds no part, while a leading or doubled dot gives an empty one. The last key is
// appended whole, so "x.y" stays one part, and an empty path adds nothing before it.
TEST(ValuePaths, SplitAndResolve)
{
    struct Case
    {
        const char* path;
        const char* lastKey;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a.b", nullptr, {"a", "b"}},
        {"a.b.", nullptr, {"a", "b"}},
        {"a..b", nullptr, {"a", "", "b"}},
        {".a", nullptr, {"", "a"}},
        {"", nullptr, {}},
        {"achievements", "x.y", {"achievements", "x.y"}},
        {"", "k", {"k"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Aerie::SplitValuePath(c.path, c.lastKey), c.parts) << c.path;

    JsonValue root = Parse(R"({"a":{"b":1}})");
    EXPECT_EQ(Aerie::ResolveValuePath(&root, "", nullptr), &root);
    EXPECT_EQ(Aerie::ResolveValuePath(&root, "a.b", nullptr)->AsInt(), 1);
    // Resolving creates what is missing: the number 1 at "a.b" gives way to an object holding a
    // null "c". The call matters for that change, not for its return value.
    Aerie::ResolveValuePath(&root, "a.b.c", nullptr);
    EXPECT_EQ(ToText(root), R"({"a":{"b":{"c":null}}})");
}

} // namespace
