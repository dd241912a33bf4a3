/*
 * Checks the statistics screen from the inside out: number forms, parsing, scrolling and the
 * state's life in a task manager. The parsing and scrolling tests feed XML text straight to a
 * Statistics object, so they need neither a game nor a file. The scroll tests start from Listed,
 * which also builds the lines, and then move them through UpdateScroll with made-up fingers and
 * time steps. Only the last test runs Enter, Update and Exit, through two registered states.
 */
#include "game/screens/legacy/statistics.h"

#include "game/screens/legacy/legacy_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(StatisticsFormat, GroupsThousandsAndMillions)
{
    // The values sit on both sides of each change of form: 999 and 1000, then 999999 and 1000000.
    const struct
    {
        uint32_t value;
        const char* text;
    } cases[] = {{0, "0"},           {999, "999"},         {1000, "1,000"},         {1234, "1,234"},
                 {999999, "999,999"}, {1000000, "1,000,000"}, {12345678, "12,345,678"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatStatGrouped(c.value), c.text) << c.value;
}

TEST(StatisticsFormat, KilometresAndAccuracy)
{
    EXPECT_EQ(FormatStatKilometres(12345), "12.345 km");
    // The last value of the short form; one metre more brings the comma in.
    EXPECT_EQ(FormatStatKilometres(999999), "999.999 km");
    EXPECT_EQ(FormatStatKilometres(1000000), "1,000.000 km");
    EXPECT_EQ(FormatStatKilometres(7), "0.007 km");
    // Kills without shots must not divide by zero, and 2 of 3 tells truncation from rounding,
    // which would give 66.67%.
    const struct
    {
        uint64_t kills, shots;
        const char* text;
    } cases[] = {{0, 0, "0.00%"}, {5, 0, "0.00%"}, {1, 8, "12.50%"}, {1, 3, "33.33%"}, {2, 3, "66.66%"}, {3, 3, "100.00%"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatStatAccuracy(c.kills, c.shots), c.text) << c.kills << "/" << c.shots;
}

TEST(StatisticsFormat, FavouriteWeaponIsTheLowestOfTheMostPickedUpAndNeverTheShotgunWhileAnotherWasPicked)
{
    // The second row has pick-ups at index 0 alone and the third shows a single one at index 3
    // beating 50 there. The last two are ties, 2 against 4 and 4 against 8, where the lower index
    // wins.
    const struct
    {
        uint32_t pickUps[9];
        int favourite;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{50, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{50, 0, 0, 1, 0, 0, 0, 0, 0}, 3},
        {{0, 0, 4, 0, 4, 0, 0, 0, 1}, 2},
        {{0, 0, 4, 0, 5, 0, 0, 0, 5}, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FavouriteWeapon(c.pickUps), c.favourite);
}

// The numbers are chosen to be traced in the output: shots add up to 6 + 2 = 8 with 1 kill, hence
// 12.50%, and each weapon's name carries its index. The air stomps are the largest value their
// 16-bit field holds.
StatsFigures SomeFigures()
{
    StatsFigures f;
    f.monsters = 1234;
    f.bestDistance = 1234;
    f.totalDistance = 12345;
    f.airStomps = 65535;
    for (int i = 0; i < StatsFigures::c_weapons; ++i)
        f.weaponNames[i] = "W" + std::to_string(i);
    f.shots[0] = 6;
    f.shots[3] = 2;
    f.kills[0] = 1;
    f.pickUps[2] = 3;
    return f;
}

TEST(StatisticsParse, TheStatLinesComeBeforeTheAwardsAndWeaponsWhateverTheFileOrder)
{
    // One file covers several rules: the section lies under a root element, the weapons marker
    // comes first in the title yet its lines must come last, one key is in capitals, one is
    // unknown, blue is out of range, and an element of another name must add nothing.
    const std::string file = R"(<root><Stats_file>
        <title text="Best" r="10" g="20" b="300">
          <weaponStats/>
          <statName text="Distance" value="BESTSTATS"/>
          <statName text="Kills" value="monsterStats"/>
          <statName text="Mystery" value="noSuchKey"/>
        </title>
        <other/>
        <gap size="30"/>
      </Stats_file></root>)";
    Statistics stats;
    ASSERT_TRUE(stats.ParseStatsText(file.data(), file.size(), SomeFigures(), false));
    const std::vector<StatsData>& e = stats.GetEntries();
    // The heading, three stat pairs, eight weapon pairs and six more weapon figures, then the gap.
    ASSERT_EQ(e.size(), 1u + 6u + 16u + 12u + 1u);
    EXPECT_EQ(e[0].type, StatsData::Heading);
    EXPECT_EQ(e[0].size, 44);
    EXPECT_STREQ(e[0].text, "Best");
    // 10 is 0x0A, 20 is 0x14 and 300 is clamped to 0xFF.
    EXPECT_EQ(e[0].colour.PlatformColour(), 0xFF0A14FFu);
    EXPECT_STREQ(e[1].text, "Distance");
    EXPECT_EQ(e[1].type, StatsData::Label);
    EXPECT_EQ(e[1].colour.PlatformColour(), e[0].colour.PlatformColour());
    EXPECT_STREQ(e[2].text, "1,234 m");
    EXPECT_EQ(e[2].type, StatsData::Value);
    EXPECT_EQ(e[2].colour.PlatformColour(), Colour::White.PlatformColour());
    EXPECT_EQ(e[2].size, 36);
    EXPECT_STREQ(e[4].text, "1,234");
    // The unknown key keeps its label and gets an empty value, so the pairs after it stay in step.
    EXPECT_STREQ(e[6].text, "");
    // The weapons: every weapon but the sixth, then the totals.
    EXPECT_STREQ(e[7].text, "W0 Kills:");
    EXPECT_STREQ(e[8].text, "1");
    // The pairs start at entry 7 and take two entries each, so the sixth pair would be W5 if that
    // weapon were not left out.
    EXPECT_STREQ(e[7 + 2 * 5].text, "W6 Kills:");
    // Eight weapon pairs fill entries 7 to 22, so the other figures start at 23.
    EXPECT_STREQ(e[23].text, "Monsters Run Down:");
    EXPECT_STREQ(e[29].text, "Total shots fired:");
    EXPECT_STREQ(e[30].text, "8");
    EXPECT_STREQ(e[32].text, "12.50%");
    EXPECT_STREQ(e[33].text, "Favorite Weapon:");
    EXPECT_STREQ(e[34].text, "W2");
    EXPECT_EQ(e[35].type, StatsData::Gap);
    EXPECT_EQ(e[35].size, 30);
}

TEST(StatisticsParse, TabletSizesLongTextsAndRefusedFiles)
{
    // The title is far longer than an entry's text buffer, to show that it is cut and not refused.
    const std::string file = std::string("<Stats_file><title text=\"") + std::string(300, 'x') +
                             "\"><statName text=\"a\" value=\"aerialStats\"/></title></Stats_file>";
    Statistics stats;
    ASSERT_TRUE(stats.ParseStatsText(file.data(), file.size(), SomeFigures(), true));
    ASSERT_EQ(stats.GetEntries().size(), 3u);
    EXPECT_EQ(std::string(stats.GetEntries()[0].text).size(), 127u);
    EXPECT_EQ(stats.GetEntries()[0].size, 58);
    EXPECT_EQ(stats.GetEntries()[1].size, 27);
    EXPECT_STREQ(stats.GetEntries()[2].text, "65,535");
    // Parsed into the object that still holds three entries, so the empty list afterwards proves
    // that a refusal drops the old ones too.
    const std::string broken = "<Stats_file><title>";
    EXPECT_FALSE(stats.ParseStatsText(broken.data(), broken.size(), SomeFigures(), false));
    EXPECT_TRUE(stats.GetEntries().empty());
}

// A list of a heading and n label/value pairs at 320 units high.
Statistics Listed(int pairs)
{
    std::string file = "<Stats_file><title text=\"T\">";
    for (int i = 0; i < pairs; ++i)
        file += "<statName text=\"L\" value=\"jumpStats\"/>";
    file += "</title></Stats_file>";
    Statistics stats;
    // Default figures are enough, since the scroll tests look at positions and not at values.
    stats.ParseStatsText(file.data(), file.size(), StatsFigures(), false);
    // Built here directly, so the first UpdateScroll of a test already moves lines instead of only
    // laying them out.
    stats.BuildLines(320.0f);
    return stats;
}

TEST(StatisticsScroll, LinesStartAtTheBottomEdgeAndRunDownward)
{
    Statistics stats = Listed(2);
    const std::vector<LegacyLine>& lines = stats.GetLines();
    ASSERT_EQ(lines.size(), 5u);
    // The heading's size of 44 sets the first step down, about 29.3 units; every line after it has
    // size 36 and steps by 36 * 40 / 60 = 24.
    const float expected[][3] = {{-220.0f, -160.0f, 32.0f},
                                 {-204.0f, -160.0f - 44.0f * 40.0f / 60.0f, 20.0f},
                                 {-188.0f, -160.0f - 44.0f * 40.0f / 60.0f - 24.0f, 20.0f},
                                 {-204.0f, -160.0f - 44.0f * 40.0f / 60.0f - 48.0f, 20.0f},
                                 {-188.0f, -160.0f - 44.0f * 40.0f / 60.0f - 72.0f, 20.0f}};
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_FLOAT_EQ(lines[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(lines[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(lines[i].height, expected[i][2]) << i;
    }
}

TEST(StatisticsScroll, WithoutATouchTheListRisesAtFortyUnitsASecondUntilEveryLineHasLeft)
{
    Statistics stats = Listed(1);
    const LegacyScrollInput none;
    const float start = stats.GetLines().back().y;
    stats.UpdateScroll(none, 0.5f, 480.0f, 320.0f, false);
    // Half a second at 40 units a second is 20 units.
    EXPECT_FLOAT_EQ(stats.GetLines().back().y, start + 20.0f);
    EXPECT_FALSE(stats.GetScroll().finished);
    int steps = 0;
    // The limit on steps keeps a list that never finishes from hanging the test; the assertion
    // below then reports it.
    while (!stats.GetScroll().finished && steps < 10000)
    {
        stats.UpdateScroll(none, 0.1f, 480.0f, 320.0f, false);
        ++steps;
    }
    ASSERT_TRUE(stats.GetScroll().finished);
    // The top edge is at 160, and a line counts as gone only when it is above that by more than
    // its own height.
    for (const LegacyLine& line : stats.GetLines())
        EXPECT_GT(line.y, 160.0f + line.height);
}

TEST(StatisticsScroll, AFlickCarriesMomentumThatDecaysAndHoldingStillCancelsIt)
{
    Statistics stats = Listed(3);
    const float dt = 0.016f;
    // The first update with a finger down only gives the scroll a position to measure from;
    // movement begins with the second.
    LegacyScrollInput finger{true, 100.0f, 200.0f};
    stats.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    // Finger y grows downward and line y upward, so moving from 200 to 190 lifts the list by 10.
    finger.y = 190.0f;
    const float before = stats.GetLines().front().y;
    stats.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    EXPECT_FLOAT_EQ(stats.GetLines().front().y, before + 10.0f);
    EXPECT_FLOAT_EQ(stats.GetScroll().momentum, 10.0f);
    // Let go: 10 % less each update, and nothing once below one unit.
    const LegacyScrollInput none;
    stats.UpdateScroll(none, dt, 480.0f, 320.0f, false);
    EXPECT_FLOAT_EQ(stats.GetScroll().momentum, 9.0f);
    // The loss is taken before the move: 10 units from the drag, then 9 from the momentum, make
    // 19. The steady rise of 0.64 for this time step is not added on top.
    EXPECT_FLOAT_EQ(stats.GetLines().front().y, before + 19.0f);
    // 21 is the first count that gets below one: 9 * 0.9^20 is about 1.09 and 9 * 0.9^21 about
    // 0.98.
    for (int i = 0; i < 21; ++i)
        stats.UpdateScroll(none, dt, 480.0f, 320.0f, false);
    EXPECT_LT(stats.GetScroll().momentum, 1.0f);
    EXPECT_GE(stats.GetScroll().momentum, 0.0f);

    // A flick, then the finger held still: the ninth still update clears the momentum.
    Statistics held = Listed(3);
    finger = {true, 100.0f, 200.0f};
    held.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    finger.y = 190.0f;
    held.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    // Eight still updates must leave the momentum whole, so a short pause before letting go does
    // not lose the flick.
    for (int i = 0; i < 8; ++i)
    {
        held.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
        EXPECT_FLOAT_EQ(held.GetScroll().momentum, 10.0f) << i;
    }
    held.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    EXPECT_FLOAT_EQ(held.GetScroll().momentum, 0.0f);
}

TEST(StatisticsScroll, DraggingDownStopsAtMinus160AndTheButtonStripDoesNotScroll)
{
    Statistics stats = Listed(3);
    const float dt = 0.016f;
    LegacyScrollInput finger{true, 100.0f, 100.0f};
    stats.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    // A drag of 50 downward would take the heading from -160 to -210, but it is held at -160.
    finger.y = 150.0f;
    stats.UpdateScroll(finger, dt, 480.0f, 320.0f, false);
    EXPECT_FLOAT_EQ(stats.GetLines().front().y, -160.0f);
    // The second line keeps its distance, so the stop applies to the list as a whole and not to
    // the first line alone.
    EXPECT_FLOAT_EQ(stats.GetLines()[1].y - stats.GetLines().front().y, -44.0f * 40.0f / 60.0f);

    // The pairs stand on either side of the strip's edge in a window 480 wide: between 338 and 339
    // normally, between 409 and 410 on a tablet.
    const struct
    {
        float x;
        bool tablet;
        bool scrolls;
    } strip[] = {{338.0f, false, true}, {339.0f, false, false}, {409.0f, true, true}, {410.0f, true, false}};
    for (const auto& c : strip)
    {
        Statistics list = Listed(3);
        // Lift the list first, so a drag in either direction shows.
        for (LegacyLine& line : list.GetLines())
            line.y += 100.0f;
        const float start = list.GetLines().front().y;
        LegacyScrollInput touch{true, c.x, 100.0f};
        // A time step of zero rules out the list's own rise, so a change can come only from the
        // finger.
        list.UpdateScroll(touch, 0.0f, 480.0f, 320.0f, c.tablet);
        touch.y = 80.0f;
        list.UpdateScroll(touch, 0.0f, 480.0f, 320.0f, c.tablet);
        EXPECT_EQ(list.GetLines().front().y != start, c.scrolls) << c.x << " " << c.tablet;
    }
}

// The state before the statistics: nothing but a number.
class Before : public TaskState
{
public:
    void Enter(GameContext&) override {}
    void Update(GameContext&) override {}
    void Draw(GameContext&) override {}
    void Exit(GameContext&) override {}
};

TEST(StatisticsState, WithoutItsFileTheListIsEmptyAndBackFadesOutToTheStateBefore)
{
    // Two states are needed because leaving goes back to the previous one, which therefore has to
    // exist and to have been entered first.
    TaskManager::RegisterState<Before>(GameContext::StateAbout);
    TaskManager::RegisterState<Statistics>(GameContext::StateStatistics);
    {
        g_logicalWindowSize = {480.0f, 320.0f};
        // Lives in an inner block, so the context is destroyed before its states are unregistered
        // at the end.
        LegacyContext game;
        // A change of state takes a request, EndDraw and an update of the task manager. Going
        // through both states in this order makes the first the one to return to.
        for (int state : {GameContext::StateAbout, GameContext::StateStatistics})
        {
            game.SetTask(state);
            game.EndDraw();
            game.GetTaskManager()->Update(game);
        }
        ASSERT_EQ(game.GetEnteredState(), GameContext::StateStatistics);
        auto* stats = static_cast<Statistics*>(game.GetTaskManager()->GetState(GameContext::StateStatistics));
        EXPECT_TRUE(stats->GetEntries().empty());
        EXPECT_EQ(game.GetButtonManager()->GetCount(), 1u);
        // Called directly in place of a press on the button; it only sets the request, which the
        // next Update acts on.
        Statistics::Back();
        game.GetTaskManager()->Update(game);
        EXPECT_TRUE(stats->IsLeaving());
        // The request has been consumed, so it cannot trigger a second departure.
        EXPECT_EQ(Statistics::StatisticsMenuAction, 0);
        // While the fade runs no other state has been asked for yet.
        EXPECT_EQ(game.GetRequestedState(), GameContext::StateStatistics);
        // A step large enough to end the fade at once, so the next Update can request the earlier
        // state.
        game.GetFade().Update(1000.0f);
        game.GetTaskManager()->Update(game);
        EXPECT_EQ(game.GetRequestedState(), GameContext::StateAbout);
        game.EndDraw();
        game.GetTaskManager()->Update(game);
        // Exit has run by now and taken the back button out of the manager.
        EXPECT_EQ(game.GetButtonManager()->GetCount(), 0u);
    }
    TaskManager::UnregisterState(GameContext::StateStatistics);
    TaskManager::UnregisterState(GameContext::StateAbout);
}
} // namespace
