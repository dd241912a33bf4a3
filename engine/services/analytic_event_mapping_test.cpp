// The analytics mapping over a builder that records what it is handed: inheritance from abstract
// builders, the parameter kinds and their merges, and the listeners' lifetime.

#include "engine/services/analytic_event_mapping.h"

#include "engine/core/event.h"
#include "engine/core/registered_var.h"

#include <gmock/gmock.h>
#include <json/json.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using testing::ElementsAre;

// The function-local static is one list for the whole process, shared by the builders that append
// to it and the tests that read it. A line from one test would still be there in the next, which
// is why SetUp clears it.
std::vector<std::string>& Sent()
{
    static std::vector<std::string> s_sent;
    return s_sent;
}

// "<type>: key=value ..." per dispatch, the parameters in the order handed over.
class RecordingBuilder : public IAnalyticBuilder
{
public:
    // The type name is copied into a std::string and heads the recorded line, so a test can tell
    // which creator made the builder.
    explicit RecordingBuilder(const char* type) : m_type(type) {}
    // Nothing is merged or dropped here, so a key handed over twice would show up twice in the
    // line. The pointer stays borrowed from the mapping and is used again only in Send, within the
    // same dispatch.
    void AddParameter(const IAnalyticParameter* parameter) override { m_parameters.push_back(parameter); }
    void Send(const Event& event) override
    {
        // For a builder "First" with parameters n and m of values 1 and 2 the result is "First:
        // n=1 m=2". With no parameters the line is just "First:".
        std::string line = m_type + ":";
        // Values are read at this point and not in AddParameter, because an EventArg needs the
        // event to resolve its argument.
        for (const IAnalyticParameter* parameter : m_parameters)
            line += std::string(" ") + parameter->GetKey()._GetPtr() + "=" + parameter->GetValue(event)._GetPtr();
        Sent().push_back(line);
    }

private:
    std::string m_type;
    std::vector<const IAnalyticParameter*> m_parameters;
};

// Hands the factory a new RecordingBuilder per Create call; the caller of Create owns it. One
// object serves one name, so the fixture needs one for each type it wants to recognise.
class RecordingCreator : public IAnalyticBuilderCreator
{
public:
    explicit RecordingCreator(const char* name) : m_name(name) {}
    const char* GetName() const override { return m_name; }
    IAnalyticBuilder* Create() const override { return new RecordingBuilder(m_name); }

private:
    // Held as a bare pointer, so the text must outlive the creator. The fixture passes string
    // literals.
    const char* m_name;
};

// An integer variable for the RegisteredVar cases. It reports TypeS32, and its numeric getters
// convert the same value; GetString returns an empty text, so the expected "1234" and "42" cannot
// come from it.
struct TestNode : public IRegisteredVarNode
{
    // Set by Variable before the node is registered.
    int value = 0;
    int GetType() const override { return TypeS32; }
    int GetS32() const override { return value; }
    unsigned GetU32() const override { return static_cast<unsigned>(value); }
    float GetFloat() const override { return static_cast<float>(value); }
    AsciiString GetString() const override { return AsciiString(); }
    bool GetBool() const override { return value != 0; }
};

