#include "engine/services/providers/gamecenter/leaderboard_service_gamecenter.h"

#include "engine/services/providers/gamecenter/gamecenter_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;

namespace
{
// What a page delegate heard, a line per call: "error page-number status size first-rank..last-rank".
struct PageLog
{
    std::vector<std::string> heard;
    std::vector<const ILeaderboardPage*> pages;
    void operator()(LeaderboardErrorType error, const ILeaderboardPage* page, LeaderboardDownloadStatus status)
    {
        std::string line = std::to_string(error) + " " + (page != nullptr ? std::to_string(page->GetPageNumber()) : "-") +
                           " " + std::to_string(status);
        if (page != nullptr && status == LeaderboardDownload_Finished && page->GetSize() > 0)
            line += " " + std::to_string(page->GetSize()) + " " + std::to_string(page->GetEntry(0)->GetRank()) + ".." +
                    std::to_string(page->GetEntry(page->GetSize() - 1)->GetRank());
        heard.push_back(line);
        pages.push_back(page);
    }
    ILeaderboardView::PageDelegate Delegate() { return ILeaderboardView::PageDelegate(this, &PageLog::operator()); }
    std::string Last() const { return heard.empty() ? "" : heard.back(); }
};

class GameCenterLeaderboardsTest : public Testing::GameCenterTest
{
protected:
    // A network of `players` others with scores 10000, 9990, ... on the classic board, and
    // `friends` friends, the first `scoredFriends` of whom have a score below everybody's.
    void LaunchWith(int players, int friends = 0, int scoredFriends = 0)
    {
        std::string text = "{\"players\": [";
        for (int i = 0; i < players; ++i)
            text += std::string(i ? "," : "") + "{\"playerID\": \"P:" + std::to_string(i) + "\", \"alias\": \"P" +
                    std::to_string(i) + "\"}";
        text += "], \"friends\": [";
        for (int i = 0; i < friends; ++i)
            text += std::string(i ? "," : "") + "{\"playerID\": \"F:" + std::to_string(i) + "\", \"alias\": \"F" +
                    std::to_string(i) + "\"}";
        text += "], \"scores\": [";
        for (int i = 0; i < players; ++i)
            text += std::string(i ? "," : "") + "{\"category\": \"gc_classic_sprint\", \"playerID\": \"P:" +
                    std::to_string(i) + "\", \"value\": " + std::to_string(10000 - 10 * i) + ", \"secondsAgo\": 60}";
        for (int i = 0; i < scoredFriends; ++i)
            text += std::string(players || i ? "," : "") + "{\"category\": \"gc_classic_sprint\", \"playerID\": \"F:" +
                    std::to_string(i) + "\", \"value\": " + std::to_string(1 + i) + ", \"secondsAgo\": 60}";
        text += "]}";
        const std::filesystem::path content = m_sandbox.Root() / "content.json";
        std::ofstream(content) << text;
        std::filesystem::remove(m_sandbox.StateFile());
        GameKit::Sandbox::Get().SetContentFile(content.string());
        Launch();
        ASSERT_TRUE(GameKit::LocalPlayer::IsAuthenticated());
    }
    ILeaderboardService* Service() const { return ServiceManager::GetInstance()->GetService<ILeaderboardService>("Provider_GameCenter"); }
    LeaderboardView_GameCenter* View(LeaderboardGlobality globality = LeaderboardGlobality_Global,
                                     LeaderboardTimeSpan span = LeaderboardTimeSpan_AllTime) const
    {
        return static_cast<LeaderboardView_GameCenter*>(Service()->GetLeaderboard("CLASSIC_SPRINT")->GetView(globality, span));
    }
    void Submit(long long score)
    {
        Service()->SetLeaderboardScore(Player(), "CLASSIC_SPRINT", score, Delegate1<void, LeaderboardErrorType>());
        Settle();
    }
};
} // namespace

