/*
 * Runs each shared case and compares result, data and meta, then checks separately the JSON types
 * an instruction leaves behind and the exact hash numbers. Expected and actual trees go through
 * the same writer, and the expected text is parsed first, so its spacing does not matter.
 */
#include "online/client/state/update_program.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/state/update_program_cases.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;

std::string ToText(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// A text that does not parse is reported as a failure, but the test carries on with the value as
// it is.
JsonValue Parse(const std::string& text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text.c_str())) << text;
    return value;
}

std::string Normal(const std::string& text)
{
    return ToText(Parse(text));
}

using Aerie::Testing::c_updateProgramNow;
using Aerie::Testing::UpdateProgramCase;
using Aerie::Testing::UpdateProgramCases;

TEST(UpdatePrograms, EveryOpcode)
{
    // The hashes come from HashValue itself, so these cases would still pass if its algorithm
    // changed; the ValueHash test guards the numbers.
    const std::vector<UpdateProgramCase> cases =
        UpdateProgramCases(Aerie::HashValue(Parse(R"("x")")), Aerie::HashValue(Parse("1")));
    for (const UpdateProgramCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        JsonValue program = Parse(c.program);
        JsonValue data = Parse(c.data);
        JsonValue meta = Parse(c.meta);
        StrongPtr<Aerie::UpdateProgram> run = new Aerie::UpdateProgram();
        EXPECT_EQ(run->Run(c_updateProgramNow, &program, &data, &meta), c.result);
        EXPECT_EQ(ToText(data), Normal(c.dataAfter));
        EXPECT_EQ(ToText(meta), Normal(c.metaAfter));
    }
}

// Adding 1 to the largest 32-bit unsigned value must give 4294967296 rather than wrap to 0, and
// XOR on a boolean must leave an integer.
TEST(UpdatePrograms, ResultTypes)
{
    JsonValue program = Parse(R"([53,"flag",true,20,"u",1])");
    JsonValue data = Parse(R"({"flag":true,"u":4294967295})");
    JsonValue meta;
    StrongPtr<Aerie::UpdateProgram> run = new Aerie::UpdateProgram();
    ASSERT_TRUE(run->Run(c_updateProgramNow, &program, &data, &meta));
    EXPECT_EQ(static_cast<JsonValue*>(data.GetMember("flag"))->GetType(), Aerie::JsonType_Int);
    EXPECT_EQ(data["u"].AsDouble(), 4294967296.0);
    // GetMember gives a null for an absent "flag", so a null type here means that no stamp was
    // written.
    EXPECT_EQ(static_cast<JsonValue*>(meta.GetMember("flag"))->GetType(), Aerie::JsonType_Null);
}

TEST(UpdatePrograms, ValueHash)
{
    // Worked from the rule by hand with zlib's crc32: a text is its bytes' CRC, a number its "%.0lf"
    // text's, null 0, and containers XOR their members' CRCs seeded with the member's hash.
    EXPECT_EQ(Aerie::HashValue(Parse("null")), 0u);
    EXPECT_EQ(Aerie::HashValue(Parse(R"("abc")")), 0x352441C2u);
    EXPECT_EQ(Aerie::HashValue(Parse("1.25")), Aerie::HashValue(Parse("1")));
    EXPECT_EQ(Aerie::HashValue(Parse("true")), Aerie::HashValue(Parse(R"("true")")));
    EXPECT_EQ(Aerie::HashValue(Parse(R"({"a":1,"b":null})")), Aerie::HashValue(Parse(R"({"a":1})")));
    // A null element is not skipped as a null member is: its index text "0" is still hashed.
    EXPECT_NE(Aerie::HashValue(Parse("[null]")), 0u);
    EXPECT_EQ(Aerie::HashValue(Parse(R"(["abc"])")), 0x818458FCu);
    EXPECT_EQ(Aerie::HashValue(Parse(R"({"a":1})")), 0xBD314483u);
    // A member made through a numeric key hashes like the member named by its text.
    JsonValue numeric = Parse("{}");
    *numeric.GetMember(int32_t{7}) = int32_t{1};
    EXPECT_EQ(Aerie::HashValue(numeric), Aerie::HashValue(Parse(R"({"7":1})")));
}

} // namespace
