// The event and classic boards over the local provider and a scripted online leaderboard service:
// the guest's and the offline player's single rows, the free-gems event's own row, the search for
// the player's row page by page, each board's search and stale pages, the medal rule, paging back,
// pictures, the rank and the submissions to both providers.

#include "game/economy/leaderboard_manager.h"
#include "game/economy/player_progress_test_support.h"
#include "game/economy/scripted_online_test_support.h"

#include "engine/platform/local_key_file.h"
#include "engine/services/user.h"
#include "engine/ui/core/data_source.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using EconomyTest::PlayerProgressTest;

using EconomyTest::ScriptedPlayer;

// Borrows the player and doesn't check it: a null player may be stored, but GetID() dereferences
// it, so ScriptedEntry::GetUser() hides this object for a row without a player.
class ScriptedEntryUser : public Plinth::ILeaderboardEntryUser
{
public:
    explicit ScriptedEntryUser(ScriptedPlayer* player) : m_player(player) {}
    const char* GetID() const override { return m_player->GetId("aerieId"); }
    Plinth::IPlayer* GetPlayer() const override { return m_player; }

private:
    ScriptedPlayer* m_player;
};

class ScriptedEntry : public Plinth::ILeaderboardEntry
{
public:
    // m_user is built even from a null player, which is harmless because its constructor only
    // stores the pointer.
    ScriptedEntry(ScriptedPlayer* player, long long rank, long long score)
        : m_user(player), m_player(player), m_rank(rank), m_score(score)
    {
    }
    long long GetScore() const override { return m_score; }
    long long GetRank() const override { return m_rank; }
    // A row the service answers without its player (an account gone since the board was read).
    const Plinth::ILeaderboardEntryUser* GetUser() const override { return m_player != nullptr ? &m_user : nullptr; }

private:
    ScriptedEntryUser m_user;
    ScriptedPlayer* m_player;
    long long m_rank;
    long long m_score;
};

// A page owns its rows, and GetSize() follows the vector, so a test can add or insert rows after
// MakePage() and before the page is answered.
class ScriptedPage : public Plinth::ILeaderboardPage
{
public:
    explicit ScriptedPage(unsigned int number) : m_number(number) {}
    unsigned int GetPageNumber() const override { return m_number; }
    unsigned int GetSize() const override { return static_cast<unsigned int>(entries.size()); }
    const Plinth::ILeaderboardEntry* GetEntry(unsigned int index) const override
    {
        // An index past the end gives null instead of reading outside the vector.
        return index < entries.size() ? entries[index].get() : nullptr;
    }
    std::vector<std::unique_ptr<ScriptedEntry>> entries;

private:
    unsigned int m_number;
};

// Every request is held until the test answers it, as a service that answers later would.
class ScriptedView : public Plinth::ILeaderboardView
{
public:
    // Keeps its own copy of the delegate, so a test can answer long after the call returned, out
    // of order or for a refresh that has since been replaced.
    struct Request
    {
        unsigned int page;
        PageDelegate delegate;
    };
    bool LoadPage(unsigned int page, unsigned int size, Plinth::LeaderboardViewOptions options,
                  const PageDelegate& delegate, bool reload) override
    {
        // Twenty is also the mark of a full page in these tests: a page of 20 rows leads to
        // another request, a page of 19 does not.
        EXPECT_EQ(size, 20u);
        EXPECT_EQ(options, 1u);
        EXPECT_TRUE(reload);
        // Recorded before any answer inside the call. The answer may make the manager ask for
        // another page at once, and that nested request must stand after this one in the list.
        requests.push_back({page, delegate});
        // A provider that has the page at hand answers inside the call.
        if (atOnce != nullptr)
            delegate.Call(Plinth::LeaderboardError_None, atOnce, Plinth::LeaderboardDownload_Finished);
        return true;
    }
    bool LoadNextPage(const Plinth::ILeaderboardPage* page, const PageDelegate& delegate) override
    {
        // The number comes from the page passed in, so being handed page 1 records a request for
        // page 2. The page must not be null and must still exist.
        requests.push_back({page->GetPageNumber() + 1, delegate});
        return true;
    }
    bool LoadPreviousPage(const Plinth::ILeaderboardPage* page, const PageDelegate& delegate) override
    {
        // Stepping back from page 1 would record page 0, which the exact page lists in the tests
        // would show.
        requests.push_back({page->GetPageNumber() - 1, delegate});
        return true;
    }
    // The user is ignored. Rank delegates are counted apart from page requests, so ranks[0] is the
    // first rank asked for, whatever pages were requested around it.
    void GetRank(const Plinth::User*, const RankDelegate& delegate) override { ranks.push_back(delegate); }