// Scores reach every board of the id, for the signed-in player, and their delegate runs on the
// main thread only; a tag sends nothing and an unknown board says 3.
TEST_F(GameCenterLeaderboardsTest, Submissions)
{
    Launch("<provider><ILeaderboardService><leaderboard id=\"X\" providerID=\"gc_x1\" displayText=\"X1\"/>"
           "<leaderboard id=\"X\" providerID=\"gc_x2\" displayText=\"X2\"/></ILeaderboardService></provider>");
    std::vector<int> heard;
    auto record = [&](LeaderboardErrorType error) { heard.push_back(error); };
    const Delegate1<void, LeaderboardErrorType> delegate(record, &decltype(record)::operator());
    Service()->SetLeaderboardScore(Player(), "X", 50, delegate);
    GameKit::Sandbox::Get().GetWorker().WaitUntilIdle();
    EXPECT_TRUE(heard.empty()) << "the network's thread does not call the game";
    Settle();
    EXPECT_EQ(heard, (std::vector<int>{0, 0}));
    Service()->SetLeaderboardScore(Player(), "X", 60, "tag", delegate);
    Service()->SetLeaderboardScore(Player(), "Y", 60, delegate);
    Settle();
    EXPECT_EQ(heard, (std::vector<int>{0, 0, 3}));
    std::vector<std::string> held;
    for (const GameKit::Score& score : GameKit::Sandbox::Get().GetState().scores)
        if (score.playerID == "G:1000000001")
            held.push_back(score.category + "=" + std::to_string(score.value));
    EXPECT_EQ(held, (std::vector<std::string>{"gc_x1=50", "gc_x2=50"}));
    EXPECT_STREQ(Service()->GetLeaderboard("X")->GetDisplayText(), "X1");
    EXPECT_STREQ(Service()->GetLeaderboard("X")->GetProviderID(), "gc_x1");

    ILeaderboard* board = Service()->GetLeaderboard("X");
    EXPECT_EQ(board->GetView(LeaderboardGlobality_Global, LeaderboardTimeSpan_Yesterday), nullptr);
    EXPECT_EQ(board->GetView(LeaderboardGlobality_Global, LeaderboardTimeSpan_LastWeek), nullptr);
    EXPECT_EQ(board->GetView(LeaderboardGlobality_Friends, LeaderboardTimeSpan_ThisWeek),
              board->GetView(LeaderboardGlobality_Friends, LeaderboardTimeSpan_ThisWeek));
    EXPECT_NE(board->GetView(LeaderboardGlobality_Friends, LeaderboardTimeSpan_ThisWeek),
              board->GetView(LeaderboardGlobality_Global, LeaderboardTimeSpan_ThisWeek));
}

// Pages: capped at 100, ranged by number, cached until reloaded, refused while loading, without a
// player or without a connection.
TEST_F(GameCenterLeaderboardsTest, Pages)
{
    LaunchWith(300);
    PageLog log;
    struct Case
    {
        unsigned int number;
        unsigned int size;
        bool reload;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {1, 250, false, {"0 1 1", "0 1 2 100 1..100"}},
        {3, 100, false, {"0 3 1", "0 3 2 100 201..300"}},
        {4, 100, false, {"0 4 1", "7 4 2"}},
        {1, 10, false, {"0 1 2 100 1..100"}},
        {2, 25, false, {"0 2 1", "0 2 2 25 26..50"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.number) + " of " + std::to_string(c.size));
        log.heard.clear();
        EXPECT_TRUE(View()->LoadPage(c.number, c.size, 0, log.Delegate(), c.reload));
        Settle();
        EXPECT_EQ(log.heard, c.heard);
    }
    // A reload makes a new page; a second load while it loads is refused with 6.
    const ILeaderboardPage* before = log.pages.back();
    log.heard.clear();
    View()->LoadPage(2, 25, 0, log.Delegate(), true);
    View()->LoadPage(2, 25, 0, log.Delegate(), true);
    Settle();
    EXPECT_EQ(log.heard, (std::vector<std::string>{"0 2 1", "6 2 1", "0 2 2 25 26..50"}));
    EXPECT_NE(log.pages.front(), before);
    // Paging on from a page goes to the page of the next number, told through the page's own
    // delegate: page 3 is held already.
    PageLog other;
    log.heard.clear();
    EXPECT_TRUE(View()->LoadNextPage(log.pages.back(), other.Delegate()));
    Settle();
    EXPECT_EQ(log.heard, (std::vector<std::string>{"0 3 2 100 201..300"}));
    EXPECT_TRUE(other.heard.empty());
    View()->LoadPage(1, 100, 0, log.Delegate(), false);
    EXPECT_FALSE(View()->LoadPreviousPage(log.pages.back(), other.Delegate()));
    EXPECT_FALSE(View()->LoadPreviousPage(nullptr, other.Delegate()));
    EXPECT_EQ(other.heard, (std::vector<std::string>{"3 - 0", "3 - 0"}));

    // Unreachable: 2; signed out: 3 before any page exists.
    Linux::SetForcedReachability(0);
    log.heard.clear();
    View()->LoadPage(5, 10, 0, log.Delegate(), false);
    Settle();
    EXPECT_EQ(log.heard, (std::vector<std::string>{"0 5 1", "2 5 2"}));
    Linux::SetForcedReachability(1);
    GameKit::Sandbox::Get().SignOut();
    Settle();
    log.heard.clear();
    View()->LoadPage(6, 10, 0, log.Delegate(), false);
    EXPECT_EQ(log.heard, (std::vector<std::string>{"3 - 0"}));
}

