// The friends' leaderboards against the loopback online service: views, pages and their cache,
// the client's answers as error types, and scores that wait for the service.

#include "online/adapters/aerie/aerie_leaderboard_service.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// What a view's page delegate heard.
struct Pages
{
    // Keeps the three arguments of one answer together, so a test can check that error, page and
    // status agree.
    struct Heard
    {
        LeaderboardErrorType error;
        const ILeaderboardPage* page;
        LeaderboardDownloadStatus status;
    };
    // Answers are added in order and not overwritten, so the size shows both whether an answer has
    // come and whether one came twice.
    std::vector<Heard> heard;
    void Loaded(LeaderboardErrorType error, const ILeaderboardPage* page, LeaderboardDownloadStatus status)
    {
        heard.push_back({error, page, status});
    }
    ILeaderboardView::PageDelegate Delegate() { return ILeaderboardView::PageDelegate(this, &Pages::Loaded); }
};

// Hears score completions the way Pages hears pages. It must outlive the submissions it is given
// to, since the delegate points back at it.
struct Submissions
{
    std::vector<LeaderboardErrorType> heard;
    void Done(LeaderboardErrorType error) { heard.push_back(error); }
    Delegate1<void, LeaderboardErrorType> Delegate()
    {
        return Delegate1<void, LeaderboardErrorType>(this, &Submissions::Done);
    }
};

// Reaches the board and its views through the service manager, as the game does, and reads the
// peer's log to see which calls really went out.
class AerieLeaderboardTest : public AerieSocialTest
{
protected:
    ILeaderboard* Board()
    {
        auto* service = Manager().GetService<ILeaderboardService>(Provider_Aerie::GetStaticProviderName());
        return service != nullptr ? service->GetLeaderboard("ClassicSprint") : nullptr;
    }
    ILeaderboardView* View(LeaderboardTimeSpan span = LeaderboardTimeSpan_AllTime)
    {
        ILeaderboard* board = Board();
        return board != nullptr ? board->GetView(LeaderboardGlobality_Friends, span) : nullptr;
    }
    // The spans the client asked the service for, in order.
    std::vector<std::string> AskedSpans() const
    {
        std::vector<std::string> spans;
        // The time span is the fifth parameter of the call, so the log shows the name that was
        // sent and not just the one the view keeps.
        for (const Json::Value& entry : m_peer->Log())
            if (entry["method"].asString() == "getFriendLeaderboard")
                spans.push_back(entry["params"][4].asString());
        return spans;
    }
};

// Checks that a view exists for friends only, that asking twice gives the same view, and that each
// of the five spans reaches the service under its own name.
TEST_F(AerieLeaderboardTest, OnlyTheFriendsGlobalityHasViewsOneForEachSpanByItsClientName)
{
    ILeaderboard* board = Board();
    ASSERT_NE(board, nullptr);
    auto* service = Manager().GetService<ILeaderboardService>(Provider_Aerie::GetStaticProviderName());
    EXPECT_EQ(service->GetLeaderboard("NoSuchBoard"), nullptr);
    EXPECT_EQ(service->GetLeaderboard(nullptr), nullptr);
    BecomeMember();
    const char* const names[] = {"allTime", "weekly", "daily", "weekly_lastweek", "daily_yesterday"};
    for (int span = 0; span < 5; ++span)
    {
        SCOPED_TRACE(names[span]);
        const auto timeSpan = static_cast<LeaderboardTimeSpan>(span);
        EXPECT_EQ(board->GetView(LeaderboardGlobality_Global, timeSpan), nullptr);
        EXPECT_EQ(board->GetView(static_cast<LeaderboardGlobality>(2), timeSpan), nullptr);
        ILeaderboardView* view = board->GetView(LeaderboardGlobality_Friends, timeSpan);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(board->GetView(LeaderboardGlobality_Friends, timeSpan), view);
        Pages pages;
        view->LoadPage(1, 10, 1, pages.Delegate(), true);
        ASSERT_TRUE(PumpUntil([&] { return !pages.heard.empty(); }));
        EXPECT_EQ(pages.heard[0].error, LeaderboardError_None);
        // Each round adds exactly one call: after span 2 the log holds three, the last of them
        // "daily". A view that shared rows with another span would leave the count short.
        ASSERT_EQ(AskedSpans().size(), static_cast<size_t>(span + 1));
        EXPECT_EQ(AskedSpans().back(), names[span]);
    }
    // Five is the first value past the table, so this guards the upper bound in GetView.
    EXPECT_EQ(board->GetView(LeaderboardGlobality_Friends, static_cast<LeaderboardTimeSpan>(5)), nullptr);
}

