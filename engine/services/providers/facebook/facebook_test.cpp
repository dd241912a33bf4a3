// The Facebook session client over the social kit's sandbox: each sign-in answer finishes once with
// its message, token and expiry; the time-out counts only after the game came back; the alert's
// texts; the player's id and name from the loopback graph.

#include "engine/services/providers/facebook/facebook.h"

#include "engine/core/file_system_memory.h"
#include "engine/core/string_table.h"
#include "engine/platform/app_events.h"
#include "engine/platform/kits/social/social_test_support.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/user_interface_manager.h"
#include "tests/peers/social_peer.h"
#include "tools/string_table_compiler/string_table_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using Kits::Social::SocialAnswers;
using Testing::SocialSandboxScope;

struct Finish
{
    unsigned int requestId;
    std::string message; // "<null>" for success
};

class FacebookClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceManager::GetInstance()->Reset();
        m_facebook = std::make_unique<Facebook>("777");
        m_facebook->AddLoginCallback(ISocialLogin::LoginCallback(this, &FacebookClient::Finished));
        m_facebook->AddUserIdCallback(ISocialLogin::UserIdCallback(this, &FacebookClient::UserId));
    }
    void TearDown() override
    {
        m_facebook.reset();
        ServiceManager::GetInstance()->Reset();
    }
    void Finished(unsigned int requestId, const char* message)
    {
        m_finishes.push_back({requestId, message != nullptr ? message : "<null>"});
    }
    void UserId(const char* message) { m_userIds.push_back(message != nullptr ? message : "<null>"); }

    // Frames of the given length through the client, as the authentication service runs it.
    void Frames(int count, float seconds)
    {
        ServiceManager::GetInstance()->Update(seconds);
        for (int i = 0; i < count; ++i)
        {
            m_facebook->Update();
            Kits::PumpSandboxes();
        }
    }
    // The host's focus changes the kit asked for, delivered as the host would.
    void DeliverSwitches()
    {
        for (bool away : SocialSandboxScope::TakeSwitches())
            (away ? AppEvents::GetInstance()->OnResignActive : AppEvents::GetInstance()->OnBecomeActive).Dispatch();
    }
    unsigned int LogIn(const char* answer, int button = 1)
    {
        m_scope.Login(answer);
        unsigned int id = 0;
        m_facebook->Login(id);
        DeliverSwitches();
        EXPECT_TRUE(SocialSandboxScope::Press(button));
        DeliverSwitches();
        Frames(1, 0.0f);
        return id;
    }

    SocialSandboxScope m_scope;
    std::unique_ptr<Facebook> m_facebook;
    std::vector<Finish> m_finishes;
    std::vector<std::string> m_userIds;
};

TEST_F(FacebookClient, EachSignInAnswerFinishesOnceWithItsMessageTokenAndExpiry)
{
    const struct
    {
        const char* answer;
        const char* message;
        const char* token;
        const char* expiresIn;
        bool closedAfter;
    } cases[] = {
        {"success", "<null>", "sandbox-token", "5184000", false},
        {"expired", "<null>", "sandbox-token", "0", false},
        {"cancel", "user cancelled", "", "", true},
        {"cancel-error", "user cancelled", "", "", true},
        {"server", "facebook server failure", "", "", true},
        {"throttle", "facebook throttling client", "", "", true},
        {"error", "error", "", "", true},
        {"closed", "session closed", "", "", true},
        {"nil-token-data", "nil accessTokenData", "", "", false},
        {"nil-token", "nil accessToken", "", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        m_facebook.reset();
        m_scope.Relaunch();
        SetUp();
        m_finishes.clear();
        const unsigned int id = LogIn(c.answer);
        ASSERT_EQ(m_finishes.size(), 1u);
        EXPECT_EQ(m_finishes[0].requestId, id);
        EXPECT_EQ(m_finishes[0].message, c.message);
        EXPECT_STREQ(m_facebook->GetToken(), c.token);
        EXPECT_STREQ(m_facebook->GetExpiresIn(), c.expiresIn);
        EXPECT_FALSE(m_facebook->IsLoginInProgress());
        if (c.closedAfter)
        {
            EXPECT_EQ(Kits::Social::Session::Active().GetAccessTokenData(), nullptr);
        }
        // Nothing more is reported later.
        Frames(20, 1.0f);
        EXPECT_EQ(m_finishes.size(), 1u);
        Kits::Social::Session::Active().CloseAndClearTokenInformation();
    }
}

TEST_F(FacebookClient, TheTimeOutCountsOnlyAfterTheReturnAndALateReportFinishesNothing)
{
    // Without the return the sign-in waits however long the player takes.
    m_scope.Login("no-report");
    unsigned int id = 0;
    m_facebook->Login(id);
    ASSERT_TRUE(SocialSandboxScope::Press(1));
    SocialSandboxScope::TakeSwitches();
    Frames(40, 1.0f);
    EXPECT_TRUE(m_finishes.empty());
    EXPECT_EQ(m_facebook->GetTimeoutSeconds(), -1.0f);

    // A second sign-in, back in the game with no report: 15 s pass without a finish, the next
    // frame times out.
    m_facebook->Login(id);
    ASSERT_TRUE(SocialSandboxScope::Press(1));
    DeliverSwitches();
    Frames(15, 1.0f);
    EXPECT_TRUE(m_finishes.empty());
    Frames(1, 0.5f);
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].requestId, id);
    EXPECT_EQ(m_finishes[0].message, "timeout");
    EXPECT_EQ(id, 2u) << "the second sign-in's id is the one reported";

    // A session report after the time-out is dropped.
    Kits::Social::Session::Active().Report(Kits::Social::SessionState::ClosedLoginFailed, nullptr);
    EXPECT_EQ(m_finishes.size(), 1u);
}

