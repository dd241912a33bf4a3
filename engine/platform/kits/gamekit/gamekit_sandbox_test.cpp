/*
 * Drives the game network's sandbox through the same calls a game makes and checks what the
 * completions hear and what ends up stored. A test sets its JSON answers, signs in if the request
 * needs it, issues requests and then calls Settle, which runs the worker and the main queue, so
 * results are read after that call. The sandbox is one shared object: resetting it ends the
 * sign-in and makes the next use read the state file again. Stored state is checked both through
 * GetState and by reading the file itself.
 */
#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/kits/gamekit/gamekit_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace Plinth::Kits::GameKit;
namespace fs = std::filesystem;

namespace
{
// Binary mode keeps the bytes as they are on disk, which the comparison with the ".bad" file
// relies on. A file that can't be opened gives an empty string, so a missing file shows up as a
// failed comparison.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The framework builds a new object of this class for each test, so the member below starts the
// shared sandbox afresh before the body runs and resets it afterwards.
class GameKitSandboxTest : public ::testing::Test
{
protected:
    Plinth::Testing::GameKitSandboxFixture m_sandbox{GAMEKIT_CONTENT_SOURCE};

    // Replaces the run's answers and then resets the sandbox, which also signs the player out; a
    // test that needs a player must call SignIn after this, not before.
    void Answer(const char* json)
    {
        std::string error;
        ASSERT_TRUE(Plinth::Kits::SandboxAnswers::Get().Parse(json, error)) << error;
        Sandbox::Get().Reset();
    }
    // Setting the handler is what starts the sign-in, and Settle lets it finish. It needs answers
    // that sign in without a view: with "prompt", "cancel" or "error" the assertion fails.
    void SignIn()
    {
        LocalPlayer::SetAuthenticateHandler([](ViewController*, const Error*) {});
        m_sandbox.Settle();
        ASSERT_TRUE(LocalPlayer::IsAuthenticated());
    }
    // The scores a board answers, as "rank:player:value" texts.
    std::vector<std::string> Load(const Leaderboard& board, std::string* local = nullptr)
    {
        // The completion writes to these locals by reference, so Settle has to run before this
        // method returns.
        std::vector<std::string> rows;
        bool answered = false;
        board.LoadScores(
            [&](const Leaderboard::Answer* answer, const Error* error)
            {
                // Set ahead of the assertion, which on an error leaves only this lambda: the
                // answer is then not touched and the rows stay empty.
                answered = true;
                ASSERT_EQ(error, nullptr);
                for (const Score& score : answer->scores)
                    rows.push_back(std::to_string(score.rank) + ":" + score.playerID + ":" + std::to_string(score.value));
                // "-" stands for a board on which the local player has no score, to tell it from a
                // rank.
                if (local != nullptr)
                    *local = answer->hasLocalPlayerScore ? std::to_string(answer->localPlayerScore.rank) : "-";
            });
        m_sandbox.Settle();
        EXPECT_TRUE(answered);
        return rows;
    }
};
} // namespace

