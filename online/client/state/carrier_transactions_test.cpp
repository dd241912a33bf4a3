/*
 * Checks the stored operations from the outside: each test builds an operation from its JSON entry
 * through the factory table, as a reader of stored entries would, and then applies it or writes it
 * back. Results are compared as JSON text, so an extra member or a wrong number type shows up as
 * well as a wrong amount. There is no client behind the operations, which fixes the program time
 * at 0 and makes every achievement unknown. A new operation type is covered by adding a row to the
 * apply table and an entry to the round-trip list.
 */
#include "online/client/state/carrier_transactions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::Transaction;

std::string ToText(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

JsonValue Parse(const char* text)
{
    JsonValue value;
    // EXPECT records the bad text and carries on, so a mistyped row also shows up in the
    // comparisons that follow.
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// Expected text goes through the same parser and writer as the actual data, so spacing in a row
// does not matter.
std::string Normal(const char* text)
{
    return ToText(Parse(text));
}

// The result is null when no operation could be created for the type, so callers assert on it
// before use.
StrongPtr<Transaction> FromEntry(const char* entryText)
{
    // Registration must come before Create looks up the type. It runs for every entry, so it has
    // to tolerate being repeated.
    Aerie::RegisterCloudOperationTypes();
    JsonValue entry = Parse(entryText);
    StrongPtr<Transaction> transaction =
        Transaction::Create(Transaction::GetFactories(), entry["type"].AsString(""), nullptr);
    if (transaction)
        transaction->Read(&entry);
    return transaction;
}

// One case: the entry to apply, the data before and after, and what Apply must return and report.
struct Row
{
    const char* name;
    const char* entry;
    const char* before;
    // False does not imply unchanged data: a failing migration keeps the sections it finished, so
    // such rows still spell out their result in after.
    bool applies;
    // The exact set of change bits. In these rows achievements count 1, the bank 2, challenges 4
    // and the inventory 8, so the migration that creates an achievement and an item expects 9.
    int32_t bits;
    const char* after; // null: the data must be as it was
};

// Without an owner the programs run at time 0, so a touch stamps 0 - base.
TEST(CarrierTransactions, ApplyTable)
{
    // In the failing migration row, gold becomes 10 + 3 = 13 before the item total -5 + 2 = -3
    // stops it, so the row expects false, bit 2 and the new balance together.
    const Row rows[] = {
        {"migration adds the unsynchronised difference",
         R"({"type":"migration","value":{"bank":{"currencies":{"gold":{"qty":3,"differenceSinceLastSync":-1}}}}})",
         R"({"bank":{"gold":{"qty":10}}})", true, 2, R"({"bank":{"gold":{"qty":12}}})"},
        {"migration creates records",
         R"({"type":"migration","value":{"achievementProgress":{"items":{"a":{"progress":2}}},"inventory":{"items":{"s":{"count":1}}}}})",
         "{}", true, 9,
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":2}},"inventory":{"s":{"catalogueId":"s","ts":0,"count":1}}})"},
        {"migration with a negative inventory total fails and keeps what it did before",
         R"({"type":"migration","value":{"bank":{"currencies":{"gold":{"qty":3}}},"inventory":{"items":{"s":{"count":-5}}}}})",
         R"({"bank":{"gold":{"qty":10}},"inventory":{"s":{"count":2}}})", false, 2,
         R"({"bank":{"gold":{"qty":13}},"inventory":{"s":{"count":2}}})"},
        {"skytrailMigration of an unknown achievement only creates it",
         R"({"type":"skytrailMigration","value":{"achievements":{"a1":1,"a2":null}}})",
         R"({"achievements":{"a3":{"progress":4}}})", true, 1,
         R"({"achievements":{"a3":{"progress":4},"a1":{"achievementId":"a1","ts":0,"progress":0}}})"},
        {"skytrailMigration keeps a larger balance and raises a smaller one",
         R"({"type":"skytrailMigration","value":{"currency":{"gold":5,"gems":2.5}}})",
         R"({"bank":{"gold":{"qty":9},"gems":{"qty":1}}})", true, 2,
         R"({"bank":{"gold":{"qty":9},"gems":{"qty":2}}})"},
        {"skytrailMigration with fewer items than the user has fails and keeps what it did before",
         R"({"type":"skytrailMigration","value":{"currency":{"gold":50},"items":{"sword":1}}})",
         R"({"bank":{"gold":{"qty":9}},"inventory":{"sword":{"count":2}}})", false, 2,
         R"({"bank":{"gold":{"qty":50}},"inventory":{"sword":{"count":2}}})"},
        {"a migration of something that is not an object does nothing", R"({"type":"migration","value":[1]})",
         R"({"x":1})", true, 0, R"({"x":1})"},
        {"cloudObject runs on the owner's object",
         R"({"type":"cloudObject","obj":["u1","save"],"op":"update","value":[20,"coins",5]})",
         R"({"cloudObjectData":{"u1":{"save":{"data":{"coins":10},"meta":{"~":0}}}}})", true, 0,
         R"({"cloudObjectData":{"u1":{"save":{"data":{"coins":15},"meta":{"~":0,"coins":0}}}}})"},
        {"a dotted object name is a nested path",
         R"({"type":"cloudObject","obj":["u1","a.b"],"op":"update","value":[20,"n",1]})", "{}", true, 0,
         R"({"cloudObjectData":{"u1":{"a":{"b":{"data":{"n":1},"meta":{"~":null,"n":0}}}}}})"},
        {"a failing program still succeeds",
         R"({"type":"cloudObject","obj":["u1","s"],"op":"update","value":[1]})", "{}", true, 0,
         R"({"cloudObjectData":{"u1":{"s":{"data":null,"meta":{"~":null}}}}})"},
        {"challengeProgress on an active challenge",
         R"({"type":"challengeProgress","obj":["u1","7"],"op":"update","value":[20,"p",1]})",
         R"({"challenges":{"active":{"7":{"hash":7}}}})", true, 4,
         R"({"challenges":{"active":{"7":{"hash":7,"progress":{"data":{"p":1},"meta":{"~":null,"p":0}}}}}})"},
        {"challengeProgress on a complete challenge",
         R"({"type":"challengeProgress","obj":["u1","7"],"op":"update","value":[20,"p",1]})",
         R"({"challenges":{"active":{"7":null},"complete":{"7":{}}}})", true, 4,
         R"({"challenges":{"active":{"7":null},"complete":{"7":{"progress":{"data":{"p":1},"meta":{"~":null,"p":0}}}}}})"},
        {"challengeProgress on no challenge fails and adds nothing",
         R"({"type":"challengeProgress","obj":["u1","8"],"op":"update","value":[20,"p",1]})",
         R"({"challenges":{"active":{}}})", false, 0, nullptr},
        {"challengeSystemMeta", R"({"type":"challengeSystemMeta","obj":["",""],"op":"update","value":[41,"l",1]})",
         "{}", true, 4, R"({"challenges":{"meta":{"data":{"l":[1]},"meta":{"~":null,"l":0}}}})"},
        {"reason, iap and marker leave the data alone", R"({"type":"reason","value":"r"})", R"({"x":1})", true, 0,
         R"({"x":1})"},
        {"iap", R"({"type":"iap","obj":"store"})", R"({"x":1})", true, 0, R"({"x":1})"},
        {"marker", R"({"type":"marker"})", R"({"x":1})", true, 0, R"({"x":1})"},
    };
    for (const Row& row : rows)
    {
        // Adds the row's name to any failure below, since all rows share the same assertions.
        SCOPED_TRACE(row.name);
        StrongPtr<Transaction> transaction = FromEntry(row.entry);
        // ASSERT leaves the whole test, because the next steps would dereference null; later rows
        // are then not run.
        ASSERT_TRUE(transaction);
        JsonValue data = Parse(row.before);
        // Taken before Apply, which changes the data in place.
        const std::string before = ToText(data);
        // Fresh for each row, because Apply only adds bits and would otherwise carry over those of
        // the row before.
        int32_t bits = 0;
        EXPECT_EQ(transaction->Apply(&data, &bits), row.applies);
        EXPECT_EQ(bits, row.bits);
        // With no expected text the data must match its earlier text exactly, which also catches
        // an empty record added by a lookup that failed.
        EXPECT_EQ(ToText(data), row.after != nullptr ? Normal(row.after) : before);
    }
}

TEST(CarrierTransactions, ReplaceUserIdMovesTheProgram)
{
    StrongPtr<Transaction> transaction =
        FromEntry(R"({"type":"cloudObject","obj":["u1","save"],"op":"update","value":[20,"coins",5]})");
    // The owner is u1, so this call must do nothing. If it renamed regardless, the owner would be
    // u9, the next call would not match and the coins would land under u9.
    transaction->ReplaceUserId("u0", "u9");
    transaction->ReplaceUserId("u1", "u2");
    // Starts as null, so Apply has to build the whole path, and the 5 coins are added to nothing.
    JsonValue data;
    ASSERT_TRUE(transaction->Apply(&data, nullptr));
    EXPECT_EQ(data["cloudObjectData"]["u2"]["save"]["data"]["coins"].AsInt(), 5);
    // The old owner must not even get an empty record.
    EXPECT_FALSE(data["cloudObjectData"].HasMember("u1"));
}

TEST(CarrierTransactions, EntriesRoundTrip)
{
    // Each entry is in the full form that Write produces, such as the "op" of a purchase, because
    // the output must match it exactly. "take" does not appear, as WriteLogOnly adds it and Write
    // does not.
    const char* entries[] = {
        R"({"type":"migration","value":{"bank":{"currencies":{"g":{"qty":1}}}}})",
        R"({"type":"skytrailMigration","value":{"items":{"s":1}}})",
        R"({"type":"cloudObject","obj":["u1","save"],"op":"update","value":[0,"a",20,"b",1,2,1]})",
        R"({"type":"challengeProgress","obj":["u1","7"],"op":"update","value":[41,"l",1]})",
        R"({"type":"challengeSystemMeta","obj":["u1","meta"],"op":"update","value":[]})",
        R"({"type":"reason","value":"a restored reason keeps its text"})",
        R"({"type":"iap","obj":"store","op":"purchase","value":{"catalogueId":"c","transactionIdentifier":"t","transactionReceipt":"r"}})",
        R"({"type":"marker"})",
    };
    for (const char* text : entries)
    {
        SCOPED_TRACE(text);
        StrongPtr<Transaction> transaction = FromEntry(text);
        ASSERT_TRUE(transaction);
        JsonValue entry;
        transaction->Write(&entry);
        EXPECT_EQ(ToText(entry), Normal(text));
    }
    // Urgency belongs to the type, so an entry without a store or receipt is enough to show it.
    EXPECT_TRUE(FromEntry(R"({"type":"iap"})")->IsUrgent());
    EXPECT_FALSE(FromEntry(R"({"type":"marker"})")->IsUrgent());
}

} // namespace
