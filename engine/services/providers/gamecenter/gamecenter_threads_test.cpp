/*
 * Runs thirty rounds of page loads, friend updates, score reports and progress changes against the
 * sandbox's worker, pumping the main queue once at the end of each round. Answers therefore arrive
 * in the middle of later requests, and the state read in between has to hold at every point. The
 * closing Settle runs out what is left before the totals are checked.
 */
#include "engine/services/providers/gamecenter/achievement_service_gamecenter.h"
#include "engine/services/providers/gamecenter/friends_service_gamecenter.h"
#include "engine/services/providers/gamecenter/gamecenter_test_support.h"
#include "engine/services/providers/gamecenter/leaderboard_service_gamecenter.h"

#include <gtest/gtest.h>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;

namespace
{
class GameCenterThreadsTest : public Testing::GameCenterTest
{
};
} // namespace

// The network answers on its own thread while the main thread pages, counts friends and reads
// progress: every answer reaches the provider's objects on the main thread only.
TEST_F(GameCenterThreadsTest, WorkerAnswersMeetTheMainThreadOnlyThroughTheQueue)
{
    Launch();
    auto* boards = ServiceManager::GetInstance()->GetService<ILeaderboardService>("Provider_GameCenter");
    IFriends* friends = Provider()->GetFriendsService()->GetFriendList(Player());
    AchievementService_GameCenter* achievements = Provider()->GetAchievementService();
    ASSERT_NE(boards, nullptr);
    ASSERT_NE(friends, nullptr);
    int pages = 0;
    // The lambdas count into locals of this body, so no answer may be left when the body ends;
    // Settle sees to that.
    auto counted = [&](LeaderboardErrorType, const ILeaderboardPage*, LeaderboardDownloadStatus status)
    { pages += status == LeaderboardDownload_Finished ? 1 : 0; };
    const ILeaderboardView::PageDelegate delegate(counted, &decltype(counted)::operator());
    int updates = 0;
    auto updated = [&](IFriends*, IFriends::FriendsError, int, int) { ++updates; };
    for (int round = 0; round < 30; ++round)
    {
        ILeaderboardView* view = boards->GetLeaderboard("CLASSIC_SPRINT")->GetView(
            round % 2 ? LeaderboardGlobality_Friends : LeaderboardGlobality_Global, LeaderboardTimeSpan_AllTime);
        // A reload of a page that is still loading is refused with AlreadyLoading, so the number
        // of finished pages depends on timing and is checked only against a lower bound.
        view->LoadPage(1, 25, round % 3 == 0 ? 1u : 0u, delegate, true);
        view->LoadPageThatUserIsOn(Player(), 10, 0, delegate, true);
        friends->UpdateFriends(IFriends::UpdateDelegate(updated, &decltype(updated)::operator()));
        boards->SetLeaderboardScore(Player(), "CLASSIC_SPRINT", 100 + round, Delegate1<void, LeaderboardErrorType>());
        achievements->IncreaseProgress(Player(), "b", 1);
        achievements->Update();
        // Reads while the worker works.
        EXPECT_EQ(friends->GetGlobalFriendCount(), 3);
        int progress = 0;
        achievements->GetAchievementProgress(Player(), "b", progress);
        // Progress counts at once, before the queue is pumped, and stops at the range of 5: round
        // 0 reads 1, round 4 reads 5 and round 29 still reads 5.
        EXPECT_EQ(progress, std::min(round + 1, 5));
        Kits::MainQueue::Get().Pump();
    }
    Settle();
    EXPECT_GE(pages, 2);
    EXPECT_EQ(updates, 30);
    // Nothing is left loading: each view answers its first page from what it holds.
    for (const LeaderboardGlobality globality : {LeaderboardGlobality_Global, LeaderboardGlobality_Friends})
    {
        // Without reload a held page is answered inside the call itself, so the count grows by
        // exactly one with no pump or Settle.
        const int before = pages;
        boards->GetLeaderboard("CLASSIC_SPRINT")->GetView(globality, LeaderboardTimeSpan_AllTime)->LoadPage(1, 25, 0, delegate, false);
        EXPECT_EQ(pages, before + 1);
    }
}
