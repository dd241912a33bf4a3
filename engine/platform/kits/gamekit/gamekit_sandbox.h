#pragma once

// The game network on a machine without it: one local player ("G:1000000001", "Rufus Fan"), its
// friends, everybody's best score per board with its date, and the local player's achievement
// percentages, kept in "gamekit.json" in the sandbox's documents folder. The file is copied from
// the content pack at the first start (its "secondsAgo" become dates then); one that does not
// read is put aside as "gamekit.json.bad" and the copy is made afresh. The run's answers
// (--platform-sandbox, member "gamekit") choose how the sign-in goes, the system version and
// machine the device reports, whether friends can be loaded and whether the network is offline.

#include "engine/platform/kits/gamekit/game_kit.h"

#include <json/value.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace GameKit
{
struct Answers
{
    // "silent", "prompt" (the sign-in view waits for the player), "cancel" (error 2) or "error" (3).
    std::string signIn = "silent";
    // Empty: the device's.
    std::string systemVersion;
    std::string machine = "x86_64";
    // False: loading the friend list fails.
    bool friends = true;
    // True: every request to the network fails (error 3).
    bool offline = false;
};

// The answers in the member; wrong types and unknown words are logged and give the defaults.
Answers ReadAnswers(const Json::Value& member);

struct SandboxFriend
{
    std::string playerID;
    std::string alias;
};

struct SandboxState
{
    std::vector<SandboxFriend> friends;
    // Other players the network knows, who are no friends of the local player.
    std::vector<SandboxFriend> players;
    // One best score per player and category.
    std::vector<Score> scores;
    std::vector<Achievement> achievements;
};

// "gamekit.json": false for anything but the sandbox's own shape. A score may give "secondsAgo"
// instead of its "date", counted back from `now` (how the content pack writes them).
bool ParseSandboxState(const std::string& text, int64_t now, SandboxState& state);
std::string WriteSandboxState(const SandboxState& state);

// Runs the completions the network hands to a thread of its own, one at a time, in order. Posting
// a task that fits a function's own room allocates nothing while fewer than 256 wait.
class Worker
{
public:
    void Post(std::function<void()> task);
    // Blocks until everything posted, and everything that posted on the way, has run.
    void WaitUntilIdle();
    // Whether the calling thread is the worker.
    bool IsWorkerThread() const;

private:
    friend class Sandbox;
    Worker();
    void Run();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::function<void()>> m_tasks;
    // The tasks being run, kept so that their room is reused.
    std::vector<std::function<void()>> m_running;
    bool m_busy = false;
    std::thread::id m_id;
};

class Sandbox
{
public:
    static constexpr const char* c_localPlayerID = "G:1000000001";
    static constexpr const char* c_localPlayerAlias = "Rufus Fan";

    static Sandbox& Get();
    Worker& GetWorker() { return *m_worker; }

    // The run's answers are read at first use unless set here.
    void SetAnswers(const Answers& answers);
    Answers GetAnswers();
    // Where the content pack's copy is read from; the bundle's "sandbox/gamekit.json" unless set.
    void SetContentFile(const std::string& path);
    // Seconds since the epoch for the dates; the clock's unless set (0 goes back to it).
    void SetNowForTesting(int64_t now);
    int64_t Now();
    // Waits for the worker, then forgets everything held in memory (sign-in, handler, answers,
    // state), as a new launch would. Waiting main-queue answers of the old launch find nothing. For
    // tests.
    void Reset();
    // Runs the worker and the main queue until both are empty. For tests and the headless program.
    void Settle();

    // The state as the file holds it now.
    SandboxState GetState();

    // The kit's share.
    bool IsAuthenticated();
    void SetAuthenticateHandler(LocalPlayer::AuthenticateHandler handler);
    bool HasAuthenticateHandler() const { return static_cast<bool>(m_handler); }
    void Authenticate(LocalPlayer::CompletionHandler handler);
    // The player signs out in the network's own application: the handler hears of it.
    void SignOut();
    // The sign-in view waiting for the player, or null.
    ViewController* GetSignInView() { return m_signInView.get(); }
    // Null when the request may go; otherwise the error it fails with.
    std::unique_ptr<Error> RequestError(bool needsPlayer);
    std::vector<std::string> FriendIDs();
    std::vector<Player> Players(const std::vector<std::string>& ids);
    std::vector<Achievement> Achievements();
    void ReportAchievements(const std::vector<Achievement>& achievements);
    void ReportScore(const std::string& category, int64_t value);
    Leaderboard::Answer LoadScores(const Leaderboard& board);

private:
    Sandbox();
    // Holding m_lock.
    void EnsureLoaded();
    void Save();
    // Decides the first authentication's outcome and tells `answer` on the main queue.
    void StartSignIn(std::function<void(const Error*)> answer, bool presentView);

    std::mutex m_lock;
    Worker* m_worker;
    bool m_answersSet = false;
    bool m_answersRead = false;
    Answers m_answers;
    bool m_loaded = false;
    std::string m_folder;
    SandboxState m_state;
    std::string m_contentFile;
    int64_t m_now = 0;
    bool m_authenticated = false;
    bool m_signInStarted = false;
    LocalPlayer::AuthenticateHandler m_handler;
    std::unique_ptr<ViewController> m_signInView;
    // Raised by Reset, so answers posted before it find nothing.
    uint64_t m_generation = 0;
};
} // namespace GameKit
} // namespace Kits
} // namespace Plinth
