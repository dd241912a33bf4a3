// The economy's entries as the run calls them without the player's progress installed: each record
// line reaches the run's trace where its entry is called, the power-ups' answers, and what an absent
// manager answers.

#include "game/economy/game_economy.h"

#include "engine/core/test_temp_folder.h"
#include "game/core/run_trace.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/internal_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const std::filesystem::path c_content = GRAVE_RUNNER_CONTENT_DIR;

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode gives back the bytes as they lie on disk. A path that cannot be opened reads as
    // an empty string, so a missing file shows up in the caller's searches rather than here.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(GameEconomyRecords, EachEntryWritesItsLineToTheTraceAndTheRecorder)
{
    EconomyTest::ResetEconomy();
    Plinth::Testing::TempFolder folder("economy-trace");
    const std::filesystem::path path = folder.Path() / "trace.txt";
    RunTrace trace;
    ASSERT_TRUE(trace.Open(path.c_str()));
    // The sink is a plain pointer to the local trace, so it is set to null again below, before the
    // trace is closed and goes out of scope.
    SetRunTraceSink(&trace);
    GameSaveAttribute("maxDistRan");
    GameSaveGame(true);
    GameSaveGame(false);
    GameUnlockAchievement("PIN_NUMBER", 2);
    GamePostAnalyticsEvent("revive", -250);
    // No player database is installed, so a use keeps nothing and all free uses stay.
    EXPECT_TRUE(GameUsePowerUp(0));
    EXPECT_TRUE(GameUsePowerUp(1));
    GameIncrementCoglingCount();
    GameAddCoins(-7);
    GameAddGems(3);
    // Null names book nothing.
    GameSaveAttribute(nullptr);
    GameUnlockAchievement(nullptr, 1);
    GamePostAnalyticsEvent(nullptr, 1);
    // Without a recorder the trace still has the line.
    SetEconomyRecorder(nullptr);
    GameUnlockAchievement("UNKEPT", 1);
    // The recorder has to be back before the comparison below; the line written while it was
    // detached must be missing from the records but present in the trace.
    SetEconomyRecorder(&EconomyTest::Records());
    SetRunTraceSink(nullptr);
    ASSERT_TRUE(trace.Close());

    // The records must match in the order of the calls. The three calls with null names add
    // nothing, and both power-up lines show 3 because neither use could be kept.
    const std::vector<std::string> expected = {
        "save maxDistRan 0", "save game 1",    "save game 0",   "achievement PIN_NUMBER 2", "analytics revive -250",
        "powerup magnet 3",  "powerup bubble 3", "cogling found 1", "bank coins -7",           "bank gems 3"};
    EXPECT_EQ(EconomyTest::Records(), expected);
    const std::string text = ReadText(path);
    // The trace puts something of its own before each record, so the lines are searched for rather
    // than compared whole. The closing newline keeps "bank gems 3" from matching a longer number
    // such as 30.
    for (const std::string& line : expected)
        EXPECT_NE(text.find(" record " + line + "\n"), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find(" record achievement UNKEPT 1\n"), std::string::npos) << text;
    EconomyTest::ResetEconomy();
}

TEST(GameEconomyPowerUps, OnlyTheMagnetAndTheBubbleAreUsedAndEachUseRecordsTheFreeUsesLeft)
{
    EconomyTest::ResetEconomy();
    InternalDatabase database;
    EconomyInstall(&database, nullptr, nullptr);
    EXPECT_FALSE(GameUsePowerUp(2));
    EXPECT_FALSE(GameUsePowerUp(-1));
    // A refused kind must leave no record, not even one with an unchanged count.
    EXPECT_TRUE(EconomyTest::Records().empty());
    EXPECT_TRUE(GameUsePowerUp(0));
    EXPECT_TRUE(GameUsePowerUp(0));
    // The answer tells whether free uses remain afterwards, not whether this use counted. From 3,
    // the calls leave 2 (true), 1 (true) and 0 (false), and the third is still recorded.
    EXPECT_FALSE(GameUsePowerUp(0)) << "the last free use is spent";
    EXPECT_EQ(EconomyTest::Records(),
              (std::vector<std::string>{"powerup magnet 2", "powerup magnet 1", "powerup magnet 0"}));
    // The database is local to this test, so it is uninstalled before it is destroyed.
    EconomyInstall(nullptr, nullptr, nullptr);
    EconomyTest::ResetEconomy();
}

TEST(GameEconomyInventory, WithoutTheCopyNothingIsOwned)
{
    EconomyTest::ResetEconomy();
    EXPECT_FALSE(GameHasInventoryItem(""));
    EXPECT_FALSE(GameHasInventoryItem("Magnum"));
    {
        // The inner block ends the life of the owned items, which the last check relies on.
        EconomyTest::OwnedItems owned;
        owned.Add("Magnum");
        EXPECT_TRUE(GameHasInventoryItem("Magnum"));
        EXPECT_FALSE(GameHasInventoryItem("Shotgun"));
    }
    EXPECT_FALSE(GameHasInventoryItem("Magnum")) << "the copy went with its service";
}

TEST(GameEconomyContent, TheShippedSettingsOpenWithWhatGameplayReadsFirst)
{
    const std::string text = ReadText(c_content / "xml/online_settings.json");
    size_t previous = 0;
    // The raw text is searched because the order of members matters here, and a parsed JsonCpp
    // object lists its members by name instead. Each first occurrence must lie at or after the one
    // before it.
    for (const char* member : {"\"scores\"", "\"revive\"", "\"classic\"", "\"ammoCost180\""})
    {
        const size_t at = text.find(member);
        ASSERT_NE(at, std::string::npos) << member;
        EXPECT_GE(at, previous) << member;
        previous = at;
    }
}
} // namespace