// Each sign-in answer reaches the handler on the main queue, never inside the call: the prompt
// hands the view over first and the player's answer then decides.
TEST_F(GameKitSandboxTest, SignInAnswers)
{
    // One sign-in answer with the outcome expected of it; finish also tells whether a view must be
    // shown at all.
    struct Case
    {
        const char* answers;
        int finish; // -1: no view expected; 0: Cancel; 1: Sign In
        bool authenticated;
        int errorCode; // 0: none
    };
    // The two "prompt" rows differ only in what the player does with the view. The last row shows
    // that an unknown word signs in just as no answer does.
    const Case cases[] = {
        {"{}", -1, true, 0},
        {R"({"gamekit": {"signIn": "silent"}})", -1, true, 0},
        {R"({"gamekit": {"signIn": "cancel"}})", -1, false, Error::c_cancelled},
        {R"({"gamekit": {"signIn": "error"}})", -1, false, Error::c_communicationsFailure},
        {R"({"gamekit": {"signIn": "prompt"}})", 1, true, 0},
        {R"({"gamekit": {"signIn": "prompt"}})", 0, false, Error::c_cancelled},
        {R"({"gamekit": {"signIn": "sometimes"}})", -1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.answers) + " finish " + std::to_string(c.finish));
        // Signs out whoever the previous case signed in, so each case begins without a player.
        Answer(c.answers);
        std::vector<std::string> heard;
        ViewController* shown = nullptr;
        LocalPlayer::SetAuthenticateHandler(
            [&](ViewController* view, const Error* error)
            {
                // The handler is called more than once for a prompt, the later time without a
                // view, so the view is kept from the first call.
                if (view != nullptr)
                    shown = view;
                heard.push_back(view != nullptr ? "view" : error != nullptr ? std::to_string(error->code) : "done");
            });
        // Nothing may be heard before the queue runs, even when the answer needs no view.
        EXPECT_TRUE(heard.empty());
        m_sandbox.Settle();
        if (c.finish >= 0)
        {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->GetKind(), ViewController::SignIn);
            // Until the view is finished the view is all that was heard: neither success nor an
            // error may come with it.
            EXPECT_EQ(heard, std::vector<std::string>{"view"});
            shown->Finish(c.finish == 1);
            m_sandbox.Settle();
        }
        // The last thing heard is the outcome. With "prompt" and finish 0 the list grows from
        // "view" to "view" and the c_cancelled code; with "silent" it is "done" alone.
        EXPECT_EQ(heard.back(), c.errorCode == 0 ? "done" : std::to_string(c.errorCode));
        EXPECT_EQ(LocalPlayer::IsAuthenticated(), c.authenticated);
        // Without a sign-in the current player has empty texts, not those of an earlier case.
        EXPECT_EQ(LocalPlayer::Current().playerID, c.authenticated ? "G:1000000001" : "");
        EXPECT_EQ(LocalPlayer::Current().displayName, c.authenticated ? "Rufus Fan" : "");
    }
}

// A cancelled sign-in asks again at the next authentication; one that succeeded answers at once.
TEST_F(GameKitSandboxTest, OlderSystemsSignInPerCall)
{
    Answer(R"({"gamekit": {"signIn": "cancel"}})");
    std::vector<int> codes;
    // Both calls are made before the queue runs, and each must get its own answer. A success is
    // noted as 0, so the list shows the count and the outcomes together.
    for (int i = 0; i < 2; ++i)
        LocalPlayer::AuthenticateWithCompletionHandler([&](const Error* error) { codes.push_back(error ? error->code : 0); });
    m_sandbox.Settle();
    EXPECT_EQ(codes, (std::vector<int>{2, 2}));
    // Back to the default answers, and with the reset the cancelled sign-in is forgotten.
    Answer("{}");
    codes.clear();
    for (int i = 0; i < 2; ++i)
        LocalPlayer::AuthenticateWithCompletionHandler([&](const Error* error) { codes.push_back(error ? error->code : 0); });
    m_sandbox.Settle();
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
}

