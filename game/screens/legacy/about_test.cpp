/*
 * Checks the credits screen at two levels. The first tests feed XML text through the parser and
 * BuildLines and compare the positions, without a game or a credits file. The last one runs the
 * whole state under a task manager, from entry through a press and the fade to the next state and
 * out again.
 */
#include "game/screens/legacy/about.h"

#include "game/screens/legacy/legacy_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(LegacyCredits, TheHeadingAtMinus160ThenTheCreditsBelowIt)
{
    // The list sits one level below the root and has an unknown element, so this also covers
    // finding a nested credits_file and skipping what is not a title or gap.
    const std::string file = R"(<x><credits_file>
        <title text="Team"><credit text="A"/><credit text="B"/><credit text="C"/></title>
        <ignored text="nothing"/>
      </credits_file></x>)";
    About about;
    ASSERT_TRUE(about.ParseCreditsText(file.data(), file.size(), false));
    about.BuildLines(std::string());
    const std::vector<LegacyLine>& lines = about.GetLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_STREQ(lines[0].text, "Team");
    EXPECT_FLOAT_EQ(lines[0].x, -220.0f);
    EXPECT_FLOAT_EQ(lines[0].y, -160.0f);
    EXPECT_FLOAT_EQ(lines[0].height, 32.0f);
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(lines[i].x, -204.0f) << i;
        EXPECT_FLOAT_EQ(lines[i].height, 20.0f) << i;
        // The heading's 44 and each credit's 36 are scaled by two thirds, which gives about
        // -189.33, -213.33 and -237.33.
        EXPECT_FLOAT_EQ(lines[i].y, -160.0f - 44.0f * 2.0f / 3.0f - 24.0f * static_cast<float>(i - 1)) << i;
    }
    EXPECT_STREQ(lines[3].text, "C");
}

TEST(LegacyCredits, TheBuildLineSitsBelowTheLastLineAndGapsOnlySpace)
{
    // Here credits_file is the root itself, and the tablet sizes of 58 and 27 apply.
    const std::string file = R"(<credits_file>
        <title text="T"><credit text="A"/></title><gap size="30"/><title text="U"/>
      </credits_file>)";
    About about;
    ASSERT_TRUE(about.ParseCreditsText(file.data(), file.size(), true));
    ASSERT_EQ(about.GetEntries().size(), 4u);
    EXPECT_EQ(about.GetEntries()[0].size, 58);
    EXPECT_EQ(about.GetEntries()[1].size, 27);
    EXPECT_EQ(about.GetEntries()[2].type, CreditData::Gap);
    about.BuildLines("build 77");
    const std::vector<LegacyLine>& lines = about.GetLines();
    ASSERT_EQ(lines.size(), 4u);
    // Heading, credit and gap add up to 115, so the second heading lies 76.67 below -160, at about
    // -236.67. Its own 58 does not count, because an entry's size only moves what follows it.
    const float lastY = -160.0f - (58.0f + 27.0f + 30.0f) * 2.0f / 3.0f;
    EXPECT_FLOAT_EQ(lines[2].y, lastY);
    EXPECT_STREQ(lines[3].text, "build 77");
    EXPECT_FLOAT_EQ(lines[3].x, -204.0f);
    EXPECT_NEAR(lines[3].y, lastY - 21.333334f, 1e-4f);
    // Without a build the list ends at the last entry.
    about.BuildLines(std::string());
    EXPECT_EQ(about.GetLines().size(), 3u);
    EXPECT_TRUE(About::RemoteBuildId().empty());
}

TEST(LegacyCredits, TheVersionLine)
{
    EXPECT_EQ(About::VersionLine("2.3.0"), "Version 2.3.0(16)");
    EXPECT_EQ(About::VersionLine(nullptr), "Version (16)");
}

TEST(LegacyCredits, StatisticsAndBackLeaveThroughAFade)
{
    // Registered for this test alone and removed at the end, after the inner block has destroyed
    // the context.
    TaskManager::RegisterState<About>(GameContext::StateAbout);
    {
        g_logicalWindowSize = {568.0f, 320.0f};
        LegacyContext game;
        const struct
        {
            bool (*press)();
            int next;
        } cases[] = {{&About::Stats, GameContext::StateStatistics}, {&About::Back, GameContext::StateMainMenu}};
        for (const auto& c : cases)
        {
            // SetTask only requests the state; EndDraw and the manager's Update have to follow
            // before Enter has run.
            game.SetTask(GameContext::StateAbout);
            game.EndDraw();
            game.GetTaskManager()->Update(game);
            ASSERT_EQ(game.GetEnteredState(), GameContext::StateAbout);
            EXPECT_EQ(game.GetButtonManager()->GetCount(), 2u);
            auto* about = static_cast<About*>(game.GetTaskManager()->GetState(GameContext::StateAbout));
            // Pressed after the entry, because Enter sets aboutMenuAction back to 0.
            c.press();
            game.GetTaskManager()->Update(game);
            EXPECT_TRUE(about->IsLeaving());
            EXPECT_TRUE(game.GetFade().IsRunning());
            // A step this long ends the fade at once, so the next Update asks for the new state.
            game.GetFade().Update(1000.0f);
            game.GetTaskManager()->Update(game);
            EXPECT_EQ(game.GetRequestedState(), c.next);
            EXPECT_EQ(About::aboutMenuAction, 0);
            // Back to Idle, which leaves the credits.
            game.SetTask(GameContext::StateIdle);
            game.EndDraw();
            // Leaving runs Exit, which empties the button manager, so the second case starts from
            // no buttons and again finds two.
            game.GetTaskManager()->Update(game);
            EXPECT_EQ(game.GetButtonManager()->GetCount(), 0u);
        }
    }
    TaskManager::UnregisterState(GameContext::StateAbout);
}
} // namespace
