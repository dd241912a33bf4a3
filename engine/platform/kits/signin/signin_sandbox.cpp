/*
 * Plays both sides of a sign-in from prepared answers: the consent page that yields a redirect,
 * and the trade that turns it into tokens. OpenInBrowser keeps the page's redirect and state and
 * shows the dialog; a press runs Answer, which sends the redirect out through DispatchOpenURL.
 * Exchange takes the parsed redirect, saves tokens on success and posts the result to MainQueue
 * for Client::Finish. Presses and posted results carry m_generation, so a Reset in between
 * silences them.
 */
#include "engine/platform/kits/signin/signin_sandbox.h"

#include "engine/core/delegate.h"
#include "engine/platform/app_events.h"
#include "engine/platform/dialog.h"
#include "engine/platform/http_url.h"
#include "engine/platform/key_store.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/linux/app_switch.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <cstring>

namespace Plinth
{
namespace Kits
{
namespace SignIn
{
namespace
{
constexpr const char* c_kit = "signin";
// The key store's item: the tokens and the id, never a plain file.
constexpr const char* c_tokensKey = "SignInTokens";
constexpr const char* c_errorPrefix = "error:";

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsKnownOutcome(const std::string& word)
{
    static const char* const c_words[] = {"allow", "deny", "consent-cancelled", "incomplete", "leave", "stay"};
    for (const char* known : c_words)
        if (word == known)
            return true;
    // The bare prefix is refused because it has no text to report: "error:" has 6 characters and
    // fails, "error:x" has 7 and passes.
    return StartsWith(word, c_errorPrefix) && word.size() > std::strlen(c_errorPrefix);
}

// The value of one query key of a URL, percent-decoded; empty when absent.
std::string QueryValue(const std::string& url, const char* key)
{
    const size_t query = url.find('?');
    if (query == std::string::npos)
        return std::string();
    // The "=" is part of the match, so "state" does not match "state2=1". In "p?a=1&state=xy" the
    // part from 2 to 5 fails; the next runs from 6 to 14, so the 2 characters from 12 are decoded
    // as "xy". The first match wins.
    const std::string wanted = std::string(key) + "=";
    size_t begin = query + 1;
    while (begin < url.size())
    {
        size_t end = url.find('&', begin);
        if (end == std::string::npos)
            end = url.size();
        if (url.compare(begin, wanted.size(), wanted) == 0)
        {
            std::string value;
            Url::Decode(url.substr(begin + wanted.size(), end - begin - wanted.size()).c_str(), value);
            return value;
        }
        begin = end + 1;
    }
    return std::string();
}
} // namespace

const char* const c_consentCancelledText = "Consent view was cancelled by the user";
const char* const c_incompleteText = "The operation couldn't be completed. (sign-in error -1.)";
const char* const c_accessDeniedText = "The user denied access (access_denied)";

SignInAnswers ReadSignInAnswers(const Json::Value& member)
{
    SignInAnswers answers;
    if (member.isNull())
        return answers;
    if (!member.isObject())
    {
        PlatformLog("Sandbox answers: \"signin\" is not an object; the defaults are used");
        return answers;
    }
    answers.outcome = AnswerString(member, c_kit, "outcome", "allow");
    if (!IsKnownOutcome(answers.outcome))
    {
        PlatformLog("Sandbox answers: \"signin\" \"outcome\" is not a known outcome; the default is used");
        answers.outcome = "allow";
    }
    answers.userId = AnswerString(member, c_kit, "userId", answers.userId.c_str());
    answers.token = AnswerString(member, c_kit, "token", answers.token.c_str());
    // The range is tested before the cast, because converting a double that int64_t cannot hold is
    // undefined. Both ends are allowed, a fraction is cut off (59.9 gives 59), and NaN fails the
    // test.
    const double expires = AnswerNumber(member, c_kit, "expiresIn", 3600.0);
    // A token lives for less than ten years; a number past that is not one.
    if (expires >= 0.0 && expires <= 315360000.0)
        answers.expiresIn = static_cast<int64_t>(expires);
    else
        PlatformLog("Sandbox answers: \"signin\" \"expiresIn\" is out of range; the default is used");
    answers.deepLink = AnswerString(member, c_kit, "deepLink", "");
    return answers;
}

bool ParseStoredTokens(const std::string& text, StoredTokens& out)
{
    Json::Value root;
    // isObject must come first, since JsonCpp's lookup by name is not meant for arrays or plain
    // values. A missing member reads as null and fails its type test. out is written only after
    // the last test, so false leaves it untouched.
    if (!ParseSandboxJson(text, root) || !root.isObject() || !root["accessToken"].isString() ||
        !root["refreshToken"].isString() || !root["expiresIn"].isInt64() || !root["userId"].isString())
        return false;
    const std::string token = root["accessToken"].asString();
    if (token.empty())
        return false;
    out.accessToken = token;
    out.refreshToken = root["refreshToken"].asString();
    out.expiresIn = root["expiresIn"].asInt64();
    out.userId = root["userId"].asString();
    return true;
}

std::string WriteStoredTokens(const StoredTokens& tokens)
{
    Json::Value root(Json::objectValue);
    root["accessToken"] = tokens.accessToken;
    root["refreshToken"] = tokens.refreshToken;
    root["expiresIn"] = Json::Int64(tokens.expiresIn);
    root["userId"] = tokens.userId;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

// The consent dialog's buttons: Cancel is the first, Allow the second.
struct SignInSandbox::DialogAnswer
{
    uint64_t generation;
    void operator()(int button) const
    {
        SignInSandbox& sandbox = SignInSandbox::Get();
        if (generation == sandbox.m_generation)
            sandbox.Answer(button == 1);
    }
    bool operator==(const DialogAnswer& other) const { return generation == other.generation; }
};

SignInSandbox& SignInSandbox::Get()
{
    static SignInSandbox s_sandbox;
    return s_sandbox;
}

// The answers are taken unchecked, unlike those from ReadSignInAnswers: an outcome that no branch
// in Answer or Exchange knows acts as "allow".
void SignInSandbox::SetAnswers(const SignInAnswers& answers)
{
    m_answers = answers;
    m_answersSet = true;
}

// The reference is to m_answers itself, so a later SetAnswers or Reset changes what its holder
// sees.
const SignInAnswers& SignInSandbox::GetAnswers()
{
    if (!m_answersSet)
    {
        m_answers = ReadSignInAnswers(SandboxAnswers::Get().Member(c_kit));
        m_answersSet = true;
    }
    return m_answers;
}

void SignInSandbox::Reset()
{
    m_answersSet = false;
    m_answers = SignInAnswers();
    m_redirectUri.clear();
    m_state.clear();
    m_codes = 0;
    // Unlike m_codes this is not set back to 0: a repeated number would let an old press or posted
    // result through. Tokens in the key store survive a Reset.
    ++m_generation;
}

bool SignInSandbox::OpenInBrowser(const char* url)
{
    if (url == nullptr || *url == '\0')
        return false;
    const std::string text(url);
    const std::string consentPage = Client::Shared().GetSettings().accountsBaseUrl + "/o/oauth2/auth";
    // The page must end the URL or be followed by "?", so a longer path such as ".../auth2?x=1"
    // counts as an outside page.
    if (!StartsWith(text, consentPage) || (text.size() > consentPage.size() && text[consentPage.size()] != '?'))
    {
        PlatformLog("Sandbox sign-in: a page was opened outside the game");
        return true;
    }
    m_redirectUri = QueryValue(text, "redirect_uri");
    m_state = QueryValue(text, "state");
    // The browser takes the screen for the consent page.
    Linux::RequestAppSwitch(true);
    // Without a dialog there is no press, so Answer does not run and no switch back is requested.
    if (GetAnswers().outcome == "stay")
        return true;
    const DialogAnswer answer{m_generation};
    DialogManager::GetInstance()->NewDialogWithText(
        "Google", "Grave Runner would like to know who you are on Google and see your circles.", "Cancel",
        Delegate1<void, int>(answer, &DialogAnswer::operator()), "Allow",
        Delegate1<void, int>(answer, &DialogAnswer::operator()), true);
    return true;
}

// Cancel and the "deny" outcome give the same redirect, so pressing Allow does not override
// "deny". Outcomes that fail in the trade still send a code here and fail in Exchange.
void SignInSandbox::Answer(bool allow)
{
    const std::string outcome = GetAnswers().outcome;
    if (outcome != "leave")
    {
        std::string redirect = m_redirectUri;
        // With redirect "app:/cb" and state "xyz", the first Allow after a Reset gives
        // "app:/cb?code=sandbox-code-1&state=xyz" and a refusal gives
        // "app:/cb?error=access_denied&state=xyz". The "?" expects a redirect without a query of
        // its own.
        if (allow && outcome != "deny")
            redirect += "?code=sandbox-code-" + std::to_string(++m_codes);
        else
            redirect += "?error=access_denied";
        std::string state;
        Url::Encode(m_state.c_str(), state, true, false);
        redirect += "&state=" + state;
        DispatchOpenURL(redirect.c_str(), "com.google.chrome.ios");
    }
    m_redirectUri.clear();
    m_state.clear();
    // The game is in front again after the URL reached it, as on a phone.
    Linux::RequestAppSwitch(false);
}

void SignInSandbox::Exchange(const CallbackUrl& callback)
{
    const SignInAnswers& answers = GetAnswers();
    struct Outcome
    {
        bool success = false;
        Authentication authentication;
        Error error;
        std::string userId;
    } outcome;
    // The redirect's own error is looked at first, so a refusal is reported as one whatever
    // outcome is set.
    if (!callback.error.empty())
        outcome.error.description = callback.error == "access_denied" ? c_accessDeniedText : callback.error;
    else if (answers.outcome == "consent-cancelled")
        outcome.error.description = c_consentCancelledText;
    else if (answers.outcome == "incomplete")
        outcome.error.description = c_incompleteText;
    else if (StartsWith(answers.outcome, c_errorPrefix))
        outcome.error.description = answers.outcome.substr(std::strlen(c_errorPrefix));
    else
    {
        outcome.success = true;
        outcome.authentication.authorizationCode = callback.code;
        outcome.authentication.accessToken = answers.token;
        outcome.authentication.refreshToken = answers.token + "-refresh";
        outcome.authentication.expiresIn = answers.expiresIn;
        outcome.userId = answers.userId;
        SaveTokens({answers.token, outcome.authentication.refreshToken, answers.expiresIn, answers.userId});
    }
    const uint64_t generation = m_generation;
    // The lambda holds its own copy of the outcome, so a later SetAnswers does not alter a result
    // on its way. The pointers given to Finish point into that copy.
    MainQueue::Get().Post([outcome, generation] {
        if (generation != SignInSandbox::Get().m_generation)
            return;
        if (outcome.success)
            Client::Shared().Finish(&outcome.authentication, nullptr, outcome.userId);
        else
            Client::Shared().Finish(nullptr, &outcome.error, std::string());
    });
}

void SignInSandbox::ReadInstallDeepLink()
{
    const std::string id = GetAnswers().deepLink;
    if (id.empty())
        return;
    const uint64_t generation = m_generation;
    MainQueue::Get().Post([id, generation] {
        if (generation == SignInSandbox::Get().m_generation)
            Client::Shared().ReportDeepLink(DeepLink{id});
    });
}

bool SignInSandbox::LoadTokens(StoredTokens& out) const
{
    std::string text;
    return KeyStore::GetValue(c_tokensKey, text) && ParseStoredTokens(text, out);
}

void SignInSandbox::SaveTokens(const StoredTokens& tokens) const
{
    // A failed write is only logged, so Exchange still reports the sign-in as successful.
    if (!KeyStore::SetValue(c_tokensKey, WriteStoredTokens(tokens).c_str()))
        PlatformLog("Sandbox sign-in: the tokens could not be kept");
}

void SignInSandbox::ClearTokens() const
{
    std::string text;
    // Only an item that is already there gets overwritten, so clearing does not create one.
    if (KeyStore::GetValue(c_tokensKey, text))
        KeyStore::SetValue(c_tokensKey, "");
}
} // namespace SignIn
} // namespace Kits
} // namespace Plinth