// Follows one page through its life: fetched, answered again from the cache, reloaded in place,
// then cut into smaller pages. The call counts prove which steps went to the service and which did
// not.
TEST_F(AerieLeaderboardTest, APageListsTheFriendsRowsAndIsCachedUntilReloaded)
{
    BecomeMember();
    const std::string bram = AddFriend("Bram");
    const std::string cora = AddFriend("Cora");
    m_peer->AddScore(bram, "ClassicSprint", 900, Now());
    m_peer->AddScore(m_account, "ClassicSprint", 500, Now());
    m_peer->AddScore(cora, "ClassicSprint", 200, Now());
    // The client's own cache of the rows lasts no time: a reload is a call.
    m_peer->SetLeaderboardReply(Json::Value(0), Json::Value(0), Json::Value());
    ILeaderboardView* view = View();
    ASSERT_NE(view, nullptr);

    Pages first;
    // The view has no rows yet, so even without reload the client must fetch them, and the test
    // pumps until the answer arrives.
    view->LoadPage(1, 10, 1, first.Delegate(), false);
    ASSERT_TRUE(PumpUntil([&] { return !first.heard.empty(); }));
    ASSERT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(first.heard[0].error, LeaderboardError_None);
    EXPECT_EQ(first.heard[0].status, LeaderboardDownload_Finished);
    const ILeaderboardPage* page = first.heard[0].page;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageNumber(), 1u);
    ASSERT_EQ(page->GetSize(), 3u);
    // Three rows fill indexes 0 to 2, so index 3 is the first that has to give null.
    EXPECT_EQ(page->GetEntry(3), nullptr);
    struct Row
    {
        std::string id;
        const char* name;
        long long score;
    };
    // The rows are expected by falling score, giving ranks 1, 2 and 3. An empty name means that
    // the display name is not checked for the player's own row.
    const Row rows[] = {{bram, "Bram", 900}, {m_account, "", 500}, {cora, "Cora", 200}};
    for (unsigned int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const ILeaderboardEntry* entry = page->GetEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetScore(), rows[i].score);
        EXPECT_EQ(entry->GetRank(), static_cast<long long>(i + 1));
        ASSERT_NE(entry->GetUser(), nullptr);
        EXPECT_EQ(entry->GetUser()->GetID(), rows[i].id);
        ASSERT_NE(entry->GetUser()->GetPlayer(), nullptr);
        EXPECT_EQ(std::string(entry->GetUser()->GetPlayer()->GetId("aerieId")), rows[i].id);
        if (rows[i].name[0] != '\0')
        {
            EXPECT_STREQ(entry->GetUser()->GetPlayer()->GetDisplayName(), rows[i].name);
        }
    }
    EXPECT_EQ(CallsOf("leaderboards", "getFriendLeaderboard"), 1);

    // Without reload the page answers inside the call, and it is the same page.
    Pages again;
    view->LoadPage(1, 10, 1, again.Delegate(), false);
    // No pumping comes before this check, so it passes only if the delegate ran inside LoadPage.
    ASSERT_EQ(again.heard.size(), 1u);
    EXPECT_EQ(again.heard[0].page, page);
    EXPECT_EQ(CallsOf("leaderboards", "getFriendLeaderboard"), 1);

    // A reload asks the service, and the page the game holds shows the new rows.
    m_peer->AddScore(cora, "ClassicSprint", 1000, Now());
    Pages reloaded;
    view->LoadPage(1, 10, 1, reloaded.Delegate(), true);
    ASSERT_TRUE(PumpUntil([&] { return !reloaded.heard.empty(); }));
    EXPECT_EQ(CallsOf("leaderboards", "getFriendLeaderboard"), 2);
    // The pointer was taken before the reload. Reading the new rows through it shows that the page
    // was refilled and not replaced.
    EXPECT_EQ(reloaded.heard[0].page, page);
    EXPECT_EQ(page->GetEntry(0)->GetUser()->GetID(), cora);
    EXPECT_EQ(page->GetEntry(0)->GetScore(), 1000);

    // The rank is the user's place among the rows.
    std::vector<std::pair<LeaderboardErrorType, long long>> ranks;
    // The lambda is named because the delegate is built from the object and its call operator, so
    // the object has to be there when the answer comes.
    auto rank = [&](LeaderboardErrorType error, long long value) { ranks.emplace_back(error, value); };
    view->GetRank(m_guest, ILeaderboardView::RankDelegate(rank, &decltype(rank)::operator()));
    ASSERT_EQ(ranks.size(), 1u);
    // After the reload the scores are 1000, 900 and 500, which puts the user with 500 third. The
    // rows are held, so the answer comes inside the call.
    EXPECT_EQ(ranks[0], std::make_pair(LeaderboardError_None, 3LL));

    // Pages of two: the next is the third row, the previous of the first refused.
    Pages small;
    // Size 2 makes a new page key, yet the page is cut from the rows already held and costs no
    // call.
    view->LoadPage(1, 2, 1, small.Delegate(), false);
    ASSERT_EQ(small.heard.size(), 1u);
    ASSERT_EQ(small.heard[0].page->GetSize(), 2u);
    view->LoadNextPage(small.heard[0].page, small.Delegate());
    ASSERT_EQ(small.heard.size(), 2u);
    ASSERT_NE(small.heard[1].page, nullptr);
    EXPECT_EQ(small.heard[1].page->GetPageNumber(), 2u);
    ASSERT_EQ(small.heard[1].page->GetSize(), 1u);
    // Page 2 of size 2 starts at index 2, the third row, which is the user's 500.
    EXPECT_EQ(small.heard[1].page->GetEntry(0)->GetScore(), 500);
    view->LoadPreviousPage(small.heard[1].page, small.Delegate());
    ASSERT_EQ(small.heard.size(), 3u);
    // Going back from page 2 leads to the same number, size and options as before, so the view
    // returns the page object it already made.
    EXPECT_EQ(small.heard[2].page, small.heard[0].page);
    view->LoadPreviousPage(small.heard[0].page, small.Delegate());
    ASSERT_EQ(small.heard.size(), 4u);
    EXPECT_EQ(small.heard[3].error, LeaderboardError_NotAllowed);
    EXPECT_EQ(small.heard[3].page, nullptr);
    // Still two calls, the first load and the reload: the rank and all the small pages came from
    // held rows.
    EXPECT_EQ(CallsOf("leaderboards", "getFriendLeaderboard"), 2);
}

