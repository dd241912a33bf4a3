/*
 * Checks how UI property values turn into text and back, and how type names map to numeric type
 * ids. Most tests walk a table of input and expected result and add the input text to the failure
 * message, so a failing row can be found. The tests share no state and can run in any order. The
 * expected values include the odd corners of the parsers, such as wrapping, clamping and early
 * stops, so a parser change that shifts one of them shows up here.
 */
#include "engine/ui/core/property_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace
{
using namespace Plinth;

TEST(PropertyTypes, ParseTypeNames)
{
    struct Case
    {
        const char* name;
        int type;
    };
    // Matching is case-sensitive, and each name stands as its own entry: "UIPT_Vector4" gives 9,
    // while "UIPT_vector4" and "Bool" give 255, the answer for a name that is not known. "Invalid"
    // and the empty text get the same 255.
    const Case cases[] = {
        {"bool", 1},        {"UIPT_bool", 1},    {"string", 2},  {"UIPT_string", 2}, {"vector3", 3},
        {"vector2", 4},     {"float", 5},        {"rotation", 6}, {"int", 7},         {"colour", 8},
        {"UIPT_colour", 8}, {"vector4", 9},      {"UIPT_Vector4", 9}, {"uint", 10},   {"UIPT_uint", 10},
        {"UIPT_vector4", 255}, {"Bool", 255},    {"UIPT_Invalid", 255}, {"", 255},    {"Invalid", 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIPropertyType_Parse(AsciiString(c.name)), c.type) << c.name;
}

TEST(PropertyTypes, ExposedNamesAndValidity)
{
    // The position in this array is the type id, so the order matters. Slot 0 only keeps the
    // others aligned; the loop starts at 1.
    const char* names[] = {"Invalid", "bool", "string", "vector3", "vector2", "float",
                           "rotation", "int", "colour", "vector4", "uint"};
    for (int type = 1; type <= 10; ++type)
    {
        EXPECT_STREQ(UIPropertyType_ToExposedName(type)._GetPtr(), names[type]);
        EXPECT_TRUE(UIPropertyType::IsValid(type));
    }
    // Both neighbours of the valid range 1 to 10 are covered, along with a negative id and 255,
    // the value a failed parse returns.
    for (int type : {0, 11, 255, -1})
    {
        EXPECT_STREQ(UIPropertyType::ToExposedName(type)._GetPtr(), "Invalid");
        EXPECT_FALSE(UIPropertyType::IsValid(type));
    }
    EXPECT_STREQ(UIPropertyType::ToEnumeratorName(9)._GetPtr(), "UIPT_Vector4");
    EXPECT_EQ(UIPropertyType::GetPropertyTypeId<Colour>(), 8);
    EXPECT_EQ(UIPropertyType::GetPropertyTypeId<_Vector4<float>>(), 9);
    EXPECT_EQ(UIPropertyType::GetPropertyTypeId<unsigned int>(), 10);
    // An unset colour is opaque white, with all four channels at 255.
    EXPECT_EQ(UIPropertyType_DefaultValue<Colour>().PlatformColour(), 0xFFFFFFFFu);
}

TEST(PropertyTypes, WritesTextForms)
{
    EXPECT_STREQ(Serialize(2.0f)._GetPtr(), "2");
    EXPECT_STREQ(Serialize(-1.25f)._GetPtr(), "-1.25");
    EXPECT_STREQ(Serialize(_Vector2<float>(1, 0.5f))._GetPtr(), "1,0.5");
    EXPECT_STREQ(Serialize(_Vector3<float>(1, 2, 3.25f))._GetPtr(), "1,2,3.25");
    // 0.000001 comes out as a plain 0, so very small values do not survive a trip through text.
    EXPECT_STREQ(Serialize(_Vector4<float>(0, -1, 0.000001f, 7))._GetPtr(), "0,-1,0,7");
    EXPECT_STREQ(Serialize(ComponentRotation(90, 0, 45.5f))._GetPtr(), "90,0,45.5");
    EXPECT_STREQ(Serialize(true)._GetPtr(), "True");
    EXPECT_STREQ(Serialize(false)._GetPtr(), "False");
    EXPECT_STREQ(Serialize(-12)._GetPtr(), "-12");
    EXPECT_STREQ(Serialize(4294967295u)._GetPtr(), "4294967295");
    // The packed value holds alpha in its top byte, but the text puts alpha last: 0x80FF0000 has
    // alpha 0x80 and red 0xFF, hence 255,0,0,128.
    EXPECT_STREQ(Serialize(Colour(0x80FF0000u))._GetPtr(), "255,0,0,128");
    EXPECT_STREQ(Serialize(AsciiString("As It Is"))._GetPtr(), "As It Is");
}

TEST(PropertyTypes, ReadsVectors)
{
    struct Case
    {
        const char* text;
        _Vector3<float> expected;
    };
    // Reading stops at the first component that does not fit the pattern, and the rest stay 0. A
    // space after a comma is accepted, but one before it ends the read, so "1 ,2,3" yields only x.
    // In "1,b,3" the 3 is lost as well. Surplus components are ignored, and values too large for a
    // float are held at FLT_MAX with their sign.
    const Case cases[] = {
        {"7", {7, 0, 0}},           {"1,2", {1, 2, 0}},          {"1 ,2,3", {1, 0, 0}},
        {"1, 2, 3", {1, 2, 3}},     {"1,2,3,4", {1, 2, 3}},      {"", {0, 0, 0}},
        {nullptr, {0, 0, 0}},       {"a,2,3", {0, 0, 0}},        {"1,b,3", {1, 0, 0}},
        {"  4.5", {4.5f, 0, 0}},    {"1e39,0,0", {FLT_MAX, 0, 0}}, {"-1e39", {-FLT_MAX, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const _Vector3<float> v = Deserialize<_Vector3<float>>(c.text);
        EXPECT_EQ(v.x, c.expected.x) << (c.text ? c.text : "null");
        EXPECT_EQ(v.y, c.expected.y) << (c.text ? c.text : "null");
        EXPECT_EQ(v.z, c.expected.z) << (c.text ? c.text : "null");
    }
    const _Vector2<float> two = Deserialize<_Vector2<float>>("3,4,5");
    EXPECT_EQ(two.x, 3);
    EXPECT_EQ(two.y, 4);
    const _Vector4<float> four = Deserialize<_Vector4<float>>("1,2");
    EXPECT_EQ(four.x, 1);
    EXPECT_EQ(four.y, 2);
    EXPECT_EQ(four.z, 0);
    const ComponentRotation r = Deserialize<ComponentRotation>("10,20,30");
    EXPECT_EQ(r.z, 30);
}

TEST(PropertyTypes, ReadsColours)
{
    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    // Decimal channels keep their low eight bits, so 256 becomes 0 and -1 becomes 255. A missing
    // fourth number means alpha 0, not opaque. Hex digits fill from the right over all ones: "0x1"
    // gives 0xFFFFFFF1, six digits give an opaque colour, and digits after the eighth are dropped.
    // The prefix needs a lower-case x. Text that cannot be read gives white.
    const Case cases[] = {
        {"255,0,0,128", 0x80FF0000u}, {"255,0,0", 0x00FF0000u},  {"256,-1,0,255", 0xFF00FF00u},
        {"0xFF0000", 0xFFFF0000u},    {"0x80FF0000", 0x80FF0000u}, {"0x1", 0xFFFFFFF1u},
        {"0x", 0xFFFFFFFFu},          {"0xGG", 0xFFFFFFFFu},      {"0X12", 0xFFFFFFFFu},
        {"0x123456789", 0x12345678u}, {"teal", 0xFF008080u},      {"AliceBlue", 0xFFF0F8FFu},
        {"notacolour", 0xFFFFFFFFu},  {"", 0xFFFFFFFFu},          {nullptr, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Deserialize<Colour>(c.text).PlatformColour(), c.expected) << (c.text ? c.text : "null");
    EXPECT_STREQ(Serialize(Deserialize<Colour>("255,0,0,128"))._GetPtr(), "255,0,0,128");
}

TEST(PropertyTypes, ReadsBools)
{
    // False is blank text, a number whose digits before the exponent are all zero, or one of the
    // words no, n, f and false, with letter case and surrounding blanks ignored.
    const char* falses[] = {nullptr, "", "   ", "0", "-0.00", "+0", "0e10", "0.000e-5", "0E+3", "no", "N",
                            "f", "FALSE", " false ", "\tNo\r\n", "00.0"};
    for (const char* text : falses)
        EXPECT_FALSE(Deserialize<bool>(text)) << (text ? text : "null");
    // Everything else counts as true, even "off" and "none". "0e" lacks its exponent digits and
    // "0x0" is not a decimal number, so neither is taken for zero, and a vertical tab is not
    // trimmed as a blank.
    const char* trues[] = {"1", "true", "yes", "off", "0.5", "0x0", "none", "fals", "+", "-", "0e", "\v0", "n o"};
    for (const char* text : trues)
        EXPECT_TRUE(Deserialize<bool>(text)) << text;
}

TEST(PropertyTypes, ReadsNumbersAndHoldsThemInRange)
{
    struct IntCase
    {
        const char* text;
        int expected;
    };
    // Leading digits are used and trailing letters ignored. Out-of-range values stop at the
    // nearest limit, also when they would not fit in 64 bits.
    const IntCase ints[] = {{"12abc", 12},          {"-7", -7},         {"abc", 0},        {"", 0},
                            {nullptr, 0},           {"  +3", 3},        {"2147483647", INT_MAX},
                            {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
                            {"99999999999999999999999", INT_MAX}};
    for (const IntCase& c : ints)
        EXPECT_EQ(Deserialize<int>(c.text), c.expected) << (c.text ? c.text : "null");

    struct UnsignedCase
    {
        const char* text;
        unsigned int expected;
    };
    // A minus sign wraps modulo 2^32 instead of clamping to 0: -4294967295 becomes 4294967296 -
    // 4294967295 = 1. A positive value that is too large stops at the maximum.
    const UnsignedCase unsigneds[] = {{"-1", 4294967295u}, {"42", 42u}, {"4294967295", 4294967295u},
                                      {"4294967296", 4294967295u}, {"x", 0u}, {"-4294967295", 1u}};
    for (const UnsignedCase& c : unsigneds)
        EXPECT_EQ(Deserialize<unsigned int>(c.text), c.expected) << c.text;

    EXPECT_EQ(Deserialize<float>("abc"), 0.0f);
    EXPECT_EQ(Deserialize<float>(" 2.5xyz"), 2.5f);
    EXPECT_EQ(Deserialize<float>("1e999"), FLT_MAX);
    EXPECT_EQ(Deserialize<float>("-1e999"), -FLT_MAX);

    // Both start at 99 so that a component the parser failed to write would be noticed.
    int x = 99, y = 99;
    UIPropertySerializationUtil::ParseComponentsi("5,99999999999", x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, INT_MAX);
}

TEST(PropertyTypes, TextFormsRoundTrip)
{
    // These components have exact binary values and short decimal forms, so comparing for equality
    // is valid.
    const _Vector4<float> v(1.5f, -2, 0.25f, 1000);
    const _Vector4<float> back = Deserialize<_Vector4<float>>(Serialize(v)._GetPtr());
    EXPECT_EQ(back.x, v.x);
    EXPECT_EQ(back.w, v.w);
    EXPECT_EQ(Deserialize<unsigned int>(Serialize(3000000000u)._GetPtr()), 3000000000u);
    // The magnitude of INT_MIN is one more than INT_MAX, so the reader must take the sign into
    // account before it applies a limit.
    EXPECT_EQ(Deserialize<int>(Serialize(INT_MIN)._GetPtr()), INT_MIN);
    EXPECT_TRUE(Deserialize<bool>(Serialize(true)._GetPtr()));
    EXPECT_FALSE(Deserialize<bool>(Serialize(false)._GetPtr()));
}
} // namespace