    std::vector<unsigned int> Pages() const
    {
        std::vector<unsigned int> out;
        for (const Request& request : requests)
            out.push_back(request.page);
        return out;
    }
    std::vector<Request> requests;
    std::vector<RankDelegate> ranks;
    // Borrowed; null means that requests are held. Only LoadPage() looks at it, so next and
    // previous pages are held even while it is set.
    const Plinth::ILeaderboardPage* atOnce = nullptr;
};

class ScriptedBoard : public Plinth::ILeaderboard
{
public:
    // Only the friends' view exists. Both weeks share that one view, so their requests land in a
    // single list and the recorded spans are what tells a this-week refresh from a last-week one.
    Plinth::ILeaderboardView* GetView(Plinth::LeaderboardGlobality globality,
                                      Plinth::LeaderboardTimeSpan span) override
    {
        if (globality != Plinth::LeaderboardGlobality_Friends)
            return nullptr;
        spans.push_back(span);
        return &view;
    }
    // Scores are recorded in order and the completion delegate is never called, so no test here
    // depends on a submission being confirmed.
    void SubmitScore(const Plinth::User*, long long score, const char* metadata,
                     const Plinth::Delegate1<void, Plinth::LeaderboardErrorType>&) override
    {
        EXPECT_EQ(metadata, nullptr);
        scores.push_back(score);
    }
    ScriptedView view;
    std::vector<Plinth::LeaderboardTimeSpan> spans;
    std::vector<long long> scores;
};

class ScriptedLeaderboards : public Plinth::ILeaderboardService
{
public:
    explicit ScriptedLeaderboards(const char* provider) : m_provider(provider) {}
    const Plinth::AsciiString& GetProviderName() const override { return m_provider; }
    Plinth::ILeaderboard* GetLeaderboard(const char* name) const override
    {
        // Looks the name up without inserting it, so a board that no test set up stays absent and
        // answers null.
        const auto found = boards.find(name);
        return found != boards.end() ? found->second.get() : nullptr;
    }
    // Creates the board on first use and returns the same one afterwards, so a view handed to the
    // manager and the view a test answers are one object.
    ScriptedBoard& Board(const std::string& name)
    {
        auto& board = boards[name];
        if (!board)
            board = std::make_unique<ScriptedBoard>();
        return *board;
    }
    std::map<std::string, std::unique_ptr<ScriptedBoard>> boards;

private:
    Plinth::AsciiString m_provider;
};

// Each event names two boards: "leaderboard" is the one expected at Provider_Aerie and
// "GCLeaderboard" the one at Provider_GameCenter. StartWith() must create boards under these same
// names. With event "a", a score of 250 passes silver at 200 but not gold at 300.
const char* const c_settings = R"({
  "events230": {
    "a": {"name": "Mind the Gap", "attr": "maxDistRan", "bronze": 100, "silver": 200, "gold": 300,
          "leaderboard": "GapBoard", "GCLeaderboard": "GAP_BOARD"},
    "b": {"name": "Free Gems", "attr": "gemsCreated", "bronze": 5, "silver": 8, "gold": 12,
          "leaderboard": "GemBoard", "GCLeaderboard": "GEM_BOARD"}
  }
})";

class LeaderboardTest : public PlayerProgressTest
{
protected:
    void SetUp() override
    {
        PlayerProgressTest::SetUp();
        // The data sources are global. Dropping them here and again in TearDown() keeps the lists
        // and flags of one test from satisfying the checks of another.
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        // The setting is a global that the free-gems test overwrites, so its value is kept here
        // for TearDown() to put back.
        m_shards = Settings::SPAWN_GEM_SHARDS;
    }
    void TearDown() override
    {
        // Takes back the pointers StartWith() installed, which refer to this fixture's database
        // and to the settings singleton, before the base class tears down.
        EconomyInstall(nullptr, nullptr, nullptr);
        // Runs after every test, so the shared manager created by the current-event test does not
        // live on with a pointer to that fixture's ladder.
        Singleton<LeaderboardManager>::Destroy();
        Settings::SPAWN_GEM_SHARDS = m_shards;
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        PlayerProgressTest::TearDown();
    }

