/*
 * Plays the game network for one process from a state in memory that is mirrored in a JSON file.
 * The queries and reports of Sandbox take m_lock, have EnsureLoaded read the file at the first
 * use, work on m_state, and end in Save when they change it. Signing in runs through StartSignIn
 * instead, whose answers go through the main queue and carry m_generation, so that Reset can
 * silence them. Worker is a separate thread for posted tasks and touches no sandbox state by
 * itself. m_lock is not recursive, so a method that takes it must not be called while it is held.
 */
#include "engine/platform/kits/gamekit/gamekit_sandbox.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace Plinth
{
namespace Kits
{
namespace GameKit
{
namespace
{
const char c_kit[] = "gamekit";
const char c_stateFile[] = "gamekit.json";
// The file is the sandbox's own: anything larger, or with more entries, is not one it wrote.
constexpr size_t c_maxFileBytes = 4 * 1024 * 1024;
// Applies to each of the four lists on its own, not to their sum.
constexpr Json::ArrayIndex c_maxEntries = 20000;
// Counted in bytes, so an alias in UTF-8 may hold fewer characters than this.
constexpr size_t c_maxText = 128;
constexpr int64_t c_day = 24 * 60 * 60;

// Accepts 1 to c_maxText bytes without control characters. The cast to unsigned char matters:
// where char is signed, bytes of UTF-8 text are negative and would otherwise count as below 0x20.
bool IsShortText(const Json::Value& value)
{
    if (!value.isString())
        return false;
    const std::string text = value.asString();
    return !text.empty() && text.size() <= c_maxText &&
           std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A missing or null list is valid and gives a null `out`, which the loops in ParseSandboxState
// take as empty. Anything else must be an array within c_maxEntries. `root` must be an object,
// which the caller checks first.
bool ReadArray(const Json::Value& root, const char* key, const Json::Value*& out)
{
    const Json::Value& value = root[key];
    if (value.isNull())
    {
        out = nullptr;
        return true;
    }
    out = &value;
    return value.isArray() && value.size() <= c_maxEntries;
}

// Despite the name, the text spans several lines, indented by one space per level; an empty
// indentation would put it all on one line.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    return Json::writeString(builder, value);
}

// Gives an empty path when there is no application, which EnsureLoaded treats like content that
// does not read.
std::string BundleContentFile()
{
    Linux::Application* application = Linux::Application::GetShared();
    return application != nullptr ? application->GetBundlePath() + "/sandbox/gamekit.json" : std::string();
}

// The scopes are sliding windows, not calendar days or weeks. With now = 1000000, today's scope
// needs a date above 913600, and exactly 913600 is already out. The span is taken from `now`, so a
// very small date read from the file cannot overflow a subtraction.
bool InTimeScope(const Score& score, int scope, int64_t now)
{
    if (scope == Leaderboard::TimeScopeToday)
        return score.date > now - c_day;
    if (scope == Leaderboard::TimeScopeWeek)
        return score.date > now - 7 * c_day;
    return true;
}
} // namespace

Answers ReadAnswers(const Json::Value& member)
{
    Answers answers;
    // A null member passes without a message, since a run need not give any answers for this kit.
    if (!member.isNull() && !member.isObject())
        PlatformLog("Sandbox answers: \"gamekit\" is not an object; the defaults are used");
    answers.signIn = AnswerString(member, c_kit, "signIn", "silent");
    const char* const signIns[] = {"silent", "prompt", "cancel", "error"};
    // StartSignIn takes any word other than "silent", "cancel" and "error" as "prompt", so an
    // unknown word has to be replaced here or it would open the sign-in view.
    if (std::find(std::begin(signIns), std::end(signIns), answers.signIn) == std::end(signIns))
    {
        PlatformLog("Sandbox answers: \"gamekit\" \"signIn\" is not one of silent, prompt, cancel, error; "
                    "the default is used");
        answers.signIn = "silent";
    }
    answers.systemVersion = AnswerString(member, c_kit, "systemVersion", "");
    answers.machine = AnswerString(member, c_kit, "machine", "x86_64");
    answers.friends = AnswerBool(member, c_kit, "friends", true);
    answers.offline = AnswerBool(member, c_kit, "offline", false);
    return answers;
}

// One bad entry refuses the whole text; nothing is skipped or repaired. `now` is needed only for
// scores that give "secondsAgo".
bool ParseSandboxState(const std::string& text, int64_t now, SandboxState& state)
{
    Json::Value root;
    if (!ParseSandboxJson(text, root) || !root.isObject())
        return false;
    const Json::Value* friends = nullptr;
    const Json::Value* scores = nullptr;
    const Json::Value* achievements = nullptr;
    if (!ReadArray(root, "friends", friends) || !ReadArray(root, "scores", scores) ||
        !ReadArray(root, "achievements", achievements))
        return false;
    // Filled on the side and moved to `state` at the very end, so a refused text leaves the
    // caller's state as it was.
    SandboxState read;
    const Json::Value* players = nullptr;
    if (!ReadArray(root, "players", players))
        return false;
    // Shared by friends and players. An entry with the local player's ID is refused, because that
    // player's alias is a constant and Players answers the ID before it looks into these lists.
    const auto readPlayers = [](const Json::Value* list, std::vector<SandboxFriend>& out)
    {
        for (Json::ArrayIndex i = 0; list != nullptr && i < list->size(); ++i)
        {
            const Json::Value& entry = (*list)[i];
            if (!entry.isObject() || !IsShortText(entry["playerID"]) || !IsShortText(entry["alias"]) ||
                entry["playerID"].asString() == Sandbox::c_localPlayerID)
                return false;
            out.push_back({entry["playerID"].asString(), entry["alias"].asString()});
        }
        return true;
    };
    if (!readPlayers(friends, read.friends) || !readPlayers(players, read.players))
        return false;
    for (Json::ArrayIndex i = 0; scores != nullptr && i < scores->size(); ++i)
    {
        const Json::Value& entry = (*scores)[i];
        if (!entry.isObject() || !IsShortText(entry["category"]) || !IsShortText(entry["playerID"]) ||
            !entry["value"].isInt64())
            return false;
        Score score;
        score.category = entry["category"].asString();
        score.playerID = entry["playerID"].asString();
        score.value = entry["value"].asInt64();
        // Exactly one of "date" and "secondsAgo" must be given; both or neither refuses the text.
        // "secondsAgo" must lie between 0 and `now`, which keeps the date from going negative:
        // with now = 1000000, a value of 3600 gives the date 996400.
        if (entry["date"].isInt64() && entry["secondsAgo"].isNull())
            score.date = entry["date"].asInt64();
        else if (entry["secondsAgo"].isInt64() && entry["date"].isNull() && entry["secondsAgo"].asInt64() >= 0 &&
                 entry["secondsAgo"].asInt64() <= now)
            score.date = now - entry["secondsAgo"].asInt64();
        else
            return false;
        // Keeps one score per player and category. ReportScore updates only the first match it
        // finds, and a second one would give the player two ranks in LoadScores. Each score is
        // compared with all earlier ones, so the time grows with the square of the list.
        const bool again = std::any_of(read.scores.begin(), read.scores.end(), [&](const Score& other)
                                       { return other.category == score.category && other.playerID == score.playerID; });
        if (again)
            return false;
        read.scores.push_back(std::move(score));
    }
    for (Json::ArrayIndex i = 0; achievements != nullptr && i < achievements->size(); ++i)
    {
        const Json::Value& entry = (*achievements)[i];
        // The range test is written as a negated "inside", so that a NaN, which fails both
        // comparisons, is refused too.
        if (!entry.isObject() || !IsShortText(entry["identifier"]) || !entry["percentComplete"].isNumeric() ||
            !(entry["percentComplete"].asDouble() >= 0.0 && entry["percentComplete"].asDouble() <= 100.0))
            return false;
        read.achievements.push_back({entry["identifier"].asString(), entry["percentComplete"].asDouble()});
    }
    state = std::move(read);
    return true;
}

// Writes the shape ParseSandboxState reads, with absolute dates only; "secondsAgo" never comes
// back out.
std::string WriteSandboxState(const SandboxState& state)
{
    Json::Value root(Json::objectValue);
    for (const char* key : {"friends", "players"})
    {
        // Set before the loop so that an empty list is written as an empty array.
        root[key] = Json::Value(Json::arrayValue);
        // The key is turned into a string to compare its characters; comparing the two pointers
        // would not be reliable.
        for (const SandboxFriend& entry : std::string(key) == "friends" ? state.friends : state.players)
        {
            Json::Value value(Json::objectValue);
            value["playerID"] = entry.playerID;
            value["alias"] = entry.alias;
            root[key].append(value);
        }
    }
    root["scores"] = Json::Value(Json::arrayValue);
    for (const Score& score : state.scores)
    {
        Json::Value value(Json::objectValue);
        value["category"] = score.category;
        value["playerID"] = score.playerID;
        value["value"] = Json::Int64(score.value);
        value["date"] = Json::Int64(score.date);
        root["scores"].append(value);
    }
    root["achievements"] = Json::Value(Json::arrayValue);
    for (const Achievement& achievement : state.achievements)
    {
        Json::Value value(Json::objectValue);
        value["identifier"] = achievement.identifier;
        value["percentComplete"] = achievement.percentComplete;
        root["achievements"].append(value);
    }
    return Compact(root);
}

// Room is reserved in both vectors because Run swaps them, and this happens before the thread
// starts and can touch them.
Worker::Worker()
{
    m_tasks.reserve(256);
    m_running.reserve(256);
    std::thread thread([this] { Run(); });
    m_id = thread.get_id();
    // The worker lives as long as the process: the network answers while the program exits.
    thread.detach();
}

void Worker::Post(std::function<void()> task)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_tasks.push_back(std::move(task));
    // The worker and the callers of WaitUntilIdle wait on the same condition variable. Waking just
    // one could pick an idle waiter and leave the worker asleep with a task queued.
    m_changed.notify_all();
}

// Must not be called from a task: m_busy stays true until the task returns, so the worker would
// wait for itself forever.
void Worker::WaitUntilIdle()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_tasks.empty() && !m_busy; });
}