// Gives each test two known builder types, an empty record and a parser whose document outlives
// the call. The builder factory, the variable manager and the record are process-wide, so whatever
// a test puts there has to be taken out or reset around it.
class AnalyticMappingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Sent().clear();
        // The factory keeps the raw pointer it is given. Both creators are members of the fixture,
        // which gtest builds anew for each test.
        AnalyticBuilderFactory::GetInstance()->Register(&m_first);
        AnalyticBuilderFactory::GetInstance()->Register(&m_second);
    }
    void TearDown() override
    {
        // Must run before the fixture is destroyed, or the factory would keep pointers to dead
        // creators and the next mapping of type "First" would call through one.
        AnalyticBuilderFactory::GetInstance()->Unregister(&m_first);
        AnalyticBuilderFactory::GetInstance()->Unregister(&m_second);
    }

    // The service element of a document parsed from the text.
    const TiXmlElement* Parse(const std::string& text)
    {
        // Replacing the document frees the previous tree, so an element returned by an earlier
        // Parse is dead after the next one. Parameters and mappings built from it have to hold
        // copies of its attributes, not pointers into it.
        m_document = std::make_unique<TiXmlDocument>();
        m_document->Parse(text.c_str());
        // A typing error in a test's XML is reported here with its text, not later as a puzzling
        // mismatch.
        EXPECT_FALSE(m_document->Error()) << text;
        return m_document->RootElement();
    }
    // One parameter made from a "param" element's text.
    std::unique_ptr<IAnalyticParameter> Param(const std::string& text)
    {
        // The element is the root itself, so the text must be a single "param" and not a list of
        // them.
        const TiXmlElement* element = Parse(text);
        std::unique_ptr<IAnalyticParameter> parameter(
            AnalyticParameterFactory::GetInstance()->Create(element->Attribute("type")));
        // A missing or unregistered type gives a null pointer from the factory, which is passed on
        // for the caller to check.
        if (parameter)
            parameter->Init(element);
        return parameter;
    }
    // Flattens a list to "key=value" strings in list order, so order and content are compared in
    // one assertion.
    static std::vector<std::string> Keys(const AnalyticParameterList& list)
    {
        std::vector<std::string> out;
        // The event is a temporary without any values, which suits lists of Basic parameters.
        // Event and returned text both live until the end of the full expression, long enough for
        // the std::string to copy the characters.
        for (auto it = list.GetBeginIterator(); it != list.GetEndIterator(); ++it)
            out.push_back(std::string((*it)->GetKey()._GetPtr()) + "=" + (*it)->GetValue(Event("x"))._GetPtr());
        return out;
    }
    // Registers an integer variable under the name and returns a strong reference for the test to
    // hold. Tests that use it register a null node over the name before they end, since the
    // manager outlives them.
    static SmartPtr<IRegisteredVarNode> Variable(const char* name, int value)
    {
        auto* node = new TestNode();
        // The value goes in through the concrete pointer, because the interface type returned
        // below has no setter.
        node->value = value;
        SmartPtr<IRegisteredVarNode> strong(node);
        RegisteredVarManager::GetInstance()->RegisterVar(AsciiString(name), strong);
        return strong;
    }

    // The names are what the "type" attribute of a "builder" element must say to reach these
    // creators.
    RecordingCreator m_first{"First"};
    RecordingCreator m_second{"Second"};
    // Owns the tree behind the element pointers that Parse returns. It must stay in place while a
    // container loads from them.
    std::unique_ptr<TiXmlDocument> m_document;
};

