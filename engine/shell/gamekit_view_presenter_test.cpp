/*
 * Drives the presenter against a sandboxed network and reads back what it writes to the data
 * source named GameKit. The tests follow one path: present a view that lives on the test's stack,
 * settle the sandbox so that outstanding answers arrive, then compare the source's members or the
 * view's own state. A read made before the settle sees the state in which the answer is still
 * pending. The presenter and the data source manager are shared by the whole process, so the
 * fixture brings both back to an empty state around the tests.
 */
#include "engine/shell/gamekit_view_presenter.h"

#include "engine/platform/kits/gamekit/gamekit_test_support.h"
#include "engine/ui/core/data_source.h"

#include <gtest/gtest.h>

#include <string>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;

namespace
{
class GameKitViewPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lattice::DataSourceManager::GetInstance().Destroy();
        // The sign-in is answered through the sandbox, so the Settle below has to run before a
        // test may count on the local player being signed in.
        GameKit::LocalPlayer::AuthenticateWithCompletionHandler([](const GameKit::Error*) {});
        m_sandbox.Settle();
    }
    void TearDown() override
    {
        // After a test whose button finished the view, GetShown is null and so is the argument.
        // The settle that follows lets outstanding answers arrive before the sources are
        // destroyed, so that none of them leaks into the next test.
        GameKitViewPresenter::Get().Dismiss(GameKitViewPresenter::Get().GetShown());
        m_sandbox.Settle();
        Lattice::DataSourceManager::GetInstance().Destroy();
    }
    static const Json::Value& Shown()
    {
        return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("GameKit"))->GetData();
    }
    // The rows shown: "rank alias score", a lit row marked with "*".
    static std::string Rows(const char* first, const char* second, const char* third)
    {
        std::string rows;
        for (int row = 1; row <= GameKitViewPresenter::c_rows; ++row)
        {
            // Row members are numbered from 1: with "Rank" as first, row 2 is read from Shown2,
            // Rank2 and Lit2. A row whose Shown flag is off is skipped whatever texts it still
            // holds, so an empty result means that no row is visible.
            const std::string n = std::to_string(row);
            if (!Shown()["Shown" + n].asBool())
                continue;
            rows += Shown()[first + n].asString() + " " + Shown()[second + n].asString();
            // A null third leaves the column out, for lists with only two texts in a row.
            if (third != nullptr)
                rows += " " + Shown()[third + n].asString();
            rows += Shown()["Lit" + n].asBool() ? "*; " : "; ";
        }
        return rows;
    }

    Testing::GameKitSandboxFixture m_sandbox{GAMEKIT_CONTENT_SOURCE};
};
} // namespace

// The board's rows by time scope, best first, the player's own lit; the scope buttons switch it.
TEST_F(GameKitViewPresenterTest, TheBoardShowsEachTimeScopeWithThePlayersRowLit)
{
    GameKit::Score score;
    score.category = "gc_classic_sprint";
    score.value = 1000;
    // Reported and settled before the view is presented, so the first answer already holds the
    // player's 1000, which ranks between 1200 and 860.
    score.ReportScore(nullptr);
    m_sandbox.Settle();

    GameKit::ViewController view(GameKit::ViewController::Leaderboards, "gc_classic_sprint");
    GameKitViewPresenter::Get().Present(&view);
    m_sandbox.Settle();
    EXPECT_FALSE(Shown()["Loading"].asBool());
    EXPECT_TRUE(Shown()["AllTime"].asBool());
    EXPECT_EQ(Rows("Rank", "Alias", "Score"), "1 Mara 1200; 2 Rufus Fan 1000*; 3 Quill 860; 4 Ivo 430; ");

    struct Case
    {
        const char* trigger;
        const char* scope;
        const char* rows;
    };
    // The new score counts in every scope, while the older rows drop out as the scope narrows.
    // AllTime comes last so that it is tested as a switch back and not just as the state the board
    // opens in.
    const Case cases[] = {
        {"GameKitToday", "Today", "1 Mara 1200; 2 Rufus Fan 1000*; "},
        {"GameKitWeek", "Week", "1 Mara 1200; 2 Rufus Fan 1000*; 3 Quill 860; "},
        {"GameKitAllTime", "AllTime", "1 Mara 1200; 2 Rufus Fan 1000*; 3 Quill 860; 4 Ivo 430; "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trigger);
        GameKitViewPresenter::Get().OnTrigger(c.trigger);
        // Until the network answers, the rows of the scope before are not shown.
        EXPECT_EQ(Rows("Rank", "Alias", "Score"), "");
        m_sandbox.Settle();
        EXPECT_TRUE(Shown()[c.scope].asBool());
        EXPECT_EQ(Rows("Rank", "Alias", "Score"), c.rows);
    }
    // The scope buttons change the rows only; the view stays open through all three.
    EXPECT_FALSE(view.IsFinished());
}

