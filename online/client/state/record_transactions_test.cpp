/*
 * These tests turn JSON operation entries into transactions, apply them to small user data
 * documents and compare the outcome as serialised text. Most cases are table rows that go through
 * one runner, which checks the result, the change bits, the data after Apply and, where the row
 * asks for it, the data after Revert. The remaining tests write transactions back to JSON, to
 * check what Apply records and what Read keeps or skips. Transactions are made through the
 * registered factories with a null client, so only behaviour that needs no client is exercised
 * here.
 */
#include "online/client/state/record_transactions.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/state/transaction_batch.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::Transaction;

// The text is copied into a std::string because the serialised string is held only by the local
// pointer, which goes away on return.
std::string ToText(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

JsonValue Parse(const char* text)
{
    JsonValue value;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. A malformed fixture is reported with its text and the test carries on with
    // whatever the parse left.
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// A normalised text: the same members in the writer's own order, whatever order the fixture used.
std::string Normal(const char* text)
{
    return ToText(Parse(text));
}

// Builds an operation the way a stored entry is turned back into one: the "type" member picks the
// factory, then Read fills in the rest. The entry must have a "type" member, since it is
// dereferenced without a check. A null result is possible, so callers assert on it where the type
// itself is under test.
StrongPtr<Transaction> FromEntry(const char* entryText)
{
    // Registered on every call, so that a test can run alone or in any order without depending on
    // an earlier one.
    Aerie::RegisterCloudOperationTypes();
    JsonValue entry = Parse(entryText);
    IValue* type = entry.GetObjectMember("type");
    StrongPtr<Transaction> transaction =
        Transaction::Create(Transaction::GetFactories(), type->AsString(""), nullptr);
    if (transaction)
        transaction->Read(&entry);
    return transaction;
}

// A check of the JSON type at one place in the data after Apply. Text comparison cannot do this: a
// balance of 1 is written as 1 whether it is held as an integer or as a double, yet the bank rows
// expect one type when clipping and the other when flooring.
struct TypeCheck
{
    // One key per element rather than a dotted text, so a key that itself contains a dot, such as
    // "a.b", stays a single step.
    std::vector<std::string> path;
    Aerie::JsonType type;
};

// One case: an entry, the data it meets and what Apply must report and leave behind.
struct Row
{
    const char* name;
    const char* entry;
    const char* before;
    bool applies;
    int32_t bits;
    const char* after; // the data after Apply; for a failing Apply it must equal before
    std::vector<TypeCheck> types = {};
    // False for operations such as clearData and deleteNotification, which declare no Revert of
    // their own, so there is nothing to put back.
    bool reverts = true;
};

// Runs each row on its own transaction and its own data, so no row sees another's changes. A
// failed ASSERT returns from this function and skips the remaining rows, while a failed EXPECT
// lets them go on.
void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        StrongPtr<Transaction> transaction = FromEntry(row.entry);
        ASSERT_TRUE(transaction);
        JsonValue data = Parse(row.before);
        // Taken from the parsed data and not from the row's text, so spacing and member order in
        // the fixture do not matter. It is the reference both for a failing Apply and for Revert.
        const std::string beforeText = ToText(data);
        int32_t bits = 0;
        EXPECT_EQ(transaction->Apply(&data, &bits), row.applies);
        // The bits start at 0, so a failing row that expects 0 also proves that a refused
        // operation reports no change.
        EXPECT_EQ(bits, row.bits);
        // The choice also guards the null: failing rows give nullptr as their expected text, and
        // it must not reach the parser.
        EXPECT_EQ(ToText(data), row.applies ? Normal(row.after) : beforeText);
        for (const TypeCheck& check : row.types)
        {
            // The types are checked before Revert, because a record that Apply created is gone
            // afterwards.
            const IValue* value = Aerie::FindValuePath(&data, check.path, check.path.size());
            ASSERT_NE(value, nullptr) << check.path.back();
            EXPECT_EQ(static_cast<const JsonValue*>(value)->GetType(), check.type) << check.path.back();
        }
        if (row.applies && row.reverts)
        {
            transaction->Revert(&data);
            // The whole document is compared, so a section or record that Apply created and Revert
            // left behind fails here, even if it is empty.
            EXPECT_EQ(ToText(data), beforeText);
        }
    }
}

