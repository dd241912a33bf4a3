// The client and the loopback service apply the same state formats: each case runs through the
// client's operations and update programs and through the service's own rules, and both must leave
// the data the case expects. The service's side shares no code with the client, so a case that
// passes on one side only shows which one strays from the format.

#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/state/transaction.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/update_program.h"
#include "online/client/state/update_program_cases.h"
#include "tests/peers/online/service_rules.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;

// ToString hands over a reference and Adopt takes it without adding another, so the text is
// released on leaving, after its characters have gone into the returned string.
std::string ClientText(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// A text that does not parse is recorded as a test failure but does not stop the caller, which
// goes on with whatever the value then holds.
JsonValue ClientParse(const std::string& text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text.c_str())) << text;
    return value;
}

// Both sides' results in one form: the client's writer over the text it reads back.
std::string Normal(const std::string& text)
{
    // Expected texts can thus be laid out freely, over several lines as in the batch cases, and
    // still match. The checks compare strings, so a text that skipped this step could differ by
    // its spacing alone.
    return ClientText(ClientParse(text));
}

// Uses jsoncpp alone, so the service's rules work on data that the client's parser has not
// touched. A failure is reported with the parser's own errors, and the value is returned all the
// same.
Json::Value PeerParse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream(text);
    EXPECT_TRUE(Json::parseFromStream(builder, stream, &value, &errors)) << text << ": " << errors;
    return value;
}

std::string PeerText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation makes jsoncpp write on one line. It writes members sorted by name, so
    // gems comes before gold whatever order a row uses; the pass through Normal puts the text in
    // the client's form before it is compared.
    builder["indentation"] = "";
    return Normal(Json::writeString(builder, value));
}

// What the client leaves after applying one operation entry; without an owner its programs run at
// time 0, the time the service is given too.
bool ClientApply(const std::string& entryText, JsonValue& data)
{
    // The factories must be filled before Create looks up the type. This runs again for each row,
    // so registering has to bear repetition.
    Aerie::RegisterCloudOperationTypes();
    JsonValue entry = ClientParse(entryText);
    StrongPtr<Aerie::Transaction> operation =
        Aerie::Transaction::Create(Aerie::Transaction::GetFactories(), entry["type"].AsString(""), nullptr);
    // A type that yields no operation counts as applied with the data untouched; it is not a
    // refusal.
    if (!operation)
        return true;
    operation->Read(&entry);
    // Apply needs a place for its bits; the rows judge just the return value and the data.
    int32_t bits = 0;
    return operation->Apply(&data, &bits);
}

// One operation with the data before and after it. A row binds both sides at once, so a change to
// an operation's rule means changing the row, the client and the service together.
struct Row
{
    const char* name;
    const char* entry;
    const char* before;
    // What both sides must return. True says that the operation was not refused, not that it
    // changed something: an empty id gives true with the data as before.
    bool applies;
    const char* after; // null: as before
};

void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Refused operations have a null after, so their data must equal before: a refusal may not
        // leave a half-made section or record behind.
        const std::string expected = Normal(row.after != nullptr ? row.after : row.before);

        // Each side parses a copy of its own, as both change the data in place.
        JsonValue clientData = ClientParse(row.before);
        // EXPECT rather than ASSERT, so that the service's half still runs after a client failure
        // and the output shows whether one side strays or both.
        EXPECT_EQ(ClientApply(row.entry, clientData), row.applies) << "client";
        EXPECT_EQ(ClientText(clientData), expected) << "client";

        Json::Value peerData = PeerParse(row.before);
        // The last argument is the time, 0 to match the client's run; records made by the rows
        // carry ts 0.
        EXPECT_EQ(Peers::ApplyOperationEntry(peerData, PeerParse(row.entry), 0), row.applies) << "service";
        EXPECT_EQ(PeerText(peerData), expected) << "service";
    }
}

