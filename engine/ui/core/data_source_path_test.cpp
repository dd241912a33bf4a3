/*
 * Checks the path's text form in both directions, the walk through a JSON document, the schema
 * learned from examples, and the modify count and schema of a reference. The path tests are tables
 * whose rows carry their expected results, and each failure prints the path concerned. JSON
 * fixtures go through Parse, so numbers get the kinds that the library's reader gives them.
 */
#include "engine/ui/core/data_source_path.h"

#include "engine/ui/core/data_source_reference.h"

#include <json/reader.h>
#include <json/value.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

// The name and fragments are expected in unescaped form. Text that is refused is expected as an
// empty name without fragments, which writes back as an empty string.
struct PathCase
{
    const char* text;
    const char* name;
    std::vector<std::string> fragments;
    const char* written; // null: writes back as the text itself
};

TEST(DataSourcePathTest, ReadsAndWritesTheTextForm)
{
    // Rows that give a separate written form cover text that is refused or that the reader accepts
    // more loosely than the writer writes: leading blanks, doubled dots, a missing dot after the
    // source part.
    const PathCase cases[] = {
        {"@(Player).stats.0.score", "Player", {"stats", "0", "score"}, nullptr},
        {"items.2", "", {"items", "2"}, nullptr},
        {" \t\r\n@(Player).name", "Player", {"name"}, "@(Player).name"},
        {"a b.c ", "", {"a b", "c "}, nullptr},
        {"a..b", "", {"a", "b"}, "a.b"},
        {".a.b.", "", {"a", "b"}, "a.b"},
        {"x(y", "", {}, ""},
        {"x@y", "", {}, ""},
        {"x)y", "", {}, ""},
        {"@(a)@(b)", "", {}, ""},
        {" x@(a)", "", {}, ""},
        {"@(abc", "", {"abc"}, "abc"},
        {"x\\.y", "", {"x.y"}, nullptr},
        {"x\\", "", {"x"}, "x"},
        {"", "", {}, nullptr},
        {"@(Store)", "Store", {}, "@(Store)."},
        {"@(Store).", "Store", {}, nullptr},
        {"@(Store)Items.3.Price", "Store", {"Items", "3", "Price"}, "@(Store).Items.3.Price"},
        {"@(St\\.ore).a\\@b\\(c\\)", "St.ore", {"a@b(c)"}, nullptr},
        {"@(a.b)c", "b", {"a", "c"}, "@(b).a.c"},
        {"\\ lead", "", {" lead"}, nullptr},
    };
    for (const PathCase& c : cases)
    {
        const DataSourcePath path = Deserialize<DataSourcePath>(c.text);
        EXPECT_STREQ(path.GetSourceName()._GetPtr(), c.name) << c.text;
        EXPECT_EQ(path.GetFragments(), c.fragments) << c.text;
        const AsciiString written = Serialize(path);
        EXPECT_STREQ(written._GetPtr(), c.written ? c.written : c.text) << c.text;
        // The text may change in a round trip, but the path may not.
        EXPECT_TRUE(Deserialize<DataSourcePath>(written._GetPtr()) == path) << c.text;
    }
    // Kept out of the table because a null text could not be compared with a written form or
    // printed on failure.
    EXPECT_TRUE(Deserialize<DataSourcePath>(nullptr).IsEmpty());
}

// The tail "a-b" shows that ordinary characters pass through without a backslash.
TEST(DataSourcePathTest, EscapesTheFourteenSpecialCharacters)
{
    std::string out;
    DataSourcePath::EscapeFragment(out, std::string("!#$%&()*,.@[\\]a-b"));
    EXPECT_EQ(out, "\\!\\#\\$\\%\\&\\(\\)\\*\\,\\.\\@\\[\\\\\\]a-b");
}

// A parse error is recorded as a failure but does not stop the test, which goes on with whatever
// the value then holds.
Json::Value Parse(const char* text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text, text + std::char_traits<char>::length(text), &value, &errors)) << errors;
    return value;
}