// Runs each parameter kind from XML to text against one event, then repeats the question on a
// copy.
TEST_F(AnalyticMappingTest, EachKindGivesItsValue)
{
    // Both values are chosen for the remainder cases: 1234 % 10 is 4, and -7 % 3 is -1 because C++
    // division truncates toward zero.
    const SmartPtr<IRegisteredVarNode> big = Variable("test.big", 1234);
    const SmartPtr<IRegisteredVarNode> negative = Variable("test.negative", -7);
    Event event("e");
    event.SetValue("count", 7);
    event.SetValue("ratio", 0.5f);
    event.SetValue("name", "Rufus \"the\" runner");
    struct Case
    {
        const char* param;
        const char* expected;
    };
    // Some expected texts follow from rules in the parameter code. An absent argument gives an
    // empty text, and an empty member is left out of a JSON object. An object with no members left
    // prints null. A nested object is a string inside its parent, hence its escaped quotes. A mod
    // of -1 gives 0, and "ten" is not an integer, so the mod stays 0 and the value comes out
    // unreduced.
    const Case cases[] = {
        {R"(<param type="Basic" key="k" value="literal"/>)", "literal"},
        {R"(<param type="EventArg" key="k" arg="missing"/>)", ""},
        {R"(<param type="EventArg" key="k" arg="count"/>)", "7"},
        {R"(<param type="EventArg" key="k" arg="ratio"/>)", "0.500000"},
        {R"(<param type="EventArg" key="k" arg="name"/>)", "Rufus \"the\" runner"},
        {R"(<param type="Json" key="k"><param type="Basic" key="a" value="1"/><param type="Basic" key="b" value=""/></param>)",
         R"({"a":"1"})"},
        {R"(<param type="Json" key="k"/>)", "null"},
        // Texts are escaped as JSON strings, whatever they hold.
        {R"(<param type="Json" key="k"><param type="EventArg" key="n" arg="name"/></param>)",
         R"({"n":"Rufus \"the\" runner"})"},
        // A later member of a key replaces the earlier one; an invalid nested parameter is left out.
        {R"(<param type="Json" key="k"><param type="Basic" key="a" value="1"/><param type="Basic" key="a" value="2"/><param type="RegisteredVar" key="v" value="test.none"/></param>)",
         R"({"a":"2"})"},
        {R"(<param type="Json" key="k"><param type="Json" key="in"><param type="Basic" key="a" value="1"/></param></param>)",
         R"({"in":"{\"a\":\"1\"}"})"},
        {R"(<param type="RegisteredVar" key="k" value="test.big"/>)", "1234"},
        {R"(<param type="RegisteredVar" key="k" value="test.big" mod="10"/>)", "4"},
        {R"(<param type="RegisteredVar" key="k" value="test.negative" mod="3"/>)", "-1"},
        {R"(<param type="RegisteredVar" key="k" value="test.big" mod="-1"/>)", "0"},
        {R"(<param type="RegisteredVar" key="k" value="test.big" mod="ten"/>)", "1234"},
        {R"(<param type="RegisteredVar" key="k" value="test.none" mod="10"/>)", ""},
        {R"(<param type="RegisteredVar" key="k" value="test.none"/>)", ""},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<IAnalyticParameter> parameter = Param(c.param);
        // Stops the test on a null parameter, since the next line dereferences it.
        ASSERT_TRUE(parameter) << c.param;
        EXPECT_EQ(std::string(parameter->GetValue(event)._GetPtr()), c.expected) << c.param;
        // A copy answers the same.
        const std::unique_ptr<IAnalyticParameter> copy(parameter->Copy());
        // For the mod "ten" the two objects take different paths. Init bound the remainder form,
        // while Copy picks the text form because the mod is 0; both have to answer "1234".
        EXPECT_EQ(std::string(copy->GetValue(event)._GetPtr()), c.expected) << c.param;
    }
    // The manager is a singleton that later tests share, so the test's own nodes are replaced
    // under their names before it ends.
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("test.big"), nullptr);
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("test.negative"), nullptr);
}

