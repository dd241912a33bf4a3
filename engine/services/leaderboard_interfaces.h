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
    // The player's id under an id name ("aerieId" the online service's, "gameCenter" the game
    // network's); null when the provider knows the player under no such name.
    virtual const char* GetId(const char* idName) const = 0;
    virtual const char* GetDisplayName() const = 0;
    // The downloaded picture's path; empty until it has been downloaded.
    virtual const char* GetProfileImage() const = 0;
    virtual void LoadProfileImage(const Delegate2<void, IPlayer*, const char*>& completion, bool force) = 0;
    virtual bool IsDownloadingProfileImage() const = 0;
    virtual bool HasDownloadedProfileImage() const = 0;
    // The providers the player is known to, by id name; the online service's player is its own.
    virtual unsigned int GetLinkedProviderCount() const { return 0; }
    // Null past the count.
    virtual const char* GetLinkedProvider(unsigned int index) const
    {
        (void)index;
        return nullptr;
    }
    // The names a provider gives the player; null when it gives none.
    virtual const char* GetProviderFirstName(const char* provider) const
    {
        (void)provider;
        return nullptr;
    }
    virtual const char* GetProviderLastName(const char* provider) const
    {
        (void)provider;
        return nullptr;
    }
    virtual bool IsPlayingProduct() const { return true; }
};

// The friends list a friends service hands out for a user; its players stay valid while it lives.
class IFriends
{
public:
    enum FriendsError : int
    {
        FriendsError_None = 0,
        FriendsError_Failed = 1,
    };
    // The list (null when the update failed), the error and two counts the provider may fill.
    using UpdateDelegate = Delegate4<void, IFriends*, FriendsError, int, int>;

    virtual ~IFriends() {}
    // Loads the list again; the delegate hears how it went, unless nothing could be asked.
    virtual void UpdateFriends(const UpdateDelegate& delegate) { (void)delegate; }
    // Every friend the provider knows, playing this game or not.
    virtual int GetGlobalFriendCount() const { return GetProductFriendCount(); }
    // The friends who play this game.
    virtual int GetProductFriendCount() const = 0;
    virtual int GetNonProductFriendCount() const { return 0; }
    // Each null past its count.
    virtual IPlayer* GetGlobalFriend(unsigned int index) const { return GetProductFriend(static_cast<int>(index)); }
    virtual IPlayer* GetProductFriend(int index) const = 0;
    virtual IPlayer* GetNonProductFriend(unsigned int index) const
    {
        (void)index;
        return nullptr;
    }
    // The first friend whose id under the id name is the id; null when none.
    virtual IPlayer* GetFriendWithId(const char* idName, const char* id) const
    {
        (void)idName, (void)id;
        return nullptr;
    }
    // The user the list was made for.
    virtual User* GetUser() const { return nullptr; }
    virtual void AddFriendsExpiredCallback(const Delegate1<void, IFriends*>& callback) { (void)callback; }
    virtual void RemoveFriendsExpiredCallback(const Delegate1<void, IFriends*>& callback) { (void)callback; }
};

class ILeaderboardEntryUser
{
public:
    virtual ~ILeaderboardEntryUser() {}
    // The player's id on the online service; never null.
    virtual const char* GetID() const = 0;
    // The name the board shows; never null.
    virtual const char* GetDisplayName() const { return ""; }
    // The engine's user when the entry is the signed-in player's, else null.
    virtual const User* GetUser() const { return nullptr; }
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
    using PageDelegate =
        Delegate3<void, LeaderboardErrorType, const ILeaderboardPage*, LeaderboardDownloadStatus>;

    virtual ~ILeaderboardPage() {}
    // The board's id and the provider's id of it; never null.
    virtual const char* GetID() const { return ""; }
    virtual const char* GetProviderID() const { return ""; }
    virtual LeaderboardViewOptions GetOptions() const { return 0; }
    virtual LeaderboardGlobality GetGlobality() const { return LeaderboardGlobality_Global; }
    virtual LeaderboardTimeSpan GetTimeSpan() const { return LeaderboardTimeSpan_AllTime; }
    // The delegate the page was loaded with; null when it keeps none.
    virtual const PageDelegate* GetCallback() const { return nullptr; }
    // Counted from 1.
    virtual unsigned int GetPageNumber() const = 0;
    virtual unsigned int GetSize() const = 0;
    // Null past the page's size.
    virtual const ILeaderboardEntry* GetEntry(unsigned int index) const = 0;
};

class ILeaderboardView
{
public:
    using PageDelegate = ILeaderboardPage::PageDelegate;
    using RankDelegate = Delegate2<void, LeaderboardErrorType, long long>;

    virtual ~ILeaderboardView() {}
    virtual LeaderboardGlobality GetGlobality() const { return LeaderboardGlobality_Global; }
    virtual LeaderboardTimeSpan GetTimeSpan() const { return LeaderboardTimeSpan_AllTime; }
    // False when the load was refused (the delegate has heard why).
    virtual bool LoadPage(unsigned int page, unsigned int pageSize, LeaderboardViewOptions options,
                          const PageDelegate& delegate, bool reload) = 0;
    // The page that holds the user's rank.
    virtual bool LoadPageThatUserIsOn(const User* user, unsigned int pageSize, LeaderboardViewOptions options,
                                      const PageDelegate& delegate, bool reload)
    {
        (void)user, (void)pageSize, (void)options, (void)reload;
        delegate(LeaderboardError_NotAllowed, nullptr, LeaderboardDownload_NotStarted);
        return false;
    }
    // The page numbered one above or below the given one, with its size and options.
    virtual bool LoadNextPage(const ILeaderboardPage* page, const PageDelegate& delegate) = 0;
    virtual bool LoadPreviousPage(const ILeaderboardPage* page, const PageDelegate& delegate) = 0;
    // The user's score on the board.
    virtual bool GetScore(const User* user, const RankDelegate& delegate)
    {
        (void)user;
        delegate(LeaderboardError_NotAllowed, 0);
        return false;
    }
    virtual void GetRank(const User* user, const RankDelegate& delegate) = 0;
};

class ILeaderboard
{
public:
    virtual ~ILeaderboard() {}
    // The board's id, the provider's id of it and the text it is shown under; never null.
    virtual const char* GetID() const { return ""; }
    virtual const char* GetProviderID() const { return ""; }
    virtual const char* GetDisplayText() const { return ""; }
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
