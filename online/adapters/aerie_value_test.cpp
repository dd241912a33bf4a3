#include "online/adapters/aerie_value.h"

#include "online/client/json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// A tree parsed by the online client, seen through the engine's handle.
SmartValue Parse(const char* json)
{
    Aerie::StrongPtr<Aerie::IValue> value = Aerie::StrongPtr<Aerie::IValue>::Adopt(Aerie::CreateValue());
    EXPECT_TRUE(value->Parse(json)) << json;
    return SmartValue(new AerieValue(value.Get()));
}

bool Same(const SmartConstValue& value, const char* json)
{
    return value.GetPtr() && *value.GetPtr() == SmartConstValue(Parse(json));
}

std::string Text(const SmartConstValue& value)
{
    const Aerie::IValue* client = static_cast<const AerieValue*>(value.GetPtr())->GetAerieValue();
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(client->ToString());
    return std::string(text->GetString(), text->GetLength());
}

// Stands for a node of some other library: the adapter must not read it as one of its own.
class ForeignValue : public AerieValue
{
public:
    using AerieValue::AerieValue;
    const void* _GetLibraryTag() const override { return &s_tag; }

private:
    static constexpr char s_tag = 0;
};

const char* const c_document = R"({"player":{"name":"Ada","level":7,"tags":["fast","brave"]},
                                   "volume":0.5,"muted":false,"scores":[10,20,30]})";

TEST(AerieValueTest, ReadsMembersThroughHandlesAndMissingMembersAreNullNodes)
{
    const SmartConstValue root = Parse(c_document);
    EXPECT_TRUE(root.IsObject());
    EXPECT_EQ(4, root.GetMemberCount());
    EXPECT_STREQ("Ada", root["player"]["name"].AsString(nullptr));
    EXPECT_EQ(7, root.GetMember("player").GetMember("level").AsInt(0));
    EXPECT_STREQ("brave", root["player"]["tags"][1].AsString(nullptr));
    EXPECT_EQ(30, root["scores"].GetMemberAt(2).AsInt(0));
    EXPECT_EQ(20, root["scores"].GetMember(1).AsInt(0));
    EXPECT_TRUE(root.HasMember("muted"));
    EXPECT_TRUE(root.GetPtr()->HasIndex(3));
    EXPECT_FALSE(root.GetPtr()->HasIndex(4));
    EXPECT_TRUE(root["scores"].GetPtr()->HasMember(2));
    EXPECT_FALSE(root["scores"].GetPtr()->HasMember(-1));

    // Every member name, in the client's order, names a member that is there.
    std::vector<std::string> names;
    for (unsigned i = 0; i < 4; ++i)
    {
        const SmartConstValue name = root.GetMemberName(i);
        ASSERT_TRUE(name.IsString());
        EXPECT_TRUE(root.HasMember(name.AsString(nullptr)));
        names.push_back(name.AsString(nullptr));
    }
    EXPECT_TRUE(root.GetMemberName(4).IsNull());
    EXPECT_TRUE(root["scores"].GetMemberName(0).IsNull()) << "array elements have no names";

    // Missing members, out-of-range elements and members of scalars are nodes that read as null, as are
    // their own members; reading never adds anything.
    const SmartConstValue lookups[] = {
        root["missing"],    root["missing"]["deeper"][3],  root["scores"][3],
        root["scores"][-1], root["scores"].GetMemberAt(9), root["volume"]["x"],
        root["player"][0],  root.GetMemberAt(4),
    };
    for (const SmartConstValue& lookup : lookups)
    {
        ASSERT_NE(nullptr, lookup.GetPtr());
        EXPECT_TRUE(lookup.IsNull());
        EXPECT_EQ(0, lookup.GetMemberCount());
        EXPECT_EQ(-3, lookup.AsInt(-3));
    }
    EXPECT_EQ(4, root.GetMemberCount());
    EXPECT_EQ(3, root["scores"].GetMemberCount());
    EXPECT_TRUE(root["volume"].IsNumber()) << "a read of a scalar's member left the scalar alone";
    EXPECT_TRUE(Same(root, c_document));
}

