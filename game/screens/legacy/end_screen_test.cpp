/*
 * Checks the end screen's rules without drawing anything: the helpers that only compute are run
 * over tables of cases, while the advertisement, rating and post rules run on a screen with a
 * LegacyContext or a button built for the test. Much of the state involved is static in EndScreen,
 * such as the distance, the lists of lines, the current screen and the waiting flag, so it
 * outlives a test. The tests therefore set what they depend on before calling, and the post test
 * clears the current screen and the tick texture when it ends.
 */
#include "game/screens/legacy/end_screen.h"

#include "engine/platform/linux/dialog_presenter.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/services_test_support.h"
#include "game/screens/legacy/legacy_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The result has one cell more than digits, the unit coming last. Zeros are blanked only ahead of
// the first other digit, so 10203 keeps its inner ones and 0 shows no digit at all. A value too
// long for the board keeps its leading digits: 123456 in five cells reads 12345.
TEST(LegacyEndScreen, ScoreboardCellsBlankTheLeadingZerosAndEndWithTheUnit)
{
    const struct
    {
        int value, digits, unit;
        std::vector<int> cells;
    } cases[] = {
        {42, 5, 10, {12, 12, 12, 4, 2, 10}},
        {0, 5, 10, {12, 12, 12, 12, 12, 10}},
        {10203, 5, 10, {1, 0, 2, 0, 3, 10}},
        {123456, 5, 10, {1, 2, 3, 4, 5, 10}},
        {21, 6, 13, {12, 12, 12, 12, 2, 1, 13}},
        {1000000, 6, 13, {1, 0, 0, 0, 0, 0, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndScreen::ScoreboardCells(c.value, c.digits, c.unit), c.cells) << c.value;
}

TEST(LegacyEndScreen, AnAwardPopsFromNothingOverItsSizeAndSettlesAtIt)
{
    EXPECT_NEAR(EndScreen::AwardPopScale(0.25f), 0.0f, 1e-3f);
    EXPECT_NEAR(EndScreen::AwardPopScale(0.125f), 1.3066f, 2e-3f);
    // Through the game's sine table, whose index rounds 135 degrees down a little.
    EXPECT_NEAR(EndScreen::AwardPopScale(0.0f), 1.0f, 2e-3f);
}

// 12, 123 and 1234 climb by one from digit to digit, but 9789 does not and must still pass, so a
// test for climbing digits alone is not enough. 321 shows that falling digits do not count, and
// 890 that 9 is not followed by 0.
TEST(LegacyEndScreen, RunAchievementRules)
{
    for (int pin : {123, 1234, 9789, 12})
        EXPECT_TRUE(EndScreen::IsPinNumber(pin)) << pin;
    for (int other : {0, 50, 321, 124, 890})
        EXPECT_FALSE(EndScreen::IsPinNumber(other)) << other;
}

// The sample is built to catch slips: an element of unknown name that must be passed over, a list
// with two lines for the index to choose from, no random list, and percent signs that would go
// wrong if the text were ever used as a format string.
const char c_lines[] = R"(<root><rufus_lines>
    <WallLines><line text="wall"/></WallLines>
    <FallNoWallLines><line text="fall a"/><line text="fall b"/></FallNoWallLines>
    <SpikeLines><line text="spikes"/></SpikeLines>
    <MonsterLines><line text="Those %s and 100%! %s %d %n"/></MonsterLines>
    <Unknown><line text="never"/></Unknown>
  </rufus_lines></root>)";

TEST(LegacyEndScreen, TheHerosLineComesFromTheCauseOrTheRandomList)
{
    // sizeof counts the terminating zero, which is not part of the XML, hence the - 1.
    ASSERT_TRUE(EndScreen::ParseLinesText(c_lines, sizeof(c_lines) - 1));
    const struct
    {
        // A choice of 51, 60, 99 or 151 goes by the cause, while 0 and 50 go to the random list.
        // line may exceed the list and is brought into range: 3 in a list of two picks index 1,
        // "fall b". wall matters to cause 0, and monster to cause 1, where it names the monster.
        uint32_t choice, line;
        int cause;
        bool wall;
        int monster;
        const char* text;
    } cases[] = {
        {51, 0, 0, true, 0, "wall"},
        {151, 0, 0, false, 0, "fall a"},
        {99, 3, 0, false, 0, "fall b"},
        {60, 0, 2, false, 0, "spikes"},
        // The monster's name takes the token's place once; the rest of the text stays as written.
        {60, 0, 1, false, 3, "Those zombies and 100%! %s %d %n"},
        {60, 0, 1, false, 4, "Those yetis and 100%! %s %d %n"},
        // The random list is empty in this file.
        {50, 0, 1, false, 0, ""},
        {0, 0, 0, true, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndScreen::PickLine(c.choice, c.line, c.cause, c.wall, c.monster), c.text) << c.choice << " " << c.cause;
    EXPECT_EQ(EndScreen::m_messageData[EndScreen::FallLines].size(), 2u);
    EXPECT_TRUE(EndScreen::m_messageData[EndScreen::RandomLines].empty());

    // A failed parse must also drop the lines of the earlier good one, or the screen would go on
    // showing text from a file it has rejected.
    const char broken[] = "<rufus_lines><WallLines>";
    EXPECT_FALSE(EndScreen::ParseLinesText(broken, sizeof(broken) - 1));
    for (const auto& list : EndScreen::m_messageData)
        EXPECT_TRUE(list.empty());
}

TEST(LegacyEndScreen, AMissingLinesFileIsReadOnceAndLeavesTheListsEmpty)
{
    // Fills the lists first, so that finding them empty afterwards proves the failed load cleared
    // them.
    ASSERT_TRUE(EndScreen::ParseLinesText(c_lines, sizeof(c_lines) - 1));
    EXPECT_FALSE(EndScreen::LoadXml());
    EndScreen::LoadContent();
    for (const auto& list : EndScreen::m_messageData)
        EXPECT_TRUE(list.empty());
    // Choosing from an empty list has to give an empty line, since there is no valid index to
    // bring the number down to.
    EXPECT_EQ(EndScreen::PickLine(99, 0, 1, false, 0), "");
    EndScreen::UnloadContent();
}

// The first argument picks the wording, but what it picks depends on the kills: 1 mentions the
// shotgun with one kill and not with none. Without kills the monster clause is dropped, one kill
// takes the singular, and the last argument selects the device name.
TEST(LegacyEndScreen, PostMessages)
{
    EXPECT_EQ(EndScreen::PostMessage(1, 42, 1, 2, false),
              "just ran 42m with my shotgun, blasting down 1 vampire in Grave Runner for iPhone!");
    EXPECT_EQ(EndScreen::PostMessage(3, 42, 7, 2, true), "just ran 42m, no thanks to 7 vampires in Grave Runner for iPad!");
    EXPECT_EQ(EndScreen::PostMessage(2, 5, 0, 0, false), "just ran 5m with my shotgun in Grave Runner for iPhone!");
    EXPECT_EQ(EndScreen::PostMessage(1, 5, 0, 0, true), "just ran 5m in Grave Runner for iPad!");
}

TEST(LegacyEndScreen, TheAdvertisementLoadsOnTheFifthQualifyingRunAndShowsOnTheSixth)
{
    LegacyContext game;
    EndScreen screen;
    std::vector<int> seen;
    // 999 is one short of qualifying: the call returns 0 and leaves the count of runs alone, so
    // short runs never bring the advertisement nearer.
    EndScreen::m_distance = 999;
    EXPECT_EQ(screen.DisplayAdIfAvailable(game), 0);
    EXPECT_EQ(game.runRecords.runsSinceAdvertisement, 0);
    EndScreen::m_distance = 1000;
    for (int run = 0; run < 12; ++run)
        seen.push_back(screen.DisplayAdIfAvailable(game));
    // 0 is nothing, 1 a load and 2 a show. Twelve runs cover two full rounds, which proves that
    // the count starts again after a show.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 2}));
}

// With an advertising service the same pacing loads the advertisement and then shows it.
TEST(LegacyEndScreen, TheAdvertisingServiceLoadsOnTheFifthQualifyingRunAndShowsOnTheSixth)
{
    Plinth::Testing::OfferedService<Plinth::Testing::RecordingAdvertisingService> advertising(
        "Provider_TestAds", new Plinth::Testing::RecordingAdvertisingService("Provider_TestAds"));
    LegacyContext game;
    EndScreen screen;
    EndScreen::m_distance = 1000;
    std::vector<std::string> calls;
    for (int run = 0; run < 7; ++run)
    {
        // The trace is cleared before each run, so a line is tagged with the run that caused it
        // and is not collected twice.
        Plinth::Testing::Trace().clear();
        screen.DisplayAdIfAvailable(game);
        for (const std::string& line : Plinth::Testing::Trace())
            if (line.find("fullscreen") != std::string::npos)
                calls.push_back(std::to_string(run + 1) + " " + line);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"5 load-fullscreen Provider_TestAds FULLSCREEN_SPACE",
                                               "6 show-fullscreen Provider_TestAds"}));
    // The sixth run reset the count and the seventh is the first of the next round.
    EXPECT_EQ(game.runRecords.runsSinceAdvertisement, 1);
}

