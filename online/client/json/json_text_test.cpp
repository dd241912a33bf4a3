/*
 * Checks how JsonValue reads and writes JSON text: the tests parse C strings into values, write
 * values back, and compare types, bytes, node pointers and the messages that a refused text prints
 * to standard output. Small helpers take over the string object that the writer returns, pair a
 * parse result with its captured message, and read strings by length so that zero bytes count. The
 * tests share no values, but standard output capture is global to the process, so each capture has
 * to be collected before the next one begins.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "online/client/json/json_value.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;

// Adopt takes over the reference that ToString hands out, so the text object is released on
// return; the std::string is built before that happens.
std::string Text(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    EXPECT_EQ(std::strlen(text->GetString()), text->GetLength());
    return std::string(text->GetString(), text->GetLength());
}

// Parses and returns the failure messages printed on the way.
std::string ParseCapturing(IValue& value, const std::string& text, bool* ok)
{
    // gtest allows one stdout capture at a time, so nothing may return between this call and the
    // one that collects the output.
    testing::internal::CaptureStdout();
    *ok = value.Parse(text.c_str());
    return testing::internal::GetCapturedStdout();
}

// A std::string built from the pointer alone would stop at the first zero byte and turn the three
// bytes of a\0b into a.
std::string Bytes(const IValue& value)
{
    uint32_t length = 0;
    const char* bytes = value.AsSizedString(&length);
    return std::string(bytes, length);
}

// An integer without a sign is a UInt up to 4294967295, one with a minus sign is an Int down to
// -2147483648, and anything beyond those limits or written with a point or exponent is a Double.
TEST(JsonText, NumbersTakeTheNarrowestTypeThatHoldsThem)
{
    struct Case
    {
        const char* text;
        Aerie::JsonType type;
        double value;
    };
    // The sign picks the type even for -0, and leading zeros do not count towards the size. An
    // exponent without digits is dropped, yet 1e is still a Double. NaN reads as Null, whose
    // AsDouble gives 0.
    const Case cases[] = {
        {"12345", Aerie::JsonType_UInt, 12345},
        {"-12345", Aerie::JsonType_Int, -12345},
        {"4294967295", Aerie::JsonType_UInt, 4294967295.0},
        {"4294967296", Aerie::JsonType_Double, 4294967296.0},
        {"-2147483648", Aerie::JsonType_Int, -2147483648.0},
        {"-2147483649", Aerie::JsonType_Double, -2147483649.0},
        {"00000000000000000000007", Aerie::JsonType_UInt, 7},
        {"-0", Aerie::JsonType_Int, 0},
        {"1e3", Aerie::JsonType_Double, 1000},
        {"2.5E-1", Aerie::JsonType_Double, 0.25},
        {"1.", Aerie::JsonType_Double, 1},
        {"-.5", Aerie::JsonType_Double, -0.5},
        {"1e", Aerie::JsonType_Double, 1},
        {"1e999", Aerie::JsonType_Double, std::numeric_limits<double>::infinity()},
        {"-1e999", Aerie::JsonType_Double, -std::numeric_limits<double>::infinity()},
        {"1e-999", Aerie::JsonType_Double, 0},
        {"NaN", Aerie::JsonType_Null, 0},
    };
    for (const Case& c : cases)
    {
        JsonValue value;
        ASSERT_TRUE(value.Parse(c.text)) << c.text;
        EXPECT_EQ(value.GetType(), c.type) << c.text;
        EXPECT_EQ(value.AsDouble(), c.value) << c.text;
    }

    // Far more digits than a double can hold are still accepted; the result is compared with a
    // tolerance of a few units in the last place.
    std::string fraction = "0." + std::string(119, '3'); // 121 characters
    JsonValue value;
    ASSERT_TRUE(value.Parse(fraction.c_str()));
    EXPECT_EQ(value.GetType(), Aerie::JsonType_Double);
    EXPECT_DOUBLE_EQ(value.AsDouble(), 1.0 / 3.0);

    bool ok = true;
    // 128 digits are one too many. The bracket puts the number at offset 1, and the message names
    // that start, not the digit at which the limit was passed.
    const std::string tooLong = "[" + std::string(128, '1') + "]";
    EXPECT_EQ(ParseCapturing(value, tooLong, &ok), "JSON: Failed to parse 1 at 1\n");
    EXPECT_FALSE(ok);
    const std::string longest = std::string(127, '1');
    EXPECT_TRUE(JsonValue().Parse(longest.c_str()));
}

TEST(JsonText, NumbersAreWrittenSoThatTheyReadBackUnchanged)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Doubles are written with as many digits as it takes to read back the same value. Of the
    // values here, 1e15 and 0.0001 are written plainly, while 1e16 and 0.00001 take an exponent of
    // at least two digits. NaN and the infinities have no JSON form and become null.
    const Case cases[] = {
        {0.1, "0.1"},
        {3.0, "3"},
        {-0.5, "-0.5"},
        {1e21, "1e+21"},
        {1e15, "1000000000000000"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456.789, "123456.789"},
        {-1.5e-300, "-1.5e-300"},
        {0.30000000000000004, "0.30000000000000004"}, // not cut to 0.3
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases)
    {
        JsonValue value(c.value);
        EXPECT_EQ(Text(value), c.text) << c.value;
        // A non-finite value is written as null, which reads back as 0, so there is nothing to
        // compare.
        if (std::isfinite(c.value))
        {
            JsonValue back;
            ASSERT_TRUE(back.Parse(c.text));
            EXPECT_EQ(back.AsDouble(), c.value) << c.text;
        }
    }
    // The value survives the trip but the type does not: Double 3.0 is written as 3, which reads
    // back as a UInt.
    JsonValue three;
    ASSERT_TRUE(three.Parse(Text(JsonValue(3.0)).c_str()));
    EXPECT_EQ(three.GetType(), Aerie::JsonType_UInt);
    EXPECT_EQ(Text(JsonValue(INT32_MIN)), "-2147483648");
    EXPECT_EQ(Text(JsonValue(4294967295u)), "4294967295");
}

TEST(JsonText, StringEscapesOnWritingAndReading)
{
    JsonValue value;
    // The explicit length of 13 counts the final zero byte, which a C string assignment would
    // lose.
    value.SetSizedString("\x01/\"\\\b\t\n\f\r\x1f\x7f\xff\0", 13);
    const std::string written = Text(value);
    EXPECT_EQ(written, "\"\\u0001\\/\\\"\\\\\\b\\t\\n\\f\\r\\u001f\x7f\xff\\u0000\"");
    JsonValue back;
    ASSERT_TRUE(back.Parse(written.c_str()));
    EXPECT_EQ(Bytes(back), Bytes(value));

    // Every byte survives writing and reading back.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    value.SetSizedString(all.data(), static_cast<uint32_t>(all.size()));
    ASSERT_TRUE(back.Parse(Text(value).c_str()));
    EXPECT_EQ(Bytes(back), all);
}

TEST(JsonText, UnicodeEscapesBecomeUtf8)
{
    struct Case
    {
        const char* text;
        const char* bytes;
    };
    // The pairs sit on the edges of the UTF-8 lengths: U+07FF is the last two-byte code and U+0800
    // the first three-byte one. A surrogate pair is joined first: D834 DD1E gives 0x10000 + 0x34 *
    // 0x400 + 0x11E = 0x1D11E, written as F0 9D 84 9E.
    const Case cases[] = {
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u20ac\"", "\xE2\x82\xAC"},
        {"\"\\u0041\\u007F\"", "A\x7F"},
        {"\"\\u07FF\\u0800\"", "\xDF\xBF\xE0\xA0\x80"},
        {"\"\\uD834\\uDD1E\"", "\xF0\x9D\x84\x9E"},
        {"\"\\udbff\\udfff\"", "\xF4\x8F\xBF\xBF"},
        // A surrogate without its partner becomes U+FFFD; what follows it is read as usual.
        {"\"\\uD800\"", "\xEF\xBF\xBD"},
        {"\"\\uDC00x\"", "\xEF\xBF\xBDx"},
        {"\"\\uD800\\u0041\"", "\xEF\xBF\xBD"
                               "A"},
        {"\"\\uD800\\uD800\\uDC00\"", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {"\"raw \xC3\xA9 bytes\"", "raw \xC3\xA9 bytes"},
        {"\"a\\qb\"", "ab"}, // an unknown escape drops both bytes
    };
    for (const Case& c : cases)
    {
        JsonValue value;
        ASSERT_TRUE(value.Parse(c.text)) << c.text;
        EXPECT_EQ(Bytes(value), c.bytes) << c.text;
    }
    // Kept out of the table because its expected bytes are a C string, which would end at the
    // zero.
    JsonValue zero;
    ASSERT_TRUE(zero.Parse("\"a\\u0000b\""));
    EXPECT_EQ(Bytes(zero), std::string("a\0b", 3));
    EXPECT_EQ(Text(zero), "\"a\\u0000b\"");

    // Too few hex digits, digits that are not hex, and texts that end inside an escape or before
    // the closing quote.
    const char* refused[] = {"\"\\u00e\"", "\"\\u12", "\"\\uxyz0\"", "\"\\u", "\"\\", "\"abc"};
    for (const char* text : refused)
    {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(JsonValue().Parse(text)) << text;
        testing::internal::GetCapturedStdout();
    }
}

TEST(JsonText, FailuresAreReportedOnceAtTheirPosition)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* text;
        // A std::string rather than a pointer, because a text that ends too early is reported with
        // its terminating zero byte inside the message.
        std::string message;
    };
    // Positions are byte offsets from 0. A misspelt word is reported where it stops matching, so
    // [nul] fails at 4, but a bad number is reported at its start, so [-] fails at 1.
    const Case cases[] = {
        {"", "JSON: Failed to parse \0 at 0\n"s},       {"{'a':1}", "JSON: Failed to parse ' at 1\n"s},
        {"[1,2,]", "JSON: Failed to parse ] at 5\n"s},  {"{\"a\":1,}", "JSON: Failed to parse } at 7\n"s},
        {"[1 2]", "JSON: Failed to parse 2 at 3\n"s},   {"[truex]", "JSON: Failed to parse x at 5\n"s},
        {"[nul]", "JSON: Failed to parse ] at 4\n"s},   {"{null:1}", "JSON: Failed to parse n at 1\n"s},
        {"{[1]:1}", "JSON: Failed to parse [ at 1\n"s}, {"{\"a\" 1}", "JSON: Failed to parse 1 at 5\n"s},
        {"[-]", "JSON: Failed to parse - at 1\n"s},     {"/x", "JSON: Failed to parse / at 0\n"s},
        {"\"open", "JSON: Failed to parse \0 at 5\n"s},
    };
    for (const Case& c : cases)
    {
        JsonValue value;
        bool ok = true;
        const std::string message = ParseCapturing(value, c.text, &ok);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        EXPECT_TRUE(value.IsNull()) << c.text;
    }
}

TEST(JsonText, ARefusedTextLeavesTheTreeAsItWas)
{
    JsonValue value;
    ASSERT_TRUE(value.Parse("{\"a\":1,\"list\":[1,2,3],\"keep\":\"x\"}"));
    const std::string before = Text(value);
    // The pointer and the change count show more than equal text would: no node was replaced, and
    // iterators taken before the refused parse stay valid.
    IValue* list = value.GetMember("list");
    const uint32_t changes = value.GetChangeCount();
    bool ok = true;
    // The text breaks off only after a and list have been read, so a reader that stored values as
    // it went would already have changed both.
    ParseCapturing(value, "{\"a\":2,\"list\":[9],\"new\":", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Text(value), before);
    EXPECT_EQ(value.GetMember("list"), list);
    EXPECT_EQ(value.GetChangeCount(), changes);
    ParseCapturing(*list, "[1,[2,", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Text(value), before);
}

TEST(JsonText, ReadingIntoAnExistingTreeReusesIt)
{
    JsonValue array;
    ASSERT_TRUE(array.Parse("[1,2,3]"));
    IValue* first = array.GetAt(0);
    ASSERT_TRUE(array.Parse("[1]"));
    // Reading a shorter array keeps the length and sets the elements that the text does not
    // mention to Null.
    EXPECT_EQ(Text(array), "[1,null,null]");
    EXPECT_EQ(array.GetAt(0), first);
    // An empty array text changes nothing in an existing Array, and the same holds for {} and an
    // Object below.
    ASSERT_TRUE(array.Parse("[]"));
    EXPECT_EQ(Text(array), "[1,null,null]");

    JsonValue object;
    ASSERT_TRUE(object.Parse("{\"a\":1,\"b\":{\"c\":2}}"));
    IValue* b = object.GetMember("b");
    ASSERT_TRUE(object.Parse("{}"));
    EXPECT_EQ(object.GetMember("a")->AsInt(), 1);
    // The member b keeps its node and is itself read into, so its old member c turns Null beside
    // the new d, just as a does in the outer Object.
    ASSERT_TRUE(object.Parse("{\"b\":{\"d\":3}}"));
    EXPECT_EQ(object.GetMember("b"), b);
    EXPECT_TRUE(object.HasMember("a"));
    EXPECT_TRUE(object.GetMember("a")->IsNull());
    EXPECT_TRUE(b->GetMember("c")->IsNull());
    EXPECT_EQ(b->GetMember("d")->AsInt(), 3);
    ASSERT_TRUE(object.Parse("7"));
    EXPECT_EQ(object.AsInt(), 7);
}

TEST(JsonText, LenientForms)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"5 trailing bytes", "5"},
        {"[1, // one\n 2]", "[1,2]"},
        {"/* lead */ true", "true"},
        {"/*/ [1]", "[1]"},
        {"// only a comment", nullptr},
        {" \t\r\n[ ]", "[]"},
        {"{1:true}", "{\"1\":true}"},
        {"{\"1\":false,1:true}", "{\"1\":true}"},
        {"{true:1}", "{\"true\":1}"},
        {"{1.5:1}", "{\"1.500000\":1}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"[NaN]", "[null]"},
        {"[007]", "[7]"},
    };
    for (const Case& c : cases)
    {
        JsonValue value;
        testing::internal::CaptureStdout();
        const bool ok = value.Parse(c.text);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.written != nullptr) << c.text;
        if (c.written)
        {
            EXPECT_EQ(Text(value), c.written) << c.text;
        }
    }

    // Members come out in hash order, not in the order of the text.
    JsonValue object;
    ASSERT_TRUE(object.Parse("{\"b\":1,\"a\":2}"));
    const bool aFirst = object.GetMemberName(0)->GetHash() < object.GetMemberName(1)->GetHash();
    EXPECT_EQ(Text(object), std::string(aFirst ? "{\"a\":2,\"b\":1}" : "{\"b\":1,\"a\":2}"));
}