// The state to set up before the page is asked for; each value leads the client to a different
// answer.
enum class Arrange
{
    Member,
    Guest,
    ServiceFails,
    TokenRefused,
};
struct ErrorCase
{
    const char* name;
    Arrange arrange;
    LeaderboardErrorType error;
    // Whether a page comes with the answer. It is separate from the error because refused tokens
    // bring both.
    bool page;
};

class AerieLeaderboardErrorTest : public AerieLeaderboardTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(AerieLeaderboardErrorTest, TheClientsAnswerBecomesAnErrorType)
{
    const ErrorCase& row = GetParam();
    // The fixture starts as a guest, so that case needs no setup, and the others must become a
    // member first or they would get the guest's answer too.
    if (row.arrange != Arrange::Guest)
        BecomeMember();
    if (row.arrange == Arrange::ServiceFails)
    {
        Peers::OnlineFaultPlan plan;
        plan.m_service = "leaderboards";
        plan.m_method = "getFriendLeaderboard";
        plan.m_status = 500;
        m_peer->AddFault(plan);
    }
    if (row.arrange == Arrange::TokenRefused)
    {
        Json::Value errors(Json::objectValue);
        // The reply reports an error for a friend's token but still succeeds as a call, which is
        // what tells this case from the failing service.
        errors["FRIEND_ERROR"]["facebook"]["ERROR_INVALID_TOKEN"] = "token rejected";
        m_peer->SetLeaderboardReply(Json::Value(), Json::Value(), errors);
    }
    ILeaderboardView* view = View(LeaderboardTimeSpan_Today);
    ASSERT_NE(view, nullptr);
    Pages pages;
    // Reload is set so that the request goes to the client and its answer passes through
    // ErrorTypeOf.
    view->LoadPage(1, 10, 1, pages.Delegate(), true);
    ASSERT_TRUE(PumpUntil([&] { return !pages.heard.empty(); }));
    ASSERT_EQ(pages.heard.size(), 1u);
    EXPECT_EQ(pages.heard[0].error, row.error);
    EXPECT_EQ(pages.heard[0].page != nullptr, row.page);
    // Page and status go together: a page means finished, and no page means that the download is
    // reported as not started.
    EXPECT_EQ(pages.heard[0].status,
              row.page ? LeaderboardDownload_Finished : LeaderboardDownload_NotStarted);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AerieLeaderboardErrorTest,
    ::testing::Values(ErrorCase{"rows came", Arrange::Member, LeaderboardError_None, true},
                      ErrorCase{"a guest", Arrange::Guest, LeaderboardError_Guest, false},
                      ErrorCase{"the service fails", Arrange::ServiceFails, LeaderboardError_Failed, false},
                      ErrorCase{"a friend's token is refused", Arrange::TokenRefused,
                                LeaderboardError_InvalidTokens, true}),
    [](const ::testing::TestParamInfo<ErrorCase>& info)
    {
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
        {
            // GoogleTest does not allow spaces or punctuation such as apostrophes in these names,
            // so "a guest" becomes "aguest". The cast is needed because isalnum is undefined for
            // negative char values.
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        }
        return name;
    });