// The three kinds share a pattern. An add that would end below zero is refused, while addC on bank
// and inventory clips at 0 instead. A missing record is made with its id, ts and amount; an
// existing one keeps the fields it has, so a record holding just progress gains no ts.
TEST(ServiceRules, AchievementBankAndInventoryRecords)
{
    // Achievement adds stop at the top of int32: 5 + 2147483647 gives 2147483647. Bank sums are
    // floored: 1 + 0.5 gives 1.0, yet 0 + 2.9999999 gives 3.0, so a sum a hair under a whole
    // number counts as that number. Clipping 5 - 10 gives the integer 0, not 0.0. An amount of the
    // wrong type, such as true for a bank or 1.5 for a count, returns true and changes nothing. A
    // section that is the list [1,2] becomes an object with keys 0 and 1 before the record is
    // added.
    RunRows({
        {"set below the progress is refused", R"({"type":"achievement","obj":"a","op":"set","value":5})",
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":7}}})", false, nullptr},
        {"set above the progress", R"({"type":"achievement","obj":"a","op":"set","value":9})",
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":7}}})", true,
         R"({"achievements":{"a":{"achievementId":"a","ts":0,"progress":9}}})"},
        {"add below zero is refused and makes no record",
         R"({"type":"achievement","obj":"a","op":"add","value":-3})", R"({"achievements":{}})", false,
         nullptr},
        {"add makes the record under the whole id",
         R"({"type":"achievement","obj":"a.b","op":"add","value":4})", R"({})", true,
         R"({"achievements":{"a.b":{"achievementId":"a.b","ts":0,"progress":4}}})"},
        {"add saturates", R"({"type":"achievement","obj":"a","op":"add","value":2147483647})",
         R"({"achievements":{"a":{"progress":5}}})", true,
         R"({"achievements":{"a":{"progress":2147483647}}})"},
        {"an unknown op is refused", R"({"type":"achievement","obj":"a","op":"bump","value":1})",
         R"({"achievements":{}})", false, nullptr},
        {"a zero amount or an empty id is nothing to do",
         R"({"type":"achievement","obj":"","op":"add","value":3})", R"({"x":1})", true, nullptr},
        {"bank add below zero is refused", R"({"type":"bank","obj":"gold","op":"add","value":-10.0})",
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":5}}})", false, nullptr},
        {"bank addC clips at an integer 0", R"({"type":"bank","obj":"gold","op":"addC","value":-10.0})",
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":5}}})", true,
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":0}}})"},
        {"bank floors to a double", R"({"type":"bank","obj":"gold","op":"add","value":0.5})",
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":1}}})", true,
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":1.0}}})"},
        {"a hair under a whole number reaches it",
         R"({"type":"bank","obj":"gold","op":"add","value":2.9999999})", R"({"bank":{"gold":{"qty":0}}})",
         true, R"({"bank":{"gold":{"qty":3.0}}})"},
        {"bank add makes the record", R"({"type":"bank","obj":"gems","op":"add","value":3.0})",
         R"({"bank":{"gold":{"qty":1}}})", true,
         R"({"bank":{"gold":{"qty":1},"gems":{"currencyId":"gems","ts":0,"qty":3.0}}})"},
        {"a bool is no amount", R"({"type":"bank","obj":"gold","op":"add","value":true})",
         R"({"bank":{"gold":{"qty":1}}})", true, nullptr},
        {"inventory add below zero is refused", R"({"type":"inventory","obj":"sword","op":"add","value":-1})",
         R"({"inventory":{}})", false, nullptr},
        {"inventory addC clips", R"({"type":"inventory","obj":"sword","op":"addC","value":-5})",
         R"({"inventory":{"sword":{"catalogueId":"sword","ts":0,"count":2}}})", true,
         R"({"inventory":{"sword":{"catalogueId":"sword","ts":0,"count":0}}})"},
        {"inventory add makes the record", R"({"type":"inventory","obj":"sword","op":"add","value":2})",
         R"({})", true, R"({"inventory":{"sword":{"catalogueId":"sword","ts":0,"count":2}}})"},
        {"a fractional count is no amount", R"({"type":"inventory","obj":"sword","op":"add","value":1.5})",
         R"({"x":1})", true, nullptr},
        {"a section of another shape is reshaped", R"({"type":"achievement","obj":"a","op":"add","value":1})",
         R"({"achievements":[1,2]})", true,
         R"({"achievements":{"0":1,"1":2,"a":{"achievementId":"a","ts":0,"progress":1}}})"},
    });
}