TEST(JsonText, KeysKeepEveryByte)
{
    JsonValue object;
    // Two of the keys differ only after a zero byte, so cutting keys there would merge them and
    // leave three members.
    ASSERT_TRUE(object.Parse("{\"foo\\u0000bar\":1,\"foo\":2,\"k10225\":3,\"k16609\":4}"));
    EXPECT_EQ(object.Size(), 4u);
    const std::string text = Text(object);
    JsonValue back;
    ASSERT_TRUE(back.Parse(text.c_str()));
    EXPECT_EQ(back.Size(), 4u);
    EXPECT_EQ(Text(back), text);
    EXPECT_EQ(back.GetMember("k10225")->AsInt(), 3);
    EXPECT_EQ(back.GetMember("k16609")->AsInt(), 4);
    // GetMember measures its name with strlen, so this finds the plain foo and not the longer key
    // with the zero byte.
    EXPECT_EQ(back.GetMember("foo")->AsInt(), 2);
}

TEST(JsonText, NestingIsBounded)
{
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    JsonValue value;
    ASSERT_TRUE(value.Parse(nested(512).c_str()));
    EXPECT_EQ(Text(value), nested(512));
    bool ok = true;
    // The 513th bracket sits at offset 512 and is the one refused.
    EXPECT_EQ(ParseCapturing(value, nested(513), &ok), "JSON: Failed to parse [ at 512\n");
    EXPECT_FALSE(ok);
    // 200000 levels, alternating Objects and Arrays, have to be refused by the depth limit before
    // recursion can exhaust the stack.
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i)
        deepObjects += "{\"a\":[";
    JsonValue fresh;
    ParseCapturing(fresh, deepObjects, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(fresh.IsNull());
}