// Validity is a property of the parameter's configuration and, for a registered variable, of what
// is registered at that moment. No event takes part in it.
TEST_F(AnalyticMappingTest, ValidityFollowsEachKindsSources)
{
    const SmartPtr<IRegisteredVarNode> big = Variable("test.valid", 1);
    struct Case
    {
        const char* param;
        bool valid;
    };
    // An EventArg is valid as soon as it names an argument, whether or not an event carries it. A
    // JSON object without members is valid, but one invalid member makes the whole object invalid,
    // although GetValue would merely omit that member.
    const Case cases[] = {
        {R"(<param type="Basic" key="k" value="v"/>)", true},
        {R"(<param type="Basic" key="k" value=""/>)", false},
        {R"(<param type="Basic" value="v"/>)", false},
        {R"(<param type="EventArg" key="k" arg="a"/>)", true},
        {R"(<param type="EventArg" key="k"/>)", false},
        {R"(<param type="Json" key="k"/>)", true},
        {R"(<param type="Json" key="k"><param type="Basic" key="a" value=""/></param>)", false},
        {R"(<param type="Json"/>)", false},
        {R"(<param type="RegisteredVar" key="k" value="test.valid"/>)", true},
        {R"(<param type="RegisteredVar" key="k" value="test.none"/>)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Param(c.param)->IsValid(), c.valid) << c.param;
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("test.valid"), nullptr);
}

// Covers the two list operations that inheritance is built from. Merge changes its receiver, while
// Copy overwrites its argument, so the direction of the two calls is opposite.
TEST_F(AnalyticMappingTest, ListsMergeByKeyAndCopyOverTheirTarget)
{
    AnalyticParameterList left;
    AnalyticParameterList right;
    AnalyticParameterFactory::GetInstance()->CreateParameters(
        Parse(R"(<b><param type="Basic" key="x" value="1"/><param type="Basic" key="y" value="2"/></b>)"), left);
    AnalyticParameterFactory::GetInstance()->CreateParameters(
        Parse(R"(<b><param type="Basic" key="y" value="5"/><param type="Basic" key="z" value="9"/></b>)"), right);
    // The key y exists on both sides and is updated where it stands, from 2 to 5. The key z is new
    // and goes to the end, so left keeps its own order first.
    left.Merge(right);
    EXPECT_THAT(Keys(left), ElementsAre("x=1", "y=5", "z=9"));
    // The source must be unchanged: Merge appends copies, so the two lists own separate objects
    // and each can delete its own.
    EXPECT_THAT(Keys(right), ElementsAre("y=5", "z=9"));

    // Left is cleared first, so x does not survive.
    right.Copy(left);
    EXPECT_THAT(Keys(left), ElementsAre("y=5", "z=9"));
    // A null parameter is ignored even when a copy is asked for; the count stays 2.
    left.AddParam(nullptr, true);
    EXPECT_EQ(left.GetCount(), 2u);
}

// Shows what a child parameter of the same key does to an inherited one, for equal and for
// different kinds. The receiver keeps its kind throughout; at most its source changes.
TEST_F(AnalyticMappingTest, AMergeAcrossKindsTakesTheOthersTextOnlyForLiteralsAndArguments)
{
    const SmartPtr<IRegisteredVarNode> variable = Variable("test.kept", 42);
    Event event("e");
    event.SetValue("arg", "from event");
    struct Case
    {
        const char* own;
        const char* other;
        const char* expected;
    };
    // Source text is the raw attribute, not a resolved value. A literal merged with an EventArg
    // therefore becomes the text "arg", and an EventArg merged with the literal "arg" starts
    // reading the event's argument of that name. Between registered variables name and mod move
    // together: 42 with mod 5 gives 2, and merging in a source without a mod brings back 42.
    const Case cases[] = {
        {R"(<param type="Basic" key="k" value="old"/>)", R"(<param type="Basic" key="k" value="new"/>)", "new"},
        {R"(<param type="Basic" key="k" value="old"/>)", R"(<param type="EventArg" key="k" arg="arg"/>)", "arg"},
        {R"(<param type="EventArg" key="k" arg="none"/>)", R"(<param type="Basic" key="k" value="arg"/>)",
         "from event"},
        {R"(<param type="Basic" key="k" value="old"/>)", R"(<param type="Basic" key="other" value="new"/>)", "old"},
        // A JSON object or a registered variable keeps its own source against another kind.
        {R"(<param type="Json" key="k"><param type="Basic" key="a" value="1"/></param>)",
         R"(<param type="Basic" key="k" value="new"/>)", R"({"a":"1"})"},
        {R"(<param type="Json" key="k"><param type="Basic" key="a" value="1"/></param>)",
         R"(<param type="Json" key="k"><param type="Basic" key="a" value="2"/><param type="Basic" key="b" value="3"/></param>)",
         R"({"a":"2","b":"3"})"},
        {R"(<param type="RegisteredVar" key="k" value="test.kept"/>)", R"(<param type="Basic" key="k" value="new"/>)",
         "42"},
        {R"(<param type="RegisteredVar" key="k" value="test.none"/>)",
         R"(<param type="RegisteredVar" key="k" value="test.kept" mod="5"/>)", "2"},
        {R"(<param type="RegisteredVar" key="k" value="test.kept" mod="5"/>)",
         R"(<param type="RegisteredVar" key="k" value="test.kept"/>)", "42"},
    };
    for (const Case& c : cases)
    {
        // The second Param call replaces the document the first was read from, so this also relies
        // on Init having copied its attributes.
        const std::unique_ptr<IAnalyticParameter> own = Param(c.own);
        const std::unique_ptr<IAnalyticParameter> other = Param(c.other);
        own->Merge(other.get());
        EXPECT_EQ(std::string(own->GetValue(event)._GetPtr()), c.expected) << c.own << " + " << c.other;
    }
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("test.kept"), nullptr);
}

