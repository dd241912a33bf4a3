/*
 * Puts the framework's calls on top of the shared Sandbox object, which holds the sign-in and the
 * data. A request first settles whether it is refused, on the calling thread, then posts a job
 * that hands its handler either the error or the result. Most jobs go to the sandbox's worker; the
 * achievement report completes on the main queue. Views go through one registered presenter and
 * end in ViewController::Finish.
 */
#include "engine/platform/kits/gamekit/game_kit.h"

#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/platform_log.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Plinth
{
namespace Kits
{
namespace GameKit
{
namespace
{
// Held but not owned: nothing here deletes it, so whoever set it must set null before the
// presenter goes away.
IViewPresenter* s_presenter = nullptr;

Worker& TheWorker()
{
    return Sandbox::Get().GetWorker();
}

// The request's error, decided when the request is made, as the network refuses it at once.
std::shared_ptr<Error> Refusal(bool needsPlayer)
{
    // The jobs capture this pointer by copy, which keeps the error alive until the handler has
    // returned. Null means the request goes ahead.
    return std::shared_ptr<Error>(Sandbox::Get().RequestError(needsPlayer));
}

// A colour of its own for each player, so that photos tell players apart.
uint32_t Hash(const std::string& text)
{
    // FNV-1a over the bytes. The cast keeps a char above 127 from being sign-extended, so the same
    // id gives the same colour whether char is signed or not.
    uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
}
} // namespace

void Player::LoadPlayersForIdentifiers(const std::vector<std::string>& ids, PlayersHandler handler)
{
    std::shared_ptr<Error> error = Refusal(false);
    TheWorker().Post(
        [ids, handler, error]
        {
            if (error != nullptr)
                return handler(nullptr, error.get());
            // The list is a local of the job and the handler gets its address, so a handler that
            // needs the players later has to copy them. The same holds for the other loads.
            const std::vector<Player> players = Sandbox::Get().Players(ids);
            handler(&players, nullptr);
        });
}

void Player::LoadPhoto(PhotoHandler handler) const
{
    std::shared_ptr<Error> error = Refusal(false);
    // The id is copied because the Player may be gone by the time the worker runs the job.
    const std::string id = playerID;
    TheWorker().Post(
        [id, handler, error]
        {
            if (error != nullptr)
                return handler(nullptr, error.get());
            Photo photo;
            photo.width = 32;
            photo.height = 32;
            const uint32_t colour = Hash(id);
            photo.rgba.resize(static_cast<size_t>(photo.width * photo.height) * 4);
            for (size_t i = 0; i < photo.rgba.size(); i += 4)
            {
                // i / 4 is the pixel's index: the left four columns and the top four rows are
                // white. Pixel 132 is row 4, column 4, the first to take the player's colour.
                const bool ring = (i / 4) % 32 < 4 || (i / 4) / 32 < 4;
                photo.rgba[i] = ring ? 255 : static_cast<uint8_t>(colour);
                photo.rgba[i + 1] = ring ? 255 : static_cast<uint8_t>(colour >> 8);
                photo.rgba[i + 2] = ring ? 255 : static_cast<uint8_t>(colour >> 16);
                photo.rgba[i + 3] = 255;
            }
            handler(&photo, nullptr);
        });
}

bool LocalPlayer::IsAuthenticated()
{
    return Sandbox::Get().IsAuthenticated();
}

Player LocalPlayer::Current()
{
    if (!IsAuthenticated())
        return Player();
    return {Sandbox::c_localPlayerID, Sandbox::c_localPlayerAlias, Sandbox::c_localPlayerAlias};
}

void LocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    Sandbox::Get().SetAuthenticateHandler(std::move(handler));
}

bool LocalPlayer::HasAuthenticateHandler()
{
    return Sandbox::Get().HasAuthenticateHandler();
}

void LocalPlayer::AuthenticateWithCompletionHandler(CompletionHandler handler)
{
    Sandbox::Get().Authenticate(std::move(handler));
}

void LocalPlayer::LoadFriends(FriendsHandler handler)
{
    std::shared_ptr<Error> error = Refusal(true);
    // The run's answers can make the friend list fail, but an earlier refusal keeps its own error.
    if (error == nullptr && !Sandbox::Get().GetAnswers().friends)
        error = std::make_shared<Error>(Error{Error::c_communicationsFailure, "The friend list could not be loaded."});
    TheWorker().Post(
        [handler, error]
        {
            if (error != nullptr)
                return handler(nullptr, error.get());
            const std::vector<std::string> ids = Sandbox::Get().FriendIDs();
            handler(&ids, nullptr);
        });
}

void Achievement::LoadAchievements(AchievementsHandler handler)
{
    std::shared_ptr<Error> error = Refusal(true);
    TheWorker().Post(
        [handler, error]
        {
            if (error != nullptr)
                return handler(nullptr, error.get());
            const std::vector<Achievement> achievements = Sandbox::Get().Achievements();
            handler(&achievements, nullptr);
        });
}

void Achievement::ReportAchievements(const std::vector<Achievement>& achievements, CompletionHandler handler)
{
    // The report is stored before this call returns and only the completion waits for the main
    // queue, so a load requested right afterwards already finds it.
    std::shared_ptr<Error> error = Refusal(true);
    if (error == nullptr)
        Sandbox::Get().ReportAchievements(achievements);
    MainQueue::Get().Post(
        [handler, error]
        {
            if (handler)
                handler(error.get());
        });
}

void Score::ReportScore(CompletionHandler handler) const
{
    std::shared_ptr<Error> error = Refusal(true);
    // Copied out of the Score, which need not outlive the call. Unlike achievements, the value is
    // stored on the worker, just before the handler is told.
    const std::string reported = category;
    const int64_t reportedValue = value;
    TheWorker().Post(
        [handler, error, reported, reportedValue]
        {
            if (error == nullptr)
                Sandbox::Get().ReportScore(reported, reportedValue);
            // A report may come without a handler; the load calls invoke theirs unchecked and need
            // a real one.
            if (handler)
                handler(error.get());
        });
}

void Leaderboard::LoadScores(ScoresHandler handler) const
{
    std::shared_ptr<Error> error = Refusal(true);
    // The job works on a copy, so changing or destroying the board after the call does not affect
    // the request.
    const Leaderboard board = *this;
    TheWorker().Post(
        [handler, error, board]
        {
            if (error != nullptr)
                return handler(nullptr, error.get());
            const Answer answer = Sandbox::Get().LoadScores(board);
            handler(&answer, nullptr);
        });
}

void ViewController::Finish(bool accepted)
{
    if (m_finished)
        return;
    // The flag and the answer are set before the handler runs, so the handler can read IsAccepted,
    // and a Finish called from inside it returns at once.
    m_finished = true;
    m_accepted = accepted;
    if (m_finish)
        m_finish(this);
}

void SetViewPresenter(IViewPresenter* presenter)
{
    s_presenter = presenter;
}

IViewPresenter* GetViewPresenter()
{
    return s_presenter;
}

bool PresentView(ViewController* view)
{
    if (s_presenter == nullptr || view == nullptr)
        return false;
    s_presenter->Present(view);
    return true;
}

void DismissView(ViewController* view)
{
    if (s_presenter != nullptr && view != nullptr)
        s_presenter->Dismiss(view);
}

bool Application::OpenURL(const char* url)
{
    if (url == nullptr)
        return false;
    // Compared as whole strings, so "gamecenter:/me" is refused. A match answers with the result
    // of recording the URL, not with a plain true.
    const char* const taken[] = {"gamecenter:", "gamecenter://", "gamecenter:/me/account"};
    for (const char* form : taken)
        if (std::strcmp(url, form) == 0)
            return AppendSandboxRecord("opened_apps.txt", url);
    PlatformLog("Sandbox game network: only the network's own application URLs are opened");
    return false;
}

std::string Device::SystemVersion()
{
    const std::string version = Sandbox::Get().GetAnswers().systemVersion;
    // The Kits:: prefix is needed: a plain Device here names this class, and the call would
    // recurse without end.
    return version.empty() ? Kits::Device::SystemVersion() : version;
}

std::string Device::Machine()
{
    return Sandbox::Get().GetAnswers().machine;
}

// Walks both texts together, and a part that has run out reads as 0, so "6" equals "6.0". For
// "4.10" and "4.9" the first parts match, then 10 against 9 gives 1. Text after a number stops the
// walk with 0: "6.0b1" equals "6.0". That stop also keeps the loop finite, as strtoul does not
// move past a letter.
int CompareVersions(const std::string& a, const std::string& b)
{
    const char* left = a.c_str();
    const char* right = b.c_str();
    while (*left != '\0' || *right != '\0')
    {
        char* end = nullptr;
        const unsigned long x = std::strtoul(left, &end, 10);
        left = *end == '.' ? end + 1 : end;
        const unsigned long y = std::strtoul(right, &end, 10);
        right = *end == '.' ? end + 1 : end;
        if (x != y)
            return x < y ? -1 : 1;
        // A part that is not a number ends the comparison there.
        if ((*left != '\0' && (*left < '0' || *left > '9')) || (*right != '\0' && (*right < '0' || *right > '9')))
            break;
    }
    return 0;
}
} // namespace GameKit
} // namespace Kits
} // namespace Plinth