bool Worker::IsWorkerThread() const
{
    return std::this_thread::get_id() == m_id;
}

// Takes the waiting tasks as one batch and runs them without the lock, so a task may call Post.
// What it posts lands in the other vector and runs in the next batch, after the rest of this one,
// which keeps the order.
void Worker::Run()
{
    pthread_setname_np(pthread_self(), "GameKit");
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;)
    {
        m_changed.wait(hold, [this] { return !m_tasks.empty(); });
        // m_running was cleared but kept its capacity, so the swap hands Post a vector that
        // already has room.
        m_running.swap(m_tasks);
        // Set under the same lock as the swap. Otherwise WaitUntilIdle could see an empty m_tasks
        // and return while the batch had yet to run.
        m_busy = true;
        hold.unlock();
        for (std::function<void()>& task : m_running)
            task();
        // Destroys the tasks and what they captured while the lock is free and m_busy still true,
        // so WaitUntilIdle covers the destructors as well.
        m_running.clear();
        hold.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

Sandbox& Sandbox::Get()
{
    // Never destroyed: the worker may still answer while statics go away at exit.
    static Sandbox* s_sandbox = new Sandbox();
    return *s_sandbox;
}

Sandbox::Sandbox() : m_worker(new Worker()) {}

void Sandbox::SetAnswers(const Answers& answers)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_answers = answers;
    m_answersSet = true;
    // Keeps GetAnswers from replacing these with the run's answers; Reset lifts that again.
    m_answersRead = true;
}

