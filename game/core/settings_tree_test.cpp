#include "game/core/settings_tree.h"

#include "game/core/configuration.h"
#include "game/core/settings.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value document;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &document, &errors)) << errors;
    return document;
}

TEST(SettingsTree, MembersAnswerAsTheValueHandlesAsk)
{
    const Plinth::SmartConstValue tree =
        MakeSettingsTree(Parse(R"({"StartCrate": 2, "GapP": 12.5, "name": "classic", "big": 1e12,
                                  "flag": true, "list": [4, 5], "inner": {"x": -3}})"));
    ASSERT_TRUE(tree.IsObject());
    EXPECT_EQ(tree.GetMemberCount(), 7);
    EXPECT_TRUE(tree.HasMember("GapP"));
    EXPECT_FALSE(tree.HasMember("missing"));

    struct Case
    {
        const char* member;
        bool number;
        int asInt;
        float asFloat;
    };
    // Defaults (-1 and -1.5) come back for what is not a number, or an int too large to hold.
    const Case cases[] = {
        {"StartCrate", true, 2, 2.0f}, {"GapP", true, 12, 12.5f},  {"name", false, -1, -1.5f},
        {"big", true, -1, 1e12f},      {"flag", false, -1, -1.5f}, {"list", false, -1, -1.5f},
        {"missing", false, -1, -1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        const Plinth::SmartConstValue member = tree[c.member];
        EXPECT_EQ(member.IsNumber(), c.number);
        EXPECT_EQ(member.AsInt(-1), c.asInt);
        EXPECT_FLOAT_EQ(member.AsFloat(-1.5f), c.asFloat);
    }
    EXPECT_STREQ(tree["name"].AsString("none"), "classic");
    EXPECT_TRUE(tree["flag"].AsBool(false));
    EXPECT_EQ(tree["list"][1].AsInt(0), 5);
    EXPECT_TRUE(tree["list"][2].IsNull());
    EXPECT_EQ(tree["inner"]["x"].AsInt(0), -3);
    // Members of a number or a text are absent, not a fault.
    EXPECT_TRUE(tree["GapP"]["x"].IsNull());
    EXPECT_TRUE(tree["name"][0].IsNull());
    // A copy (what the settings manager keeps of a service's tree) reads the same, and writes to it
    // change nothing.
    Plinth::SmartValue copy = tree.CreateCopy();
    ASSERT_TRUE(copy.IsObject());
    EXPECT_EQ(copy.GetMemberCount(), 7);
    EXPECT_EQ(Plinth::SmartConstValue(copy)["inner"]["x"].AsInt(0), -3);
    copy["StartCrate"] = 9;
    EXPECT_EQ(tree["StartCrate"].AsInt(0), 2);
}

TEST(SettingsTree, LevelSettingsFromTheTreeReachTheTuning)
{
    const float startCrate = Settings::START_CRATE;
    const float gap = Settings::PROBABILITY_GAP;
    Settings::START_CRATE = -1.0f;
    Settings::PROBABILITY_GAP = 30.0f;
    ConfigurationManager::ApplySettings(MakeSettingsTree(Parse(R"({"StartCrate": 2, "GapP": "many"})")),
                                        false);
    EXPECT_EQ(Settings::START_CRATE, 2.0f);
    // A text where a number belongs leaves the tuning as it was.
    EXPECT_EQ(Settings::PROBABILITY_GAP, 30.0f);
    Settings::START_CRATE = startCrate;
    Settings::PROBABILITY_GAP = gap;
}
} // namespace