// "set" only raises progress: 5 over 7 fails, 9 over 7 succeeds. "add" treats a missing record as
// 0, so -3 fails and must not leave the section or record it would have needed. 5 + 2147483647
// would overflow, so the result stays at 2147483647. The "bump" rows show the order of the checks:
// with amount 0 an unknown op still succeeds without a change, with amount 1 it fails. An array in
// place of the section becomes an object keyed by index, and Revert must bring the array back.
TEST(RecordTransactions, AchievementProgress)
{
    RunRows({
        {"set below the progress fails", R"({"type":"achievement","obj":"a","op":"set","value":5})",
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":7}}})", false, 0, nullptr},
        {"set above the progress", R"({"type":"achievement","obj":"a","op":"set","value":9})",
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":7}}})", true, 1,
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":9}}})"},
        {"add below zero fails and leaves no record",
         R"({"type":"achievement","obj":"a","op":"add","value":-3})", R"({"achievements":{}})", false, 0,
         nullptr},
        {"add below zero on a missing section leaves no section",
         R"({"type":"achievement","obj":"a","op":"add","value":-3})", R"({})", false, 0, nullptr},
        {"add creates the record", R"({"type":"achievement","obj":"a.b","op":"add","value":4})", R"({})",
         true, 1, R"({"achievements":{"a.b":{"achievementId":"a.b","ts":0,"progress":4}}})",
         {{{"achievements", "a.b", "progress"}, Aerie::JsonType_Int}}},
        {"add saturates", R"({"type":"achievement","obj":"a","op":"add","value":2147483647})",
         R"({"achievements":{"a":{"progress":5}}})", true, 1,
         R"({"achievements":{"a":{"progress":2147483647}}})"},
        {"an unknown op fails and adds nothing", R"({"type":"achievement","obj":"a","op":"bump","value":1})",
         R"({"achievements":{}})", false, 0, nullptr},
        {"a zero amount does nothing", R"({"type":"achievement","obj":"a","op":"bump","value":0})",
         R"({"x":1})", true, 0, R"({"x":1})"},
        {"an empty id does nothing", R"({"type":"achievement","obj":"","op":"add","value":3})", R"({"x":1})",
         true, 0, R"({"x":1})"},
        {"a section of another type is reshaped and put back",
         R"({"type":"achievement","obj":"a","op":"add","value":1})", R"({"achievements":[1,2]})", true, 1,
         R"({"achievements":{"0":1,"1":2,"a":{"achievementId":"a","ts":0,"progress":1}}})"},
    });
}

// Apply notes the progress it found, 7, and Write adds it to the entry as "oldProgress". The null
// change bits pointer shows that a caller may decline them.
TEST(RecordTransactions, AchievementSetKeepsOldProgress)
{
    StrongPtr<Transaction> transaction = FromEntry(R"({"type":"achievement","obj":"a","op":"set","value":9})");
    JsonValue data = Parse(R"({"achievements":{"a":{"progress":7}}})");
    ASSERT_TRUE(transaction->Apply(&data, nullptr));
    JsonValue entry;
    transaction->Write(&entry);
    EXPECT_EQ(ToText(entry), Normal(R"({"type":"achievement","obj":"a","op":"set","value":9,"oldProgress":7})"));
}