// Skipping is silent for the caller: the remaining siblings are still read and the list simply
// holds fewer entries.
TEST_F(AnalyticMappingTest, UntypedUnknownAndTooDeepParametersAreSkipped)
{
    AnalyticParameterList list;
    AnalyticParameterFactory::GetInstance()->CreateParameters(
        Parse(R"(<b><param key="a" value="1"/><param type="Nope" key="b" value="2"/><param type="basic" key="c" value="3"/><param type="Basic" key="d" value="4"/></b>)"),
        list);
    // Type names match exactly, so "basic" is as unknown as "Nope". Only the last of the four is
    // left.
    EXPECT_THAT(Keys(list), ElementsAre("d=4"));

    // A "param" at the sixteenth level is read; one at the seventeenth is not.
    for (const int levels : {16, 17})
    {
        // The leaf counts as one level and the loop wraps it levels - 1 times. For 16 that makes
        // fifteen Json parameters around a leaf at level 16; for 17 the leaf lies one level too
        // deep.
        std::string nested = R"(<param type="Basic" key="leaf" value="1"/>)";
        for (int level = 1; level < levels; ++level)
            nested = R"(<param type="Json" key="j">)" + nested + "</param>";
        AnalyticParameterList deep;
        AnalyticParameterFactory::GetInstance()->CreateParameters(Parse("<b>" + nested + "</b>"), deep);
        // The outermost parameter is read in both cases; the limit cuts the tree from the inside.
        ASSERT_EQ(deep.GetCount(), 1u);
        const std::string value = (*deep.GetBeginIterator())->GetValue(Event("x"))._GetPtr();
        // Only the word is searched for, because each level escapes the quotes of the text below
        // it once more. At 17 levels the innermost object stays empty and prints null, so the word
        // is missing.
        EXPECT_EQ(value.find("leaf") != std::string::npos, levels == 16) << value;
    }
}