// A dot in obj splits the path for metadata and cloud objects, so settings.colour is colour inside
// settings, whereas an achievement id such as a.b is kept whole. Challenges are found by their
// hash, written as text: obj 7 is the key "7".
TEST(ServiceRules, ChallengesMetadataAndTheRest)
{
    // Shared by several rows. Its rewards list is empty, so complete moves the record at once; the
    // row with a reward brings data of its own.
    const char* active = R"({"challenges":{"active":{"7":{"referenceId":"r","hash":7,"rewards":[]}}}})";
    // Removing a challenge or its sponsors leaves null under the key instead of taking the key
    // away. Completing one with rewards [1] leaves it active with pendingRemoval set. In lists the
    // first match counts: of sponsors p, q, q just the first q is confirmed, and of notifications
    // n0, n1, n1 one n1 remains. Challenge progress turns n from 1 to 3 on the completed record. A
    // program that fails does not refuse its operation: the row returns true and leaves an object
    // with null data.
    RunRows({
        {"add makes the record",
         R"({"type":"challenge","obj":7,"op":"add","value":{"referenceId":"r","description":{"d":1},"engagementRating":3,"hash":7}})",
         R"({})", true,
         R"({"challenges":{"active":{"7":{"referenceId":"r","ts":0,"description":{"d":1},"hash":7,"engagementRating":3}}}})"},
        {"add on an active record is refused",
         R"({"type":"challenge","obj":7,"op":"add","value":{"referenceId":"r","description":{},"hash":7}})",
         active, false, nullptr},
        {"complete without rewards moves the record", R"({"type":"challenge","obj":7,"op":"complete"})",
         active, true,
         R"({"challenges":{"active":{"7":null},"complete":{"7":{"referenceId":"r","hash":7,"rewards":[]}}}})"},
        {"complete with a reward marks it pending", R"({"type":"challenge","obj":7,"op":"complete"})",
         R"({"challenges":{"active":{"7":{"rewards":[1]}}}})", true,
         R"({"challenges":{"active":{"7":{"rewards":[1],"pendingRemoval":true}}}})"},
        {"remove", R"({"type":"challenge","obj":7,"op":"remove"})", active, true,
         R"({"challenges":{"active":{"7":null}}})"},
        {"remove of a missing challenge is refused", R"({"type":"challenge","obj":8,"op":"remove"})", active,
         false, nullptr},
        {"removeComplete", R"({"type":"challenge","obj":7,"op":"removeComplete"})",
         R"({"challenges":{"complete":{"7":{"hash":7}}}})", true,
         R"({"challenges":{"complete":{"7":null}}})"},
        {"removeComplete of nothing is refused", R"({"type":"challenge","obj":7,"op":"removeComplete"})",
         R"({})", false, nullptr},
        {"cancelSponsors", R"({"type":"challenge","obj":7,"op":"cancelSponsors"})",
         R"({"challenges":{"active":{"7":{"sponsors":[{"id":"p"}]}}}})", true,
         R"({"challenges":{"active":{"7":{"sponsors":null}}}})"},
        {"cancelSponsors without sponsors is refused",
         R"({"type":"challenge","obj":7,"op":"cancelSponsors"})", active, false, nullptr},
        {"confirmSponsors confirms the first match",
         R"({"type":"challenge","obj":7,"op":"confirmSponsors","value":{"referenceId":"r","description":{"id":"q"},"hash":7}})",
         R"({"challenges":{"active":{"7":{"sponsors":[{"id":"p"},{"id":"q"},{"id":"q"}]}}}})", true,
         R"({"challenges":{"active":{"7":{"sponsors":[{"id":"p"},{"id":"q","confirmed":true},{"id":"q"}]}}}})"},
        {"a zero hash is nothing to do", R"({"type":"challenge","obj":0,"op":"remove"})", active, true,
         nullptr},
        {"metadata: a number in the way is refused",
         R"({"type":"metaData","obj":"settings.colour","op":"set","value":"red"})",
         R"({"metaData":{"settings":{"colour":3}}})", false, nullptr},
        {"metadata: a missing key path is made",
         R"({"type":"metaData","obj":"settings.colour","op":"set","value":"red"})", R"({"metaData":{}})",
         true, R"({"metaData":{"settings":{"colour":"red"}}})"},
        {"metadata: a text is replaced", R"({"type":"metaData","obj":"a","op":"set","value":"new"})",
         R"({"metaData":{"a":"old"}})", true, R"({"metaData":{"a":"new"}})"},
        {"clearData", R"({"type":"clearData"})", R"({"bank":{}})", true, "null"},
        {"deleteNotification removes the first match", R"({"type":"deleteNotification","value":"n1"})",
         R"({"notifications":[{"id":"n0"},{"id":"n1"},{"id":"n1"}]})", true,
         R"({"notifications":[{"id":"n0"},{"id":"n1"}]})"},
        {"a cloud object's program runs on its data and meta",
         R"({"type":"cloudObject","obj":["u1","save.slot"],"op":"update","value":[60,"a","b",41,"l",1]})",
         R"({"cloudObjectData":{"u1":{"save":{"slot":{"data":{"a":2},"meta":{"~":0}}}}}})", true,
         R"({"cloudObjectData":{"u1":{"save":{"slot":{"data":{"b":2,"l":[1]},"meta":{"~":0,"l":0}}}}}})"},
        {"a failing program still applies",
         R"({"type":"cloudObject","obj":["u1","s"],"op":"update","value":[1]})", R"({})", true,
         R"({"cloudObjectData":{"u1":{"s":{"data":null,"meta":{"~":null}}}}})"},
        {"challenge progress runs on the completed record when none is active",
         R"({"type":"challengeProgress","obj":["u1","7"],"op":"update","value":[20,"n",2]})",
         R"({"challenges":{"complete":{"7":{"progress":{"data":{"n":1},"meta":{"~":0}}}}}})", true,
         R"({"challenges":{"complete":{"7":{"progress":{"data":{"n":3},"meta":{"~":0,"n":0}}}}}})"},
        {"challenge progress of an unknown challenge is refused",
         R"({"type":"challengeProgress","obj":["u1","8"],"op":"update","value":[20,"n",2]})", R"({})", false,
         nullptr},
        {"carriers that change nothing", R"({"type":"reason","value":"shop"})", R"({"x":1})", true, nullptr},
    });
}

