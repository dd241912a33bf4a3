#pragma once

// The leaderboard objects a provider's leaderboard service hands out: a board, its views (whose
// rows, by friends or everyone, over a time span), the pages a view loads, their entries and the
// players behind them. The providers fill them in; the game only reads and pages through them.
// Main thread only; every delegate is called on the main thread.

#include "engine/core/delegate.h"
#include "engine/services/service_types.h"

namespace Plinth
{
enum LeaderboardGlobality : int
{
    LeaderboardGlobality_Global = 0,
    LeaderboardGlobality_Friends = 1,
};

enum LeaderboardTimeSpan : int
{
    LeaderboardTimeSpan_AllTime = 0,
    LeaderboardTimeSpan_ThisWeek = 1,
    LeaderboardTimeSpan_Today = 2,
    LeaderboardTimeSpan_LastWeek = 3,
    LeaderboardTimeSpan_Yesterday = 4,
};

using LeaderboardViewOptions = unsigned int;

enum LeaderboardDownloadStatus : int
{
    LeaderboardDownload_NotStarted = 0,
    LeaderboardDownload_InProgress = 1,
    LeaderboardDownload_Finished = 2,
};

class IPlayer
{
public:
    virtual ~IPlayer() {}
    // The player's id under an id name ("aerieId" the online service's); never null.
    virtual const char* GetId(const char* idName) const = 0;
    virtual const char* GetDisplayName() const = 0;
    // The downloaded picture's path; empty until it has been downloaded.
    virtual const char* GetProfileImage() const = 0;
    virtual void LoadProfileImage(const Delegate2<void, IPlayer*, const char*>& completion, bool force) = 0;
    virtual bool IsDownloadingProfileImage() const = 0;
    virtual bool HasDownloadedProfileImage() const = 0;
};

// The friends list a friends service hands out for a user; its players stay valid while it lives.
class IFriends
{
public:
    virtual ~IFriends() {}
    // The friends who play this game.
    virtual int GetProductFriendCount() const = 0;
    // Null past the count.
    virtual IPlayer* GetProductFriend(int index) const = 0;
};

class ILeaderboardEntryUser
{
public:
    virtual ~ILeaderboardEntryUser() {}
    // The player's id on the online service; never null.
    virtual const char* GetID() const = 0;
    // May be null for a player the provider knows nothing more of.
    virtual IPlayer* GetPlayer() const = 0;
};

class ILeaderboardEntry
{
public:
    virtual ~ILeaderboardEntry() {}
    virtual long long GetScore() const = 0;
    // 1 for the top.
    virtual long long GetRank() const = 0;
    virtual const ILeaderboardEntryUser* GetUser() const = 0;
};

class ILeaderboardPage
{
public:
    virtual ~ILeaderboardPage() {}
    // Counted from 1.
    virtual unsigned int GetPageNumber() const = 0;
    virtual unsigned int GetSize() const = 0;
    // Null past the page's size.
    virtual const ILeaderboardEntry* GetEntry(unsigned int index) const = 0;
};

class ILeaderboardView
{
public:
    using PageDelegate =
        Delegate3<void, LeaderboardErrorType, const ILeaderboardPage*, LeaderboardDownloadStatus>;
    using RankDelegate = Delegate2<void, LeaderboardErrorType, long long>;

    virtual ~ILeaderboardView() {}
    virtual void LoadPage(unsigned int page, unsigned int pageSize, LeaderboardViewOptions options,
                          const PageDelegate& delegate, bool reload) = 0;
    // The page numbered one above or below the given one, with its size and options.
    virtual void LoadNextPage(const ILeaderboardPage* page, const PageDelegate& delegate) = 0;
    virtual void LoadPreviousPage(const ILeaderboardPage* page, const PageDelegate& delegate) = 0;
    virtual void GetRank(const User* user, const RankDelegate& delegate) = 0;
};

class ILeaderboard
{
public:
    virtual ~ILeaderboard() {}
    // Null when the provider offers no such view.
    virtual ILeaderboardView* GetView(LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan) = 0;
    virtual void SubmitScore(const User* user, long long score, const char* metadata,
                             const Delegate1<void, LeaderboardErrorType>& completion) = 0;
    void SubmitScore(const User* user, long long score,
                     const Delegate1<void, LeaderboardErrorType>& completion)
    {
        SubmitScore(user, score, nullptr, completion);
    }
};
} // namespace Plinth