    // The framework with the local provider and, as asked, the online service's and the
    // platform's leaderboards; a signed-in player "me" unless a guest is asked for. The ladder's
    // current event is set.
    void StartWith(bool signedIn, bool online, bool platform, const char* eventKey = "a")
    {
        Write("xml/online_settings.json", c_settings);
        if (signedIn)
        {
            Write("xml/Services/ServiceManager.xml",
                  "<serviceManager><useLocalKeyStoreOnly value=\"true\"/></serviceManager>");
            // The stored account ties the test data together: "me" is the id MakePage() gives the
            // player's own row, and "Me" is the name expected on it. The slot refers to the user
            // through the same "m-1".
            Plinth::LocalKeyStore::SetValue(
                "Users2",
                R"({"users":[{"localGUID":"m-1","displayName":"Me","isGuest":false,"aerieId":"me"}],"slots":["m-1"]})");
        }
        Start();
        Manager().SetStorageMount(Plinth::Testing::SaveMount());
        if (online)
        {
            auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Provider_Aerie");
            // The fixture keeps a plain pointer to the service to script it and never deletes it.
            aerie = provider->Offer(new ScriptedLeaderboards("Provider_Aerie"));
            // The two event boards from the settings and the classic board. They are made up front
            // because GetLeaderboard() answers null for a name that was not created.
            for (const char* board : {"GapBoard", "GemBoard", "ClassicSprint"})
                aerie->Board(board);
            Manager().AddProvider(provider);
        }
        if (platform)
        {
            auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Provider_GameCenter");
            gameCenter = provider->Offer(new ScriptedLeaderboards("Provider_GameCenter"));
            for (const char* board : {"GAP_BOARD", "GEM_BOARD", "CLASSIC_SPRINT"})
                gameCenter->Board(board);
            Manager().AddProvider(provider);
        }
        Plinth::ServiceProviders::RegisterProvider_Local();
        // Comes after every AddProvider() call and the local registration, so that all the
        // providers are there when they are initialised together.
        Manager().InitialiseProviders();
        Singleton<AerieSettingsManager>::Create()->Init();
        // The settings are written and initialised by now, so the key can be resolved to its
        // event. The ladder is updated before the boards exist, so each test makes its own first
        // refresh.
        ladder.SetCurrentEvent(eventKey);
        ladder.UpdateEventData(true);
        boards = std::make_unique<LeaderboardManager>();
        boards->SetDailyEvents(&ladder);
        // Connected is the starting state; a test that wants an offline game switches it off
        // afterwards.
        boards->SetConnected(true);
        EconomyInstall(&database, Singleton<AerieSettingsManager>::instance, nullptr);
    }

    // A live reference to the published data, not a copy. Being const, it reads an absent key as a
    // null value without adding it, so a missing list has size 0. The source itself must already
    // exist.
    static const Json::Value& Leaderboards()
    {
        return Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Leaderboards")->GetData();
    }
    static const Json::Value& Globals()
    {
        return Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals")->GetData();
    }
    // A row without a "PlayerId" contributes an empty string, so the result has one entry for each
    // row.
    static std::vector<std::string> Ids(const char* list)
    {
        std::vector<std::string> out;
        for (const Json::Value& row : Leaderboards()[list])
            out.push_back(row["PlayerId"].asString());
        return out;
    }

    // One object per id for the whole test. A friend placed on two pages is therefore the same
    // player, with one request counter and one pending picture delegate.
    ScriptedPlayer* PlayerNamed(const std::string& id)
    {
        auto& player = m_players[id];
        if (!player)
            player = std::make_unique<ScriptedPlayer>(id);
        return player.get();
    }
    // A page of `count` other players ranked from `firstRank`, with "me" at `mine` (0-based) when
    // asked.
    ScriptedPage* MakePage(unsigned int number, int count, long long firstRank, int mine = -1,
                           const std::string& prefix = "p")
    {
        // For example, MakePage(2, 20, 21, 4) gives ranks 21 to 40 with "me" at rank 25 and "p21",
        // "p22" and so on around it. Scores start again from 1000 on each page; the tests go by
        // rank.
        auto page = std::make_unique<ScriptedPage>(number);
        for (int i = 0; i < count; ++i)
        {
            const std::string id = i == mine ? "me" : prefix + std::to_string(firstRank + i);
            page->entries.push_back(
                std::make_unique<ScriptedEntry>(PlayerNamed(id), firstRank + i, 1000 - i));
        }
        // Pages are kept until the fixture ends, because answers pass plain pointers and a later
        // next or previous page request reads the number from such a page.
        m_pages.push_back(std::move(page));
        return m_pages.back().get();
    }
    static void Answer(ScriptedView& view, size_t request, const Plinth::ILeaderboardPage* page)
    {
        // The index counts all the requests this view has received, across refreshes. at() throws
        // when the expected request was never made, instead of reading past the end.
        view.requests.at(request).delegate.Call(Plinth::LeaderboardError_None, page,
                                                Plinth::LeaderboardDownload_Finished);
    }
    // Both views need StartWith() to have been called with the online service, as aerie is null
    // otherwise.
    ScriptedView& EventView() { return aerie->Board("GapBoard").view; }
    ScriptedView& ClassicView() { return aerie->Board("ClassicSprint").view; }