// With 5 in the bank, -10 is refused by "add" but clipped to 0 by "addC"; adding the 10 back would
// give 10, so Revert has to restore the stored 5. Likewise 1 + 0.5 floors to 1, and subtracting
// 0.5 would give 0.5. Flooring has a small tolerance: 0 + 2.9999999 becomes 3, not 2. An operation
// whose result equals the old balance still succeeds and sets its bit.
TEST(RecordTransactions, BankBalances)
{
    RunRows({
        {"add below zero fails", R"({"type":"bank","obj":"gold","op":"add","value":-10.0})",
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":5}}})", false, 0, nullptr},
        {"addC clips to an integer 0 and reverts to 5, not 10",
         R"({"type":"bank","obj":"gold","op":"addC","value":-10.0})",
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":5}}})", true, 2,
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":0}}})",
         {{{"bank", "gold", "qty"}, Aerie::JsonType_Int}}},
        {"a half floors and reverts to the balance it found",
         R"({"type":"bank","obj":"gold","op":"add","value":0.5})",
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":1}}})", true, 2,
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":1}}})",
         {{{"bank", "gold", "qty"}, Aerie::JsonType_Double}}},
        {"a hair under a whole number reaches it", R"({"type":"bank","obj":"gold","op":"add","value":2.9999999})",
         R"({"bank":{"gold":{"qty":0}}})", true, 2, R"({"bank":{"gold":{"qty":3}}})"},
        {"add creates the record, reverting removes it",
         R"({"type":"bank","obj":"gems","op":"add","value":3.0})", R"({"bank":{"gold":{"qty":1}}})", true, 2,
         R"({"bank":{"gold":{"qty":1},"gems":{"currencyId":"gems","ts":0,"qty":3}}})",
         {{{"bank", "gems", "ts"}, Aerie::JsonType_Int}}},
        {"a failing add on a missing record leaves none", R"({"type":"bank","obj":"gems","op":"add","value":-1.0})",
         R"({"bank":{}})", false, 0, nullptr},
        {"an integer amount is read as a number", R"({"type":"bank","obj":"gold","op":"add","value":2})",
         R"({"bank":{"gold":{"qty":1}}})", true, 2, R"({"bank":{"gold":{"qty":3}}})"},
    });
}

// The same split as for balances, in whole counts: 2 - 5 is clipped to 0 by "addC" and reverts to
// 2. An amount of 1.5 is not rounded but left unread, so the amount stays 0 and Apply succeeds
// without touching the data.
TEST(RecordTransactions, InventoryCounts)
{
    RunRows({
        {"add below zero fails and leaves no record of count 0",
         R"({"type":"inventory","obj":"sword","op":"add","value":-1})", R"({"inventory":{}})", false, 0,
         nullptr},
        {"addC clips and reverts to the count it found",
         R"({"type":"inventory","obj":"sword","op":"addC","value":-5})",
         R"({"inventory":{"sword":{"catalogueId":"sword","ts":0,"count":2}}})", true, 8,
         R"({"inventory":{"sword":{"catalogueId":"sword","ts":0,"count":0}}})"},
        {"add creates the record", R"({"type":"inventory","obj":"sword","op":"add","value":2})", R"({})", true, 8,
         R"({"inventory":{"sword":{"catalogueId":"sword","ts":0,"count":2}}})",
         {{{"inventory", "sword", "count"}, Aerie::JsonType_Int}}},
        {"a double amount is not an integer and is skipped",
         R"({"type":"inventory","obj":"sword","op":"add","value":1.5})", R"({"x":1})", true, 0, R"({"x":1})"},
    });
}