TEST(LegacyEndScreen, TheRatingIsOfferedOnceBetweenTheSixthAndTheEighteenthEndScreen)
{
    const struct
    {
        // previous is the count before the call, which adds one, so 5 stands for the sixth end
        // screen. Both distance limits are strict: on the twelfth, with a best of 2000, 1001 is
        // enough and 1000 is not.
        int previous;
        int distance;
        int best;
        bool offered;
    } cases[] = {
        {0, 5000, 100, false},   // the first end screen
        {4, 5000, 100, false},   // the fifth
        {5, 101, 100, true},     // the sixth, past the best
        {5, 100, 100, false},    // the sixth, not past it
        {11, 1, 1000, true},     // the twelfth, within 1000 of a best of 1000 or less
        {11, 1001, 2000, true},  // the twelfth, within 1000 of the best
        {11, 1000, 2000, false}, // the twelfth, not within it
        {17, 0, 5000, true},     // the eighteenth, whatever the distance
        {18, 9000, 100, false},  // the nineteenth
    };
    for (const auto& c : cases)
    {
        LegacyContext game;
        EndScreen screen;
        game.runCounters.lifetime.rateRuns = c.previous;
        game.runRecords.bestDistance = c.best;
        EndScreen::m_distance = c.distance;
        EXPECT_EQ(screen.DisplayRateNowIfAvailable(game), c.offered) << c.previous << " " << c.distance;
        // The end screen is counted whether or not the offer is made; rated is set by making the
        // offer, before the player has answered.
        EXPECT_EQ(game.runCounters.lifetime.rateRuns, c.previous + 1);
        EXPECT_EQ(game.runCounters.lifetime.rated, c.offered);
        if (c.offered)
        {
            EXPECT_FALSE(screen.DisplayRateNowIfAvailable(game)) << "only once";
        }
        // "No thanks" takes the offer down, so that no dialog outlives its case.
        Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
        EXPECT_EQ(presenter.IsPresenting(), c.offered);
        while (presenter.IsPresenting())
            ASSERT_TRUE(presenter.Answer(0));
    }
}