    // Declared before boards, which hold its address: members are destroyed in reverse order, so
    // the boards go first.
    DailyEventManager ladder;
    std::unique_ptr<LeaderboardManager> boards;
    ScriptedLeaderboards* aerie = nullptr;
    ScriptedLeaderboards* gameCenter = nullptr;

private:
    // Declared before m_pages so that the players outlive the rows that point to them.
    std::map<std::string, std::unique_ptr<ScriptedPlayer>> m_players;
    std::vector<std::unique_ptr<ScriptedPage>> m_pages;
    float m_shards = 0.0f;
};

TEST_F(LeaderboardTest, AGuestOrAnOfflineGameSeesOneRowOfItsOwnOnEachBoard)
{
    struct Case
    {
        const char* name;
        bool signedIn;
        bool connected;
        const char* shownName; // the guest has no name of its own
    };
    const Case cases[] = {{"guest online", false, true, "You"},
                          {"guest offline", false, false, "You"},
                          {"signed in offline", true, false, "Me"}};
    for (const Case& c : cases)
    {
        // The online service is present in all three cases, so the empty request lists below show
        // that the manager chose not to ask, not that it had no one to ask.
        StartWith(c.signedIn, true, false);
        boards->SetConnected(c.connected);
        GameSetAttr("maxDistRan", 250);
        GameSetAttr("maxDistRanClassic", 900);
        boards->RefreshLeaderboards(false);

        EXPECT_TRUE(EventView().requests.empty()) << c.name;
        EXPECT_TRUE(ClassicView().requests.empty()) << c.name;
        const Json::Value& event = Leaderboards()["List"];
        ASSERT_EQ(event.size(), 1u) << c.name;
        EXPECT_EQ(event[0]["Position"].asInt(), 1) << c.name;
        EXPECT_EQ(event[0]["Score"].asInt(), 250) << c.name;
        // 250 lies between the silver goal of 200 and the gold goal of 300.
        EXPECT_EQ(event[0]["Medal"].asString(), "medal_silver.png") << c.name;
        EXPECT_EQ(event[0]["MedalColour"].asString(), "192,192,192,255") << c.name;
        EXPECT_TRUE(event[0]["IsCurrentUser"].asBool()) << c.name;
        EXPECT_TRUE(event[0].isMember("AvatarSprite")) << c.name;
        EXPECT_EQ(event[0]["Name"].asString(), c.shownName) << c.name;
        const Json::Value& classic = Leaderboards()["ClassicList"];
        ASSERT_EQ(classic.size(), 1u) << c.name;
        EXPECT_EQ(classic[0]["Position"].asInt(), 1) << c.name;
        EXPECT_EQ(classic[0]["Score"].asInt(), 900) << c.name;
        EXPECT_TRUE(classic[0]["IsCurrentUser"].asBool()) << c.name;
        EXPECT_EQ(classic[0]["Name"].asString(), c.shownName) << c.name;
        EXPECT_FALSE(classic[0].isMember("Medal")) << c.name;
        EXPECT_FALSE(Leaderboards()["HasCurrentPosition"].asBool()) << c.name;

        // Each case builds its services anew, so everything StartWith() set up is taken down here.
        // The boards go before the services and settings they were running on.
        boards.reset();
        Manager().Reset();
        Singleton<AerieSettingsManager>::Destroy();
        EconomyTest::ResetEconomy();
    }
}

