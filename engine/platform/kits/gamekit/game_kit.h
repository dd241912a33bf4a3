#pragma once

// The game network's framework as the providers call it: the local player and its sign-in, other
// players, achievements, scores and leaderboards, and the network's views. Its one implementation
// is the sandbox (gamekit_sandbox.h). Calls are made on the main thread. The completions of the
// achievement load, score reports, score loads, friend and player loads and photo loads run on the
// kit's worker thread "GameKit", as the real framework runs them on a thread of its own; every
// other completion runs on the main queue (Plinth::Kits::MainQueue).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace GameKit
{
struct Error
{
    static constexpr int c_unknown = 1;
    static constexpr int c_cancelled = 2;
    static constexpr int c_communicationsFailure = 3;
    static constexpr int c_notAuthenticated = 6;

    int code = c_unknown;
    std::string description;
};

struct Player
{
    std::string playerID;
    std::string alias;
    std::string displayName;

    using PlayersHandler = std::function<void(const std::vector<Player>* players, const Error* error)>;
    // The players of the ids the network knows, in the order asked; unknown ids are left out.
    static void LoadPlayersForIdentifiers(const std::vector<std::string>& ids, PlayersHandler handler);

    // A small photo: `width` x `height` 8-bit RGBA pixels, rows top first.
    struct Photo
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };
    using PhotoHandler = std::function<void(const Photo* photo, const Error* error)>;
    void LoadPhoto(PhotoHandler handler) const;
};

class ViewController;

class LocalPlayer
{
public:
    // Called with a view controller to show (the sign-in view) or with none once the sign-in has
    // an outcome: an error, or none when it ended (authenticated or not).
    using AuthenticateHandler = std::function<void(ViewController* view, const Error* error)>;
    using CompletionHandler = std::function<void(const Error* error)>;
    using FriendsHandler = std::function<void(const std::vector<std::string>* ids, const Error* error)>;

    static bool IsAuthenticated();
    // Empty unless authenticated.
    static Player Current();

    // The network keeps the handler and calls it whenever the sign-in changes; setting one starts
    // the first authentication.
    static void SetAuthenticateHandler(AuthenticateHandler handler);
    static bool HasAuthenticateHandler();
    // The sign-in of systems before 6.0: one answer per call.
    static void AuthenticateWithCompletionHandler(CompletionHandler handler);
    // The player ids of the local player's friends.
    static void LoadFriends(FriendsHandler handler);
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;

    using AchievementsHandler = std::function<void(const std::vector<Achievement>* achievements, const Error* error)>;
    using CompletionHandler = std::function<void(const Error* error)>;
    // What the network holds of the local player.
    static void LoadAchievements(AchievementsHandler handler);
    // The network keeps the highest percentage it was told of each.
    static void ReportAchievements(const std::vector<Achievement>& achievements, CompletionHandler handler);
};

struct Score
{
    std::string category;
    std::string playerID;
    int64_t value = 0;
    int64_t rank = 0;
    // Seconds since the epoch.
    int64_t date = 0;

    using CompletionHandler = std::function<void(const Error* error)>;
    // For the local player, now; the network keeps each player's best per category.
    void ReportScore(CompletionHandler handler) const;
};

class Leaderboard
{
public:
    enum TimeScope
    {
        TimeScopeToday = 0,
        TimeScopeWeek = 1,
        TimeScopeAllTime = 2,
    };
    enum PlayerScope
    {
        PlayerScopeGlobal = 0,
        PlayerScopeFriendsOnly = 1,
    };

    Leaderboard() = default;
    // Asks for the scores of these players only, ranked among the player scope.
    explicit Leaderboard(std::vector<std::string> playerIDs) : m_playerIDs(std::move(playerIDs)) {}

    void SetCategory(const std::string& category) { m_category = category; }
    void SetTimeScope(int scope) { m_timeScope = scope; }
    void SetPlayerScope(int scope) { m_playerScope = scope; }
    // Ranks from `location` (1 is the first), `length` of them.
    void SetRange(int64_t location, int64_t length)
    {
        m_rangeLocation = location;
        m_rangeLength = length;
    }
    const std::string& Category() const { return m_category; }
    int TimeScope() const { return m_timeScope; }
    int PlayerScope() const { return m_playerScope; }
    int64_t RangeLocation() const { return m_rangeLocation; }
    int64_t RangeLength() const { return m_rangeLength; }
    const std::vector<std::string>& PlayerIDs() const { return m_playerIDs; }

    // The board's answer: the scores in the range (or of the players asked for), best first, and
    // the local player's own score among them when it has one. Null scores with an error.
    struct Answer
    {
        std::vector<Score> scores;
        bool hasLocalPlayerScore = false;
        Score localPlayerScore;
    };
    using ScoresHandler = std::function<void(const Answer* answer, const Error* error)>;
    void LoadScores(ScoresHandler handler) const;

private:
    std::string m_category;
    int m_timeScope = TimeScopeAllTime;
    int m_playerScope = PlayerScopeGlobal;
    int64_t m_rangeLocation = 1;
    int64_t m_rangeLength = 25;
    std::vector<std::string> m_playerIDs;
};

// One of the network's own screens. The presenter shows it; the player's answer ends it.
class ViewController
{
public:
    enum Kind
    {
        SignIn,
        Leaderboards,
        Achievements,
        FriendRequest,
    };
    using FinishHandler = std::function<void(ViewController* view)>;

    ViewController(Kind kind, std::string category = std::string(), int timeScope = Leaderboard::TimeScopeAllTime)
        : m_kind(kind), m_category(std::move(category)), m_timeScope(timeScope)
    {
    }
    Kind GetKind() const { return m_kind; }
    // The board a leaderboard view opens on; empty for the first board.
    const std::string& Category() const { return m_category; }
    int TimeScope() const { return m_timeScope; }
    // Told once when the view finishes (Done, Cancel or the sign-in's answer).
    void SetFinishHandler(FinishHandler handler) { m_finish = std::move(handler); }
    // The player's answer: Done for the network's screens, Sign In (true) or Cancel for the sign-in.
    // The finish handler is told at once; a second answer is ignored.
    void Finish(bool accepted);
    bool IsFinished() const { return m_finished; }
    bool IsAccepted() const { return m_accepted; }

private:
    Kind m_kind;
    std::string m_category;
    int m_timeScope;
    bool m_finished = false;
    bool m_accepted = false;
    FinishHandler m_finish;
};

// Shows and takes down the network's views: the shell fills it at start-up. Without one a view is
// only recorded, and the player's answer comes from the test or the run's answers.
class IViewPresenter
{
public:
    virtual ~IViewPresenter() = default;
    virtual void Present(ViewController* view) = 0;
    virtual void Dismiss(ViewController* view) = 0;
};
void SetViewPresenter(IViewPresenter* presenter);
IViewPresenter* GetViewPresenter();
// Presents through the presenter; false without one.
bool PresentView(ViewController* view);
void DismissView(ViewController* view);

class Application
{
public:
    // Opens the network's own application: only "gamecenter:", "gamecenter://" and
    // "gamecenter:/me/account" are taken; anything else answers false and opens nothing.
    static bool OpenURL(const char* url);
};

class Device
{
public:
    // "gamekit" "systemVersion" of the run's answers, else the device's.
    static std::string SystemVersion();
    // "gamekit" "machine", "x86_64" unless set.
    static std::string Machine();
};

// Compares version texts part by part as numbers ("4.10" is above "4.9"): -1, 0 or 1.
int CompareVersions(const std::string& a, const std::string& b);
} // namespace GameKit
} // namespace Kits
} // namespace Plinth