// The numeric hash becomes the text key of the record, 7 giving "7". Taking a record away writes
// null under its key instead of dropping the key, so the expected data keeps "7":null. On
// "complete" the rewards decide: an empty list moves the record to "complete", a non-empty one
// leaves it active with "pendingRemoval" set. For "confirmSponsors" the description's "id" names
// the sponsor, and only the first of two equal ids is marked.
TEST(RecordTransactions, Challenges)
{
    // Shared by several rows and chosen for what it lacks: its rewards are empty, so "complete"
    // moves it, and it has no sponsors, so "cancelSponsors" has nothing to cancel and must fail.
    const char* active = R"({"challenges":{"active":{"7":{"referenceId":"r","hash":7,"rewards":[]}}}})";
    RunRows({
        {"add creates the record in order",
         R"({"type":"challenge","obj":7,"op":"add","value":{"referenceId":"r","description":{"d":1},"engagementRating":3,"hash":7}})",
         R"({})", true, 4,
         R"({"challenges":{"active":{"7":{"referenceId":"r","ts":0,"description":{"d":1},"hash":7,"engagementRating":3}}}})",
         {{{"challenges", "active", "7", "hash"}, Aerie::JsonType_UInt}}},
        {"add on an existing record fails",
         R"({"type":"challenge","obj":7,"op":"add","value":{"referenceId":"r","description":{},"hash":7}})",
         active, false, 0, nullptr},
        {"complete without rewards moves the record; revert leaves no copy under complete",
         R"({"type":"challenge","obj":7,"op":"complete"})", active, true, 4,
         R"({"challenges":{"active":{"7":null},"complete":{"7":{"referenceId":"r","hash":7,"rewards":[]}}}})"},
        {"complete with a reward marks it pending",
         R"({"type":"challenge","obj":7,"op":"complete"})",
         R"({"challenges":{"active":{"7":{"rewards":[1]}}}})", true, 4,
         R"({"challenges":{"active":{"7":{"rewards":[1],"pendingRemoval":true}}}})"},
        {"remove", R"({"type":"challenge","obj":7,"op":"remove"})", active, true, 4,
         R"({"challenges":{"active":{"7":null}}})"},
        {"remove on a missing challenge fails and adds nothing", R"({"type":"challenge","obj":8,"op":"remove"})",
         active, false, 0, nullptr},
        {"removeComplete", R"({"type":"challenge","obj":7,"op":"removeComplete"})",
         R"({"challenges":{"complete":{"7":{"hash":7}}}})", true, 4, R"({"challenges":{"complete":{"7":null}}})"},
        {"removeComplete of nothing fails", R"({"type":"challenge","obj":7,"op":"removeComplete"})", R"({})",
         false, 0, nullptr},
        {"cancelSponsors", R"({"type":"challenge","obj":7,"op":"cancelSponsors"})",
         R"({"challenges":{"active":{"7":{"sponsors":[{"id":"p"}]}}}})", true, 4,
         R"({"challenges":{"active":{"7":{"sponsors":null}}}})"},
        {"cancelSponsors without sponsors fails", R"({"type":"challenge","obj":7,"op":"cancelSponsors"})", active,
         false, 0, nullptr},
        {"confirmSponsors confirms the first match",
         R"({"type":"challenge","obj":7,"op":"confirmSponsors","value":{"referenceId":"r","description":{"id":"q"},"hash":7}})",
         R"({"challenges":{"active":{"7":{"sponsors":[{"id":"p"},{"id":"q"},{"id":"q"}]}}}})", true, 4,
         R"({"challenges":{"active":{"7":{"sponsors":[{"id":"p"},{"id":"q","confirmed":true},{"id":"q"}]}}}})"},
        {"a zero hash does nothing", R"({"type":"challenge","obj":0,"op":"remove"})", active, true, 0, active},
        {"an unknown op fails", R"({"type":"challenge","obj":7,"op":"boost"})", active, false, 0, nullptr},
    });
}

// A dotted "obj" is a path: "settings.colour" creates the "settings" object on the way, and Revert
// removes that too. Only a text or a missing value can be replaced, so the number 3 makes the
// operation fail. clearData leaves a null document and sets every change bit (-1), while metaData
// and notification changes set none. Deleting an absent notification counts as success.
TEST(RecordTransactions, MetaDataAndOthers)
{
    RunRows({
        {"a number in the way fails",
         R"({"type":"metaData","obj":"settings.colour","op":"set","value":"red"})",
         R"({"metaData":{"settings":{"colour":3}}})", false, 0, nullptr},
        {"a missing key is created, revert removes it",
         R"({"type":"metaData","obj":"settings.colour","op":"set","value":"red"})", R"({"metaData":{}})", true,
         0, R"({"metaData":{"settings":{"colour":"red"}}})"},
        {"a text is replaced", R"({"type":"metaData","obj":"a","op":"set","value":"new"})",
         R"({"metaData":{"a":"old"}})", true, 0, R"({"metaData":{"a":"new"}})"},
        {"clearData", R"({"type":"clearData"})", R"({"bank":{}})", true, -1, "null", {}, false},
        {"deleteNotification removes the first match", R"({"type":"deleteNotification","value":"n1"})",
         R"({"notifications":[{"id":"n0"},{"id":"n1"},{"id":"n1"}]})", true, 0,
         R"({"notifications":[{"id":"n0"},{"id":"n1"}]})", {}, false},
        {"deleteNotification of an absent id", R"({"type":"deleteNotification","value":"zz"})",
         R"({"notifications":[{"id":"n0"}]})", true, 0, R"({"notifications":[{"id":"n0"}]})", {}, false},
    });
}