TEST_F(FacebookClient, ClearCacheReportsNothingAndTheLastTokenStaysUntilTheNextSignIn)
{
    LogIn("success");
    ASSERT_EQ(m_finishes.size(), 1u);
    m_facebook->ClearCache();
    Frames(2, 0.0f);
    EXPECT_EQ(m_finishes.size(), 1u);
    EXPECT_TRUE(m_facebook->HasToken());
    EXPECT_EQ(Kits::Social::Session::Active().GetAccessTokenData(), nullptr);
    unsigned int id = 0;
    m_scope.Login("cancel");
    m_facebook->Login(id);
    EXPECT_FALSE(m_facebook->HasToken());
    EXPECT_FALSE(m_facebook->HasAuthCode());
    EXPECT_FALSE(m_facebook->HasRefreshToken());
    EXPECT_EQ(m_facebook->GetAuthCode(), nullptr);
    EXPECT_EQ(m_facebook->GetRefreshToken(), nullptr);
}

TEST_F(FacebookClient, ACachedSessionGivesItsTokenAtTheNextLaunchWithoutAFinish)
{
    LogIn("success");
    m_facebook.reset();
    m_scope.Relaunch();
    SetUp();
    m_finishes.clear();
    Frames(1, 0.0f);
    EXPECT_TRUE(m_finishes.empty());
    EXPECT_TRUE(m_facebook->HasToken());
    EXPECT_STREQ(m_facebook->GetToken(), "sandbox-token");
}

TEST_F(FacebookClient, TheAlertShowsOurWordsForTheSessionsMessageWhenItAsks)
{
    // Without the interface's "aerie" table every text is missing.
    SocialAnswers answers;
    answers.login = "server";
    answers.notifyUser = "Something went wrong. Please make sure you're connected to the internet and try again.";
    m_scope.Answer(answers);
    unsigned int id = 0;
    m_facebook->Login(id);
    ASSERT_TRUE(SocialSandboxScope::Press(1));
    Frames(1, 0.0f);
    ASSERT_TRUE(Linux::DialogPresenter::Get().IsPresenting());
    const Linux::DialogRequest& alert = Linux::DialogPresenter::Get().GetPresented();
    EXPECT_EQ(alert.m_title, "STRING_NOT_FOUND");
    EXPECT_EQ(alert.m_message, "STRING_NOT_FOUND");
    ASSERT_EQ(alert.m_buttonCount, 1);
    EXPECT_EQ(alert.m_buttons[0], "STRING_NOT_FOUND");
    ASSERT_EQ(m_finishes.size(), 1u);
    EXPECT_EQ(m_finishes[0].message, "facebook server failure") << "the message does not follow the alert";
    ASSERT_TRUE(SocialSandboxScope::Press(0));

    // A message of our own table's seven is looked up; any other is shown as it came.
    for (const char* known : {"Please log into this app again to reconnect your Facebook account.",
                              "Your Facebook account is locked. Please log into www.facebook.com to continue."})
        EXPECT_EQ(Facebook::AlertBody(known), "STRING_NOT_FOUND") << known;
    EXPECT_EQ(Facebook::AlertBody("Unheard of."), "Unheard of.");

    // An error the session keeps from the player shows nothing.
    answers.notifyUser.clear();
    m_scope.Answer(answers);
    m_facebook->Login(id);
    ASSERT_TRUE(SocialSandboxScope::Press(1));
    Frames(1, 0.0f);
    EXPECT_FALSE(Linux::DialogPresenter::Get().IsPresenting());
}

