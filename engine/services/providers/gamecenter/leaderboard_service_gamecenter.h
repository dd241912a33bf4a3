#pragma once

// The game network's leaderboards: scores go to the board's category for the signed-in player,
// and each board hands out views (everybody or friends, by time span) that load numbered pages of
// entries, find the page a user's rank is on, and answer a user's score and rank. Pages hold at
// most 100 entries, the most the network serves at once. Every delegate is called on the main
// thread.

#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/service_interfaces.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class LeaderboardView_GameCenter;

class LeaderboardEntryUser_GameCenter : public ILeaderboardEntryUser
{
public:
    LeaderboardEntryUser_GameCenter(std::string playerId, std::string alias, const User* user)
        : m_playerId(std::move(playerId)), m_alias(std::move(alias)), m_user(user)
    {
    }
    const char* GetID() const override { return m_playerId.c_str(); }
    const char* GetDisplayName() const override { return m_alias.c_str(); }
    const User* GetUser() const override { return m_user; }
    // The default user's network friend of this id, or null.
    IPlayer* GetPlayer() const override;

private:
    std::string m_playerId;
    std::string m_alias;
    const User* m_user;
};

class LeaderboardEntry_GameCenter : public ILeaderboardEntry
{
public:
    LeaderboardEntry_GameCenter(long long score, long long rank, std::unique_ptr<LeaderboardEntryUser_GameCenter> user)
        : m_user(std::move(user)), m_score(score), m_rank(rank)
    {
    }
    long long GetScore() const override { return m_score; }
    long long GetRank() const override { return m_rank; }
    const ILeaderboardEntryUser* GetUser() const override { return m_user.get(); }

private:
    std::unique_ptr<LeaderboardEntryUser_GameCenter> m_user;
    long long m_score;
    long long m_rank;
};

class LeaderboardPage_GameCenter : public ILeaderboardPage
{
public:
    LeaderboardPage_GameCenter(const LeaderboardView_GameCenter* view, LeaderboardViewOptions options,
                               unsigned int number, unsigned int size, const PageDelegate& callback);

    const char* GetID() const override;
    const char* GetProviderID() const override;
    unsigned int GetPageNumber() const override { return m_number; }
    LeaderboardViewOptions GetOptions() const override { return m_options; }
    LeaderboardGlobality GetGlobality() const override;
    LeaderboardTimeSpan GetTimeSpan() const override;
    unsigned int GetSize() const override { return static_cast<unsigned int>(m_entries.size()); }
    const ILeaderboardEntry* GetEntry(unsigned int index) const override
    {
        return index < m_entries.size() ? m_entries[index].get() : nullptr;
    }
    const PageDelegate* GetCallback() const override { return &m_callback; }

    unsigned int GetPageSize() const { return m_size; }

private:
    friend class LeaderboardView_GameCenter;

    std::vector<std::unique_ptr<LeaderboardEntry_GameCenter>> m_entries;
    const LeaderboardView_GameCenter* m_view;
    LeaderboardViewOptions m_options;
    unsigned int m_number;
    unsigned int m_size;
    bool m_loading = false;
    PageDelegate m_callback;
};

class LeaderboardView_GameCenter : public ILeaderboardView
{
public:
    static constexpr unsigned int c_maxPageSize = 100;
    // Options bit 0: a page that is not full is completed with friends who have no score.
    static constexpr LeaderboardViewOptions c_fillWithFriends = 1;

    LeaderboardView_GameCenter(std::string id, std::string category, std::string displayText,
                               LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan);
    ~LeaderboardView_GameCenter() override;

    LeaderboardGlobality GetGlobality() const override { return m_globality; }
    LeaderboardTimeSpan GetTimeSpan() const override { return m_timeSpan; }
    bool LoadPage(unsigned int page, unsigned int pageSize, LeaderboardViewOptions options,
                  const PageDelegate& delegate, bool reload) override;
    bool LoadPageThatUserIsOn(const User* user, unsigned int pageSize, LeaderboardViewOptions options,
                              const PageDelegate& delegate, bool reload) override;
    bool LoadNextPage(const ILeaderboardPage* page, const PageDelegate& delegate) override;
    bool LoadPreviousPage(const ILeaderboardPage* page, const PageDelegate& delegate) override;
    bool GetScore(const User* user, const RankDelegate& delegate) override;
    void GetRank(const User* user, const RankDelegate& delegate) override;

