#include <gtest/gtest.h>

#include "online/client/cloud/cloud_object.h"
#include "online/client/json/json_value.h"

TEST(CloudObject, HashOfASmallObject)
{
    Aerie::JsonValue value;
    ASSERT_TRUE(value.Parse(R"({"a": 1})"));
    EXPECT_EQ(Aerie::CloudObject::HashValue(value), 3174122627u);
    EXPECT_EQ(Aerie::CloudObject::FileName("", "save"), "3be908dcd000a278d737f187c443de89ab4dfaf6.json");
}