// The abstract builders are resolved in one pass in document order, so a parent counts only if it
// stands above its child. "Early" names "Later", which comes below it, and so carries nothing but
// its own q.
TEST_F(AnalyticMappingTest, BuildersInheritTheirAbstractBuildersInDocumentOrder)
{
    AnalyticEventContainer events;
    // Inheritance runs over two steps here. B starts with A's x and y, replaces y by "by" and adds
    // z; the first builder then replaces z by "own". Replaced keys keep their position, which
    // gives x, y, z in the record.
    events.Load(Parse(R"(<IAnalyticsService>
      <abstractBuilder type="Late" parent="A"><param type="Basic" key="w" value="late"/></abstractBuilder>
      <abstractBuilder type="Early" parent="Later"><param type="Basic" key="q" value="own"/></abstractBuilder>
      <abstractBuilder type="A"><param type="Basic" key="x" value="ax"/><param type="Basic" key="y" value="ay"/></abstractBuilder>
      <abstractBuilder type="B" parent="A"><param type="Basic" key="y" value="by"/><param type="Basic" key="z" value="bz"/></abstractBuilder>
      <abstractBuilder type="Later"><param type="Basic" key="p" value="parent"/></abstractBuilder>
      <event trigger="mapping.inherit">
        <builder type="First" parent="B"><param type="Basic" key="z" value="own"/></builder>
        <builder type="Nobody" parent="B"/>
        <builder type="Second" parent="Early"/>
        <builder type="First" parent="Missing"><param type="Basic" key="only" value="1"/></builder>
      </event>
      <event><builder type="First"/></event>
    </IAnalyticsService>)"));
    // The element without a trigger creates no event, so the count is 1 and not 2.
    EXPECT_EQ(events.GetEventCount(), 1u);
    Event("mapping.inherit").Trigger();
    // The unregistered "Nobody" sends nothing and the rest still run; a parent defined later is
    // not there yet.
    EXPECT_THAT(Sent(), ElementsAre("First: x=ax y=by z=own", "Second: q=own", "First: only=1"));
}

// An event is looked up by its trigger, so the second "mapping.twice" adds its builder to the one
// made for the first. Two separate listeners would also send two lines, so the count below is
// needed to tell the cases apart.
TEST_F(AnalyticMappingTest, OneTriggerInTwoElementsListensOnceWithBothSetsInOrder)
{
    AnalyticEventContainer events;
    events.Load(Parse(R"(<IAnalyticsService>
      <event trigger="mapping.twice"><builder type="First"><param type="Basic" key="n" value="1"/></builder></event>
      <event trigger="mapping.other"><builder type="Second"/></event>
      <event trigger="mapping.twice"><builder type="Second"><param type="Basic" key="n" value="2"/></builder></event>
    </IAnalyticsService>)"));
    // Three elements, but two different names.
    EXPECT_EQ(events.GetEventCount(), 2u);
    Event("mapping.twice").Trigger();
    // The record follows document order across both elements, and "mapping.other", which was not
    // fired, adds nothing.
    EXPECT_THAT(Sent(), ElementsAre("First: n=1", "Second: n=2"));
}

// Checks the lifetime rule that an event stops listening when its container is destroyed, once
// after a dispatch and once for a container that was loaded but not fired.
TEST_F(AnalyticMappingTest, AContainerGoneLeavesNoListenerBehind)
{
    const char* const mapping = R"(<IAnalyticsService>
      <event trigger="mapping.gone"><builder type="First"><param type="EventArg" key="v" arg="v"/></builder></event>
    </IAnalyticsService>)";
    {
        // The container is local to this block, and its destructor at the closing brace is what
        // the rest of the test depends on.
        AnalyticEventContainer events;
        events.Load(Parse(mapping));
        Event event("mapping.gone");
        event.SetValue("v", 1);
        event.Trigger();
    }
    // Under AddressSanitizer a listener left behind would be a use after free here.
    Event("mapping.gone").Trigger();
    // One line only: the first trigger reached the mapping, the second found no listener.
    EXPECT_THAT(Sent(), ElementsAre("First: v=1"));

    auto events = std::make_unique<AnalyticEventContainer>();
    events->Load(Parse(mapping));
    // Destroys the container explicitly, so the following trigger happens with no mapping alive.
    events.reset();
    Event("mapping.gone").Trigger();
    // The size is still 1 from the first half, as the record is not cleared between the two.
    EXPECT_EQ(Sent().size(), 1u);
}
} // namespace

namespace
{
// Needs neither builders nor variables, so it stands outside the fixture and calls the escaping
// function directly.
TEST(AnalyticJsonText, AnyTextBecomesAStringThatParsesBack)
{
    struct Case
    {
        std::string text;
        std::string written;
    };
    // Valid multi-byte sequences pass through unchanged, here of two, three and four bytes. The
    // control characters need an explicit length of 2. In the last case the lead byte 0xED is
    // refused, and then the two bytes after it are each refused as leads, which gives three
    // escapes.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c\n\t", R"("a\"b\\c\n\t")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"\xe2\x82\xac\xf0\x9f\x8e\xb2", "\"\xe2\x82\xac\xf0\x9f\x8e\xb2\""},
        // Bytes that are not UTF-8 (a lone lead, a stray continuation, an overlong form, a
        // surrogate) are written as escapes, never raw.
        {"\xc3", R"("\u00c3")"},
        {"\xff\x80", R"("\u00ff\u0080")"},
        {"\xc0\xaf", R"("\u00c0\u00af")"},
        {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
    };
    // A real JSON reader confirms that the written text is well formed, beyond matching the
    // expected characters.
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (const Case& c : cases)
    {
        // Must be a fresh string for each case, because the function appends to what is there.
        std::string out;
        Plinth::AppendJsonString(out, c.text.data(), c.text.size());
        EXPECT_EQ(out, c.written);
        Json::Value value;
        std::string error;
        EXPECT_TRUE(reader->parse(out.data(), out.data() + out.size(), &value, &error)) << out << error;
        // Only the type is checked. An escaped byte such as 0xC3 stands for code point U+00C3,
        // which a JSON reader returns as the UTF-8 bytes C3 83 and not as the single byte put in.
        EXPECT_TRUE(value.isString());
    }
}
} // namespace