// The content's copy is made at the first start with its ages turned into dates; a file that does
// not read is put aside byte for byte and the copy is made afresh.
TEST_F(GameKitSandboxTest, TheFileIsCopiedFromTheContentAndABadOneGoesAside)
{
    // Asking for the state is enough to load it, and so to make the copy in the documents folder.
    SandboxState state = Sandbox::Get().GetState();
    ASSERT_EQ(state.friends.size(), 3u);
    EXPECT_EQ(state.friends[0].alias, "Mara");
    ASSERT_EQ(state.scores.size(), 3u);
    // The content gives an age and the copy a date: an age of 3600 seconds at 1767000000 becomes
    // 1766996400.
    EXPECT_EQ(state.scores[0].date, m_sandbox.c_now - 3600);
    EXPECT_EQ(state.scores[2].date, m_sandbox.c_now - 20 * 86400);
    ASSERT_TRUE(fs::exists(m_sandbox.StateFile()));
    SandboxState again;
    // Parsing with a clock of 0 proves that the file holds dates. Had an age of 259200 been
    // written instead, the date would come out as -259200 and not as 1766740800.
    ASSERT_TRUE(ParseSandboxState(ReadText(m_sandbox.StateFile()), 0, again));
    EXPECT_EQ(again.scores[1].date, m_sandbox.c_now - 3 * 86400);

    // This is well-formed and has both members a friend needs, but the ID is that of the local
    // player, and the reader refuses it.
    const std::string bad = R"({"friends": [{"playerID": "G:1000000001", "alias": "Me"}]})";
    Plinth::Testing::WriteFile(m_sandbox.StateFile(), bad);
    // Without the reset the state already loaded would be answered and the bad file not looked at.
    Sandbox::Get().Reset();
    EXPECT_EQ(Sandbox::Get().GetState().friends.size(), 3u);
    EXPECT_EQ(ReadText(m_sandbox.StateFile().string() + ".bad"), bad);
}

// The reader works on a text, a clock and an output alone, so this needs no fixture, folders or
// sign-in.
TEST(GameKitSandboxState, RefusesWhatTheSandboxDidNotWrite)
{
    // Each text breaks one rule: the root is an object and "friends" an array, a friend has an
    // alias and a non-empty ID without control characters, a score has either a date or an age
    // that is not negative, its value is a number, a player has one score per category, and an
    // achievement has a percentage of at most 100.
    const char* const texts[] = {
        "[]",
        R"({"friends": {}})",
        R"({"friends": [{"playerID": "G:2"}]})",
        R"({"friends": [{"playerID": "", "alias": "A"}]})",
        R"({"friends": [{"playerID": "G:2\n", "alias": "A"}]})",
        R"({"scores": [{"category": "c", "playerID": "G:2", "value": 1}]})",
        R"({"scores": [{"category": "c", "playerID": "G:2", "value": 1, "date": 5, "secondsAgo": 5}]})",
        R"({"scores": [{"category": "c", "playerID": "G:2", "value": 1, "secondsAgo": -5}]})",
        R"({"scores": [{"category": "c", "playerID": "G:2", "value": "1", "date": 5}]})",
        R"({"scores": [{"category": "c", "playerID": "G:2", "value": 1, "date": 5},
                       {"category": "c", "playerID": "G:2", "value": 2, "date": 6}]})",
        R"({"achievements": [{"identifier": "a", "percentComplete": 101}]})",
        R"({"achievements": [{"identifier": "a"}]})",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        SandboxState state;
        // A friend put in beforehand shows that a refused text leaves the output as it was, with
        // nothing cleared or half filled.
        state.friends.push_back({"G:9", "Kept"});
        EXPECT_FALSE(ParseSandboxState(text, 1000, state));
        ASSERT_EQ(state.friends.size(), 1u);
    }
    SandboxState state;
    // The value does not fit in 32 bits and the percentage has a fraction, so narrowing either on
    // the way out or back in would show. 12.5 is exact in binary, which allows the plain
    // comparison below.
    ASSERT_TRUE(ParseSandboxState(
        R"({"friends": [{"playerID": "G:2", "alias": "A"}], "scores": [{"category": "c", "playerID": "G:2",
            "value": 9000000000, "date": 7}], "achievements": [{"identifier": "a", "percentComplete": 12.5}]})",
        1000, state));
    SandboxState again;
    ASSERT_TRUE(ParseSandboxState(WriteSandboxState(state), 0, again));
    EXPECT_EQ(again.scores[0].value, 9000000000);
    EXPECT_EQ(again.achievements[0].percentComplete, 12.5);
}

