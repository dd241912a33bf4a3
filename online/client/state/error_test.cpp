#include "online/client/state/error.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

TEST(Error, TextIsCodeColonBlankMessage)
{
    struct Case
    {
        int32_t code;
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {-5, nullptr, "-5: "},
        {1104, "download failed", "1104: download failed"},
        {0, "", "0: "},
        {INT32_MIN, "m", "-2147483648: m"},
    };
    for (const Case& c : cases)
    {
        Aerie::StrongPtr<Aerie::Error> error = new Aerie::Error(c.code, c.message);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_STREQ(error->GetMessage(), c.message ? c.message : "");
        EXPECT_STREQ(error->GetText(), c.text);
    }
}

} // namespace