TEST_F(LeaderboardTest, TheFreeGemsEventShowsItsOwnGemsRowEvenOnline)
{
    StartWith(true, true, false, "b");
    Settings::SPAWN_GEM_SHARDS = 5.0f;
    GameSetAttr("gemsCreated", 7);
    GameSetAttr("shardsCollected", 3);
    boards->RefreshLeaderboards(false);

    // The board for this event does exist at the service, so the single row below comes from the
    // event's rule and not from a missing board.
    EXPECT_TRUE(aerie->Board("GemBoard").view.requests.empty());
    const Json::Value& event = Leaderboards()["List"];
    ASSERT_EQ(event.size(), 1u);
    EXPECT_EQ(event[0]["Score"].asInt(), 7);
    // Three shards collected out of the five set above: the progress towards the next gem is shown
    // as text, while the row's score counts whole gems.
    EXPECT_EQ(Plinth::Lattice::DataSourceManager::GetInstance()
                  .GetSource("InGame")
                  ->GetData()["CurrentScore"]
                  .asString(),
              "3/5");
    EXPECT_TRUE(Globals()["ShowSpecialEventLeaderboard"].asBool());
    EXPECT_FALSE(Globals()["ShowStandardEventLeaderboard"].asBool());
    // The classic board is still the friends' board.
    EXPECT_THAT(ClassicView().Pages(), testing::ElementsAre(1u));
}

TEST_F(LeaderboardTest, TheSearchForThePlayerGoesOnWhileAPageIsFull)
{
    StartWith(true, true, false);
    int found = 0;
    boards->SetPlayerFoundCallback([&found]() { ++found; });
    boards->RefreshLeaderboards(false);
    ASSERT_THAT(EventView().Pages(), testing::ElementsAre(1u));
    // The argument false asks for this week and true, further down, for last week.
    EXPECT_THAT(aerie->Board("GapBoard").spans, testing::Contains(Plinth::LeaderboardTimeSpan_ThisWeek));
    EXPECT_TRUE(boards->IsSearchingEvent());

    // Twenty rows without the player: the next page at once.
    Answer(EventView(), 0, MakePage(1, 20, 1));
    EXPECT_THAT(EventView().Pages(), testing::ElementsAre(1u, 2u));
    // Nineteen: the last page; the search stops there still looking.
    Answer(EventView(), 1, MakePage(2, 19, 21));
    EXPECT_THAT(EventView().Pages(), testing::ElementsAre(1u, 2u));
    EXPECT_TRUE(boards->IsSearchingEvent());
    // 20 rows from the first page and 19 from the second: a new page is added to the list, it does
    // not replace it.
    EXPECT_EQ(Leaderboards()["List"].size(), 39u);
    EXPECT_EQ(found, 0);

    // A later refresh finds the player on its second page.
    boards->RefreshLeaderboards(true);
    EXPECT_THAT(aerie->Board("GapBoard").spans, testing::Contains(Plinth::LeaderboardTimeSpan_LastWeek));
    // The view keeps counting across refreshes, so the new refresh's pages are requests 2 and 3.
    Answer(EventView(), 2, MakePage(1, 20, 1));
    Answer(EventView(), 3, MakePage(2, 20, 21, 4));
    EXPECT_FALSE(boards->IsSearchingEvent());
    EXPECT_EQ(Leaderboards()["List"].size(), 40u);
    // The page starts at rank 21 and the player is at offset 4, so the rank is 21 + 4 = 25 and the
    // row's index in the joined list is 24.
    EXPECT_EQ(Leaderboards()["CurrentPosition"].asInt(), 25);
    EXPECT_TRUE(Leaderboards()["HasCurrentPosition"].asBool());
    EXPECT_TRUE(Leaderboards()["List"][24]["IsCurrentUser"].asBool());
    EXPECT_EQ(found, 1);
    // The second page was full this time, yet no third page was asked for: finding the player ends
    // the search.
    EXPECT_EQ(EventView().requests.size(), 4u);
}

TEST_F(LeaderboardTest, APageAnsweredInsideTheRequestEndsTheSearchAsALaterOneWould)
{
    StartWith(true, true, false);
    int found = 0;
    boards->SetPlayerFoundCallback([&found]() { ++found; });
    // The answer arrives before LoadPage() has returned, so anything the manager sets only after
    // the call must not turn the search on again or drop the page.
    EventView().atOnce = MakePage(1, 6, 1, 5);
    boards->RefreshLeaderboards(false);
    EXPECT_FALSE(boards->IsSearchingEvent());
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Leaderboards()["CurrentPosition"].asInt(), 6);
    EXPECT_EQ(Leaderboards()["List"].size(), 6u);
}