    const std::string& GetID() const { return m_id; }
    const std::string& GetCategory() const { return m_category; }
    size_t GetPageCount() const { return m_pages.size(); }

private:
    LeaderboardPage_GameCenter* MakePage(LeaderboardViewOptions options, unsigned int number, unsigned int size,
                                         const PageDelegate& delegate);
    bool Holds(const LeaderboardPage_GameCenter* page) const;
    void Deliver(LeaderboardPage_GameCenter* page, LeaderboardErrorType error, LeaderboardDownloadStatus status);
    void Finish(LeaderboardPage_GameCenter* page, LeaderboardErrorType error);
    void RunPageLoad(LeaderboardPage_GameCenter* page);
    void RunFriendFill(LeaderboardPage_GameCenter* page);
    void FillWithFriends(LeaderboardPage_GameCenter* page);
    void RunRankLookup(LeaderboardPage_GameCenter* page, const std::string& playerId, const User* user);
    bool LookUp(const User* user, const RankDelegate& delegate, bool rank);
    int PlayerScope() const;
    int TimeScope() const;

    std::string m_id;
    std::string m_category;
    std::string m_displayText;
    LeaderboardGlobality m_globality;
    LeaderboardTimeSpan m_timeSpan;
    std::vector<std::unique_ptr<LeaderboardPage_GameCenter>> m_pages;
    std::map<const User*, long long> m_userRanks;
    std::unique_ptr<std::vector<std::string>> m_friendIds;
    GameCenter::Lifetime m_lifetime;
};

class Leaderboard_GameCenter : public ILeaderboard
{
public:
    Leaderboard_GameCenter(std::string id, std::string category, std::string displayText)
        : m_id(std::move(id)), m_category(std::move(category)), m_displayText(std::move(displayText))
    {
    }
    const char* GetID() const override { return m_id.c_str(); }
    const char* GetProviderID() const override { return m_category.c_str(); }
    const char* GetDisplayText() const override { return m_displayText.c_str(); }
    // Null for the previous week and day, which the network does not offer.
    ILeaderboardView* GetView(LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan) override;
    // For the signed-in player, whoever the user; the tag is not sent.
    void SubmitScore(const User* user, long long score, const char* tag,
                     const Delegate1<void, LeaderboardErrorType>& completion) override;

private:
    std::string m_id;
    std::string m_category;
    std::string m_displayText;
    std::vector<std::unique_ptr<LeaderboardView_GameCenter>> m_views;
    GameCenter::Lifetime m_lifetime;
};

class LeaderboardService_GameCenter : public ILeaderboardService
{
public:
    explicit LeaderboardService_GameCenter(Provider_GameCenter* provider) : m_provider(provider) {}

    // False without the service's element.
    bool Initialise() override;
    const AsciiString& GetProviderName() const override { return GameCenter::ProviderName(); }
    const AsciiString& ServiceName() const override { return GetServiceName(); }

    // Every board of the id gets the score; 3 at once when none has it.
    void SetLeaderboardScore(const User* user, const char* id, long long score,
                             const Delegate1<void, LeaderboardErrorType>& completion) override;
    // Scores with a tag are not sent, and the completion is not called.
    void SetLeaderboardScore(const User*, const char*, long long, const char*,
                             const Delegate1<void, LeaderboardErrorType>&) override
    {
    }
    ILeaderboard* GetLeaderboard(const char* id) const override;
    int GetLeaderboardCount() const { return static_cast<int>(m_boards.size()); }
    const Leaderboard_GameCenter* GetLeaderboardAt(int index) const
    {
        return index >= 0 && index < GetLeaderboardCount() ? m_boards[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    [[maybe_unused]] Provider_GameCenter* m_provider;
    std::vector<std::unique_ptr<Leaderboard_GameCenter>> m_boards;
};
} // namespace Plinth