TEST(LegacyEndScreen, PostOutcomesAndNoPostWithoutASocialService)
{
    g_logicalWindowSize = {480.0f, 320.0f};
    EndScreen screen;
    // TwitPostCallback is static and finds the screen through s_current, so this must be set
    // before any outcome is delivered.
    EndScreen::s_current = &screen;
    const Plinth::SmartPtr<Plinth::Texture2D> normal = GameCoreTest::MakeTexture(32, 32);
    const Plinth::SmartPtr<Plinth::Texture2D> pressed = GameCoreTest::MakeTexture(32, 32);
    const Plinth::SmartPtr<Plinth::Texture2D> ticked = GameCoreTest::MakeTexture(32, 32);
    EndScreen::m_twitPostedTexture = ticked;
    Button twitter(normal, pressed, 47.0f, 6.0f, &EndScreen::TwitterCallback, 0.0f, 1.0f, 0.0f, 1.0f);
    screen.m_twitterButton = &twitter;

    // No social service: nothing is posted, nothing marked, the button not held.
    EXPECT_FALSE(EndScreen::TwitterCallback());
    EXPECT_FALSE(EndScreen::m_twitwaitingForPost);
    EXPECT_FALSE(screen.m_twitFlag);
    EXPECT_LT(screen.m_twitSpinner, 0.0f);

    // A post in flight that lands: the held button shows its tick.
    EndScreen::m_twitwaitingForPost = true;
    screen.m_twitFlag = true;
    twitter.SetLatched(true);
    EndScreen::TwitPostCallback(Plinth::SocialPostStatus_Posted);
    EXPECT_FALSE(EndScreen::m_twitwaitingForPost);
    EXPECT_TRUE(screen.m_twitFlag);
    EXPECT_TRUE(twitter.IsLatched());
    EXPECT_EQ(twitter.GetPressedTexture().GetPtr(), ticked.GetPtr());

    // One that fails lets the button go for another try.
    for (Plinth::SocialPostStatus status : {Plinth::SocialPostStatus_Failed, Plinth::SocialPostStatus_Cancelled,
                                            Plinth::SocialPostStatus_NotPosted})
    {
        EndScreen::m_twitwaitingForPost = true;
        screen.m_twitFlag = true;
        twitter.SetLatched(true);
        EndScreen::TwitPostCallback(status);
        EXPECT_FALSE(EndScreen::m_twitwaitingForPost);
        EXPECT_FALSE(screen.m_twitFlag);
        EXPECT_FALSE(twitter.IsLatched());
    }
    // A social service hands back the number: 2 is a post that landed.
    EndScreen::m_twitwaitingForPost = true;
    screen.m_twitFlag = true;
    twitter.SetLatched(true);
    // Ties the enum to the number a service sends: renumbering Posted would make a landed post
    // look like something else.
    EndScreen::TwitPostCallback(static_cast<Plinth::SocialPostStatus>(2));
    EXPECT_TRUE(screen.m_twitFlag);
    EXPECT_TRUE(twitter.IsLatched());
    EndScreen::s_current = nullptr;
    EndScreen::m_twitPostedTexture.Clear();
}
} // namespace