Answers Sandbox::GetAnswers()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_answersRead)
    {
        // Read on the main thread at the kit's first use.
        m_answers = ReadAnswers(Kits::SandboxAnswers::Get().Member(c_kit));
        m_answersRead = true;
    }
    // Returned by value, so the caller reads its copy after the lock is released.
    return m_answers;
}

void Sandbox::SetContentFile(const std::string& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_contentFile = path;
}

void Sandbox::SetNowForTesting(int64_t now)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_now = now;
}

int64_t Sandbox::Now()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_now != 0 ? m_now : static_cast<int64_t>(std::time(nullptr));
}

void Sandbox::Reset()
{
    // Waits before taking m_lock: a task that calls into the sandbox needs that lock to finish,
    // and holding it here would block both threads.
    m_worker->WaitUntilIdle();
    std::lock_guard<std::mutex> hold(m_lock);
    // Silences the sign-in answers already in the main queue, which compare the number they were
    // posted with. The content file and the time set for testing are not reset, so a test keeps
    // them across launches.
    ++m_generation;
    m_answersSet = false;
    m_answersRead = false;
    m_answers = Answers();
    m_loaded = false;
    m_folder.clear();
    m_state = SandboxState();
    m_authenticated = false;
    m_signInStarted = false;
    m_handler = nullptr;
    m_signInView.reset();
}

