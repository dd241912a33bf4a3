#pragma once

// The leaderboards of the online client: the friends' boards of its static data, one view per time
// span, pages cut from the rows the client fetched for the default user. A page is kept per number,
// size and options while its view lives and is filled anew in place when the rows change, so a page
// the game holds stays valid. Main thread only.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_players.h"
#include "online/client/core/ref_counted.h"
#include "online/client/social/friend_leaderboards.h"

namespace Plinth
{
class AerieLeaderboard;
class AerieLeaderboardService;
class Provider_Aerie;

class AerieLeaderboardEntryUser : public ILeaderboardEntryUser
{
public:
    AerieLeaderboardEntryUser(std::string id, IPlayer* player) : m_id(std::move(id)), m_player(player) {}
    const char* GetID() const override { return m_id.c_str(); }
    IPlayer* GetPlayer() const override { return m_player; }

private:
    std::string m_id;
    IPlayer* m_player;
};

class AerieLeaderboardEntry : public ILeaderboardEntry
{
public:
    // A row without a player has no user.
    AerieLeaderboardEntry(long long score, long long rank, std::string id, IPlayer* player)
        : m_score(score), m_rank(rank), m_user(std::move(id), player), m_hasUser(player != nullptr)
    {
    }
    long long GetScore() const override { return m_score; }
    long long GetRank() const override { return m_rank; }
    const ILeaderboardEntryUser* GetUser() const override { return m_hasUser ? &m_user : nullptr; }

private:
    long long m_score;
    long long m_rank;
    AerieLeaderboardEntryUser m_user;
    bool m_hasUser;
};

class AerieLeaderboardPage : public ILeaderboardPage
{
public:
    AerieLeaderboardPage(unsigned int number, unsigned int pageSize, LeaderboardViewOptions options)
        : m_number(number), m_pageSize(pageSize), m_options(options)
    {
    }
    unsigned int GetPageNumber() const override { return m_number; }
    unsigned int GetSize() const override { return static_cast<unsigned int>(m_entries.size()); }
    const ILeaderboardEntry* GetEntry(unsigned int index) const override
    {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }

    // The size asked for; the page holds fewer rows when the board ends on it.
    unsigned int GetPageSize() const { return m_pageSize; }
    LeaderboardViewOptions GetOptions() const override { return m_options; }
    // The rows of this page's place on the board.
    void Fill(const Aerie::UserLeaderboard& board, AeriePlayers& players);
    std::vector<AerieLeaderboardEntry>& Entries() { return m_entries; }

private:
    unsigned int m_number;
    unsigned int m_pageSize;
    LeaderboardViewOptions m_options;
    std::vector<AerieLeaderboardEntry> m_entries;
};

class AerieLeaderboardView : public ILeaderboardView
{
public:
    AerieLeaderboardView(AerieLeaderboard* leaderboard, const char* timeSpan);
    ~AerieLeaderboardView() override;
    AerieLeaderboardView(const AerieLeaderboardView&) = delete;
    AerieLeaderboardView& operator=(const AerieLeaderboardView&) = delete;

    // The default user's rows. Without reload a page already made, or one the fetched rows make,
    // answers at once; else the client fetches the rows first.
    bool LoadPage(unsigned int page, unsigned int pageSize, LeaderboardViewOptions options,
                  const PageDelegate& delegate, bool reload) override;
    bool LoadNextPage(const ILeaderboardPage* page, const PageDelegate& delegate) override;
    // Refused (error type 3) for page 1 or below.
    bool LoadPreviousPage(const ILeaderboardPage* page, const PageDelegate& delegate) override;
    // The user's place among the fetched rows; error type 4 when the user has none.
    void GetRank(const User* user, const RankDelegate& delegate) override;