// The boards rank the best scores of the scope and time span asked for; a range takes its slice,
// a list of players their own rows ranked among everybody of the scope.
TEST_F(GameKitSandboxTest, BoardsRankByScopeTimeAndRange)
{
    SignIn();
    // Reported at the fixture's clock, this score counts for today. The content's own are an hour,
    // three days and twenty days old, so each shorter time scope drops some of them.
    Score mine;
    mine.category = "gc_classic_sprint";
    mine.value = 900;
    mine.ReportScore(nullptr);
    m_sandbox.Settle();

    // Ranks start at 1, so a location of 2 with a length of 2 asks for ranks 2 and 3.
    auto board = [](int time, int players, int64_t location, int64_t length, std::vector<std::string> ids = {})
    {
        Leaderboard made(std::move(ids));
        made.SetCategory("gc_classic_sprint");
        made.SetTimeScope(time);
        made.SetPlayerScope(players);
        made.SetRange(location, length);
        return made;
    };
    // The local player's rank is expected apart from the rows, since it is answered even when the
    // range leaves that player out.
    struct Case
    {
        Leaderboard board;
        std::vector<std::string> rows;
        const char* local;
    };
    // Two rows are easy to misread. A range from 5 lies past the four scores and gives no rows,
    // yet the local rank is still 2. The board made for two players has a range of one row but
    // gives both, ranked 2 and 4 among everybody and not 1 and 2 between themselves.
    const Case cases[] = {
        {board(Leaderboard::TimeScopeAllTime, 0, 1, 25),
         {"1:G:1000000002:1200", "2:G:1000000001:900", "3:G:1000000003:860", "4:G:1000000004:430"},
         "2"},
        {board(Leaderboard::TimeScopeToday, 0, 1, 25), {"1:G:1000000002:1200", "2:G:1000000001:900"}, "2"},
        {board(Leaderboard::TimeScopeWeek, 1, 1, 25),
         {"1:G:1000000002:1200", "2:G:1000000001:900", "3:G:1000000003:860"},
         "2"},
        {board(Leaderboard::TimeScopeAllTime, 0, 2, 2), {"2:G:1000000001:900", "3:G:1000000003:860"}, "2"},
        {board(Leaderboard::TimeScopeAllTime, 0, 5, 25), {}, "2"},
        {board(Leaderboard::TimeScopeAllTime, 0, 1, 1, {"G:1000000004", "G:1000000001"}),
         {"2:G:1000000001:900", "4:G:1000000004:430"},
         "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.rows));
        std::string local;
        EXPECT_EQ(Load(c.board, &local), c.rows);
        EXPECT_EQ(local, c.local);
    }
    // Nobody has a score in this category, so both the rows and the local player's rank are
    // missing, without an error.
    Leaderboard other = board(Leaderboard::TimeScopeAllTime, 0, 1, 25);
    other.SetCategory("gc_wraith_warden");
    std::string local;
    EXPECT_TRUE(Load(other, &local).empty());
    EXPECT_EQ(local, "-");
}

// The network keeps each player's best: a lower score changes nothing, a higher one its date too;
// achievements keep their highest percentage. Both outlive the launch.
TEST_F(GameKitSandboxTest, ReportsKeepTheBest)
{
    SignIn();
    // A report made at a given time, and the value and date that must be stored after it.
    struct Step
    {
        int64_t at;
        int64_t value;
        int64_t bestValue;
        int64_t bestDate;
    };
    // 500 at 100 is stored as the first score, 400 at 200 changes neither value nor date, and 700
    // at 300 replaces both.
    const Step steps[] = {{100, 500, 500, 100}, {200, 400, 500, 100}, {300, 700, 700, 300}};
    for (const Step& step : steps)
    {
        Sandbox::Get().SetNowForTesting(step.at);
        Score score;
        score.category = "gc_wraith_warden";
        score.value = step.value;
        int calls = 0;
        // A success adds 1 and an error 100, so a total of 1 means one call and no failure.
        score.ReportScore([&](const Error* error) { calls += error == nullptr ? 1 : 100; });
        m_sandbox.Settle();
        EXPECT_EQ(calls, 1);
        const SandboxState state = Sandbox::Get().GetState();
        // The first report puts a new row at the end and the later ones update it in place, which
        // is why the last row is the one to look at each time.
        ASSERT_EQ(state.scores.back().category, "gc_wraith_warden");
        EXPECT_EQ(state.scores.back().value, step.bestValue);
        EXPECT_EQ(state.scores.back().date, step.bestDate);
    }
    int reported = 0;
    Achievement::ReportAchievements({{"gc_a", 40.0}, {"gc_b", 100.0}}, [&](const Error*) { ++reported; });
    Achievement::ReportAchievements({{"gc_a", 20.0}}, [&](const Error*) { ++reported; });
    EXPECT_EQ(reported, 0);
    m_sandbox.Settle();
    EXPECT_EQ(reported, 2);

    // Drops what is in memory, so what follows comes from the file. The sign-in goes with it and
    // has to be repeated before achievements can be loaded.
    Sandbox::Get().Reset();
    SignIn();
    std::vector<std::string> loaded;
    Achievement::LoadAchievements(
        [&](const std::vector<Achievement>* achievements, const Error*)
        {
            for (const Achievement& achievement : *achievements)
                loaded.push_back(achievement.identifier + "=" + std::to_string(int(achievement.percentComplete)));
        });
    m_sandbox.Settle();
    // "gc_a" stays at 40 although 20 was reported after it.
    EXPECT_EQ(loaded, (std::vector<std::string>{"gc_a=40", "gc_b=100"}));
    EXPECT_EQ(Sandbox::Get().GetState().scores.back().value, 700);
}

// A report answered on the worker as the program ends comes after the application has gone, and
// with it the folders the sandbox's files are found in: it is still written to the file loaded.
TEST_F(GameKitSandboxTest, AReportAfterTheFoldersHaveGoneReachesTheFileLoaded)
{
    SignIn();
    // This also loads the file while its folder can still be found; it has to come before the
    // folders are taken away.
    ASSERT_FALSE(Sandbox::Get().GetState().friends.empty()) << "the content's copy was not loaded";
    Plinth::Kits::SetSandboxFolders("", "");
    Score score;
    score.category = "gc_classic_sprint";
    score.value = 4321;
    score.ReportScore(nullptr);
    m_sandbox.Settle();
    // The fixture works the path out from its own temporary folder, so the file can be read here
    // although the sandbox no longer has its folders.
    EXPECT_NE(ReadText(m_sandbox.StateFile()).find("4321"), std::string::npos) << ReadText(m_sandbox.StateFile());
}

// Requests of a player who is not signed in fail with 6, every request of an offline network
// with 3, and the friend list alone when the answers refuse it; nothing is stored then.
TEST_F(GameKitSandboxTest, RefusedRequests)
{
    // The code expected from each request, with 0 for success; for players, 0 means that one of
    // the two identifiers was found.
    struct Case
    {
        const char* answers;
        bool signIn;
        int friends;
        int players;
        int scores;
        int report;
    };
    // Looking up players works without a sign-in, unlike the other three requests. An offline
    // network still lets the player sign in and refuses only what is asked afterwards.
    const Case cases[] = {
        {"{}", false, 6, 0, 6, 6},
        {R"({"gamekit": {"offline": true}})", true, 3, 3, 3, 3},
        {R"({"gamekit": {"friends": false}})", true, 3, 0, 0, 0},
        {"{}", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.answers) + (c.signIn ? " signed in" : ""));
        Answer(c.answers);
        if (c.signIn)
            SignIn();
        // -1 marks a request that was not answered, to tell it from a success.
        int friends = -1, players = -1, scores = -1, report = -1;
        size_t friendCount = 0;
        LocalPlayer::LoadFriends(
            [&](const std::vector<std::string>* ids, const Error* error)
            {
                friends = error ? error->code : 0;
                friendCount = ids ? ids->size() : 0;
            });
        // "G:7" is nobody's identifier and is left out of the answer without an error: one player
        // found, less 1, gives the expected 0.
        Player::LoadPlayersForIdentifiers({"G:1000000003", "G:7"}, [&](const std::vector<Player>* found, const Error* error)
                                          { players = error ? error->code : int(found->size()) - 1; });
        Leaderboard board;
        board.SetCategory("gc_classic_sprint");
        board.LoadScores([&](const Leaderboard::Answer*, const Error* error) { scores = error ? error->code : 0; });
        Score score;
        score.category = "gc_classic_sprint";
        score.value = 5000;
        score.ReportScore([&](const Error* error) { report = error ? error->code : 0; });
        m_sandbox.Settle();
        EXPECT_EQ(friends, c.friends);
        EXPECT_EQ(friendCount, c.friends == 0 ? 3u : 0u);
        EXPECT_EQ(players, c.players);
        EXPECT_EQ(scores, c.scores);
        EXPECT_EQ(report, c.report);
        // The content has three scores and the local player has none among them, so an accepted
        // report makes four.
        EXPECT_EQ(Sandbox::Get().GetState().scores.size(), c.report == 0 ? 4u : 3u);
        // With the file gone, the reset in the next Answer leads to a new copy of the content, and
        // a score stored here does not count in the next case.
        fs::remove(m_sandbox.StateFile());
    }
}