// The interface's "aerie" table, as the game ships it, standing under its name for the test; its
// contents go at the end, so the texts read as missing again for what runs after.
class FacebookAlertTable : public FacebookClient
{
protected:
    void SetUp() override
    {
        FacebookClient::SetUp();
        std::ifstream in(std::string(PLINTH_SOURCE_DIR) + "/content/ui/stringtables/aerie.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        ASSERT_TRUE(StringTableCompiler::ParseSource(text.str(), m_source, error)) << error;
        Put("stringtables/aerie_header.str", StringTableCompiler::WriteHeaderFile(m_source));
        for (size_t i = 0; i < m_source.languages.size(); ++i)
            Put("stringtables/aerie_" + m_source.languages[i].fileNamePart + ".str",
                StringTableCompiler::WriteLanguageFile(m_source, i));
        // The manager keeps what it is given for the process: the table is the test's for as long.
        static StringTable s_table;
        static bool s_added = false;
        if (!s_added)
            UserInterfaceManager::GetInstance().AddStringTable(AsciiString("aerie"),
                                                               Lattice::UIStringTableReference(&s_table, false));
        s_added = true;
        m_table = &s_table;
    }
    void TearDown() override
    {
        if (m_table != nullptr)
            m_table->Clear();
        FacebookClient::TearDown();
    }
    void Put(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        void* data = m_files.CreateFile(name.c_str(), static_cast<int>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    // The source's text of the key in the language of that index.
    std::string SourceText(const char* key, size_t language) const
    {
        for (const StringTableCompiler::Entry& entry : m_source.entries)
        {
            if (entry.key == key && language < entry.texts.size())
                return entry.texts[language];
        }
        return "<no " + std::string(key) + ">";
    }
    size_t LanguageIndex(const char* tag) const
    {
        for (size_t i = 0; i < m_source.languages.size(); ++i)
        {
            if (m_source.languages[i].tag == tag)
                return i;
        }
        return m_source.languages.size();
    }

    StringTableCompiler::Source m_source;
    FileSystem_BasicMemFS m_files;
    StringTable* m_table = nullptr;
};

TEST_F(FacebookAlertTable, EachOfTheSessionsMessagesShowsItsKeysTextInTheGamesLanguage)
{
    struct Case
    {
        const char* message;
        const char* key;
    };
    const Case cases[] = {
        {"Please log into this app again to reconnect your Facebook account.", "FBSDK_ERROR_RECONNECT_APPLICATION"},
        {"Your Facebook password has changed. To confirm your password, open Settings > Facebook and tap your name.",
         "FBSDK_ERROR_PASSWORD_CHANGED_DEVICE"},
        {"Your Facebook password has changed. Please log into this app again to reconnect your Facebook account.",
         "FBSDK_ERROR_PASSWORD_CHANGED"},
        {"Your Facebook account is locked. Please log into www.facebook.com to continue.", "FBSDK_ERROR_WEB_LOGIN"},
        {"This app doesn\u2019t have permission to do this. To change permissions, try logging into the app again.",
         "FBSDK_ERROR_GRANT_PERMISSION"},
        {"To use your Facebook account with this app, open Settings > Facebook and make sure this app is turned on.",
         "FBSDK_ERROR_OAUTH_DEVICE"},
        {"Something went wrong. Please make sure you're connected to the internet and try again.",
         "FBSDK_ERROR_DEVICE_ERROR"},
    };
    for (const char* language : {"en", "fr"})
    {
        SCOPED_TRACE(language);
        ASSERT_TRUE(m_table->Load("stringtables/aerie_header.str", IFileSystemReference{&m_files, 0}, language, "en"));
        const size_t index = LanguageIndex(language);
        ASSERT_LT(index, m_source.languages.size());
        std::vector<std::string> bodies;
        for (const Case& c : cases)
        {
            const std::string body = Facebook::AlertBody(c.message);
            EXPECT_EQ(body, SourceText(c.key, index)) << c.key;
            EXPECT_NE(body, c.message) << c.key;
            bodies.push_back(body);
        }
        std::sort(bodies.begin(), bodies.end());
        EXPECT_EQ(std::unique(bodies.begin(), bodies.end()), bodies.end()) << "each message has words of its own";
        EXPECT_EQ(Facebook::AlertBody("Unheard of."), "Unheard of.");
        EXPECT_EQ(Facebook::AlertBody(""), "");

        // The alert a failed sign-in raises: the table's title and button around the body.
        SocialAnswers answers;
        answers.login = "server";
        answers.notifyUser = cases[3].message;
        m_scope.Answer(answers);
        unsigned int id = 0;
        m_facebook->Login(id);
        ASSERT_TRUE(SocialSandboxScope::Press(1));
        Frames(1, 0.0f);
        ASSERT_TRUE(Linux::DialogPresenter::Get().IsPresenting());
        const Linux::DialogRequest& alert = Linux::DialogPresenter::Get().GetPresented();
        EXPECT_EQ(alert.m_title, SourceText("FACEBOOK_ERROR_DIALOG_TITLE", index));
        EXPECT_EQ(alert.m_message, SourceText(cases[3].key, index));
        ASSERT_EQ(alert.m_buttonCount, 1);
        EXPECT_EQ(alert.m_buttons[0], SourceText("OK", index));
        ASSERT_TRUE(SocialSandboxScope::Press(0));
    }
}

TEST(FacebookExpiry, WholeSecondsToTheExpirationAndZeroOncePast)
{
    SocialSandboxScope scope;
    const int64_t now = SocialSandboxScope::c_now;
    const struct
    {
        int64_t expiration;
        const char* text;
    } cases[] = {
        {now + 5184000, "5184000"}, {now + 1, "1"}, {now, "0"}, {now - 1, "0"}, {0, "0"}, {now + 5000000000LL, "5000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Facebook::ExpiryText(c.expiration), c.text) << c.expiration;
}

class FacebookGraph : public FacebookClient
{
protected:
    void SetUp() override
    {
        FacebookClient::SetUp();
        Kits::Social::SocialSandbox::Get().SetGraphBaseUrl(m_peer.BaseUrl());
        Kits::Social::SocialSandbox::Get().SetRequestTimeout(1);
        m_peer.AddUser("sandbox-token", "100001", "Ann");
    }
    bool WaitForUserId(size_t count)
    {
        return SocialSandboxScope::PumpUntil([&] {
            m_facebook->Update();
            return m_userIds.size() >= count;
        });
    }
    Peers::SocialPeer m_peer;
};

TEST_F(FacebookGraph, TheIdAndNameComeWithTheBearerTokenAndFaultsReadAsEmpty)
{
    LogIn("success");
    const struct
    {
        Peers::SocialPeer::MeFault fault;
        const char* message;
        const char* id;
        const char* name;
    } cases[] = {
        {Peers::SocialPeer::MeFault::None, "<null>", "100001", "Ann"},
        {Peers::SocialPeer::MeFault::Unauthorized, "response code not 200", "", ""},
        {Peers::SocialPeer::MeFault::NotJson, "<null>", "", ""},
        {Peers::SocialPeer::MeFault::Cut, "response code not 200", "", ""},
        {Peers::SocialPeer::MeFault::Reset, "response code not 200", "", ""},
        {Peers::SocialPeer::MeFault::Stall, "response code not 200", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.fault));
        m_peer.SetMeFault(c.fault);
        m_userIds.clear();
        m_facebook->RequestUserId();
        ASSERT_TRUE(WaitForUserId(1));
        EXPECT_EQ(m_userIds[0], c.message);
        EXPECT_STREQ(m_facebook->GetUserId(), c.id);
        EXPECT_STREQ(m_facebook->GetDisplayName(), c.name);
    }
    for (const Peers::SocialSeenCall& call : m_peer.Calls())
    {
        EXPECT_EQ(call.m_path, "/me");
        EXPECT_EQ(call.m_bearer, "sandbox-token");
    }

    // Members that are not texts read as empty rather than failing.
    m_peer.SetMeFault(Peers::SocialPeer::MeFault::None);
    m_peer.AddUser("sandbox-token", "", "");
    m_userIds.clear();
    m_facebook->RequestUserId();
    ASSERT_TRUE(WaitForUserId(1));
    EXPECT_STREQ(m_facebook->GetUserId(), "");
}

TEST_F(FacebookGraph, AGoneClientHearsNoOpenedUrlReturnOrSessionReport)
{
    m_facebook.reset();
    EXPECT_TRUE(HandleOpenURL::s_callbacks.empty());
    HandleOpenURL::NotifyOfOpen();
    DispatchOpenURL("fb777://authorize", nullptr);
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    Kits::Social::Session::Active().Report(Kits::Social::SessionState::Closed, nullptr);
    EXPECT_TRUE(m_finishes.empty());
}
} // namespace
} // namespace Plinth
