// The built content's achievements and awards: every kind and feat the run reports is defined, within
// the 64 unlocks the save keeps and without two of one kind on one key; the awards have the feat's
// kill award, distance awards and fallback bands from 0 past any run; and every picture they name is
// built; the toast shows an achievement's translated name, so every name has an English text.

#include "game/economy/achievement_manager.h"
#include "game/economy/award_manager.h"

#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/string_table.h"
#include "engine/render/texture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace
{
namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string, not an error, so each caller
// that needs the file tests for empty text or for the XML root. Binary mode keeps the bytes as
// built, without newline translation.
std::string ReadContent(const char* relative)
{
    std::ifstream in(fs::path(GRAVE_RUNNER_CONTENT_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the bare name the definitions use, without folder or extension: "a" is looked up as
// "textures/a.tex". Only the file's existence is tested, not its contents.
bool TextureBuilt(const std::string& name)
{
    return fs::exists(fs::path(GRAVE_RUNNER_CONTENT_DIR) / ("textures/" + name + ".tex"));
}

TEST(AchievementsContent, EveryKindAndFeatIsDefinedWithinTheLimitsAndEveryTextureIsBuilt)
{
    const std::string text = ReadContent(AchievementManager::c_definitionsFile);
    ASSERT_FALSE(text.empty()) << "no built " << AchievementManager::c_definitionsFile;
    // The banner constant is already a path below the content directory, so it does not go through
    // TextureBuilt, which would add the folder and extension again.
    EXPECT_TRUE(fs::exists(fs::path(GRAVE_RUNNER_CONTENT_DIR) / AchievementManager::c_bannerTexture));

    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.FirstChildElement("achievementManagerFile");
    ASSERT_NE(root, nullptr);
    std::set<std::string> kinds;
    std::set<std::pair<std::string, std::string>> keys;
    std::set<std::string> ids;
    int count = 0;
    for (const TiXmlElement* e = root->FirstChildElement("achievement"); e != nullptr;
         e = e->NextSiblingElement("achievement"))
    {
        ++count;
        // A missing id reads as the empty string, so a second element without an id fails as a
        // duplicate.
        const std::string id = e->Attribute("id") != nullptr ? e->Attribute("id") : "";
        SCOPED_TRACE(id);
        EXPECT_TRUE(ids.insert(id).second) << "an id used twice";
        // Strictly less, here and for the name below, because the fixed array also has to hold the
        // terminating zero.
        EXPECT_LT(id.size(), sizeof(AchievementInfo::id));
        ASSERT_NE(e->Attribute("name"), nullptr);
        EXPECT_LT(std::strlen(e->Attribute("name")), sizeof(AchievementInfo::name));
        // These are ASSERTs because the attributes are turned into strings further down, and
        // building a std::string from a null pointer is undefined.
        ASSERT_NE(e->Attribute("type"), nullptr);
        ASSERT_NE(e->Attribute("texture"), nullptr);
        EXPECT_TRUE(TextureBuilt(e->Attribute("texture"))) << e->Attribute("texture");
        const std::string type = e->Attribute("type");
        // SPECIFIC achievements are told apart by their feat, the others by their total. Two
        // DISTANCE entries with total 500 collide, while DISTANCE 500 and TOTAL_DISTANCE 500 do
        // not. A missing total counts as "0" and so collides with a written "0".
        const std::string key = type == "SPECIFIC" ? (e->Attribute("specific_type") ? e->Attribute("specific_type") : "")
                                                   : (e->Attribute("total") ? e->Attribute("total") : "0");
        // For SPECIFIC the feat itself is recorded, so the list below can name feats and plain
        // kinds side by side.
        kinds.insert(type == "SPECIFIC" ? key : type);
        EXPECT_TRUE(keys.insert({type, key}).second) << "two of one kind on one key";
    }
    EXPECT_LE(count, static_cast<int>(AchievementManager::c_savedUnlocks));
    for (const char* reported : {"DISTANCE", "TOTAL_DISTANCE", "MONSTER", "MUMMY", "VAMPIRE", "DEMON", "ZOMBIE",
                                 "CHEERS", "DEATH", "HEAD_JUMP", "MIDAIR", "NO_FIRE", "NO_HARM", "PIN_NUMBER",
                                 "RIDEBY", "SWISH", "TRIGGERHAPPY", "ZAPPY_HAPPY"})
        EXPECT_EQ(kinds.count(reported), 1u) << reported;

    // The manager reads every one of them.
    AchievementManager manager;
    ASSERT_TRUE(manager.ParseDefinitions(text.data(), text.size()));
    // A definition the manager dropped while still returning true would show up here as a smaller
    // count.
    EXPECT_EQ(manager.GetDefinitionCount(), static_cast<size_t>(count));
}

TEST(AwardsContent, TheTableHasItsAwardsAndBandsAndEveryPictureIsBuilt)
{
    const std::string text = ReadContent(AwardManager::c_awardsFile);
    ASSERT_FALSE(text.empty()) << "no built " << AwardManager::c_awardsFile;
    AwardManager awards;
    ASSERT_TRUE(awards.ParseText(text.data(), text.size()));
    ASSERT_FALSE(awards.GetKillAwards().empty());
    ASSERT_FALSE(awards.GetDistanceAwards().empty());
    bool drinking = false;
    // The loop goes over the addresses of both lists, so one body checks them without copying
    // either.
    for (const auto* list : {&awards.GetKillAwards(), &awards.GetDistanceAwards()})
    {
        for (const AwardManager::SPECIAL_AWARD_LIST& award : *list)
        {
            EXPECT_TRUE(TextureBuilt(award.texture)) << award.texture;
            drinking = drinking || std::string(award.name) == "Drinking Monsters";
        }
    }
    EXPECT_TRUE(drinking);
    // The bands run from 0 without a gap to the largest distance.
    int64_t next = 0;
    for (const AwardManager::AWARD_RANGE& band : awards.GetFallbacks())
    {
        // Fails on an overlap as well as on a gap. Bands 0 to 99 and 100 to INT_MAX, for example,
        // take next through 0, 100 and 2147483648.
        EXPECT_EQ(band.minRange, next);
        EXPECT_FALSE(band.awards.empty());
        for (const AwardManager::AWARD_LIST& award : band.awards)
            EXPECT_TRUE(TextureBuilt(award.texture)) << award.texture;
        // Widened before the addition, because the last band ends at INT_MAX and one more would
        // overflow an int.
        next = int64_t(band.maxRange) + 1;
    }
    // An empty list of bands leaves next at 0 and fails here too.
    EXPECT_EQ(next, int64_t(INT_MAX) + 1);
}
TEST(AchievementsContent, EveryAchievementNameHasAnEnglishTextForItsToast)
{
    const std::string text = ReadContent(AchievementManager::c_definitionsFile);
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.FirstChildElement("achievementManagerFile");
    ASSERT_NE(root, nullptr);
    Plinth::FileSystem_Direct strings;
    strings.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
    Plinth::StringTable table;
    ASSERT_TRUE(table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&strings, 0}, "en", "en"));
    int count = 0;
    for (const TiXmlElement* e = root->FirstChildElement("achievement"); e != nullptr;
         e = e->NextSiblingElement("achievement"), ++count)
    {
        const char* name = e->Attribute("name");
        ASSERT_NE(name, nullptr);
        EXPECT_NE(table.GetInfo(name), nullptr) << name;
    }
    // Without this, a file with no achievement elements would pass, since the loop would have
    // checked nothing.
    EXPECT_GT(count, 0);
}
} // namespace