// Done, Sign In and Cancel finish the view shown with the answer they give; once it has gone, a
// late answer of the network writes nothing, and the buttons answer nothing.
TEST_F(GameKitViewPresenterTest, TheButtonsFinishTheViewShown)
{
    struct Case
    {
        GameKit::ViewController::Kind kind;
        const char* trigger;
        bool accepted;
    };
    const Case cases[] = {
        {GameKit::ViewController::SignIn, "GameKitSignIn", true},
        {GameKit::ViewController::SignIn, "GameKitCancel", false},
        {GameKit::ViewController::Leaderboards, "GameKitDone", true},
        {GameKit::ViewController::Achievements, "GameKitDone", true},
        {GameKit::ViewController::FriendRequest, "GameKitCancel", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GameKitViewPresenter::ScreenName(c.kind)) + " " + c.trigger);
        GameKit::ViewController view(c.kind);
        int finished = 0;
        // Counts the calls instead of setting a flag, so that a second finish from the repeated
        // trigger below would show as 2.
        view.SetFinishHandler([&finished](GameKit::ViewController*) { ++finished; });
        GameKitViewPresenter::Get().Present(&view);
        EXPECT_EQ(GameKitViewPresenter::Get().GetShown(), &view);
        // A scope button is pressed for every kind, also those without a board, and must not
        // finish the view.
        GameKitViewPresenter::Get().OnTrigger("GameKitToday");
        EXPECT_EQ(finished, 0);
        GameKitViewPresenter::Get().OnTrigger(c.trigger);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(view.IsAccepted(), c.accepted);
        EXPECT_EQ(GameKitViewPresenter::Get().GetShown(), nullptr);
        // No settle has run since Present, so whatever the view asked for is still unanswered.
        // With the sources destroyed first, a row written by a late answer would stand out as a
        // new Shown1 member.
        Lattice::DataSourceManager::GetInstance().Destroy();
        m_sandbox.Settle();
        EXPECT_TRUE(Shown().isNull() || !Shown().isMember("Shown1")) << "a late answer is dropped";
        GameKitViewPresenter::Get().OnTrigger(c.trigger);
        EXPECT_EQ(finished, 1);
    }
}

// The achievements the network holds of the player, a finished one lit, and how many are done.
TEST_F(GameKitViewPresenterTest, TheAchievementsShowTheNetworksProgress)
{
    GameKit::Achievement::ReportAchievements({{"gc_distance_500", 100.0}, {"gc_monster_100", 40.0}}, nullptr);
    m_sandbox.Settle();
    GameKit::ViewController view(GameKit::ViewController::Achievements);
    GameKitViewPresenter::Get().Present(&view);
    m_sandbox.Settle();
    EXPECT_EQ(Rows("Name", "Percent", nullptr), "DISTANCE 500 100%*; MONSTER 100 40%; ");
    // The first number counts finished achievements: the one at 100 percent is in it, the one at
    // 40 is not.
    EXPECT_EQ(Shown()["Summary"].asString(), "1 / 0") << "no provider configured here";
}