// Sends scores as a guest, into a failing service, into a working one and to an unknown board, and
// checks that each completion hears its own result. The order matters, as each step counts the
// answers heard so far.
TEST_F(AerieLeaderboardTest, ScoresGoToTheServiceAndOneItMissedIsKeptForIt)
{
    ILeaderboard* board = Board();
    ASSERT_NE(board, nullptr);
    Submissions submissions;
    board->SubmitScore(m_guest, 100, submissions.Delegate());
    // The guest's answer comes inside SubmitScore, so the completion must already be queued when
    // the client is called.
    ASSERT_EQ(submissions.heard.size(), 1u);
    EXPECT_EQ(submissions.heard[0], LeaderboardError_Guest);

    BecomeMember();
    Peers::OnlineFaultPlan plan;
    plan.m_service = "leaderboards";
    plan.m_method = "submitScoreFriendLeaderboard";
    plan.m_status = 500;
    // The fault is used up by one call, so 700 fails and the later 300 goes through.
    plan.m_count = 1;
    m_peer->AddFault(plan);
    board->SubmitScore(m_guest, 700, "run", submissions.Delegate());
    ASSERT_TRUE(PumpUntil([&] { return submissions.heard.size() == 2; }));
    EXPECT_EQ(submissions.heard[1], LeaderboardError_Failed);
    // The client keeps the missed score for the service.
    Aerie::JsonFile* cache = m_provider->GetClient()->GetFriendLeaderboardSystem()->GetScoreCache();
    ASSERT_NE(cache, nullptr);
    // The cache is keyed by account, board and time span, and holds the 700 that the service did
    // not take.
    EXPECT_EQ(cache->GetData()[m_account.c_str()]["ClassicSprint"]["allTime"]["score"].AsInt(), 700);

    auto* service = Manager().GetService<ILeaderboardService>(Provider_Aerie::GetStaticProviderName());
    // This goes through the service's overload without a tag, which finds the board by name and
    // submits with null metadata.
    service->SetLeaderboardScore(m_guest, "ClassicSprint", 300, submissions.Delegate());
    ASSERT_TRUE(PumpUntil([&] { return submissions.heard.size() == 3; }));
    EXPECT_EQ(submissions.heard[2], LeaderboardError_None);
    service->SetLeaderboardScore(m_guest, "NoSuchBoard", 300, submissions.Delegate());
    // An unknown board fails before anything reaches the client, so the answer is there without
    // pumping.
    ASSERT_EQ(submissions.heard.size(), 4u);
    EXPECT_EQ(submissions.heard[3], LeaderboardError_Failed);

    // The board shows what the service holds: the missed score waits in the client's cache.
    Pages pages;
    View()->LoadPage(1, 10, 1, pages.Delegate(), true);
    ASSERT_TRUE(PumpUntil([&] { return !pages.heard.empty(); }));
    ASSERT_NE(pages.heard[0].page, nullptr);
    ASSERT_EQ(pages.heard[0].page->GetSize(), 1u);
    // The service accepted only the 300, so the page shows that score even though the client still
    // holds a higher one.
    EXPECT_EQ(pages.heard[0].page->GetEntry(0)->GetScore(), 300);
}

} // namespace
} // namespace Testing
} // namespace Plinth