TEST(AerieValueTest, ConversionsReadTheValueOrFallBackToTheDefault)
{
    struct Case
    {
        const char* json;
        const char* asString;
        int asInt;
        unsigned asUInt;
        float asFloat;
        bool asBool;
        bool isNull, isBool, isNumber, isString, isArray, isObject;
    };
    // Defaults: "def", -1, 99, -2.5, and true (false for containers would be indistinguishable).
    const Case cases[] = {
        {"null", "def", -1, 99u, -2.5f, true, true, false, false, false, false, false},
        {"true", "true", 1, 1u, 1.0f, true, false, true, true, false, false, false},
        {"false", "false", 0, 0u, 0.0f, false, false, true, true, false, false, false},
        {"-12", "-12", -12, 4294967284u, -12.0f, true, false, false, true, false, false, false},
        {"4000000000", "4000000000", -294967296, 4000000000u, 4e9f, true, false, false, true, false, false,
         false},
        {"2.75", "2.750000", 2, 2u, 2.75f, true, false, false, true, false, false, false},
        {"\"42\"", "42", 42, 42u, 42.0f, true, false, false, false, true, false, false},
        {"\"word\"", "word", 0, 0u, 0.0f, false, false, false, false, true, false, false},
        {"[1]", "def", -1, 99u, -2.5f, true, false, false, false, false, true, false},
        {"{}", "def", -1, 99u, -2.5f, true, false, false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        const SmartConstValue value = Parse((std::string("[") + c.json + "]").c_str())[0];
        SCOPED_TRACE(c.json);
        EXPECT_STREQ(c.asString, value.AsString("def"));
        EXPECT_EQ(c.asInt, value.AsInt(-1));
        EXPECT_EQ(c.asUInt, value.AsUInt(99u));
        EXPECT_FLOAT_EQ(c.asFloat, value.AsFloat(-2.5f));
        EXPECT_EQ(c.asBool, value.AsBool(true));
        EXPECT_EQ(c.isNull, value.IsNull());
        EXPECT_EQ(c.isBool, value.IsBool());
        EXPECT_EQ(c.isNumber, value.IsNumber());
        EXPECT_EQ(c.isString, value.IsString());
        EXPECT_EQ(c.isArray, value.IsArray());
        EXPECT_EQ(c.isObject, value.IsObject());
    }

    // Sized strings keep bytes past a zero.
    SmartValue text(new AerieValue);
    text.GetPtr()->SetSizedString("a\0b", 3);
    unsigned length = 0;
    const char* bytes = text.GetPtr()->AsSizedString(length);
    EXPECT_EQ(std::string("a\0b", 3), std::string(bytes, length));
    EXPECT_DOUBLE_EQ(0.1, Parse("[0.1]")[0].GetPtr()->AsDouble(0.0)) << "doubles are not cut to floats";
}

TEST(AerieValueTest, AssignmentsAndPushBackBuildATree)
{
    SmartValue root(new AerieValue);
    root["text"] = "hello";
    root["int"] = -5;
    root["uint"] = 4000000000u;
    root["double"] = 0.25;
    root["flag"] = true;
    *root["float"].GetPtr() = 1.5f;
    SmartValue list = root["list"];
    list.GetPtr()->PushBack("s");
    list.GetPtr()->PushBack(1);
    list.GetPtr()->PushBack(2u);
    list.GetPtr()->PushBack(3.5);
    list.GetPtr()->PushBack(4.5f);
    list.GetPtr()->PushBack(false);
    list.GetPtr()->PushBack(SmartConstValue(Parse(R"({"k":[1]})")));
    list.GetPtr()->PushBack(Parse("[true]"));
    list.GetPtr()->PushBack(SmartConstValue());
    EXPECT_TRUE(Same(root, R"({"text":"hello","int":-5,"uint":4000000000,"double":0.25,"flag":true,
                               "float":1.5,"list":["s",1,2,3.5,4.5,false,{"k":[1]},[true],null]})"))
        << Text(root);

    // Replacing a value of one kind with another, a string with a copy of a subtree, and a subtree with
    // its own member.
    root["text"] = SmartConstValue(root["list"][6]);
    root["list"][6]["k"] = 2;
    EXPECT_TRUE(Same(root["text"], R"({"k":[1]})")) << "the assigned subtree was copied, not shared";
    SmartValue list6 = root["list"][6];
    list6 = SmartConstValue(list6["k"]);
    EXPECT_TRUE(Same(root["list"][6], "2"));
    root["flag"] = SmartConstValue();
    EXPECT_TRUE(root["flag"].IsNull());
    EXPECT_TRUE(root.HasMember("flag"));

    // A temporary handle writes what it is given; the same handle variable would be re-pointed instead.
    const SmartValue other = Parse(R"({"b":[7,8]})");
    root["copied"] = other["b"];
    EXPECT_TRUE(Same(root["copied"], "[7,8]"));
    other["b"][0] = 70;
    EXPECT_EQ(7, root["copied"][0].AsInt(0));
    root["copied"] = root["copied"];
    EXPECT_TRUE(Same(root["copied"], "[7,8]")) << "assigning a node to itself keeps its value";
    root["copied"] = root["copied"][1];
    EXPECT_TRUE(Same(root["copied"], "8")) << "a node can take the value of its own member";
}

TEST(AerieValueTest, NodesOfAnotherLibraryAreRefusedNotMisread)
{
    SmartValue root = Parse(R"({"a":1,"list":[]})");
    SmartValue foreign(new ForeignValue);
    *foreign.GetPtr() = 5;

    root["a"] = SmartConstValue(foreign);
    root["list"].GetPtr()->PushBack(foreign);
    EXPECT_TRUE(Same(root, R"({"a":1,"list":[]})"));
    EXPECT_FALSE(*root["a"].GetPtr() == SmartConstValue(foreign));
}

TEST(AerieValueTest, WritableAccessAddsAndReshapesButTheSharedNullStaysUnchanged)
{
    SmartValue root = Parse(R"({"n":3,"s":"x"})");
    EXPECT_TRUE(root["added"].IsNull());
    EXPECT_TRUE(root.HasMember("added")) << "the client adds a member reached for writing";
    root["s"]["inner"] = 1;
    EXPECT_TRUE(Same(root["s"], R"({"inner":1})"));
    root["n"][2] = 9;
    EXPECT_TRUE(Same(root["n"], "[null,null,9]"));
    // Growth by index from data stops at the client's bound instead of allocating for a huge number.
    EXPECT_TRUE(root["n"][2000000000].IsNull());
    EXPECT_EQ(3, root["n"].GetMemberCount());

    // What a read-only lookup found missing is the client's shared null: writes to it change nothing.
    const SmartConstValue missing = SmartConstValue(root)["nothing"];
    SmartValue forced(const_cast<IValue*>(missing.GetPtr()));
    forced = 5;
    forced["x"] = 1;
    EXPECT_TRUE(missing.IsNull());
    EXPECT_TRUE(SmartConstValue(root)["other"].IsNull());
    EXPECT_TRUE(SmartValue(new AerieValue(nullptr)).IsNull());
}

TEST(AerieValueTest, HandlesShareANodeButCopiesAreIndependent)
{
    SmartValue root = Parse(R"({"a":{"b":1}})");
    SmartValue first = root["a"];
    SmartValue second = first;
    const SmartConstValue reader = second;
    SmartValue again = root["a"]; // a second node over the same client value
    EXPECT_NE(first.GetPtr(), again.GetPtr());

    second["b"] = 2;
    EXPECT_EQ(2, first["b"].AsInt(0));
    EXPECT_EQ(2, reader["b"].AsInt(0));
    EXPECT_EQ(2, again["b"].AsInt(0));
    EXPECT_EQ(2, root["a"]["b"].AsInt(0));

    SmartValue copy = root.CreateCopy();
    SmartValue fresh = reader.CreateValue();
    copy["a"]["b"] = 3;
    EXPECT_EQ(2, root["a"]["b"].AsInt(0));
    EXPECT_EQ(3, copy["a"]["b"].AsInt(0));
    EXPECT_TRUE(fresh.IsNull());
    fresh = 4;
    EXPECT_EQ(2, root["a"]["b"].AsInt(0));

    // A member handle keeps its value after the tree is gone.
    SmartValue kept = root["a"];
    root = SmartValue();
    first = SmartValue();
    EXPECT_EQ(2, kept["b"].AsInt(0));
}

TEST(AerieValueTest, IteratorsWalkElementsAndMembers)
{
    SmartValue root = Parse(c_document);

    std::vector<int> scores;
    const SmartValue scoresNode = root["scores"];
    const IValue* list = scoresNode.GetPtr();
    for (ValueIterator<SmartValue> it = list->Begin(), end = list->End(); it != end; ++it)
    {
        EXPECT_TRUE(it.GetIterator()->GetKey().IsNull());
        scores.push_back((*it).AsInt(0));
    }
    EXPECT_EQ((std::vector<int>{10, 20, 30}), scores);

    // Members come in the client's order, each under its own name.
    int visited = 0;
    for (ValueIterator<SmartValue> it = root.GetPtr()->Begin(), end = root.GetPtr()->End(); it != end; ++it)
    {
        const SmartConstValue name = it.GetIterator()->GetKey();
        EXPECT_STREQ(root.GetMemberName(visited).AsString(nullptr), name.AsString(nullptr));
        EXPECT_TRUE(*(*it).GetPtr() == SmartConstValue(root)[name.AsString(nullptr)]);
        ++visited;
    }
    EXPECT_EQ(4, visited);

    // Writes through an iterator's handle reach the tree; a scalar has nothing to walk.
    *list->Begin() = 11;
    EXPECT_EQ(11, root["scores"][0].AsInt(0));
    const SmartValue volume = root["volume"];
    const IValue* scalar = volume.GetPtr();
    EXPECT_TRUE(scalar->Begin() == scalar->End());

    // The walk holds the container, so it survives every handle on the tree going away.
    ValueIterator<SmartValue> it = root["scores"].GetPtr()->Begin();
    root = SmartValue();
    ++it;
    EXPECT_EQ(20, (*it).AsInt(0));

    // A container changed under a walk ends it: the old position reads as a null handle.
    SmartValue changing = Parse("[1,2]");
    ValueIterator<SmartValue> stale = changing.GetPtr()->Begin();
    changing.GetPtr()->PushBack(3);
    EXPECT_TRUE((*stale).IsNull());
}

TEST(AerieValueTest, EqualityComparesValuesNotNodes)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"1", "1.0", true},
        {"1", "2", false},
        {"\"a\"", "\"a\"", true},
        {"\"a\"", "\"b\"", false},
        {"null", "null", true},
        {"null", "0", false},
        {"[1,2]", "[1,2]", true},
        {"[1,2]", "[2,1]", false},
        {R"({"x":1,"y":[true]})", R"({"y":[true],"x":1})", true},
        {R"({"x":1})", R"({"x":1,"y":2})", false},
    };
    for (const Case& c : cases)
    {
        const SmartConstValue a = Parse((std::string("[") + c.a + "]").c_str())[0];
        const SmartConstValue b = Parse((std::string("[") + c.b + "]").c_str())[0];
        EXPECT_EQ(c.equal, *a.GetPtr() == b) << c.a << " vs " << c.b;
        EXPECT_EQ(c.equal, *b.GetPtr() == a) << c.b << " vs " << c.a;
    }
    // A null handle equals a null node only.
    EXPECT_TRUE(*Parse("[null]")[0].GetPtr() == SmartConstValue());
    EXPECT_FALSE(*Parse("[0]")[0].GetPtr() == SmartConstValue());
}
} // namespace