// The worker goes first in each round because its tasks may fill the main queue. After 64 rounds
// it returns even if work is left, so requests that keep starting new ones cannot hang the caller.
void Sandbox::Settle()
{
    // Each round lets the worker finish and the main queue run what it handed over; a chain of
    // requests ends within a few rounds.
    for (int round = 0; round < 64; ++round)
    {
        m_worker->WaitUntilIdle();
        if (MainQueue::Get().IsEmpty())
            return;
        MainQueue::Get().Pump();
    }
}

SandboxState Sandbox::GetState()
{
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    return m_state;
}

void Sandbox::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set before the folder is looked up, so loading is tried once per launch. Without a folder
    // the network stays empty in memory.
    m_loaded = true;
    // Repeats the expression of Now, which takes m_lock and would deadlock here, where the caller
    // already holds it.
    const int64_t now = m_now != 0 ? m_now : static_cast<int64_t>(std::time(nullptr));
    const std::string folder = SandboxDocumentsFolder();
    if (folder.empty())
        return;
    m_folder = folder;
    const std::string path = folder + "/" + c_stateFile;
    std::string text;
    if (::access(path.c_str(), F_OK) == 0)
    {
        if (ReadSandboxFile(path, text, c_maxFileBytes) && ParseSandboxState(text, now, m_state))
            return;
        // Kept for a look, out of the way of the fresh copy.
        std::rename(path.c_str(), (path + ".bad").c_str());
        PlatformLog("Sandbox game network: gamekit.json does not read; it is put aside as gamekit.json.bad");
        m_state = SandboxState();
    }
    const std::string content = m_contentFile.empty() ? BundleContentFile() : m_contentFile;
    text.clear();
    if (content.empty() || !ReadSandboxFile(content, text, c_maxFileBytes) || !ParseSandboxState(text, now, m_state))
    {
        PlatformLog("Sandbox game network: the content's gamekit.json does not read; the network starts empty");
        m_state = SandboxState();
    }
    // Fixes the dates worked out from "secondsAgo"; read again at a later start, they would move
    // along with the clock. An empty start is saved too, so the next launch finds a file and does
    // not turn to the content again.
    Save();
}

void Sandbox::Save()
{
    // The folder found at loading: a report answered on the worker as the program ends comes
    // after the application, whose folders SandboxDocumentsFolder reads, has gone.
    const std::string folder = m_folder.empty() ? SandboxDocumentsFolder() : m_folder;
    if (folder.empty() || !WriteSandboxFile(folder + "/" + c_stateFile, WriteSandboxState(m_state)))
        PlatformLog("Sandbox game network: gamekit.json cannot be written");
}

bool Sandbox::IsAuthenticated()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_authenticated;
}

// The answer is posted, never called from inside this function, and a null error means success.
// Must be called without m_lock, since it takes the lock itself and through GetAnswers.
void Sandbox::StartSignIn(std::function<void(const Error*)> answer, bool presentView)
{
    const uint64_t generation = m_generation;
    // Posted answers of an earlier launch are dropped.
    auto tell = [this, generation, answer](std::unique_ptr<Error> error)
    {
        // std::function needs a copyable target, which a lambda holding a unique_ptr is not, hence
        // the shared_ptr. The pointer passed to `answer` is good only during that call unless
        // another copy of the task lives.
        std::shared_ptr<Error> shared(std::move(error));
        MainQueue::Get().Post(
            [this, generation, answer, shared]
            {
                if (generation == m_generation)
                    answer(shared.get());
            });
    };
    bool authenticated = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        authenticated = m_authenticated;
    }
    if (authenticated || m_signInStarted)
    {
        // Only the first authentication of a launch asks; later ones tell what is known.
        tell(nullptr);
        return;
    }
    m_signInStarted = true;
    const std::string signIn = GetAnswers().signIn;
    if (signIn == "cancel" || signIn == "error")
    {
        // The next authentication asks again.
        m_signInStarted = false;
        tell(std::make_unique<Error>(
            Error{signIn == "cancel" ? Error::c_cancelled : Error::c_communicationsFailure,
                  signIn == "cancel" ? "The requested operation has been cancelled." : "The server could not be reached."}));
        return;
    }
    // The flag is raised before the answer is posted, so IsAuthenticated is already true when the
    // answer runs.
    if (signIn == "silent")
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_authenticated = true;
        }
        tell(nullptr);
        return;
    }
    // "prompt": the view waits for the player's Sign In or Cancel.
    m_signInView = std::make_unique<ViewController>(ViewController::SignIn);
    // Runs when the player decides. Cancel lowers m_signInStarted, so the next authentication
    // decides anew; accepting leaves it raised.
    m_signInView->SetFinishHandler(
        [this, tell, presentView](ViewController* view)
        {
            if (presentView)
                DismissView(view);
            if (view->IsAccepted())
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_authenticated = true;
            }
            else
                m_signInStarted = false;
            tell(view->IsAccepted() ? nullptr
                                    : std::make_unique<Error>(Error{Error::c_cancelled,
                                                                    "The requested operation has been cancelled."}));
        });
    if (presentView)
        PresentView(m_signInView.get());
}

