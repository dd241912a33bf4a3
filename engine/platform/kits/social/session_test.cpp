/*
 * Takes the session through sign-ins with scripted answers, a restored launch, closing and
 * renewing, then checks the error utility, the URL hand-over and the readers of answers and cached
 * tokens. The fixture's handler copies what is reported into a list. A test scripts an answer,
 * opens the session, presses a button and pumps, looking at the list between steps to see when a
 * report arrives as well as what it says. After a relaunch the tests call Listen again before they
 * expect reports.
 */
#include "engine/platform/kits/social/session.h"

#include "engine/platform/kits/social/social_sandbox.h"
#include "engine/platform/kits/social/social_test_support.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth::Kits::Social;
using Plinth::Testing::SocialSandboxScope;

// Holds copies, because the session clears or replaces its token data on a later close or sign-in.
struct Reported
{
    SessionState state;
    std::optional<Error> error;
    std::optional<AccessTokenData> tokenData;
};

class SocialSession : public ::testing::Test
{
protected:
    void SetUp() override { Listen(); }
    void Listen()
    {
        Session::Active().SetStateHandler([this](Session& session, SessionState state, const Error* error) {
            Reported reported{state, std::nullopt, std::nullopt};
            if (error != nullptr)
                reported.error = *error;
            // Read inside the handler, so a test sees the token as it stood at the moment of the
            // report.
            if (session.GetAccessTokenData() != nullptr)
                reported.tokenData = *session.GetAccessTokenData();
            m_reports.push_back(reported);
        });
    }
    // Button 0 cancels and button 1 goes on to the scripted answer; the one pump afterwards
    // delivers the report. A failed ASSERT here leaves only this helper, not the calling test.
    void SignIn(int button)
    {
        Session::Active().OpenWithReadPermissions({"public_profile", "user_friends"}, true);
        ASSERT_TRUE(SocialSandboxScope::Press(button));
        m_scope.Pump();
    }

    SocialSandboxScope m_scope;
    std::vector<Reported> m_reports;
};

TEST_F(SocialSession, EachLoginAnswerReportsItsStateErrorAndTokenAfterTheSwitchBack)
{
    struct Case
    {
        const char* login;
        SessionState state;
        bool error;
        ErrorCategory category;
        LoginFailureReason reason;
        bool tokenData;
        const char* token;
        // Seconds from the scope's fixed time, negative for a token already spent.
        int64_t expiresIn;
    };
    // Some neighbours differ in one point. "nil-token" has token data with an empty text, while
    // "nil-token-data" has none at all. "cancel" and "cancel-error" end in the same state, but
    // only the second carries an error. "expired" still opens the session: the expiry is checked
    // when a cached token is restored, not when a sign-in reports.
    const Case cases[] = {
        {"success", SessionState::Open, false, {}, {}, true, "tok", 5184000},
        {"expired", SessionState::Open, false, {}, {}, true, "tok", -60},
        {"nil-token", SessionState::Open, false, {}, {}, true, "", 5184000},
        {"nil-token-data", SessionState::Open, false, {}, {}, false, "", 0},
        {"closed", SessionState::Closed, false, {}, {}, false, "", 0},
        {"cancel", SessionState::ClosedLoginFailed, false, {}, {}, false, "", 0},
        {"cancel-error", SessionState::ClosedLoginFailed, true, ErrorCategory::Other,
         LoginFailureReason::UserCancelled, false, "", 0},
        {"server", SessionState::ClosedLoginFailed, true, ErrorCategory::Server, LoginFailureReason::Other, false, "",
         0},
        {"throttle", SessionState::ClosedLoginFailed, true, ErrorCategory::Throttling, LoginFailureReason::Other,
         false, "", 0},
        {"error", SessionState::ClosedLoginFailed, true, ErrorCategory::Other, LoginFailureReason::Other, false, "",
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.login);
        // A cached token would open the next session without asking.
        Session::Active().CloseAndClearTokenInformation();
        m_scope.Relaunch();
        Listen();
        // Closing the session a previous case left open reports Closed at once to the old handler,
        // so the list is emptied before this case begins.
        m_reports.clear();
        SocialAnswers answers;
        answers.login = c.login;
        answers.token = "tok";
        m_scope.Answer(answers);
        Session::Active().OpenWithReadPermissions({"public_profile"}, true);
        // Opening is set inside the call but is not reported; a client learns of it only by
        // asking.
        EXPECT_EQ(Session::Active().GetState(), SessionState::Opening);
        // The game is left before the player is asked, and nothing is reported while asking.
        EXPECT_EQ(SocialSandboxScope::TakeSwitches(), std::vector<bool>{true});
        m_scope.Pump(2);
        EXPECT_TRUE(m_reports.empty());
        ASSERT_TRUE(SocialSandboxScope::Press(1));
        // True stands for leaving the game and false for coming back. The earlier take removed the
        // first switch, so only the return is left here.
        EXPECT_EQ(SocialSandboxScope::TakeSwitches(), std::vector<bool>{false});
        EXPECT_TRUE(m_reports.empty()) << "the report waits for the pump after the return";
        m_scope.Pump();
        ASSERT_EQ(m_reports.size(), 1u);
        EXPECT_EQ(m_reports[0].state, c.state);
        EXPECT_EQ(Session::Active().GetState(), c.state);
        ASSERT_EQ(m_reports[0].error.has_value(), c.error);
        if (c.error)
        {
            EXPECT_EQ(ErrorUtility::Category(*m_reports[0].error), c.category);
            EXPECT_EQ(m_reports[0].error->loginFailureReason, c.reason);
            // These answers set no notify text, so even a server error is not marked for showing
            // to the player.
            EXPECT_FALSE(ErrorUtility::ShouldNotifyUser(*m_reports[0].error));
        }
        ASSERT_EQ(m_reports[0].tokenData.has_value(), c.tokenData);
        if (c.tokenData)
        {
            EXPECT_EQ(m_reports[0].tokenData->accessToken, c.token);
            // For "expired" this is c_now - 60: the past date reaches the handler unchanged.
            EXPECT_EQ(m_reports[0].tokenData->expirationDate, SocialSandboxScope::c_now + c.expiresIn);
        }
    }
}