// The replaced text, "old", is known only once Apply has run, so the entry is written after it and
// must carry it as "lastValue".
TEST(RecordTransactions, MetaDataRecordsTheTextItReplaced)
{
    StrongPtr<Transaction> transaction = FromEntry(R"({"type":"metaData","obj":"a","op":"set","value":"new"})");
    JsonValue data = Parse(R"({"metaData":{"a":"old"}})");
    ASSERT_TRUE(transaction->Apply(&data, nullptr));
    JsonValue entry;
    transaction->Write(&entry);
    EXPECT_EQ(ToText(entry), Normal(R"({"type":"metaData","obj":"a","op":"set","value":"new","lastValue":"old"})"));
}

// Written entries read back into operations that write the same entry: the form the service and the
// log read is the form written, with the JSON types the service expects.
TEST(RecordTransactions, EntriesRoundTrip)
{
    // The hash 4294967295 is the largest 32-bit unsigned value and would turn negative if it
    // passed through a signed one. The "remove" entry carries just a hash, so an unset reference
    // id, description and rating must be left out when writing. "oldProgress" likewise appears
    // only where it was read.
    const char* entries[] = {
        R"({"type":"achievement","obj":"a","op":"set","value":9,"oldProgress":7})",
        R"({"type":"achievement","obj":"a","op":"add","value":-2})",
        R"({"type":"bank","obj":"gold","op":"addC","value":2.5})",
        R"({"type":"inventory","obj":"sword","op":"add","value":3})",
        R"({"type":"challenge","obj":4294967295,"op":"add","value":{"referenceId":"r","description":{"x":[1]},"engagementRating":2,"hash":4294967295}})",
        R"({"type":"challenge","obj":9,"op":"remove","value":{"hash":9}})",
        R"({"type":"metaData","obj":"a.b","op":"set","value":"v","lastValue":"w"})",
        R"({"type":"clearData"})",
        R"({"type":"deleteNotification","value":"n"})",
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
    StrongPtr<Transaction> bank = FromEntry(R"({"type":"bank","obj":"gold","op":"add","value":2})");
    JsonValue entry;
    bank->Write(&entry);
    // Checked by type because the text cannot tell: an amount read as the integer 2 must be
    // written as a double.
    EXPECT_EQ(static_cast<JsonValue*>(entry.GetObjectMember("value"))->GetType(), Aerie::JsonType_Double);
}

// Members of the wrong type are ignored one by one rather than failing the whole read, so the
// fields keep their defaults: empty texts and an amount of 0. The object given as "oldProgress" is
// dropped, and none is written.
TEST(RecordTransactions, ReadSkipsMembersOfTheWrongType)
{
    StrongPtr<Transaction> transaction =
        FromEntry(R"({"type":"achievement","obj":5,"op":["add"],"value":"3","oldProgress":{}})");
    JsonValue entry;
    transaction->Write(&entry);
    EXPECT_EQ(ToText(entry), Normal(R"({"type":"achievement","obj":"","op":"","value":0})"));
    // A boolean is no amount, though the value's reading would count it as 1.
    StrongPtr<Transaction> bank = FromEntry(R"({"type":"bank","obj":"gold","op":"add","value":true})");
    JsonValue bankEntry;
    bank->Write(&bankEntry);
    EXPECT_EQ(bankEntry["value"].AsDouble(), 0.0);

    // An entry that is not an object must leave the transaction as it was, so writing it again
    // gives the same text as before.
    JsonValue notAnObject = Parse("[1,2]");
    transaction->Read(&notAnObject);
    JsonValue again;
    transaction->Write(&again);
    EXPECT_EQ(ToText(again), ToText(entry));
}

} // namespace
