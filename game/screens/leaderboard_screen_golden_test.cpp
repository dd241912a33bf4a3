// The shipped leaderboard screen at the three display sizes the game runs at, against golden
// images: a ten-row event board with the player's own row warmed, a friend's row whose player has
// gone (rank and score alone), and the player's medal tally open in its large frame.
#include "game/screens/screens_golden_test_support.h"

#include <json/value.h>

#include <string>

namespace
{
using namespace Plinth;
using ScreensTest::Source;

// Ten rows as the leaderboard manager writes them, the player fourth and the fifth row's player
// gone.
void WriteBoards()
{
    static const char* const c_medals[] = {"medal_gold.png", "medal_gold.png", "medal_silver.png",
                                           "medal_silver.png", "",  "medal_bronze.png",
                                           "medal_bronze.png", "medal_bronze.png", "", ""};
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < 10; ++i)
    {
        Json::Value row(Json::objectValue);
        row["Position"] = i + 1;
        row["Score"] = 12840 - 1170 * i;
        row["IsCurrentUser"] = i == 3;
        if (i != 4)
        {
            row["PlayerId"] = "p" + std::to_string(i);
            row["AvatarSprite"] = "profile_head_rufus";
            if (c_medals[i][0] != '\0')
                row["Medal"] = c_medals[i];
        }
        list.append(row);
    }
    Lattice::DataSourceModifier boards = Source("Leaderboards")->GetModifier();
    boards["List"] = list;
    boards["ClassicList"] = Json::Value(Json::arrayValue);
    boards["CurrentTally"]["BronzeMedalAwarded"] = true;
    boards["CurrentTally"]["SilverMedalAwarded"] = true;
    boards["CurrentTally"]["GoldMedalAwarded"] = false;
    Lattice::DataSourceModifier globals = Source("Globals")->GetModifier();
    globals["ShowEventLeaderboard"] = true;
    globals["ShowClassicLeaderboard"] = false;
}

class LeaderboardGolden : public ScreensTest::ShippedScreenGolden
{
};

TEST_F(LeaderboardGolden, TheEventBoardWithThePlayersTallyAtEachDisplaySize)
{
    for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
    {
        SCOPED_TRACE(size.Suffix());
        ASSERT_TRUE(Start(size));
        WriteBoards();
        Component* screen = Display("Leaderboards");
        ASSERT_NE(screen, nullptr);
        Frames(5);
        screen->InvokeCodeTrigger(AsciiString("ShowMedalTally"));
        screen->InvokeCodeTrigger(AsciiString("SetTallyToLargeFrame"));
        Frames(10);
        EXPECT_EQ(Check("leaderboards" + size.Suffix(), size), "");
        Reset();
    }
}
} // namespace