TEST_F(LeaderboardTest, EachBoardKeepsItsOwnSearch)
{
    StartWith(true, true, false);
    boards->RefreshLeaderboards(false);
    ASSERT_EQ(ClassicView().requests.size(), 1u);
    // The player on the classic board's first page ends that search only.
    Answer(ClassicView(), 0, MakePage(1, 20, 1, 3));
    EXPECT_FALSE(boards->IsSearchingClassic());
    EXPECT_TRUE(boards->IsSearchingEvent());
    // A full page without the player still leads to page 2 here, which it would not if the classic
    // board's success had ended both searches.
    Answer(EventView(), 0, MakePage(1, 20, 1));
    EXPECT_THAT(EventView().Pages(), testing::ElementsAre(1u, 2u));
}

TEST_F(LeaderboardTest, PagesOfAnEarlierRefreshArrivingLateAreDropped)
{
    StartWith(true, true, false);
    boards->RefreshLeaderboards(false);
    Answer(EventView(), 0, MakePage(1, 20, 1, -1, "old"));
    ASSERT_THAT(EventView().Pages(), testing::ElementsAre(1u, 2u));

    boards->RefreshLeaderboards(false);
    // Requests 0 and 1 belong to the first refresh and request 2 to the second, which is why the
    // answers below come in the order 2, 1.
    ASSERT_THAT(EventView().Pages(), testing::ElementsAre(1u, 2u, 1u));
    Answer(EventView(), 2, MakePage(1, 5, 1, 2, "new"));
    // The earlier refresh's second page, and a late rank of it, come after the new list began.
    Answer(EventView(), 1, MakePage(2, 20, 21, -1, "old"));
    // The first refresh's rank delegate. Were it accepted, 99 would replace the 3 that the new
    // page gave.
    EventView().ranks.at(0).Call(Plinth::LeaderboardError_None, 99);

    const std::vector<std::string> ids = Ids("List");
    EXPECT_EQ(ids.size(), 5u);
    // Searching backwards from position 0 can only match at the start, so this tests for the "old"
    // prefix.
    for (const std::string& id : ids)
        EXPECT_EQ(id.rfind("old", 0), std::string::npos) << id;
    EXPECT_EQ(Leaderboards()["CurrentPosition"].asInt(), 3);
    // The late page was full and lacked the player, so handling it as current would have asked for
    // another page.
    EXPECT_EQ(EventView().requests.size(), 3u);
}

TEST_F(LeaderboardTest, MedalsFollowTheEventsGoals)
{
    struct Case
    {
        long long score, bronze, silver, gold;
        int medal;
        const char* sprite;
        const char* colour;
    };
    // A goal is reached by equalling it, so 100 against a bronze goal of 100 gives medal 1 and 99
    // gives none. In the large case, cutting to 32 bits would turn the gold goal 4294967296 into 0
    // and lose the medal.
    const Case cases[] = {
        {99, 100, 200, 300, 0, "", "0,0,0,255"},
        {100, 100, 200, 300, 1, "medal_bronze.png", "205,133,63,255"},
        {200, 100, 200, 300, 2, "medal_silver.png", "192,192,192,255"},
        {300, 100, 200, 300, 3, "medal_gold.png", "225,215,0,255"},
        // A gold goal of 0 gives nothing, whatever the others are.
        {500, 100, 200, 0, 0, "", "0,0,0,255"},
        {0, 0, 0, 0, 0, "", "0,0,0,255"},
        // Scores past 32 bits compare whole.
        {5000000000LL, 100, 200, 4294967296LL, 3, "medal_gold.png", "225,215,0,255"},
        {-1, 0, 200, 300, 0, "", "0,0,0,255"},
    };
    for (const Case& c : cases)
    {
        const int medal = LeaderboardManager::MedalForGoals(c.score, c.bronze, c.silver, c.gold);
        EXPECT_EQ(medal, c.medal) << c.score << " " << c.gold;
        EXPECT_STREQ(LeaderboardManager::MedalSprite(medal), c.sprite) << c.score;
        EXPECT_STREQ(LeaderboardManager::MedalColour(medal), c.colour) << c.score;
    }

    // The manager's own rule reads the current event's goals.
    StartWith(false, false, false);
    // Event "a" has its goals at 100, 200 and 300, so 200 just reaches silver and 99 misses
    // bronze.
    EXPECT_EQ(boards->GetMedalSpriteForScore(200), "medal_silver.png");
    EXPECT_EQ(boards->GetMedalColourForScore(99), "0,0,0,255");
}

