/*
 * Drives the sign-in client together with its sandbox, from the consent page to the kept tokens.
 * The fixture stands in for the game: it passes opened URLs to the client and records what the
 * finished handler hears. Trades and deep links are answered on later pumps, so tests pump before
 * they look at results. Some tests install a URL opener of their own, which keeps the sandbox's
 * browser out and lets them inspect the page's URL or write the redirect by hand. The plain tests
 * at the end check the parsers without the fixture.
 */
#include "engine/platform/kits/signin/sign_in.h"

#include "engine/platform/kits/signin/signin_sandbox.h"
#include "engine/platform/kits/signin/signin_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Kits::SignIn;
using Plinth::Testing::SignInSandboxScope;

// Copies of what the handler was given, so that the tests need not rely on its pointers after the
// call. One call should fill exactly one of the two.
struct Finished
{
    std::optional<Authentication> authentication;
    std::optional<Error> error;
};

// The recorded vectors grow through a whole test; a test that runs several sign-ins clears the
// ones it counts.
class SignInClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Client::Shared().SetFinishedHandler([this](const Authentication* authentication, const Error* error) {
            Finished finished;
            if (authentication != nullptr)
                finished.authentication = *authentication;
            if (error != nullptr)
                finished.error = *error;
            m_finished.push_back(finished);
        });
        // The application's URL opening reaches the client as the provider's hand-over does.
        HandleOpenURL::RegisterCallback(Delegate1<void, const char*>(this, &SignInClient::Opened));
        HandleOpenURL::NotifyOfOpen();
    }
    void TearDown() override
    {
        // The registered delegate points at this fixture, so it has to go before the fixture does.
        HandleOpenURL::UnregisterCallback(Delegate1<void, const char*>(this, &SignInClient::Opened));
    }
    void Opened(const char* url)
    {
        m_opened.push_back(url);
        m_taken.push_back(Client::Shared().HandleURL(url, HandleOpenURL::s_sourceApp.c_str()));
    }
    // A sign-in answered with the dialog's button, pumped until the trade has answered.
    void SignInWith(int button)
    {
        Client::Shared().Authenticate();
        // An ASSERT in a helper leaves only the helper: the calling test goes on and fails at its
        // own checks as well.
        ASSERT_TRUE(SignInSandboxScope::Press(button));
        SignInSandboxScope::Pump(2);
    }

    SignInSandboxScope m_scope;
    std::vector<Finished> m_finished;
    std::vector<std::string> m_opened;
    std::vector<bool> m_taken;
};

// Starts two sign-ins in a row to show that the second replaces the first one's state, and
// compares the first URL whole, so the order of its parameters is fixed here too.
TEST_F(SignInClient, TheConsentPageNamesTheClientTheRedirectTheScopeAndAFreshState)
{
    std::vector<std::string> urls;
    // Returning true tells the client that the page was opened.
    SetApplicationUrlOpener([&urls](const char* url) {
        urls.push_back(url);
        return true;
    });
    Client::Shared().Authenticate();
    const std::string first = Client::Shared().PendingState();
    Client::Shared().Authenticate();
    ASSERT_EQ(urls.size(), 2u);
    // The redirect's ":/" must arrive as "%3A%2F" to stay one query value. The base address and
    // the state are put in unescaped, the state being hex digits only.
    EXPECT_EQ(urls[0], "https://accounts.google.com/o/oauth2/auth?response_type=code&client_id=sandbox"
                       "&redirect_uri=net.graverunner.game%3A%2Foauth2callback"
                       "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fplus.login&state=" +
                           first);
    // Four random draws of eight hex digits each.
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(Client::Shared().PendingState(), first);
    // The application's opener took the page: the platform's browser never saw it.
    EXPECT_FALSE(Linux::DialogPresenter::Get().IsPresenting());
    EXPECT_TRUE(SignInSandboxScope::TakeSwitches().empty());
}