TEST(JsonText, FactoriesAndTextObjects)
{
    JsonValue prototype;
    StrongPtr<IValue> parsed = StrongPtr<IValue>::Adopt(prototype.CreateFromJson("{\"a\":[1,\"x\"]}"));
    // The factory returns the value with one reference for the caller, and Adopt takes that one
    // over without adding another.
    EXPECT_EQ(parsed->GetRefCount(), 1);
    EXPECT_EQ(Text(*parsed), "{\"a\":[1,\"x\"]}");
    testing::internal::CaptureStdout();
    StrongPtr<IValue> refused = StrongPtr<IValue>::Adopt(prototype.CreateFromJson("{\"a\":"));
    testing::internal::GetCapturedStdout();
    // A refused text still gives a value, a Null one, rather than a null pointer.
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->IsNull());
    StrongPtr<IValue> copy = StrongPtr<IValue>::Adopt(parsed->CreateCopy());
    EXPECT_TRUE(*copy == *parsed);
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(copy->ToString());
    EXPECT_EQ(text->GetRefCount(), 1);
    uint32_t length = 0;
    EXPECT_STREQ(text->GetSizedString(&length), "{\"a\":[1,\"x\"]}");
    EXPECT_EQ(length, 13u);
    Aerie::String plain("abc");
    EXPECT_EQ(plain.GetLength(), 3u);
}

} // namespace