TEST_F(SocialSession, CancelOrNoReportAnswerAndTheNotifyText)
{
    m_scope.Login("success");
    SignIn(0);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].state, SessionState::ClosedLoginFailed);
    EXPECT_FALSE(m_reports[0].error.has_value()) << "the Cancel button is a cancel, whatever the answer";

    m_reports.clear();
    m_scope.Login("no-report");
    SignIn(1);
    // More pumps than a report needs, so one that was merely late would show up.
    m_scope.Pump(5);
    EXPECT_TRUE(m_reports.empty());
    // Nothing took the switches before, so the list covers both sign-ins: out and back for the
    // cancelled one, out and back for the one that never reports.
    EXPECT_EQ(SocialSandboxScope::TakeSwitches(), (std::vector<bool>{true, false, true, false}));

    SocialAnswers answers;
    answers.login = "server";
    answers.notifyUser = "Something went wrong.";
    m_scope.Answer(answers);
    m_reports.clear();
    // Opening looks only for an open or a restored session, so the sign-in that never reported
    // does not block this one.
    SignIn(1);
    ASSERT_EQ(m_reports.size(), 1u);
    ASSERT_TRUE(m_reports[0].error.has_value());
    EXPECT_TRUE(ErrorUtility::ShouldNotifyUser(*m_reports[0].error));
    EXPECT_EQ(ErrorUtility::UserMessage(*m_reports[0].error), "Something went wrong.");
}

TEST_F(SocialSession, TheTokenIsCachedRestoredAtLaunchAndGoneWithClose)
{
    m_scope.Login("success");
    SignIn(1);
    ASSERT_TRUE(Session::Active().IsOpen());

    // A new launch: the cached token opens the session once the application is active.
    m_scope.Relaunch();
    Listen();
    m_reports.clear();
    // The token can be read before the session is open: building the session loads it from the
    // cache, while the state stays Created.
    ASSERT_NE(Session::Active().GetAccessTokenData(), nullptr);
    EXPECT_EQ(Session::Active().GetAccessTokenData()->accessToken, "sandbox-token");
    EXPECT_EQ(Session::Active().GetState(), SessionState::Created);
    Session::Active().HandleDidBecomeActive();
    m_scope.Pump();
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].state, SessionState::Open);
    EXPECT_TRUE(SocialSandboxScope::TakeSwitches().empty()) << "a restored session asks nobody";
    // The state is Open by now, so a further return to the application does nothing.
    Session::Active().HandleDidBecomeActive();
    m_scope.Pump();
    EXPECT_EQ(m_reports.size(), 1u);

    // Closing an open session reports once; closing it again reports nothing.
    Session::Active().CloseAndClearTokenInformation();
    // No pump comes before this check: unlike opening, closing calls the handler directly.
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[1].state, SessionState::Closed);
    EXPECT_EQ(Session::Active().GetAccessTokenData(), nullptr);
    Session::Active().CloseAndClearTokenInformation();
    EXPECT_EQ(m_reports.size(), 2u);

    m_scope.Relaunch();
    // The relaunched session reads the cache again, so a null here shows that closing emptied the
    // cache and not just the memory.
    EXPECT_EQ(Session::Active().GetAccessTokenData(), nullptr);
    Session::Active().OpenWithReadPermissions({}, false);
    m_scope.Pump();
    EXPECT_EQ(Session::Active().GetState(), SessionState::Created) << "without the login interface nothing opens";
    // No button can be pressed because no question was put up.
    EXPECT_FALSE(SocialSandboxScope::Press(0));
}