TEST_F(SignInClient, EachAnswerEndsTheSignInAsThePlayerAndTheTradeSay)
{
    struct Case
    {
        const char* outcome;
        int button;
        const char* error; // null for a success
    };
    // Button 1 agrees and button 0 refuses, so "allow" with button 0 ends like "deny". What
    // follows "error:" is handed to the game as the description.
    const Case cases[] = {
        {"allow", 1, nullptr},
        {"allow", 0, c_accessDeniedText},
        {"deny", 1, c_accessDeniedText},
        {"consent-cancelled", 1, c_consentCancelledText},
        {"incomplete", 1, c_incompleteText},
        {"error:The network is down", 1, "The network is down"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.outcome) + " button " + std::to_string(c.button));
        // The first case succeeds and leaves an id and stored tokens; signing out removes them, so
        // the failing cases can expect both to be missing.
        Client::Shared().SignOut();
        m_finished.clear();
        m_opened.clear();
        SignInAnswers answers;
        answers.outcome = c.outcome;
        answers.userId = "player-7";
        answers.token = "tok";
        answers.expiresIn = 1200;
        m_scope.Answer(answers);
        SignInWith(c.button);
        // Away for the page, the redirect while away, then back: a phone's order.
        EXPECT_EQ(SignInSandboxScope::TakeSwitches(), (std::vector<bool>{true, false}));
        // Refusals come back through a redirect as well, so one URL is expected in every case of
        // the table.
        ASSERT_EQ(m_opened.size(), 1u);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check.
        EXPECT_EQ(m_opened[0].rfind("net.graverunner.game:/oauth2callback?", 0), 0u);
        EXPECT_EQ(HandleOpenURL::s_sourceApp, "com.google.chrome.ios");
        ASSERT_EQ(m_finished.size(), 1u);
        StoredTokens stored;
        if (c.error == nullptr)
        {
            ASSERT_TRUE(m_finished[0].authentication.has_value());
            EXPECT_FALSE(m_finished[0].error.has_value());
            EXPECT_EQ(m_finished[0].authentication->accessToken, "tok");
            // The sandbox derives the refresh token from the answer's token by adding "-refresh".
            EXPECT_EQ(m_finished[0].authentication->refreshToken, "tok-refresh");
            EXPECT_EQ(m_finished[0].authentication->expiresIn, 1200);
            // The answers do not set the code, so only its presence is checked.
            EXPECT_FALSE(m_finished[0].authentication->authorizationCode.empty());
            EXPECT_EQ(Client::Shared().UserId(), "player-7");
            // The tokens must also have reached the store, apart from what the handler was given.
            ASSERT_TRUE(SignInSandbox::Get().LoadTokens(stored));
            EXPECT_EQ(stored.accessToken, "tok");
            EXPECT_EQ(stored.userId, "player-7");
        }
        else
        {
            ASSERT_TRUE(m_finished[0].error.has_value());
            EXPECT_FALSE(m_finished[0].authentication.has_value());
            EXPECT_EQ(m_finished[0].error->description, c.error);
            EXPECT_EQ(Client::Shared().UserId(), "");
            EXPECT_FALSE(SignInSandbox::Get().LoadTokens(stored));
        }
        EXPECT_FALSE(Client::Shared().IsSigningIn());
    }
}