void Sandbox::SetAuthenticateHandler(LocalPlayer::AuthenticateHandler handler)
{
    // A null handler only removes the old one and starts no sign-in. The posted answers look at
    // m_handler when they run, so a removed handler hears nothing and a replaced one gives way to
    // its successor.
    m_handler = std::move(handler);
    if (!m_handler)
        return;
    // Must be worked out before StartSignIn, which raises m_signInStarted; afterwards it would
    // always be false. It tells a view created by this call from one that was already waiting.
    const bool prompt = !m_signInStarted && !IsAuthenticated() && GetAnswers().signIn == "prompt";
    StartSignIn(
        [this](const Error* error)
        {
            if (m_handler)
                m_handler(nullptr, error);
        },
        false);
    // The handler is given the view instead of having it presented here. By the time the task
    // runs, the view may be finished or replaced, so the pointer is compared with the current view
    // before it is used.
    if (prompt && m_signInView != nullptr)
    {
        const uint64_t generation = m_generation;
        ViewController* view = m_signInView.get();
        MainQueue::Get().Post(
            [this, generation, view]
            {
                if (generation == m_generation && m_handler && m_signInView.get() == view && !view->IsFinished())
                    m_handler(view, nullptr);
            });
    }
}

// The handler gets two nulls, just as after a successful sign-in, so it has to look at the
// authenticated state to tell them apart. Lowering m_signInStarted lets the next authentication
// decide anew.
void Sandbox::SignOut()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_authenticated = false;
    }
    m_signInStarted = false;
    const uint64_t generation = m_generation;
    MainQueue::Get().Post(
        [this, generation]
        {
            if (generation == m_generation && m_handler)
                m_handler(nullptr, nullptr);
        });
}

// Unlike SetAuthenticateHandler, this presents the sign-in view itself, as the completion has no
// way to receive one.
void Sandbox::Authenticate(LocalPlayer::CompletionHandler handler)
{
    StartSignIn([handler](const Error* error) { handler(error); }, true);
}

// Offline is tested first, so an offline run without a signed-in player reports the communications
// failure, not the missing sign-in.
std::unique_ptr<Error> Sandbox::RequestError(bool needsPlayer)
{
    const Answers answers = GetAnswers();
    if (answers.offline)
        return std::make_unique<Error>(Error{Error::c_communicationsFailure, "The server could not be reached."});
    if (needsPlayer && !IsAuthenticated())
        return std::make_unique<Error>(Error{Error::c_notAuthenticated, "The player is not signed in."});
    return nullptr;
}

std::vector<std::string> Sandbox::FriendIDs()
{
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    std::vector<std::string> ids;
    for (const SandboxFriend& entry : m_state.friends)
        ids.push_back(entry.playerID);
    return ids;
}

// Answers in the order of `ids`. Unknown IDs are left out, so the result can be shorter and must
// not be matched to `ids` by position. An ID in both lists gets its alias from the friends.
std::vector<Player> Sandbox::Players(const std::vector<std::string>& ids)
{
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    std::vector<Player> players;
    for (const std::string& id : ids)
    {
        if (id == c_localPlayerID)
        {
            players.push_back({id, c_localPlayerAlias, c_localPlayerAlias});
            continue;
        }
        for (const std::vector<SandboxFriend>* known : {&m_state.friends, &m_state.players})
        {
            const auto found = std::find_if(known->begin(), known->end(),
                                            [&](const SandboxFriend& entry) { return entry.playerID == id; });
            if (found != known->end())
            {
                players.push_back({id, found->alias, found->alias});
                break;
            }
        }
    }
    return players;
}

std::vector<Achievement> Sandbox::Achievements()
{
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    return m_state.achievements;
}

