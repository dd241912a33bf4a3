// The operations a game makes on a cloud object: the program each one records, what each one
// refuses, and the compare that decides whether an equal-set has anything to do.

#include <functional>

#include "online/client/cloud/cloud_test_fixture.h"

namespace
{

using namespace CloudTesting;
using Aerie::CLOUDCONDITION_EQUAL;
using Aerie::CLOUDCONDITION_GREATER_THAN;
using Aerie::CLOUDCONDITION_LESS_THAN;
using Aerie::CLOUDCONDITION_NEWER;

std::string HashText(const char* json)
{
    return std::to_string(CloudObject::HashValue(Parse(json)));
}

class CloudOperations : public CloudFixture
{
protected:
    // The document the next operation works on, as a server value with no local changes.
    void Start(const char* document)
    {
        m_save->GetFile()->GetData()["local"].Assign(JsonValue());
        JsonValue value;
        value["data"].Assign(Parse(document));
        value["meta"]["~"] = 0;
        m_save->ApplyServerValue(value, Aerie::ChangeSource_Loaded);
        m_journal = new Journal("object");
        m_save->AddListener(m_journal.Get());
    }
    void TearDown() override
    {
        if (m_journal && m_save)
            m_save->RemoveListener(m_journal.Get());
        m_journal = nullptr;
        CloudFixture::TearDown();
    }
    StrongPtr<Journal> m_journal;
};

struct OperationCase
{
    const char* name;
    const char* document;
    std::function<bool(CloudObject&, IValue& data)> operation;
    bool result;
    std::string local;       // the recorded program, "null" for nothing
    const char* afterwards;  // the document after the operation
};

TEST_F(CloudOperations, EachOperationRecordsItsProgramOrNothing)
{
    JsonValue outside = Parse(R"({"k":1})");
    const OperationCase cases[] = {
        {"Add 5 at data.stats.coins", R"({"stats":{"coins":10}})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["stats"]["coins"], Aerie::CLOUDOPERATION_ADD, 5); }, true,
         R"([0,"stats",20,"coins",5,2,1])", R"({"stats":{"coins":15}})"},
        {"a direct member has no descend and no climb", R"({"gameCount":0})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["gameCount"], Aerie::CLOUDOPERATION_ADD, 1); }, true,
         R"([20,"gameCount",1])", R"({"gameCount":1})"},
        {"an array element is entered by index", R"({"rounds":[3,4]})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["rounds"][1], Aerie::CLOUDOPERATION_ADD, 2u); }, true,
         R"([0,"rounds",20,1,2,2,1])", R"({"rounds":[3,6]})"},
        {"greater-than carries only the new value", R"({"maxDistRan":100})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["maxDistRan"], CLOUDCONDITION_GREATER_THAN, 700); },
         true, R"([12,"maxDistRan",700])", R"({"maxDistRan":700})"},
        {"less-than that does not hold is still recorded", R"({"best":3})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["best"], CLOUDCONDITION_LESS_THAN, 9.5); }, true,
         R"([11,"best",9.5])", R"({"best":3})"},
        {"equal to the same value has nothing to do", R"({"k":1})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["k"], CLOUDCONDITION_EQUAL, 1); }, true, "null",
         R"({"k":1})"},
        {"equal from 1 to 1.25 is a change, though both hash alike", R"({"k":1})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["k"], CLOUDCONDITION_EQUAL, 1.25); }, true,
         R"([10,"k",1.25,)" + HashText("1") + "]", R"({"k":1.25})"},
        {"equal from [5, 7] to [7, 5] is a change", R"({"k":[5,7]})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["k"], CLOUDCONDITION_EQUAL, Parse("[7,5]")); }, true,
         R"([10,"k",[7,5],)" + HashText("[5,7]") + "]", R"({"k":[7,5]})"},
        {"equal from the text 1 to the number 1 is a change", R"({"k":"1"})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["k"], CLOUDCONDITION_EQUAL, 1); }, true,
         R"([10,"k",1,)" + HashText(R"("1")") + "]", R"({"k":1})"},
        {"equal into the parent records even when nothing changes", R"({"k":{"a":1}})",
         [](CloudObject& o, IValue& d) {
             return o.ConditionalSetParent(&d["k"], CLOUDCONDITION_EQUAL, Parse(R"({"a":1})"));
         },
         true, R"([-1,10,"k",{"a":1},)" + HashText(R"({"a":1})") + "]", R"({"a":1,"k":{"a":1}})"},
        {"a sized string holds exactly its bytes", R"({"name":"x"})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["name"], CLOUDCONDITION_EQUAL, "abcdef", 3); },
         true, R"([10,"name","abc",)" + HashText(R"("x")") + "]", R"({"name":"abc"})"},
        {"removals carry the operand's hash", R"({"list":[1,"1",2]})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["list"], Aerie::CLOUDOPERATION_ARRAY_REMOVE_ONE, "1"); },
         true, R"([45,"list",)" + HashText("1") + "]", R"({"list":["1",2]})"},
        {"push-pop keeps the newest", R"({"log":[1,2,3]})",
         [](CloudObject& o, IValue& d) {
             return o.Atomic(&d["log"], Aerie::CLOUDOPERATION_ARRAY_PUSH_POP, JsonValue("x"), 3u);
         },
         true, R"([46,"log","x",3])", R"({"log":[2,3,"x"]})"},
        {"a boolean operand for a boolean kind", R"({"flag":true})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["flag"], Aerie::CLOUDOPERATION_BOOLEAN_AND, false); },
         true, R"([51,"flag",false])", R"({"flag":false})"},
        {"an operation without operand", R"({"list":[1,2]})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["list"], Aerie::CLOUDOPERATION_ARRAY_POP_FRONT); }, true,
         R"([42,"list"])", R"({"list":[2]})"},
        {"the document itself is no target", R"({"k":1})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d, Aerie::CLOUDOPERATION_ADD, 1); }, false, "null",
         R"({"k":1})"},
        {"a value outside the document is no target", R"({"k":1})",
         [&outside](CloudObject& o, IValue&) { return o.Atomic(&outside["k"], Aerie::CLOUDOPERATION_ADD, 1); }, false,
         "null", R"({"k":1})"},
        {"string append refuses a number", R"({"s":"a"})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["s"], Aerie::CLOUDOPERATION_STRING_APPEND, 1); }, false,
         "null", R"({"s":"a"})"},
        {"boolean and refuses a string", R"({"flag":true})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["flag"], Aerie::CLOUDOPERATION_BOOLEAN_AND, "yes"); },
         false, "null", R"({"flag":true})"},
        {"a bitwise kind refuses a double", R"({"bits":3})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["bits"], Aerie::CLOUDOPERATION_BITWISE_OR, 1.0); }, false,
         "null", R"({"bits":3})"},
        {"add refuses a boolean operand", R"({"n":3})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["n"], Aerie::CLOUDOPERATION_ADD, true); }, false, "null",
         R"({"n":3})"},
        {"an operand for a kind that takes none", R"({"n":3})",
         [](CloudObject& o, IValue& d) { return o.Atomic(&d["n"], Aerie::CLOUDOPERATION_BITWISE_NOT, 1); }, false,
         "null", R"({"n":3})"},
        {"an unknown kind", R"({"n":3})", [](CloudObject& o, IValue& d) { return o.Atomic(&d["n"], 99, 1); }, false,
         "null", R"({"n":3})"},
        {"an unknown condition", R"({"n":3})",
         [](CloudObject& o, IValue& d) { return o.ConditionalSet(&d["n"], 7, 1); }, false, "null", R"({"n":3})"},
        {"push-pop only in its own form", R"({"log":[]})",
         [](CloudObject& o, IValue& d) {
             return o.Atomic(&d["log"], Aerie::CLOUDOPERATION_ARRAY_PUSH_POP, JsonValue("x"));
         },
         false, "null", R"({"log":[]})"},
    };
    for (const OperationCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        Start(test.document);
        StrongPtr<IValue> data = Data(*m_save);
        EXPECT_EQ(test.operation(*m_save, *data), test.result);
        EXPECT_EQ(LocalText(*m_save), test.local);
        StrongPtr<IValue> after = Data(*m_save);
        EXPECT_TRUE(SameJson(*after, test.afterwards));
        EXPECT_EQ(m_journal->m_own.size(), test.local == "null" ? 0u : 1u);
        if (!m_journal->m_own.empty())
        {
            EXPECT_EQ(m_journal->m_own[0], "object save 1");
        }
        m_save->RemoveListener(m_journal.Get());
    }
}

TEST_F(CloudOperations, OperationsAppendToOneProgramAndARefusalLeavesItAlone)
{
    Start(R"({"a":{"b":1},"c":[]})");
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["a"]["b"], Aerie::CLOUDOPERATION_MUL, 3));
    ASSERT_TRUE(m_save->Atomic(&(*data)["c"], Aerie::CLOUDOPERATION_ARRAY_PUSH_BACK, Parse(R"({"x":1})")));
    EXPECT_FALSE(m_save->Atomic(&(*data)["c"], Aerie::CLOUDOPERATION_STRING_APPEND, 1));
    EXPECT_EQ(LocalText(*m_save), R"([0,"a",21,"b",3,2,1,41,"c",{"x":1}])");
    // The operations do not save; SaveLocalChanges does.
    EXPECT_EQ(MemberText(Stored("3be908dcd000a278d737f187c443de89ab4dfaf6.json"), "local"), "missing");
    ASSERT_TRUE(m_save->SaveLocalChanges());
    EXPECT_EQ(MemberText(Stored("3be908dcd000a278d737f187c443de89ab4dfaf6.json"), "local"),
              R"([0,"a",21,"b",3,2,1,41,"c",{"x":1}])");
}

TEST_F(CloudOperations, NewerCarriesTheServersTimeAndRemovalsHashTextAndNumberAlike)
{
    Start(R"({"k":1,"list":[1,2]})");
    StrongPtr<IValue> data = Data(*m_save);
    const uint32_t before = m_client->GetServerTime();
    ASSERT_TRUE(m_save->ConditionalSet(&(*data)["k"], CLOUDCONDITION_NEWER, 5));
    const uint32_t after = m_client->GetServerTime();
    IValue* local = m_save->GetFile()->GetData().GetMember("local");
    ASSERT_EQ(local->Size(), 4u);
    EXPECT_GE(local->GetAt(3)->AsUInt(), before);
    EXPECT_LE(local->GetAt(3)->AsUInt(), after);

    Start(R"({"list":[1,2]})");
    data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["list"], Aerie::CLOUDOPERATION_ARRAY_REMOVE, "1"));
    ASSERT_TRUE(m_save->Atomic(&(*data)["list"], Aerie::CLOUDOPERATION_ARRAY_REMOVE, 1));
    const std::string hash = HashText("1");
    EXPECT_EQ(LocalText(*m_save), "[44,\"list\"," + hash + ",44,\"list\"," + hash + "]");
}

} // namespace