// A batch is taken whole or not at all: C fails after A and B applied, and nothing of A or B stays.
// Entries that are not operations are passed over, and the rest of the batch still counts.
TEST(ServiceRules, BatchesAreAllOrNothing)
{
    struct Case
    {
        const char* name;
        const char* batch;
        bool applies;
        const char* after; // null: as before
    };
    // Gold starts at 5 and there is no achievements section, so what a refused batch left behind
    // would show as gold 7 or as a new section.
    const char* before = R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":5}},"inventory":{}})";
    // In the first case gold would reach 7 and achievement a 1 before the sword count of -1 is
    // refused, and the data must be back at gold 5. In the second, addC takes gold from 5 to 0
    // instead of -4; the number 7, the entry without a type and the unknown type are passed over,
    // and the sword still arrives. A null list is an empty batch and applies.
    const Case cases[] = {
        {"the third fails",
         R"({"clock":1,"transactionals":[
             {"type":"bank","obj":"gold","op":"add","value":2.0},
             {"type":"achievement","obj":"a","op":"add","value":1},
             {"type":"inventory","obj":"sword","op":"add","value":-1}]})",
         false, nullptr},
        {"all apply, past entries that are not operations",
         R"({"clock":2,"transactionals":[
             {"type":"bank","obj":"gold","op":"addC","value":-9.0}, 7, {"obj":"x"}, {"type":"noSuchType"},
             {"type":"inventory","obj":"sword","op":"add","value":1}]})",
         true,
         R"({"bank":{"gold":{"currencyId":"gold","ts":0,"qty":0}},
             "inventory":{"sword":{"catalogueId":"sword","ts":0,"count":1}}})"},
        {"no operations", R"({"clock":3,"transactionals":null})", true, nullptr},
    };
    // Entries of unknown type are passed over without an error, so without this step the real
    // operations could be skipped just as quietly.
    Aerie::RegisterCloudOperationTypes();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string expected = Normal(c.after != nullptr ? c.after : before);

        JsonValue entry = ClientParse(c.batch);
        // Made without an owner, as in ClientApply, so its programs run at time 0, the time given
        // to ApplyBatchEntry below.
        StrongPtr<Aerie::TransactionBatch> batch = new Aerie::TransactionBatch(nullptr, false);
        batch->Read(&entry);
        JsonValue clientData = ClientParse(before);
        EXPECT_EQ(batch->Apply(&clientData), c.applies) << "client";
        EXPECT_EQ(ClientText(clientData), expected) << "client";

        Json::Value peerData = PeerParse(before);
        EXPECT_EQ(Peers::ApplyBatchEntry(peerData, PeerParse(c.batch), 0), c.applies) << "service";
        EXPECT_EQ(PeerText(peerData), expected) << "service";
    }
}