// The scheme has to match in lower case, and a path that climbs with ".." or a control character
// is refused, as is a null pointer.
TEST_F(GameKitSandboxTest, OpensOnlyTheNetworksOwnApplication)
{
    const struct
    {
        const char* url;
        bool opened;
    } cases[] = {
        {"gamecenter:", true},
        {"gamecenter://", true},
        {"gamecenter:/me/account", true},
        {"gamecenter:/me/account/../x", false},
        {"gamecenter:\n", false},
        {"GAMECENTER:", false},
        {"https://example.com", false},
        {"", false},
        {nullptr, false},
    };
    // Gathers the opened addresses in order, one to a line, to match the file the sandbox keeps; a
    // refused address must leave no line there.
    std::string expected;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url != nullptr ? c.url : "null");
        EXPECT_EQ(Application::OpenURL(c.url), c.opened);
        if (c.opened)
            expected += std::string(c.url) + "\n";
    }
    EXPECT_EQ(ReadText(m_sandbox.CachesFolder() / "opened_apps.txt"), expected);
}

TEST_F(GameKitSandboxTest, DeviceAnswersAndVersionOrder)
{
    EXPECT_EQ(Device::SystemVersion(), "7.0");
    EXPECT_EQ(Device::Machine(), "x86_64");
    Answer(R"({"device": {"systemVersion": "6.1"}, "gamekit": {"machine": "iPod1,1"}})");
    EXPECT_EQ(Device::SystemVersion(), "6.1");
    EXPECT_EQ(Device::Machine(), "iPod1,1");
    // The kit's own "systemVersion" wins over the one for the device, and a machine that is not a
    // text falls back to the default.
    Answer(R"({"device": {"systemVersion": "6.1"}, "gamekit": {"systemVersion": "5.1", "machine": 3}})");
    EXPECT_EQ(Device::SystemVersion(), "5.1");
    EXPECT_EQ(Device::Machine(), "x86_64");

    // Parts compare as numbers, so "4.10" comes after "4.9". A missing part counts as 0, which
    // makes "6" equal to "6.0", and an empty text comes before "4.1".
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"4.1", "4.1", 0}, {"4.0", "4.1", -1}, {"4.10", "4.9", 1}, {"6", "6.0", 0},
        {"6.0.1", "6.0", 1}, {"5.1.1", "6.0", -1}, {"", "4.1", -1}, {"7.0", "6.0", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " against " << c.b;
}