TEST_F(LeaderboardTest, PagingBackStopsAtTheFirstPage)
{
    StartWith(true, true, false);
    // No page has been loaded yet, so there is nothing to step back from. A request made here
    // would show up in the page list checked below.
    boards->ShowPrevPage();
    boards->RefreshLeaderboards(false);
    // The player is in the first row, which ends the search. The page 2 request further down
    // therefore comes from ShowNextPage() alone.
    Answer(EventView(), 0, MakePage(1, 20, 1, 0));
    boards->ShowPrevPage();
    EXPECT_THAT(EventView().Pages(), testing::ElementsAre(1u));
    boards->ShowNextPage();
    // Page 2 has to arrive before stepping back, since the previous page is worked out from the
    // page last loaded.
    Answer(EventView(), 1, MakePage(2, 20, 21));
    boards->ShowPrevPage();
    EXPECT_THAT(EventView().Pages(), testing::ElementsAre(1u, 2u, 1u));
}

TEST_F(LeaderboardTest, APictureGoesToThePlayersFirstRowOnly)
{
    StartWith(true, true, false);
    boards->RefreshLeaderboards(false);
    // Twenty rows without "me", so answering this page makes the manager ask for the second one,
    // which is request 1 below.
    ScriptedPage* first = MakePage(1, 20, 1);
    ScriptedPage* second = MakePage(2, 3, 21);
    // The same friend on both pages (as after a rank change between the two loads).
    second->entries.push_back(std::make_unique<ScriptedEntry>(PlayerNamed("p1"), 24, 10));
    // Three starting points for a picture: "p1" has none and must be asked, "p2" is already
    // downloading, and "p3" has its image at hand.
    PlayerNamed("p2")->downloading = true;
    PlayerNamed("p3")->image = "save:/avatars/p3.png";
    Answer(EventView(), 0, first);
    Answer(EventView(), 1, second);

    ScriptedPlayer* friendly = PlayerNamed("p1");
    // One request for each of the friend's two rows, as the first picture had not arrived when the
    // second page was read.
    EXPECT_EQ(friendly->requests, 2);
    EXPECT_EQ(PlayerNamed("p2")->requests, 0);
    EXPECT_EQ(PlayerNamed("p3")->requests, 0);
    EXPECT_EQ(Leaderboards()["List"][2]["Avatar"].asString(), "save:/avatars/p3.png");

    friendly->pending.Call(friendly, "save:/avatars/p1.png");
    const Json::Value& list = Leaderboards()["List"];
    ASSERT_EQ(list.size(), 24u);
    EXPECT_EQ(list[0]["Avatar"].asString(), "save:/avatars/p1.png");
    // Index 23 is the friend's second row, after the 20 rows of the first page and three of the
    // second. The picture stops at the first match.
    EXPECT_FALSE(list[23].isMember("Avatar"));
    EXPECT_FALSE(Leaderboards().isMember("CurrentAvatar"));

    ScriptedPlayer* me = PlayerNamed("me");
    // The player is on neither page, yet their own picture is still published as the current
    // avatar.
    boards->ProfileImageDownloaded(me, "save:/avatars/me.png");
    EXPECT_EQ(Leaderboards()["CurrentAvatar"].asString(), "save:/avatars/me.png");
}

TEST_F(LeaderboardTest, ARowWithoutItsPlayerKeepsItsRankAndScoreAlone)
{
    StartWith(true, true, false);
    boards->RefreshLeaderboards(false);
    ScriptedPage* page = MakePage(1, 2, 1, 0);
    // Inserted between "me" and "p2". The new row and "p2" both carry rank 2, so the list's order
    // has to come from the page, not from sorting by rank.
    page->entries.insert(page->entries.begin() + 1, std::make_unique<ScriptedEntry>(nullptr, 2, 999));
    Answer(EventView(), 0, page);

    const Json::Value& list = Leaderboards()["List"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["Position"].asInt64(), 2);
    EXPECT_EQ(list[1]["Score"].asInt64(), 999);
    EXPECT_FALSE(list[1]["IsCurrentUser"].asBool());
    for (const char* key : {"PlayerId", "Name", "Avatar", "AvatarSprite", "Medal"})
        EXPECT_FALSE(list[1].isMember(key)) << key;
    EXPECT_EQ(list[2]["PlayerId"].asString(), "p2");
    // Another player shows the name the service gives them; the player's own row the local name.
    EXPECT_EQ(list[2]["Name"].asString(), "p2");
    EXPECT_EQ(list[0]["Name"].asString(), "Me");
}