// A page that is not full is completed with friends who have no score, ranked on after the page's
// last place, with score 0.
TEST_F(GameCenterLeaderboardsTest, FriendsWithoutAScoreFillThePage)
{
    LaunchWith(43, 7, 2);
    for (const unsigned int number : {1u, 2u})
    {
        SCOPED_TRACE(number);
        PageLog log;
        View()->LoadPage(number, 25, LeaderboardView_GameCenter::c_fillWithFriends, log.Delegate(), false);
        Settle();
        ASSERT_EQ(log.pages.size(), 2u);
        const ILeaderboardPage* page = log.pages.back();
        ASSERT_EQ(page->GetSize(), 25u);
        if (number == 1)
            continue;
        // 20 scores of others, then 5 of the 5 friends without a score.
        EXPECT_EQ(page->GetEntry(19)->GetRank(), 45);
        for (unsigned int i = 20; i < 25; ++i)
        {
            EXPECT_EQ(page->GetEntry(i)->GetScore(), 0);
            EXPECT_EQ(page->GetEntry(i)->GetRank(), 26 + i);
            EXPECT_EQ(std::string(page->GetEntry(i)->GetUser()->GetID()).substr(0, 2), "F:");
        }
        EXPECT_STREQ(page->GetEntry(20)->GetUser()->GetID(), "F:2");
    }
}

// A reload drops the view's friend list while another page is being filled from it: that page
// ends with what it holds.
TEST_F(GameCenterLeaderboardsTest, AReloadDuringAFriendFillEndsThePage)
{
    LaunchWith(3, 7, 0);
    PageLog first;
    View()->LoadPage(1, 25, LeaderboardView_GameCenter::c_fillWithFriends, first.Delegate(), false);
    Settle();
    PageLog second;
    View()->LoadPage(2, 25, LeaderboardView_GameCenter::c_fillWithFriends, second.Delegate(), false);
    // The second page finds no scores and asks for the friends' scores.
    GameKit::Sandbox::Get().GetWorker().WaitUntilIdle();
    Kits::MainQueue::Get().Pump();
    View()->LoadPage(1, 25, LeaderboardView_GameCenter::c_fillWithFriends, first.Delegate(), true);
    Settle();
    EXPECT_EQ(second.Last(), "0 2 2");
    EXPECT_EQ(first.Last(), "0 1 2 10 1..10");
}

// The page a user is on follows the user's rank and the page's capped size.
TEST_F(GameCenterLeaderboardsTest, ThePageAUserIsOn)
{
    struct Case
    {
        int above; // players ranked above the signed-in player
        unsigned int size;
        std::string first;
    };
    const Case cases[] = {
        {250, 25, "0 11 2"},
        {249, 25, "0 10 2"},
        {250, 250, "0 3 2"},
        {-1, 25, "7 1 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.above) + " above, size " + std::to_string(c.size));
        LaunchWith(std::max(c.above, 0) + 10);
        if (c.above >= 0)
            Submit(10000 - 10 * (c.above - 1) - 5);
        else
            Player()->MapId(GameCenter::c_userIdKey, "G:1000000001");
        PageLog log;
        // Without a score the player ranks nowhere: page 1 holds the others.
        View()->LoadPageThatUserIsOn(Player(), c.size, 0, log.Delegate(), false);
        Settle();
        ASSERT_EQ(log.heard.size(), 2u);
        EXPECT_EQ(log.heard[0], "0 0 1");
        EXPECT_EQ(log.heard[1].substr(0, c.first.size()), c.above >= 0 ? c.first : "0 1 2");
        if (c.above >= 0)
        {
            const ILeaderboardPage* page = log.pages.back();
            bool found = false;
            for (unsigned int i = 0; i < page->GetSize(); ++i)
                found = found || page->GetEntry(i)->GetUser()->GetUser() == Player();
            EXPECT_TRUE(found) << "the player's own row is on the page and knows its user";
        }
        // The rank is kept: the next ask goes straight to the page.
        log.heard.clear();
        View()->LoadPageThatUserIsOn(Player(), c.size, 0, log.Delegate(), false);
        EXPECT_EQ(log.heard.size(), 1u);
    }
    PageLog refused;
    User stranger("stranger", "Stranger", true);
    View()->LoadPageThatUserIsOn(&stranger, 25, 0, refused.Delegate(), false);
    View()->LoadPageThatUserIsOn(nullptr, 25, 0, refused.Delegate(), false);
    EXPECT_EQ(refused.heard, (std::vector<std::string>{"3 - 0", "3 - 0"}));
}

TEST_F(GameCenterLeaderboardsTest, ScoreAndRankLookUps)
{
    LaunchWith(5);
    std::vector<std::string> heard;
    auto record = [&](LeaderboardErrorType error, long long value)
    { heard.push_back(std::to_string(error) + ":" + std::to_string(value)); };
    const ILeaderboardView::RankDelegate delegate(record, &decltype(record)::operator());
    User stranger("stranger", "Stranger", true);
    View()->GetScore(&stranger, delegate);
    View()->GetScore(Player(), delegate);
    Settle();
    EXPECT_EQ(heard, (std::vector<std::string>{"7:0"})) << "no score of the player: nothing said";
    Submit(9995);
    heard.clear();
    View()->GetScore(Player(), delegate);
    View()->GetRank(Player(), delegate);
    Settle();
    EXPECT_EQ(heard, (std::vector<std::string>{"0:9995", "0:2"}));
    Linux::SetForcedReachability(0);
    heard.clear();
    View()->GetRank(Player(), delegate);
    EXPECT_EQ(heard, (std::vector<std::string>{"2:0"}));
}
