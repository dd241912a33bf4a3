#pragma once

#include "engine/services/leaderboard_interfaces.h"

#include <cstdint>
#include <functional>
#include <string>

class DailyEventManager;

// The event and classic boards: run scores submitted to the online service's and the platform's
// boards, and the data source "Leaderboards" filled with the friends' rows of the online service's,
// one page of 20 at a time, while looking for the player's own row. A guest, or a game offline,
// sees one row of their own on each board. Main thread only; every delegate arrives on it.
class LeaderboardManager
{
public:
    static constexpr unsigned int PageSize = 20;
    static constexpr const char* ClassicBoard = "ClassicSprint";
    static constexpr const char* ClassicPlatformBoard = "CLASSIC_SPRINT";

    LeaderboardManager();
    LeaderboardManager(const LeaderboardManager&) = delete;
    LeaderboardManager& operator=(const LeaderboardManager&) = delete;

    // The ladder whose current event names the event board and gives its medal goals; null (the
    // default) reads the game's ladder when there is one.
    void SetDailyEvents(DailyEventManager* events) { m_events = events; }
    // What the game knows and the boards depend on: whether it is online, and whether the last
    // classic run set a new best distance.
    void SetConnected(bool connected) { m_connected = connected; }
    bool IsConnected() const { return m_connected; }
    void SetNewClassicBest(bool newBest) { m_newClassicBest = newBest; }

    void SubmitEventScore(int score) const;
    void SubmitClassicSprintScore(int score) const;

    void RefreshLeaderboards(bool lastWeek);
    void BuildEventLeaderboard(bool special);
    void BuildClassicLeaderboard();
    void LoadCurrentEventLeaderboard();
    void LoadClassicSprintLeaderboard();

    // What asking for a board's next page came to: asked for, no board to ask (no leaderboard
    // service answers, or no page of it has arrived), or the page shown is the board's last.
    enum class NextPage
    {
        Asked,
        NoBoard,
        LastPage,
    };
    NextPage ShowNextPage();
    void ShowPrevPage();
    NextPage ShowNextPageClassic();

    // Medal 0 none, 1 bronze, 2 silver, 3 gold by the current event's goals.
    int GetMedalForScore(long long score) const;
    std::string GetMedalSpriteForScore(long long score) const;
    std::string GetMedalColourForScore(long long score) const;
    // The same rule over given goals, for callers that hold their own.
    static int MedalForGoals(long long score, long long bronze, long long silver, long long gold);
    static const char* MedalSprite(int medal);
    static const char* MedalColour(int medal);

    void SetPlayerFoundCallback(std::function<void()> callback) { m_playerFound = std::move(callback); }
    // Where the player's rank on the event board goes once known (the ladder's screen data).
    void SetRankCallback(std::function<void(long long)> callback) { m_rankReached = std::move(callback); }

    void ProfileImageDownloaded(Plinth::IPlayer* player, const char* path);

    bool IsSearchingEvent() const { return m_event.searching; }
    bool IsSearchingClassic() const { return m_classic.searching; }
    Plinth::LeaderboardTimeSpan GetEventTimeSpan() const { return m_eventTimeSpan; }

private:
    // One board's loading: the last finished page, whether a load still looks for the player, and
    // which load is current, so that the pages of an earlier refresh arriving late are dropped.
    struct BoardState
    {
        const Plinth::ILeaderboardPage* page = nullptr;
        bool searching = false;
        uint32_t generation = 0;
    };
    enum class Board
    {
        Event,
        Classic
    };

    DailyEventManager* Events() const;
    Plinth::ILeaderboardView* FindView(Board board) const;
    BoardState& State(Board board) { return board == Board::Event ? m_event : m_classic; }
    void StartLoad(Board board);
    Plinth::ILeaderboardView::PageDelegate PageDelegateFor(Board board, bool first);
    void PageLoaded(Board board, uint32_t generation, bool first, Plinth::LeaderboardErrorType error,
                    const Plinth::ILeaderboardPage* page, Plinth::LeaderboardDownloadStatus status);
    void OnUserRankLoaded(Plinth::LeaderboardErrorType error, long long rank);
    NextPage ShowNext(Board board);
    void UpdatePlayerImageInDataSource(const char* listKey, const std::string& id, const char* path);
    void AppendOfflineRow(const char* listKey, long long score, bool withMedal);
    long long CurrentEventScore() const;

    DailyEventManager* m_events = nullptr;
    bool m_connected = false;
    bool m_newClassicBest = false;
    Plinth::LeaderboardTimeSpan m_eventTimeSpan = Plinth::LeaderboardTimeSpan_ThisWeek;
    BoardState m_event;
    BoardState m_classic;
    std::function<void()> m_playerFound;
    std::function<void(long long)> m_rankReached;
};