TEST_F(SocialSession, AnExpiredCacheAsksThePlayerAgainAndCredentialsRenewOnAPump)
{
    // Written straight to the key store to get a token one second past its expiry. Restoring needs
    // an expiry later than now, so this one is passed over.
    Plinth::KeyStore::SetValue("SocialSessionToken", WriteTokenCache("old", SocialSandboxScope::c_now - 1).c_str());
    m_scope.Relaunch();
    EXPECT_EQ(Session::Active().GetAccessTokenData(), nullptr) << "a spent token is not restored";
    Listen();
    m_scope.Login("success");
    // With nothing restored, opening falls through to the sign-in and the player is asked.
    SignIn(1);
    ASSERT_EQ(m_reports.size(), 1u);
    ASSERT_TRUE(m_reports[0].tokenData.has_value());
    EXPECT_EQ(m_reports[0].tokenData->accessToken, "sandbox-token");

    int renewed = 0;
    Session::RenewSystemCredentials([&renewed] { ++renewed; });
    // The callback must not run inside the call, even though there is nothing to wait for.
    EXPECT_EQ(renewed, 0);
    m_scope.Pump();
    EXPECT_EQ(renewed, 1);
}

TEST(SocialKit, ErrorUtilityAndTheOpenUrlHandOver)
{
    const struct
    {
        LoginFailureReason reason;
        bool cancellation;
    } reasons[] = {
        {LoginFailureReason::None, false},           {LoginFailureReason::InlineCancelled, true},
        {LoginFailureReason::SystemCancelled, true}, {LoginFailureReason::UserCancelled, true},
        {LoginFailureReason::SystemDisallowedWithoutError, true}, {LoginFailureReason::Other, false},
    };
    for (const auto& r : reasons)
        EXPECT_EQ(ErrorUtility::IsCancellation(r.reason), r.cancellation) << static_cast<int>(r.reason);

    // notifyUser is false by default, so a text alone is not enough: UserMessage gives the empty
    // text instead.
    Error quiet;
    quiet.userMessage = "kept back";
    EXPECT_FALSE(ErrorUtility::ShouldNotifyUser(quiet));
    EXPECT_EQ(ErrorUtility::UserMessage(quiet), "");

    SocialSandboxScope scope;
    Session::Active().SetAppId("123");
    EXPECT_TRUE(Session::Active().HandleOpenURL("fb123://authorize#access_token=x", nullptr));
    EXPECT_FALSE(Session::Active().HandleOpenURL("fb1234://authorize", nullptr));
    EXPECT_FALSE(Session::Active().HandleOpenURL("fbsandbox://authorize", nullptr));
    EXPECT_FALSE(Session::Active().HandleOpenURL(nullptr, nullptr));
}

TEST(SocialKit, AnswersAndCacheReadOnlyTheirOwnShapes)
{
    std::string error;
    Json::Value member(Json::objectValue);
    member["login"] = "expired";
    member["expiresInSeconds"] = 60;
    member["dialog"] = "cancel";
    member["userId"] = 42; // not a text: the default
    SocialAnswers answers = ReadSocialAnswers(member);
    EXPECT_EQ(answers.login, "expired");
    EXPECT_EQ(answers.expiresInSeconds, 60);
    EXPECT_EQ(answers.dialog, "cancel");
    EXPECT_EQ(answers.userId, "100001");

    // Words the reader does not know fall back to the defaults, "success" and "ask", and are not
    // passed on.
    member["login"] = "maybe";
    member["dialog"] = "later";
    // Far beyond any 64-bit integer, so the default lifetime is used in place of a conversion.
    member["expiresInSeconds"] = 1e300;
    answers = ReadSocialAnswers(member);
    EXPECT_EQ(answers.login, "success");
    EXPECT_EQ(answers.dialog, "ask");
    EXPECT_EQ(answers.expiresInSeconds, 5184000);
    // A member that is not an object at all still yields a full set of defaults.
    EXPECT_EQ(ReadSocialAnswers(Json::Value("text")).login, "success");

    std::string token;
    int64_t expiration = 0;
    // The quote inside the token has to survive the round trip, so the writer must escape it.
    ASSERT_TRUE(ParseTokenCache(WriteTokenCache("t\"1", 99), token, expiration));
    EXPECT_EQ(token, "t\"1");
    EXPECT_EQ(expiration, 99);
    // Both members are required with their own types: an empty token is refused, and a date given
    // as the text "1" is not converted.
    for (const char* bad : {"", "[]", "{\"token\":\"\",\"expirationDate\":1}", "{\"token\":\"a\"}",
                            "{\"token\":1,\"expirationDate\":1}", "{\"token\":\"a\",\"expirationDate\":\"1\"}"})
        EXPECT_FALSE(ParseTokenCache(bad, token, expiration)) << bad;
}
} // namespace