TEST_F(LeaderboardTest, TheRankReachesTheScreensAndItsMedalColour)
{
    StartWith(true, true, false);
    std::vector<long long> reached;
    boards->SetRankCallback([&reached](long long rank) { reached.push_back(rank); });
    GameSetAttr("maxDistRan", 310);
    boards->RefreshLeaderboards(false);
    ASSERT_EQ(EventView().ranks.size(), 1u);
    // A failed answer is ignored even though it carries a rank: 4 reaches neither the data nor the
    // callback.
    EventView().ranks[0].Call(Plinth::LeaderboardError_Failed, 4);
    EXPECT_FALSE(Leaderboards()["HasCurrentPosition"].asBool());
    EventView().ranks[0].Call(Plinth::LeaderboardError_None, 7);
    EXPECT_THAT(reached, testing::ElementsAre(7));
    EXPECT_EQ(Leaderboards()["CurrentPosition"].asInt(), 7);
    // The colour follows the player's own distance, not the rank: 310 is past the gold goal of
    // 300.
    EXPECT_EQ(Leaderboards()["CurrentMedalColour"].asString(), "225,215,0,255");
    EXPECT_TRUE(Leaderboards()["HasCurrentPosition"].asBool());
}

// The game's boards follow the ladder: reading a new current event rebuilds them for it, the
// free-gems event's single row or the online board of a scored event.
TEST_F(LeaderboardTest, ReadingTheCurrentEventRefreshesTheGamesBoards)
{
    StartWith(true, true, false);
    // The refresh has to reach this shared manager, not the fixture's own boards. The test never
    // calls RefreshLeaderboards() itself, so any change in the lists comes from the ladder's
    // update.
    LeaderboardManager* shared = Singleton<LeaderboardManager>::Create();
    shared->SetDailyEvents(&ladder);
    shared->SetConnected(true);
    GameSetAttr("gemsCreated", 7);

    ladder.SetCurrentEvent("b");
    ladder.UpdateEventData(true);
    ASSERT_EQ(Leaderboards()["List"].size(), 1u);
    EXPECT_EQ(Leaderboards()["List"][0]["Score"].asInt(), 7);
    EXPECT_TRUE(Globals()["ShowSpecialEventLeaderboard"].asBool());

    // Counted just before the change, because earlier steps may already have asked this view for
    // pages. Exactly one more request means one refresh by one manager.
    const size_t before = EventView().requests.size();
    ladder.SetCurrentEvent("a");
    ladder.UpdateEventData(true);
    EXPECT_EQ(EventView().requests.size(), before + 1);
    EXPECT_FALSE(Globals()["ShowSpecialEventLeaderboard"].asBool());
}

TEST_F(LeaderboardTest, ScoresGoToBothProvidersBoards)
{
    StartWith(true, true, true);
    // One call fans out to both providers, each under its own name for the board, and the exact
    // lists below rule out a score sent twice.
    boards->SubmitEventScore(420);
    boards->SubmitClassicSprintScore(1500);
    EXPECT_THAT(aerie->Board("GapBoard").scores, testing::ElementsAre(420));
    EXPECT_THAT(gameCenter->Board("GAP_BOARD").scores, testing::ElementsAre(420));
    EXPECT_THAT(aerie->Board("ClassicSprint").scores, testing::ElementsAre(1500));
    EXPECT_THAT(gameCenter->Board("CLASSIC_SPRINT").scores, testing::ElementsAre(1500));
    EXPECT_EQ(aerie->boards.count("GAP_BOARD"), 0u);
}

TEST_F(LeaderboardTest, WithoutEitherProviderASubmissionGoesNowhere)
{
    StartWith(false, false, false);
    boards->SubmitEventScore(420);
    boards->SubmitClassicSprintScore(1500);
    boards->RefreshLeaderboards(false);
    boards->ShowNextPage();
    boards->ShowNextPageClassic();
    // Only the guest's own row is left: asking for next pages with no online board adds nothing
    // and must not fail.
    EXPECT_EQ(Leaderboards()["List"].size(), 1u);
}
} // namespace
