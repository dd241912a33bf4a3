/*
 * Plays a sign-in from the run's configured answers. BeginLogin switches away and opens the
 * dialog; its button passes through DialogAnswer to Settle, which turns the login word into a
 * session state, an error or token data, caches a successful token, and posts the report to the
 * main queue for the active Session. The answers are read lazily and kept until Reset. Dialogs and
 * posted reports carry the value of m_generation they were made under, so that Reset, which raises
 * it, makes late ones fall through without effect.
 */
#include "engine/platform/kits/social/social_sandbox.h"

#include "engine/core/delegate.h"
#include "engine/platform/dialog.h"
#include "engine/platform/key_store.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/social/session.h"
#include "engine/platform/linux/app_switch.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <algorithm>
#include <array>

namespace Plinth
{
namespace Kits
{
namespace Social
{
namespace
{
constexpr const char* c_kit = "social";
// The key store's item: the token and its expiry, never a plain file.
constexpr const char* c_cacheKey = "SocialSessionToken";

// Settle has a branch for these words except "cancel", which it leaves at the outcome's defaults,
// and "no-report", which ends it early. A word added here alone would be reported like "cancel".
const std::array<const char*, 11> c_loginWords = {"success", "cancel",  "cancel-error",   "server",
                                                  "throttle", "error",  "nil-token-data", "nil-token",
                                                  "closed",   "expired", "no-report"};

bool IsOneOf(const std::string& word, const char* const* begin, const char* const* end)
{
    return std::any_of(begin, end, [&word](const char* known) { return word == known; });
}
} // namespace

SocialAnswers ReadSocialAnswers(const Json::Value& member)
{
    SocialAnswers answers;
    if (member.isNull())
        return answers;
    if (!member.isObject())
    {
        PlatformLog("Sandbox answers: \"social\" is not an object; the defaults are used");
        return answers;
    }
    answers.login = AnswerString(member, c_kit, "login", "success");
    if (!IsOneOf(answers.login, c_loginWords.data(), c_loginWords.data() + c_loginWords.size()))
    {
        PlatformLog("Sandbox answers: \"social\" \"login\" is not a known outcome; the default is used");
        answers.login = "success";
    }
    answers.notifyUser = AnswerString(member, c_kit, "notifyUser", "");
    answers.token = AnswerString(member, c_kit, "token", answers.token.c_str());
    answers.userId = AnswerString(member, c_kit, "userId", answers.userId.c_str());
    answers.name = AnswerString(member, c_kit, "name", answers.name.c_str());
    // The range test that follows comes before the cast because converting a double that int64_t
    // cannot hold is undefined. NaN fails both comparisons and so takes the default. A negative
    // value is accepted: -60 gives a "success" whose token expired a minute ago.
    const double expires = AnswerNumber(member, c_kit, "expiresInSeconds", 5184000.0);
    // Ten years either way is beyond any token; a number past that is not one.
    if (expires >= -315360000.0 && expires <= 315360000.0)
        answers.expiresInSeconds = static_cast<int64_t>(expires);
    else
        PlatformLog("Sandbox answers: \"social\" \"expiresInSeconds\" is out of range; the default is used");
    answers.dialog = AnswerString(member, c_kit, "dialog", "ask");
    if (answers.dialog != "ask" && answers.dialog != "confirm" && answers.dialog != "cancel")
    {
        PlatformLog("Sandbox answers: \"social\" \"dialog\" is not ask, confirm or cancel; the default is used");
        answers.dialog = "ask";
    }
    return answers;
}

bool ParseTokenCache(const std::string& text, std::string& token, int64_t& expirationDate)
{
    Json::Value root;
    // isObject is tested before the lookups because JsonCpp's operator[] is for objects; a missing
    // key reads as null and fails its type test.
    if (!ParseSandboxJson(text, root) || !root.isObject() || !root["token"].isString() ||
        !root["expirationDate"].isInt64())
        return false;
    const std::string read = root["token"].asString();
    if (read.empty())
        return false;
    // The outputs are written after the last check, so a refused text leaves the caller's values
    // as they were.
    token = read;
    expirationDate = root["expirationDate"].asInt64();
    return true;
}

std::string WriteTokenCache(const std::string& token, int64_t expirationDate)
{
    Json::Value root(Json::objectValue);
    root["token"] = token;
    // Kept as a 64-bit integer, which ParseTokenCache insists on. Token "abc" with 1800000000 is
    // written as {"expirationDate":1800000000,"token":"abc"}.
    root["expirationDate"] = Json::Int64(expirationDate);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

// The sign-in dialog's buttons: Cancel is the first, Log In the second.
struct SocialSandbox::DialogAnswer
{
    uint64_t generation;
    void operator()(int button) const
    {
        // An answer from before a Reset changes nothing, not even the app switch; otherwise index
        // 1 logs in and any other index cancels.
        SocialSandbox& sandbox = SocialSandbox::Get();
        if (generation == sandbox.m_generation)
            sandbox.Settle(button == 1);
    }
    bool operator==(const DialogAnswer& other) const { return generation == other.generation; }
};

SocialSandbox& SocialSandbox::Get()
{
    static SocialSandbox s_sandbox;
    return s_sandbox;
}

void SocialSandbox::SetAnswers(const SocialAnswers& answers)
{
    m_answers = answers;
    m_answersSet = true;
}

const SocialAnswers& SocialSandbox::GetAnswers()
{
    if (!m_answersSet)
    {
        m_answers = ReadSocialAnswers(SandboxAnswers::Get().Member(c_kit));
        m_answersSet = true;
    }
    return m_answers;
}

void SocialSandbox::Reset()
{
    m_answersSet = false;
    m_answers = SocialAnswers();
    m_graphBaseUrl = "https://graph.facebook.com";
    m_dialogBaseUrl = "https://m.facebook.com";
    m_requestTimeout = 30;
    // Counts up instead of returning to 0, as a repeated value would let an old dialog or report
    // match again.
    ++m_generation;
}

void SocialSandbox::BeginLogin()
{
    // The social network's application takes the screen for the sign-in.
    Linux::RequestAppSwitch(true);
    // The answers are not read until a button is pressed, so SetAnswers still counts while the
    // dialog is up.
    const DialogAnswer answer{m_generation};
    DialogManager::GetInstance()->NewDialogWithText(
        "Facebook", "Grave Runner would like to see your public profile and your friends list.", "Cancel",
        Delegate1<void, int>(answer, &DialogAnswer::operator()), "Log In",
        Delegate1<void, int>(answer, &DialogAnswer::operator()), true);
}

void SocialSandbox::Settle(bool logIn)
{
    Linux::RequestAppSwitch(false);
    const SocialAnswers& answers = GetAnswers();
    // Cancel overrules the configured word: with login "server", Log In reports a server error and
    // Cancel a failed login without any error.
    const std::string word = logIn ? answers.login : "cancel";
    if (word == "no-report")
        return;

    // What the session reports comes back with the return to the game, after it became active.
    struct Outcome
    {
        // These defaults are the "cancel" outcome; the branches below change what differs.
        SessionState state = SessionState::ClosedLoginFailed;
        bool hasError = false;
        Error error;
        bool hasTokenData = false;
        AccessTokenData tokenData;
    } outcome;
    const auto fail = [&outcome, &answers](ErrorCategory category, LoginFailureReason reason) {
        outcome.hasError = true;
        outcome.error.category = category;
        outcome.error.loginFailureReason = reason;
        outcome.error.notifyUser = !answers.notifyUser.empty();
        outcome.error.userMessage = answers.notifyUser;
    };
    if (word == "success" || word == "expired" || word == "nil-token")
    {
        outcome.state = SessionState::Open;
        outcome.hasTokenData = true;
        outcome.tokenData.accessToken = word == "nil-token" ? "" : answers.token;
        // At 1800000000 with the default lifetime this gives 1805184000, and 1799999940 for
        // "expired".
        outcome.tokenData.expirationDate =
            word == "expired" ? NowSeconds() - 60 : NowSeconds() + answers.expiresInSeconds;
        // The other two words leave an earlier cached token in place.
        if (word == "success")
            SaveCache(outcome.tokenData.accessToken, outcome.tokenData.expirationDate);
    }
    else if (word == "nil-token-data")
        outcome.state = SessionState::Open;
    else if (word == "closed")
        outcome.state = SessionState::Closed;
    else if (word == "cancel-error")
        fail(ErrorCategory::Other, LoginFailureReason::UserCancelled);
    else if (word == "server")
        fail(ErrorCategory::Server, LoginFailureReason::Other);
    else if (word == "throttle")
        fail(ErrorCategory::Throttling, LoginFailureReason::Other);
    else if (word == "error")
        fail(ErrorCategory::Other, LoginFailureReason::Other);

    const uint64_t generation = m_generation;
    // The outcome is captured by value because it is a local of Settle and the pump runs this
    // later.
    MainQueue::Get().Post([outcome, generation] {
        if (generation != SocialSandbox::Get().m_generation)
            return;
        Session& session = Session::Active();
        // The token data goes in before the report, so it is there for whoever the report reaches.
        session.SetTokenData(outcome.hasTokenData ? &outcome.tokenData : nullptr);
        session.Report(outcome.state, outcome.hasError ? &outcome.error : nullptr);
    });
}

bool SocialSandbox::LoadCache(std::string& token, int64_t& expirationDate) const
{
    std::string text;
    return KeyStore::GetValue(c_cacheKey, text) && ParseTokenCache(text, token, expirationDate);
}

void SocialSandbox::SaveCache(const std::string& token, int64_t expirationDate) const
{
    if (!KeyStore::SetValue(c_cacheKey, WriteTokenCache(token, expirationDate).c_str()))
        PlatformLog("Sandbox social: the token could not be cached");
}

void SocialSandbox::ClearCache() const
{
    std::string text;
    // Writes only over an existing item, so clearing does not create one.
    if (KeyStore::GetValue(c_cacheKey, text))
        KeyStore::SetValue(c_cacheKey, "");
}
} // namespace Social
} // namespace Kits
} // namespace Plinth