// Progress never goes down: with 50 held, a report of 30 leaves 50, and a report of 130 is clamped
// and stored as 100. Entries with an empty or overlong identifier are skipped while the others
// still count, and the file is written once for the whole batch.
void Sandbox::ReportAchievements(const std::vector<Achievement>& achievements)
{
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    for (const Achievement& reported : achievements)
    {
        if (reported.identifier.empty() || reported.identifier.size() > c_maxText)
            continue;
        const double percent = std::clamp(reported.percentComplete, 0.0, 100.0);
        auto found = std::find_if(m_state.achievements.begin(), m_state.achievements.end(),
                                  [&](const Achievement& held) { return held.identifier == reported.identifier; });
        if (found == m_state.achievements.end())
            m_state.achievements.push_back({reported.identifier, percent});
        else
            found->percentComplete = std::max(found->percentComplete, percent);
    }
    Save();
}

void Sandbox::ReportScore(const std::string& category, int64_t value)
{
    if (category.empty() || category.size() > c_maxText)
        return;
    // Asked for before the lock is taken, because Now takes m_lock itself.
    const int64_t now = Now();
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    auto found = std::find_if(m_state.scores.begin(), m_state.scores.end(), [&](const Score& held)
                              { return held.category == category && held.playerID == c_localPlayerID; });
    if (found == m_state.scores.end())
    {
        Score score;
        score.category = category;
        score.playerID = c_localPlayerID;
        score.value = value;
        score.date = now;
        m_state.scores.push_back(score);
    }
    else if (value > found->value)
    {
        found->value = value;
        found->date = now;
    }
    else
        return;
    Save();
}

// Filters by category, time and player scope, ranks what is left, then cuts out the wanted part.
// Ranks therefore count only within the chosen scopes. As just the best score is kept, a player
// whose best is older than the time scope is missing even after a lower score since.
Leaderboard::Answer Sandbox::LoadScores(const Leaderboard& board)
{
    const int64_t now = Now();
    std::lock_guard<std::mutex> hold(m_lock);
    EnsureLoaded();
    std::vector<Score> ranked;
    for (const Score& score : m_state.scores)
    {
        if (score.category != board.Category() || !InTimeScope(score, board.TimeScope(), now))
            continue;
        const bool isFriend = std::any_of(m_state.friends.begin(), m_state.friends.end(),
                                          [&](const SandboxFriend& entry) { return entry.playerID == score.playerID; });
        // The local player stays in the friends' board although the ID is never in the friend
        // list.
        if (board.PlayerScope() == Leaderboard::PlayerScopeFriendsOnly && !isFriend &&
            score.playerID != c_localPlayerID)
            continue;
        ranked.push_back(score);
    }
    // Best first; an equal score ranks the one that was there first higher.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Score& a, const Score& b)
                     { return a.value != b.value ? a.value > b.value : a.date < b.date; });
    Leaderboard::Answer answer;
    for (size_t i = 0; i < ranked.size(); ++i)
    {
        ranked[i].rank = static_cast<int64_t>(i) + 1;
        // Noted before the cut, so the local player's score and rank are given even when they fall
        // outside the requested range or IDs.
        if (ranked[i].playerID == c_localPlayerID)
        {
            answer.hasLocalPlayerScore = true;
            answer.localPlayerScore = ranked[i];
        }
    }
    // Asking for certain players ignores the range, and each score keeps its rank among all that
    // passed the filters.
    if (!board.PlayerIDs().empty())
    {
        for (const Score& score : ranked)
            if (std::find(board.PlayerIDs().begin(), board.PlayerIDs().end(), score.playerID) != board.PlayerIDs().end())
                answer.scores.push_back(score);
        return answer;
    }
    // The location counts from 1, and anything lower is taken as 1. Location 2 with length 3 gives
    // first = 1 and the indices 1 to 3, which are ranks 2 to 4.
    const int64_t first = std::max<int64_t>(board.RangeLocation(), 1) - 1;
    const int64_t length = std::max<int64_t>(board.RangeLength(), 0);
    // Compares i - first with the length, as first + length could overflow for a huge range.
    for (int64_t i = first; i < static_cast<int64_t>(ranked.size()) && i - first < length; ++i)
        answer.scores.push_back(ranked[static_cast<size_t>(i)]);
    return answer;
}
} // namespace GameKit
} // namespace Kits
} // namespace Plinth