// Covers the two ways a sign-in gets no answer. In both the finished handler stays silent; after
// "leave" the client still counts itself as signing in, since nothing told it otherwise.
TEST_F(SignInClient, APlayerWhoLeavesComesBackWithoutAUrlAndOneWhoStaysNeverComesBack)
{
    m_scope.Outcome("leave");
    SignInWith(1);
    EXPECT_EQ(SignInSandboxScope::TakeSwitches(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(m_finished.empty());
    EXPECT_TRUE(Client::Shared().IsSigningIn());

    m_scope.Outcome("stay");
    // The sign-in left open above is still running, and this call simply replaces it.
    Client::Shared().Authenticate();
    // "stay" puts up no dialog, so there is no button to press and the test only pumps.
    EXPECT_FALSE(Linux::DialogPresenter::Get().IsPresenting());
    SignInSandboxScope::Pump(3);
    // The pair of switches from "leave" was taken by the earlier check, so a single "away"
    // remains, with no return after it.
    EXPECT_EQ(SignInSandboxScope::TakeSwitches(), (std::vector<bool>{true}));
    EXPECT_TRUE(m_finished.empty());
}

// Tries redirects before, during and after a sign-in. A refused one must leave the running sign-in
// untouched, so the genuine redirect still works afterwards.
TEST_F(SignInClient, ARedirectCountsOnlyDuringItsOwnSignInWithTheExactState)
{
    const std::string redirect = "net.graverunner.game:/oauth2callback?code=stolen&state=";
    // None running: whatever state it carries.
    EXPECT_FALSE(Client::Shared().HandleURL((redirect + "x").c_str(), "evil.app"));
    // Here the redirect's state and the client's are both empty, so comparing them alone would
    // accept it.
    EXPECT_FALSE(Client::Shared().HandleURL((redirect).c_str(), "evil.app"));

    // The page goes nowhere, so the sandbox sends no redirect of its own and the test supplies
    // each one.
    SetApplicationUrlOpener([](const char*) { return true; });
    Client::Shared().Authenticate();
    const std::string state = Client::Shared().PendingState();
    // The first four have the right address but a state that is missing, one digit short, one
    // digit long, or changed by the percent sign when decoded. The last three carry the right
    // state at a wrong scheme or path and fail before the state is looked at.
    const std::string forged[] = {
        redirect,
        redirect + state.substr(0, state.size() - 1),
        redirect + state + "0",
        redirect + "%" + state,
        "net.graverunner.gamex:/oauth2callback?code=a&state=" + state,
        "net.graverunner.game:/oauth2callbackx?code=a&state=" + state,
        "other:/oauth2callback?code=a&state=" + state,
    };
    for (const std::string& url : forged)
        EXPECT_FALSE(Client::Shared().HandleURL(url.c_str(), "evil.app")) << url;
    // Pumping shows that none of the refused redirects started a trade, which would only be
    // reported now.
    SignInSandboxScope::Pump(2);
    EXPECT_TRUE(m_finished.empty());
    EXPECT_TRUE(Client::Shared().IsSigningIn());

    // The scheme's letters may come back in another case; the redirect is then taken once.
    const std::string own = "Net.GraveRunner.Game:/oauth2callback?code=c1&state=" + state;
    EXPECT_TRUE(Client::Shared().HandleURL(own.c_str(), "com.google.chrome.ios"));
    // Refused although the sign-in has not finished yet: the first acceptance used up the state.
    EXPECT_FALSE(Client::Shared().HandleURL(own.c_str(), "com.google.chrome.ios"));
    SignInSandboxScope::Pump(2);
    ASSERT_EQ(m_finished.size(), 1u);
    ASSERT_TRUE(m_finished[0].authentication.has_value());
    // The code of the accepted redirect arrives, not the "stolen" one from the refused ones.
    EXPECT_EQ(m_finished[0].authentication->authorizationCode, "c1");
}

// No answers are set here, so the id and the lifetime of 3600 seconds are the sandbox's defaults.
TEST_F(SignInClient, SigningOutForgetsTheIdAndTheKeptTokens)
{
    SignInWith(1);
    ASSERT_EQ(Client::Shared().UserId(), "sandbox-google-1");
    StoredTokens stored;
    ASSERT_TRUE(SignInSandbox::Get().LoadTokens(stored));
    EXPECT_EQ(stored.expiresIn, 3600);
    Client::Shared().SignOut();
    EXPECT_EQ(Client::Shared().UserId(), "");
    EXPECT_FALSE(SignInSandbox::Get().LoadTokens(stored));
}

// Asks for the link twice. The first request is answered by a pump, not inside the call, and the
// second is dropped by the client because the link counts as read from the first request on.
TEST_F(SignInClient, TheInstallDeepLinkIsHeardOnceALaunch)
{
    std::vector<std::string> links;
    Client::Shared().SetDeepLinkHandler([&links](const DeepLink& link) { links.push_back(link.deepLinkId); });
    SignInAnswers answers;
    answers.deepLink = "Z2l2ZUl0ZW06eA==";
    // The id reaches the handler exactly as written here.
    m_scope.Answer(answers);
    Client::Shared().ReadInstallDeepLink();
    EXPECT_TRUE(links.empty());
    SignInSandboxScope::Pump();
    Client::Shared().ReadInstallDeepLink();
    SignInSandboxScope::Pump(2);
    // One entry after three pumps in all: the second request added nothing.
    EXPECT_EQ(links, (std::vector<std::string>{"Z2l2ZUl0ZW06eA=="}));
}

// Uses the short redirect "app:/cb" so that each case differs from it in one visible way.
TEST(SignInCallbackUrl, ReadsCodeStateAndErrorOfTheRedirectOnly)
{
    struct Case
    {
        const char* url;
        bool read;
        const char* code;
        const char* state;
        const char* error;
    };
    // "4%2F0A" must come out as "4/0A", and capital letters match in the path as well as the
    // scheme. Of two "code" keys the later wins, a key without "=" has an empty value, and unknown
    // keys and empty pairs are passed over.
    const Case cases[] = {
        {"app:/cb?code=4%2F0A&state=s1", true, "4/0A", "s1", ""},
        {"APP:/CB?state=s&error=access_denied", true, "", "s", "access_denied"},
        {"app:/cb", true, "", "", ""},
        {"app:/cb?", true, "", "", ""},
        {"app:/cb?code&state=&x=1&&code=second", true, "second", "", ""},
        {"app:/cbx?code=a", false, "", "", ""},
        {"app:/c", false, "", "", ""},
        {"app:/cb#code=a", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        CallbackUrl read;
        // Leftover content, so the cases that expect an empty code prove that a successful read
        // clears the struct first.
        read.code = "left";
        EXPECT_EQ(ReadCallbackUrl(c.url, "app:/cb", read), c.read);
        if (!c.read)
            continue;
        EXPECT_EQ(read.code, c.code);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.error, c.error);
    }
    // A null URL and an empty redirect are refused before any comparison; an empty prefix would
    // fit the beginning of any URL.
    CallbackUrl read;
    EXPECT_FALSE(ReadCallbackUrl(nullptr, "app:/cb", read));
    EXPECT_FALSE(ReadCallbackUrl("app:/cb", "", read));
}

// Reads one member with good values first, then spoils its keys one after another, so each default
// seen later replaces a value known to have been read.
TEST(SignInAnswersReader, WrongTypesAndUnknownWordsGiveTheDefaults)
{
    Json::Value member(Json::objectValue);
    member["outcome"] = "error:Server said no";
    member["userId"] = "u";
    member["expiresIn"] = 60;
    member["deepLink"] = "abc";
    SignInAnswers read = ReadSignInAnswers(member);
    EXPECT_EQ(read.outcome, "error:Server said no");
    EXPECT_EQ(read.userId, "u");
    EXPECT_EQ(read.expiresIn, 60);
    EXPECT_EQ(read.deepLink, "abc");

    // An "error:" with nothing after it carries no description and counts as unknown, like a word
    // outside the list or an empty text.
    const char* const wrongOutcomes[] = {"error:", "maybe", ""};
    for (const char* word : wrongOutcomes)
    {
        member["outcome"] = word;
        EXPECT_EQ(ReadSignInAnswers(member).outcome, "allow") << word;
    }
    member["outcome"] = 3;
    // The right type but out of range: a negative lifetime gives the default 3600 too.
    member["expiresIn"] = -1;
    member["userId"] = Json::Value(Json::arrayValue);
    read = ReadSignInAnswers(member);
    EXPECT_EQ(read.outcome, "allow");
    EXPECT_EQ(read.expiresIn, 3600);
    EXPECT_EQ(read.userId, "sandbox-google-1");
    // The member itself may be of the wrong type, a text instead of an object, and still gives
    // defaults.
    EXPECT_EQ(ReadSignInAnswers(Json::Value("allow")).outcome, "allow");
}

TEST(SignInStoredTokens, OnlyTheirOwnShapeReadsBack)
{
    // Filled in order: access token, refresh token, lifetime in seconds, user id.
    StoredTokens written{"a", "r", 3600, "id"};
    StoredTokens read;
    ASSERT_TRUE(ParseStoredTokens(WriteStoredTokens(written), read));
    EXPECT_EQ(read.accessToken, "a");
    EXPECT_EQ(read.refreshToken, "r");
    EXPECT_EQ(read.expiresIn, 3600);
    EXPECT_EQ(read.userId, "id");
    // In order: no JSON at all, an object without the keys, an array, the right keys with empty
    // texts, and a lifetime written as a text instead of a number.
    const char* const wrong[] = {"", "{}", "[]", R"({"accessToken":"","refreshToken":"","expiresIn":1,"userId":""})",
                                 R"({"accessToken":"a","refreshToken":"r","expiresIn":"1","userId":"i"})"};
    // Only the result counts here; `read` still holds the values from the round trip above.
    for (const char* text : wrong)
        EXPECT_FALSE(ParseStoredTokens(text, read)) << text;
}
} // namespace