    const std::string& GetTimeSpanName() const { return m_timeSpan; }
    // The client's answer as an error type: none, a guest, invalid tokens or any other failure.
    static LeaderboardErrorType ErrorTypeOf(const char* message);

private:
    class Listener;
    struct PageRequest
    {
        unsigned int m_page = 1;
        unsigned int m_pageSize = 0;
        LeaderboardViewOptions m_options = 0;
        PageDelegate m_delegate;
    };
    struct RankRequest
    {
        std::string m_aerieId;
        RankDelegate m_delegate;
    };
    // One user's rows and the pages cut from them.
    struct Rows
    {
        Aerie::StrongPtr<Aerie::UserLeaderboard> m_board;
        std::map<std::tuple<unsigned int, unsigned int, LeaderboardViewOptions>,
                 std::unique_ptr<AerieLeaderboardPage>>
            m_pages;
        std::vector<PageRequest> m_pageRequests;
        std::vector<RankRequest> m_rankRequests;
    };

    Rows* RowsOf(const User* user, LeaderboardViewOptions options);
    AerieLeaderboardPage& PageOf(Rows& rows, unsigned int page, unsigned int pageSize,
                                 LeaderboardViewOptions options);
    // The page's number, size and options; false for a page this view did not make.
    bool FindPage(const ILeaderboardPage* page, unsigned int& number, unsigned int& pageSize,
                  LeaderboardViewOptions& options) const;
    void Updated(Aerie::UserLeaderboard* board, const char* message);
    long long RankOf(const Aerie::UserLeaderboard& board, const std::string& aerieId) const;

    AerieLeaderboard* m_leaderboard;
    std::string m_timeSpan;
    Aerie::StrongPtr<Listener> m_listener;
    std::map<Aerie::User*, Rows> m_rows;
};

class AerieLeaderboard : public ILeaderboard
{
public:
    AerieLeaderboard(AerieLeaderboardService* service, std::string referenceId);

    // Null unless the globality is friends; the view of the time span, made once.
    ILeaderboardView* GetView(LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan) override;
    void SubmitScore(const User* user, long long score, const char* metadata,
                     const Delegate1<void, LeaderboardErrorType>& completion) override;
    using ILeaderboard::SubmitScore;

    AerieLeaderboardService* GetService() const { return m_service; }
    const std::string& GetReferenceId() const { return m_referenceId; }
    // The client's board definition; null once the client is gone or has dropped it.
    Aerie::StrongPtr<Aerie::Leaderboard> GetAerieLeaderboard() const;

private:
    AerieLeaderboardService* m_service;
    std::string m_referenceId;
    std::array<std::unique_ptr<AerieLeaderboardView>, 5> m_views;
};

class AerieLeaderboardService : public ILeaderboardService
{
public:
    explicit AerieLeaderboardService(Provider_Aerie* provider);
    ~AerieLeaderboardService() override;
    AerieLeaderboardService(const AerieLeaderboardService&) = delete;
    AerieLeaderboardService& operator=(const AerieLeaderboardService&) = delete;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    void SetLeaderboardScore(const User* user, const char* board, long long score,
                             const Delegate1<void, LeaderboardErrorType>& completion) override;
    void SetLeaderboardScore(const User* user, const char* board, long long score, const char* tag,
                             const Delegate1<void, LeaderboardErrorType>& completion) override;
    // Null for a board the client's static data does not define.
    ILeaderboard* GetLeaderboard(const char* name) const override;

    Provider_Aerie* GetProvider() const { return m_provider; }
    AeriePlayers& Players() { return m_players; }
    // The client hands the score on; the completion hears the client's answer, in the order the
    // scores went.
    void Submit(const User* user, const std::string& referenceId, long long score, const char* metadata,
                const Delegate1<void, LeaderboardErrorType>& completion);

private:
    class Listener;
    void Submitted(const char* message);
    Aerie::FriendLeaderboardSystem* System() const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    mutable std::map<std::string, std::unique_ptr<AerieLeaderboard>> m_boards;
    AeriePlayers m_players;
    std::deque<Delegate1<void, LeaderboardErrorType>> m_submissions;
};
} // namespace Plinth