TEST(ServiceRules, UpdateProgramsRunAlike)
{
    // The table takes the hashes of "x" and 1 as arguments. They are the client's, so where a
    // program uses them the service passes just if it hashes alike, which ValueHashesAgree checks
    // by itself.
    const std::vector<Aerie::Testing::UpdateProgramCase> cases = Aerie::Testing::UpdateProgramCases(
        Aerie::HashValue(ClientParse(R"("x")")), Aerie::HashValue(ClientParse("1")));
    for (const Aerie::Testing::UpdateProgramCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        JsonValue program = ClientParse(c.program);
        JsonValue clientData = ClientParse(c.data);
        JsonValue clientMeta = ClientParse(c.meta);
        // A new program object for each case, so nothing carries over from the one before.
        StrongPtr<Aerie::UpdateProgram> run = new Aerie::UpdateProgram();
        // Run changes data and meta in place. Both sides get the same now, so that what depends on
        // the time comes out equal.
        EXPECT_EQ(run->Run(Aerie::Testing::c_updateProgramNow, &program, &clientData, &clientMeta), c.result);

        Json::Value peerData = PeerParse(c.data);
        Json::Value peerMeta = PeerParse(c.meta);
        EXPECT_EQ(Peers::RunUpdateProgram(PeerParse(c.program), peerData, peerMeta,
                                          Aerie::Testing::c_updateProgramNow),
                  c.result)
            << "service";
        // The service is held to the table and the client to the service, in the two checks that
        // follow. A client that strays alone in its data or meta therefore passes here and fails
        // there.
        EXPECT_EQ(PeerText(peerData), Normal(c.dataAfter)) << "service";
        EXPECT_EQ(PeerText(peerMeta), Normal(c.metaAfter)) << "service";
        EXPECT_EQ(PeerText(peerData), ClientText(clientData));
        EXPECT_EQ(PeerText(peerMeta), ClientText(clientMeta));
    }
}

// The conditional set and the removals send hashes to the service, so both must hash alike.
TEST(ServiceRules, ValueHashesAgree)
{
    // Covers the JSON types with their edges: 4294967295 is past the range of int32, the empty
    // string, list and object stand beside null and 0, and one object has a null member and a
    // nested list. The test asks that both sides agree on each value, not that different values
    // hash apart.
    const char* values[] = {
        "null",
        "0",
        "1",
        "-7",
        "1.25",
        "4294967295",
        "true",
        "false",
        R"("")",
        R"("abc")",
        "[]",
        "[null]",
        R"([1,"x",[2]])",
        "{}",
        R"({"a":1,"b":null,"c":{"d":[true]}})",
        R"({"k":0,"z":""})",
    };
    // Each side reads the text with its own parser, so a difference in how a number such as 1.25
    // or 4294967295 is typed would show here as well.
    for (const char* text : values)
        EXPECT_EQ(Peers::HashValue(PeerParse(text)), Aerie::HashValue(ClientParse(text))) << text;
}

} // namespace