TEST(DataSourcePathTest, ResolveWalksMembersAndElements)
{
    // The member with an empty name is there to show that an empty fragment gives null even when
    // such a member exists, and "odd.key" that a dot inside a fragment does not split it.
    const Json::Value root = Parse(R"({"stats": [{"score": 5}, {"score": 7}, 3], "name": "Ada", "n": 4,
                                       "odd.key": 1, "": 2})");
    struct Case
    {
        std::vector<std::string> fragments;
        Json::Value expected;
    };
    // Element 1 exists, so wrapping would show: 4294967297 cut to 32 bits is 1, and so is
    // 18446744073709551617 cut to 64. 4294967295 passes the range check and is null only because
    // the array has no such element.
    const Case cases[] = {
        {{"stats", "1", "score"}, Json::Value(7)},
        {{"stats", "01", "score"}, Json::Value(7)},
        {{"name"}, Json::Value("Ada")},
        {{"odd.key"}, Json::Value(1)},
        {{"stats", "2"}, Json::Value(3)},
        {{"stats", "3"}, Json::Value()},
        {{"stats", "1a"}, Json::Value()},
        {{"stats", "-1"}, Json::Value()},
        {{"stats", ""}, Json::Value()},
        {{""}, Json::Value()},
        {{"n", "x"}, Json::Value()},
        {{"name", "0"}, Json::Value()},
        {{"missing", "x"}, Json::Value()},
        // Indices past the 32-bit range resolve to null rather than wrapping onto a small one.
        {{"stats", "4294967296"}, Json::Value()},
        {{"stats", "4294967297"}, Json::Value()},
        {{"stats", "18446744073709551617"}, Json::Value()},
        {{"stats", "4294967295"}, Json::Value()},
    };
    for (const Case& c : cases)
    {
        const DataSourcePath path(AsciiString("S"), c.fragments);
        EXPECT_EQ(path.Resolve(root), c.expected) << Serialize(path)._GetPtr();
    }
    const DataSourcePath none;
    // Addresses are compared here and below, not values, to prove that Resolve returns a reference
    // into the document and not a copy.
    EXPECT_EQ(&none.Resolve(root), &root);
    const DataSourcePath deep(AsciiString(), {"stats", "0", "score"});
    EXPECT_EQ(&deep.Resolve(root), &root["stats"][0u]["score"]);
}

TEST(DataSourceSchemaTest, LearnsTheUnionOfTheElementsMembers)
{
    DataSourceSchema schema;
    // The elements differ on purpose: two objects with different members and a plain number must
    // all end up in the one element schema.
    schema.AddFromExample(Parse(R"([{"a": 1, "b": "x"}, {"c": [true, 2.5]}, 7])"));
    EXPECT_EQ(schema.GetTypes(), (std::set<int>{DataSourceValueKind::Array}));
    // The root was only ever an array, so its member table was never created; the objects inside
    // count for the element alone.
    EXPECT_EQ(schema.GetMembers(), nullptr);
    const DataSourceSchema* element = schema.GetElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetTypes(), (std::set<int>{DataSourceValueKind::Int, DataSourceValueKind::Object}));
    ASSERT_NE(element->GetMembers(), nullptr);
    std::vector<std::string> names;
    for (const auto& member : *element->GetMembers())
        names.push_back(member.first);
    // The names come out in the map's byte order, whichever element brought them.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    const DataSourceSchema& c = element->GetMembers()->at("c");
    ASSERT_NE(c.GetElement(), nullptr);
    EXPECT_EQ(c.GetElement()->GetTypes(), (std::set<int>{DataSourceValueKind::Real, DataSourceValueKind::Boolean}));

    // Repeated examples merge, and copies are independent.
    DataSourceSchema copy = schema;
    // The second example is an object at a place known as an array, so both kinds stay recorded,
    // while the copy taken before must still have no members.
    schema.AddFromExample(Parse(R"({"z": null})"));
    EXPECT_EQ(schema.GetTypes(), (std::set<int>{DataSourceValueKind::Array, DataSourceValueKind::Object}));
    EXPECT_EQ(copy.GetMembers(), nullptr);

    DataSourceSchema wide;
    // One number for each integer kind: the first is too wide for 32 bits, the second is beyond
    // the signed 64-bit range, and -1 fits 32 bits.
    wide.AddFromExample(Parse(R"([5000000000, 18446744073709551615, -1])"));
    EXPECT_EQ(wide.GetElement()->GetTypes(), (std::set<int>{DataSourceValueKind::Int, DataSourceValueKind::Int64,
                                                            DataSourceValueKind::UInt}));
}

// The smallest concrete reference: it owns its JSON and has no source, leaving the count and the
// schema to the base class under test.
class FixedReference : public DataSourceReferenceBase
{
public:
    explicit FixedReference(Json::Value data) : m_data(std::move(data)) {}
    DataSource* GetDataSource() const override { return nullptr; }
    const Json::Value& GetData() const override { return m_data; }
    const AsciiString& GetIDFromOwner() const override { return AsciiString::EmptyString; }

private:
    Json::Value m_data;
};

TEST(DataSourceReferenceTest, CountsFromOneAndDescribesItsData)
{
    SmartPtr<FixedReference> reference = new FixedReference(Parse(R"({"k": 1})"));
    // Starting at one makes a new reference differ from the 0 that a new DataSourceDependencies
    // slot holds.
    EXPECT_EQ(reference->GetModifyCount(), 1u);
    reference->IncrementModifyCount();
    EXPECT_EQ(reference->GetModifyCount(), 2u);
    const DataSourceSchema schema = reference->GetSchema();
    ASSERT_NE(schema.GetMembers(), nullptr);
    EXPECT_EQ(schema.GetMembers()->count("k"), 1u);
}
} // namespace
