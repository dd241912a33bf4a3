// The shipped coin pictures and the online weights that choose them agree.

#include "game/run/coin_patterns.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
const std::filesystem::path c_content = GRAVE_RUNNER_CONTENT_DIR;

// A file that can't be opened gives an empty string rather than an error, so callers have to treat
// empty text as a failure.
std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps each CR and LF as stored; a text-mode read on Windows would turn CR LF
    // into LF and the line-end test would fail on a correct file.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(CoinPatternContent, TheFileEndsEveryLineWithCarriageReturnAndLineFeed)
{
    const std::string text = ReadText(c_content / "xml" / "coin_patterns.txt");
    ASSERT_FALSE(text.empty());
    // With a single byte, size() - 2 below would wrap round to a huge offset and substr would
    // throw instead of failing the check.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line too: the reader drops its last character";
    // This pass finds an LF without its CR and the next a CR without its LF. ASSERT stops at the
    // first, so a file saved with bare LF reports one line and not all of them.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare LF at byte " << at;
    for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1))
        ASSERT_TRUE(at + 1 < text.size() && text[at + 1] == '\n') << "bare CR at byte " << at;
}

TEST(CoinPatternContent, EveryHeaderFormAndEveryWeightedPatternIsThere)
{
    const std::string text = ReadText(c_content / "xml" / "coin_patterns.txt");
    CoinPatternTable table;
    ReadCoinPatterns(text.data(), text.size(), table);
    // An unreadable file fails here too: the reader stores one entry under the empty name even for
    // no input.
    EXPECT_EQ(table.count(""), 0u) << "a picture before the first name";

    int named = 0;
    bool left = false, right = false, centred = false, raised = false, ground = false, clean = false;
    for (const auto& [name, pattern] : table)
    {
        ++named;
        EXPECT_FALSE(pattern.rows.empty()) << name;
        // The reader takes any line with a digit for a header, so a name must not hold one.
        EXPECT_FALSE(ContainsNumber(name)) << name;
        // Exact comparison is sound, as 0, 0.5 and 1 have exact float values. The six switches
        // gather over the whole table, so one pattern of each form is enough.
        left |= pattern.alignment == 0.0f;
        right |= pattern.alignment == 1.0f;
        centred |= pattern.alignment == 0.5f;
        raised |= pattern.height > 0;
        ground |= pattern.flags == 1;
        clean |= pattern.flags == 2;
        // The top row must fit under the screen's top over the highest ground (-128).
        EXPECT_LE(pattern.height + 102 - 128 + 20 * static_cast<int>(pattern.rows.size()), 180) << name;
    }
    EXPECT_GE(named, 12);
    EXPECT_TRUE(left && right && centred && raised && ground && clean);

    Json::Value settings;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::ifstream file(c_content / "xml/online_settings.json", std::ios::binary);
    ASSERT_TRUE(Json::parseFromStream(builder, file, &settings, &errors)) << errors;
    const Json::Value& weights = settings["coinPatterns"];
    // A missing key reads as null and stops here, before the const lookups below, which need an
    // object or null.
    ASSERT_TRUE(weights.isObject());
    for (const char* description :
         {"start", "end", "middle", "edge", "slope", "spike", "firstspikes", "poisonlow", "poisonhigh", "hazard", "gap",
          "gapup", "gapdown", "firstgap", "afterslope0", "afterslope1", "afterslope2", "afterslope3"})
    {
        const Json::Value& entry = weights[description];
        ASSERT_TRUE(entry.isObject()) << description;
        EXPECT_FALSE(entry.getMemberNames().empty()) << description;
        for (const std::string& name : entry.getMemberNames())
        {
            EXPECT_TRUE(entry[name].isInt() && entry[name].asInt() > 0) << description << " " << name;
            // A weighted name missing from the table would win rolls for which AddCoins then
            // places nothing.
            EXPECT_EQ(table.count(name), 1u) << description << " weighs " << name << ", which the file lacks";
        }
    }

    const Json::Value& powerUps = settings["powerups"];
    for (const char* name : {"magnet", "bubble"})
    {
        const Json::Value& entry = powerUps[name];
        ASSERT_TRUE(entry.isObject()) << name;
        // A missing value would read as 0 through asInt, and 0 <= 0 would pass the comparison
        // below, so the type is checked first.
        ASSERT_TRUE(entry["minDist"].isInt() && entry["maxDist"].isInt()) << name;
        EXPECT_LE(entry["minDist"].asInt(), entry["maxDist"].asInt()) << name;
    }
}
} // namespace
