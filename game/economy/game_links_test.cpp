/*
 * Checks which addresses the link code accepts and which page it falls back to. The first test
 * feeds the address check directly, the second goes through the getters with good, bad and
 * misshapen settings trees, and the last one reads the settings file that ships with the game.
 */
#include "game/economy/game_links.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
TEST(GameLinks, OnlyPlainHttpsAddressesAreTaken)
{
    struct Case
    {
        std::string address;
        bool taken;
    };
    // The refusals cover scheme, host, characters and length. The long one is 24 bytes of address
    // plus 2048 letters, 2072 in all and so over the limit of 2048. The one ending in \xc3\xa9
    // fails because its bytes lie above printable ASCII.
    const Case cases[] = {
        {"https://www.corvane.example/grave-runner/privacy", true},
        {"https://corvane.example", true},
        {"https://corvane.example/p?lang=en#top", true},
        {"http://corvane.example/privacy", false},
        {"HTTPS://corvane.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://@evil.example", false},
        {"https://www.corvane.example@evil.example/", false},
        {"https://corvane.example/a b", false},
        {"https://corvane.example/\n", false},
        {"https://corvane.example/\"onload", false},
        {"https://corvane.example/<script>", false},
        {"https://corvane.example/\\..\\", false},
        {"https://corvane.example/\xc3\xa9", false},
        {"https://corvane.example/" + std::string(2048, 'a'), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameLinks::IsSafeWebAddress(c.address), c.taken) << c.address;
}

TEST(GameLinks, TheSettingsGiveThePagesAndAnythingElseGivesTheBuiltInOnes)
{
    Json::Value settings(Json::objectValue);
    settings["links"]["privacy"] = "https://elsewhere.example/privacy";
    // A string of the right type with the wrong scheme must fall back on its own, without spoiling
    // the privacy page set beside it.
    settings["links"]["review"] = "ftp://elsewhere.example/review";
    EXPECT_EQ(GameLinks::PrivacyPageUrl(settings), "https://elsewhere.example/privacy");
    EXPECT_EQ(GameLinks::ReviewPageUrl(settings), GameLinks::c_defaultReviewPage);

    // Trees of the wrong shape are read without fault.
    Json::Value wrong[4] = {Json::Value(), Json::Value(7), Json::Value(Json::objectValue), Json::Value(Json::objectValue)};
    // Together the four trees are a null, a number, an object whose "links" is a string, and one
    // whose privacy page is a number.
    wrong[2]["links"] = "https://elsewhere.example/";
    wrong[3]["links"]["privacy"] = 12;
    for (const Json::Value& tree : wrong)
    {
        EXPECT_EQ(GameLinks::PrivacyPageUrl(tree), GameLinks::c_defaultPrivacyPage);
        EXPECT_EQ(GameLinks::ReviewPageUrl(tree), GameLinks::c_defaultReviewPage);
    }
    // The fallback is returned without passing the address check, so the built-in pages are
    // checked here.
    EXPECT_TRUE(GameLinks::IsSafeWebAddress(GameLinks::c_defaultPrivacyPage));
    EXPECT_TRUE(GameLinks::IsSafeWebAddress(GameLinks::c_defaultReviewPage));
}

TEST(GameLinks, TheShippedSettingsNameBothPages)
{
    std::ifstream in(std::string(GRAVE_RUNNER_CONTENT_DIR) + "/xml/online_settings.json");
    ASSERT_TRUE(in) << GRAVE_RUNNER_CONTENT_DIR;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value settings;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream(text);
    ASSERT_TRUE(Json::parseFromStream(builder, stream, &settings, &errors)) << errors;
    for (const char* name : {"privacy", "review"})
    {
        // The type is asserted first because JsonCpp's asString would also turn a number into
        // text, while the getters take nothing but a string.
        ASSERT_TRUE(settings["links"][name].isString()) << name;
        EXPECT_TRUE(GameLinks::IsSafeWebAddress(settings["links"][name].asString())) << name;
    }
}
} // namespace
